// The overlay bases, value-coloured and map overlays, map data and the
// geographic grid.
using System;
using System.Drawing;
using System.Runtime.InteropServices;
using Norhaven.Generic.Velmora.QTY;

namespace Norhaven.Chart.Map
{
    internal static partial class Native
    {
        [DllImport(Lib)] internal static extern int tqmOverlayIsDataValid(IntPtr h, out int v);
        [DllImport(Lib)] internal static extern int tqmOverlaySetDataValid(IntPtr h, int v);
        [DllImport(Lib)] internal static extern int tqmOverlayDelete(IntPtr h);

        [DllImport(Lib)] internal static extern int tqmZOverlayGetZMin(IntPtr h, out double v);
        [DllImport(Lib)] internal static extern int tqmZOverlayGetZMax(IntPtr h, out double v);
        [DllImport(Lib)] internal static extern int tqmZOverlayCreateStandardLandWaterPalette(IntPtr h, out int ok);
        [DllImport(Lib)] internal static extern int tqmZOverlayCreateAutoScaledRainbowPalette(IntPtr h, out int ok);
        [DllImport(Lib)] internal static extern int tqmZOverlayCreateAutoScaledBluePalette(IntPtr h, out int ok);
        [DllImport(Lib)] internal static extern int tqmZOverlayCreateFixedScaledRainbowPalette(IntPtr h, double min, double max, out int ok);
        [DllImport(Lib)] internal static extern unsafe int tqmZOverlayCreatePaletteFromColors(IntPtr h, uint* ramp, int rampCount, int colorCount, int reverse, double min, double max, out int ok);
        [DllImport(Lib)] internal static extern int tqmZOverlayCreatePaletteFromRamp(IntPtr h, int ramp, int colorCount, int reverse, double min, double max, out int ok);
        [DllImport(Lib)] internal static extern int tqmZOverlayGetCurrentPalette(IntPtr h, out IntPtr palette);
        [DllImport(Lib)] internal static extern int tqmZOverlaySwapCurrentPalette(IntPtr h, IntPtr palette, out IntPtr previous);
        [DllImport(Lib, EntryPoint = "tqmZOverlaySwapCurrentPalette")] internal static extern int tqmZOverlaySwapCurrentPaletteDropPrevious(IntPtr h, IntPtr palette, IntPtr noPrevious);
        [DllImport(Lib)] internal static extern int tqmZOverlayRescaleLandWaterAutoPalette(IntPtr h, out int ok);
        [DllImport(Lib)] internal static extern int tqmZOverlayGetColorIndex(IntPtr h, float value, out int index);
        [DllImport(Lib)] internal static extern int tqmZOverlayPreRender(IntPtr h);
        [DllImport(Lib)] internal static extern int tqmZOverlayGetExtremeValues(IntPtr h, out double min, out double max);
        [DllImport(Lib)] internal static extern int tqmZOverlayUpdatePalette(IntPtr h, int full);
        [DllImport(Lib)] internal static extern int tqmZOverlayIsNiceValue(IntPtr h, out int v);
        [DllImport(Lib)] internal static extern int tqmZOverlayIsFillFromTop(IntPtr h, out int v);
        [DllImport(Lib)] internal static extern int tqmZOverlayEnableNiceValue(IntPtr h, int nice, int fillFromTop);
        [DllImport(Lib)] internal static extern int tqmZOverlayIsNiceValueExtendedScale(IntPtr h, out int v);
        [DllImport(Lib)] internal static extern int tqmZOverlayEnableNiceValueExtendedScale(IntPtr h, int v);
        [DllImport(Lib)] internal static extern int tqmZOverlayGetShadingColorType(IntPtr h, out int v);
        [DllImport(Lib)] internal static extern int tqmZOverlaySetShadingColorType(IntPtr h, int v);
        [DllImport(Lib)] internal static extern int tqmZOverlayGetTransparencyIntensity(IntPtr h, out float v);
        [DllImport(Lib)] internal static extern int tqmZOverlaySetTransparencyIntensity(IntPtr h, float v);

