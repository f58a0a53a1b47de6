#include <gtest/gtest.h>
#include <signal.h>
#include <sqlite3.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cmath>
#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

#include "MessageCapture.h"
#include "TqChart/foundation/TqPalette.h"
#include "TqChart/mapbase/TqImage.h"
#include "TqChart/particles/TqParticleOverlay.h"
#include "TqParticleFixtures.h"
#include "platform/core/MessageBox.h"
#include "platform/core/tests/TestTemp.h"
#include "platform/gdi/Wnd.h"
#include "trk/trkFileDriverDB/tests/DatabaseHolder.h"

namespace {

using namespace tqparticles;
using namespace trkdbhold;

const COLORREF kCanvas = RGB(200, 200, 200);
const COLORREF kRed = RGB(255, 0, 0), kGreen = RGB(0, 255, 0), kBlue = RGB(0, 0, 255);

// Depth classes up to 2.5, 4 and 6: at time step 3 particle 1 (2.25) is red,
// particle 2 (3.75) green and particle 3 (5.25) blue.
CTqPalette* DepthPalette() {
  auto* p = new CTqPalette;
  p->SetColorCount(3);
  const COLORREF colours[3] = {kRed, kGreen, kBlue};
  const float values[3] = {2.5f, 4.0f, 6.0f};
  for (int i = 0; i < 3; ++i) {
    (*p)[i] = colours[i];
    p->GetValues()[i] = values[i];
  }
  p->SetPaletteType(CTqPalette::LandWaterFixed);
  p->SetLandValue(1000);
  p->SetLandAbove(1);
  return p;
}

class HostWindow : public CWnd {
 public:
  HostWindow(int width, int height) {
    const RECT rect{0, 0, width, height};
    Create(nullptr, "chart host", WS_VISIBLE, rect, nullptr, 0);
  }
};

constexpr int kW = 800, kH = 400;

// The model's track in a chart laid out on a kW x kH canvas.
class ParticleScene : public ::testing::Test {
 protected:
  void SetUp() override {
    setenv("TQCHART_NO_REGISTRY", "1", 1);
    const std::string file = temp.file("scene.xml");
    WriteFile(file, TrackXml());
    ASSERT_EQ(data.ReadData(file.c_str(), nullptr), 1);
    chart.Create(&window, CTqChart::E_XY_PLOT, 0, -100, 400, 100, "x", "y", 0, 0);
    ASSERT_EQ(chart.IsCreated(), 1);
    ASSERT_TRUE(image.CreateNewBitmap(kW, kH, 24, 0));
    ASSERT_TRUE(dc.CreateCompatibleDC(nullptr));
    oldBitmap = dc.SelectObject(&image);
    chart.ComputeLayout();
    chart.OnSize(&dc, 0, kW, kH);
    Clear();
  }
  void TearDown() override { dc.SelectObject(oldBitmap); }
  void Clear() {
    const CRect all(0, 0, kW, kH);
    CBrush grey;
    grey.CreateSolidBrush(kCanvas);
    dc.FillRect(&all, &grey);
  }
  // The pixel showing world (x, y), dx pixels to the right.
  COLORREF At(double x, double y, int dx = 0) {
    int px = 0, py = 0;
    chart.GetPixels(x, y, &px, &py);
    return dc.GetPixel(px + dx, py);
  }
  // Whether any pixel within one of world (x, y) is drawn.
  bool Drawn(double x, double y) {
    int px = 0, py = 0;
    chart.GetPixels(x, y, &px, &py);
    for (int i = -1; i <= 1; ++i)
      for (int j = -1; j <= 1; ++j)
        if (dc.GetPixel(px + i, py + j) != kCanvas) return true;
    return false;
  }
  // A point of the path of particle p between time steps t and t + 1.
  bool PathDrawn(int p, int t) {
    const SValues a = Values(p, t), b = Values(p, t + 1);
    return Drawn((a.x + b.x) / 2, (a.y + b.y) / 2);
  }
  void Attach(CTqParticleOverlay& overlay) {
    overlay.SetParent(&chart);
    overlay.SetData(&data);
    ASSERT_EQ(overlay.SelectClassByName("Drifters"), 1);
  }

