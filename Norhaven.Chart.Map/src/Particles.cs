// Particle data, their classes, particles and variables, the progress socket
// and the particle overlays.
using System;
using System.Collections.Generic;
using System.Runtime.InteropServices;

namespace Norhaven.Chart.Map
{
    internal static partial class Native
    {
        [DllImport(Lib)] internal static extern int tqmParticleDataNew(out IntPtr h);
        [DllImport(Lib)] internal static extern int tqmParticleDataDelete(IntPtr h);
        [DllImport(Lib)] internal static extern int tqmParticleDataReadData(IntPtr h, [MarshalAs(UnmanagedType.LPWStr)] string file, IntPtr socket, out int ok);
        [DllImport(Lib)] internal static extern int tqmParticleDataGetFileName(IntPtr h, byte[] buffer, int size, out int needed);
        [DllImport(Lib)] internal static extern int tqmParticleDataGetMapProjection(IntPtr h, byte[] buffer, int size, out int needed);
        [DllImport(Lib)] internal static extern int tqmParticleDataIsEmpty(IntPtr h, out int v);
        [DllImport(Lib)] internal static extern int tqmParticleDataTransformToReferenceMapProjection(IntPtr h, [MarshalAs(UnmanagedType.LPWStr)] string projection);
        [DllImport(Lib)] internal static extern int tqmParticleDataTransformToLocalCoordinates(IntPtr h, [MarshalAs(UnmanagedType.LPWStr)] string projection, double longitude, double latitude, double orientation, double dx, double dy);
        [DllImport(Lib)] internal static extern int tqmParticleDataSetUBGConversion(IntPtr h, int v);
        [DllImport(Lib)] internal static extern int tqmParticleDataGetParticleClassCount(IntPtr h, out int v);
        [DllImport(Lib)] internal static extern int tqmParticleDataGetParticleClass(IntPtr h, int n, out IntPtr cls);
        [DllImport(Lib)] internal static extern int tqmParticleDataGetParticleCount(IntPtr h, out ulong v);
        [DllImport(Lib)] internal static extern int tqmParticleDataGetTimeStepCount(IntPtr h, out int v);
        [DllImport(Lib)] internal static extern int tqmParticleDataGetTimeStepSize(IntPtr h, out double v);

        [DllImport(Lib)] internal static extern int tqmParticleClassGetId(IntPtr h, out int v);
        [DllImport(Lib)] internal static extern int tqmParticleClassSetId(IntPtr h, int v);
        [DllImport(Lib)] internal static extern int tqmParticleClassGetName(IntPtr h, byte[] buffer, int size, out int needed);
        [DllImport(Lib)] internal static extern int tqmParticleClassSetName(IntPtr h, [MarshalAs(UnmanagedType.LPWStr)] string v);
        [DllImport(Lib)] internal static extern int tqmParticleClassGetVariableCount(IntPtr h, out int v);
        [DllImport(Lib)] internal static extern int tqmParticleClassSetVariableCount(IntPtr h, int v);
        [DllImport(Lib)] internal static extern int tqmParticleClassGetVariable(IntPtr h, int index, out IntPtr variable);
        [DllImport(Lib)] internal static extern int tqmParticleClassVariableNameToIndex(IntPtr h, [MarshalAs(UnmanagedType.LPWStr)] string name, out int index);
        [DllImport(Lib)] internal static extern int tqmParticleClassGetParticleCount(IntPtr h, out ulong v);
        [DllImport(Lib)] internal static extern int tqmParticleClassGetParticleAt(IntPtr h, ulong index, out IntPtr particle);
        [DllImport(Lib)] internal static extern int tqmParticleClassFindParticle(IntPtr h, int id, out IntPtr particle);
        [DllImport(Lib)] internal static extern int tqmParticleClassSetTimeStepCount(IntPtr h, int v);
        [DllImport(Lib)] internal static extern int tqmParticleClassGetCurrentTimeStep(IntPtr h, out int v);
        [DllImport(Lib)] internal static extern int tqmParticleClassSetCurrentTimeStep(IntPtr h, int v);

