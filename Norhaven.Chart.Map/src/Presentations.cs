// Point and line styles, and the chart's shared enumerations.
using System;
using System.Runtime.InteropServices;
using Norhaven.Chart.Map;

public class ChartDef
{
    public enum RectanglePosition { E_RECT_LEFT_OF = 0, E_RECT_RIGHT_OF = 1, E_RECT_ABOVE = 2, E_RECT_BELOW = 3 }
    public enum AxisLocation { E_AXIS_LOCATION_STANDARD = 0, E_AXIS_LOCATION_NOSTANDARD = 1 }

    [Flags]
    public enum AxisType
    {
        E_AXIS_TIME_AXIS = 1, E_AXIS_VALUE_AXIS_X = 2, E_AXIS_VALUE_AXIS_Y = 4, E_AXIS_VALUE_AXIS_Y_SEC = 8,
        E_AXIS_VALUE_AXIS_LOGX = 16, E_AXIS_VALUE_AXIS_LOGY = 32, E_AXIS_VALUE_AXIS_CUSTOMX = 64,
        E_AXIS_VALUE_AXIS_CUSTOMY = 128, E_AXIS_VALUE_AXIS_MANUAL_X = 256, E_AXIS_VALUE_AXIS_MANUAL_Y = 512
    }

    public enum YAxisType { E_YAXIS_VALUE_AXIS_Y = 4, E_YAXIS_VALUE_AXIS_LOGY = 32, E_YAXIS_VALUE_AXIS_CUSTOMY = 128, E_YAXIS_VALUE_AXIS_MANUAL_Y = 512 }
    public enum TimeAxisType { E_NORMAL_TIME_AXIS = 1, E_MONTH_AXIS = 2, E_YEAR_AXIS = 3, E_DECADE_AXIS = 4, E_CENTURY_AXIS = 5 }

    public enum PointType
    {
        E_CROSS = 1, E_PLUS = 2, E_SQUARE = 3, E_VERT_RECTANGLE = 4, E_HORIZ_RECTANGLE = 5, E_DIAMOND = 6,
        E_CIRCLE = 7, E_UP_TRIANGLE = 8, E_DOWN_TRIANGLE = 9, E_DOT = 10, E_TRAPEZOID = 11
    }
}

namespace Norhaven.Chart.Map
{
    internal static partial class Native
    {
        [DllImport(Lib)] internal static extern int tqmPresentationGetTitle(IntPtr h, byte[] buffer, int size, out int needed);
        [DllImport(Lib)] internal static extern int tqmPresentationSetTitle(IntPtr h, [MarshalAs(UnmanagedType.LPWStr)] string v);
        [DllImport(Lib)] internal static extern int tqmPresentationGetColor(IntPtr h, out uint v);
        [DllImport(Lib)] internal static extern int tqmPresentationSetColor(IntPtr h, uint v);
        [DllImport(Lib)] internal static extern int tqmPresentationGetDisplayOn(IntPtr h, out int v);
        [DllImport(Lib)] internal static extern int tqmPresentationSetDisplayOn(IntPtr h, int v);
        [DllImport(Lib)] internal static extern int tqmPresentationDelete(IntPtr h);

        [DllImport(Lib)] internal static extern int tqmPointPresentationNew(out IntPtr h);
        [DllImport(Lib)] internal static extern int tqmPointPresentationNewWith(int type, int inMm, float sizeMm, int sizePixels, int style, [MarshalAs(UnmanagedType.LPWStr)] string title, [MarshalAs(UnmanagedType.LPWStr)] string key, uint color, int displayOn, out IntPtr h);
        [DllImport(Lib)] internal static extern int tqmPointPresentationGetPointType(IntPtr h, out int v);
        [DllImport(Lib)] internal static extern int tqmPointPresentationSetPointType(IntPtr h, int v);
        [DllImport(Lib)] internal static extern int tqmPointPresentationGetPointStyle(IntPtr h, out int v);
        [DllImport(Lib)] internal static extern int tqmPointPresentationSetPointStyle(IntPtr h, int v);
        [DllImport(Lib)] internal static extern int tqmPointPresentationGetSize(IntPtr h, out int v);
        [DllImport(Lib)] internal static extern int tqmPointPresentationSetSize(IntPtr h, int v);
        [DllImport(Lib)] internal static extern int tqmPointPresentationGetSizeInMm(IntPtr h, out float v);
        [DllImport(Lib)] internal static extern int tqmPointPresentationSetSizeInMm(IntPtr h, float v);