        // The map overlay's getters and setters share two shapes.
        internal delegate int IntGetter(IntPtr h, out int v);
        internal delegate int IntSetter(IntPtr h, int v);
        [DllImport(Lib)] internal static extern int tqmMapOverlayIsIsolineEnabled(IntPtr h, out int v);
        [DllImport(Lib)] internal static extern int tqmMapOverlayEnableIsoline(IntPtr h, int v);
        [DllImport(Lib)] internal static extern int tqmMapOverlayIsElementMeshEnabled(IntPtr h, out int v);
        [DllImport(Lib)] internal static extern int tqmMapOverlayEnableElementMesh(IntPtr h, int v);
        [DllImport(Lib)] internal static extern int tqmMapOverlayIsBorderEnabled(IntPtr h, out int v);
        [DllImport(Lib)] internal static extern int tqmMapOverlayEnableBorder(IntPtr h, int v);
        [DllImport(Lib)] internal static extern int tqmMapOverlayGetIsolineType(IntPtr h, out int v);
        [DllImport(Lib)] internal static extern int tqmMapOverlaySetIsolineType(IntPtr h, int v);
        [DllImport(Lib)] internal static extern int tqmMapOverlayGetShadingType(IntPtr h, out int v);
        [DllImport(Lib)] internal static extern int tqmMapOverlaySetShadingType(IntPtr h, int v);
        [DllImport(Lib)] internal static extern int tqmMapOverlayGetBoxContourType(IntPtr h, out int v);
        [DllImport(Lib)] internal static extern int tqmMapOverlaySetBoxContourType(IntPtr h, int v);
        [DllImport(Lib)] internal static extern int tqmMapOverlayGetColoringType(IntPtr h, out int v);
        [DllImport(Lib)] internal static extern int tqmMapOverlaySetColoringType(IntPtr h, int v);
        [DllImport(Lib)] internal static extern int tqmMapOverlayIsIsolineLabelDrawEnabled(IntPtr h, out int v);
        [DllImport(Lib)] internal static extern int tqmMapOverlayEnableIsolineLabelDraw(IntPtr h, int v);
        [DllImport(Lib)] internal static extern int tqmMapOverlayGetIsolineLabelType(IntPtr h, out int v);
        [DllImport(Lib)] internal static extern int tqmMapOverlaySetIsolineLabelType(IntPtr h, int v);
        [DllImport(Lib)] internal static extern int tqmMapOverlayIsBoxContourDividerEnabled(IntPtr h, out int v);
        [DllImport(Lib)] internal static extern int tqmMapOverlayEnableBoxContourDivider(IntPtr h, int v);
        [DllImport(Lib)] internal static extern int tqmMapOverlayIsDeleteValueDraw(IntPtr h, out int v);
        [DllImport(Lib)] internal static extern int tqmMapOverlaySetDeleteValueDraw(IntPtr h, int v);
        [DllImport(Lib)] internal static extern int tqmMapOverlayIsSmoothEdge(IntPtr h, out int v);
        [DllImport(Lib)] internal static extern int tqmMapOverlaySetSmoothEdge(IntPtr h, int v);
        [DllImport(Lib)] internal static extern int tqmMapOverlayIsRemoveCollidingLabelsEnabled(IntPtr h, out int v);
        [DllImport(Lib)] internal static extern int tqmMapOverlayEnableRemoveCollidingLabels(IntPtr h, int v);
        [DllImport(Lib)] internal static extern int tqmMapOverlayIsRemoveAdjacentIdenticalLabelsEnabled(IntPtr h, out int v);
        [DllImport(Lib)] internal static extern int tqmMapOverlayEnableRemoveAdjacentIdenticalLabels(IntPtr h, int v);
        [DllImport(Lib)] internal static extern int tqmMapOverlaySetLineThickness(IntPtr h, int type, float mm);
        [DllImport(Lib)] internal static extern int tqmMapOverlayGetLineThickness(IntPtr h, int type, out float mm);
        [DllImport(Lib)] internal static extern int tqmMapOverlaySetLineColor(IntPtr h, int type, uint color);
        [DllImport(Lib)] internal static extern int tqmMapOverlayGetLineColor(IntPtr h, int type, out uint color);
        [DllImport(Lib)] internal static extern int tqmMapOverlaySetIsolineLabelSlots(IntPtr h, int x, int y);
        [DllImport(Lib)] internal static extern int tqmMapOverlayGetIsolineLabelSlots(IntPtr h, out int x, out int y);
        [DllImport(Lib)] internal static extern int tqmMapOverlaySetBilinearIsolineResolution(IntPtr h, int v);
        [DllImport(Lib)] internal static extern int tqmMapOverlaySetFeathering(IntPtr h, int enable, float mm);
        [DllImport(Lib)] internal static extern int tqmMapOverlayGetFeathering(IntPtr h, out int enable, out float mm);

