// Curvilinear grids and flow paths on rotated grids.
using System;
using System.Runtime.InteropServices;
using Norhaven.Generic.Velmora.QTY;

namespace Norhaven.Chart.Map
{
    internal static partial class Native
    {
        [DllImport(Lib)] internal static extern int tqmCurveGridDataNew(out IntPtr h);
        [DllImport(Lib)] internal static extern int tqmCurveGridDataCreateRegular(IntPtr h, [MarshalAs(UnmanagedType.LPWStr)] string projection, double lon0, double lat0, double orientation, int nj, int nk, int axisUnit, double dx, double dy);
        [DllImport(Lib)] internal static extern int tqmCurveGridDataCreateFromNodes(IntPtr h, int nj, int nk, int axisUnit, double[] x, double[] y, float[] xf, float[] yf, int xLength, int yLength);
        [DllImport(Lib)] internal static extern int tqmCurveGridDataConvertGeometry(IntPtr h, [MarshalAs(UnmanagedType.LPWStr)] string from, [MarshalAs(UnmanagedType.LPWStr)] string to, int type, double accuracy);
        [DllImport(Lib)] internal static extern int tqmCurveGridOverlayNew(out IntPtr h);
        [DllImport(Lib)] internal static extern int tqmCurveGridOverlayExNew(out IntPtr h);
        [DllImport(Lib)] internal static extern int tqmCurveGridOverlaySetGridData(IntPtr h, IntPtr data);
        [DllImport(Lib)] internal static extern int tqmCurveGridOverlayGetWrapAround(IntPtr h, out int v);
        [DllImport(Lib)] internal static extern int tqmCurveGridOverlaySetWrapAround(IntPtr h, int v);
        [DllImport(Lib)] internal static extern int tqmIsoCurveGridOverlayNew(IntPtr source, out IntPtr h);
        [DllImport(Lib)] internal static extern int tqmIsoCurveGridOverlayExNew(IntPtr source, out IntPtr h);

        [DllImport(Lib)] internal static extern int tqmFlowPathDataNew(IntPtr grid, out IntPtr h);
        [DllImport(Lib)] internal static extern int tqmFlowPathDataDelete(IntPtr h);
        [DllImport(Lib)] internal static extern int tqmFlowPathDataSetGridValues(IntPtr h, IntPtr grid, uint[] codes, int length);
        [DllImport(Lib)] internal static extern int tqmFlowPathDataGetZRange(IntPtr h, out uint min, out uint max);
        [DllImport(Lib)] internal static extern int tqmFlowPathOverlayNew(out IntPtr h);
        [DllImport(Lib)] internal static extern int tqmFlowPathOverlaySetGridData(IntPtr h, IntPtr data);
        [DllImport(Lib)] internal static extern int tqmFlowPathOverlaySetThreshold(IntPtr h, uint v);
        [DllImport(Lib)] internal static extern int tqmFlowPathOverlayGetLineThickness(IntPtr h, out float v);
        [DllImport(Lib)] internal static extern int tqmFlowPathOverlaySetLineThickness(IntPtr h, float v);
        [DllImport(Lib)] internal static extern int tqmFlowPathOverlayEnableDirection(IntPtr h, int v);
        [DllImport(Lib)] internal static extern int tqmFlowPathOverlaySetMaxNumberOfDirectionArrows(IntPtr h, int nx, int ny);
    }

    public class Grid2DCurveData : Grid2DData
    {
        public Grid2DCurveData()
        {
            IntPtr h;
            Native.Check(Native.tqmCurveGridDataNew(out h), this);
            SetupOwned(h);
        }

        protected Grid2DCurveData(bool empty) { }

        protected void SetupGrid2DCurveData(IntPtr data) { SetupGrid2DData(data); }

        internal IntPtr CGetGrid2DCurveData() { return CGetMapData(); }

