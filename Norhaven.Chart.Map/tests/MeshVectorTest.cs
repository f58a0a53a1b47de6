using System;
using System.Drawing;
using Norhaven.Chart.Map;
using NUnit.Framework;

namespace NorhavenChartMapTests
{
    [TestFixture]
    public class MeshVectorTest
    {
        private static int CountColour(Bitmap bmp, Color c)
        {
            int n = 0;
            for (int y = 0; y < bmp.Height; ++y)
                for (int x = 0; x < bmp.Width; ++x)
                    if (TestSupport.Rgb(bmp.GetPixel(x, y)) == TestSupport.Rgb(c)) ++n;
            return n;
        }

        [Test]
        public void FiniteVolumeVectorsArePerElementAndDrawn()
        {
            using (Chart chart = new Chart(200, 200))
            using (FemVolVectorData data = new FemVolVectorData())
            using (FemVolVectorOverlay overlay = new FemVolVectorOverlay())
            {
                data.CreateNodesAndElements(4, 2, new[] { 100.0, 900.0, 900.0, 100.0 }, new[] { 100.0, 100.0, 900.0, 900.0 },
                                            new[] { new[] { 1, 2, 3 }, new[] { 1, 3, 4 } }, new[] { 1f, 2f });
                Assert.Throws<ArgumentException>(() => data.SetUV(new[] { 1f, 1f }, new[] { 0f, 0f }), "SetUV before CreateUV");
                data.CreateUV();
                Assert.Throws<ArgumentException>(() => data.SetUV(new[] { 1f }, new[] { 0f }));
                data.SetUV(new[] { 1f, -1f }, new[] { 0f, 0f });
                overlay.SetVectorData(data);
                overlay.LineColor = Color.Magenta;
                // Arrows 200 units long per unit of speed.
                overlay.EnableAutomaticScaling = false;
                overlay.SetScale(VectorOverlay.EScaleType.UserDefinedScale, 200.0);
                overlay.VectorStyle = FemVolVectorOverlay.EVectorStyle.RawVectors;
                Assert.AreEqual(FemVolVectorOverlay.EVectorStyle.RawVectors, overlay.VectorStyle);
                overlay.DataValid = true;
                chart.AddOverlay(overlay);
                using (Bitmap bmp = chart.DrawBitmap())
                {
                    Assert.Greater(CountColour(bmp, Color.Magenta), 0);
                }
            }
        }

        [Test]
        public void CurvilinearVectorGeometry()
        {
            using (Vector2DCurveData data = new Vector2DCurveData())
            using (Vector2DCurveOverlay overlay = new Vector2DCurveOverlay())
            {
                Assert.Throws<ArgumentException>(() => data.SetGeometry(new[] { 0.0 }, new[] { 0.0 }));
                data.CreateUVandGeometry(1, 1, new[] { 0.0, 10.0, 0.0, 10.0 }, new[] { 0.0, 0.0, 10.0, 10.0 });
                Assert.AreEqual(10.0, data.GetAverageNodeDistance(), 1e-9);
                data.SetGeometry(new[] { 0f, 20f, 0f, 20f }, new[] { 0f, 0f, 20f, 20f });
                Assert.AreEqual(20.0, data.GetAverageNodeDistance(), 1e-9);
                data.SetUV(new[] { 3f }, new[] { 4f });
                overlay.SetVectorData(data);
                overlay.UpdateAutoscaleFactor();
                // The extended data report their declared bounds (-1 .. 1 each until set): longest sqrt 2.
                Assert.AreEqual(20.0 / Math.Sqrt(2.0), overlay.GetScale(VectorOverlay.EScaleType.AuatomaticScale), 1e-9);
            }
        }
    }
}
