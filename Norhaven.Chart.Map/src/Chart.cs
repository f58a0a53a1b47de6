// The entry point for .NET hosts: a native chart of a given pixel size drawn
// into System.Drawing pictures.
using System;
using System.Collections.Generic;
using System.Drawing;
using System.Drawing.Imaging;
using System.Runtime.InteropServices;

namespace Norhaven.Chart.Map
{
    internal static partial class Native
    {
        [DllImport(Lib)] internal static extern int tqmChartNew(int width, int height, out IntPtr container, out IntPtr chart);
        [DllImport(Lib)] internal static extern int tqmChartDelete(IntPtr container);
        [DllImport(Lib)] internal static extern int tqmChartGetDrawTitle(IntPtr h, out int v);
        [DllImport(Lib)] internal static extern int tqmChartSetDrawTitle(IntPtr h, int v);
        [DllImport(Lib)] internal static extern int tqmChartGetDrawGrid(IntPtr h, out int v);
        [DllImport(Lib)] internal static extern int tqmChartSetDrawGrid(IntPtr h, int v);
        [DllImport(Lib)] internal static extern int tqmChartGetViewClipToDataArea(IntPtr h, out int v);
        [DllImport(Lib)] internal static extern int tqmChartEnableViewClipToDataArea(IntPtr h, int v);
        [DllImport(Lib)] internal static extern int tqmChartGetMagnification(IntPtr h, out float v);
        [DllImport(Lib)] internal static extern int tqmChartSetMagnification(IntPtr h, float v);
        [DllImport(Lib)] internal static extern int tqmChartAddOverlay(IntPtr h, IntPtr overlay);
        [DllImport(Lib)] internal static extern int tqmChartRemoveOverlay(IntPtr h, IntPtr overlay);
        [DllImport(Lib)] internal static extern int tqmChartRemoveAllOverlays(IntPtr h, int deleteThem);
        [DllImport(Lib)] internal static extern int tqmChartSetDataArea(IntPtr h, IntPtr rect);
        [DllImport(Lib)] internal static extern int tqmChartSetView(IntPtr h, IntPtr rect);
        [DllImport(Lib)] internal static extern int tqmChartGetActiveCoordinateSystem(IntPtr h, out IntPtr system);
        [DllImport(Lib)] internal static extern int tqmChartCheckPictureSize(int width, int height);
        [DllImport(Lib)] internal static extern int tqmChartDraw(IntPtr h, int width, int height, int fill, uint background, int[] pixelsIn, int[] pixelsOut);
    }

    public class Chart : IDisposable
    {
        private NativeRef _chartC;  // the container: the chart and its hidden window
        private IntPtr _chart;      // the chart inside the container
        private int _nWidth, _nHeight;
        private bool _bFillBackground = true;
        private Color _backgroundColor = Color.White;
        private readonly List<Overlay> _overlays = new List<Overlay>();

        // One-time set-up of the process. The chart library starts when it is
        // loaded, so nothing is left to do here but to remember the call.
        public static void Init() { Initialised = true; }

        internal static bool Initialised { get; private set; }

        public Chart(int nWidth, int nHeight)
        {
            _nWidth = nWidth;
            _nHeight = nHeight;
            IntPtr container, chart;
            Native.Check(Native.tqmChartNew(nWidth, nHeight, out container, out chart), this);
            _chartC = new NativeRef(container, true, Native.tqmChartDelete);
            _chart = chart;
        }

        public Chart() : this(1024, 1024) { }

        ~Chart() { Release(); }

        public void Dispose()
        {
            Release();
            GC.SuppressFinalize(this);
        }

        // The overlays leave the chart undeleted: each belongs to its managed owner.
        private void Release()
        {
            _overlays.Clear();
            _chart = IntPtr.Zero;
            if (_chartC != null) _chartC.Release();
        }

        internal IntPtr CGetChart()
        {
            if (_chart == IntPtr.Zero) throw new ObjectDisposedException(GetType().Name);
            return _chart;
        }