        [DllImport(Lib)] internal static extern int tqmParticleGetId(IntPtr h, out int v);
        [DllImport(Lib)] internal static extern int tqmParticleAllocateData(IntPtr h, int timeSteps, int variables);
        [DllImport(Lib)] internal static extern int tqmParticleGetValue(IntPtr h, int timeStep, int variable, out double v);
        [DllImport(Lib)] internal static extern int tqmParticleGetDeleteValue(out double v);
        [DllImport(Lib)] internal static extern int tqmParticleSetDeleteValue(double v);

        [DllImport(Lib)] internal static extern int tqmParticleVariableNew(out IntPtr h);
        [DllImport(Lib)] internal static extern int tqmParticleVariableDelete(IntPtr h);
        [DllImport(Lib)] internal static extern int tqmParticleVariableSetText(IntPtr h, int type, [MarshalAs(UnmanagedType.LPWStr)] string text);
        [DllImport(Lib)] internal static extern int tqmParticleVariableGetText(IntPtr h, int type, byte[] buffer, int size, out int needed);
        [DllImport(Lib)] internal static extern int tqmParticleVariableGetQtyItem(IntPtr h, out int v);
        [DllImport(Lib)] internal static extern int tqmParticleVariableSetQtyItem(IntPtr h, int v);
        [DllImport(Lib)] internal static extern int tqmParticleVariableGetQtyUnit(IntPtr h, out int v);
        [DllImport(Lib)] internal static extern int tqmParticleVariableSetQtyUnit(IntPtr h, int v);
        [DllImport(Lib)] internal static extern int tqmParticleVariableGetQtyUserUnit(IntPtr h, out int v);
        [DllImport(Lib)] internal static extern int tqmParticleVariableGetMin(IntPtr h, out double v);
        [DllImport(Lib)] internal static extern int tqmParticleVariableGetMax(IntPtr h, out double v);
        [DllImport(Lib)] internal static extern int tqmParticleVariableScanMinMax(IntPtr h, double v);
        [DllImport(Lib)] internal static extern int tqmParticleVariableCreateUnitConverter(IntPtr h);
        [DllImport(Lib)] internal static extern unsafe int tqmParticleVariableConvert(IntPtr h, double* value);

        [DllImport(Lib)] internal static extern int tqmProgressSocketNew(ref ProgressCallbacks callbacks, IntPtr cookie, out IntPtr h);
        [DllImport(Lib)] internal static extern int tqmProgressSocketDelete(IntPtr h);
        [DllImport(Lib)] internal static extern int tqmProgressSocketBaseNotifyStart(IntPtr h);
        [DllImport(Lib)] internal static extern int tqmProgressSocketBaseNotifyStop(IntPtr h);
        [DllImport(Lib)] internal static extern int tqmProgressSocketBaseNotifyNumberOfIterations(IntPtr h, int n);
        [DllImport(Lib)] internal static extern int tqmProgressSocketBaseIterate(IntPtr h, int n, out int answer);
        [DllImport(Lib)] internal static extern int tqmProgressSocketBaseModifyText(IntPtr h, [MarshalAs(UnmanagedType.LPWStr)] string text);

        [DllImport(Lib)] internal static extern int tqmXmlNodeNew(out IntPtr h);
        [DllImport(Lib)] internal static extern int tqmXmlNodeDelete(IntPtr h);

