using System;
using Norhaven.Chart.Map;
using NUnit.Framework;

namespace NorhavenChartMapTests
{
    [TestFixture]
    public class PresentationTest
    {
        [Test]
        public void PointSizeInPixelsAndMillimetresAreOneSize()
        {
            using (PointPresentation p = new PointPresentation(ChartDef.PointType.E_DIAMOND, 2.0f, PointPresentation.PointStyle.E_POINT_COLOR_FILLED, "Wells", "Wells", 0x0000FF, 1))
            {
                Assert.AreEqual("Wells", p.Title);
                Assert.AreEqual(0x0000FFu, p.Color);
                Assert.IsTrue(p.DisplayOn);
                Assert.AreEqual(ChartDef.PointType.E_DIAMOND, p.Type);
                int pixels = p.Size;
                p.SizeIn_mm = 4.0f;
                Assert.Greater(p.Size, pixels);
                p.Size = 1;
                Assert.Less(p.SizeIn_mm, 4.0f);
                Assert.Throws<ArgumentException>(() => p.Type = (ChartDef.PointType)0);
            }
        }

        [Test]
        public void SegmentStyleAndThickness()
        {
            using (SegmentPresentation s = new SegmentPresentation(3, SegmentPresentation.LinePolyStyle.E_LINE_POLY_TRANSPARENT, "Coast", "Coast", 0x00FF00, 0))
            {
                Assert.AreEqual(3, s.Thickness);
                Assert.IsFalse(s.DisplayOn);
                s.Style = SegmentPresentation.LinePolyStyle.E_LINE_POLY_CROSS_HATCHED_O;
                Assert.AreEqual(SegmentPresentation.LinePolyStyle.E_LINE_POLY_CROSS_HATCHED_O, s.Style);
                s.Dispose();
                s.Dispose();
                Assert.Throws<ObjectDisposedException>(() => { int t = s.Thickness; });
            }
        }

        [Test]
        public void AViewOfAnOverlaysStyleLeavesTheStyleWhenDisposed()
        {
            using (ParticleInstantaneousOverlay overlay = new ParticleInstantaneousOverlay())
            {
                using (PointPresentation style = overlay.GetParticleStyle()) style.Color = 0x123456;
                using (PointPresentation style = overlay.GetParticleStyle()) Assert.AreEqual(0x123456u, style.Color);
            }
        }

        [Test]
        public void AxisTypesCombineAsFlags()
        {
            ChartDef.AxisType both = ChartDef.AxisType.E_AXIS_VALUE_AXIS_X | ChartDef.AxisType.E_AXIS_VALUE_AXIS_LOGY;
            Assert.AreEqual(34, (int)both);
            Assert.AreEqual((int)ChartDef.AxisType.E_AXIS_VALUE_AXIS_MANUAL_Y, (int)ChartDef.YAxisType.E_YAXIS_VALUE_AXIS_MANUAL_Y);
        }
    }
}
