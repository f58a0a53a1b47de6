// Time-series files written step by step, opened again for editing, rewritten and appended.
#include "XfioTestUtil.h"

using namespace xfiotest;

namespace {

constexpr float kDelete = 1e-35f;

// A grd0 count file as the particle-track library makes it: n items of one float each on an
// equidistant calendar axis in seconds.
void CreateCountFile(const std::string& path, const std::vector<std::vector<float>>& steps) {
  ASSERT_EQ(grdInitSystem(), XFIO_OK);
  const int items = static_cast<int>(steps.front().size());
  GrdHeader* h = nullptr;
  ASSERT_EQ(grdHeaderCreate(1, "Particle Count", "", 1, items, 1, &h), XFIO_OK);
  ASSERT_EQ(grdSetDeleteValDouble(h, kDelete), XFIO_OK);
  ASSERT_EQ(grdSetDeleteValFloat(h, kDelete), XFIO_OK);
  ASSERT_EQ(grdSetDataType(h, 0), XFIO_OK);
  ASSERT_EQ(grdSetEqCalendarAxis(h, "2020-01-01", "00:00:00", 1400, 0.0, 600.0, 0), XFIO_OK);
  for (int i = 1; i <= items; ++i) {
    const std::string name = "Class " + std::to_string(i);
    ASSERT_EQ(grdSetItemInfo(h, grdItemD(h, i), 100000, name.c_str(), 1000, XFIO_FLOAT), XFIO_OK);
    ASSERT_EQ(grdSetItemAxisEqD0(grdItemD(h, i), 1000), XFIO_OK);
    ASSERT_EQ(grdSetItemValueType(grdItemD(h, i), i == 2 ? 3 : 0), XFIO_OK);
  }
  xfioFile* f = nullptr;
  ASSERT_EQ(grdFileCreate(path.c_str(), h, &f), XFIO_OK);
  for (const auto& step : steps)
    for (float v : step) ASSERT_EQ(grdWriteItemTimeStep(h, f, 0.0, &v), XFIO_OK);
  ASSERT_EQ(grdFileClose(h, &f), XFIO_OK);
  ASSERT_EQ(grdHeaderDestroy(&h), XFIO_OK);
}

std::vector<std::vector<float>> ReadAll(const std::string& path) {
  Reader r(path);
  std::vector<std::vector<float>> out;
  int steps = 0;
  grdGetEqCalendarAxis(r.header, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, &steps, nullptr);
  if (steps > 0) grdFindBlockDynamic(r.header, r.file);
  for (int s = 0; s < steps; ++s) {
    out.emplace_back();
    for (int i = 0; i < grdGetNoOfItems(r.header); ++i) {
      float v = 0;
      double t = 0;
      EXPECT_EQ(grdReadItemTimeStep(r.header, r.file, &t, &v), XFIO_OK);
      out.back().push_back(v);
    }
  }
  return out;
}

struct StatsOf {
  double minimum, maximum;
  int count;
};

StatsOf Stats(const std::string& path, int item) {
  Reader r(path);
  StatsOf s{0, 0, -1};
  EXPECT_EQ(grdGetItemStatsGlobal(grdItemD(r.header, item), &s.minimum, &s.maximum, &s.count), XFIO_OK);
  return s;
}

TEST(XfioTimeSeries, SequentialWritesCompleteOneStepPerRoundOfItems) {
  TempDir dir;
  const std::string path = dir.File("count.grd0");
  GrdHeader* h = nullptr;
  ASSERT_EQ(grdHeaderCreate(1, "Particle Count", "", 1, 2, 1, &h), XFIO_OK);
  ASSERT_EQ(grdSetEqCalendarAxis(h, "2020-01-01", "00:00:00", 1400, 0.0, 600.0, 0), XFIO_OK);
  for (int i = 1; i <= 2; ++i) ASSERT_EQ(grdSetItemAxisEqD0(grdItemD(h, i), 0), XFIO_OK);
  xfioFile* f = nullptr;
  ASSERT_EQ(grdFileCreate(path.c_str(), h, &f), XFIO_OK);
  const float values[] = {1, 2, 3};  // one and a half steps
  for (float v : values) ASSERT_EQ(grdWriteItemTimeStep(h, f, 0.0, &v), XFIO_OK);
  ASSERT_EQ(grdFileFlushTimeStep(h, f), XFIO_OK);
  {
    // A reader during writing sees the complete steps only, with their statistics.
    EXPECT_EQ(ReadAll(path), (std::vector<std::vector<float>>{{1, 2}}));
    const StatsOf s = Stats(path, 1);
    EXPECT_EQ(s.count, 1);
    EXPECT_EQ(s.maximum, 1);
  }
  const float last = 4;
  ASSERT_EQ(grdWriteItemTimeStep(h, f, 0.0, &last), XFIO_OK);
  ASSERT_EQ(grdFileClose(h, &f), XFIO_OK);
  EXPECT_EQ(f, nullptr);
  ASSERT_EQ(grdHeaderDestroy(&h), XFIO_OK);
  EXPECT_EQ(ReadAll(path), (std::vector<std::vector<float>>{{1, 2}, {3, 4}}));
  const StatsOf s = Stats(path, 2);
  EXPECT_EQ(s.minimum, 2);
  EXPECT_EQ(s.maximum, 4);
  EXPECT_EQ(s.count, 2);
}

TEST(XfioTimeSeries, SkipAndReadVisitItemsInOrderAcrossSteps) {
  TempDir dir;
  const std::string path = dir.File("skip.grd0");
  CreateCountFile(path, {{1, 2, 3}, {4, 5, 6}});
  Reader r(path);
  ASSERT_EQ(grdFindBlockDynamic(r.header, r.file), XFIO_OK);
  float v = 0;
  EXPECT_EQ(grdSkipItem(r.header, r.file), XFIO_OK);
  EXPECT_EQ(grdReadItemTimeStep(r.header, r.file, nullptr, &v), XFIO_OK);
  EXPECT_EQ(v, 2);
  EXPECT_EQ(grdSkipItem(r.header, r.file), XFIO_OK);
  EXPECT_EQ(grdReadItemTimeStep(r.header, r.file, nullptr, &v), XFIO_OK);  // next step, item 1
  EXPECT_EQ(v, 4);
  EXPECT_EQ(grdSkipItem(r.header, r.file), XFIO_OK);
  EXPECT_EQ(grdSkipItem(r.header, r.file), XFIO_OK);
  EXPECT_EQ(grdSkipItem(r.header, r.file), XFIO_ERR_END);
  EXPECT_EQ(grdReadItemTimeStep(r.header, r.file, nullptr, &v), XFIO_ERR_END);
  EXPECT_EQ(grdWriteItemTimeStep(r.header, r.file, 0.0, &v), XFIO_ERR_ARGUMENT) << "read-only";
}

TEST(XfioTimeSeries, EditRewritesStepsInPlaceAndRecomputesStatistics) {
  TempDir dir;
  const std::string path = dir.File("merge.grd0");
  const std::vector<std::vector<float>> before = {{5, kDelete}, {100, 2}, {7, 3}};
  const std::vector<std::vector<float>> after = {{6, 4}, {1, 3}, {8, 4}};
  CreateCountFile(path, before);
  {
    // The merge pattern: read a step, go back to it, write every item, read on with the next step.
    Reader r(path, true);
    ASSERT_TRUE(r.ok());
    EXPECT_EQ(grdGetFileType(r.header), 1);
    for (int s = 0; s < 3; ++s) {
      for (int i = 0; i < 2; ++i) {
        float v = 0;
        ASSERT_EQ(grdReadItemTimeStep(r.header, r.file, nullptr, &v), XFIO_OK);
        EXPECT_EQ(v, before[s][i]);
      }
      ASSERT_EQ(grdFindTimeStep(r.header, r.file, s), XFIO_OK);
      for (int i = 0; i < 2; ++i)
        ASSERT_EQ(grdWriteItemTimeStep(r.header, r.file, 0.0, &after[s][i]), XFIO_OK);
    }
  }
  EXPECT_EQ(ReadAll(path), after);
  // The old maximum 100 was overwritten: the statistics follow the data, not the history.
  const StatsOf s = Stats(path, 1);
  EXPECT_EQ(s.minimum, 1);
  EXPECT_EQ(s.maximum, 8);
  EXPECT_EQ(s.count, 3);
  // The delete value of item 2 was replaced by a value and now counts.
  EXPECT_EQ(Stats(path, 2).count, 3);
}

TEST(XfioTimeSeries, EditAppendsAfterTheLastStep) {
  TempDir dir;
  const std::string path = dir.File("append.grd0");
  CreateCountFile(path, {{1, 2}});
  {
    Reader r(path, true);
    ASSERT_EQ(grdFindTimeStep(r.header, r.file, 2), XFIO_ERR_ARGUMENT) << "beyond the end";
    ASSERT_EQ(grdFindTimeStep(r.header, r.file, 1), XFIO_OK);
    const float v[] = {-3, 9, 10, 11};
    for (const float& x : v) ASSERT_EQ(grdWriteItemTimeStep(r.header, r.file, 0.0, &x), XFIO_OK);
    int steps = 0;
    grdGetEqCalendarAxis(r.header, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, &steps, nullptr);
    EXPECT_EQ(steps, 3);
  }
  EXPECT_EQ(ReadAll(path), (std::vector<std::vector<float>>{{1, 2}, {-3, 9}, {10, 11}}));
  const StatsOf s = Stats(path, 1);
  EXPECT_EQ(s.minimum, -3);
  EXPECT_EQ(s.maximum, 10);
}

TEST(XfioTimeSeries, AnAbandonedPartialStepIsNotCounted) {
  TempDir dir;
  const std::string path = dir.File("partial.grd0");
  CreateCountFile(path, {{1, 2}});
  {
    Reader r(path, true);
    ASSERT_EQ(grdFindTimeStep(r.header, r.file, 1), XFIO_OK);
    const float big = 1000;
    ASSERT_EQ(grdWriteItemTimeStep(r.header, r.file, 0.0, &big), XFIO_OK);
  }
  EXPECT_EQ(ReadAll(path), (std::vector<std::vector<float>>{{1, 2}}));
  EXPECT_EQ(Stats(path, 1).maximum, 1) << "values of the unfinished step stay out of the statistics";
}

TEST(XfioTimeSeries, StatisticsSkipTheDeleteValue) {
  TempDir dir;
  const std::string path = dir.File("del.grd0");
  CreateCountFile(path, {{kDelete, kDelete}, {kDelete, 7}});
  const StatsOf none = Stats(path, 1);
  EXPECT_EQ(none.count, 0);
  EXPECT_EQ(none.minimum, kDelete);
  EXPECT_EQ(none.maximum, kDelete);
  const StatsOf one = Stats(path, 2);
  EXPECT_EQ(one.count, 1);
  EXPECT_EQ(one.minimum, 7);
}

TEST(XfioTimeSeries, ReadItemInfoAsTheTrackLibraryDoes) {
  TempDir dir;
  const std::string path = dir.File("info.grd0");
  CreateCountFile(path, {{1, 2}});
  Reader r(path, true);
  EXPECT_EQ(grdItemD(r.header, 0), nullptr);
  EXPECT_EQ(grdItemD(r.header, 3), nullptr);
  int32_t type = 999, unit = 0;
  const char *typeText = nullptr, *name = nullptr, *unitText = nullptr;
  int dataType = 1;
  ASSERT_EQ(grdGetItemInfo(grdItemD(r.header, 2), &type, &typeText, &name, &unit, &unitText, &dataType),
            XFIO_OK);
  EXPECT_EQ(type, 100000);
  EXPECT_STREQ(typeText, "Water Level");
  EXPECT_STREQ(name, "Class 2");
  EXPECT_EQ(unit, 1000);
  EXPECT_STREQ(unitText, "meter");
  EXPECT_EQ(dataType, XFIO_FLOAT);
  EXPECT_EQ(grdGetItemValueType(grdItemD(r.header, 1)), 0);
  EXPECT_EQ(grdGetItemValueType(grdItemD(r.header, 2)), 3);
}

// The span of a non-equidistant axis is the time of its last step: rewriting
// that step with a new time moves it, at once and in the closed file; another
// step's new time leaves it.
TEST(XfioTimeSeries, RewritingTheLastStepOfAnUnevenAxisMovesItsSpan) {
  const struct {
    const char* name;
    bool calendar;
    int step;
    double time, span;
  } cases[] = {
      {"later last step", false, 2, 40.0, 40.0},      {"earlier last step", false, 2, 20.0, 20.0},
      {"middle step", false, 1, 12.0, 25.0},          {"calendar, later last step", true, 2, 40.0, 40.0},
      {"calendar, middle step", true, 1, 12.0, 25.0},
  };
  auto span = [](GrdHeader* h, bool calendar) {
    double value = -1;
    int steps = 0;
    const int rc = calendar ? grdGetNeqCalendarAxis(h, nullptr, nullptr, nullptr, nullptr, nullptr, &value,
                                                    &steps, nullptr)
                            : grdGetNeqTimeAxis(h, nullptr, nullptr, nullptr, &value, &steps, nullptr);
    EXPECT_EQ(rc, XFIO_OK);
    EXPECT_EQ(steps, 3);
    return value;
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir dir;
    const std::string path = dir.File("uneven.grd0");
    GrdHeader* h = nullptr;
    ASSERT_EQ(grdHeaderCreate(1, "Uneven", "", 1, 2, 1, &h), XFIO_OK);
    ASSERT_EQ(c.calendar ? grdSetNeqCalendarAxis(h, "2020-01-01", "00:00:00", 1400, 0.0, 0)
                         : grdSetNeqTimeAxis(h, 1400, 0.0, 0),
              XFIO_OK);
    for (int i = 1; i <= 2; ++i) ASSERT_EQ(grdSetItemAxisEqD0(grdItemD(h, i), 0), XFIO_OK);
    xfioFile* f = nullptr;
    ASSERT_EQ(grdFileCreate(path.c_str(), h, &f), XFIO_OK);
    const double times[] = {0.0, 10.0, 25.0};
    for (double t : times) {
      const float v[2] = {float(t), float(t) + 1};
      ASSERT_EQ(grdWriteItemTimeStep(h, f, t, &v[0]), XFIO_OK);
      ASSERT_EQ(grdWriteItemTimeStep(h, f, t, &v[1]), XFIO_OK);
    }
    ASSERT_EQ(grdFileClose(h, &f), XFIO_OK);
    ASSERT_EQ(grdHeaderDestroy(&h), XFIO_OK);
    {
      Reader r(path, true);
      ASSERT_TRUE(r.ok());
      EXPECT_EQ(span(r.header, c.calendar), 25.0);
      ASSERT_EQ(grdFindTimeStep(r.header, r.file, c.step), XFIO_OK);
      const float v[2] = {7, 8};
      ASSERT_EQ(grdWriteItemTimeStep(r.header, r.file, c.time, &v[0]), XFIO_OK);
      ASSERT_EQ(grdWriteItemTimeStep(r.header, r.file, c.time, &v[1]), XFIO_OK);
      EXPECT_EQ(span(r.header, c.calendar), c.span) << "before closing";
    }
    Reader r(path);
    ASSERT_TRUE(r.ok());
    EXPECT_EQ(span(r.header, c.calendar), c.span) << "after closing";
    ASSERT_EQ(grdFindTimeStep(r.header, r.file, c.step), XFIO_OK);
    double t = -1;
    float v = 0;
    ASSERT_EQ(grdReadItemTimeStep(r.header, r.file, &t, &v), XFIO_OK);
    EXPECT_EQ(t, c.time);
    EXPECT_EQ(v, 7);
  }
}

}  // namespace
