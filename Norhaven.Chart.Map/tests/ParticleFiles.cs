// A small particle track file as the particle-track library writes it: one
// class "Drifters" with x, y (projected metres) and Depth, three particles over
// four hourly time steps; particle p is at (100 p + 10 t, 50 + 5 t - 20 p) at
// step t, and particle 3 is released at step 2.
using System.IO;
using System.Text;

namespace NorhavenChartMapTests
{
    internal static class ParticleFiles
    {
        internal const int Particles = 3;
        internal const int TimeSteps = 4;

        internal static bool Present(int p, int t) { return !(p == 3 && t < 2); }
        internal static double X(int p, int t) { return 100.0 * p + 10.0 * t; }
        internal static double Y(int p, int t) { return 50.0 + 5.0 * t - 20.0 * p; }
        internal static double Depth(int p, int t) { return 1.5 * p + 0.25 * t; }

        internal static string Write(string folder, string name)
        {
            const string nl = "\r\n";
            StringBuilder s = new StringBuilder();
            s.Append("<?xml version=\"1.0\" encoding=\"US-ASCII\" ?><norhavendata xmlns:NorhavenParticleTrack=\"urn:x\">" + nl);
            s.Append("<DataAttributes>" + nl + "<TimeStepSeconds>3600</TimeStepSeconds>" + nl + "<Engine>test</Engine>" + nl);
            s.Append("<StartTime>2026-06-01 00:00:00</StartTime>" + nl + "<ExpectedEndTime>2026-06-01 03:00:00</ExpectedEndTime>" + nl);
            s.Append("<Projection></Projection>" + nl + "<ParticleClassDefinition>" + nl);
            s.Append("<ClassID>1</ClassID>" + nl + "<Name>Drifters</Name>" + nl + "<NrVariables>3</NrVariables>" + nl);
            string[,] vars = { { "x", "ITEM_PROJECTED_COORDINATE" }, { "y", "ITEM_PROJECTED_COORDINATE" }, { "Depth", "ITEM_WATER_DEPTH" } };
            for (int i = 0; i < 3; ++i)
                s.Append("<var>" + nl + "<code>" + vars[i, 0] + "</code>" + nl + "<Name>" + vars[i, 0] + " value</Name>" + nl +
                         "<QTYType>" + vars[i, 1] + "</QTYType>" + nl + "<QTYUnit>UNIT_METER</QTYUnit>" + nl + "</var>" + nl);
            s.Append("</ParticleClassDefinition>" + nl + "</DataAttributes>" + nl);
            for (int t = 0; t < TimeSteps; ++t)
            {
                s.Append("<TimeStep nr=\"" + t + "\">" + nl + "<DateTime>2026-06-01 0" + t + ":00:00</DateTime>" + nl);
                s.Append("<ParticleClass id=\"1\">" + nl);
                for (int p = 1; p <= Particles; ++p)
                {
                    if (!Present(p, t)) continue;
                    s.Append("<Particle Nr=\"" + p + "\">" + nl + "<Source ID=\"0\"/>" + nl);
                    s.Append("<x>" + X(p, t) + "</x>" + nl + "<y>" + Y(p, t) + "</y>" + nl + "<Depth>" + Depth(p, t) + "</Depth>" + nl);
                    s.Append("</Particle>" + nl);
                }
                s.Append("</ParticleClass>" + nl + "</TimeStep>" + nl);
            }
            s.Append("</norhavendata>");
            string path = Path.Combine(folder, name);
            File.WriteAllText(path, s.ToString(), Encoding.ASCII);
            return path;
        }
    }
}
