// Particle overlays into a 1920 x 1080 image: the 100,000 particles of one
// time step (palette-coloured squares), and the tracks of 10,000 particles
// over 100 time steps. Each is compared in the same run with its peer: the
// chart's own primitive called directly over precomputed positions (DrawPoint
// with one brush; DrawPolyLine per particle), which is the drawing the overlay
// cannot avoid; BM_Floor copies the image's bytes (memcpy).
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include "TqChart/frame/TqChart.h"
#include "TqChart/mapbase/TqImage.h"
#include "TqChart/particles/TqParticleOverlay.h"
#include "platform/gdi/DC.h"
#include "suite/qty/qty.h"
#include "bench/TqBenchMain.h"
#include "bench/TqBenchWindow.h"

namespace {

const int kWidth = 1920, kHeight = 1080;
const double kExtent = 10000.0;  // metres each way

// Falls back to an empty string when the look-up leaves the pointer null, because building a
// std::string from a null pointer is undefined behaviour.
std::string Ident(int item) {
  const char* text = nullptr;
  qtyGetItemTypeIdent(item, &text);
  return text ? text : "";
}

// A compressed XML track file of n particles over steps time steps that wander from random starts.
std::string WriteTrack(const char* name, int n, int steps) {
  const std::string path = (std::filesystem::temp_directory_path() / name).string();
  std::ofstream out(path, std::ios::binary);
  const char* unit = nullptr;
  qtyGetUnitIdent(1000, &unit);
  out << "<?xml version=\"1.0\" encoding=\"US-ASCII\" ?><norhavendata>\r\n<DataAttributes>\r\n"
      << "<TimeStepSeconds>600</TimeStepSeconds>\r\n<StartTime>2026-01-01 00:00:00</StartTime>\r\n"
      << "<ParticleClassDefinition>\r\n<ClassID>1</ClassID>\r\n<Name>Bench</Name>\r\n<NrVariables>3</"
         "NrVariables>\r\n";
  const char* codes[] = {"x", "y", "z"};
  // x and y share one item type and z has its own. All three variables are written with the same
  // unit text.
  const int items[] = {100183, 100183, 100001};
  for (int i = 0; i < 3; ++i)
    out << "<var>\r\n<code>" << codes[i] << "</code>\r\n<QTYType>" << Ident(items[i])
        << "</QTYType>\r\n<QTYUnit>" << (unit ? unit : "") << "</QTYUnit>\r\n</var>\r\n";
  out << "</ParticleClassDefinition>\r\n</DataAttributes>\r\n";
  // The fixed seed makes repeated runs of one build draw the same particles, so their figures can
  // be compared.
  std::mt19937 random(7);
  // A step moves a particle by up to 40 m along each axis. One step stays within the 500 m margin
  // that Scene adds around the area, but 100 steps can add up to 4000 m, so long tracks may leave
  // the chart.
  std::uniform_real_distribution<double> start(0.0, kExtent), step(-40.0, 40.0);
  std::vector<double> x(static_cast<size_t>(n)), y(static_cast<size_t>(n));
  for (int p = 0; p < n; ++p) {
    x[size_t(p)] = start(random);
    y[size_t(p)] = start(random);
  }
  char line[128];
  for (int t = 0; t < steps; ++t) {
    out << "<TimeStep nr=\"" << t << "\">\r\n<ParticleClass id=\"1\">\r\n";
    for (int p = 0; p < n; ++p) {
      // The position moves before it is written, so time step 0 already holds the random start
      // plus one shift.
      x[size_t(p)] += step(random);
      y[size_t(p)] += step(random);
      // Particle numbers start at 1, while time steps start at 0. The third value is the remainder
      // of x + y by 1000, e.g. x = 1234.5 and y = 900 give 134.5; it is negative when the sum is.
      // With six-digit particle numbers a line stays below 100 characters, so it fits the buffer.
      std::snprintf(line, sizeof line, "<Particle Nr=\"%d\"><![CDATA[%.8g, %.8g, %.8g]]></Particle>\r\n",
                    p + 1, x[size_t(p)], y[size_t(p)], std::fmod(x[size_t(p)] + y[size_t(p)], 1000.0));
      out << line;
    }
    out << "</ParticleClass>\r\n</TimeStep>\r\n";
  }
  out << "</norhavendata>";
  // The stream is closed when it goes out of scope on return, so the file is complete by the time
  // the caller opens it.
  return path;
}

// A chart laid out on a 1920 x 1080 image over the particles' area.
struct Scene {
  explicit Scene(const char* name, int n, int steps) {
    file = WriteTrack(name, n, steps);
    if (!data.ReadData(file.c_str(), nullptr)) std::fprintf(stderr, "cannot read %s\n", file.c_str());
    chart.Create(&window, CTqChart::E_XY_PLOT, -500, -500, kExtent + 500, kExtent + 500, "x", "y", 0, 0);
    image.CreateNewBitmap(kWidth, kHeight, 24, 0);
    dc.CreateCompatibleDC(nullptr);
    old = dc.SelectObject(&image);
    chart.ComputeLayout();
    chart.OnSize(&dc, 0, kWidth, kHeight);
  }
  ~Scene() {
    dc.SelectObject(old);
    std::filesystem::remove(file);
  }
  // Called inside the timed loops of the overlays and of their peers alike, so the cost of the
  // fill is in both sides of a comparison.
  void Clear() { dc.FillSolidRect(0, 0, kWidth, kHeight, RGB(255, 255, 255)); }