        [DllImport(Lib)] internal static extern int tqmMapDataGetDeleteValue(IntPtr h, out float v);
        [DllImport(Lib)] internal static extern int tqmMapDataSetDeleteValue(IntPtr h, float v);
        [DllImport(Lib)] internal static extern int tqmMapDataGetDataArea(IntPtr h, IntPtr rect);
        [DllImport(Lib)] internal static extern int tqmMapDataSetQtyItemType(IntPtr h, int v);
        [DllImport(Lib)] internal static extern int tqmMapDataSetQtyItemUnit(IntPtr h, int v);
        [DllImport(Lib)] internal static extern int tqmMapDataDelete(IntPtr h);

        [DllImport(Lib)] internal static extern int tqmGeoGridOverlayNew(out IntPtr h);
        [DllImport(Lib)] internal static extern int tqmGeoGridOverlayIsLonLatGridEnabled(IntPtr h, out int v);
        [DllImport(Lib)] internal static extern int tqmGeoGridOverlayEnableLonLatGrid(IntPtr h, int v);
        [DllImport(Lib)] internal static extern int tqmGeoGridOverlayIsMapProjGridEnabled(IntPtr h, out int v);
        [DllImport(Lib)] internal static extern int tqmGeoGridOverlayEnableMapProjGrid(IntPtr h, int v);
        [DllImport(Lib)] internal static extern int tqmGeoGridOverlayIsPositiveNorthingEnabled(IntPtr h, out int v);
        [DllImport(Lib)] internal static extern int tqmGeoGridOverlayEnablePositiveNorthing(IntPtr h, int v);
        [DllImport(Lib)] internal static extern int tqmGeoGridOverlayIsEastingNorthingInThousandsEnabled(IntPtr h, out int v);
        [DllImport(Lib)] internal static extern int tqmGeoGridOverlayEnableEastingNorthingInThousands(IntPtr h, int v);
        [DllImport(Lib)] internal static extern int tqmGeoGridOverlayIsRasterInvertEnabled(IntPtr h, out int v);
        [DllImport(Lib)] internal static extern int tqmGeoGridOverlayEnableRasterInvert(IntPtr h, int v);
        [DllImport(Lib)] internal static extern int tqmGeoGridOverlayGetReferenceProjection(IntPtr h, byte[] buffer, int size, out int needed);
        [DllImport(Lib)] internal static extern int tqmGeoGridOverlaySetReferenceProjection(IntPtr h, [MarshalAs(UnmanagedType.LPWStr)] string v);
        [DllImport(Lib)] internal static extern int tqmGeoGridOverlayGetDisplayProjection(IntPtr h, byte[] buffer, int size, out int needed);
        [DllImport(Lib)] internal static extern int tqmGeoGridOverlaySetDisplayProjection(IntPtr h, [MarshalAs(UnmanagedType.LPWStr)] string v);
        [DllImport(Lib)] internal static extern int tqmGeoGridOverlaySetGridExtents(IntPtr h, double xPoints, double yPoints, double xSpacing, double ySpacing);
        [DllImport(Lib)] internal static extern int tqmGeoGridOverlaySetNYCRotation(IntPtr h, double v);
        [DllImport(Lib)] internal static extern int tqmGeoGridOverlaySetGeoOrigin(IntPtr h, double longitude, double latitude);
        [DllImport(Lib)] internal static extern int tqmGeoGridOverlaySetOrigin(IntPtr h, double x, double y);
    }