        private bool GetFlag(Native.IntGetter get) { int v; Native.Check(get(CGetChart(), out v), this); return v != 0; }
        private void SetFlag(Native.IntSetter set, bool value) { Native.Check(set(CGetChart(), Native.Int(value)), this); }

        public bool DrawTitle { get { return GetFlag(Native.tqmChartGetDrawTitle); } set { SetFlag(Native.tqmChartSetDrawTitle, value); } }
        public bool DrawGrid { get { return GetFlag(Native.tqmChartGetDrawGrid); } set { SetFlag(Native.tqmChartSetDrawGrid, value); } }
        public bool EnableViewClipToDataArea { get { return GetFlag(Native.tqmChartGetViewClipToDataArea); } set { SetFlag(Native.tqmChartEnableViewClipToDataArea, value); } }

        public float Magnification
        {
            get { float v; Native.Check(Native.tqmChartGetMagnification(CGetChart(), out v), this); return v; }
            set { Native.Check(Native.tqmChartSetMagnification(CGetChart(), value), this); }
        }

        public Color BackgroundColor { get { return _backgroundColor; } set { _backgroundColor = value; } }
        public bool FillBackground { get { return _bFillBackground; } set { _bFillBackground = value; } }

        public void SetSize(int nWidth, int nHeight)
        {
            _nWidth = nWidth;
            _nHeight = nHeight;
        }

        public void AddOverlay(Overlay overlay)
        {
            IntPtr chart = CGetChart();
            IntPtr native = overlay.CGetOverlay();
            _overlays.Add(overlay);
            Native.Check(Native.tqmChartAddOverlay(chart, native), this);
            GC.KeepAlive(overlay);
        }

        public void RemoveOverlay(Overlay overlay)
        {
            IntPtr chart = CGetChart();
            if (!_overlays.Remove(overlay)) return;
            Native.Check(Native.tqmChartRemoveOverlay(chart, overlay.CGetOverlay()), this);
            GC.KeepAlive(overlay);
        }

        public void RemoveAllOverlays()
        {
            IntPtr chart = CGetChart();
            _overlays.Clear();
            Native.Check(Native.tqmChartRemoveAllOverlays(chart, 0), this);
        }

        public void SetDataArea(TqRectangle wrect)
        {
            Native.Check(Native.tqmChartSetDataArea(CGetChart(), wrect.CGetData()), this);
            GC.KeepAlive(wrect);
        }

        public void SetView(TqRectangle wrect)
        {
            Native.Check(Native.tqmChartSetView(CGetChart(), wrect.CGetData()), this);
            GC.KeepAlive(wrect);
        }

        public CoordinateSystem GetActiveCoordinateSystem()
        {
            IntPtr system;
            Native.Check(Native.tqmChartGetActiveCoordinateSystem(CGetChart(), out system), this);
            return new CoordinateSystem(system, false);
        }

        // Draws into the host's graphics surface at (0, 0). The chart is drawn
        // into a picture of the current size first; with FillBackground off the
        // pixels left in the background colour are transparent.
        public void Draw(Graphics graphics)
        {
            using (Bitmap picture = DrawCreateBitmap(null))
            {
                if (!_bFillBackground) picture.MakeTransparent(Opaque(_backgroundColor));
                graphics.DrawImage(picture, 0, 0, _nWidth, _nHeight);
            }
        }

        public void Draw(Bitmap bmp)
        {
            if (bmp == null) throw new ArgumentNullException("bmp");
            _nWidth = bmp.Width;
            _nHeight = bmp.Height;
            using (Bitmap picture = DrawCreateBitmap(bmp))
            {
                if (!_bFillBackground) picture.MakeTransparent(Opaque(_backgroundColor));
                using (Graphics g = Graphics.FromImage(bmp))
                {
                    g.DrawImage(picture, 0, 0, _nWidth, _nHeight);
                }
            }
        }