        [DllImport(Lib)] internal static extern int tqmParticleInstantaneousOverlayNew(out IntPtr h);
        [DllImport(Lib)] internal static extern int tqmParticleTrackOverlayNew(out IntPtr h);
        [DllImport(Lib)] internal static extern int tqmParticleOverlaySetData(IntPtr h, IntPtr data, out IntPtr previous);
        [DllImport(Lib)] internal static extern int tqmParticleOverlaySelectClassByNum(IntPtr h, int n, out int ok);
        [DllImport(Lib)] internal static extern int tqmParticleOverlayCreateAutoScaledRainbowPalette(IntPtr h);
        [DllImport(Lib)] internal static extern int tqmParticleInstantaneousOverlaySetCurrentTimeStep(IntPtr h, int step, out int ok);
        [DllImport(Lib)] internal static extern int tqmParticleInstantaneousOverlayGetParticleStyle(IntPtr h, out IntPtr style);
        [DllImport(Lib)] internal static extern int tqmParticleInstantaneousOverlaySetSizeType(IntPtr h, int v);
        [DllImport(Lib)] internal static extern int tqmParticleInstantaneousOverlayGetScaleFactor(IntPtr h, out double v);
        [DllImport(Lib)] internal static extern int tqmParticleInstantaneousOverlaySetScaleFactor(IntPtr h, double v);
        [DllImport(Lib)] internal static extern int tqmParticleInstantaneousOverlayGetSelectedColorVariable(IntPtr h, out int v);
        [DllImport(Lib)] internal static extern int tqmParticleInstantaneousOverlaySelectColorVariable(IntPtr h, int v);
        [DllImport(Lib)] internal static extern int tqmParticleInstantaneousOverlayGetSelectedSizeVariable(IntPtr h, out int v);
        [DllImport(Lib)] internal static extern int tqmParticleInstantaneousOverlaySelectSizeVariable(IntPtr h, int v);
        [DllImport(Lib)] internal static extern int tqmParticleInstantaneousOverlayGetSelectedAngleVariable(IntPtr h, out int v);
        [DllImport(Lib)] internal static extern int tqmParticleInstantaneousOverlaySelectAngleVariable(IntPtr h, int v);
        [DllImport(Lib)] internal static extern int tqmParticleTrackOverlaySetCurrentTimeStep(IntPtr h, int step, out int ok);
        [DllImport(Lib)] internal static extern int tqmParticleTrackOverlayGetTrackStyle(IntPtr h, out IntPtr style);
        [DllImport(Lib)] internal static extern int tqmParticleTrackOverlaySetTrackLength(IntPtr h, int length, int tail);
        [DllImport(Lib)] internal static extern int tqmParticleTrackOverlayGetTrackLength(IntPtr h, out int length, out int tail);
    }

    // A particle part as the wrapper sees it: a view of an object that its
    // particle data own. Disposing a view only forgets the object.
    public abstract class ParticleView : IDisposable
    {
        private IntPtr _ptr;

        internal ParticleView(IntPtr ptr) { _ptr = ptr; }

        public void Dispose() { _ptr = IntPtr.Zero; }

        internal IntPtr CGet()
        {
            if (_ptr == IntPtr.Zero) throw new ObjectDisposedException(GetType().Name);
            return _ptr;
        }
    }

    public class ParticleData : IDisposable
    {
        private readonly NativeRef _tqParticleData;

        public ParticleData()
        {
            IntPtr h;
            Native.Check(Native.tqmParticleDataNew(out h), this);
            _tqParticleData = new NativeRef(h, true, Native.tqmParticleDataDelete);
        }

        // Takes over a native particle data object.
        public ParticleData(IntPtr data) : this(data, true) { }

        internal ParticleData(IntPtr data, bool owns)
        {
            _tqParticleData = new NativeRef(data, owns, Native.tqmParticleDataDelete);
        }

        ~ParticleData() { Dispose(false); }

        public void Dispose()
        {
            Dispose(true);
            GC.SuppressFinalize(this);
        }

        protected virtual void Dispose(bool disposing)
        {
            if (_tqParticleData != null) _tqParticleData.Release();
        }

        internal IntPtr GetInternalObject() { return _tqParticleData.Get(this); }
        // The native object, or zero for a view of nothing.
        internal IntPtr RawObject { get { return _tqParticleData.Raw; } }

