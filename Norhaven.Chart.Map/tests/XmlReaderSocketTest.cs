using System;
using Norhaven.Chart.Map;
using NUnit.Framework;

namespace NorhavenChartMapTests
{
    // Reads through the chart library's own XML reader, which reports progress
    // to the socket; the registry of this run chooses that reader (CMakeLists.txt).
    [TestFixture, Category("XmlReader")]
    public class XmlReaderSocketTest
    {
        private string _file;

        [TestFixtureSetUp]
        public void WriteTrack() { _file = ParticleFiles.Write(TestSupport.Folder("XmlReader"), "track.xml"); }

        // Counts what the chart library reports while it reads.
        private class CountingSocket : ProgressSocket
        {
            internal int Starts, Stops, Iterations;
            public override void NotifyStart() { ++Starts; }
            public override void NotifyStop() { ++Stops; }
            public override int Iterate(int nIteration) { ++Iterations; return base.Iterate(nIteration); }
        }

        private class CancellingSocket : ProgressSocket
        {
            public override int Iterate(int nIteration) { return 0; }
        }

        private class FailingSocket : ProgressSocket
        {
            internal int Iterations;
            public override void NotifyStart() { throw new InvalidOperationException("host failure"); }
            public override int Iterate(int nIteration) { ++Iterations; return 1; }
        }

        [Test]
        public void AManagedSocketHearsTheChartLibrary()
        {
            using (ParticleData data = new ParticleData())
            using (CountingSocket socket = new CountingSocket())
            {
                Assert.IsTrue(data.ReadData(_file, socket));
                Assert.AreEqual(1, socket.Starts);
                Assert.AreEqual(1, socket.Stops);
                Assert.Greater(socket.Iterations, 0);
            }
            using (ProgressSocket plain = new ProgressSocket()) Assert.AreEqual(1, plain.Iterate(5));
        }

        [Test]
        public void ASocketCanCancelAndItsFailuresReachTheHost()
        {
            using (ParticleData data = new ParticleData())
            using (CancellingSocket socket = new CancellingSocket())
                Assert.IsFalse(data.ReadData(_file, socket));
            using (ParticleData data = new ParticleData())
            using (FailingSocket socket = new FailingSocket())
            {
                Exception e = Assert.Throws<Exception>(() => data.ReadData(_file, socket));
                Assert.IsInstanceOf<InvalidOperationException>(e.InnerException);
                Assert.AreEqual(0, socket.Iterations, "no report reaches the host after its failure");
            }
            using (ParticleData data = new ParticleData())
                Assert.Throws<ArgumentNullException>(() => data.ReadData(_file, null));
        }

    }
}
