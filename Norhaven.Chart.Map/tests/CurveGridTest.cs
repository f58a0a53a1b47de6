using System;
using System.Drawing;
using Norhaven.Chart.Map;
using Norhaven.Generic.Velmora.QTY;
using NUnit.Framework;

namespace NorhavenChartMapTests
{
    [TestFixture]
    public class CurveGridTest
    {
        [Test]
        public void CurvilinearGridIsShadedThroughItsExtendedOverlay()
        {
            // 2 x 1 cells on a sheared node lattice over 0 .. 1000 x 0 .. 500.
            double[] x = { 0, 500, 1000, 100, 600, 1000 };
            double[] y = { 0, 0, 0, 500, 500, 500 };
            using (Chart chart = new Chart(200, 200))
            using (Grid2DCurveData grid = new Grid2DCurveData())
            using (Grid2DCurveOverlayEx overlay = new Grid2DCurveOverlayEx())
            using (Palette palette = TestSupport.TwoClasses(Color.Orange, 5f, Color.Teal, 10f))
            {
                grid.CreateGridAndGeometry(2, 1, qtyUnit.UNIT_METER, x, y);
                Assert.Throws<ArgumentException>(() => grid.CreateGridAndGeometry(2, 2, qtyUnit.UNIT_METER, x, y));
                grid.SetGridValues(new[] { 1f, 9f });
                overlay.SetGridData(grid);
                overlay.Palette = palette.Clone();
                overlay.ShadingType = MapOverlay.EShadingType.BoxContour;
                overlay.WrapAround = Grid2DCurveOverlay.EWrapAroundType.HorizontalWrapAround;
                Assert.AreEqual(Grid2DCurveOverlay.EWrapAroundType.HorizontalWrapAround, overlay.WrapAround);
                // Wrapped around, the last column is the seam to the first: drawn without it here.
                overlay.WrapAround = Grid2DCurveOverlay.EWrapAroundType.NoWrapAround;
                overlay.DataValid = true;
                chart.AddOverlay(overlay);
                using (Bitmap bmp = chart.DrawBitmap())
                {
                    Assert.AreEqual(TestSupport.Rgb(Color.Orange), TestSupport.Rgb(bmp.GetPixel(50, 170)));
                    Assert.AreEqual(TestSupport.Rgb(Color.Teal), TestSupport.Rgb(bmp.GetPixel(170, 170)));
                }
                using (Iso2DCurveGridOverlayEx iso = new Iso2DCurveGridOverlayEx(overlay))
                    Assert.AreEqual(9.0, iso.GetZMax());
            }
        }

        [Test]
        public void FlowPathDataTakeOneCodePerCellOfTheirGrid()
        {
            using (Grid2DOrthoRotatedData grid = new Grid2DOrthoRotatedData())
            {
                grid.CreateGridAndGeometry(2, 2, qtyUnit.UNIT_METER, new[] { 0.0, 1.0, 2.0 }, new[] { 0.0, 1.0, 2.0 }, new float[4]);
                using (Grid2DOrthoRotatedFlowPathData flow = new Grid2DOrthoRotatedFlowPathData(grid))
                using (Grid2DOrthoRotatedFlowPathOverlay overlay = new Grid2DOrthoRotatedFlowPathOverlay())
                {
                    Assert.Throws<ArgumentException>(() => flow.SetGridValues(new uint[3]));
                    flow.SetGridValues(new uint[] { 4, 1, 7, 2 });
                    uint lo = 0, hi = 0;
                    flow.GetZRange(ref lo, ref hi);
                    Assert.AreEqual(new uint[] { 1, 7 }, new[] { lo, hi });
                    Assert.IsNull(overlay.GetFlowData());
                    overlay.SetFlowData(flow);
                    Assert.AreSame(flow, overlay.GetFlowData());
                    overlay.SetLineThickness(0.75f);
                    Assert.AreEqual(0.75f, overlay.GetLineThickness());
                }
            }
        }
    }
}