  TestTempDir temp;  // the test's files, removed after everything that reads them
  CTqParticleData data;
  HostWindow window{kW, kH};
  CTqChart chart;
  CTqImage image;
  CDC dc;
  CBitmap* oldBitmap = nullptr;
};

TEST_F(ParticleScene, ParticlesShowAtTheirPixelsColouredByAVariable) {
  CTqParticleInstantaneousOverlay overlay;
  Attach(overlay);
  delete overlay.SwapCurrentPalette(DepthPalette());
  ASSERT_EQ(overlay.SelectColorVariable(2), 1);
  ASSERT_EQ(overlay.SetCurrentTimeStep(3), 1);
  EXPECT_DOUBLE_EQ(overlay.GetZMin(), 1.5);
  overlay.Draw(&dc);
  const COLORREF expected[kParticles] = {kRed, kGreen, kBlue};
  for (int p = 1; p <= kParticles; ++p) EXPECT_EQ(At(Values(p, 3).x, Values(p, 3).y), expected[p - 1]) << p;
  // Positions of other time steps stay empty.
  EXPECT_EQ(At(Values(1, 0).x, Values(1, 0).y), kCanvas);

  // The same step sized by depth: the half-width is the depth in pixels of
  // the map scale, times the scale factor; between the half-widths of
  // particle 1 (2.25) and particle 3 (5.25) lies inside 3 only.
  Clear();
  overlay.SetSizeType(CTqParticleInstantaneousOverlay::E_SIZE_BY_VARIABLE);
  overlay.SetScaleFactor(2.0);
  ASSERT_EQ(overlay.SelectSizeVariable(2), 1);
  overlay.Draw(&dc);
  const int between = static_cast<int>(chart.WorldToPixels((2.25 + 5.25) / 2, 0) * 2.0);
  ASSERT_GT(between, 3);
  EXPECT_EQ(At(Values(1, 3).x, Values(1, 3).y, between), kCanvas);
  EXPECT_EQ(At(Values(3, 3).x, Values(3, 3).y, between), kBlue);

  // A particle whose colour value is missing is not drawn: particle 2 has no
  // depth at time step 1.
  Clear();
  ASSERT_EQ(overlay.SetCurrentTimeStep(1), 1);
  overlay.Draw(&dc);
  EXPECT_NE(At(Values(1, 1).x, Values(1, 1).y), kCanvas);
  EXPECT_EQ(At(Values(2, 1).x, Values(2, 1).y), kCanvas);
  EXPECT_EQ(overlay.SetCurrentTimeStep(kTimeSteps), 0);
}

TEST_F(ParticleScene, FilterByVariableRangeThinsTheSymbols) {
  CTqParticleInstantaneousOverlay overlay;
  Attach(overlay);
  delete overlay.SwapCurrentPalette(DepthPalette());
  overlay.SetCurrentTimeStep(3);
  CTqParticleFilter filter;
  filter.AddSubFilter(new CTqParticleFilter::CVariableFilter(100001, "Depth", 2,
                                                             CTqParticleFilter::CVariableFilter::E_GE, 3.0),
                      CTqParticleFilter::E_AND);
  filter.AddSubFilter(new CTqParticleFilter::CVariableFilter(100001, "Depth", 2,
                                                             CTqParticleFilter::CVariableFilter::E_LT, 5.0),
                      CTqParticleFilter::E_AND);
  // Applied to annotations only, every symbol is still drawn.
  overlay.SetFilter(filter, CTqParticleInstantaneousOverlay::E_FILTER_ANNOTATIONS);
  overlay.Draw(&dc);
  for (int p = 1; p <= kParticles; ++p) EXPECT_NE(At(Values(p, 3).x, Values(p, 3).y), kCanvas) << p;
  Clear();
  overlay.SetFilter(filter, CTqParticleInstantaneousOverlay::E_FILTER_ALL);
  overlay.Draw(&dc);
  EXPECT_EQ(At(Values(1, 3).x, Values(1, 3).y), kCanvas);
  EXPECT_EQ(At(Values(2, 3).x, Values(2, 3).y), kGreen);
  EXPECT_EQ(At(Values(3, 3).x, Values(3, 3).y), kCanvas);
  // A class the data does not have selects nothing and keeps the selection.
  EXPECT_EQ(overlay.SelectClassByName("Floats"), 0);
  EXPECT_EQ(overlay.SelectClassByNum(-1), 0);
  EXPECT_EQ(overlay.GetSelectedClassNum(), 0);
  EXPECT_EQ(overlay.GetQtyItem(3), 999);
  // Handing the data back clears the selection and marks the data invalid.
  EXPECT_EQ(overlay.SetData(nullptr), &data);
  EXPECT_EQ(overlay.IsDataValid(), 0);
  EXPECT_EQ(overlay.GetSelectedClassID(), -1);
  EXPECT_EQ(overlay.GetVariableCount(), 0);
}

TEST_F(ParticleScene, AnnotationsAndLastTimeSteps) {
  CTqParticleInstantaneousOverlay overlay;
  Attach(overlay);
  delete overlay.SwapCurrentPalette(DepthPalette());
  overlay.SetTimeStepsDisplayed(CTqParticleInstantaneousOverlay::E_LAST_N_TSTEPS, 2);
  overlay.SetCurrentTimeStep(3);
  overlay.SetAnnotationParameters(CTqParticleInstantaneousOverlay::E_LABEL_AND_VALUE, 1,
                                  CTqParticleInstantaneousOverlay::E_ALIGNED, CTqChart::E_TEXTLIST_CENTER, 0);
  overlay.SetAnnotations({{"Depth", 2, 0}, {"Id", 0, 2}});
  overlay.Draw(&dc);
  // Time steps 2 and 3 are drawn, 1 is not.
  EXPECT_NE(At(Values(1, 2).x, Values(1, 2).y), kCanvas);
  EXPECT_EQ(At(Values(1, 1).x, Values(1, 1).y), kCanvas);
  // Text was written to the right of particle 3 at time step 3.
  int px = 0, py = 0;
  chart.GetPixels(Values(3, 3).x, Values(3, 3).y, &px, &py);
  bool text = false;
  for (int dx = 8; dx < 80 && !text; ++dx)
    for (int dy = -20; dy <= 20 && !text; ++dy) text = dc.GetPixel(px + dx, py + dy) == RGB(0, 0, 0);
  EXPECT_TRUE(text);
}

TEST_F(ParticleScene, TracksWholeStartToCurrentAndTail) {
  CTqParticleTrackOverlay overlay;
  Attach(overlay);
  overlay.GetTrackStyle()->SetColor(RGB(0, 0, 0));
  const struct {
    CTqParticleTrackOverlay::ETrackLength length;
    int tail;
    int current;
    bool drawn[3];  // paths 0-1, 1-2 and 2-3 of particle 1
  } cases[] = {
      // A new overlay (tail, no current time step) has only time step 0: no line.
      {CTqParticleTrackOverlay::E_CURRENT_TSTEP_WITH_TAIL, 10, -1, {false, false, false}},
      {CTqParticleTrackOverlay::E_TOTAL, 10, -1, {true, true, true}},
      {CTqParticleTrackOverlay::E_START_TO_CURRENT_TSTEP, 10, 1, {true, false, false}},
      {CTqParticleTrackOverlay::E_START_TO_CURRENT_TSTEP, 10, 3, {true, true, true}},
      {CTqParticleTrackOverlay::E_CURRENT_TSTEP_WITH_TAIL, 2, 3, {false, false, true}},
      {CTqParticleTrackOverlay::E_CURRENT_TSTEP_WITH_TAIL, 3, 3, {false, true, true}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << "length " << c.length << " tail " << c.tail << " current "
                                    << c.current);
    Clear();
    overlay.SetTrackLength(c.length, c.tail);
    if (c.current >= 0) {
      ASSERT_EQ(overlay.SetCurrentTimeStep(c.current), 1);
    }
    overlay.Draw(&dc);
    for (int t = 0; t < 3; ++t) EXPECT_EQ(PathDrawn(1, t), c.drawn[t]) << t;
  }
  // Particle 3 appears at time step 2: its path starts there.
  Clear();
  overlay.SetTrackLength(CTqParticleTrackOverlay::E_TOTAL, 0);
  overlay.Draw(&dc);
  EXPECT_TRUE(PathDrawn(3, 2));
  CTqParticleTrackOverlay::ETrackLength length;
  int tail = 0;
  overlay.GetTrackLength(length, tail);
  EXPECT_EQ(tail, 3);
}

// A time selects the time step it falls in, counted from the start in
// continuous time: also for a track that starts before 30 December 1899,
// where day numbers count their days back and their time forward.
TEST(ParticleTime, ATimeSelectsItsTimeStepAlsoBefore1900) {
  struct Case {
    int year, month, day, hour, minute;
    int step;
  };
  const struct {
    const char* start;  // of the hourly steps
    std::vector<Case> cases;
  } tracks[] = {
      {"2026-06-01 00:00:00", {{2026, 5, 31, 23, 0, -1}, {2026, 6, 1, 1, 0, 1}, {2026, 6, 1, 2, 59, 2}}},
      {"1899-12-29 22:00:00",
       {{1899, 12, 29, 21, 0, -1},
        {1899, 12, 29, 22, 30, 0},
        {1899, 12, 29, 23, 0, 1},
        {1899, 12, 30, 0, 0, 2},
        {1899, 12, 30, 1, 59, 3},
        {1899, 12, 31, 0, 0, 3}}},
  };
  TestTempDir temp;
  for (const auto& track : tracks) {
    SCOPED_TRACE(track.start);
    // The model's hourly steps of 2026-06-01, moved to the start.
    std::string xml = TrackXml();
    CTqDateTime start;
    ASSERT_EQ(start.ParseDateTime(track.start), 1);
    for (int t = 0; t <= 3; ++t) {
      const std::string from = "2026-06-01 0" + std::to_string(t) + ":00:00";
      const std::string to((start + CTqDateTimeSpan(0, t, 0, 0, 0)).Format("%Y-%m-%d %H:%M:%S").GetString());
      for (size_t at = xml.find(from); at != std::string::npos; at = xml.find(from, at + to.size()))
        xml.replace(at, from.size(), to);
    }
    const std::string file = temp.file("time.xml");
    WriteFile(file, xml);
    CTqParticleData data;
    ASSERT_EQ(data.ReadData(file.c_str(), nullptr), 1);
    CTqParticleInstantaneousOverlay symbols;
    CTqParticleTrackOverlay paths;
    symbols.SetData(&data);
    paths.SetData(&data);
    for (const Case& c : track.cases) {
      const CTqDateTime time(c.year, c.month, c.day, c.hour, c.minute, 0, 0);
      SCOPED_TRACE(time.Format("%Y-%m-%d %H:%M").GetString());
      symbols.SetCurrentTime(time);
      paths.SetCurrentTime(time);
      EXPECT_EQ(symbols.GetCurrentTimeStep(), c.step);
      EXPECT_EQ(paths.GetCurrentTimeStep(), c.step);
    }
  }
}

// ---- a track database that cannot be read while the chart draws it ----

// The scene drawing the model's track database; every message box of the
// chart is caught.
class ParticleDatabaseScene : public ParticleScene {
 protected:
  void SetUp() override {
    ParticleScene::SetUp();
    file = temp.file("scene.track");
    ASSERT_EQ(WriteTrackDatabase(file), trkOK);
    // Ranges that need no value: reading the file reads no time step yet,
    // each is read when first drawn.
    ASSERT_NO_FATAL_FAILURE(
        Exec("UPDATE VARIABLES SET MinValue=-1000, MaxValue=1000 WHERE Code<>'Depth'; "
             "UPDATE VARIABLES SET MinValue=1.5, MaxValue=5.25 WHERE Code='Depth'"));
    previous = TqSetMessageBoxHandler(CaptureMessage);
    g_lastMessage.clear();
    g_messages = 0;
  }
  void TearDown() override {
    TqSetMessageBoxHandler(previous);
    ParticleScene::TearDown();
  }
  void Exec(const std::string& sql) {
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open_v2(file.c_str(), &db, SQLITE_OPEN_READWRITE, nullptr), SQLITE_OK);
    EXPECT_EQ(sqlite3_exec(db, sql.c_str(), nullptr, nullptr, nullptr), SQLITE_OK) << sql;
    sqlite3_close(db);
  }
  // Whether the symbols of every particle present at time step t are drawn
  // (true) or none of them (false).
  void ExpectParticlesDrawn(int t, bool drawn) {
    for (int p = 1; p <= kParticles; ++p) {
      if (Values(p, t).x == kMissing) continue;
      EXPECT_EQ(Drawn(Values(p, t).x, Values(p, t).y), drawn) << p << " at " << t;
    }
  }

