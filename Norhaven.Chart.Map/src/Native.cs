// The calls into the C layer over the chart library, and the rules every
// wrapper class shares: status codes become exceptions, handles are owned or
// borrowed, and an object stays alive until the native call on it returns.
using System;
using System.Runtime.InteropServices;
using System.Text;

namespace Norhaven.Chart.Map
{
    // One native object as the wrapper classes of one object chain see it. The
    // chain shares a single NativeRef, so the object is freed once, by Release,
    // and only when the chain owns it; afterwards every level sees it gone.
    // A constructor whose native call failed leaves its level without a
    // NativeRef: its clean-up (Dispose, the finaliser) then frees nothing.
    internal sealed class NativeRef
    {
        private IntPtr _ptr;
        private readonly Func<IntPtr, int> _delete;

        internal NativeRef(IntPtr ptr, bool owns, Func<IntPtr, int> delete)
        {
            _ptr = ptr;
            Owns = owns;
            _delete = delete;
        }

        internal bool Owns { get; set; }
        internal IntPtr Raw { get { return _ptr; } }

        // The handle for a call; a released (or never made) object throws.
        internal IntPtr Get(object who)
        {
            if (_ptr == IntPtr.Zero) throw new ObjectDisposedException(who.GetType().Name);
            return _ptr;
        }

        // Frees the object when owned, and forgets it in every case.
        internal void Release()
        {
            IntPtr p = _ptr;
            _ptr = IntPtr.Zero;
            if (p != IntPtr.Zero && Owns && _delete != null) _delete(p);
        }

        // Forgets the object without freeing it.
        internal void Forget() { _ptr = IntPtr.Zero; }
    }

    internal delegate int TextGetter(IntPtr h, byte[] buffer, int size, out int needed);

    internal static partial class Native
    {
        internal const string Lib = "TqChartMapC";

        private const int TQM_OK = 0, TQM_E_NULL = 1, TQM_E_RANGE = 2, TQM_E_NOMEM = 3, TQM_E_FAILED = 4;

        [DllImport(Lib)] private static extern int tqmLastError(byte[] buffer, int size, out int needed);

        // Turns a status code into the exception of its kind. keep is the managed
        // object whose native handle the call used: it stays reachable up to here,
        // so its finaliser cannot free the object while the chart library works on it.
        internal static void Check(int rc, object keep)
        {
            GC.KeepAlive(keep);
            if (rc == TQM_OK) return;
            string message = Text(tqmLastError);
            switch (rc)
            {
                case TQM_E_NULL: throw new ArgumentNullException(null, message);
                case TQM_E_RANGE: throw new ArgumentOutOfRangeException();
                case TQM_E_NOMEM: throw new OutOfMemoryException(message);
                case TQM_E_FAILED: throw new Exception(message);
                default: throw new ArgumentException(message);
            }
        }

        private static string Text(Func<byte[], int, Tuple<int, int>> get)
        {
            byte[] buffer = new byte[256];
            Tuple<int, int> r = get(buffer, buffer.Length);
            if (r.Item1 == TQM_OK && r.Item2 > buffer.Length)
            {
                buffer = new byte[r.Item2];
                r = get(buffer, buffer.Length);
            }
            int length = Array.IndexOf(buffer, (byte)0);
            return Encoding.UTF8.GetString(buffer, 0, length < 0 ? buffer.Length : length);
        }

        private delegate int LastErrorGetter(byte[] buffer, int size, out int needed);

        private static string Text(LastErrorGetter get)
        {
            return Text((b, n) => { int needed; int rc = get(b, n, out needed); return Tuple.Create(rc, needed); });
        }

        // A text of the chart library (read as UTF-8 from the C layer).
        internal static string Text(TextGetter get, IntPtr h, object keep)
        {
            int status = TQM_OK;
            string text = Text((b, n) =>
            {
                int needed;
                status = get(h, b, n, out needed);
                return Tuple.Create(status, needed);
            });
            Check(status, keep);
            return text;
        }

        internal static bool Bool(int value) { return value != 0; }
        internal static int Int(bool value) { return value ? 1 : 0; }

        // The first element of a managed array, as the native side sees it: an
        // empty array has none (the runtime's index exception), a null one fails.
        internal static T[] NonEmpty<T>(T[] array)
        {
            if (array == null) throw new NullReferenceException();
            if (array.Length == 0) throw new IndexOutOfRangeException();
            return array;
        }
    }
}