        public void CreateGridAndGeometry(string proj, double lon0, double lat0, double orientation, int jnum, int knum, qtyUnit axisUnit, double dx, double dy)
        {
            Native.Check(Native.tqmCurveGridDataCreateRegular(CGetGrid2DCurveData(), proj, lon0, lat0, orientation, jnum, knum, (int)axisUnit, dx, dy), this);
        }

        public void CreateGridAndGeometry(int jnum, int knum, qtyUnit axisUnit, double[] x, double[] y)
        {
            Native.NonEmpty(x);
            Native.NonEmpty(y);
            Native.Check(Native.tqmCurveGridDataCreateFromNodes(CGetGrid2DCurveData(), jnum, knum, (int)axisUnit, x, y, null, null, x.Length, y.Length), this);
        }

        public void CreateGridAndGeometry(int jnum, int knum, qtyUnit axisUnit, float[] x, float[] y)
        {
            Native.NonEmpty(x);
            Native.NonEmpty(y);
            Native.Check(Native.tqmCurveGridDataCreateFromNodes(CGetGrid2DCurveData(), jnum, knum, (int)axisUnit, null, null, x, y, x.Length, y.Length), this);
        }

        public void ConvertGeometry(string sourceProjection, string targetProjection, ConvertType nConvertType, double dAccuracyPct)
        {
            Native.Check(Native.tqmCurveGridDataConvertGeometry(CGetGrid2DCurveData(), sourceProjection, targetProjection, (int)nConvertType, dAccuracyPct), this);
        }

        public void ConvertGeometry(string sourceProjection, string targetProjection)
        {
            ConvertGeometry(sourceProjection, targetProjection, ConvertType.E_FULL_DATUM_TRANSFORMATION, 0.001);
        }
    }

    public class Grid2DCurveOverlay : Grid2DOverlay
    {
        public enum EWrapAroundType { NoWrapAround = 0, HorizontalWrapAround = 1, VerticalWrapAround = 2 }

#pragma warning disable 414 // only kept reachable
        private Grid2DCurveData _data;
#pragma warning restore 414

        public Grid2DCurveOverlay()
        {
            IntPtr h;
            Native.Check(Native.tqmCurveGridOverlayNew(out h), this);
            SetupGrid2DOverlay(h);
        }

        protected Grid2DCurveOverlay(bool empty) { }

        protected void SetupGrid2DCurveOverlay(IntPtr overlay) { SetupGrid2DOverlay(overlay); }

        internal IntPtr CGetData() { return CGetOverlay(); }

        public void SetGridData(Grid2DCurveData pGridData)
        {
            IntPtr data = pGridData == null ? IntPtr.Zero : pGridData.CGetGrid2DCurveData();
            Native.Check(Native.tqmCurveGridOverlaySetGridData(CGetData(), data), this);
            _data = pGridData;
        }

        public EWrapAroundType WrapAround
        {
            get { return (EWrapAroundType)GetInt(Native.tqmCurveGridOverlayGetWrapAround); }
            set { SetInt(Native.tqmCurveGridOverlaySetWrapAround, (int)value); }
        }
    }

    public class Grid2DCurveOverlayEx : Grid2DCurveOverlay
    {
        public Grid2DCurveOverlayEx() : base(true)
        {
            IntPtr h;
            Native.Check(Native.tqmCurveGridOverlayExNew(out h), this);
            SetupGrid2DCurveOverlay(h);
        }

        protected Grid2DCurveOverlayEx(bool empty) : base(true) { }

        protected void SetupGrid2DCurveOverlayEx(IntPtr overlay) { SetupGrid2DCurveOverlay(overlay); }
    }

    public class Iso2DCurveGridOverlay : IsolineOverlay
    {
        public Iso2DCurveGridOverlay(Grid2DCurveOverlay pOverlay)
        {
            IntPtr h;
            Native.Check(Native.tqmIsoCurveGridOverlayNew(pOverlay.CGetData(), out h), this);
            SetupIso2DCurveGridOverlay(h);
            SetSource(pOverlay);
        }

        protected Iso2DCurveGridOverlay() { }

