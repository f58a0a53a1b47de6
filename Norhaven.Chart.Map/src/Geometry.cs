// Rectangles, coordinate systems and palettes.
using System;
using System.Drawing;
using System.Runtime.InteropServices;
using Norhaven.PSET;

namespace Norhaven.Chart.Map
{
    internal static partial class Native
    {
        [DllImport(Lib)] internal static extern int tqmRectangleNew(out IntPtr h);
        [DllImport(Lib)] internal static extern int tqmRectangleDelete(IntPtr h);
        [DllImport(Lib)] internal static extern int tqmRectangleGet(IntPtr h, double[] corners);
        [DllImport(Lib)] internal static extern int tqmRectangleSet(IntPtr h, double x0, double y0, double x1, double y1);
        [DllImport(Lib)] internal static extern int tqmRectangleGetWidth(IntPtr h, out double v);
        [DllImport(Lib)] internal static extern int tqmRectangleGetHeight(IntPtr h, out double v);
        [DllImport(Lib)] internal static extern int tqmRectangleGetArea(IntPtr h, out double v);
        [DllImport(Lib)] internal static extern int tqmRectangleGrow(IntPtr h, double d);

        [DllImport(Lib)] internal static extern int tqmCoordinateSystemNew(out IntPtr h);
        [DllImport(Lib)] internal static extern int tqmCoordinateSystemDelete(IntPtr h);
        [DllImport(Lib)] internal static extern int tqmCoordinateSystemSetDrawAxis(IntPtr h, int horizontal, int vertical);
        [DllImport(Lib)] internal static extern int tqmCoordinateSystemEnableBorder(IntPtr h, int v);
        [DllImport(Lib)] internal static extern int tqmCoordinateSystemSetAspectRatio(IntPtr h, int type, double ratio);
        [DllImport(Lib)] internal static extern int tqmCoordinateSystemGetAspectType(IntPtr h, out int v);
        [DllImport(Lib)] internal static extern int tqmCoordinateSystemGetAspectRatio(IntPtr h, out double v);
        [DllImport(Lib)] internal static extern int tqmCoordinateSystemLockAspectRatio(IntPtr h, int v);

        [DllImport(Lib)] internal static extern int tqmPaletteNew(out IntPtr h);
        [DllImport(Lib)] internal static extern int tqmPaletteDelete(IntPtr h);
        [DllImport(Lib)] internal static extern int tqmPaletteClone(IntPtr h, out IntPtr copy);
        [DllImport(Lib)] internal static extern int tqmPaletteGetTitle(IntPtr h, byte[] buffer, int size, out int needed);
        [DllImport(Lib)] internal static extern int tqmPaletteSetTitle(IntPtr h, [MarshalAs(UnmanagedType.LPWStr)] string v);
        [DllImport(Lib)] internal static extern int tqmPaletteGetColorCount(IntPtr h, out int v);
        [DllImport(Lib)] internal static extern int tqmPaletteSetColorCount(IntPtr h, int v);
        [DllImport(Lib)] internal static extern int tqmPaletteGetColor(IntPtr h, int index, out uint v);
        [DllImport(Lib)] internal static extern int tqmPaletteSetColor(IntPtr h, int index, uint v);
        [DllImport(Lib)] internal static extern int tqmPaletteGetValue(IntPtr h, int index, out float v);
        [DllImport(Lib)] internal static extern int tqmPaletteSetValue(IntPtr h, int index, float v);
        [DllImport(Lib)] internal static extern int tqmPaletteGetPaletteType(IntPtr h, out int v);
        [DllImport(Lib)] internal static extern int tqmPaletteSetPaletteType(IntPtr h, int v);
        [DllImport(Lib)] internal static extern int tqmPaletteIsNiceAutoScaleValues(IntPtr h, out int v);
        [DllImport(Lib)] internal static extern int tqmPaletteEnableNiceAutoScaleValues(IntPtr h, int v);
        [DllImport(Lib)] internal static extern int tqmPaletteGetLandColor(IntPtr h, out uint v);
        [DllImport(Lib)] internal static extern int tqmPaletteSetLandColor(IntPtr h, uint v);
        [DllImport(Lib)] internal static extern int tqmPaletteGetLandValue(IntPtr h, out float v);
        [DllImport(Lib)] internal static extern int tqmPaletteSetLandValue(IntPtr h, float v);
        [DllImport(Lib)] internal static extern int tqmPaletteGetLandAbove(IntPtr h, out int v);
        [DllImport(Lib)] internal static extern int tqmPaletteSetLandAbove(IntPtr h, int v);
        [DllImport(Lib)] internal static extern int tqmPaletteGetDeleteColor(IntPtr h, out uint v);
        [DllImport(Lib)] internal static extern int tqmPaletteSetDeleteColor(IntPtr h, uint v);
        [DllImport(Lib)] internal static extern int tqmPaletteIsLocked(IntPtr h, out int v);
        [DllImport(Lib)] internal static extern int tqmPaletteLockPalette(IntPtr h, int v);
        [DllImport(Lib)] internal static extern int tqmPaletteIsTopmostValueShown(IntPtr h, out int v);
        [DllImport(Lib)] internal static extern int tqmPaletteShowTopmostValue(IntPtr h, int v);
        [DllImport(Lib)] internal static extern int tqmPaletteIsAutoScaled(IntPtr h, out int v);
        [DllImport(Lib)] internal static extern int tqmPaletteIsLandIncluded(IntPtr h, out int v);
        [DllImport(Lib)] internal static extern int tqmPaletteIsLandValue(IntPtr h, float value, out int v);
        [DllImport(Lib)] internal static extern int tqmPaletteGenerateValuesIfAutoScaled(IntPtr h, double max, double min);
        [DllImport(Lib)] internal static extern int tqmPaletteDeleteContents(IntPtr h);
        [DllImport(Lib)] internal static extern int tqmPaletteReadFromPset(IntPtr h, IntPtr node, out int read);
        [DllImport(Lib)] internal static extern int tqmPaletteWriteToPset(IntPtr h, IntPtr builder);
    }