    public enum EDrawColorType { CopyColors = 0, CopyColorsWithTransparancy = 1, blendColors = 2 }

    // Anything a Chart can hold. The object chain of an overlay shares one
    // native object; the class that made it owns it and frees it once, on
    // Dispose or in the finaliser.
    public abstract class Overlay : IDisposable
    {
        private NativeRef _native;

        ~Overlay() { Dispose(false); }

        public void Dispose()
        {
            Dispose(true);
            GC.SuppressFinalize(this);
        }

        protected virtual void Dispose(bool disposing)
        {
            if (_native != null) _native.Release();
        }

        // Made by the creating level of the chain: the overlay now owns ptr.
        internal void SetupOwned(IntPtr ptr) { _native = new NativeRef(ptr, true, Native.tqmOverlayDelete); }

        // Whether the native overlay is gone (disposed, or never made).
        internal bool IsReleased { get { return _native == null || _native.Raw == IntPtr.Zero; } }

        internal IntPtr CGetOverlay()
        {
            if (_native == null) throw new ObjectDisposedException(GetType().Name);
            return _native.Get(this);
        }

        public bool DataValid
        {
            get { int v; Native.Check(Native.tqmOverlayIsDataValid(CGetOverlay(), out v), this); return v != 0; }
            set { Native.Check(Native.tqmOverlaySetDataValid(CGetOverlay(), Native.Int(value)), this); }
        }

        internal bool GetFlag(Native.IntGetter get) { int v; Native.Check(get(CGetOverlay(), out v), this); return v != 0; }
        internal void SetFlag(Native.IntSetter set, bool value) { Native.Check(set(CGetOverlay(), Native.Int(value)), this); }
        internal int GetInt(Native.IntGetter get) { int v; Native.Check(get(CGetOverlay(), out v), this); return v; }
        internal void SetInt(Native.IntSetter set, int value) { Native.Check(set(CGetOverlay(), value), this); }
    }

    public abstract class ZOverlay : Overlay
    {
        public enum EColorRamp
        {
            Palette = 0, Rainbow = 1, Topographic = 2, Seismic = 3, Grayscale = 4,
            Light2DarkBlue = 5, Dark2LightBlue = 6, MudSpectrum = 7, CodeValue = 8, RainbowCyclic = 9
        }

        // The chart library's marker of an unset bound: scale from the data.
        private const double Unset = -1e-35;

        private Palette _palette;

        internal IntPtr CGetZOverlay() { return CGetOverlay(); }

        public double GetZMin() { double v; Native.Check(Native.tqmZOverlayGetZMin(CGetZOverlay(), out v), this); return v; }
        public double GetZMax() { double v; Native.Check(Native.tqmZOverlayGetZMax(CGetZOverlay(), out v), this); return v; }

        public bool CreateStandardLandWaterPalette() { return GetFlag(Native.tqmZOverlayCreateStandardLandWaterPalette); }
        public virtual bool CreateAutoScaledRainbowPalette() { return GetFlag(Native.tqmZOverlayCreateAutoScaledRainbowPalette); }
        public bool CreateAutoScaledBluePalette() { return GetFlag(Native.tqmZOverlayCreateAutoScaledBluePalette); }

        public bool CreateFixedScaledRainbowPalette(double dMin, double dMax)
        {
            int ok;
            Native.Check(Native.tqmZOverlayCreateFixedScaledRainbowPalette(CGetZOverlay(), dMin, dMax, out ok), this);
            return ok != 0;
        }

        public unsafe bool CreatePalette(uint* ramp, int nRampCount, int nColorCount, bool reverse, double dMin, double dMax)
        {
            int ok;
            Native.Check(Native.tqmZOverlayCreatePaletteFromColors(CGetZOverlay(), ramp, nRampCount, nColorCount, Native.Int(reverse), dMin, dMax, out ok), this);
            return ok != 0;
        }

