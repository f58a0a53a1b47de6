// Isoline overlays of grid overlays, and single polylines of them.
using System;
using System.Runtime.InteropServices;

namespace Norhaven.Chart.Map
{
    internal static partial class Native
    {
        [DllImport(Lib)] internal static extern int tqmIsoOrthoNeqGridOverlayNew(IntPtr source, out IntPtr h);
        [DllImport(Lib)] internal static extern int tqmIsoOrthoRotatedGridOverlayNew(IntPtr source, out IntPtr h);
        [DllImport(Lib)] internal static extern int tqmIsolineOverlayCreateIsolines(IntPtr h, IntPtr view, float[] levels, int count);
        [DllImport(Lib)] internal static extern int tqmIsolineOverlayCreateDefaultIsolines(IntPtr h);
        [DllImport(Lib)] internal static extern int tqmIsolineOverlayConnectIsolines(IntPtr h);
        [DllImport(Lib)] internal static extern int tqmIsolineOverlayWriteShapeFile(IntPtr h, [MarshalAs(UnmanagedType.LPWStr)] string path);
        [DllImport(Lib)] internal static extern int tqmIsolineOverlayWriteXYZFile(IntPtr h, [MarshalAs(UnmanagedType.LPWStr)] string path);
        [DllImport(Lib)] internal static extern int tqmIsolineOverlayGetIsoLevelCount(IntPtr h, out int v);
        [DllImport(Lib)] internal static extern int tqmIsolineOverlayGetPolylineCount(IntPtr h, int level, out int v);
        [DllImport(Lib)] internal static extern int tqmIsolineOverlayGetPolyline(IntPtr h, int level, int index, out IntPtr line);
        [DllImport(Lib)] internal static extern int tqmIsolineOverlaySetNumberOfSearchGridCells(IntPtr h, int nx, int ny);
        [DllImport(Lib)] internal static extern int tqmIsolineOverlayGetNumberOfSearchGridCells(IntPtr h, out int nx, out int ny);
        [DllImport(Lib)] internal static extern int tqmIsoPolyLineGetLevel(IntPtr h, out double v);
        [DllImport(Lib)] internal static extern int tqmIsoPolyLineSetLevel(IntPtr h, double v);
        [DllImport(Lib)] internal static extern int tqmIsoPolyLineIsClosed(IntPtr h, out int v);
        [DllImport(Lib)] internal static extern int tqmIsoPolyLineGetVertexCount(IntPtr h, out int v);
        [DllImport(Lib)] internal static extern int tqmIsoPolyLineGetVertices(IntPtr h, double[] x, double[] y, int length);
    }

    public abstract class IsolineOverlay : MapOverlay
    {
        // The grid or mesh overlay contoured: kept reachable while this overlay lives.
#pragma warning disable 414 // only kept reachable
        private Overlay _source;
#pragma warning restore 414
        // Counts the results: a polyline of an earlier result is no longer valid.
        private int _generation;

        protected void SetupIsolineOverlay(IntPtr overlay) { SetupOwned(overlay); }
        internal void SetSource(Overlay source) { _source = source; }
        internal int Generation { get { return _generation; } }

        // A non-owning view of one polyline of the overlay.
        public class IsoPolyLine
        {
            private readonly IsolineOverlay _owner;
            private readonly int _generation;
            private readonly IntPtr _ptr;

            internal IsoPolyLine(IsolineOverlay owner, IntPtr ptr)
            {
                _owner = owner;
                _generation = owner.Generation;
                _ptr = ptr;
            }

            internal IntPtr CGetData()
            {
                _owner.CGetOverlay();  // throws once the overlay is disposed
                if (_ptr == IntPtr.Zero || _generation != _owner.Generation)
                    throw new ObjectDisposedException("IsoPolyLine");
                return _ptr;
            }

            public double IsoLevel
            {
                get { double v; Native.Check(Native.tqmIsoPolyLineGetLevel(CGetData(), out v), _owner); return v; }
                set { Native.Check(Native.tqmIsoPolyLineSetLevel(CGetData(), value), _owner); }
            }

            public int VertexCount { get { int v; Native.Check(Native.tqmIsoPolyLineGetVertexCount(CGetData(), out v), _owner); return v; } }

            public bool IsClosed() { int v; Native.Check(Native.tqmIsoPolyLineIsClosed(CGetData(), out v), _owner); return v != 0; }

            // The shoelace sum over the ring (last vertex joined to the first) is positive.
            public bool IsCounterClockwise()
            {
                Tuple<double[], double[]> v = GetVertices();
                double[] x = v.Item1, y = v.Item2;
                int n = x.Length;
                double s = 0.0;
                for (int i = 0; i < n; ++i)
                {
                    int next = (i + 1) % n;
                    s += x[i] * y[next] - x[next] * y[i];
                }
                return s > 0.0;
            }