    // A world rectangle; it always owns its native rectangle.
    public class TqRectangle : IDisposable
    {
        private readonly NativeRef _rect;

        public TqRectangle()
        {
            IntPtr h;
            Native.Check(Native.tqmRectangleNew(out h), this);
            _rect = new NativeRef(h, true, Native.tqmRectangleDelete);
        }

        public TqRectangle(TqRectangle rectangle) : this()
        {
            double[] c = rectangle.Corners();
            Native.Check(Native.tqmRectangleSet(CGetData(), c[0], c[1], c[2], c[3]), this);
        }

        ~TqRectangle() { Dispose(false); }

        public void Dispose()
        {
            Dispose(true);
            GC.SuppressFinalize(this);
        }

        protected virtual void Dispose(bool disposing)
        {
            if (_rect != null) _rect.Release();
        }

        internal IntPtr CGetData() { return _rect.Get(this); }

        private double[] Corners()
        {
            double[] c = new double[4];
            Native.Check(Native.tqmRectangleGet(CGetData(), c), this);
            return c;
        }

        private void SetCorner(int i, double value)
        {
            double[] c = Corners();
            c[i] = value;
            Native.Check(Native.tqmRectangleSet(CGetData(), c[0], c[1], c[2], c[3]), this);
        }

        public double X0 { get { return Corners()[0]; } set { SetCorner(0, value); } }
        public double Y0 { get { return Corners()[1]; } set { SetCorner(1, value); } }
        public double X1 { get { return Corners()[2]; } set { SetCorner(2, value); } }
        public double Y1 { get { return Corners()[3]; } set { SetCorner(3, value); } }

        public double Width { get { double v; Native.Check(Native.tqmRectangleGetWidth(CGetData(), out v), this); return v; } }
        public double Height { get { double v; Native.Check(Native.tqmRectangleGetHeight(CGetData(), out v), this); return v; } }
        public double Area { get { double v; Native.Check(Native.tqmRectangleGetArea(CGetData(), out v), this); return v; } }
        public double AspectRatio { get { return Width / Height; } }

        // Orders the corners, then moves every side outwards by dDist.
        public void Grov(double dDist) { Native.Check(Native.tqmRectangleGrow(CGetData(), dDist), this); }
    }

    public class CoordinateSystem : IDisposable
    {
        public enum EAspectType { Free = 0, Fixed = 1 }

        private NativeRef _coordSys;

        public CoordinateSystem()
        {
            IntPtr h;
            Native.Check(Native.tqmCoordinateSystemNew(out h), this);
            _coordSys = new NativeRef(h, true, Native.tqmCoordinateSystemDelete);
        }

        internal CoordinateSystem(IntPtr coordSys, bool doDelete)
        {
            _coordSys = new NativeRef(coordSys, doDelete, Native.tqmCoordinateSystemDelete);
        }

