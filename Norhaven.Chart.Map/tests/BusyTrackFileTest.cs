// A .NET host drawing the track database its model writes, while the model
// (a program of its own) holds the file past the track library's wait: the
// host is told on standard error and goes on, never ended by an exception.
using System;
using System.Diagnostics;
using System.Drawing;
using System.IO;
using System.Runtime.InteropServices;
using Norhaven.Chart.Map;
using NUnit.Framework;

namespace NorhavenChartMapTests
{
    [TestFixture]
    public class BusyTrackFileTest
    {
        private const int Width = 400, Height = 200;  // one pixel a metre: x 0 .. 400, y -100 .. 100
        private const int Step = 2;

        private string _file;

        [SetUp]
        public void WriteTrack()
        {
            _file = Path.Combine(TestSupport.Folder("BusyTrackFile"), TestContext.CurrentContext.Test.Name + ".track");
            File.Delete(_file);
            using (Process model = TrackModel.Start("write", _file))
            {
                model.WaitForExit();
                Assert.AreEqual(0, model.ExitCode, "the model wrote " + _file);
            }
        }

        [TearDown]
        public void RemoveTrack() { File.Delete(_file); }

        private static bool Read(ParticleData data, string file)
        {
            using (ProgressSocket socket = new ProgressSocket())
                return data.ReadData(file, socket);
        }

        // The host's map of the particles at time step Step, yellow squares.
        private static Chart Map(ParticleInstantaneousOverlay positions, ParticleData data)
        {
            Chart chart = new Chart(Width, Height);
            using (TqRectangle area = new TqRectangle())
            {
                area.X0 = 0;
                area.Y0 = -100;
                area.X1 = 400;
                area.Y1 = 100;
                chart.SetDataArea(area);
                chart.SetView(area);
            }
            TestSupport.ShowPositions(chart, positions, data, Step);
            return chart;
        }

        // The particles of time step Step drawn on the picture, by number.
        private static bool[] Drawn(Bitmap picture)
        {
            bool[] drawn = new bool[ParticleFiles.Particles + 1];
            for (int p = 1; p <= ParticleFiles.Particles; ++p)
            {
                int x = (int)Math.Round(ParticleFiles.X(p, Step)), y = (int)Math.Round(100 - ParticleFiles.Y(p, Step));
                drawn[p] = TestSupport.Rgb(picture.GetPixel(x, y)) == TestSupport.Rgb(Color.Yellow);
            }
            return drawn;
        }

        private static readonly bool[] None = { false, false, false, false };
        private static readonly bool[] All = { false, true, true, true };

        [Test]
        public void AReadWhileTheModelHoldsTheFileAnswersFalseAndTellsTheLibrarysMessage()
        {
            using (ParticleData data = new ParticleData())
            {
                bool read = true;
                string told;
                using (TrackModel.Hold(_file))
                    told = StandardError.Of(() => Assert.DoesNotThrow(() => read = Read(data, _file)));
                Assert.IsFalse(read);
                StringAssert.Contains("is in use by another program", told);
                StringAssert.Contains(Path.GetFileName(_file), told);
                Assert.AreEqual("", data.GetFileName());

                // The host reads again once the model lets go, and draws the step.
                Assert.IsTrue(Read(data, _file));
                using (ParticleInstantaneousOverlay positions = new ParticleInstantaneousOverlay())
                using (Chart chart = Map(positions, data))
                using (Bitmap picture = chart.DrawBitmap())
                    CollectionAssert.AreEqual(All, Drawn(picture));
            }
        }

        [Test]
        public void AStepReadWhileTheModelHoldsTheFileIsDrawnWithoutItsParticlesAndTold()
        {
            using (ParticleData data = new ParticleData())
            using (ParticleInstantaneousOverlay positions = new ParticleInstantaneousOverlay())
            {
                // The values' ranges are in the file: the read reads no time step yet.
                Assert.IsTrue(Read(data, _file));
                using (Chart chart = Map(positions, data))
                {
                    Bitmap held = null;
                    string told;
                    using (TrackModel.Hold(_file))
                        told = StandardError.Of(() => Assert.DoesNotThrow(() => held = chart.DrawBitmap()));
                    using (held)
                        CollectionAssert.AreEqual(None, Drawn(held));
                    StringAssert.Contains("is in use by another program", told);
                    StringAssert.Contains("Time step " + Step + " could not be read", told);

                    // The next drawing reads the step again.
                    Bitmap picture = null;
                    told = StandardError.Of(() => picture = chart.DrawBitmap());
                    using (picture)
                        CollectionAssert.AreEqual(All, Drawn(picture));
                    Assert.AreEqual("", told);
                }
            }
        }

        // The model's program, built beside the tests (TQ_TRACK_MODEL).
        internal sealed class TrackModel : IDisposable
        {
            private readonly Process _process;

            private TrackModel(Process process) { _process = process; }

            internal static Process Start(string command, string file)
            {
                string program = Environment.GetEnvironmentVariable("TQ_TRACK_MODEL");
                if (string.IsNullOrEmpty(program)) Assert.Ignore("TQ_TRACK_MODEL names no model program");
                ProcessStartInfo start = new ProcessStartInfo(program, command + " \"" + file + "\"");
                start.UseShellExecute = false;
                start.RedirectStandardInput = true;
                start.RedirectStandardOutput = true;
                return Process.Start(start);
            }

            // The model holding the file until disposed.
            internal static TrackModel Hold(string file)
            {
                Process process = Start("hold", file);
                if (process.StandardOutput.ReadLine() != "held")
                {
                    process.WaitForExit();
                    process.Dispose();
                    Assert.Fail("the model could not hold " + file);
                }
                return new TrackModel(process);
            }

            // Its input ends: it lets go of the file and ends.
            public void Dispose()
            {
                _process.StandardInput.Close();
                if (!_process.WaitForExit(10000)) _process.Kill();
                _process.Dispose();
            }
        }

        // What the chart library writes to the process's standard error while
        // an action runs (the message box of a .NET host).
        private static class StandardError
        {
            [DllImport("libc", SetLastError = true)] private static extern int dup(int fd);
            [DllImport("libc", SetLastError = true)] private static extern int dup2(int fd, int fd2);
            [DllImport("libc", SetLastError = true)] private static extern int close(int fd);
            [DllImport("libc", SetLastError = true)] private static extern int open(string path, int flags, int mode);

            private const int O_WRONLY = 1, O_CREAT = 0x40, O_TRUNC = 0x200;

            internal static string Of(Action action)
            {
                string path = Path.Combine(TestSupport.Folder("BusyTrackFile"), "standard-error.txt");
                int saved = dup(2);
                int file = open(path, O_WRONLY | O_CREAT | O_TRUNC, 0x180);
                Assert.IsTrue(saved >= 0 && file >= 0 && dup2(file, 2) == 2, "standard error redirected");
                close(file);
                try
                {
                    action();
                }
                finally
                {
                    dup2(saved, 2);
                    close(saved);
                }
                string text = File.ReadAllText(path);
                File.Delete(path);
                return text;
            }
        }
    }
}
