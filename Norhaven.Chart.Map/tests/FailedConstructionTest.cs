using System;
using System.Collections.Generic;
using System.Threading;
using Norhaven.Chart.Map;
using NUnit.Framework;

namespace NorhavenChartMapTests
{
    // A constructor whose native call fails still leaves an object for the
    // collector. Its finaliser, and a Dispose, must find nothing to free: an
    // exception on the finaliser thread ends the whole process. (The test
    // runner lets such exceptions pass, so each class below runs the
    // finaliser's clean-up itself first and keeps what it throws.)
    [TestFixture]
    public class FailedConstructionTest
    {
        private static readonly object s_lock = new object();
        private static readonly List<string> s_failures = new List<string>();
        private static readonly List<IDisposable> s_halfMade = new List<IDisposable>();

        // The finaliser's clean-up of a half-made object; the object is kept
        // (brought back from the collector) for a Dispose afterwards.
        private static void Finalised(IDisposable self, Action cleanUp)
        {
            string failure = null;
            try
            {
                cleanUp();
            }
            catch (Exception e)
            {
                failure = self.GetType().Name + ": " + e.GetType().Name;
            }
            lock (s_lock)
            {
                if (failure != null) s_failures.Add(failure);
                s_halfMade.Add(self);
            }
        }

        private sealed class Segment : SegmentPresentation
        {
            public Segment(LinePolyStyle style) : base(1, style, "Coast", "Coast", 0, 1) { }
            ~Segment() { Finalised(this, () => Dispose(false)); }
        }

        private sealed class Point : PointPresentation
        {
            public Point(ChartDef.PointType type, PointStyle style) : base(type, 2, style, "Wells", "Wells", 0, 1) { }
            ~Point() { Finalised(this, () => Dispose(false)); }
        }

        private sealed class FlowPath : Grid2DOrthoRotatedFlowPathData
        {
            public FlowPath(Grid2DOrthoRotatedData grid) : base(grid) { }
            ~FlowPath() { Finalised(this, () => Dispose(false)); }
        }

        private static Grid2DOrthoRotatedData DisposedGrid()
        {
            Grid2DOrthoRotatedData grid = new Grid2DOrthoRotatedData();
            grid.Dispose();
            return grid;
        }

        [Test]
        public void ObjectsOfFailedConstructorsAreFinalisedAndDisposedQuietly()
        {
            Func<object>[] failing =
            {
                () => new Segment((SegmentPresentation.LinePolyStyle)15),
                () => new Point((ChartDef.PointType)0, PointPresentation.PointStyle.E_POINT_TRANSPARENT),
                () => new Point(ChartDef.PointType.E_CROSS, (PointPresentation.PointStyle)4),
                () => new FlowPath(null),
                () => new FlowPath(DisposedGrid()),
            };
            lock (s_lock)
            {
                s_failures.Clear();
                s_halfMade.Clear();
            }
            int failed = 0;
            // Made on a thread of their own, so that no stack slot of the test
            // keeps the half-made objects from the collector.
            Thread maker = new Thread(() =>
            {
                foreach (Func<object> make in failing)
                {
                    try
                    {
                        make();
                    }
                    catch (Exception)
                    {
                        ++failed;
                    }
                }
            });
            maker.Start();
            maker.Join();
            Assert.AreEqual(failing.Length, failed, "every constructor fails");
            for (int round = 0; round < 5; ++round)
            {
                lock (s_lock)
                {
                    if (s_halfMade.Count == failing.Length) break;
                }
                GC.Collect();
                GC.WaitForPendingFinalizers();
            }
            IDisposable[] halfMade;
            lock (s_lock)
            {
                Assert.AreEqual(new string[0], s_failures.ToArray(), "finalisers that failed");
                halfMade = s_halfMade.ToArray();
            }
            Assert.AreEqual(failing.Length, halfMade.Length, "every half-made object was finalised");
            foreach (IDisposable o in halfMade)
            {
                o.Dispose();
                o.Dispose();
            }
        }
    }
}
