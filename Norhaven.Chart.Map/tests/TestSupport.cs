// What the wrapper's tests share: a folder for their files and a look at pixels.
using System;
using System.Drawing;
using System.IO;
using Norhaven.Chart.Map;

namespace NorhavenChartMapTests
{
    internal static class TestSupport
    {
        // A folder of the test build for the files of one fixture.
        internal static string Folder(string name)
        {
            string root = Environment.GetEnvironmentVariable("TQ_TEST_TMP") ?? Path.GetTempPath();
            string folder = Path.Combine(root, "managed", name);
            Directory.CreateDirectory(folder);
            return folder;
        }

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

        // The pixel as an opaque RGB triple, for comparisons that ignore alpha.
        internal static int Rgb(Color c) { return c.R << 16 | c.G << 8 | c.B; }
    }
}