        ~CoordinateSystem() { Dispose(false); }

        public void Dispose()
        {
            Dispose(true);
            GC.SuppressFinalize(this);
        }

        protected virtual void Dispose(bool disposing)
        {
            if (_coordSys != null) _coordSys.Release();
        }

        internal IntPtr CGetCoordinateSystem() { return _coordSys.Get(this); }
        internal void SetCoordinateSystem(IntPtr coordSys) { _coordSys = new NativeRef(coordSys, _coordSys.Owns, Native.tqmCoordinateSystemDelete); }
        internal void SetDoDelete(bool doDelete) { _coordSys.Owns = doDelete; }

        public void SetDrawAxis(bool bHorzAxis, bool bVertAxis)
        {
            Native.Check(Native.tqmCoordinateSystemSetDrawAxis(CGetCoordinateSystem(), Native.Int(bHorzAxis), Native.Int(bVertAxis)), this);
        }

        public bool EnableBorder { set { Native.Check(Native.tqmCoordinateSystemEnableBorder(CGetCoordinateSystem(), Native.Int(value)), this); } }

        public void SetAspectRatio(EAspectType aspectType, double dAspectRatio)
        {
            Native.Check(Native.tqmCoordinateSystemSetAspectRatio(CGetCoordinateSystem(), (int)aspectType, dAspectRatio), this);
        }

        public EAspectType AspectType
        {
            get { int v; Native.Check(Native.tqmCoordinateSystemGetAspectType(CGetCoordinateSystem(), out v), this); return (EAspectType)v; }
        }

        public double AspectRatio
        {
            get { double v; Native.Check(Native.tqmCoordinateSystemGetAspectRatio(CGetCoordinateSystem(), out v), this); return v; }
        }

        public bool LockAspectRatio { set { Native.Check(Native.tqmCoordinateSystemLockAspectRatio(CGetCoordinateSystem(), Native.Int(value)), this); } }
    }

    public class Palette : IDisposable
    {
        public enum EPaletteType { LinearAuto = 0, Fixed = 1, LandWaterAuto = 2, LandWaterFixed = 3, AngleFixed = 4 }

        private readonly NativeRef _palette;

        public Palette()
        {
            IntPtr h;
            Native.Check(Native.tqmPaletteNew(out h), this);
            _palette = new NativeRef(h, true, Native.tqmPaletteDelete);
        }

        internal Palette(IntPtr palette, bool mustDelete)
        {
            _palette = new NativeRef(palette, mustDelete, Native.tqmPaletteDelete);
        }

        ~Palette() { Dispose(false); }

        public void Dispose()
        {
            Dispose(true);
            GC.SuppressFinalize(this);
        }

        protected virtual void Dispose(bool disposing)
        {
            if (_palette != null) _palette.Release();
        }

        internal IntPtr CGetPalette() { return _palette.Get(this); }
        internal IntPtr RawPalette { get { return _palette.Raw; } }
        internal bool MustDelete { get { return _palette.Owns; } }
        internal void SetMustDelete(bool mustDelete) { _palette.Owns = mustDelete; }
        // Drops a view whose native palette its overlay has replaced.
        internal void Forget() { _palette.Forget(); }

        internal static uint ToColorRef(Color c) { return (uint)(c.R | c.G << 8 | c.B << 16); }
        internal static Color ToColor(uint c) { return Color.FromArgb(255, (int)(c & 0xFF), (int)((c >> 8) & 0xFF), (int)((c >> 16) & 0xFF)); }

        public Palette Clone()
        {
            IntPtr copy;
            Native.Check(Native.tqmPaletteClone(CGetPalette(), out copy), this);
            return new Palette(copy, true);
        }

        public string Title
        {
            get { return Native.Text(Native.tqmPaletteGetTitle, CGetPalette(), this); }
            set { Native.Check(Native.tqmPaletteSetTitle(CGetPalette(), value), this); }
        }

        public int ColorCount
        {
            get { int v; Native.Check(Native.tqmPaletteGetColorCount(CGetPalette(), out v), this); return v; }
            set { Native.Check(Native.tqmPaletteSetColorCount(CGetPalette(), value), this); }
        }

        public Color this[int index]
        {
            get { return GetColor(index); }
            set { SetColor(index, value); }
        }

        public Color GetColor(int index)
        {
            uint v;
            Native.Check(Native.tqmPaletteGetColor(CGetPalette(), index, out v), this);
            return ToColor(v);
        }