        private int GetInt(Native.IntGetter get) { int v; Native.Check(get(GetInternalObject(), out v), this); return v; }

        // Reports go to the socket, also to the members a managed subclass replaces.
        public bool ReadData(string fileName, ProgressSocket pProgressSocket)
        {
            if (pProgressSocket == null) throw new ArgumentNullException("pProgressSocket");
            int ok;
            Native.Check(Native.tqmParticleDataReadData(GetInternalObject(), fileName, pProgressSocket.GetTqProgressSocket(), out ok), this);
            GC.KeepAlive(pProgressSocket);
            pProgressSocket.RethrowFailure();
            return ok != 0;
        }

        public string GetFileName() { return Native.Text(Native.tqmParticleDataGetFileName, GetInternalObject(), this); }
        public bool IsEmpty() { return GetInt(Native.tqmParticleDataIsEmpty) != 0; }
        public string GetMapProjection() { return Native.Text(Native.tqmParticleDataGetMapProjection, GetInternalObject(), this); }

        public void TransformToReferenceMapProjection(string refMapProj)
        {
            Native.Check(Native.tqmParticleDataTransformToReferenceMapProjection(GetInternalObject(), refMapProj), this);
        }

        public void TransformToLocalCoordinates(string refMapProj, double dLongitude, double dLatitude, double dOrientation, double dx, double dy)
        {
            Native.Check(Native.tqmParticleDataTransformToLocalCoordinates(GetInternalObject(), refMapProj, dLongitude, dLatitude, dOrientation, dx, dy), this);
        }

        public void SetUBGConversion(int bConvert) { Native.Check(Native.tqmParticleDataSetUBGConversion(GetInternalObject(), bConvert), this); }
        public int GetParticleClassCount() { return GetInt(Native.tqmParticleDataGetParticleClassCount); }

        // The class of number nClassID (1 ..); a view of nothing when there is none.
        public ParticleClass GetParticleClass(int nClassID)
        {
            IntPtr cls;
            Native.Check(Native.tqmParticleDataGetParticleClass(GetInternalObject(), nClassID, out cls), this);
            return new ParticleClass(cls, this);
        }

        public ulong GetParticleCount() { ulong v; Native.Check(Native.tqmParticleDataGetParticleCount(GetInternalObject(), out v), this); return v; }
        public int GetTimeStepCount() { return GetInt(Native.tqmParticleDataGetTimeStepCount); }
        public double GetTimeStepSize() { double v; Native.Check(Native.tqmParticleDataGetTimeStepSize(GetInternalObject(), out v), this); return v; }
    }

    public class ParticleClass : ParticleView
    {
        private readonly ParticleData _owner;  // keeps the data, and so the class, alive

        internal ParticleClass(IntPtr cls, ParticleData owner) : base(cls) { _owner = owner; }

        private int GetInt(Native.IntGetter get) { int v; Native.Check(get(CGet(), out v), _owner); return v; }
        private void SetInt(Native.IntSetter set, int value) { Native.Check(set(CGet(), value), _owner); }

        public int Id { get { return GetInt(Native.tqmParticleClassGetId); } set { SetInt(Native.tqmParticleClassSetId, value); } }

        public string Name
        {
            get { return Native.Text(Native.tqmParticleClassGetName, CGet(), _owner); }
            set { Native.Check(Native.tqmParticleClassSetName(CGet(), value), _owner); }
        }

        public int VariableCount { get { return GetInt(Native.tqmParticleClassGetVariableCount); } set { SetInt(Native.tqmParticleClassSetVariableCount, value); } }

        public ParticleVariable GetVariable(int nVariable)
        {
            IntPtr v;
            Native.Check(Native.tqmParticleClassGetVariable(CGet(), nVariable, out v), _owner);
            return new ParticleVariable(v, _owner);
        }