        public unsafe bool CreatePalette(uint* ramp, int nRampCount, int nColorCount, bool reverse)
        {
            return CreatePalette(ramp, nRampCount, nColorCount, reverse, Unset, Unset);
        }

        public bool CreatePalette(EColorRamp colorRamp, int nColors, bool reverse, double dMin, double dMax)
        {
            int ok;
            Native.Check(Native.tqmZOverlayCreatePaletteFromRamp(CGetZOverlay(), (int)colorRamp, nColors, Native.Int(reverse), dMin, dMax, out ok), this);
            return ok != 0;
        }

        public bool CreatePalette(EColorRamp colorRamp, int nColors, bool reverse)
        {
            return CreatePalette(colorRamp, nColors, reverse, Unset, Unset);
        }

        public bool RescaleLandWaterAutoPalette() { return GetFlag(Native.tqmZOverlayRescaleLandWaterAutoPalette); }

        public int GetColorIndex(float topoVal)
        {
            int v;
            Native.Check(Native.tqmZOverlayGetColorIndex(CGetZOverlay(), topoVal, out v), this);
            return v;
        }

        public void PreRender() { Native.Check(Native.tqmZOverlayPreRender(CGetZOverlay()), this); }

        public void GetExtremeValues(ref double dMin, ref double dMax)
        {
            double lo, hi;
            Native.Check(Native.tqmZOverlayGetExtremeValues(CGetZOverlay(), out lo, out hi), this);
            dMin = lo;
            dMax = hi;
        }

        public void UpdatePalette(bool fullUpdate) { Native.Check(Native.tqmZOverlayUpdatePalette(CGetZOverlay(), Native.Int(fullUpdate)), this); }
        public void UpdatePalette() { UpdatePalette(false); }

        public bool EnableNiceValue
        {
            get { return GetFlag(Native.tqmZOverlayIsNiceValue); }
            set { Native.Check(Native.tqmZOverlayEnableNiceValue(CGetZOverlay(), Native.Int(value), Native.Int(FillFromTop)), this); }
        }

        public bool FillFromTop
        {
            get { return GetFlag(Native.tqmZOverlayIsFillFromTop); }
            set { Native.Check(Native.tqmZOverlayEnableNiceValue(CGetZOverlay(), Native.Int(EnableNiceValue), Native.Int(value)), this); }
        }

        public bool EnableNiceValueExtendedScale
        {
            get { return GetFlag(Native.tqmZOverlayIsNiceValueExtendedScale); }
            set { SetFlag(Native.tqmZOverlayEnableNiceValueExtendedScale, value); }
        }

        public EDrawColorType ShadingColorType
        {
            get { return (EDrawColorType)GetInt(Native.tqmZOverlayGetShadingColorType); }
            set { SetInt(Native.tqmZOverlaySetShadingColorType, (int)value); }
        }

        public float TransparencyIntensity
        {
            get { float v; Native.Check(Native.tqmZOverlayGetTransparencyIntensity(CGetZOverlay(), out v), this); return v; }
            set { Native.Check(Native.tqmZOverlaySetTransparencyIntensity(CGetZOverlay(), value), this); }
        }

        public Palette Palette
        {
            get { return GetCurrentPalette(); }
            set { SwapCurrentPalette(value); }
        }

        private IntPtr NativeCurrentPalette()
        {
            IntPtr current;
            Native.Check(Native.tqmZOverlayGetCurrentPalette(CGetZOverlay(), out current), this);
            return current;
        }

        // The overlay's current palette as a view it keeps owning. A cached view
        // is handed out again only while it still is the current palette: once
        // a palette factory has replaced it, the old view is dropped (using it
        // throws ObjectDisposedException) and a new view is made.
        protected Palette GetCurrentPalette()
        {
            IntPtr current = NativeCurrentPalette();
            if (_palette != null && _palette.RawPalette == current && current != IntPtr.Zero) return _palette;
            if (_palette != null && !_palette.MustDelete) _palette.Forget();
            _palette = current == IntPtr.Zero ? null : new Palette(current, false);
            return _palette;
        }

