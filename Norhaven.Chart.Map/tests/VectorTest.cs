using System;
using System.Drawing;
using System.IO;
using Norhaven.Chart.Map;
using Norhaven.Generic.Velmora.QTY;
using NUnit.Framework;

namespace NorhavenChartMapTests
{
    [TestFixture]
    public class VectorTest
    {
        // A host's subclass that does not replace SetMinMaxUV.
        private class HostVectors : Vector2DOrthoRotatedData { }

        private class HostNeqVectors : Vector2DOrthoNeqData
        {
            internal HostNeqVectors() : base(true) { }
        }

        [Test]
        public void SetMinMaxUVReachesTheChartLibraryOnlyFromItsOwnClass()
        {
            using (Vector2DOrthoNeqData neq = new Vector2DOrthoNeqData())
            {
                neq.SetMinMaxUV(-2, 3, -4, 5);
                CollectionAssert.AreEqual(new[] { -2.0, 3.0, -4.0, 5.0 }, neq.Range(false));
            }
            using (Vector2DOrthoRotatedData rotated = new Vector2DOrthoRotatedData())
            {
                rotated.SetMinMaxUV(-1, 6, -7, 8);
                CollectionAssert.AreEqual(new[] { -1.0, 6.0, -7.0, 8.0 }, rotated.Range(true));
            }
            using (HostVectors host = new HostVectors())
            {
                // The rotated class replaces the member, so its own guard is the one met: it passes.
                host.SetMinMaxUV(0, 1, 0, 1);
            }
            using (HostNeqVectors host = new HostNeqVectors())
            {
                Exception e = Assert.Throws<Exception>(() => host.SetMinMaxUV(0, 1, 0, 1));
                Assert.AreEqual("Vector2DOrthoNeqData.SetMinMaxUV called from a subclass, which is not allowed. The subclass must override the SetMinMaxUV method", e.Message);
            }
        }

        [Test]
        public void ArrowsAreDrawnFromTheComponents()
        {
            using (Chart chart = new Chart(200, 200))
            using (Vector2DOrthoNeqData data = new Vector2DOrthoNeqData())
            using (Vector2DOrthoNeqOverlay overlay = new Vector2DOrthoNeqOverlay())
            {
                data.CreateUVandGeometry(2, 2, qtyUnit.UNIT_METER, 250.0, 250.0, 500.0, 500.0);
                Assert.Throws<ArgumentException>(() => data.SetUV(new float[3], new float[4]));
                data.SetUV(new[] { 1f, 1f, 1f, 1f }, new[] { 0f, 0f, 0f, 0f });
                overlay.SetVectorData(data);
                overlay.LineColor = Color.Red;
                overlay.SetLineThickness(VectorOverlay.EVectorType.NormalVector, 0.5f);
                overlay.UpdateAutoscaleFactor();
                overlay.DataValid = true;
                chart.AddOverlay(overlay);
                using (Bitmap bmp = chart.DrawBitmap())
                {
                    bmp.Save(Path.Combine(TestSupport.Folder("Vectors"), "arrows.png"));
                    int red = 0;
                    for (int y = 0; y < 200; ++y)
                        for (int x = 0; x < 200; ++x)
                            if (TestSupport.Rgb(bmp.GetPixel(x, y)) == TestSupport.Rgb(Color.Red)) ++red;
                    Assert.Greater(red, 0, "arrows in the line colour");
                }
                overlay.EnableDraw = false;
                using (Bitmap bmp = chart.DrawBitmap())
                    Assert.AreEqual(TestSupport.Rgb(Color.White), TestSupport.Rgb(bmp.GetPixel(50, 150)));
            }
        }

        [Test]
        public void SkipFactorsAndLimitsReadBack()
        {
            using (Vector2DOrthoRotatedOverlay overlay = new Vector2DOrthoRotatedOverlay())
            {
                overlay.SetSkipFactors(2, 1, 3, 0);
                int js = 0, jf = 0, ks = 0, kf = 0;
                overlay.GetSkipFactors(ref js, ref jf, ref ks, ref kf);
                Assert.AreEqual(new[] { 2, 1, 3, 0 }, new[] { js, jf, ks, kf });
                Assert.Throws<ArgumentException>(() => overlay.SetSkipFactors(0, 0, 1, 0));
                overlay.SetLimitVectorLengthOptions(true, 12.5);
                bool limit = false;
                double length = 0;
                overlay.GetLimitVectorLengthOptions(ref limit, ref length);
                Assert.IsTrue(limit);
                Assert.AreEqual(12.5, length);
                overlay.SetScale(VectorOverlay.EScaleType.UserDefinedScale, 4.0);
                Assert.AreEqual(4.0, overlay.GetScale(VectorOverlay.EScaleType.UserDefinedScale));
                Assert.AreEqual(0, (int)VectorOverlay.EScaleType.AuatomaticScale);
            }
        }

        [Test]
        public void RotatedVectorDataPivotsAtTheFirstNodeUnlessCentred()
        {
            using (Vector2DOrthoRotatedData data = new Vector2DOrthoRotatedData())
            {
                data.CreateUVandGeometry(2, 1, qtyUnit.UNIT_METER, new[] { 10.0, 20.0, 30.0 }, new[] { 5.0, 15.0 });
                double px = 0, py = 0;
                data.GetPivotPoint(ref px, ref py);
                Assert.AreEqual(new[] { 10.0, 5.0 }, new[] { px, py });
                data.Rotation = 270;
                Assert.AreEqual(-90.0, data.Rotation, 1e-9);
            }
        }
    }
}
