// The particle scene: drifters released in a current field. The example
// writes a track database "drifters.track" through the particle-track
// library's C interface, as a model program would: one class "Drifters" with
// x, y (UTM zone 32 metres) and Speed (m/s), released from a line over twelve
// quarter-hours into an eddy carried by a steady drift. The track is written
// again in the library's export formats (KML, a text table, particle counts,
// statistics, grd0 files per particle), and the run is computed again in two
// parts whose grd0 files are joined. The chart reads the database back,
// places the particles on the grid of the current speed (the track's map
// coordinates become grid cells) and draws them twice: the particles of the
// last time step coloured by speed, and their tracks with tails over the
// whole run.
#include <cmath>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "DemoScene.h"
#include "TqChart/foundation/datetime/TqDateTime.h"
#include "TqChart/foundation/datetime/TqDateTimeSpan.h"
#include "TqChart/frame/TqChart.h"
#include "TqChart/frame/TqCoordinateSystem.h"
#include "TqChart/geo/TqColorLegendOverlay.h"
#include "TqChart/grids/Tq2DOrthoGridData.h"
#include "TqChart/grids/Tq2DOrthoGridOverlay.h"
#include "TqChart/particles/TqParticleOverlay.h"
#include "suite/TqCart/TqCartography.h"
#include "suite/xfio/xfio.h"
#include "trk/trkC/trkC.h"