  std::string file;
  TqMessageBoxHandler previous = nullptr;
};

// A time step whose values cannot be read from the file (its table moved
// away for the moment) is drawn without its particles and the failure is
// told once per drawing, with the library's message, also by a drawing whose
// calls open passes inside one another (one per time step inside the
// overlay's); after the first failure no other step is read in that drawing.
// The drawing calls never let the library's error out. Once the file reads
// again, the next drawing shows the step.
TEST_F(ParticleDatabaseScene, ATimeStepThatCannotBeReadIsDrawnWithoutItsParticlesAndTold) {
  ASSERT_EQ(data.ReadData(file.c_str(), nullptr), 1);
  CTqParticleInstantaneousOverlay symbols;
  Attach(symbols);
  ASSERT_EQ(symbols.SetCurrentTimeStep(3), 1);
  CTqParticleTrackOverlay tracks;
  Attach(tracks);
  tracks.GetTrackStyle()->SetColor(RGB(0, 0, 0));
  tracks.SetTrackLength(CTqParticleTrackOverlay::E_TOTAL, 0);
  CTqParticleInstantaneousOverlay lastSteps;
  Attach(lastSteps);
  lastSteps.SetTimeStepsDisplayed(CTqParticleInstantaneousOverlay::E_LAST_N_TSTEPS, 4);
  ASSERT_EQ(lastSteps.SetCurrentTimeStep(3), 1);
  ASSERT_NO_FATAL_FAILURE(Exec("ALTER TABLE PARTICLE_TIMESTEP_DATA_T1_C1 RENAME TO MOVED"));

  const struct {
    const char* name;
    std::function<void()> draw;
    const char* told;
  } drawings[] = {
      {"Draw", [&] { symbols.Draw(&dc); }, "Time step 3 could not be read"},
      {"DrawUsingSolidColor", [&] { symbols.DrawUsingSolidColor(&dc); }, "Time step 3 could not be read"},
      {"DrawAnnotations", [&] { symbols.DrawAnnotations(&dc); }, "Time step 3 could not be read"},
      {"track Draw", [&] { tracks.Draw(&dc); }, "Time steps 0 to 3 (4 of them) could not be read"},
      {"Draw of the last 4 steps", [&] { lastSteps.Draw(&dc); },
       "Time steps 0 to 3 (4 of them) could not be read"},
  };
  for (const auto& d : drawings) {
    SCOPED_TRACE(d.name);
    Clear();
    g_messages = 0;
    g_lastMessage.clear();
    EXPECT_NO_THROW(d.draw());
    EXPECT_EQ(g_messages, 1);
    EXPECT_NE(g_lastMessage.find("PARTICLE_TIMESTEP_DATA_T1_C1"), std::string::npos) << g_lastMessage;
    EXPECT_NE(g_lastMessage.find(d.told), std::string::npos) << g_lastMessage;
    ASSERT_NO_FATAL_FAILURE(ExpectParticlesDrawn(3, false));
  }
  // Outside a drawing the value itself is asked for: the library's error.
  const CTqParticle* particle = data.GetParticleClass(1)->GetParticleVector().front();
  EXPECT_ANY_THROW((*particle)(3, 2));

  ASSERT_NO_FATAL_FAILURE(Exec("ALTER TABLE MOVED RENAME TO PARTICLE_TIMESTEP_DATA_T1_C1"));
  Clear();
  g_messages = 0;
  symbols.Draw(&dc);
  ASSERT_NO_FATAL_FAILURE(ExpectParticlesDrawn(3, true));
  tracks.Draw(&dc);
  EXPECT_TRUE(PathDrawn(1, 0));
  EXPECT_TRUE(PathDrawn(3, 2));
  EXPECT_EQ(g_messages, 0) << g_lastMessage;
}