        public int VariableNameToIndex(string csName)
        {
            int index;
            Native.Check(Native.tqmParticleClassVariableNameToIndex(CGet(), csName, out index), _owner);
            return index;
        }

        public ulong ParticleCount { get { ulong v; Native.Check(Native.tqmParticleClassGetParticleCount(CGet(), out v), _owner); return v; } }

        public List<Particle> GetParticleVector()
        {
            ulong count = ParticleCount;
            List<Particle> particles = new List<Particle>((int)count);
            for (ulong i = 0; i < count; ++i)
            {
                IntPtr p;
                Native.Check(Native.tqmParticleClassGetParticleAt(CGet(), i, out p), _owner);
                particles.Add(new Particle(p, _owner));
            }
            return particles;
        }

        public Particle FindParticle(int nParticleID)
        {
            IntPtr p;
            Native.Check(Native.tqmParticleClassFindParticle(CGet(), nParticleID, out p), _owner);
            return new Particle(p, _owner);
        }

        public int TimeStepCount { set { SetInt(Native.tqmParticleClassSetTimeStepCount, value); } }
        public int CurrentTimeStep { get { return GetInt(Native.tqmParticleClassGetCurrentTimeStep); } set { SetInt(Native.tqmParticleClassSetCurrentTimeStep, value); } }
    }

    public class Particle : ParticleView
    {
        private readonly ParticleData _owner;

        internal Particle(IntPtr particle, ParticleData owner) : base(particle) { _owner = owner; }

        public int Id { get { int v; Native.Check(Native.tqmParticleGetId(CGet(), out v), _owner); return v; } }

        public void AllocateData(int nTimeSteps, int nVariables) { Native.Check(Native.tqmParticleAllocateData(CGet(), nTimeSteps, nVariables), _owner); }

        public double op_FunctionCall(int nTimeStep, int nVar)
        {
            double v;
            Native.Check(Native.tqmParticleGetValue(CGet(), nTimeStep, nVar, out v), _owner);
            return v;
        }

        public static double GetDeletedValue() { double v; Native.Check(Native.tqmParticleGetDeleteValue(out v), null); return v; }
        public static void SetDeletedValue(double dDelete) { Native.Check(Native.tqmParticleSetDeleteValue(dDelete), null); }
    }

    public class ParticleVariable : IDisposable
    {
        public enum ETextType { E_TEXT_CODE = 0, E_TEXT_NAME = 1, E_TEXT_ITEM = 2 }

        private readonly NativeRef _tqParticleVariable;
        private readonly ParticleData _owner;  // the data a view belongs to; null for an owned variable

        public ParticleVariable()
        {
            IntPtr h;
            Native.Check(Native.tqmParticleVariableNew(out h), this);
            _tqParticleVariable = new NativeRef(h, true, Native.tqmParticleVariableDelete);
        }

        internal ParticleVariable(IntPtr variable, ParticleData owner)
        {
            _tqParticleVariable = new NativeRef(variable, false, Native.tqmParticleVariableDelete);
            _owner = owner;
        }

        ~ParticleVariable() { Dispose(false); }

        public void Dispose()
        {
            Dispose(true);
            GC.SuppressFinalize(this);
        }

        protected virtual void Dispose(bool disposing)
        {
            if (_tqParticleVariable != null) _tqParticleVariable.Release();
        }

        private IntPtr CGet() { return _tqParticleVariable.Get(this); }
        private object Keep { get { return (object)_owner ?? this; } }
        private int GetInt(Native.IntGetter get) { int v; Native.Check(get(CGet(), out v), Keep); return v; }
        private void SetInt(Native.IntSetter set, int value) { Native.Check(set(CGet(), value), Keep); }

        public void SetText(ETextType nType, string csText) { Native.Check(Native.tqmParticleVariableSetText(CGet(), (int)nType, csText), Keep); }

        public string GetText(ETextType nType)
        {
            return Native.Text((IntPtr h, byte[] b, int n, out int needed) => Native.tqmParticleVariableGetText(h, (int)nType, b, n, out needed), CGet(), Keep);
        }