namespace {

using namespace tqdemo;

constexpr int kCellsJ = 48, kCellsK = 32;
constexpr double kCell = 100.0;  // metres
constexpr int kDrifters = 40;
constexpr int kSteps = 48;
constexpr double kStepSeconds = 900.0;
const char* const kStart = "2026-06-01 00:00:00";  // the first time step
const char* const kProjection = "UTM-32";
// Format ids of the particle-track library's drivers.
constexpr int kTrackDatabase = 2;
constexpr int kKml = 3;
constexpr int kTextTable = 10;
constexpr int kCountTable = 11;
constexpr int kGrd0PerParticle = 14;
constexpr int kStatistics = 15;
// Detail ids of the C interface: of a track, of a class and of a variable.
constexpr int kEngineName = 0x10C00001;           // text
constexpr int kProjectionText = 0x10C0000A;       // text
constexpr int kStartTime = 0x10040008;            // text, "YYYY-MM-DD HH:MM:SS"
constexpr int kStepLength = 0x10200006;           // double, seconds
constexpr int kExpectedSteps = 0x10200007;        // int
constexpr int kClassName = 0x08C00001;            // text
constexpr int kVariableCode = 0x04C0000D;         // text
constexpr int kVariableDescription = 0x04C0000E;  // text
constexpr int kVariableItem = 0x04200007;         // int, an item code of the units library
constexpr int kVariableUnit = 0x04200008;         // int, a unit code of the units library
// Item and unit codes of the units library (tables in suite/qty/README.md,
// installed beside suite/qty/qty.h).
constexpr int kProjectedCoordinate = 100183, kMeter = 1000;
constexpr int kCurrentSpeed = 100002, kMeterPerSecond = 2000;

// The grid's lower-left cell centre lies at 9 E, 55 N; its axes are the projection's.
void GridOrigin(double& x, double& y) {
  CTqCartography grid(kProjection, 9.0, 55.0, 0.0);
  grid.Xy2Proj(0.0, 0.0, &x, &y);
}

// The current at a point in cell coordinates: an eddy around the centre of
// the grid plus a drift to the east, in m/s.
void Current(double j, double k, double& u, double& v) {
  const double cj = 22.0, ck = 16.0, r0 = 8.0;
  const double dj = j - cj, dk = k - ck;
  const double strength = 0.25 * std::exp(-(dj * dj + dk * dk) / (2 * r0 * r0));
  u = 0.05 - strength * dk / r0;
  v = strength * dj / r0;
}

bool WriteSpeedGrid(const std::string& path) {
  grdInitSystem();
  GrdHeader* header = nullptr;
  if (grdHeaderCreate(2, "tqdemo current", "tqdemo", 1, 1, 1, &header) != 0 || !header) return false;
  grdSetDeleteValFloat(header, -1e-35f);
  grdSetGeoInfoUTMProj(header, kProjection, 9.0, 55.0, 0.0);
  grdSetEqTimeAxis(header, 1400, 0, 3600, 0);
  grdSetItemInfo(header, grdItemD(header, 1), 100002, "Current speed", 2000, XFIO_FLOAT);
  grdSetItemAxisEqD2(grdItemD(header, 1), 1000, kCellsJ, kCellsK, 0, 0, kCell, kCell);
  std::vector<float> values(static_cast<size_t>(kCellsJ) * kCellsK);
  for (int k = 0; k < kCellsK; ++k)
    for (int j = 0; j < kCellsJ; ++j) {
      double u, v;
      Current(j, k, u, v);
      values[static_cast<size_t>(k) * kCellsJ + j] = static_cast<float>(std::hypot(u, v));
    }
  xfioFile* file = nullptr;
  bool ok = grdFileCreate(path.c_str(), header, &file) == 0 && file;
  if (ok) ok = grdWriteItemTimeStep(header, file, 0.0, values.data()) == 0;
  if (file) grdFileClose(header, &file);
  grdHeaderDestroy(&header);
  return ok;
}

// Sets a text detail of a variable: the interface takes a text with its length.
int SetText(void* variable, int id, const char* text) {
  return trkSetClassVariableDetail(variable, id, static_cast<int>(std::strlen(text)),
                                   const_cast<char*>(text));
}

// Drifters released in pairs every quarter-hour from a line across the
// inflow, moved with the current in small substeps: the drifters numbered
// first to last (a part of the run), all by default.
bool WriteDrifters(CSceneOutput& output, const std::string& path, int first = 1, int last = kDrifters) {
  void* file = nullptr;
  int rc = trkCreateFile(path.c_str(), static_cast<int>(path.size()), kTrackDatabase, 0, &file);
  if (rc != trkOK) {
    output.Fail("trkCreateFile failed with " + std::to_string(rc));
    return false;
  }
  // The first failure and where in the library it arose.
  int location = 0;
  auto ok = [&](int code) {
    if (rc == trkOK && code != trkOK) {
      rc = code;
      location = trkGetLastErrorLocation();
    }
    return rc == trkOK;
  };
  void* track = nullptr;
  int trackNo = 0, classNo = 0;
  void* drifters = nullptr;
  ok(trkAddTrack(file, &track, &trackNo));
  // The engine's name, the projection, the start time (else the track starts
  // on 1899-12-30) and the time-step length in seconds.
  const char* engine = "tqdemo";
  ok(trkSetTrackDetail(track, kEngineName, static_cast<int>(std::strlen(engine)), const_cast<char*>(engine)));
  ok(trkSetTrackDetail(track, kProjectionText, static_cast<int>(std::strlen(kProjection)),
                       const_cast<char*>(kProjection)));
  ok(trkSetTrackDetail(track, kStartTime, static_cast<int>(std::strlen(kStart)), const_cast<char*>(kStart)));
  double length = kStepSeconds;
  ok(trkSetTrackDetail(track, kStepLength, 0, &length));
  // The track keeps room for the expected number of time steps.
  int expected = kSteps;
  ok(trkSetTrackDetail(track, kExpectedSteps, 0, &expected));
  // A class, numbered by the track, and its name (texts go with their length).
  ok(trkAddParticleClass(track, &drifters, &classNo));
  const char* className = "Drifters";
  ok(trkSetParticleClassDetail(drifters, kClassName, static_cast<int>(std::strlen(className)), className));
  // The positions are coded "x" and "y": the KML and statistics drivers find
  // them by these codes. The chart takes the first two variables as x and y.
  const struct {
    const char *code, *description;
    int item, unit;
  } variables[] = {{"x", "Easting", kProjectedCoordinate, kMeter},
                   {"y", "Northing", kProjectedCoordinate, kMeter},
                   {"Speed", "Current speed", kCurrentSpeed, kMeterPerSecond}};
  for (const auto& v : variables) {
    void* variable = nullptr;
    int index = 0, item = v.item, unit = v.unit;
    ok(trkAddClassVariable(drifters, &variable, &index));
    ok(SetText(variable, kVariableCode, v.code));
    ok(SetText(variable, kVariableDescription, v.description));
    ok(trkSetClassVariableDetail(variable, kVariableItem, 0, &item));
    ok(trkSetClassVariableDetail(variable, kVariableUnit, 0, &unit));
  }
  ok(trkPrepareDataAccess(track));
  double x0 = 0, y0 = 0;
  GridOrigin(x0, y0);
  std::vector<double> j(kDrifters), k(kDrifters);
  for (int p = 0; p < kDrifters; ++p) {
    j[static_cast<size_t>(p)] = 3.0;
    k[static_cast<size_t>(p)] = 6.0 + 20.0 * (p % 2 == 0 ? p : kDrifters - p) / kDrifters;
  }
  for (int t = 0; t < kSteps && rc == trkOK; ++t) {
    char time[32];
    std::snprintf(time, sizeof time, "2026-06-01 %02d:%02d:00", t / 4, 15 * (t % 4));
    // The time step's number, which the text exports show, counts from 0.
    int index = -1;
    ok(trkAddTimestep(track, time, t, &index));
    for (int p = 0; p < kDrifters && rc == trkOK; ++p) {
      if (p / 2 > t) continue;                      // not yet released
      if (p + 1 < first || p + 1 > last) continue;  // another part's drifter
      double& pj = j[static_cast<size_t>(p)];
      double& pk = k[static_cast<size_t>(p)];
      double u = 0, v = 0;
      if (p / 2 < t)
        for (int s = 0; s < 10; ++s) {
          Current(pj, pk, u, v);
          pj += u * kStepSeconds / 10 / kCell;
          pk += v * kStepSeconds / 10 / kCell;
        }
      if (pj > kCellsJ - 1) continue;  // left the grid
      Current(pj, pk, u, v);
      int pid = 0;
      double values[3] = {x0 + pj * kCell, y0 + pk * kCell, std::hypot(u, v)};
      ok(trkAddParticle(track, classNo, static_cast<unsigned>(p + 1), 0, &pid));
      ok(trkSetParticleTimestepValues(track, classNo, pid, index, 0, values));
    }
    ok(trkFinaliseTimestep(track));
  }
  ok(trkSaveTrack(track));
  if (track) trkRelaseTrack(&track);
  trkReleaseFile(&file);
  if (rc != trkOK) {
    char buffer[256] = {};
    char* text = buffer;
    trkGetErrorMessage(rc, sizeof buffer, &text);
    output.Fail("writing the drifters failed: " + std::to_string(rc) + " (" + buffer + ") at " +
                std::to_string(location));
  }
  return rc == trkOK;
}

// The database's track written again in another format: a new file of that
// format takes the track over through a merge, and its driver writes it out.
// Answers trkOK or the first failing status.
int ExportTrack(const std::string& database, const std::string& path, int format) {
  void* source = nullptr;
  void* sourceTrack = nullptr;
  void* target = nullptr;
  void* track = nullptr;
  int trackNo = 0;
  int rc = trkOpenFile(database.c_str(), int(database.size()), kTrackDatabase, 1, 0, &source);
  if (rc == trkOK) rc = trkOpenTrack(source, 1, &sourceTrack);
  if (rc == trkOK) rc = trkCreateFile(path.c_str(), int(path.size()), format, 0, &target);
  if (rc == trkOK) rc = trkAddTrack(target, &track, &trackNo);
  if (rc == trkOK) rc = trkMergeTracks(&track, &sourceTrack, nullptr);
  if (rc == trkOK) rc = trkSaveTrack(track);
  // Releasing the track closes its file: the statistics and the grd0 files
  // per particle are written then.
  if (track) {
    const int released = trkRelaseTrack(&track);
    if (rc == trkOK) rc = released;
  }
  if (target) trkReleaseFile(&target);
  if (sourceTrack) trkRelaseTrack(&sourceTrack);
  if (source) trkReleaseFile(&source);
  return rc;
}

// Exports the track and reports the file, or the failure with the library's text.
void Export(CSceneOutput& output, const std::string& database, const std::filesystem::path& path,
            int format) {
  const int rc = ExportTrack(database, path.string(), format);
  if (rc != trkOK) {
    char buffer[256] = {};
    char* text = buffer;
    trkGetErrorMessage(rc, sizeof buffer, &text);
    output.Fail("exporting " + path.string() + " failed: " + std::to_string(rc) + " (" + buffer + ")");
  }
  output.Report(rc == trkOK, path);
}

void ExportDrifters(CSceneOutput& output, const std::string& database) {
  const struct {
    const char* file;
    int format;
  } exports[] = {{"drifters.kml", kKml},
                 {"drifters-table.txt", kTextTable},
                 {"drifters-counts.txt", kCountTable},
                 {"drifters-statistics.txt", kStatistics}};
  for (const auto& e : exports) Export(output, database, output.Path(e.file), e.format);
  // One grd0 file per particle, beside a count file, in a folder of their own.
  const auto folder = output.Path("drifters-grd0");
  std::error_code ignored;
  std::filesystem::remove_all(folder, ignored);
  std::filesystem::create_directories(folder, ignored);
  const auto counts = folder / "drifters.grd0";
  const int rc = ExportTrack(database, counts.string(), kGrd0PerParticle);
  if (rc != trkOK) {
    char buffer[256] = {};
    char* text = buffer;
    trkGetErrorMessage(rc, sizeof buffer, &text);
    output.Fail("exporting " + counts.string() + " failed: " + std::to_string(rc) + " (" + buffer + ")");
  }
  output.Report(rc == trkOK, counts);
}

// Joins the grd0 exports of the partial runs of one run (their count files
// named as the joined one with "_p1", "_p2" ... before ".grd0", in its folder)
// into the joined count file and one file per particle. Answers trkOK or the
// first failing status.
int JoinPartialRuns(const std::string& joined, const std::vector<std::string>& parts) {
  // The joined count file, 0, the format, 0: nothing to prepare for this
  // format, it answers trkOK.
  int rc = trkInitMergeFiles(joined.c_str(), 0, kGrd0PerParticle, 0);
  // Counts are added into a joined count file that exists: the first part's
  // count file is copied to it (kind 2), each further part's added (kind 1).
  for (size_t i = 0; rc == trkOK && i < parts.size(); ++i)
    rc = trkMergeFiles(joined.c_str(), 0, parts[i].c_str(), 0, kGrd0PerParticle, i == 0 ? 2 : 1);
  // One file per particle from the parts' particle files; the last argument
  // 1 removes the parts joined (0 keeps them).
  if (rc == trkOK) rc = trkFinaliseMergeFiles(joined.c_str(), 0, kGrd0PerParticle, 0, 1);
  return rc;
}

// The run computed again in two parts, the first and the second half of the
// drifters, each part's track exported as grd0 files per particle, then
// joined: a count file and one file per particle, as the whole run's export.
void JoinDrifterParts(CSceneOutput& output) {
  const auto folder = output.Path("drifters-parts");
  std::error_code ignored;
  std::filesystem::remove_all(folder, ignored);
  std::filesystem::create_directories(folder, ignored);
  std::vector<std::string> parts;
  for (int part = 1; part <= 2; ++part) {
    const std::string name = "drifters_p" + std::to_string(part);
    const auto track = folder / (name + ".track");
    if (!WriteDrifters(output, track.string(), 1 + (part - 1) * kDrifters / 2, part * kDrifters / 2)) return;
    Export(output, track.string(), folder / (name + ".grd0"), kGrd0PerParticle);
    parts.push_back((folder / (name + ".grd0")).string());
  }
  const auto joined = folder / "drifters.grd0";
  const int rc = JoinPartialRuns(joined.string(), parts);
  if (rc != trkOK) {
    char buffer[256] = {};
    char* text = buffer;
    trkGetErrorMessage(rc, sizeof buffer, &text);
    output.Fail("joining the parts into " + joined.string() + " failed: " + std::to_string(rc) + " (" +
                buffer + ")");
  }
  output.Report(rc == trkOK, joined);
}

void ParticleScene(CSceneOutput& output) {
  const auto gridFile = output.Path("current.grd2");
  output.Report(WriteSpeedGrid(gridFile.string()), gridFile);
  const auto trackFile = output.Path("drifters.track");
  if (!WriteDrifters(output, trackFile.string())) return;
  output.Report(true, trackFile);
  ExportDrifters(output, trackFile.string());
  JoinDrifterParts(output);

  CTq2DOrthoGridData grid;
  if (!grid.ReadDynamicItem(gridFile.c_str(), 1, 0)) return output.Fail("cannot read " + gridFile.string());
  // The chart reads the track file; its map coordinates become grid cells.
  CTqParticleData particles;
  if (!particles.ReadData(trackFile.c_str(), nullptr))
    return output.Fail("cannot read " + trackFile.string());
  particles.TransformToLocalCoordinates(kProjection, 9.0, 55.0, 0.0, kCell, kCell);

  CDemoWindow window;
  CTqChart chart;
  chart.Create(&window, CTqChart::E_XY_PLOT, -0.5, -0.5, kCellsJ - 0.5, kCellsK - 0.5, CString(""),
               CString(""), 0, 0);
  if (!chart.IsCreated()) return output.Fail("the chart library did not start");
  // The title says which time step the drifters show: the track's time of its last step.
  const CTqDateTime shown =
      particles.GetStartTime() + CTqDateTimeSpan((kSteps - 1) * particles.GetTimeStepSize() / 86400.0);
  const CString when = shown.Format("%Y-%m-%d %H:%M");
  const auto title = [&](const char* tracks) {
    CString text;
    text.Format("Drifters at %s (time step %d of %d), %s", when.GetString(), kSteps, kSteps, tracks);
    chart.SetTitle(text);
  };
  title("tracks of the last two hours");
  chart.SetDrawTitle(1);
  chart.SetFrame(1);
  // The cells are square: a map at one scale on both axes.
  chart.GetActiveCoordinateSystem()->SetAspectRatio(CTqCoordinateSystem::E_FIXED_ASPECT, 1.0);
  auto* gridOverlay = new CTq2DOrthoGridOverlay();
  chart.AddOverlay(gridOverlay);
  gridOverlay->SetGridData(&grid);
  // The axes in kilometres from the grid origin (cells times the grid spacing):
  // the grid is in metres (qty unit 1000), the axes show kilometres (1001).
  chart.SetSpatialDataUnits(1000, 1000);
  chart.SetSpatialDisplayUnits(1001, 1001);
  gridOverlay->UpdateAxisLabels(1);
  SetAxisTitles(chart, "Distance east", "Distance north");
  gridOverlay->SetShadingType(CTqIMapOverlay::BoxContour);
  // Fixed class limits at round values for both shadings. The current is the ground: five classes
  // of 0.04 m/s, from a mid blue for the fastest (the colours go from the highest class down)
  // through pale green to a near white for the slowest, each far enough from its neighbours that
  // an area is matched to its legend row at a glance, and all light enough that the drifters'
  // warm and dark colours, the grey tracks and the drifters' black frames keep their contrast on
  // every class. The eddy's fastest ring passes 0.2 m/s: the highest class reads "Above 0.16".
  COLORREF ground[5] = {RGB(84, 150, 210), RGB(122, 190, 222), RGB(160, 214, 200), RGB(212, 236, 196),
                        RGB(250, 250, 240)};
  gridOverlay->CreatePalette(ground, 5, 5, 0, 0.0, 0.2);
  gridOverlay->GetCurrentPalette()->SetTitle("Current speed (m/s)");
  OpenTopClass(gridOverlay->GetCurrentPalette(), 1.0f);

  // Tracks with a tail of eight quarter-hours behind the last time step.
  auto* tracks = new CTqParticleTrackOverlay();
  chart.AddOverlay(tracks);
  tracks->SetData(&particles);
  tracks->SelectClassByName("Drifters");
  // Mid grey and thin: where the whole run's tracks cross and crowd, each still shows.
  tracks->GetTrackStyle()->SetColor(RGB(110, 110, 110));
  tracks->GetTrackStyle()->SetThicknessIn_mm(0.15f);
  tracks->SetTrackLength(CTqParticleTrackOverlay::E_CURRENT_TSTEP_WITH_TAIL, 8);
  tracks->SetCurrentTimeStep(kSteps - 1);

  // The particles of the last time step, coloured by their speed.
  auto* drifters = new CTqParticleInstantaneousOverlay();
  chart.AddOverlay(drifters);
  drifters->SetData(&particles);
  drifters->SelectClassByName("Drifters");
  drifters->SelectColorVariable(2);
  // Strong warm and dark colours, fast to slow, none of them a blue of the ground.
  COLORREF speedColours[6] = {RGB(30, 30, 30),  RGB(120, 40, 170), RGB(200, 0, 150),
                              RGB(230, 40, 30), RGB(255, 140, 0),  RGB(255, 215, 0)};
  drifters->CreatePalette(speedColours, 6, 6, 0, 0.05, 0.2);
  drifters->GetCurrentPalette()->SetTitle("Drifter speed (m/s)");
  drifters->GetCurrentPalette()->ShowTopmostValue(1);
  drifters->GetParticleStyle()->SetColor(RGB(0, 0, 0));
  drifters->SetCurrentTimeStep(kSteps - 1);
  // One legend per shading, stacked on the right: the drifters' colours, then
  // the background's. They share the band, which grows to the wider of them.
  for (CTqZOverlay* shaded : {static_cast<CTqZOverlay*>(drifters), static_cast<CTqZOverlay*>(gridOverlay)}) {
    auto* legend = new CTqColorLegendOverlay(nullptr, "Legend", CTqAttachedOverlay::E_RECT_RIGHT_OF);
    legend->SetPalette(shaded->GetCurrentPalette());
    legend->SetDrawDeleteValue(0);
    legend->SetStackAttachedOverlays(1);
    legend->LimitResizeTo(CTqAttachedOverlay::E_RESIZE_GROW);
    chart.AddOverlay(legend);
    legend->SetDataValid(1);
  }

  const auto tailsPng = output.Path("particles.png");
  output.Report(WritePng(chart, tailsPng), tailsPng);
  // The whole run, every track from its release.
  tracks->SetTrackLength(CTqParticleTrackOverlay::E_TOTAL, 0);
  title("tracks since release");
  const auto wholePng = output.Path("particles-whole.png");
  output.Report(WritePng(chart, wholePng), wholePng);
  // The chart deletes its overlays; they let go of the data first.
  tracks->SetData(nullptr);
  drifters->SetData(nullptr);
  gridOverlay->SetGridData(nullptr);
}

}  // namespace

TQ_DEMO_SCENE("particles", 70, ParticleScene);