        // Installs p; the overlay owns it from now on. The palette held before goes
        // back to its view, which then owns it; one nobody wrapped is freed.
        protected void SwapCurrentPalette(Palette p)
        {
            if (p == null) throw new ArgumentNullException("value");
            IntPtr current = NativeCurrentPalette();
            IntPtr incoming = p.CGetPalette();
            if (incoming == current) return;
            if (!p.MustDelete)
                throw new ArgumentException("The palette belongs to an overlay; set a Clone of it instead", "value");
            bool wrapped = _palette != null && _palette.RawPalette == current && current != IntPtr.Zero;
            p.SetMustDelete(false);
            if (wrapped)
            {
                IntPtr previous;
                Native.Check(Native.tqmZOverlaySwapCurrentPalette(CGetZOverlay(), incoming, out previous), this);
                _palette.SetMustDelete(true);
            }
            else
            {
                Native.Check(Native.tqmZOverlaySwapCurrentPaletteDropPrevious(CGetZOverlay(), incoming, IntPtr.Zero), this);
            }
            GC.KeepAlive(p);
            _palette = p;
        }
    }

    public abstract class MapOverlay : ZOverlay
    {
        public enum EIsolineType { NoIsoline = 0, IsolineSmooth = 1, IsolineSmoothWithLand = 2 }
        public enum EShadingType { NoShading = 0, BoxContour = 1, ShadedContour = 2, ShadedContourWithLand = 3, BoxContourTransparent = 4 }
        public enum EColoringType { DiscreteColoring = 0, ContinuousColoring = 1 }
        public enum EBoxContourType { BoxContourRasterized = 0, BoxContourVectorized = 1 }
        public enum EIsolineLabelType { TransparentLabel = 0, OpaqueLabel = 1, FrameOpaqueLabel = 2 }
        public enum ELineType { Isoline = 0, Mesh = 1, Border = 2 }

        internal IntPtr CGetMapOverlay() { return CGetOverlay(); }

        public bool EnableIsoline { get { return GetFlag(Native.tqmMapOverlayIsIsolineEnabled); } set { SetFlag(Native.tqmMapOverlayEnableIsoline, value); } }
        public bool EnableElementMesh { get { return GetFlag(Native.tqmMapOverlayIsElementMeshEnabled); } set { SetFlag(Native.tqmMapOverlayEnableElementMesh, value); } }
        public bool EnableBorder { get { return GetFlag(Native.tqmMapOverlayIsBorderEnabled); } set { SetFlag(Native.tqmMapOverlayEnableBorder, value); } }
        public EIsolineType IsolineType { get { return (EIsolineType)GetInt(Native.tqmMapOverlayGetIsolineType); } set { SetInt(Native.tqmMapOverlaySetIsolineType, (int)value); } }
        public EShadingType ShadingType { get { return (EShadingType)GetInt(Native.tqmMapOverlayGetShadingType); } set { SetInt(Native.tqmMapOverlaySetShadingType, (int)value); } }
        public EBoxContourType BoxContourType { get { return (EBoxContourType)GetInt(Native.tqmMapOverlayGetBoxContourType); } set { SetInt(Native.tqmMapOverlaySetBoxContourType, (int)value); } }
        public EColoringType ColoringType { get { return (EColoringType)GetInt(Native.tqmMapOverlayGetColoringType); } set { SetInt(Native.tqmMapOverlaySetColoringType, (int)value); } }
        public bool EnableIsolineLabel { get { return GetFlag(Native.tqmMapOverlayIsIsolineLabelDrawEnabled); } set { SetFlag(Native.tqmMapOverlayEnableIsolineLabelDraw, value); } }
        public EIsolineLabelType IsolineLabelType { get { return (EIsolineLabelType)GetInt(Native.tqmMapOverlayGetIsolineLabelType); } set { SetInt(Native.tqmMapOverlaySetIsolineLabelType, (int)value); } }
        public bool EnableBoxContourDivider { get { return GetFlag(Native.tqmMapOverlayIsBoxContourDividerEnabled); } set { SetFlag(Native.tqmMapOverlayEnableBoxContourDivider, value); } }
        public bool DeleteValueDraw { get { return GetFlag(Native.tqmMapOverlayIsDeleteValueDraw); } set { SetFlag(Native.tqmMapOverlaySetDeleteValueDraw, value); } }
        public bool SmoothEdge { get { return GetFlag(Native.tqmMapOverlayIsSmoothEdge); } set { SetFlag(Native.tqmMapOverlaySetSmoothEdge, value); } }
        public bool RemoveCollidingLabels { get { return GetFlag(Native.tqmMapOverlayIsRemoveCollidingLabelsEnabled); } set { SetFlag(Native.tqmMapOverlayEnableRemoveCollidingLabels, value); } }
        public bool RemoveAdjacentIdenticalLabels { get { return GetFlag(Native.tqmMapOverlayIsRemoveAdjacentIdenticalLabelsEnabled); } set { SetFlag(Native.tqmMapOverlayEnableRemoveAdjacentIdenticalLabels, value); } }

