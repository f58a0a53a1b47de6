// Flexible-mesh data and overlays.
using System;
using System.Runtime.InteropServices;

namespace Norhaven.Chart.Map
{
    internal static partial class Native
    {
        [DllImport(Lib)] internal static extern int tqmFemGridDataNew(out IntPtr h);
        [DllImport(Lib)] internal static extern int tqmFemGridDataReadBathymetryData(IntPtr h, [MarshalAs(UnmanagedType.LPWStr)] string path, out int ok);
        [DllImport(Lib)] internal static extern int tqmFemGridDataCreateNodesAndElements(IntPtr h, int nNodes, int nElements, double[] x, int xLength, double[] y, int yLength, float[] z, int zLength, int[] npe, int npeLength, int[] connectivity, int connectivityLength);
        [DllImport(Lib)] internal static extern int tqmFemGridDataConvertGeometry(IntPtr h, [MarshalAs(UnmanagedType.LPWStr)] string from, [MarshalAs(UnmanagedType.LPWStr)] string to, int type, double accuracy);
        [DllImport(Lib)] internal static extern int tqmFemGridDataGetElementCount(IntPtr h, out int count);
        [DllImport(Lib)] internal static extern int tqmFvolGridDataNew(out IntPtr h);
        [DllImport(Lib)] internal static extern int tqmFvolGridDataCreateRegular(IntPtr h, [MarshalAs(UnmanagedType.LPWStr)] string projection, double lon0, double lat0, double orientation, int jnum, int knum, int axisUnit, double dx, double dy, float value, float[] z, int zLength, float threshold, int op);
        [DllImport(Lib)] internal static extern int tqmFvolGridDataCreateNodesAndElements(IntPtr h, int nNodes, int nElements, double[] x, int xLength, double[] y, int yLength, int[] npe, int npeLength, int[] connectivity, int connectivityLength, float[] z, int zLength);
        [DllImport(Lib)] internal static extern int tqmFvolGridDataSetElementValues(IntPtr h, float[] z, int length);
        [DllImport(Lib)] internal static extern int tqmFemGridOverlayNew(out IntPtr h);
        [DllImport(Lib)] internal static extern int tqmFvolGridOverlayNew(out IntPtr h);
        [DllImport(Lib)] internal static extern int tqmFemGridOverlaySetGridData(IntPtr h, IntPtr data);
        [DllImport(Lib)] internal static extern int tqmFemGridOverlayIsDrawNodeValues(IntPtr h, out int v);
        [DllImport(Lib)] internal static extern int tqmFemGridOverlayEnableDrawNodeValues(IntPtr h, int v);
        [DllImport(Lib)] internal static extern int tqmFemGridOverlayEnableDrawElementNumbers(IntPtr h, int v);
        [DllImport(Lib)] internal static extern int tqmFemGridOverlayEnableDrawNodeNumbers(IntPtr h, int v);
        [DllImport(Lib)] internal static extern int tqmFvolGridOverlayIsDrawAsFiniteElementEnabled(IntPtr h, out int v);
        [DllImport(Lib)] internal static extern int tqmFvolGridOverlayEnableDrawAsFiniteElement(IntPtr h, int v);
        [DllImport(Lib)] internal static extern int tqmIsoFemGridOverlayNew(IntPtr source, out IntPtr h);
        [DllImport(Lib)] internal static extern int tqmIsoFvolGridOverlayNew(IntPtr source, out IntPtr h);
    }

    // An element table given as one array per element, flattened into the
    // node count of each element and all node numbers one after the other.
    internal static class ElementTable
    {
        internal static void Flatten(int[][] elementTable, int nElements, out int[] nodesPerElement, out int[] connectivity)
        {
            if (elementTable == null) throw new NullReferenceException();
            if (nElements < 0 || nElements > elementTable.Length) throw new ArgumentOutOfRangeException("nElements");
            nodesPerElement = new int[nElements];
            int total = 0;
            for (int e = 0; e < nElements; ++e)
            {
                nodesPerElement[e] = elementTable[e].Length;
                total += elementTable[e].Length;
            }
            connectivity = new int[total];
            int at = 0;
            for (int e = 0; e < nElements; ++e)
            {
                Array.Copy(elementTable[e], 0, connectivity, at, elementTable[e].Length);
                at += elementTable[e].Length;
            }
        }
    }

