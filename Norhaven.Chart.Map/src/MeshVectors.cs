// Vectors of finite-volume meshes and of curvilinear grids.
using System;
using System.Runtime.InteropServices;

namespace Norhaven.Chart.Map
{
    internal static partial class Native
    {
        [DllImport(Lib)] internal static extern int tqmFvolVectorDataNew(out IntPtr h);
        [DllImport(Lib)] internal static extern int tqmFvolVectorDataCreateUV(IntPtr h);
        [DllImport(Lib)] internal static extern int tqmFvolVectorDataSetUV(IntPtr h, float[] u, int uLength, float[] v, int vLength);
        [DllImport(Lib)] internal static extern int tqmFvolVectorDataCreateStructuredElements(IntPtr h, int nx, int ny);
        [DllImport(Lib)] internal static extern int tqmFvolVectorDataConvertUV(IntPtr h, [MarshalAs(UnmanagedType.LPWStr)] string from, [MarshalAs(UnmanagedType.LPWStr)] string to);
        [DllImport(Lib)] internal static extern int tqmFvolVectorDataRotateUV(IntPtr h, double angle);
        [DllImport(Lib)] internal static extern int tqmFvolVectorOverlayNew(out IntPtr h);
        [DllImport(Lib)] internal static extern int tqmFvolVectorOverlaySetVectorData(IntPtr h, IntPtr data);
        [DllImport(Lib)] internal static extern int tqmFvolVectorOverlayGetVectorStyle(IntPtr h, out int v);
        [DllImport(Lib)] internal static extern int tqmFvolVectorOverlaySetVectorStyle(IntPtr h, int v);

        [DllImport(Lib)] internal static extern int tqmCurveVectorDataNew(out IntPtr h);
        [DllImport(Lib)] internal static extern int tqmCurveVectorDataCreateRegular(IntPtr h, [MarshalAs(UnmanagedType.LPWStr)] string projection, double lon0, double lat0, double orientation, int nj, int nk, double dx, double dy);
        [DllImport(Lib)] internal static extern int tqmCurveVectorDataCreateFromNodes(IntPtr h, int nj, int nk, double[] x, double[] y, float[] xf, float[] yf, int xLength, int yLength);
        [DllImport(Lib)] internal static extern int tqmCurveVectorDataSetGeometry(IntPtr h, double[] x, double[] y, float[] xf, float[] yf, int xLength, int yLength);
        [DllImport(Lib)] internal static extern int tqmCurveVectorDataGetAverageNodeDistance(IntPtr h, out double v);
        [DllImport(Lib)] internal static extern int tqmCurveVectorOverlayNew(out IntPtr h);
        [DllImport(Lib)] internal static extern int tqmCurveVectorOverlaySetVectorData(IntPtr h, IntPtr data);
        [DllImport(Lib)] internal static extern int tqmCurveVectorOverlayUpdateAutoscaleFactor(IntPtr h);
    }

    public class FemVolVectorData : FemVolGridData
    {
        public FemVolVectorData() : base(true)
        {
            IntPtr h;
            Native.Check(Native.tqmFvolVectorDataNew(out h), this);
            SetupOwned(h);
        }

        protected FemVolVectorData(bool empty) : base(true) { }

        protected void SetupFemVolVectorData(IntPtr data) { SetupFemVolGridData(data); }

        internal IntPtr CGetVolVectorData() { return CGetMapData(); }

        // One u/v pair per element of the mesh made before, both 0.
        public void CreateUV() { Native.Check(Native.tqmFvolVectorDataCreateUV(CGetVolVectorData()), this); }

        public void SetUV(float[] u, float[] v)
        {
            Native.NonEmpty(u);
            Native.NonEmpty(v);
            Native.Check(Native.tqmFvolVectorDataSetUV(CGetVolVectorData(), u, u.Length, v, v.Length), this);
        }

        public void CreateStructuredElements(int nx, int ny) { Native.Check(Native.tqmFvolVectorDataCreateStructuredElements(CGetVolVectorData(), nx, ny), this); }
        public void ConvertUV(string sourceProjection, string targetProjection) { Native.Check(Native.tqmFvolVectorDataConvertUV(CGetVolVectorData(), sourceProjection, targetProjection), this); }
        public void RotateUV(double orientation) { Native.Check(Native.tqmFvolVectorDataRotateUV(CGetVolVectorData(), orientation), this); }
    }

