using System;
using System.Drawing;
using System.Drawing.Imaging;
using Norhaven.Chart.Map;
using NUnit.Framework;

namespace NorhavenChartMapTests
{
    [TestFixture]
    public class ChartTest
    {
        [Test]
        public void DrawBitmapHasTheSizeAndTheBackgroundWhereNothingIsDrawn()
        {
            using (Chart chart = new Chart(64, 48))
            {
                chart.BackgroundColor = Color.FromArgb(10, 20, 30);
                foreach (bool fill in new[] { true, false })
                {
                    chart.FillBackground = fill;
                    using (Bitmap bmp = chart.DrawBitmap())
                    {
                        Assert.AreEqual(64, bmp.Width);
                        Assert.AreEqual(48, bmp.Height);
                        foreach (Point p in new[] { new Point(0, 0), new Point(63, 47), new Point(32, 24) })
                            Assert.AreEqual(Color.FromArgb(255, 10, 20, 30).ToArgb(), bmp.GetPixel(p.X, p.Y).ToArgb(), "fill " + fill + " at " + p);
                    }
                }
            }
        }

        // A size past a picture's bounds names them; one wider than 32,767 px is drawn whole.
        [Test]
        public void DrawBitmapNamesThePictureBoundsItIsPast()
        {
            using (Chart chart = new Chart(20000, 20000))
            {
                ArgumentException e = Assert.Throws<ArgumentException>(() => chart.DrawBitmap());
                StringAssert.Contains("268,435,456 (2^28) px in all", e.Message);
                chart.SetSize(40000, 2);
                chart.BackgroundColor = Color.FromArgb(10, 20, 30);
                using (Bitmap bmp = chart.DrawBitmap())
                {
                    Assert.AreEqual(new Size(40000, 2), bmp.Size);
                    Assert.AreEqual(Color.FromArgb(255, 10, 20, 30).ToArgb(), bmp.GetPixel(39999, 1).ToArgb());
                }
            }
        }

        [Test]
        public void DefaultChartDrawsOneThousandPixelsSquareUntilResized()
        {
            using (Chart chart = new Chart())
            {
                using (Bitmap bmp = chart.DrawBitmap()) Assert.AreEqual(new Size(1024, 1024), bmp.Size);
                chart.SetSize(20, 10);
                using (Bitmap bmp = chart.DrawBitmap()) Assert.AreEqual(new Size(20, 10), bmp.Size);
            }
        }

        [Test]
        public void DrawIntoNullBitmapNamesTheParameter()
        {
            using (Chart chart = new Chart(8, 8))
            {
                ArgumentNullException e = Assert.Throws<ArgumentNullException>(() => chart.Draw((Bitmap)null));
                Assert.AreEqual("bmp", e.ParamName);
            }
        }

        [Test]
        public void DrawWithoutFillKeepsTheHostPixelsWhereNothingIsDrawn()
        {
            using (Chart chart = new Chart(16, 16))
            using (Bitmap host = new Bitmap(32, 24, PixelFormat.Format32bppArgb))
            {
                using (Graphics g = Graphics.FromImage(host)) g.Clear(Color.FromArgb(255, 200, 100, 50));
                chart.FillBackground = false;
                chart.Draw(host);
                Assert.AreEqual(Color.FromArgb(255, 200, 100, 50).ToArgb(), host.GetPixel(31, 23).ToArgb());
                Assert.AreEqual(Color.FromArgb(255, 200, 100, 50).ToArgb(), host.GetPixel(0, 0).ToArgb());
                // The size follows the host's bitmap.
                using (Bitmap again = chart.DrawBitmap()) Assert.AreEqual(new Size(32, 24), again.Size);
            }
        }

        [Test]
        public void DrawWithFillPaintsTheHostBitmap()
        {
            using (Chart chart = new Chart(16, 16))
            using (Bitmap host = new Bitmap(10, 10, PixelFormat.Format32bppArgb))
            {
                chart.BackgroundColor = Color.Navy;
                chart.Draw(host);
                Assert.AreEqual(Color.Navy.ToArgb(), host.GetPixel(5, 5).ToArgb());
                using (Bitmap other = new Bitmap(6, 6, PixelFormat.Format32bppArgb))
                {
                    chart.DrawG(other);
                    Assert.AreEqual(Color.Navy.ToArgb(), other.GetPixel(3, 3).ToArgb());
                }
            }
        }