            public Tuple<double[], double[]> GetVertices()
            {
                int n = VertexCount;
                double[] x = new double[n], y = new double[n];
                if (n > 0) Native.Check(Native.tqmIsoPolyLineGetVertices(CGetData(), x, y, n), _owner);
                return Tuple.Create(x, y);
            }
        }

        public void CreateIsolines(TqRectangle view, float[] isolevels)
        {
            Native.NonEmpty(isolevels);
            ++_generation;
            Native.Check(Native.tqmIsolineOverlayCreateIsolines(CGetOverlay(), view.CGetData(), isolevels, isolevels.Length), this);
            GC.KeepAlive(view);
        }

        public void CreateIsolines()
        {
            ++_generation;
            Native.Check(Native.tqmIsolineOverlayCreateDefaultIsolines(CGetOverlay()), this);
        }

        public void ConnectIsolines()
        {
            ++_generation;
            Native.Check(Native.tqmIsolineOverlayConnectIsolines(CGetOverlay()), this);
        }

        public void WriteShapeFile(string csFileName) { Native.Check(Native.tqmIsolineOverlayWriteShapeFile(CGetOverlay(), csFileName), this); }
        public void WriteXYZFile(string csFileName) { Native.Check(Native.tqmIsolineOverlayWriteXYZFile(CGetOverlay(), csFileName), this); }
        public int GetIsoLevelCount() { return GetInt(Native.tqmIsolineOverlayGetIsoLevelCount); }

        public int GetPolylineCount(int nIsoLevel)
        {
            int v;
            Native.Check(Native.tqmIsolineOverlayGetPolylineCount(CGetOverlay(), nIsoLevel, out v), this);
            return v;
        }

        public IsoPolyLine GetPolyline(int nIsoLevel, int nPoly)
        {
            IntPtr line;
            Native.Check(Native.tqmIsolineOverlayGetPolyline(CGetOverlay(), nIsoLevel, nPoly, out line), this);
            return new IsoPolyLine(this, line);
        }

        public double GetPolylineIsoLevel(IsoPolyLine hPoly) { return hPoly.IsoLevel; }
        public bool IsPolylineClosed(IsoPolyLine hPoly) { return hPoly.IsClosed(); }
        public bool IsPolylineCounterClockwise(IsoPolyLine hPoly) { return hPoly.IsCounterClockwise(); }
        public int GetPolylineVertexCount(IsoPolyLine hPoly) { return hPoly.VertexCount; }

        public void GetPolylineVertices(IsoPolyLine hPoly, double[] x, double[] y)
        {
            Native.Check(Native.tqmIsoPolyLineGetVertices(hPoly.CGetData(), x, y, Math.Min(x.Length, y.Length)), this);
        }

        public void SetNumberOfSearchGridCells(int nx, int ny) { Native.Check(Native.tqmIsolineOverlaySetNumberOfSearchGridCells(CGetOverlay(), nx, ny), this); }

        public unsafe void GetNumberOfSearchGridCells(int* nx, int* ny)
        {
            int x, y;
            Native.Check(Native.tqmIsolineOverlayGetNumberOfSearchGridCells(CGetOverlay(), out x, out y), this);
            *nx = x;
            *ny = y;
        }
    }

    public class Iso2DOrthoNeqGridOverlay : IsolineOverlay
    {
        public Iso2DOrthoNeqGridOverlay(Grid2DOrthoNeqOverlay pOverlay)
        {
            IntPtr h;
            Native.Check(Native.tqmIsoOrthoNeqGridOverlayNew(pOverlay.CGetData(), out h), this);
            SetupIso2DOrthoNeqGridOverlay(h);
            SetSource(pOverlay);
        }

        protected Iso2DOrthoNeqGridOverlay() { }

        protected void SetupIso2DOrthoNeqGridOverlay(IntPtr overlay) { SetupIsolineOverlay(overlay); }
    }

    public class Iso2DOrthoRotatedGridOverlay : Iso2DOrthoNeqGridOverlay
    {
        public Iso2DOrthoRotatedGridOverlay(Grid2DOrthoRotatedOverlay pOverlay)
        {
            IntPtr h;
            Native.Check(Native.tqmIsoOrthoRotatedGridOverlayNew(pOverlay.CGetData(), out h), this);
            SetupIso2DOrthoNeqGridOverlay(h);
            SetSource(pOverlay);
        }
    }
}
