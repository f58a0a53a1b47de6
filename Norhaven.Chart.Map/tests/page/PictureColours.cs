// Checks a picture a host saved: its size, and that each given colour covers at
// least its number of pixels within a rectangle of it.
//   PictureColours <file> <width> <height> <x0> <y0> <x1> <y1> <RRGGBB=minimum>...
// The rectangle is [x0, x1) x [y0, y1). Prints the count of every colour and
// exits with 1 when the size differs or a colour falls short.
using System;
using System.Collections.Generic;
using System.Drawing;
using System.Globalization;

public static class PictureColours
{
    public static int Main(string[] args)
    {
        if (args.Length < 8)
        {
            Console.Error.WriteLine("usage: PictureColours <file> <width> <height> <x0> <y0> <x1> <y1> <RRGGBB=minimum>...");
            return 2;
        }
        int[] n = new int[6];
        for (int i = 0; i < 6; ++i) n[i] = int.Parse(args[i + 1], CultureInfo.InvariantCulture);
        var minimums = new Dictionary<int, int>();
        var counts = new Dictionary<int, int>();
        for (int i = 7; i < args.Length; ++i)
        {
            string[] pair = args[i].Split('=');
            int rgb = int.Parse(pair[0], NumberStyles.HexNumber, CultureInfo.InvariantCulture);
            minimums[rgb] = int.Parse(pair[1], CultureInfo.InvariantCulture);
            counts[rgb] = 0;
        }
        using (Bitmap picture = new Bitmap(args[0]))
        {
            if (picture.Width != n[0] || picture.Height != n[1])
            {
                Console.Error.WriteLine("{0} is {1} x {2}, not {3} x {4}", args[0], picture.Width, picture.Height, n[0], n[1]);
                return 1;
            }
            for (int y = n[3]; y < n[5]; ++y)
                for (int x = n[2]; x < n[4]; ++x)
                {
                    int rgb = picture.GetPixel(x, y).ToArgb() & 0xFFFFFF;
                    if (counts.ContainsKey(rgb)) ++counts[rgb];
                }
        }
        int status = 0;
        foreach (KeyValuePair<int, int> c in counts)
        {
            bool enough = c.Value >= minimums[c.Key];
            Console.WriteLine("{0:X6}: {1} pixels{2}", c.Key, c.Value, enough ? "" : ", too few");
            if (!enough) status = 1;
        }
        return status;
    }
}
