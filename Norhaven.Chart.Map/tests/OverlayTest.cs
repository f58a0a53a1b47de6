using System;
using System.Drawing;
using Norhaven.Chart.Map;
using Norhaven.Generic.Velmora.QTY;
using NUnit.Framework;

namespace NorhavenChartMapTests
{
    [TestFixture]
    public class OverlayTest
    {
        private static Grid2DOrthoNeqOverlay GridOverlay(out Grid2DOrthoNeqData grid)
        {
            grid = new Grid2DOrthoNeqData();
            float[] z = new float[12];
            for (int i = 0; i < z.Length; ++i) z[i] = i;
            grid.CreateGridAndGeometry(4, 3, qtyUnit.UNIT_METER, 0.0, 0.0, 1.0, 1.0, z);
            Grid2DOrthoNeqOverlay overlay = new Grid2DOrthoNeqOverlay();
            overlay.SetGridData(grid);
            return overlay;
        }

        [Test]
        public void PaletteGetterReturnsTheCachedViewWhileItIsCurrent()
        {
            Grid2DOrthoNeqData grid;
            using (Grid2DOrthoNeqOverlay overlay = GridOverlay(out grid))
            using (grid)
            {
                Assert.IsTrue(overlay.CreateAutoScaledRainbowPalette());
                Palette first = overlay.Palette;
                Assert.IsNotNull(first);
                Assert.AreSame(first, overlay.Palette);
                // A palette factory replaces the overlay's palette: the getter follows,
                // and the view of the replaced palette can no longer reach it.
                Assert.IsTrue(overlay.CreatePalette(ZOverlay.EColorRamp.Grayscale, 4, false));
                Palette second = overlay.Palette;
                Assert.AreEqual(4, second.ColorCount);
                if (!ReferenceEquals(first, second))
                    Assert.Throws<ObjectDisposedException>(() => { int n = first.ColorCount; });
            }
        }

        [Test]
        public void SettingAPaletteHandsTheOldOneBackToItsView()
        {
            Grid2DOrthoNeqData grid;
            using (Grid2DOrthoNeqOverlay overlay = GridOverlay(out grid))
            using (grid)
            {
                overlay.CreateAutoScaledBluePalette();
                Palette old = overlay.Palette;
                Palette mine = new Palette();
                mine.PaletteType = Palette.EPaletteType.Fixed;
                mine.ColorCount = 3;
                overlay.Palette = mine;
                Assert.AreSame(mine, overlay.Palette);
                Assert.AreEqual(3, overlay.Palette.ColorCount);
                // The old palette is its view's again, and usable until that view is disposed.
                Assert.Greater(old.ColorCount, 0);
                old.Dispose();
                Assert.Throws<ObjectDisposedException>(() => { int n = old.ColorCount; });
                // The set palette belongs to the overlay: disposing its wrapper leaves it there.
                mine.Dispose();
                Assert.AreEqual(3, overlay.Palette.ColorCount);
                // A palette of one overlay cannot be given to another (both would free it).
                Grid2DOrthoNeqData other;
                using (Grid2DOrthoNeqOverlay second = GridOverlay(out other))
                using (other)
                    Assert.Throws<ArgumentException>(() => second.Palette = overlay.Palette);
                using (Palette copy = overlay.Palette.Clone())
                    overlay.Palette = copy;
            }
        }

        [Test]
        public void NiceValueAndFillFromTopAreSetIndependently()
        {
            Grid2DOrthoNeqData grid;
            using (Grid2DOrthoNeqOverlay overlay = GridOverlay(out grid))
            using (grid)
            {
                foreach (bool nice in new[] { false, true })
                    foreach (bool top in new[] { false, true })
                    {
                        overlay.EnableNiceValue = nice;
                        overlay.FillFromTop = top;
                        Assert.AreEqual(nice, overlay.EnableNiceValue);
                        overlay.EnableNiceValue = nice;
                        Assert.AreEqual(top, overlay.FillFromTop);
                    }
            }
        }