        public void SetQtyItem(int nQtyItem) { SetInt(Native.tqmParticleVariableSetQtyItem, nQtyItem); }
        public int GetQtyItem() { return GetInt(Native.tqmParticleVariableGetQtyItem); }
        public void SetQtyUnit(int nQtyUnit) { SetInt(Native.tqmParticleVariableSetQtyUnit, nQtyUnit); }
        public int GetQtyUnit() { return GetInt(Native.tqmParticleVariableGetQtyUnit); }
        public int GetQtyUserUnit() { return GetInt(Native.tqmParticleVariableGetQtyUserUnit); }
        public double GetMin() { double v; Native.Check(Native.tqmParticleVariableGetMin(CGet(), out v), Keep); return v; }
        public double GetMax() { double v; Native.Check(Native.tqmParticleVariableGetMax(CGet(), out v), Keep); return v; }
        public void ScanMinMax(double dValue) { Native.Check(Native.tqmParticleVariableScanMinMax(CGet(), dValue), Keep); }
        public void CreateUnitConverter() { Native.Check(Native.tqmParticleVariableCreateUnitConverter(CGet()), Keep); }
        public unsafe void Convert(double* val) { Native.Check(Native.tqmParticleVariableConvert(CGet(), val), Keep); }
    }

    [StructLayout(LayoutKind.Sequential)]
    internal struct ProgressCallbacks
    {
        internal ProgressSocket.Notify NotifyStart;
        internal ProgressSocket.Notify NotifyStop;
        internal ProgressSocket.NotifyCount NotifyNumberOfIterations;
        internal ProgressSocket.IterateCall Iterate;
        internal ProgressSocket.TextCall ModifyText;
    }

    // Receives the chart library's progress reports. The native socket calls
    // back into this object, so a subclass that replaces the members hears them;
    // the members of this class answer as the chart library's plain socket.
    public class ProgressSocket : IDisposable
    {
        internal delegate void Notify(IntPtr cookie);
        internal delegate void NotifyCount(IntPtr cookie, int n);
        internal delegate int IterateCall(IntPtr cookie, int n);
        internal delegate void TextCall(IntPtr cookie, IntPtr utf8);

        // Held for the life of the process: the native sockets call them.
        private static readonly Notify s_start = c => With(c, s => s.NotifyStart());
        private static readonly Notify s_stop = c => With(c, s => s.NotifyStop());
        private static readonly NotifyCount s_count = (c, n) => With(c, s => s.NotifyNumberOfIterations(n));
        // After a failure the operation is asked to stop.
        private static readonly IterateCall s_iterate = (c, n) =>
        {
            int answer = 1;
            With(c, s => answer = s.Iterate(n));
            ProgressSocket socket = GCHandle.FromIntPtr(c).Target as ProgressSocket;
            return socket != null && socket._failure != null ? 0 : answer;
        };
        private static readonly TextCall s_text = (c, t) => With(c, s => s.ModifyText(Utf8(t)));

        private readonly NativeRef _tqProgressSocket;
        private GCHandle _self;
        private Exception _failure;

        public ProgressSocket()
        {
            _self = GCHandle.Alloc(this, GCHandleType.Weak);
            ProgressCallbacks callbacks = new ProgressCallbacks
            {
                NotifyStart = s_start, NotifyStop = s_stop, NotifyNumberOfIterations = s_count, Iterate = s_iterate, ModifyText = s_text
            };
            IntPtr h;
            Native.Check(Native.tqmProgressSocketNew(ref callbacks, GCHandle.ToIntPtr(_self), out h), this);
            _tqProgressSocket = new NativeRef(h, true, Native.tqmProgressSocketDelete);
        }

        ~ProgressSocket() { Dispose(false); }

        public void Dispose()
        {
            Dispose(true);
            GC.SuppressFinalize(this);
        }

