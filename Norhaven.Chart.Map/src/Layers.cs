// Layers, depth slices, bottoms and transects of layered 3-D meshes.
using System;
using System.Runtime.InteropServices;

namespace Norhaven.Chart.Map
{
    internal static partial class Native
    {
        [DllImport(Lib)] internal static extern int tqmLayerNew(int sigmaOnly, out IntPtr h);
        [DllImport(Lib)] internal static extern int tqmLayerDelete(IntPtr h);
        [DllImport(Lib)] internal static extern int tqmLayerSetNodesAndElements(IntPtr h, int nNodes, int nElements, double[] xd, double[] yd, float[] xf, float[] yf, int xyLength, float[] z, int zLength, int[] npe, int npeLength, int[] connectivity, int connectivityLength);
        [DllImport(Lib)] internal static extern int tqmLayerSetZNodes(IntPtr h, float[] z, int length);
        [DllImport(Lib)] internal static extern int tqmLayerSetDeleteValue(IntPtr h, float value);
        [DllImport(Lib)] internal static extern int tqmLayerAddItem(IntPtr h, float[] values, int length);
        [DllImport(Lib)] internal static extern int tqmLayerRemoveItems(IntPtr h);
        [DllImport(Lib)] internal static extern int tqmLayerGetItemCount(IntPtr h, out int v);
        [DllImport(Lib)] internal static extern int tqmLayerClear(IntPtr h);
        [DllImport(Lib)] internal static extern int tqmLayerExtractLayer(IntPtr h, int layer);
        [DllImport(Lib)] internal static extern int tqmLayerExtractDepth(IntPtr h, float depth);
        [DllImport(Lib)] internal static extern int tqmLayerExtractBathymetry(IntPtr h);
        [DllImport(Lib)] internal static extern int tqmLayerExtractTransect(IntPtr h, double[] x, double[] y, int xLength, int yLength, int vertices);
        [DllImport(Lib)] internal static extern int tqmLayerGetNodeCount(IntPtr h, out int v);
        [DllImport(Lib)] internal static extern int tqmLayerGetElementCount(IntPtr h, out int v);
        [DllImport(Lib)] internal static extern int tqmLayerGetNodeX(IntPtr h, double[] output, int length);
        [DllImport(Lib)] internal static extern int tqmLayerGetNodeY(IntPtr h, double[] output, int length);
        [DllImport(Lib)] internal static extern int tqmLayerGetNodeZ(IntPtr h, float[] output, int length);
        [DllImport(Lib)] internal static extern int tqmLayerGetElementNode(IntPtr h, int[] output, int length);
        [DllImport(Lib)] internal static extern int tqmLayerGetElementNodeIDCount(IntPtr h, out int count);
        [DllImport(Lib)] internal static extern int tqmLayerGetElementNodeID(IntPtr h, int[] output, int length);
        [DllImport(Lib)] internal static extern int tqmLayerGetItem(IntPtr h, int item, float[] output, int length);
    }

    // The native side keeps its own copies of every array handed in, so the
    // host's arrays may change or go once a call has returned.
    public class GrduVolume2Layer : IDisposable
    {
        private readonly NativeRef _grduVolumeToLayer;

        public GrduVolume2Layer() : this(false) { }

        public GrduVolume2Layer(bool bSigmaOnly)
        {
            IntPtr h;
            Native.Check(Native.tqmLayerNew(Native.Int(bSigmaOnly), out h), this);
            _grduVolumeToLayer = new NativeRef(h, true, Native.tqmLayerDelete);
        }

        ~GrduVolume2Layer() { Dispose(false); }

        public void Dispose()
        {
            Dispose(true);
            GC.SuppressFinalize(this);
        }

        protected virtual void Dispose(bool disposing)
        {
            if (_grduVolumeToLayer != null) _grduVolumeToLayer.Release();
        }

        private IntPtr H { get { return _grduVolumeToLayer.Get(this); } }