        public void SetColor(int index, Color value) { Native.Check(Native.tqmPaletteSetColor(CGetPalette(), index, ToColorRef(value)), this); }

        public float GetValue(int index)
        {
            float v;
            Native.Check(Native.tqmPaletteGetValue(CGetPalette(), index, out v), this);
            return v;
        }

        public void SetValue(int index, float value) { Native.Check(Native.tqmPaletteSetValue(CGetPalette(), index, value), this); }

        public EPaletteType PaletteType
        {
            get { int v; Native.Check(Native.tqmPaletteGetPaletteType(CGetPalette(), out v), this); return (EPaletteType)v; }
            set { Native.Check(Native.tqmPaletteSetPaletteType(CGetPalette(), (int)value), this); }
        }

        public bool NiceAutoScaleValues
        {
            get { int v; Native.Check(Native.tqmPaletteIsNiceAutoScaleValues(CGetPalette(), out v), this); return v != 0; }
            set { Native.Check(Native.tqmPaletteEnableNiceAutoScaleValues(CGetPalette(), Native.Int(value)), this); }
        }

        public Color LandColor
        {
            get { uint v; Native.Check(Native.tqmPaletteGetLandColor(CGetPalette(), out v), this); return ToColor(v); }
            set { Native.Check(Native.tqmPaletteSetLandColor(CGetPalette(), ToColorRef(value)), this); }
        }

        public float LandValue
        {
            get { float v; Native.Check(Native.tqmPaletteGetLandValue(CGetPalette(), out v), this); return v; }
            set { Native.Check(Native.tqmPaletteSetLandValue(CGetPalette(), value), this); }
        }

        public bool LandAbove
        {
            get { int v; Native.Check(Native.tqmPaletteGetLandAbove(CGetPalette(), out v), this); return v != 0; }
            set { Native.Check(Native.tqmPaletteSetLandAbove(CGetPalette(), Native.Int(value)), this); }
        }

        public Color DeleteColor
        {
            get { uint v; Native.Check(Native.tqmPaletteGetDeleteColor(CGetPalette(), out v), this); return ToColor(v); }
            set { Native.Check(Native.tqmPaletteSetDeleteColor(CGetPalette(), ToColorRef(value)), this); }
        }

        public bool Locked
        {
            get { int v; Native.Check(Native.tqmPaletteIsLocked(CGetPalette(), out v), this); return v != 0; }
            set { Native.Check(Native.tqmPaletteLockPalette(CGetPalette(), Native.Int(value)), this); }
        }

        public bool ShowTopmostValue
        {
            get { int v; Native.Check(Native.tqmPaletteIsTopmostValueShown(CGetPalette(), out v), this); return v != 0; }
            set { Native.Check(Native.tqmPaletteShowTopmostValue(CGetPalette(), Native.Int(value)), this); }
        }

        public bool IsAutoScaled() { int v; Native.Check(Native.tqmPaletteIsAutoScaled(CGetPalette(), out v), this); return v != 0; }
        public bool IsLandIncluded() { int v; Native.Check(Native.tqmPaletteIsLandIncluded(CGetPalette(), out v), this); return v != 0; }
        public bool IsLandValue(float fValue) { int v; Native.Check(Native.tqmPaletteIsLandValue(CGetPalette(), fValue, out v), this); return v != 0; }

        public void GenerateValuesIfAutoScaled(double max, double min)
        {
            Native.Check(Native.tqmPaletteGenerateValuesIfAutoScaled(CGetPalette(), max, min), this);
        }

        public void DeleteContents() { Native.Check(Native.tqmPaletteDeleteContents(CGetPalette()), this); }

        public bool ReadPaletteFromPset(PSETSection section)
        {
            int read;
            Native.Check(Native.tqmPaletteReadFromPset(CGetPalette(), section.GetInternalPsetNodePointer(), out read), this);
            GC.KeepAlive(section);
            return read != 0;
        }

        public static Palette ReadFromPset(PSETSection section)
        {
            Palette palette = new Palette();
            if (!palette.ReadPaletteFromPset(section))
            {
                palette.Dispose();
                throw new Exception("Cannot read palette from PSET section");
            }
            return palette;
        }

        public void WritePaletteToPset(PSETBuilder builder)
        {
            Native.Check(Native.tqmPaletteWriteToPset(CGetPalette(), builder.GetInternalHandlePointer()), this);
            GC.KeepAlive(builder);
        }
    }
}