  std::string file;
  CTqParticleData data;
  TqBenchWindow window{kWidth, kHeight};
  CTqChart chart;
  CTqImage image;
  CDC dc;
  CBitmap* old = nullptr;
};

Scene& Particles() {
  // Built on the first call and then kept: the benchmark library may call a benchmark function
  // several times, and the overlay and its peer must draw the same data. Callers fetch it before
  // their timed loop, which keeps writing and reading the file out of the figures.
  static Scene* scene = new Scene("tq_bench_particles.xml", 100000, 1);
  return *scene;
}

Scene& Tracks() {
  static Scene* scene = new Scene("tq_bench_tracks.xml", 10000, 100);
  return *scene;
}

void BM_InstantaneousOverlay(benchmark::State& state) {
  Scene& s = Particles();
  CTqParticleInstantaneousOverlay overlay;
  overlay.SetParent(&s.chart);
  overlay.SetData(&s.data);
  // The track file defines one class, with ClassID 1. This call takes 0 where the peers'
  // GetParticleClass takes 1.
  overlay.SelectClassByNum(0);
  overlay.CreateAutoScaledRainbowPalette();
  overlay.SetCurrentTimeStep(0);
  for (auto _ : state) {
    s.Clear();
    overlay.Draw(&s.dc);
  }
  // The chart belongs to the shared scene and outlives this local overlay, so the overlay is
  // detached before it is destroyed.
  overlay.SetParent(nullptr);
  // 100000 repeats the particle count given in Particles(); change both together.
  state.SetItemsProcessed(state.iterations() * 100000);
}
BENCHMARK(BM_InstantaneousOverlay)->Unit(benchmark::kMillisecond);

// The peers: an overlay that draws positions read beforehand with the chart's
// primitives and one style.
class DirectOverlay : public CTqOverlay {
 public:
  void Draw(CDC* dc) override {
    if (points) {
      // The style is selected once around the loop, not per particle, and the previous one is put
      // back afterwards.
      SPointStyle* previous = SelectPointStyle(dc, &pointStyle);
      for (size_t i = 0; i < x.size(); ++i) DrawPoint(dc, x[i][0], y[i][0], 0.8f, CTqChartDef::E_SQUARE, 1);
      RestorePointStyle(dc, previous);
    } else {
      SLineStyle* previous = SelectLineStyle(dc, &lineStyle);
      for (size_t i = 0; i < x.size(); ++i)
        DrawPolyLine(dc, x[i].data(), y[i].data(), static_cast<int>(x[i].size()), -1e-35);
      RestoreLineStyle(dc, previous);
    }
  }
  bool points = true;
  // One entry per particle, in the same order in both. With points set, Draw reads the first value
  // of an entry; otherwise an entry is a whole track.
  std::vector<std::vector<double>> x, y;
  CTqPointPresentation pointStyle{
      CTqChartDef::E_SQUARE, 0.8f, CTqPointPresentation::EPointStyle(2), "", "", 0, 1};
  CTqSegmentPresentation lineStyle{0.4f, 0, "", "", RGB(0, 0, 0), 1};
};

void BM_PointsDirect(benchmark::State& state) {
  Scene& s = Particles();
  DirectOverlay direct;
  for (const CTqParticle* p : s.data.GetParticleClass(1)->GetParticleVector()) {
    double px, py;
    // A particle without coordinates at step 0 is left out, which is why the item count below uses
    // the size of direct.x.
    if (p->GetCoordinates(0, px, py)) {
      direct.x.push_back({px});
      direct.y.push_back({py});
    }
  }
  direct.SetParent(&s.chart);
  for (auto _ : state) {
    s.Clear();
    direct.Draw(&s.dc);
  }
  direct.SetParent(nullptr);
  state.SetItemsProcessed(state.iterations() * int64_t(direct.x.size()));
}
BENCHMARK(BM_PointsDirect)->Unit(benchmark::kMillisecond);

void BM_TrackOverlay(benchmark::State& state) {
  Scene& s = Tracks();
  CTqParticleTrackOverlay overlay;
  overlay.SetParent(&s.chart);
  overlay.SetData(&s.data);
  overlay.SelectClassByNum(0);
  // Black, like the peer's lineStyle.
  overlay.GetTrackStyle()->SetColor(RGB(0, 0, 0));
  overlay.SetTrackLength(CTqParticleTrackOverlay::E_TOTAL, 0);
  for (auto _ : state) {
    s.Clear();
    overlay.Draw(&s.dc);
  }
  overlay.SetParent(nullptr);
  // 10000 particles by 100 steps, as in Tracks(). The product is formed from the left, starting
  // with the 64-bit iteration count.
  state.SetItemsProcessed(state.iterations() * 10000 * 100);
}
BENCHMARK(BM_TrackOverlay)->Unit(benchmark::kMillisecond);

// The peer: one DrawPolyLine per particle over positions read beforehand.
void BM_PolylinesDirect(benchmark::State& state) {
  Scene& s = Tracks();
  DirectOverlay direct;
  direct.points = false;
  for (const CTqParticle* p : s.data.GetParticleClass(1)->GetParticleVector()) {
    std::vector<double> x(100), y(100);
    // The result needs no check here because WriteTrack writes all particles at each of the 100
    // steps.
    for (int t = 0; t < 100; ++t) p->GetCoordinates(t, x[size_t(t)], y[size_t(t)]);
    direct.x.push_back(std::move(x));
    direct.y.push_back(std::move(y));
  }
  direct.SetParent(&s.chart);
  for (auto _ : state) {
    s.Clear();
    direct.Draw(&s.dc);
  }
  direct.SetParent(nullptr);
  state.SetItemsProcessed(state.iterations() * 10000 * 100);
}
BENCHMARK(BM_PolylinesDirect)->Unit(benchmark::kMillisecond);

void BM_Floor(benchmark::State& state) {
  // Three bytes per pixel at 24 bits: 1920 x 1080 x 3 = 6,220,800 bytes. A row takes 5760 bytes, a
  // multiple of 4, so a bitmap with 4-byte row alignment needs no padding.
  const size_t bytes = size_t(kWidth) * kHeight * 3;
  std::vector<char> a(bytes, 1), b(bytes);
  for (auto _ : state) {
    std::memcpy(b.data(), a.data(), bytes);
    // Nothing else reads b, so without this the compiler could drop the copy.
    benchmark::DoNotOptimize(b.data());
  }
}
BENCHMARK(BM_Floor)->Unit(benchmark::kMillisecond);

}  // namespace

TQ_BENCH_MAIN()