        public void SetLineThickness(ELineType nType, float fThickness_mm) { Native.Check(Native.tqmMapOverlaySetLineThickness(CGetMapOverlay(), (int)nType, fThickness_mm), this); }
        public float GetLineThickness(ELineType nType) { float v; Native.Check(Native.tqmMapOverlayGetLineThickness(CGetMapOverlay(), (int)nType, out v), this); return v; }
        public Color GetLineColor(ELineType nType) { uint v; Native.Check(Native.tqmMapOverlayGetLineColor(CGetMapOverlay(), (int)nType, out v), this); return Palette.ToColor(v); }
        public void SetLineColor(ELineType nType, Color value) { Native.Check(Native.tqmMapOverlaySetLineColor(CGetMapOverlay(), (int)nType, Palette.ToColorRef(value)), this); }
        public void SetIsolineLabelSlots(int nXIsoSlots, int nYIsoSlots) { Native.Check(Native.tqmMapOverlaySetIsolineLabelSlots(CGetMapOverlay(), nXIsoSlots, nYIsoSlots), this); }

        public void GetIsolineLabelSlots(ref int nXIsoSlots, ref int nYIsoSlots)
        {
            int x, y;
            Native.Check(Native.tqmMapOverlayGetIsolineLabelSlots(CGetMapOverlay(), out x, out y), this);
            nXIsoSlots = x;
            nYIsoSlots = y;
        }

        public void SetBilinearIsolineResolution(int nResolution) { SetInt(Native.tqmMapOverlaySetBilinearIsolineResolution, nResolution); }
        public void SetFeathering(bool bEnable, float fFeatherSizeIn_mm) { Native.Check(Native.tqmMapOverlaySetFeathering(CGetMapOverlay(), Native.Int(bEnable), fFeatherSizeIn_mm), this); }

        public unsafe void GetFeathering(ref bool bEnable, float* fFeatherSizeIn_mm)
        {
            int enable;
            float size;
            Native.Check(Native.tqmMapOverlayGetFeathering(CGetMapOverlay(), out enable, out size), this);
            bEnable = enable != 0;
            if (fFeatherSizeIn_mm != null) *fFeatherSizeIn_mm = size;
        }
    }

    // Gridded or mesh data. As for overlays, the chain shares one native object.
    public abstract class MapData : IDisposable
    {
        public enum ConvertType { E_FULL_DATUM_TRANSFORMATION = 0, E_AREA_REPROJECT_TRANSFORMATION = 1 }

        private NativeRef _native;

        ~MapData() { Dispose(false); }

        public void Dispose()
        {
            Dispose(true);
            GC.SuppressFinalize(this);
        }

        protected virtual void Dispose(bool disposing)
        {
            if (_native != null) _native.Release();
        }

