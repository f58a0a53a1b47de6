// MyMap: the depths of a small basin on a grid, shaded in four classes with
// labelled isolines between them, saved as MyMap.png. The chart draws a bare
// map area; the title and the legend are the host's, drawn with System.Drawing.
using System;
using System.Drawing;
using System.Drawing.Imaging;
using Norhaven.Chart.Map;
using Norhaven.Generic.Velmora.QTY;

public static class MyMap
{
    // The classes of depth: up to 5 m, 10 m, 15 m and 20 m, light to dark.
    static readonly float[] ClassTops = { 5f, 10f, 15f, 20f };
    static readonly Color[] ClassColors = {
        Color.FromArgb(198, 219, 239), Color.FromArgb(107, 174, 214),
        Color.FromArgb(33, 113, 181), Color.FromArgb(8, 48, 107) };

    // 40 x 30 cells of 25 m: a basin 1000 m x 750 m, 20 m deep in the middle.
    static Grid2DOrthoNeqData MakeBasin()
    {
        const int columns = 40, rows = 30;
        const double cell = 25.0;
        float[] depth = new float[columns * rows];
        for (int k = 0; k < rows; ++k)
            for (int j = 0; j < columns; ++j)
            {
                double u = ((j + 0.5) * cell - 500.0) / 500.0, v = ((k + 0.5) * cell - 375.0) / 375.0;
                depth[k * columns + j] = (float)Math.Max(0.0, 20.0 * (1.0 - u * u - v * v));
            }
        Grid2DOrthoNeqData grid = new Grid2DOrthoNeqData();
        grid.CreateGridAndGeometry(columns, rows, qtyUnit.UNIT_METER, 0.0, 0.0, cell, cell, depth, false);
        return grid;
    }

    public static void Main()
    {
        Chart.Init();
        using (Chart chart = new Chart(400, 300))
        using (Grid2DOrthoNeqData grid = MakeBasin())
        using (Grid2DOrthoNeqOverlay overlay = new Grid2DOrthoNeqOverlay())
        using (TqRectangle area = new TqRectangle())
        {
            // The chart shows the grid's extent: 2.5 m a pixel.
            grid.GetDataArea(area);
            chart.SetDataArea(area);
            chart.SetView(area);

            // The palette belongs to the overlay once set.
            Palette palette = new Palette();
            palette.PaletteType = Palette.EPaletteType.Fixed;
            palette.ColorCount = ClassTops.Length;
            for (int i = 0; i < ClassTops.Length; ++i)
            {
                palette[i] = ClassColors[i];
                palette.SetValue(i, ClassTops[i]);
            }
            overlay.Palette = palette;
            overlay.ShadingType = MapOverlay.EShadingType.ShadedContour;
            // Isolines where the classes meet, labelled with their depth.
            overlay.EnableIsoline = true;
            overlay.IsolineType = MapOverlay.EIsolineType.IsolineSmooth;
            overlay.SetLineColor(MapOverlay.ELineType.Isoline, Color.Black);
            overlay.EnableIsolineLabel = true;
            overlay.SetIsolineLabelSlots(4, 3);

            overlay.SetGridData(grid);
            overlay.DataValid = true;
            chart.AddOverlay(overlay);

            using (Bitmap map = chart.DrawBitmap())
            using (Bitmap picture = new Bitmap(map.Width + 120, map.Height + 30))
            using (Graphics g = Graphics.FromImage(picture))
            using (Font font = new Font(FontFamily.GenericSansSerif, 9f))
            {
                g.Clear(Color.White);
                g.DrawString("Basin depth", font, Brushes.Black, 4, 6);
                g.DrawImage(map, 0, 30, map.Width, map.Height);
                DrawLegend(g, font, map.Width + 10, 40);
                picture.Save("MyMap.png", ImageFormat.Png);
            }
        }
        Console.WriteLine("wrote MyMap.png");
    }

    // One box per class with its range, deepest at the bottom.
    static void DrawLegend(Graphics g, Font font, int x, int y)
    {
        g.DrawString("Depth (m)", font, Brushes.Black, x, y);
        for (int i = 0; i < ClassTops.Length; ++i)
        {
            int top = y + 22 + 22 * i;
            using (SolidBrush brush = new SolidBrush(ClassColors[i]))
                g.FillRectangle(brush, x, top, 24, 16);
            g.DrawRectangle(Pens.Black, x, top, 24, 16);
            string range = (i == 0 ? 0f : ClassTops[i - 1]) + " to " + ClassTops[i];
            g.DrawString(range, font, Brushes.Black, x + 30, top + 1);
        }
    }
}