    public class FemGridData : MapData
    {
        public FemGridData()
        {
            IntPtr h;
            Native.Check(Native.tqmFemGridDataNew(out h), this);
            SetupOwned(h);
        }

        protected FemGridData(bool empty) { }

        protected void SetupFemGridData(IntPtr data) { SetupBorrowed(data); }

        internal IntPtr CGetData() { return CGetMapData(); }

        // Reads the mesh file; false when it could not be read (the data then have no nodes).
        public bool ReadBathymetryData(string pathName)
        {
            int ok;
            Native.Check(Native.tqmFemGridDataReadBathymetryData(CGetData(), pathName, out ok), this);
            return ok != 0;
        }

        public void CreateNodesAndElements(int nNodes, int nElements, double[] x, double[] y, float[] z, int[] noNodesPerElement, int[] connectivity)
        {
            Native.NonEmpty(x); Native.NonEmpty(y); Native.NonEmpty(z); Native.NonEmpty(noNodesPerElement); Native.NonEmpty(connectivity);
            Native.Check(Native.tqmFemGridDataCreateNodesAndElements(CGetData(), nNodes, nElements, x, x.Length, y, y.Length, z, z.Length,
                                                                     noNodesPerElement, noNodesPerElement.Length, connectivity, connectivity.Length), this);
        }

        public void CreateNodesAndElements(int nNodes, int nElements, double[] x, double[] y, float[] z, int[][] elementTable)
        {
            int[] npe, connectivity;
            ElementTable.Flatten(elementTable, nElements, out npe, out connectivity);
            CreateNodesAndElements(nNodes, nElements, x, y, z, npe, connectivity);
        }

        public void ConvertGeometry(string sourceProjection, string targetProjection, ConvertType nConvertType, double dAccuracyPct)
        {
            Native.Check(Native.tqmFemGridDataConvertGeometry(CGetData(), sourceProjection, targetProjection, (int)nConvertType, dAccuracyPct), this);
        }

        public void ConvertGeometry(string sourceProjection, string targetProjection)
        {
            ConvertGeometry(sourceProjection, targetProjection, ConvertType.E_FULL_DATUM_TRANSFORMATION, 0.001);
        }

        internal int ElementCount()
        {
            int n;
            Native.Check(Native.tqmFemGridDataGetElementCount(CGetData(), out n), this);
            return n;
        }
    }

    public class FemVolGridData : FemGridData
    {
        public enum Operator { E_LT = 0, E_LTE = 1, E_GT = 2, E_GTE = 3, E_EQ = 4, E_NEQ = 5, E_UNUSED = 6 }

        public FemVolGridData() : base(true)
        {
            IntPtr h;
            Native.Check(Native.tqmFvolGridDataNew(out h), this);
            SetupOwned(h);
        }

        protected FemVolGridData(bool empty) : base(true) { }

        protected void SetupFemVolGridData(IntPtr data) { SetupFemGridData(data); }

        internal IntPtr CGetVolData() { return CGetMapData(); }

        public void SetElementValues(float[] z)
        {
            Native.NonEmpty(z);
            Native.Check(Native.tqmFvolGridDataSetElementValues(CGetVolData(), z, z.Length), this);
        }

        public void CreateNodesAndElements(string sProjectionID, double lon0, double lat0, double orientation, int jnum, int knum, int nQtyAxisUnit, double dx, double dy, float z)
        {
            Native.Check(Native.tqmFvolGridDataCreateRegular(CGetVolData(), sProjectionID, lon0, lat0, orientation, jnum, knum, nQtyAxisUnit, dx, dy, z, null, 0, 0f, (int)Operator.E_UNUSED), this);
        }

        public void CreateNodesAndElements(string sProjectionID, double lon0, double lat0, double orientation, int jnum, int knum, int nQtyAxisUnit, double dx, double dy, float[] z)
        {
            CreateNodesAndElements(sProjectionID, lon0, lat0, orientation, jnum, knum, nQtyAxisUnit, dx, dy, z, 0f, Operator.E_UNUSED);
        }