        internal void SetupOwned(IntPtr ptr) { _native = new NativeRef(ptr, true, Native.tqmMapDataDelete); }
        internal void SetupBorrowed(IntPtr ptr) { _native = new NativeRef(ptr, false, Native.tqmMapDataDelete); }

        protected internal IntPtr CGetMapData()
        {
            if (_native == null) throw new ObjectDisposedException(GetType().Name);
            return _native.Get(this);
        }

        public float DeleteValue
        {
            get { float v; Native.Check(Native.tqmMapDataGetDeleteValue(CGetMapData(), out v), this); return v; }
            set { Native.Check(Native.tqmMapDataSetDeleteValue(CGetMapData(), value), this); }
        }

        public void GetDataArea(TqRectangle wrect)
        {
            Native.Check(Native.tqmMapDataGetDataArea(CGetMapData(), wrect.CGetData()), this);
            GC.KeepAlive(wrect);
        }

        public void SetQtyItem(qtyItem item) { Native.Check(Native.tqmMapDataSetQtyItemType(CGetMapData(), (int)item), this); }
        public void SetQtyUnit(qtyUnit unit) { Native.Check(Native.tqmMapDataSetQtyItemUnit(CGetMapData(), (int)unit), this); }
    }

    public class GeoGridOverlay : Overlay
    {
        public GeoGridOverlay()
        {
            IntPtr h;
            Native.Check(Native.tqmGeoGridOverlayNew(out h), this);
            SetupOwned(h);
        }

        public bool EnableLonLatGrid { get { return GetFlag(Native.tqmGeoGridOverlayIsLonLatGridEnabled); } set { SetFlag(Native.tqmGeoGridOverlayEnableLonLatGrid, value); } }
        public bool EnableMapProjGrid { get { return GetFlag(Native.tqmGeoGridOverlayIsMapProjGridEnabled); } set { SetFlag(Native.tqmGeoGridOverlayEnableMapProjGrid, value); } }
        public bool EnablePositiveNorthing { get { return GetFlag(Native.tqmGeoGridOverlayIsPositiveNorthingEnabled); } set { SetFlag(Native.tqmGeoGridOverlayEnablePositiveNorthing, value); } }
        public bool EnableEastingNorthingInThousands { get { return GetFlag(Native.tqmGeoGridOverlayIsEastingNorthingInThousandsEnabled); } set { SetFlag(Native.tqmGeoGridOverlayEnableEastingNorthingInThousands, value); } }
        public bool EnableRasterInvert { get { return GetFlag(Native.tqmGeoGridOverlayIsRasterInvertEnabled); } set { SetFlag(Native.tqmGeoGridOverlayEnableRasterInvert, value); } }

        public string ReferenceProjection
        {
            get { return Native.Text(Native.tqmGeoGridOverlayGetReferenceProjection, CGetOverlay(), this); }
            set { Native.Check(Native.tqmGeoGridOverlaySetReferenceProjection(CGetOverlay(), value), this); }
        }

        public string DisplayProjection
        {
            get { return Native.Text(Native.tqmGeoGridOverlayGetDisplayProjection, CGetOverlay(), this); }
            set { Native.Check(Native.tqmGeoGridOverlaySetDisplayProjection(CGetOverlay(), value), this); }
        }

        public void SetGridExtents(double xPoints, double yPoints, double xSpacing, double ySpacing)
        {
            Native.Check(Native.tqmGeoGridOverlaySetGridExtents(CGetOverlay(), xPoints, yPoints, xSpacing, ySpacing), this);
        }

        public void SetNYCRotation(double NYCRotation) { Native.Check(Native.tqmGeoGridOverlaySetNYCRotation(CGetOverlay(), NYCRotation), this); }
        public void SetGeoOrigin(double longitude, double latitude) { Native.Check(Native.tqmGeoGridOverlaySetGeoOrigin(CGetOverlay(), longitude, latitude), this); }
        public void SetOrigin(double xOrigin, double yOrigin) { Native.Check(Native.tqmGeoGridOverlaySetOrigin(CGetOverlay(), xOrigin, yOrigin), this); }
    }
}
