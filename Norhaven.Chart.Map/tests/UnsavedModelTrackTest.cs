// A .NET host reading the track database its model (a program of its own)
// wrote by saves and ended without its last save, having set the values of
// its last time step twice and then modified one: the host reads every time
// step, and each particle once with the values the model left.
using System.Diagnostics;
using System.IO;
using Norhaven.Chart.Map;
using NUnit.Framework;

namespace NorhavenChartMapTests
{
    [TestFixture]
    public class UnsavedModelTrackTest
    {
        [Test]
        public void TheHostReadsTheStepsAndValuesOfAModelEndedWithoutItsLastSave()
        {
            string file = Path.Combine(TestSupport.Folder("UnsavedModelTrack"), "track.track");
            File.Delete(file);
            using (Process model = BusyTrackFileTest.TrackModel.Start("unsaved", file))
            {
                model.WaitForExit();
                Assert.AreEqual(0, model.ExitCode, "the model wrote " + file);
            }
            using (ParticleData data = new ParticleData())
            {
                using (ProgressSocket socket = new ProgressSocket())
                    Assert.IsTrue(data.ReadData(file, socket));
                Assert.AreEqual(ParticleFiles.TimeSteps, data.GetTimeStepCount());
                Assert.AreEqual((ulong)ParticleFiles.Particles, data.GetParticleCount());
                ParticleClass cls = data.GetParticleClass(1);
                for (int t = 2; t < ParticleFiles.TimeSteps; ++t)
                    for (int p = 1; p <= ParticleFiles.Particles; ++p)
                    {
                        Particle particle = cls.FindParticle(p);
                        string at = "particle " + p + ", step " + t;
                        Assert.AreEqual(ParticleFiles.X(p, t), particle.op_FunctionCall(t, 0), 1e-9, "x of " + at);
                        Assert.AreEqual(ParticleFiles.Y(p, t), particle.op_FunctionCall(t, 1), 1e-9, "y of " + at);
                        Assert.AreEqual(ParticleFiles.Depth(p, t), particle.op_FunctionCall(t, 2), 1e-9, "depth of " + at);
                    }
            }
        }
    }
}