        [DllImport(Lib)] internal static extern int tqmSegmentPresentationNew(out IntPtr h);
        [DllImport(Lib)] internal static extern int tqmSegmentPresentationNewWith(int inMm, float thicknessMm, int thicknessPixels, int style, [MarshalAs(UnmanagedType.LPWStr)] string title, [MarshalAs(UnmanagedType.LPWStr)] string key, uint color, int displayOn, out IntPtr h);
        [DllImport(Lib)] internal static extern int tqmSegmentPresentationGetPolygonStyle(IntPtr h, out int v);
        [DllImport(Lib)] internal static extern int tqmSegmentPresentationSetPolygonStyle(IntPtr h, int v);
        [DllImport(Lib)] internal static extern int tqmSegmentPresentationGetThickness(IntPtr h, out int v);
        [DllImport(Lib)] internal static extern int tqmSegmentPresentationSetThickness(IntPtr h, int v);
        [DllImport(Lib)] internal static extern int tqmSegmentPresentationGetThicknessInMm(IntPtr h, out float v);
        [DllImport(Lib)] internal static extern int tqmSegmentPresentationSetThicknessInMm(IntPtr h, float v);
        [DllImport(Lib)] internal static extern int tqmSegmentPresentationIsFilledBelowCurve(IntPtr h, out int v);
    }

    // What point and line styles share: title, colour (a COLORREF) and display flag.
    public abstract class PresentationBase : IDisposable
    {
        private readonly NativeRef _native;

        internal PresentationBase(IntPtr ptr, bool owns) { _native = new NativeRef(ptr, owns, Native.tqmPresentationDelete); }

        ~PresentationBase() { Dispose(false); }

        public void Dispose()
        {
            Dispose(true);
            GC.SuppressFinalize(this);
        }

        protected virtual void Dispose(bool disposing)
        {
            if (_native != null) _native.Release();
        }

        internal IntPtr CGet() { return _native.Get(this); }

        internal int GetInt(Native.IntGetter get) { int v; Native.Check(get(CGet(), out v), this); return v; }
        internal void SetInt(Native.IntSetter set, int value) { Native.Check(set(CGet(), value), this); }

        public string Title
        {
            get { return Native.Text(Native.tqmPresentationGetTitle, CGet(), this); }
            set { Native.Check(Native.tqmPresentationSetTitle(CGet(), value), this); }
        }

        public uint Color
        {
            get { uint v; Native.Check(Native.tqmPresentationGetColor(CGet(), out v), this); return v; }
            set { Native.Check(Native.tqmPresentationSetColor(CGet(), value), this); }
        }

        public bool DisplayOn
        {
            get { return GetInt(Native.tqmPresentationGetDisplayOn) != 0; }
            set { SetInt(Native.tqmPresentationSetDisplayOn, Native.Int(value)); }
        }

        protected static IntPtr Made(int rc, IntPtr h)
        {
            Native.Check(rc, null);
            return h;
        }
    }

    public class PointPresentation : PresentationBase
    {
        public enum PointStyle { E_POINT_TRANSPARENT = 0, E_POINT_WHITE_FILLED = 1, E_POINT_COLOR_FILLED = 2, E_POINT_COLOR_FILLED_BLACK_OUTLINE = 3 }

        public PointPresentation(ChartDef.PointType pointType, float size_mm, PointStyle pointStyle, string sTitle, string sRegKey, uint color, int displayOn)
            : base(New((int)pointType, 1, size_mm, 0, (int)pointStyle, sTitle, sRegKey, color, displayOn), true) { }

        public PointPresentation(ChartDef.PointType pointType, int size, PointStyle pointStyle, string sTitle, string sRegKey, uint color, int displayOn)
            : base(New((int)pointType, 0, 0f, size, (int)pointStyle, sTitle, sRegKey, color, displayOn), true) { }

        public PointPresentation() : base(NewDefault(), true) { }

        internal PointPresentation(IntPtr presentation) : base(presentation, false) { }