        [Test]
        public void ForwardedPropertiesReadBack()
        {
            using (Chart chart = new Chart(8, 8))
            {
                Assert.IsFalse(chart.DrawTitle);
                Assert.IsFalse(chart.DrawGrid);
                chart.DrawGrid = true;
                chart.DrawTitle = true;
                chart.EnableViewClipToDataArea = false;
                chart.Magnification = 2.0f;
                Assert.IsTrue(chart.DrawGrid);
                Assert.IsTrue(chart.DrawTitle);
                Assert.IsFalse(chart.EnableViewClipToDataArea);
                Assert.AreEqual(2.0f, chart.Magnification);
            }
        }

        [Test]
        public void DisposingTwiceIsHarmlessAndUseAfterwardsThrows()
        {
            Chart chart = new Chart(8, 8);
            chart.Dispose();
            chart.Dispose();
            Assert.Throws<ObjectDisposedException>(() => chart.DrawBitmap());
            Assert.Throws<ObjectDisposedException>(() => { bool b = chart.DrawGrid; });
        }

        [Test]
        public void OverlaysOutliveTheChartAndStayTheirOwners()
        {
            GeoGridOverlay overlay = new GeoGridOverlay();
            using (Chart chart = new Chart(8, 8))
            {
                chart.AddOverlay(overlay);
                chart.AddOverlay(overlay);
                chart.RemoveOverlay(overlay);
                chart.RemoveOverlay(overlay);
                chart.RemoveOverlay(new GeoGridOverlay());
                chart.AddOverlay(overlay);
                chart.RemoveAllOverlays();
                chart.AddOverlay(overlay);
            }
            overlay.DataValid = true;
            Assert.IsTrue(overlay.DataValid);
            overlay.Dispose();
            overlay.Dispose();
            Assert.Throws<ObjectDisposedException>(() => { bool b = overlay.DataValid; });
        }

        [Test]
        public void AnOverlayDisposedInTheChartIsNoLongerDrawn()
        {
            using (Chart chart = new Chart(20, 20))
            using (Grid2DOrthoNeqData grid = new Grid2DOrthoNeqData())
            {
                grid.CreateGridAndGeometry(1, 1, Norhaven.Generic.Velmora.QTY.qtyUnit.UNIT_METER, new[] { 0.0, 1000.0 }, new[] { 0.0, 1000.0 }, new[] { 1f });
                Grid2DOrthoNeqOverlay overlay = new Grid2DOrthoNeqOverlay();
                overlay.SetGridData(grid);
                overlay.Palette = TestSupport.TwoClasses(Color.Red, 5f, Color.Blue, 10f);
                overlay.ShadingType = MapOverlay.EShadingType.BoxContour;
                overlay.DataValid = true;
                chart.AddOverlay(overlay);
                using (Bitmap bmp = chart.DrawBitmap()) Assert.AreEqual(TestSupport.Rgb(Color.Red), TestSupport.Rgb(bmp.GetPixel(10, 10)));
                overlay.Dispose();
                using (Bitmap bmp = chart.DrawBitmap()) Assert.AreEqual(TestSupport.Rgb(Color.White), TestSupport.Rgb(bmp.GetPixel(10, 10)));
            }
        }

        [Test]
        public void ActiveCoordinateSystemIsABorrowedView()
        {
            using (Chart chart = new Chart(8, 8))
            {
                CoordinateSystem system = chart.GetActiveCoordinateSystem();
                Assert.AreEqual(CoordinateSystem.EAspectType.Fixed, system.AspectType);
                system.Dispose();
                using (CoordinateSystem again = chart.GetActiveCoordinateSystem())
                    Assert.AreEqual(CoordinateSystem.EAspectType.Fixed, again.AspectType);
                Assert.Throws<ObjectDisposedException>(() => { var t = system.AspectType; });
            }
        }
    }
}