        protected virtual void Dispose(bool disposing)
        {
            if (_tqProgressSocket != null) _tqProgressSocket.Release();
            if (_self.IsAllocated) _self.Free();
        }

        internal IntPtr GetTqProgressSocket() { return _tqProgressSocket.Get(this); }

        // A failure of a replaced member cannot cross the chart library: it is
        // kept, the operation is asked to stop, and the failure is raised again
        // once the chart library has returned.
        private static void With(IntPtr cookie, Action<ProgressSocket> call)
        {
            ProgressSocket socket = GCHandle.FromIntPtr(cookie).Target as ProgressSocket;
            if (socket == null || socket._failure != null) return;
            try
            {
                call(socket);
            }
            catch (Exception e)
            {
                socket._failure = e;
            }
        }

        internal void RethrowFailure()
        {
            Exception failure = _failure;
            _failure = null;
            if (failure != null) throw new Exception("A progress member failed: " + failure.Message, failure);
        }

        private static string Utf8(IntPtr text)
        {
            if (text == IntPtr.Zero) return string.Empty;
            int n = 0;
            while (Marshal.ReadByte(text, n) != 0) ++n;
            byte[] bytes = new byte[n];
            Marshal.Copy(text, bytes, 0, n);
            return System.Text.Encoding.UTF8.GetString(bytes);
        }

        public virtual void NotifyStart() { Native.Check(Native.tqmProgressSocketBaseNotifyStart(GetTqProgressSocket()), this); }
        public virtual void NotifyStop() { Native.Check(Native.tqmProgressSocketBaseNotifyStop(GetTqProgressSocket()), this); }
        public virtual void NotifyNumberOfIterations(int nIterations) { Native.Check(Native.tqmProgressSocketBaseNotifyNumberOfIterations(GetTqProgressSocket(), nIterations), this); }

        public virtual int Iterate(int nIteration)
        {
            int answer;
            Native.Check(Native.tqmProgressSocketBaseIterate(GetTqProgressSocket(), nIteration, out answer), this);
            return answer;
        }

        public virtual void ModifyText(string text) { Native.Check(Native.tqmProgressSocketBaseModifyText(GetTqProgressSocket(), text), this); }
    }

    public class ParticleFileXmlNode : IDisposable
    {
        private readonly NativeRef _tqXmlNode;

        public ParticleFileXmlNode()
        {
            IntPtr h;
            Native.Check(Native.tqmXmlNodeNew(out h), this);
            _tqXmlNode = new NativeRef(h, true, Native.tqmXmlNodeDelete);
        }

        ~ParticleFileXmlNode() { Dispose(false); }

        public void Dispose()
        {
            Dispose(true);
            GC.SuppressFinalize(this);
        }

        protected virtual void Dispose(bool disposing)
        {
            if (_tqXmlNode != null) _tqXmlNode.Release();
        }
    }

    // What both particle overlays share. The data set last stays reachable
    // through the overlay, so it cannot be finalised while the overlay draws it.
    public abstract class ParticleOverlayBase : ZOverlay
    {
#pragma warning disable 414 // only kept reachable
        private ParticleData _data;
#pragma warning restore 414

        internal ParticleOverlayBase(IntPtr overlay) { SetupOwned(overlay); }

        public ParticleData SetData(ParticleData data)
        {
            IntPtr previous;
            IntPtr incoming = data == null ? IntPtr.Zero : data.GetInternalObject();
            Native.Check(Native.tqmParticleOverlaySetData(CGetOverlay(), incoming, out previous), this);
            GC.KeepAlive(data);
            _data = data;
            return new ParticleData(previous, false);
        }

        public bool SelectClassByNum(int nNum)
        {
            int ok;
            Native.Check(Native.tqmParticleOverlaySelectClassByNum(CGetOverlay(), nNum, out ok), this);
            return ok != 0;
        }