        [Test]
        public void MapOverlaySettingsReadBackAndBadEnumerationsAreRefused()
        {
            Grid2DOrthoNeqData grid;
            using (Grid2DOrthoNeqOverlay overlay = GridOverlay(out grid))
            using (grid)
            {
                overlay.ShadingType = MapOverlay.EShadingType.ShadedContourWithLand;
                overlay.IsolineLabelType = MapOverlay.EIsolineLabelType.FrameOpaqueLabel;
                overlay.SetLineColor(MapOverlay.ELineType.Border, Color.FromArgb(40, 1, 2, 3));
                overlay.SetIsolineLabelSlots(3, 4);
                Assert.AreEqual(MapOverlay.EShadingType.ShadedContourWithLand, overlay.ShadingType);
                Assert.AreEqual(MapOverlay.EIsolineLabelType.FrameOpaqueLabel, overlay.IsolineLabelType);
                Assert.AreEqual(Color.FromArgb(255, 1, 2, 3), overlay.GetLineColor(MapOverlay.ELineType.Border));
                int x = 0, y = 0;
                overlay.GetIsolineLabelSlots(ref x, ref y);
                Assert.AreEqual(new[] { 3, 4 }, new[] { x, y });
                Assert.Throws<ArgumentException>(() => overlay.ShadingType = (MapOverlay.EShadingType)17);
                Assert.Throws<ArgumentException>(() => overlay.GetLineThickness((MapOverlay.ELineType)(-1)));
                Assert.AreEqual(MapOverlay.EShadingType.ShadedContourWithLand, overlay.ShadingType);
                double min = 0, max = 0;
                overlay.GetExtremeValues(ref min, ref max);
                Assert.AreEqual(0.0, overlay.GetZMin());
                Assert.AreEqual(11.0, overlay.GetZMax());
            }
        }

        [Test]
        public void DataAreaAndDeleteValueOfGridData()
        {
            using (Grid2DOrthoNeqData grid = new Grid2DOrthoNeqData())
            using (TqRectangle area = new TqRectangle())
            {
                grid.CreateGridAndGeometry(2, 2, qtyUnit.UNIT_METER, new[] { 0.0, 1.0, 3.0 }, new[] { 5.0, 6.0, 8.0 }, new[] { 1f, 2f, 3f, 4f });
                grid.GetDataArea(area);
                Assert.AreEqual(new[] { 0.0, 5.0, 3.0, 8.0 }, new[] { area.X0, area.Y0, area.X1, area.Y1 });
                grid.DeleteValue = -99f;
                Assert.AreEqual(-99f, grid.DeleteValue);
                // Arrays shorter than the grid are refused before the chart library reads them.
                Assert.Throws<ArgumentException>(() => grid.SetGridValues(new float[3]));
                Assert.Throws<ArgumentException>(() => grid.CreateGridAndGeometry(2, 2, qtyUnit.UNIT_METER, new[] { 0.0, 1.0 }, new[] { 5.0, 6.0, 8.0 }, new float[4]));
                Assert.Throws<IndexOutOfRangeException>(() => grid.SetGridValues(new float[0]));
            }
        }

        [TestCase(90.0, 90.0)]
        [TestCase(270.0, -90.0)]
        [TestCase(-270.0, -270.0)]
        public void RotationReadsBackInDegrees(double set, double expected)
        {
            using (Grid2DOrthoRotatedData grid = new Grid2DOrthoRotatedData())
            {
                grid.Rotation = set;
                Assert.AreEqual(expected, grid.Rotation, 1e-9);
            }
        }

        [Test]
        public void DerivedWrappersShareOneNativeObjectFreedOnce()
        {
            Grid2DOrthoRotatedData grid = new Grid2DOrthoRotatedData();
            grid.CreateGridAndGeometry(2, 1, qtyUnit.UNIT_METER, new[] { 0.0, 1.0, 2.0 }, new[] { 0.0, 2.0 }, new[] { 3f, 7f });
            double px = -1, py = -1;
            grid.GetPivotPoint(ref px, ref py);
            Assert.AreEqual(new[] { 0.0, 0.0 }, new[] { px, py }, "the coordinate form without the flag pivots at the first node");
            Grid2DOrthoRotatedOverlay overlay = new Grid2DOrthoRotatedOverlay();
            overlay.SetGridData(grid);
            using (Iso2DOrthoRotatedGridOverlay iso = new Iso2DOrthoRotatedGridOverlay(overlay))
                Assert.AreEqual(7.0, iso.GetZMax());
            overlay.Dispose();
            overlay.Dispose();
            grid.Dispose();
            grid.Dispose();
            Assert.Throws<ObjectDisposedException>(() => { float d = grid.DeleteValue; });
            Assert.Throws<ObjectDisposedException>(() => overlay.EnableIsoline = true);
        }

        [Test]
        public void GeoGridSettingsReadBack()
        {
            using (GeoGridOverlay geo = new GeoGridOverlay())
            {
                geo.EnableLonLatGrid = true;
                geo.EnableRasterInvert = true;
                geo.ReferenceProjection = "UTM-32";
                Assert.IsTrue(geo.EnableLonLatGrid);
                Assert.IsTrue(geo.EnableRasterInvert);
                Assert.AreEqual("UTM-32", geo.ReferenceProjection);
            }
        }
    }
}