        public void SetNodesAndElements(int nNodes, int nElements, float[] x, float[] y, float[] z, int[] elnode, int[] elnodeid)
        {
            Native.NonEmpty(x); Native.NonEmpty(y); Native.NonEmpty(z); Native.NonEmpty(elnode); Native.NonEmpty(elnodeid);
            Native.Check(Native.tqmLayerSetNodesAndElements(H, nNodes, nElements, null, null, x, y, Math.Min(x.Length, y.Length), z, z.Length, elnode, elnode.Length, elnodeid, elnodeid.Length), this);
        }

        public void SetNodesAndElements(int nNodes, int nElements, double[] x, double[] y, float[] z, int[] elnode, int[] elnodeid)
        {
            Native.NonEmpty(x); Native.NonEmpty(y); Native.NonEmpty(z); Native.NonEmpty(elnode); Native.NonEmpty(elnodeid);
            Native.Check(Native.tqmLayerSetNodesAndElements(H, nNodes, nElements, x, y, null, null, Math.Min(x.Length, y.Length), z, z.Length, elnode, elnode.Length, elnodeid, elnodeid.Length), this);
        }

        public void SetNodesAndElements(int nNodes, int nElements, double[] x, double[] y, float[] z, int[][] elementTable)
        {
            int[] npe, connectivity;
            ElementTable.Flatten(elementTable, nElements, out npe, out connectivity);
            SetNodesAndElements(nNodes, nElements, x, y, z, npe, connectivity);
        }

        public void SetZNodes(float[] z) { Native.NonEmpty(z); Native.Check(Native.tqmLayerSetZNodes(H, z, z.Length), this); }
        public void SetDeleteValue(float fDeleteValue) { Native.Check(Native.tqmLayerSetDeleteValue(H, fDeleteValue), this); }
        public void AddItem(float[] items) { Native.NonEmpty(items); Native.Check(Native.tqmLayerAddItem(H, items, items.Length), this); }
        public void RemoveItems() { Native.Check(Native.tqmLayerRemoveItems(H), this); }
        public int GetItemCount() { int v; Native.Check(Native.tqmLayerGetItemCount(H, out v), this); return v; }
        public void Clear() { Native.Check(Native.tqmLayerClear(H), this); }
        public void ExtractLayer(int nLayer) { Native.Check(Native.tqmLayerExtractLayer(H, nLayer), this); }
        public void ExtractDepth(float fDepth) { Native.Check(Native.tqmLayerExtractDepth(H, fDepth), this); }
        public void ExtractBathymetry() { Native.Check(Native.tqmLayerExtractBathymetry(H), this); }

        public void ExtractTransect(double[] x, double[] y, int nVertices)
        {
            Native.NonEmpty(x);
            Native.NonEmpty(y);
            Native.Check(Native.tqmLayerExtractTransect(H, x, y, x.Length, y.Length, nVertices), this);
        }

        public int GetLayerNodeCount() { int v; Native.Check(Native.tqmLayerGetNodeCount(H, out v), this); return v; }
        public int GetLayerElementCount() { int v; Native.Check(Native.tqmLayerGetElementCount(H, out v), this); return v; }

        public double[] GetLayerNodeX() { double[] a = new double[GetLayerNodeCount()]; Native.Check(Native.tqmLayerGetNodeX(H, a, a.Length), this); return a; }
        public double[] GetLayerNodeY() { double[] a = new double[GetLayerNodeCount()]; Native.Check(Native.tqmLayerGetNodeY(H, a, a.Length), this); return a; }
        public float[] GetLayerNodeZ() { float[] a = new float[GetLayerNodeCount()]; Native.Check(Native.tqmLayerGetNodeZ(H, a, a.Length), this); return a; }
        public int[] GetLayerElementNode() { int[] a = new int[GetLayerElementCount()]; Native.Check(Native.tqmLayerGetElementNode(H, a, a.Length), this); return a; }

        public int[] GetLayerElementNodeID()
        {
            int n;
            Native.Check(Native.tqmLayerGetElementNodeIDCount(H, out n), this);
            int[] a = new int[n];
            Native.Check(Native.tqmLayerGetElementNodeID(H, a, a.Length), this);
            return a;
        }

        public float[] GetLayerItem(int nItem)
        {
            float[] a = new float[GetLayerElementCount()];
            Native.Check(Native.tqmLayerGetItem(H, nItem, a, a.Length), this);
            return a;
        }
    }
}