    public class FemVolVectorOverlay : VectorOverlay
    {
        public enum EVectorStyle { RawVectors = 0, StructuredVectors = 1 }

#pragma warning disable 414 // only kept reachable
        private FemVolVectorData _fvolVectorData;
#pragma warning restore 414

        public FemVolVectorOverlay()
        {
            IntPtr h;
            Native.Check(Native.tqmFvolVectorOverlayNew(out h), this);
            SetupOwned(h);
        }

        public void SetVectorData(FemVolVectorData data)
        {
            IntPtr native = data == null ? IntPtr.Zero : data.CGetVolVectorData();
            Native.Check(Native.tqmFvolVectorOverlaySetVectorData(CGetOverlay(), native), this);
            _fvolVectorData = data;
        }

        public EVectorStyle VectorStyle
        {
            get { return (EVectorStyle)GetInt(Native.tqmFvolVectorOverlayGetVectorStyle); }
            set { SetInt(Native.tqmFvolVectorOverlaySetVectorStyle, (int)value); }
        }
    }

    public class Vector2DCurveData : Vector2DData
    {
        public Vector2DCurveData()
        {
            IntPtr h;
            Native.Check(Native.tqmCurveVectorDataNew(out h), this);
            SetupOwned(h);
        }

        protected Vector2DCurveData(bool empty) { }

        protected void SetupVector2DCurveData(IntPtr data) { SetupVector2DData(data); }

        internal IntPtr CGetVector2DCurveData() { return CGetVector2DData(); }

        public void CreateUVandGeometry(string proj, double lon0, double lat0, double orientation, int jnum, int knum, double dx, double dy)
        {
            Native.Check(Native.tqmCurveVectorDataCreateRegular(CGetVector2DCurveData(), proj, lon0, lat0, orientation, jnum, knum, dx, dy), this);
        }

        public void CreateUVandGeometry(int jnum, int knum, double[] x, double[] y)
        {
            Native.NonEmpty(x);
            Native.NonEmpty(y);
            Native.Check(Native.tqmCurveVectorDataCreateFromNodes(CGetVector2DCurveData(), jnum, knum, x, y, null, null, x.Length, y.Length), this);
        }

        public void CreateUVandGeometry(int jnum, int knum, float[] x, float[] y)
        {
            Native.NonEmpty(x);
            Native.NonEmpty(y);
            Native.Check(Native.tqmCurveVectorDataCreateFromNodes(CGetVector2DCurveData(), jnum, knum, null, null, x, y, x.Length, y.Length), this);
        }

        public void SetGeometry(double[] x, double[] y)
        {
            Native.NonEmpty(x);
            Native.NonEmpty(y);
            Native.Check(Native.tqmCurveVectorDataSetGeometry(CGetVector2DCurveData(), x, y, null, null, x.Length, y.Length), this);
        }

        public void SetGeometry(float[] x, float[] y)
        {
            Native.NonEmpty(x);
            Native.NonEmpty(y);
            Native.Check(Native.tqmCurveVectorDataSetGeometry(CGetVector2DCurveData(), null, null, x, y, x.Length, y.Length), this);
        }

        public double GetAverageNodeDistance()
        {
            double v;
            Native.Check(Native.tqmCurveVectorDataGetAverageNodeDistance(CGetVector2DCurveData(), out v), this);
            return v;
        }
    }

    public class Vector2DCurveOverlay : Vector2DOverlay
    {
#pragma warning disable 414 // only kept reachable
        private Vector2DCurveData _data;
#pragma warning restore 414

        public Vector2DCurveOverlay()
        {
            IntPtr h;
            Native.Check(Native.tqmCurveVectorOverlayNew(out h), this);
            SetupOwned(h);
        }

        protected Vector2DCurveOverlay(bool empty) { }

        protected void SetupVector2DCurveOverlay(IntPtr overlay) { SetupOwned(overlay); }

        public void SetVectorData(Vector2DCurveData pVectorData)
        {
            IntPtr data = pVectorData == null ? IntPtr.Zero : pVectorData.CGetVector2DCurveData();
            Native.Check(Native.tqmCurveVectorOverlaySetVectorData(CGetOverlay(), data), this);
            _data = pVectorData;
        }

        public void UpdateAutoscaleFactor() { Native.Check(Native.tqmCurveVectorOverlayUpdateAutoscaleFactor(CGetOverlay()), this); }
    }
}
