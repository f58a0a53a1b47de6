// What the wrapper's tests share: a folder for their files and a look at pixels.
using System;
using System.Drawing;
using System.IO;
using Norhaven.Chart.Map;
using NUnit.Framework;

namespace NorhavenChartMapTests
{
    internal static class TestSupport
    {
        // A folder of the test build for the files of one fixture, below one of
        // the run's own, named for the process so that two test runs of one
        // build stay apart, and removed when the run ends.
        internal static string Folder(string name)
        {
            string folder = Path.Combine(RunFolder.Value, name);
            Directory.CreateDirectory(folder);
            return folder;
        }

        private static readonly Lazy<string> RunFolder = new Lazy<string>(() =>
        {
            string root = Environment.GetEnvironmentVariable("TQ_TEST_TMP") ?? Path.GetTempPath();
            string folder = Path.Combine(root, "managed-" + System.Diagnostics.Process.GetCurrentProcess().Id);
            // The runner's test domain is unloaded before the process ends; a
            // default domain sees the process end.
            EventHandler remove = (sender, e) =>
            {
                try { Directory.Delete(folder, true); } catch (IOException) { } catch (UnauthorizedAccessException) { }
            };
            AppDomain.CurrentDomain.DomainUnload += remove;
            AppDomain.CurrentDomain.ProcessExit += remove;
            return folder;
        });

        // A fixed palette of two classes: up to lowMax in low, up to highMax in high.
        internal static Palette TwoClasses(Color low, float lowMax, Color high, float highMax)
        {
            Palette palette = new Palette();
            palette.PaletteType = Palette.EPaletteType.Fixed;
            palette.ColorCount = 2;
            palette[0] = low;
            palette.SetValue(0, lowMax);
            palette[1] = high;
            palette.SetValue(1, highMax);
            return palette;
        }

        // Shows the first class of the data at a time step as yellow squares of 9 pixels.
        internal static void ShowPositions(Chart chart, ParticleInstantaneousOverlay positions, ParticleData data, int step)
        {
            positions.SetData(data);
            Assert.IsTrue(positions.SelectClassByNum(0));
            Assert.IsTrue(positions.SetCurrentTimeStep(step));
            using (PointPresentation style = positions.GetParticleStyle())
            {
                style.Type = ChartDef.PointType.E_SQUARE;
                style.Style = PointPresentation.PointStyle.E_POINT_COLOR_FILLED;
                style.Color = 0x00FFFF;  // yellow
                style.Size = 9;
            }
            positions.DataValid = true;
            chart.AddOverlay(positions);
        }

        // The pixel as an opaque RGB triple, for comparisons that ignore alpha.
        internal static int Rgb(Color c) { return c.R << 16 | c.G << 8 | c.B; }
    }
}
