// Vector data of structured grids and the arrow overlays.
using System;
using System.Drawing;
using System.Runtime.InteropServices;
using Norhaven.Generic.Velmora.QTY;

namespace Norhaven.Chart.Map
{
    internal static partial class Native
    {
        [DllImport(Lib)] internal static extern int tqmOrthoNeqVectorDataNew(out IntPtr h);
        [DllImport(Lib)] internal static extern int tqmOrthoRotatedVectorDataNew(out IntPtr h);
        [DllImport(Lib)] internal static extern int tqmVectorDataDelete(IntPtr h);
        [DllImport(Lib)] internal static extern int tqmVector2DDataSetUV(IntPtr h, float[] u, int uLength, float[] v, int vLength);
        [DllImport(Lib)] internal static extern int tqmOrthoNeqVectorDataCreateFromEdges(IntPtr h, int nj, int nk, double[] x, int xLength, double[] y, int yLength);
        [DllImport(Lib)] internal static extern int tqmOrthoNeqVectorDataCreateEquidistant(IntPtr h, int nj, int nk, double x0, double y0, double dx, double dy, int centred);
        [DllImport(Lib)] internal static extern int tqmOrthoNeqVectorDataSetMinMaxUV(IntPtr h, double uMin, double uMax, double vMin, double vMax);
        [DllImport(Lib)] internal static extern int tqmVectorStatGetRange(IntPtr h, int rotated, double[] range);
        [DllImport(Lib)] internal static extern int tqmOrthoRotatedVectorDataCreateFromEdges(IntPtr h, int nj, int nk, double[] x, int xLength, double[] y, int yLength, int centred);
        [DllImport(Lib)] internal static extern int tqmOrthoRotatedVectorDataSetMinMaxUV(IntPtr h, double uMin, double uMax, double vMin, double vMax);
        [DllImport(Lib)] internal static extern int tqmOrthoRotatedVectorDataGetRotation(IntPtr h, out double radians);
        [DllImport(Lib)] internal static extern int tqmOrthoRotatedVectorDataSetRotationDegrees(IntPtr h, double degrees);
        [DllImport(Lib)] internal static extern int tqmOrthoRotatedVectorDataSetPivotPoint(IntPtr h, double x, double y);
        [DllImport(Lib)] internal static extern int tqmOrthoRotatedVectorDataGetPivotPoint(IntPtr h, out double x, out double y);

        [DllImport(Lib)] internal static extern int tqmVectorOverlayIsDrawEnabled(IntPtr h, out int v);
        [DllImport(Lib)] internal static extern int tqmVectorOverlayEnableDraw(IntPtr h, int v);
        [DllImport(Lib)] internal static extern int tqmVectorOverlayIsAutomaticScalingEnabled(IntPtr h, out int v);
        [DllImport(Lib)] internal static extern int tqmVectorOverlayEnableAutomaticScaling(IntPtr h, int v);
        [DllImport(Lib)] internal static extern int tqmVectorOverlayGetLineColor(IntPtr h, out uint v);
        [DllImport(Lib)] internal static extern int tqmVectorOverlaySetLineColor(IntPtr h, uint v);
        [DllImport(Lib)] internal static extern int tqmVectorOverlaySetLineThickness(IntPtr h, int type, float mm);
        [DllImport(Lib)] internal static extern int tqmVectorOverlayGetLineThickness(IntPtr h, int type, out float mm);
        [DllImport(Lib)] internal static extern int tqmVectorOverlaySetScale(IntPtr h, int type, double scale);
        [DllImport(Lib)] internal static extern int tqmVectorOverlayGetScale(IntPtr h, int type, out double scale);
        [DllImport(Lib)] internal static extern int tqmVectorOverlaySetLimitVectorLengthOptions(IntPtr h, int limit, double length);
        [DllImport(Lib)] internal static extern int tqmVectorOverlayGetLimitVectorLengthOptions(IntPtr h, out int limit, out double length);
        [DllImport(Lib)] internal static extern int tqmVector2DOverlayIsCartesianEnabled(IntPtr h, out int v);
        [DllImport(Lib)] internal static extern int tqmVector2DOverlayEnableCartesian(IntPtr h, int v);
        [DllImport(Lib)] internal static extern int tqmVector2DOverlaySetSkipFactors(IntPtr h, int jSkip, int jFirst, int kSkip, int kFirst);
        [DllImport(Lib)] internal static extern int tqmVector2DOverlayGetSkipFactors(IntPtr h, int[] skip);
        [DllImport(Lib)] internal static extern int tqmOrthoNeqVectorOverlayNew(out IntPtr h);
        [DllImport(Lib)] internal static extern int tqmOrthoRotatedVectorOverlayNew(out IntPtr h);
        [DllImport(Lib)] internal static extern int tqmOrthoNeqVectorOverlaySetVectorData(IntPtr h, IntPtr data);
        [DllImport(Lib)] internal static extern int tqmOrthoNeqVectorOverlayUpdateAutoscaleFactor(IntPtr h);
    }