        protected void SetupIso2DCurveGridOverlay(IntPtr overlay) { SetupIsolineOverlay(overlay); }
    }

    public class Iso2DCurveGridOverlayEx : Iso2DCurveGridOverlay
    {
        public Iso2DCurveGridOverlayEx(Grid2DCurveOverlayEx pOverlay)
        {
            IntPtr h;
            Native.Check(Native.tqmIsoCurveGridOverlayExNew(pOverlay.CGetData(), out h), this);
            SetupIso2DCurveGridOverlay(h);
            SetSource(pOverlay);
        }
    }

    public class Grid2DOrthoRotatedFlowPathData : IDisposable
    {
        private readonly NativeRef _flowData;
        // The rotated grid the codes belong to: kept reachable (and so undisposed by
        // the collector) while the flow-path data refer to its native data.
        private readonly Grid2DOrthoRotatedData _grid;

        public Grid2DOrthoRotatedFlowPathData(Grid2DOrthoRotatedData gridData)
        {
            IntPtr h;
            Native.Check(Native.tqmFlowPathDataNew(gridData.CGetData(), out h), this);
            _flowData = new NativeRef(h, true, Native.tqmFlowPathDataDelete);
            _grid = gridData;
        }

        ~Grid2DOrthoRotatedFlowPathData() { Dispose(false); }

        public void Dispose()
        {
            Dispose(true);
            GC.SuppressFinalize(this);
        }

        protected virtual void Dispose(bool disposing)
        {
            if (_flowData != null) _flowData.Release();
        }

        internal IntPtr CGetData() { return _flowData.Get(this); }

        public void SetGridValues(uint[] z)
        {
            Native.NonEmpty(z);
            Native.Check(Native.tqmFlowPathDataSetGridValues(CGetData(), _grid.CGetData(), z, z.Length), this);
            GC.KeepAlive(_grid);
        }

        public void GetZRange(ref uint nZMin, ref uint nZMax)
        {
            uint lo, hi;
            Native.Check(Native.tqmFlowPathDataGetZRange(CGetData(), out lo, out hi), this);
            nZMin = lo;
            nZMax = hi;
        }
    }

    public class Grid2DOrthoRotatedFlowPathOverlay : ZOverlay
    {
        private Grid2DOrthoRotatedFlowPathData _data;

        public Grid2DOrthoRotatedFlowPathOverlay()
        {
            IntPtr h;
            Native.Check(Native.tqmFlowPathOverlayNew(out h), this);
            SetupOwned(h);
        }

        protected Grid2DOrthoRotatedFlowPathOverlay(bool empty) { }

        protected void SetupGrid2DOrthoRotatedFlowPathOverlay(IntPtr overlay) { SetupOwned(overlay); }

        public void SetFlowData(Grid2DOrthoRotatedFlowPathData pFlowData)
        {
            IntPtr data = pFlowData == null ? IntPtr.Zero : pFlowData.CGetData();
            Native.Check(Native.tqmFlowPathOverlaySetGridData(CGetOverlay(), data), this);
            _data = pFlowData;
        }

        public Grid2DOrthoRotatedFlowPathData GetFlowData() { return _data; }

        public void SetThreshold(uint threshold) { Native.Check(Native.tqmFlowPathOverlaySetThreshold(CGetOverlay(), threshold), this); }
        public float GetLineThickness() { float v; Native.Check(Native.tqmFlowPathOverlayGetLineThickness(CGetOverlay(), out v), this); return v; }
        public void SetLineThickness(float thickness) { Native.Check(Native.tqmFlowPathOverlaySetLineThickness(CGetOverlay(), thickness), this); }
        public void SetMaxNumberOfDirectionArrows(int nx, int ny) { Native.Check(Native.tqmFlowPathOverlaySetMaxNumberOfDirectionArrows(CGetOverlay(), nx, ny), this); }
        public void EnableDirection(bool bEnable) { SetFlag(Native.tqmFlowPathOverlayEnableDirection, bEnable); }
    }
}
