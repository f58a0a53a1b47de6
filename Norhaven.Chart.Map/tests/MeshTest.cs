using System;
using System.Drawing;
using System.IO;
using Norhaven.Chart.Map;
using NUnit.Framework;

namespace NorhavenChartMapTests
{
    [TestFixture]
    public class MeshTest
    {
        // A triangle (nodes 1, 2, 3) beside a quadrangle (nodes 2, 5, 6, 3) over
        // 0 .. 1000 x 0 .. 500, with the values 1 and 9 per element.
        private static readonly double[] X = { 0, 500, 500, 0, 1000, 1000 };
        private static readonly double[] Y = { 0, 0, 500, 500, 0, 500 };
        private static readonly int[][] Elements = { new[] { 1, 2, 3 }, new[] { 2, 5, 6, 3 } };
        private static readonly Color Low = Color.FromArgb(255, 0, 150, 0);
        private static readonly Color High = Color.FromArgb(255, 150, 0, 150);

        [Test]
        public void ElementTableOfTrianglesAndQuadranglesIsShadedPerElement()
        {
            using (Chart chart = new Chart(200, 200))
            using (FemVolGridData mesh = new FemVolGridData())
            using (FemVolGridOverlay overlay = new FemVolGridOverlay())
            {
                mesh.CreateNodesAndElements(6, 2, X, Y, Elements, new[] { 1f, 9f });
                overlay.SetGridData(mesh);
                overlay.Palette = TestSupport.TwoClasses(Low, 5f, High, 10f);
                overlay.ShadingType = MapOverlay.EShadingType.BoxContour;
                overlay.DataValid = true;
                chart.AddOverlay(overlay);
                using (Bitmap bmp = chart.DrawBitmap())
                {
                    bmp.Save(Path.Combine(TestSupport.Folder("Mesh"), "mesh.png"));
                    // Inside the triangle (400, 100) and the quadrangle (750, 250); outside above both.
                    Assert.AreEqual(TestSupport.Rgb(Low), TestSupport.Rgb(bmp.GetPixel(80, 180)));
                    Assert.AreEqual(TestSupport.Rgb(High), TestSupport.Rgb(bmp.GetPixel(150, 150)));
                    Assert.AreEqual(TestSupport.Rgb(Color.White), TestSupport.Rgb(bmp.GetPixel(100, 40)));
                }
                Assert.AreEqual(1.0, overlay.GetZMin());
                Assert.AreEqual(9.0, overlay.GetZMax());
            }
        }

        [Test]
        public void BadElementTablesAndShortArraysAreRefused()
        {
            using (FemGridData mesh = new FemGridData())
            {
                float[] z = new float[6];
                Assert.Throws<ArgumentException>(() => mesh.CreateNodesAndElements(6, 1, X, Y, z, new[] { new[] { 1, 2 } }));
                Assert.Throws<ArgumentException>(() => mesh.CreateNodesAndElements(6, 2, X, Y, z, new[] { 3, 4 }, new[] { 1, 2, 3, 2, 5, 6 }));
                Assert.Throws<ArgumentException>(() => mesh.CreateNodesAndElements(7, 2, X, Y, z, Elements));
                Assert.Throws<ArgumentOutOfRangeException>(() => mesh.CreateNodesAndElements(6, 3, X, Y, z, Elements));
                mesh.CreateNodesAndElements(6, 2, X, Y, z, Elements);
            }
            using (FemVolGridData mesh = new FemVolGridData())
            {
                mesh.CreateNodesAndElements(6, 2, X, Y, Elements, new[] { 1f, 2f });
                Assert.Throws<ArgumentException>(() => mesh.SetElementValues(new[] { 1f }));
                mesh.SetElementValues(new[] { 3f, 4f });
            }
        }

        [Test]
        public void ReadBathymetryDataReportsWhetherTheFileWasRead()
        {
            string missing = Path.Combine(TestSupport.Folder("Mesh"), "no-such-mesh.mesh");
            using (FemGridData mesh = new FemGridData())
                Assert.IsFalse(mesh.ReadBathymetryData(missing));
        }

        [Test]
        public void MeshIsolinesAndDisposal()
        {
            FemVolGridData mesh = new FemVolGridData();
            mesh.CreateNodesAndElements(6, 2, X, Y, Elements, new[] { 1f, 9f });
            FemVolGridOverlay overlay = new FemVolGridOverlay();
            overlay.SetGridData(mesh);
            overlay.DrawAsFiniteElement = true;
            Assert.IsTrue(overlay.DrawAsFiniteElement);
            using (Chart chart = new Chart(100, 100))
            {
                overlay.DataValid = true;
                chart.AddOverlay(overlay);
                using (IsoFemVolGridOverlay iso = new IsoFemVolGridOverlay(overlay))
                using (TqRectangle view = new TqRectangle())
                {
                    view.X1 = 1000;
                    view.Y1 = 500;
                    iso.CreateIsolines(view, new[] { 5f });
                    iso.ConnectIsolines();
                    Assert.AreEqual(1, iso.GetIsoLevelCount());
                    Assert.Greater(iso.GetPolylineCount(0), 0);
                }
            }
            overlay.Dispose();
            overlay.Dispose();
            mesh.Dispose();
            mesh.Dispose();
            Assert.Throws<ObjectDisposedException>(() => mesh.SetElementValues(new[] { 1f, 2f }));
        }
    }
}
