// A stand-in for the test runner in the watchdog's test: it takes its steps
// from the command line in turn, after the result file's path.
//   child:S          start a process that sleeps S seconds, as a test starts the model
//   partial          write a result file that lacks its closing tag
//   complete         write a complete result file
//   wait:MS          sleep
//   unload-blocked   unload a domain whose finalizer is blocked in native
//                    code, as the runner unloads the tests' domain: the
//                    runtime waits for that finalizer for good
//   thread-blocked   start a thread that stays blocked in native code, so
//                    that the runtime's shutdown waits for it once Main returns
//   exit:N           return N from Main
using System;
using System.Diagnostics;
using System.IO;
using System.Runtime.InteropServices;
using System.Threading;

static class HangAtExit
{
    static int Main(string[] args)
    {
        string result = args[0];
        for (int i = 1; i < args.Length; ++i)
        {
            string step = args[i];
            if (step.StartsWith("child:"))
            {
                Process.Start(new ProcessStartInfo("sleep", step.Substring(6)) { UseShellExecute = false });
            }
            else if (step == "partial")
            {
                File.WriteAllText(result, "<?xml version=\"1.0\"?>\n<test-results total=\"1\">\n");
            }
            else if (step == "complete")
            {
                File.WriteAllText(result, "<?xml version=\"1.0\"?>\n<test-results total=\"1\">\n</test-results>\n");
            }
            else if (step.StartsWith("wait:"))
            {
                Thread.Sleep(int.Parse(step.Substring(5)));
            }
            else if (step == "unload-blocked")
            {
                AppDomain tests = AppDomain.CreateDomain("tests");
                tests.DoCallBack(BlockedFinalizer.Block);
                AppDomain.Unload(tests);
            }
            else if (step == "thread-blocked")
            {
                new Thread(BlockInNative).Start();
            }
            else if (step.StartsWith("exit:"))
            {
                return int.Parse(step.Substring(5));
            }
            else
            {
                Console.Error.WriteLine("HangAtExit: unknown step " + step);
                return 2;
            }
        }
        return 0;
    }

    [DllImport("libc")]
    internal static extern int pause();

    // pause returns after every signal handled, and the runtime signals its
    // threads to suspend them.
    internal static void BlockInNative()
    {
        while (true)
            pause();
    }
}

class BlockedFinalizer
{
    static readonly ManualResetEvent finalizing = new ManualResetEvent(false);

    ~BlockedFinalizer()
    {
        finalizing.Set();
        HangAtExit.BlockInNative();
    }

    // Leaves an instance to the collector from a thread of its own, whose
    // stack holds no reference to it, and returns once its finalizer runs.
    internal static void Block()
    {
        Thread leaver = new Thread(() => new BlockedFinalizer());
        leaver.Start();
        leaver.Join();
        while (!finalizing.WaitOne(10))
            GC.Collect();
    }
}