        public new void CreateAutoScaledRainbowPalette()
        {
            Native.Check(Native.tqmParticleOverlayCreateAutoScaledRainbowPalette(CGetOverlay()), this);
        }
    }

    public class ParticleInstantaneousOverlay : ParticleOverlayBase
    {
        public enum ParticleSizeType { E_FIXED_SIZE = 0, E_SCALABLE = 1, E_SIZE_BY_VARIABLE = 2 }

        public ParticleInstantaneousOverlay() : base(New()) { }

        private static IntPtr New()
        {
            IntPtr h;
            Native.Check(Native.tqmParticleInstantaneousOverlayNew(out h), null);
            return h;
        }

        public bool SetCurrentTimeStep(int nCurrentTimeStep)
        {
            int ok;
            Native.Check(Native.tqmParticleInstantaneousOverlaySetCurrentTimeStep(CGetOverlay(), nCurrentTimeStep, out ok), this);
            return ok != 0;
        }

        public PointPresentation GetParticleStyle()
        {
            IntPtr style;
            Native.Check(Native.tqmParticleInstantaneousOverlayGetParticleStyle(CGetOverlay(), out style), this);
            return new PointPresentation(style);
        }

        public void SetSizeType(ParticleSizeType nType) { SetInt(Native.tqmParticleInstantaneousOverlaySetSizeType, (int)nType); }

        public double ScaleFactor
        {
            get { double v; Native.Check(Native.tqmParticleInstantaneousOverlayGetScaleFactor(CGetOverlay(), out v), this); return v; }
            set { Native.Check(Native.tqmParticleInstantaneousOverlaySetScaleFactor(CGetOverlay(), value), this); }
        }

        public int SelectedColorVariable { get { return GetInt(Native.tqmParticleInstantaneousOverlayGetSelectedColorVariable); } set { SetInt(Native.tqmParticleInstantaneousOverlaySelectColorVariable, value); } }
        public int SelectedSizeVariable { get { return GetInt(Native.tqmParticleInstantaneousOverlayGetSelectedSizeVariable); } set { SetInt(Native.tqmParticleInstantaneousOverlaySelectSizeVariable, value); } }
        public int SelectedAngleVariable { get { return GetInt(Native.tqmParticleInstantaneousOverlayGetSelectedAngleVariable); } set { SetInt(Native.tqmParticleInstantaneousOverlaySelectAngleVariable, value); } }
    }

    public class ParticleTrackOverlay : ParticleOverlayBase
    {
        public enum TrackLength { E_TOTAL = 0, E_START_TO_CURRENT_TSTEP = 1, E_CURRENT_TSTEP_WITH_TAIL = 2 }

        public ParticleTrackOverlay() : base(New()) { }

        private static IntPtr New()
        {
            IntPtr h;
            Native.Check(Native.tqmParticleTrackOverlayNew(out h), null);
            return h;
        }

        public bool SetCurrentTimeStep(int nCurrentTimeStep)
        {
            int ok;
            Native.Check(Native.tqmParticleTrackOverlaySetCurrentTimeStep(CGetOverlay(), nCurrentTimeStep, out ok), this);
            return ok != 0;
        }

        public SegmentPresentation GetTrackStyle()
        {
            IntPtr style;
            Native.Check(Native.tqmParticleTrackOverlayGetTrackStyle(CGetOverlay(), out style), this);
            return new SegmentPresentation(style);
        }

        public void SetTrackLength(TrackLength nTrackLength, int nTailLength)
        {
            Native.Check(Native.tqmParticleTrackOverlaySetTrackLength(CGetOverlay(), (int)nTrackLength, nTailLength), this);
        }

        public void GetTrackLength(ref TrackLength nTrackLength, ref int nTailLength)
        {
            int length, tail;
            Native.Check(Native.tqmParticleTrackOverlayGetTrackLength(CGetOverlay(), out length, out tail), this);
            nTrackLength = (TrackLength)length;
            nTailLength = tail;
        }
    }
}