        public void DrawG(Bitmap bmp)
        {
            if (bmp == null) throw new ArgumentNullException("bmp");
            SetSize(bmp.Width, bmp.Height);
            using (Graphics g = Graphics.FromImage(bmp))
            {
                Draw(g);
            }
        }

        public Bitmap DrawBitmap() { return DrawCreateBitmap(null); }

        // An overlay disposed while the chart still lists it would be drawn from
        // freed memory: the chart lets go of it before drawing. The native list is
        // rebuilt from the live overlays, since taking one out touches it.
        private void DropDisposedOverlays(IntPtr chart)
        {
            if (!_overlays.Exists(o => o.IsReleased)) return;
            _overlays.RemoveAll(o => o.IsReleased);
            Native.Check(Native.tqmChartRemoveAllOverlays(chart, 0), this);
            foreach (Overlay overlay in _overlays)
                Native.Check(Native.tqmChartAddOverlay(chart, overlay.CGetOverlay()), this);
            GC.KeepAlive(_overlays);
        }

        private static Color Opaque(Color c) { return Color.FromArgb(255, c.R, c.G, c.B); }

        // A new picture of the current size with the chart drawn on it. Without
        // FillBackground the chart draws over bmp's pixels (or over the background
        // colour when bmp is null); pixels of bmp that are not opaque are blended
        // over the background colour first.
        private Bitmap DrawCreateBitmap(Bitmap bmp)
        {
            IntPtr chart = CGetChart();
            DropDisposedOverlays(chart);
            int width = _nWidth, height = _nHeight;
            if (width <= 0 || height <= 0) throw new ArgumentException("The chart has no pixels to draw");
            // A size past a picture's bounds is refused, naming them, before any array is made.
            Native.Check(Native.tqmChartCheckPictureSize(width, height), this);
            Color background = Opaque(_backgroundColor);
            int[] pixelsIn = null;
            if (!_bFillBackground)
            {
                pixelsIn = new int[width * height];
                int bg = background.ToArgb();
                if (bmp == null)
                {
                    for (int i = 0; i < pixelsIn.Length; ++i) pixelsIn[i] = bg;
                }
                else
                {
                    ReadPixels(bmp, pixelsIn, width, height);
                    for (int i = 0; i < pixelsIn.Length; ++i) pixelsIn[i] = OverBackground(pixelsIn[i], background);
                }
            }
            int[] pixelsOut = new int[width * height];
            Native.Check(Native.tqmChartDraw(chart, width, height, Native.Int(_bFillBackground), Palette.ToColorRef(background), pixelsIn, pixelsOut), this);
            Bitmap picture = new Bitmap(width, height, PixelFormat.Format32bppArgb);
            BitmapData data = picture.LockBits(new Rectangle(0, 0, width, height), ImageLockMode.WriteOnly, PixelFormat.Format32bppArgb);
            try
            {
                for (int y = 0; y < height; ++y)
                    Marshal.Copy(pixelsOut, y * width, data.Scan0 + y * data.Stride, width);
            }
            finally
            {
                picture.UnlockBits(data);
            }
            return picture;
        }

        private static void ReadPixels(Bitmap bmp, int[] pixels, int width, int height)
        {
            BitmapData data = bmp.LockBits(new Rectangle(0, 0, width, height), ImageLockMode.ReadOnly, PixelFormat.Format32bppArgb);
            try
            {
                for (int y = 0; y < height; ++y)
                    Marshal.Copy(data.Scan0 + y * data.Stride, pixels, y * width, width);
            }
            finally
            {
                bmp.UnlockBits(data);
            }
        }

        private static int OverBackground(int argb, Color background)
        {
            int a = (argb >> 24) & 0xFF;
            if (a == 255) return argb;
            Func<int, int, int> mix = (c, b) => (c * a + b * (255 - a) + 127) / 255;
            int r = mix((argb >> 16) & 0xFF, background.R);
            int g = mix((argb >> 8) & 0xFF, background.G);
            int bl = mix(argb & 0xFF, background.B);
            return Color.FromArgb(255, r, g, bl).ToArgb();
        }
    }
}