        public void CreateNodesAndElements(string sProjectionID, double lon0, double lat0, double orientation, int jnum, int knum, int nQtyAxisUnit, double dx, double dy, float[] z, float fExcludeThreshold, Operator nOperator)
        {
            Native.NonEmpty(z);
            Native.Check(Native.tqmFvolGridDataCreateRegular(CGetVolData(), sProjectionID, lon0, lat0, orientation, jnum, knum, nQtyAxisUnit, dx, dy, 0f, z, z.Length, fExcludeThreshold, (int)nOperator), this);
        }

        public void CreateNodesAndElements(int nNodes, int nElements, double[] x, double[] y, int[] noNodesPerElement, int[] connectivity, float[] z)
        {
            Native.NonEmpty(x); Native.NonEmpty(y); Native.NonEmpty(z); Native.NonEmpty(noNodesPerElement); Native.NonEmpty(connectivity);
            Native.Check(Native.tqmFvolGridDataCreateNodesAndElements(CGetVolData(), nNodes, nElements, x, x.Length, y, y.Length,
                                                                      noNodesPerElement, noNodesPerElement.Length, connectivity, connectivity.Length, z, z.Length), this);
        }

        public void CreateNodesAndElements(int nNodes, int nElements, double[] x, double[] y, int[][] elementTable, float[] z)
        {
            int[] npe, connectivity;
            ElementTable.Flatten(elementTable, nElements, out npe, out connectivity);
            CreateNodesAndElements(nNodes, nElements, x, y, npe, connectivity, z);
        }
    }

    public class FemGridOverlay : MapOverlay
    {
#pragma warning disable 414 // only kept reachable
        private FemGridData _data;
#pragma warning restore 414

        public FemGridOverlay()
        {
            IntPtr h;
            Native.Check(Native.tqmFemGridOverlayNew(out h), this);
            SetupOwned(h);
        }

        protected FemGridOverlay(bool emtpy) { }

        protected void SetupFemGridOverlay(IntPtr overlay) { SetupOwned(overlay); }

        internal IntPtr CGetData() { return CGetOverlay(); }

        public void SetGridData(FemGridData data)
        {
            IntPtr native = data == null ? IntPtr.Zero : data.CGetData();
            Native.Check(Native.tqmFemGridOverlaySetGridData(CGetData(), native), this);
            _data = data;
        }

        public bool DrawNodeValues { get { return GetFlag(Native.tqmFemGridOverlayIsDrawNodeValues); } set { SetFlag(Native.tqmFemGridOverlayEnableDrawNodeValues, value); } }
        public bool DrawElementNumbers { set { SetFlag(Native.tqmFemGridOverlayEnableDrawElementNumbers, value); } }
        public bool DrawNodeNumbers { set { SetFlag(Native.tqmFemGridOverlayEnableDrawNodeNumbers, value); } }
    }

    public class FemVolGridOverlay : FemGridOverlay
    {
        public FemVolGridOverlay() : base(true)
        {
            IntPtr h;
            Native.Check(Native.tqmFvolGridOverlayNew(out h), this);
            SetupFemGridOverlay(h);
        }

        public bool DrawAsFiniteElement
        {
            get { return GetFlag(Native.tqmFvolGridOverlayIsDrawAsFiniteElementEnabled); }
            set { SetFlag(Native.tqmFvolGridOverlayEnableDrawAsFiniteElement, value); }
        }
    }

    public class IsoFemGridOverlay : IsolineOverlay
    {
        public IsoFemGridOverlay(FemGridOverlay pOverlay)
        {
            IntPtr h;
            Native.Check(Native.tqmIsoFemGridOverlayNew(pOverlay.CGetData(), out h), this);
            SetupIsoFemGridOverlay(h);
            SetSource(pOverlay);
        }

        protected IsoFemGridOverlay() { }

        protected void SetupIsoFemGridOverlay(IntPtr overlay) { SetupIsolineOverlay(overlay); }
    }

    public class IsoFemVolGridOverlay : IsoFemGridOverlay
    {
        public IsoFemVolGridOverlay(FemVolGridOverlay pOverlay)
        {
            IntPtr h;
            Native.Check(Native.tqmIsoFvolGridOverlayNew(pOverlay.CGetData(), out h), this);
            SetupIsoFemGridOverlay(h);
            SetSource(pOverlay);
        }
    }
}
