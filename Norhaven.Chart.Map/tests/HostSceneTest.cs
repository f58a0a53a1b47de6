// A .NET host's map: a grid shaded in two classes, an isoline between them and
// particles on top, rendered into a bitmap and looked at pixel by pixel.
using System;
using System.Drawing;
using System.Drawing.Imaging;
using System.IO;
using Norhaven.Chart.Map;
using Norhaven.Generic.Velmora.QTY;
using NUnit.Framework;

namespace NorhavenChartMapTests
{
    [TestFixture]
    public class HostSceneTest
    {
        private const int Size = 200;  // pixels each way for 0 .. 1000 world units
        private static readonly Color Low = Color.FromArgb(255, 220, 0, 0);
        private static readonly Color High = Color.FromArgb(255, 0, 0, 220);

        // 10 x 10 cells of 100 units; the value of a cell is its column (0 .. 9).
        private static Grid2DOrthoNeqData MakeGrid()
        {
            Grid2DOrthoNeqData grid = new Grid2DOrthoNeqData();
            float[] z = new float[100];
            for (int k = 0; k < 10; ++k)
                for (int j = 0; j < 10; ++j) z[k * 10 + j] = j;
            grid.CreateGridAndGeometry(10, 10, qtyUnit.UNIT_METER, 0.0, 0.0, 100.0, 100.0, z, false);
            return grid;
        }

        // An isoline overlay takes the data and the chart of its grid overlay as
        // they are when it is made: the grid overlay gets both first.
        private static Grid2DOrthoNeqOverlay GridOverlay(Chart chart, Grid2DOrthoNeqData grid)
        {
            Grid2DOrthoNeqOverlay overlay = new Grid2DOrthoNeqOverlay();
            overlay.SetGridData(grid);
            overlay.DataValid = true;
            chart.AddOverlay(overlay);
            return overlay;
        }

        private static Point Pixel(double x, double y)
        {
            return new Point((int)Math.Round(x * Size / 1000.0), (int)Math.Round(Size - y * Size / 1000.0));
        }

        [Test]
        public void GridIsolinesAndParticlesReachTheBitmap()
        {
            string folder = TestSupport.Folder("HostScene");
            using (Chart chart = new Chart(Size, Size))
            using (Grid2DOrthoNeqData grid = MakeGrid())
            using (Grid2DOrthoNeqOverlay overlay = GridOverlay(chart, grid))
            using (Iso2DOrthoNeqGridOverlay isolines = new Iso2DOrthoNeqGridOverlay(overlay))
            using (ParticleData particles = new ParticleData())
            using (ProgressSocket socket = new ProgressSocket())
            using (ParticleInstantaneousOverlay positions = new ParticleInstantaneousOverlay())
            {
                overlay.Palette = TestSupport.TwoClasses(Low, 4.5f, High, 10.0f);
                overlay.ShadingType = MapOverlay.EShadingType.BoxContour;

                using (TqRectangle view = new TqRectangle())
                {
                    view.X1 = 1000;
                    view.Y1 = 1000;
                    isolines.CreateIsolines(view, new[] { 4.5f });
                    isolines.ConnectIsolines();
                }
                using (Bitmap shadedOnly = chart.DrawBitmap())
                    Assert.IsFalse(ColumnHasOther(shadedOnly, 98, 102, 60), "only the two classes meet at x = 500");
                isolines.DataValid = true;
                chart.AddOverlay(isolines);

                Assert.IsTrue(particles.ReadData(ParticleFiles.Write(folder, "drifters.xml"), socket));
                TestSupport.ShowPositions(chart, positions, particles, 3);

                using (Bitmap bmp = chart.DrawBitmap())
                {
                    bmp.Save(Path.Combine(folder, "scene.png"), ImageFormat.Png);
                    // Shading: the class of the cell under the pixel.
                    Assert.AreEqual(TestSupport.Rgb(Low), TestSupport.Rgb(bmp.GetPixel(40, 60)));
                    Assert.AreEqual(TestSupport.Rgb(High), TestSupport.Rgb(bmp.GetPixel(160, 60)));
                    // The isoline at 4.5 runs down x = 500, midway between the centres of columns 4 and 5.
                    Assert.IsTrue(ColumnHasOther(bmp, 98, 102, 60), "isoline near x = 500");
                    // Particle 1 at step 3 sits at (130, 45).
                    Point p = Pixel(ParticleFiles.X(1, 3), ParticleFiles.Y(1, 3));
                    Assert.AreEqual(TestSupport.Rgb(Color.Yellow), TestSupport.Rgb(bmp.GetPixel(p.X, p.Y - 2)));
                }
            }
        }

        // Whether a pixel of row y between x0 and x1 has neither class colour.
        private static bool ColumnHasOther(Bitmap bmp, int x0, int x1, int y)
        {
            for (int x = x0; x <= x1; ++x)
            {
                int c = TestSupport.Rgb(bmp.GetPixel(x, y));
                if (c != TestSupport.Rgb(Low) && c != TestSupport.Rgb(High)) return true;
            }
            return false;
        }

        [Test]
        public void IsolinesComeBackAsPolylines()
        {
            using (Chart chart = new Chart(Size, Size))
            using (Grid2DOrthoNeqData grid = MakeGrid())
            using (Grid2DOrthoNeqOverlay overlay = GridOverlay(chart, grid))
            using (Iso2DOrthoNeqGridOverlay isolines = new Iso2DOrthoNeqGridOverlay(overlay))
            using (TqRectangle view = new TqRectangle())
            {
                view.X1 = 1000;
                view.Y1 = 1000;
                isolines.CreateIsolines(view, new[] { 4.5f, 7.5f });
                isolines.ConnectIsolines();
                Assert.AreEqual(2, isolines.GetIsoLevelCount());
                double[] expectedX = { 500.0, 800.0 };
                for (int level = 0; level < 2; ++level)
                {
                    Assert.AreEqual(1, isolines.GetPolylineCount(level), "level " + level);
                    IsolineOverlay.IsoPolyLine line = isolines.GetPolyline(level, 0);
                    Tuple<double[], double[]> v = line.GetVertices();
                    Assert.AreEqual(line.VertexCount, v.Item1.Length);
                    Assert.GreaterOrEqual(v.Item1.Length, 2);
                    foreach (double x in v.Item1) Assert.AreEqual(expectedX[level], x, 0.01);  // resampled on a fine raster
                    Assert.AreEqual(isolines.GetPolylineIsoLevel(line), line.IsoLevel);
                    Assert.IsFalse(line.IsClosed());
                    double[] x2 = new double[line.VertexCount], y2 = new double[line.VertexCount];
                    isolines.GetPolylineVertices(line, x2, y2);
                    CollectionAssert.AreEqual(v.Item2, y2);
                }
                // A polyline of an earlier result is no longer valid.
                IsolineOverlay.IsoPolyLine old = isolines.GetPolyline(0, 0);
                isolines.ConnectIsolines();
                Assert.Throws<ObjectDisposedException>(() => { int n = old.VertexCount; });
                Assert.Throws<IndexOutOfRangeException>(() => isolines.CreateIsolines(view, new float[0]));
            }
        }
    }
}