        private static IntPtr New(int type, int inMm, float mm, int px, int style, string title, string key, uint color, int displayOn)
        {
            IntPtr h;
            return Made(Native.tqmPointPresentationNewWith(type, inMm, mm, px, style, title, key, color, displayOn, out h), h);
        }

        private static IntPtr NewDefault()
        {
            IntPtr h;
            return Made(Native.tqmPointPresentationNew(out h), h);
        }

        public ChartDef.PointType Type
        {
            get { return (ChartDef.PointType)GetInt(Native.tqmPointPresentationGetPointType); }
            set { SetInt(Native.tqmPointPresentationSetPointType, (int)value); }
        }

        public PointStyle Style
        {
            get { return (PointStyle)GetInt(Native.tqmPointPresentationGetPointStyle); }
            set { SetInt(Native.tqmPointPresentationSetPointStyle, (int)value); }
        }

        public int Size { get { return GetInt(Native.tqmPointPresentationGetSize); } set { SetInt(Native.tqmPointPresentationSetSize, value); } }

        public float SizeIn_mm
        {
            get { float v; Native.Check(Native.tqmPointPresentationGetSizeInMm(CGet(), out v), this); return v; }
            set { Native.Check(Native.tqmPointPresentationSetSizeInMm(CGet(), value), this); }
        }
    }

    public class SegmentPresentation : PresentationBase
    {
        public enum LinePolyStyle
        {
            E_LINE_POLY_TRANSPARENT = 0, E_LINE_POLY_WHITE_FILLED = 1, E_LINE_POLY_COLOR_FILLED = 2,
            E_LINE_POLY_BACKSLASH_HATCHED_T = 3, E_LINE_POLY_FORWARDSLASH_HATCHED_T = 4, E_LINE_POLY_CROSS_HATCHED_T = 5,
            E_LINE_POLY_PLUS_HATCHED_T = 6, E_LINE_POLY_HORIZONTAL_HATCHED_T = 7, E_LINE_POLY_VERTICAL_HATCHED_T = 8,
            E_LINE_POLY_BACKSLASH_HATCHED_O = 9, E_LINE_POLY_FORWARDSLASH_HATCHED_O = 10, E_LINE_POLY_CROSS_HATCHED_O = 11,
            E_LINE_POLY_PLUS_HATCHED_O = 12, E_LINE_POLY_HORIZONTAL_HATCHED_O = 13, E_LINE_POLY_VERTICAL_HATCHED_O = 14
        }

        public SegmentPresentation(float thickness_mm, LinePolyStyle lineStyle, string sTitle, string sRegKey, uint color, int displayOn)
            : base(New(1, thickness_mm, 0, (int)lineStyle, sTitle, sRegKey, color, displayOn), true) { }

        public SegmentPresentation(int thickness, LinePolyStyle lineStyle, string sTitle, string sRegKey, uint color, int displayOn)
            : base(New(0, 0f, thickness, (int)lineStyle, sTitle, sRegKey, color, displayOn), true) { }

        public SegmentPresentation() : base(NewDefault(), true) { }

        internal SegmentPresentation(IntPtr presentation) : base(presentation, false) { }

        private static IntPtr New(int inMm, float mm, int px, int style, string title, string key, uint color, int displayOn)
        {
            IntPtr h;
            return Made(Native.tqmSegmentPresentationNewWith(inMm, mm, px, style, title, key, color, displayOn, out h), h);
        }

        private static IntPtr NewDefault()
        {
            IntPtr h;
            return Made(Native.tqmSegmentPresentationNew(out h), h);
        }

        public LinePolyStyle Style
        {
            get { return (LinePolyStyle)GetInt(Native.tqmSegmentPresentationGetPolygonStyle); }
            set { SetInt(Native.tqmSegmentPresentationSetPolygonStyle, (int)value); }
        }

        public int Thickness { get { return GetInt(Native.tqmSegmentPresentationGetThickness); } set { SetInt(Native.tqmSegmentPresentationSetThickness, value); } }

        public float Thickness_mm
        {
            get { float v; Native.Check(Native.tqmSegmentPresentationGetThicknessInMm(CGet(), out v), this); return v; }
            set { Native.Check(Native.tqmSegmentPresentationSetThicknessInMm(CGet(), value), this); }
        }

        public int IsFilledBelowCurve() { return GetInt(Native.tqmSegmentPresentationIsFilledBelowCurve); }
    }
}