    public abstract class VectorOverlay : Overlay
    {
        public enum EScaleType { AuatomaticScale = 0, UserDefinedScale = 1 }
        public enum EVectorType { NormalVector = 0, ExceedVector = 1 }

        internal IntPtr CGetVectorOverlay() { return CGetOverlay(); }

        public bool EnableDraw { get { return GetFlag(Native.tqmVectorOverlayIsDrawEnabled); } set { SetFlag(Native.tqmVectorOverlayEnableDraw, value); } }
        public bool EnableAutomaticScaling { get { return GetFlag(Native.tqmVectorOverlayIsAutomaticScalingEnabled); } set { SetFlag(Native.tqmVectorOverlayEnableAutomaticScaling, value); } }

        public Color LineColor
        {
            get { uint v; Native.Check(Native.tqmVectorOverlayGetLineColor(CGetVectorOverlay(), out v), this); return Palette.ToColor(v); }
            set { Native.Check(Native.tqmVectorOverlaySetLineColor(CGetVectorOverlay(), Palette.ToColorRef(value)), this); }
        }

        public void SetLineThickness(EVectorType nType, float fThickness_mm) { Native.Check(Native.tqmVectorOverlaySetLineThickness(CGetVectorOverlay(), (int)nType, fThickness_mm), this); }
        public float GetLineThickness(EVectorType nType) { float v; Native.Check(Native.tqmVectorOverlayGetLineThickness(CGetVectorOverlay(), (int)nType, out v), this); return v; }
        public void SetScale(EScaleType nType, double dScale) { Native.Check(Native.tqmVectorOverlaySetScale(CGetVectorOverlay(), (int)nType, dScale), this); }
        public double GetScale() { double v; Native.Check(Native.tqmVectorOverlayGetScale(CGetVectorOverlay(), -1, out v), this); return v; }
        public double GetScale(EScaleType nType) { double v; Native.Check(Native.tqmVectorOverlayGetScale(CGetVectorOverlay(), (int)nType, out v), this); return v; }

        public void SetLimitVectorLengthOptions(bool bLimitVectorLength, double dLimitVectorLength)
        {
            Native.Check(Native.tqmVectorOverlaySetLimitVectorLengthOptions(CGetVectorOverlay(), Native.Int(bLimitVectorLength), dLimitVectorLength), this);
        }

        public void GetLimitVectorLengthOptions(ref bool bLimitVectorLength, ref double dLimitVectorLength)
        {
            int limit;
            double length;
            Native.Check(Native.tqmVectorOverlayGetLimitVectorLengthOptions(CGetVectorOverlay(), out limit, out length), this);
            bLimitVectorLength = limit != 0;
            dLimitVectorLength = length;
        }
    }

    public abstract class Vector2DOverlay : VectorOverlay
    {
        internal IntPtr CGetVector2DOverlay() { return CGetOverlay(); }

        public bool EnableCartesian { get { return GetFlag(Native.tqmVector2DOverlayIsCartesianEnabled); } set { SetFlag(Native.tqmVector2DOverlayEnableCartesian, value); } }