// A chart host as the guide writes it, beside a second program that holds
// the file past the library's wait (10 s): the read answers 0 and the
// library's message reaches the host's message box; the drawing of a time
// step not read yet draws it without its particles and tells it. Once the
// file is free the host reads and draws the step.
TEST_F(ParticleDatabaseScene, AHostBesideAProgramHoldingTheFileIsToldAndGoesOn) {
  pid_t holder = Hold(file, EHold::kExclusive);
  ASSERT_NE(holder, -1);
  int read = -1;
  EXPECT_NO_THROW(read = data.ReadData(file.c_str(), nullptr));
  Free(holder);
  EXPECT_EQ(read, 0);
  EXPECT_EQ(g_messages, 1);
  EXPECT_NE(g_lastMessage.find("in use by another program"), std::string::npos) << g_lastMessage;
  EXPECT_TRUE(data.GetFileName().IsEmpty());

  ASSERT_EQ(data.ReadData(file.c_str(), nullptr), 1);
  CTqParticleInstantaneousOverlay symbols;
  Attach(symbols);
  ASSERT_EQ(symbols.SetCurrentTimeStep(2), 1);
  holder = Hold(file, EHold::kExclusive);
  ASSERT_NE(holder, -1);
  g_messages = 0;
  g_lastMessage.clear();
  Clear();
  EXPECT_NO_THROW(symbols.Draw(&dc));
  Free(holder);
  EXPECT_EQ(g_messages, 1);
  EXPECT_NE(g_lastMessage.find("in use by another program"), std::string::npos) << g_lastMessage;
  EXPECT_NE(g_lastMessage.find("Time step 2 could not be read"), std::string::npos) << g_lastMessage;
  ASSERT_NO_FATAL_FAILURE(ExpectParticlesDrawn(2, false));

  Clear();
  g_messages = 0;
  symbols.Draw(&dc);
  ASSERT_NO_FATAL_FAILURE(ExpectParticlesDrawn(2, true));
  EXPECT_EQ(g_messages, 0) << g_lastMessage;
}

}  // namespace
