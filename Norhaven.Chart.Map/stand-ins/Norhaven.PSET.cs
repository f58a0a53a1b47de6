// The parameter-file assembly as far as the chart wrapper needs it: files
// loaded from disk, their sections, and a builder written to disk, each
// handing out the native handle that the chart library reads and writes.
using System;
using System.Runtime.InteropServices;

namespace Norhaven.PSET
{
    internal static class NativePset
    {
        private const string Lib = "pset2004";
        [DllImport(Lib)] internal static extern IntPtr psetLoadFile(string path, int reportErrors);
        [DllImport(Lib)] internal static extern void psetClose(IntPtr file);
        [DllImport(Lib)] internal static extern IntPtr psetTargetByNameNum(IntPtr file, string name, int instance);
        [DllImport(Lib)] internal static extern IntPtr psetSectionByNameNum(IntPtr node, string name, int instance);
        [DllImport(Lib)] internal static extern IntPtr psetCreateBuilder();
        [DllImport(Lib)] internal static extern void psetDeleteBuilder(IntPtr builder);
        [DllImport(Lib)] internal static extern int psetWriteFile(IntPtr builder, string path);
    }

    // A loaded parameter file; its sections are valid until it is disposed.
    public sealed class PSETFile : IDisposable
    {
        private IntPtr _file;

        private PSETFile(IntPtr file) { _file = file; }

        ~PSETFile() { Dispose(); }

        public static PSETFile Load(string path)
        {
            IntPtr file = NativePset.psetLoadFile(path, 0);
            if (file == IntPtr.Zero) throw new System.IO.IOException("Cannot read parameter file " + path);
            return new PSETFile(file);
        }

        // The file's top level as a section: what holds the top-level sections.
        public PSETSection Root
        {
            get
            {
                if (_file == IntPtr.Zero) throw new ObjectDisposedException("PSETFile");
                return new PSETSection(this, _file);
            }
        }

        // The top-level section of that name (instance counted from 1); null when there is none.
        public PSETSection GetSection(string name, int instance = 1)
        {
            if (_file == IntPtr.Zero) throw new ObjectDisposedException("PSETFile");
            IntPtr node = NativePset.psetTargetByNameNum(_file, name, instance);
            return node == IntPtr.Zero ? null : new PSETSection(this, node);
        }

        public void Dispose()
        {
            IntPtr file = _file;
            _file = IntPtr.Zero;
            if (file != IntPtr.Zero) NativePset.psetClose(file);
            GC.SuppressFinalize(this);
        }
    }

    public sealed class PSETSection
    {
        private readonly PSETFile _file;  // keeps the file, and so the node, alive
        private readonly IntPtr _node;

        internal PSETSection(PSETFile file, IntPtr node)
        {
            _file = file;
            _node = node;
        }

        public PSETSection GetSection(string name, int instance = 1)
        {
            IntPtr node = NativePset.psetSectionByNameNum(_node, name, instance);
            return node == IntPtr.Zero ? null : new PSETSection(_file, node);
        }

        public IntPtr GetInternalPsetNodePointer() { return _node; }
    }

    public sealed class PSETBuilder : IDisposable
    {
        private IntPtr _builder = NativePset.psetCreateBuilder();

        ~PSETBuilder() { Dispose(); }

        public IntPtr GetInternalHandlePointer()
        {
            if (_builder == IntPtr.Zero) throw new ObjectDisposedException("PSETBuilder");
            return _builder;
        }

        public void WriteFile(string path)
        {
            if (NativePset.psetWriteFile(GetInternalHandlePointer(), path) == 0)
                throw new System.IO.IOException("Cannot write parameter file " + path);
        }

        public void Dispose()
        {
            IntPtr builder = _builder;
            _builder = IntPtr.Zero;
            if (builder != IntPtr.Zero) NativePset.psetDeleteBuilder(builder);
            GC.SuppressFinalize(this);
        }
    }
}
