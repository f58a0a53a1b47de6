using System;
using System.Drawing;
using System.IO;
using Norhaven.Chart.Map;
using Norhaven.PSET;
using NUnit.Framework;

namespace NorhavenChartMapTests
{
    [TestFixture]
    public class GeometryTest
    {
        [Test]
        public void RectangleGrowsOutwardsFromOrderedCorners()
        {
            using (TqRectangle r = new TqRectangle())
            {
                r.X0 = 10; r.Y0 = 10; r.X1 = 0; r.Y1 = 0;
                r.Grov(1);
                Assert.AreEqual(new[] { -1.0, -1.0, 11.0, 11.0 }, new[] { r.X0, r.Y0, r.X1, r.Y1 });
                Assert.AreEqual(12.0, r.Width);
                Assert.AreEqual(144.0, r.Area);
                using (TqRectangle copy = new TqRectangle(r))
                {
                    r.X1 = 100;
                    Assert.AreEqual(11.0, copy.X1, "the copy has corners of its own");
                }
            }
        }

        [TestCase(5.0, 0.0, double.PositiveInfinity)]
        [TestCase(0.0, 0.0, double.NaN)]
        [TestCase(4.0, 2.0, 2.0)]
        public void AspectRatioFollowsFloatingPointRules(double width, double height, double expected)
        {
            using (TqRectangle r = new TqRectangle())
            {
                r.X1 = width;
                r.Y1 = height;
                Assert.AreEqual(expected, r.AspectRatio);
            }
        }

        [Test]
        public void PaletteIndexesAreCheckedAgainstTheCurrentCount()
        {
            using (Palette p = new Palette())
            {
                Assert.AreEqual(0, p.ColorCount);
                Assert.Throws<ArgumentOutOfRangeException>(() => { Color c = p[0]; });
                p.ColorCount = 5;
                foreach (int bad in new[] { -1, 5 })
                {
                    Assert.Throws<ArgumentOutOfRangeException>(() => p.GetColor(bad));
                    Assert.Throws<ArgumentOutOfRangeException>(() => p.SetValue(bad, 1f));
                }
                p.SetColor(2, Color.FromArgb(17, 10, 20, 30));
                p.SetValue(4, 2.5f);
                Assert.AreEqual(Color.FromArgb(255, 10, 20, 30), p[2]);
                Assert.AreEqual(2.5f, p.GetValue(4));
                p.DeleteContents();
                Assert.Throws<ArgumentOutOfRangeException>(() => p.GetValue(0));
            }
        }

        [Test]
        public void PaletteDefaultsAndCloneIndependence()
        {
            using (Palette p = new Palette())
            {
                Assert.AreEqual("Palette", p.Title);
                Assert.AreEqual(Palette.EPaletteType.LinearAuto, p.PaletteType);
                Assert.AreEqual(Color.FromArgb(255, 0, 128, 0), p.LandColor);
                Assert.AreEqual(10.0f, p.LandValue);
                Assert.IsTrue(p.LandAbove);
                Assert.IsTrue(p.NiceAutoScaleValues);
                Assert.IsTrue(p.IsAutoScaled());
                p.ColorCount = 2;
                p[0] = Color.Red;
                using (Palette copy = p.Clone())
                {
                    copy[0] = Color.Blue;
                    copy.Title = "Copy";
                    Assert.AreEqual(Color.Red.ToArgb(), p[0].ToArgb());
                    Assert.AreEqual("Palette", p.Title);
                }
            }
        }

        [Test]
        public void TextsCrossInTheChartLibrarysCodePage()
        {
            using (Palette p = new Palette())
            {
                p.Title = "Tiefe in m\u00b2 \u2713";
                Assert.AreEqual("Tiefe in m\u00b2 ?", p.Title);
            }
        }

        [Test]
        public void PaletteRoundTripsThroughAParameterFile()
        {
            string path = Path.Combine(TestSupport.Folder("Geometry"), "palette.pset");
            using (Palette p = new Palette())
            using (PSETBuilder builder = new PSETBuilder())
            {
                p.PaletteType = Palette.EPaletteType.Fixed;
                p.ColorCount = 3;
                for (int i = 0; i < 3; ++i)
                {
                    p[i] = Color.FromArgb(10 * i, 20 * i, 30 * i);
                    p.SetValue(i, i * 1.5f);
                }
                p.WritePaletteToPset(builder);
                builder.WriteFile(path);
            }
            using (PSETFile file = PSETFile.Load(path))
            {
                using (Palette read = Palette.ReadFromPset(file.Root))
                {
                    Assert.AreEqual(Palette.EPaletteType.Fixed, read.PaletteType);
                    Assert.AreEqual(3, read.ColorCount);
                    Assert.AreEqual(Color.FromArgb(20, 40, 60).ToArgb(), read[2].ToArgb());
                    Assert.AreEqual(3.0f, read.GetValue(2));
                }
            }
        }

        [Test]
        public void ReadingASectionWithoutAPaletteFails()
        {
            string path = Path.Combine(TestSupport.Folder("Geometry"), "other.pset");
            File.WriteAllText(path, "[Other]\n  Name = \"x\"\nEndSect  // Other\n");
            using (PSETFile file = PSETFile.Load(path))
            {
                PSETSection section = file.GetSection("Other");
                Assert.IsNotNull(section);
                using (Palette p = new Palette()) Assert.IsFalse(p.ReadPaletteFromPset(section));
                Exception e = Assert.Throws<Exception>(() => Palette.ReadFromPset(section));
                Assert.AreEqual("Cannot read palette from PSET section", e.Message);
            }
        }

        [Test]
        public void CoordinateSystemAspect()
        {
            using (CoordinateSystem system = new CoordinateSystem())
            {
                system.SetAspectRatio(CoordinateSystem.EAspectType.Fixed, 2.0);
                Assert.AreEqual(CoordinateSystem.EAspectType.Fixed, system.AspectType);
                Assert.AreEqual(2.0, system.AspectRatio);
                system.Dispose();
                Assert.Throws<ObjectDisposedException>(() => system.SetDrawAxis(true, true));
            }
        }
    }
}
