// Structured grid data and overlays.
using System;
using System.Runtime.InteropServices;
using Norhaven.Generic.Velmora.QTY;

namespace Norhaven.Chart.Map
{
    internal static partial class Native
    {
        [DllImport(Lib)] internal static extern int tqmGridDataSetGridValues(IntPtr h, float[] z, int length);
        [DllImport(Lib)] internal static extern int tqmOrthoNeqGridDataNew(out IntPtr h);
        [DllImport(Lib)] internal static extern int tqmOrthoNeqGridDataCreateFromEdges(IntPtr h, int nj, int nk, int axisUnit, double[] x, int xLength, double[] y, int yLength, float[] z, int zLength);
        [DllImport(Lib)] internal static extern int tqmOrthoNeqGridDataCreateEquidistant(IntPtr h, int nj, int nk, int axisUnit, double x0, double y0, double dx, double dy, float[] z, int zLength, int centred);
        [DllImport(Lib)] internal static extern int tqmOrthoNeqGridDataGetGridPointOffset(IntPtr h, out double x, out double y);
        [DllImport(Lib)] internal static extern int tqmOrthoNeqGridDataSetGridPointOffset(IntPtr h, double x, double y);
        [DllImport(Lib)] internal static extern int tqmOrthoRotatedGridDataNew(out IntPtr h);
        [DllImport(Lib)] internal static extern int tqmOrthoRotatedGridDataCreateFromEdges(IntPtr h, int nj, int nk, int axisUnit, double[] x, int xLength, double[] y, int yLength, float[] z, int zLength, int centred);
        [DllImport(Lib)] internal static extern int tqmOrthoRotatedGridDataGetRotation(IntPtr h, out double radians);
        [DllImport(Lib)] internal static extern int tqmOrthoRotatedGridDataSetRotationDegrees(IntPtr h, double degrees);
        [DllImport(Lib)] internal static extern int tqmOrthoRotatedGridDataSetPivotPoint(IntPtr h, double x, double y);
        [DllImport(Lib)] internal static extern int tqmOrthoRotatedGridDataGetPivotPoint(IntPtr h, out double x, out double y);
        [DllImport(Lib)] internal static extern int tqmOrthoNeqGridOverlayNew(out IntPtr h);
        [DllImport(Lib)] internal static extern int tqmOrthoRotatedGridOverlayNew(out IntPtr h);
        [DllImport(Lib)] internal static extern int tqmOrthoNeqGridOverlaySetGridData(IntPtr h, IntPtr data);
        [DllImport(Lib)] internal static extern int tqmOrthoNeqGridOverlayIsEraseBackgroundWhenNoShading(IntPtr h, out int v);
        [DllImport(Lib)] internal static extern int tqmOrthoNeqGridOverlaySetEraseBackgroundWhenNoShading(IntPtr h, int v);
    }

    public abstract class Grid2DData : MapData
    {
        protected void SetupGrid2DData(IntPtr gridData) { SetupBorrowed(gridData); }

        public virtual void SetGridValues(float[] z)
        {
            Native.NonEmpty(z);
            Native.Check(Native.tqmGridDataSetGridValues(CGetMapData(), z, z.Length), this);
        }
    }

    public class Grid2DOrthoNeqData : Grid2DData
    {
        public Grid2DOrthoNeqData()
        {
            IntPtr h;
            Native.Check(Native.tqmOrthoNeqGridDataNew(out h), this);
            SetupOwned(h);
        }

        protected Grid2DOrthoNeqData(bool empty) { }

        internal Grid2DOrthoNeqData(IntPtr data, bool mustDelete)
        {
            if (mustDelete) SetupOwned(data);
            else SetupBorrowed(data);
        }

        protected void SetupGrid2DOrthoNeqData(IntPtr data) { SetupGrid2DData(data); }

        internal IntPtr CGetData() { return CGetMapData(); }

        private static int Len<T>(T[] a) { return a == null ? 0 : a.Length; }

        public virtual void CreateGridAndGeometry(int jNum, int kNum, qtyUnit axisUnit, double[] x, double[] y, float[] z)
        {
            Native.NonEmpty(x);
            Native.NonEmpty(y);
            Native.NonEmpty(z);
            Native.Check(Native.tqmOrthoNeqGridDataCreateFromEdges(CGetData(), jNum, kNum, (int)axisUnit, x, x.Length, y, y.Length, z, z.Length), this);
        }

        public virtual void CreateGridAndGeometry(int jNum, int kNum, qtyUnit axisUnit, double x0, double y0, double dx, double dy, float[] z, bool originInFirstCellcenter)
        {
            if (z != null) Native.NonEmpty(z);
            Native.Check(Native.tqmOrthoNeqGridDataCreateEquidistant(CGetData(), jNum, kNum, (int)axisUnit, x0, y0, dx, dy, z, Len(z), Native.Int(originInFirstCellcenter)), this);
        }

        public virtual void CreateGridAndGeometry(int jNum, int kNum, qtyUnit axisUnit, double x0, double y0, double dx, double dy, bool originInFirstCellcenter)
        {
            CreateGridAndGeometry(jNum, kNum, axisUnit, x0, y0, dx, dy, null, originInFirstCellcenter);
        }

        public virtual void CreateGridAndGeometry(int jNum, int kNum, qtyUnit axisUnit, double x0, double y0, double dx, double dy, float[] z)
        {
            CreateGridAndGeometry(jNum, kNum, axisUnit, x0, y0, dx, dy, Native.NonEmpty(z), true);
        }