        public void SetSkipFactors(int nJSkip, int nJFirst, int nKSkip, int nKFirst)
        {
            Native.Check(Native.tqmVector2DOverlaySetSkipFactors(CGetVector2DOverlay(), nJSkip, nJFirst, nKSkip, nKFirst), this);
        }

        public void GetSkipFactors(ref int nJSkip, ref int nJFirst, ref int nKSkip, ref int nKFirst)
        {
            int[] s = new int[4];
            Native.Check(Native.tqmVector2DOverlayGetSkipFactors(CGetVector2DOverlay(), s), this);
            nJSkip = s[0]; nJFirst = s[1]; nKSkip = s[2]; nKFirst = s[3];
        }
    }

    // Vector data; as for map data, an object chain shares one native object.
    public abstract class Vector2DData : IDisposable
    {
        private NativeRef _data;

        ~Vector2DData() { Dispose(false); }

        public void Dispose()
        {
            Dispose(true);
            GC.SuppressFinalize(this);
        }

        protected virtual void Dispose(bool disposing)
        {
            if (_data != null) _data.Release();
        }

        internal void SetupOwned(IntPtr data) { _data = new NativeRef(data, true, Native.tqmVectorDataDelete); }
        protected void SetupVector2DData(IntPtr data) { _data = new NativeRef(data, false, Native.tqmVectorDataDelete); }

        internal IntPtr CGetVector2DData()
        {
            if (_data == null) throw new ObjectDisposedException(GetType().Name);
            return _data.Get(this);
        }

        public void SetUV(float[] u, float[] v)
        {
            Native.NonEmpty(u);
            Native.NonEmpty(v);
            Native.Check(Native.tqmVector2DDataSetUV(CGetVector2DData(), u, u.Length, v, v.Length), this);
        }

        // The u and v bounds the data report (minimum and maximum of each).
        internal double[] Range(bool rotated)
        {
            double[] range = new double[4];
            Native.Check(Native.tqmVectorStatGetRange(CGetVector2DData(), Native.Int(rotated), range), this);
            return range;
        }
    }

    public class Vector2DOrthoNeqData : Vector2DData
    {
        // Set only by this class's own creating constructor.
        private readonly bool _dataEx;

        public Vector2DOrthoNeqData()
        {
            IntPtr h;
            Native.Check(Native.tqmOrthoNeqVectorDataNew(out h), this);
            SetupOwned(h);
            _dataEx = true;
        }

        protected Vector2DOrthoNeqData(bool empty) { }

        protected void SetupVector2DOrthoNeqData(IntPtr data) { SetupVector2DData(data); }

        internal IntPtr CGetVector2DOrthoNeqData() { return CGetVector2DData(); }

        public virtual void CreateUVandGeometry(int jNum, int kNum, qtyUnit axisUnit, double[] x, double[] y)
        {
            Native.NonEmpty(x);
            Native.NonEmpty(y);
            Native.Check(Native.tqmOrthoNeqVectorDataCreateFromEdges(CGetVector2DData(), jNum, kNum, x, x.Length, y, y.Length), this);
        }

        public virtual void CreateUVandGeometry(int jNum, int kNum, qtyUnit axisUnit, double x0, double y0, double dx, double dy, bool originInFirstCellcenter)
        {
            Native.Check(Native.tqmOrthoNeqVectorDataCreateEquidistant(CGetVector2DData(), jNum, kNum, x0, y0, dx, dy, Native.Int(originInFirstCellcenter)), this);
        }

        public virtual void CreateUVandGeometry(int jNum, int kNum, qtyUnit axisUnit, double x0, double y0, double dx, double dy)
        {
            CreateUVandGeometry(jNum, kNum, axisUnit, x0, y0, dx, dy, true);
        }

        public virtual void SetMinMaxUV(double uMin, double uMax, double vMin, double vMax)
        {
            if (!_dataEx)
                throw new Exception("Vector2DOrthoNeqData.SetMinMaxUV called from a subclass, which is not allowed. The subclass must override the SetMinMaxUV method");
            Native.Check(Native.tqmOrthoNeqVectorDataSetMinMaxUV(CGetVector2DData(), uMin, uMax, vMin, vMax), this);
        }
    }

    public class Vector2DOrthoRotatedData : Vector2DOrthoNeqData
    {
        private readonly bool _dataEx;

        public Vector2DOrthoRotatedData() : base(true)
        {
            IntPtr h;
            Native.Check(Native.tqmOrthoRotatedVectorDataNew(out h), this);
            SetupOwned(h);
            _dataEx = true;
        }

        protected Vector2DOrthoRotatedData(bool empty) : base(true) { }

        protected void SetupVector2DOrthoRotatedData(IntPtr data) { SetupVector2DOrthoNeqData(data); }

        internal IntPtr CGetVector2DOrthoRotatedData() { return CGetVector2DData(); }

        public void CreateUVandGeometry(int jNum, int kNum, qtyUnit axisUnit, double[] x, double[] y, bool originInFirstCellCenter)
        {
            Native.NonEmpty(x);
            Native.NonEmpty(y);
            Native.Check(Native.tqmOrthoRotatedVectorDataCreateFromEdges(CGetVector2DData(), jNum, kNum, x, x.Length, y, y.Length, Native.Int(originInFirstCellCenter)), this);
        }

        public override void CreateUVandGeometry(int jNum, int kNum, qtyUnit axisUnit, double[] x, double[] y)
        {
            CreateUVandGeometry(jNum, kNum, axisUnit, x, y, false);
        }

        public override void SetMinMaxUV(double uMin, double uMax, double vMin, double vMax)
        {
            if (!_dataEx)
                throw new Exception("Vector2DOrthoRotatedData.SetMinMaxUV called from a subclass, which is not allowed. The subclass must override the SetMinMaxUV method");
            Native.Check(Native.tqmOrthoRotatedVectorDataSetMinMaxUV(CGetVector2DData(), uMin, uMax, vMin, vMax), this);
        }

        public double Rotation
        {
            get { double v; Native.Check(Native.tqmOrthoRotatedVectorDataGetRotation(CGetVector2DData(), out v), this); return v * 180.0 / Math.PI; }
            set { Native.Check(Native.tqmOrthoRotatedVectorDataSetRotationDegrees(CGetVector2DData(), value), this); }
        }

        public void SetPivotPoint(double pivotX, double pivotY) { Native.Check(Native.tqmOrthoRotatedVectorDataSetPivotPoint(CGetVector2DData(), pivotX, pivotY), this); }

        public void GetPivotPoint(ref double pivotX, ref double pivotY)
        {
            double x, y;
            Native.Check(Native.tqmOrthoRotatedVectorDataGetPivotPoint(CGetVector2DData(), out x, out y), this);
            pivotX = x;
            pivotY = y;
        }
    }

    public class Vector2DOrthoNeqOverlay : Vector2DOverlay
    {
#pragma warning disable 414 // only kept reachable
        private Vector2DOrthoNeqData _data;
#pragma warning restore 414

        public Vector2DOrthoNeqOverlay()
        {
            IntPtr h;
            Native.Check(Native.tqmOrthoNeqVectorOverlayNew(out h), this);
            SetupOwned(h);
        }

        protected Vector2DOrthoNeqOverlay(bool empty) { }

        protected void SetupVector2DOrthoNeqOverlay(IntPtr overlay) { SetupOwned(overlay); }

        public void SetVectorData(Vector2DOrthoNeqData pVectorData)
        {
            IntPtr data = pVectorData == null ? IntPtr.Zero : pVectorData.CGetVector2DOrthoNeqData();
            Native.Check(Native.tqmOrthoNeqVectorOverlaySetVectorData(CGetOverlay(), data), this);
            _data = pVectorData;
        }

        public void UpdateAutoscaleFactor() { Native.Check(Native.tqmOrthoNeqVectorOverlayUpdateAutoscaleFactor(CGetOverlay()), this); }
    }

    public class Vector2DOrthoRotatedOverlay : Vector2DOrthoNeqOverlay
    {
        public Vector2DOrthoRotatedOverlay() : base(true)
        {
            IntPtr h;
            Native.Check(Native.tqmOrthoRotatedVectorOverlayNew(out h), this);
            SetupVector2DOrthoNeqOverlay(h);
        }
    }
}