        public virtual void CreateGridAndGeometry(int jNum, int kNum, qtyUnit axisUnit, double x0, double y0, double dx, double dy)
        {
            CreateGridAndGeometry(jNum, kNum, axisUnit, x0, y0, dx, dy, null, true);
        }

        public new void SetQtyItem(qtyItem item) { base.SetQtyItem(item); }
        public new void SetQtyUnit(qtyUnit unit) { base.SetQtyUnit(unit); }

        public void GetGridPointOffset(ref double dGridPointXOffset, ref double dGridPointYOffset)
        {
            double x, y;
            Native.Check(Native.tqmOrthoNeqGridDataGetGridPointOffset(CGetData(), out x, out y), this);
            dGridPointXOffset = x;
            dGridPointYOffset = y;
        }

        public void SetGridPointOffset(double dGridPointXOffset, double dGridPointYOffset)
        {
            Native.Check(Native.tqmOrthoNeqGridDataSetGridPointOffset(CGetData(), dGridPointXOffset, dGridPointYOffset), this);
        }
    }

    public class Grid2DOrthoRotatedData : Grid2DOrthoNeqData
    {
        public Grid2DOrthoRotatedData() : base(true)
        {
            IntPtr h;
            Native.Check(Native.tqmOrthoRotatedGridDataNew(out h), this);
            SetupOwned(h);
        }

        protected Grid2DOrthoRotatedData(bool empty) : base(true) { }

        protected void SetupGrid2DOrthoRotatedData(IntPtr data) { SetupGrid2DOrthoNeqData(data); }

        public void CreateGridAndGeometry(int jNum, int kNum, qtyUnit axisUnit, double[] x, double[] y, float[] z, bool originInFirstCellcenter)
        {
            Native.NonEmpty(x);
            Native.NonEmpty(y);
            Native.NonEmpty(z);
            Native.Check(Native.tqmOrthoRotatedGridDataCreateFromEdges(CGetData(), jNum, kNum, (int)axisUnit, x, x.Length, y, y.Length, z, z.Length, Native.Int(originInFirstCellcenter)), this);
        }

        public override void CreateGridAndGeometry(int jNum, int kNum, qtyUnit axisUnit, double[] x, double[] y, float[] z)
        {
            CreateGridAndGeometry(jNum, kNum, axisUnit, x, y, z, false);
        }

        // Degrees; the chart library keeps radians.
        public double Rotation
        {
            get { double v; Native.Check(Native.tqmOrthoRotatedGridDataGetRotation(CGetData(), out v), this); return v * 180.0 / Math.PI; }
            set { Native.Check(Native.tqmOrthoRotatedGridDataSetRotationDegrees(CGetData(), value), this); }
        }

        public void SetPivotPoint(double pivotX, double pivotY) { Native.Check(Native.tqmOrthoRotatedGridDataSetPivotPoint(CGetData(), pivotX, pivotY), this); }

        public void GetPivotPoint(ref double pivotX, ref double pivotY)
        {
            double x, y;
            Native.Check(Native.tqmOrthoRotatedGridDataGetPivotPoint(CGetData(), out x, out y), this);
            pivotX = x;
            pivotY = y;
        }
    }

    public abstract class Grid2DOverlay : MapOverlay
    {
        protected void SetupGrid2DOverlay(IntPtr overlay) { SetupOwned(overlay); }
    }

    public class Grid2DOrthoNeqOverlay : Grid2DOverlay
    {
#pragma warning disable 414 // only kept reachable
        private Grid2DOrthoNeqData _data;
#pragma warning restore 414

        public Grid2DOrthoNeqOverlay()
        {
            IntPtr h;
            Native.Check(Native.tqmOrthoNeqGridOverlayNew(out h), this);
            SetupGrid2DOverlay(h);
        }

        protected Grid2DOrthoNeqOverlay(bool empty) { }

        protected void SetupGrid2DOrthoNeqOverlay(IntPtr overlay) { SetupGrid2DOverlay(overlay); }

        internal IntPtr CGetData() { return CGetOverlay(); }

        public void SetGridData(Grid2DOrthoNeqData pGridData)
        {
            IntPtr data = pGridData == null ? IntPtr.Zero : pGridData.CGetData();
            Native.Check(Native.tqmOrthoNeqGridOverlaySetGridData(CGetData(), data), this);
            _data = pGridData;
        }

        // Whether the background is erased where nothing is shaded.
        public bool EnableIsolineColor
        {
            get { return GetFlag(Native.tqmOrthoNeqGridOverlayIsEraseBackgroundWhenNoShading); }
            set { SetFlag(Native.tqmOrthoNeqGridOverlaySetEraseBackgroundWhenNoShading, value); }
        }
    }

    public class Grid2DOrthoRotatedOverlay : Grid2DOrthoNeqOverlay
    {
        public Grid2DOrthoRotatedOverlay() : base(true)
        {
            IntPtr h;
            Native.Check(Native.tqmOrthoRotatedGridOverlayNew(out h), this);
            SetupGrid2DOrthoNeqOverlay(h);
        }

        protected Grid2DOrthoRotatedOverlay(bool empty) : base(true) { }

        protected void SetupGrid2DOrthoRotatedOverlay(IntPtr overlay) { SetupGrid2DOrthoNeqOverlay(overlay); }

        public void SetGridData(Grid2DOrthoRotatedData pGridData) { base.SetGridData(pGridData); }
    }
}
