// Files of every kind written through the library and read back.
#include <cstring>
#include <functional>

#include "XfioTestUtil.h"

using namespace xfiotest;

namespace {

// ---- 2-D grids: equidistant (5), non-equidistant (6) and curvilinear (12) ----

constexpr int kJ = 3, kK = 2;
const double kNeqX[kJ + 1] = {0.0, 1.0, 3.0, 6.0};
const double kNeqY[kK + 1] = {10.0, 10.5, 12.0};

void CurvilinearNodes(std::vector<double>* X, std::vector<double>* Y) {
  for (int k = 0; k <= kK; ++k)
    for (int j = 0; j <= kJ; ++j) {
      X->push_back(j + 0.1 * k);  // sheared, so X and Y differ per node
      Y->push_back(k * 2.0 - 0.05 * j);
    }
}

struct GridCase {
  const char* name;
  int axisType;
  std::function<int(GrdItem*)> setAxis;
  std::function<void(GrdItem*)> checkAxis;
};

const GridCase kGridCases[] = {
    {"equidistant", XFIO_AXIS_EQ_D2,
     [](GrdItem* it) { return grdSetItemAxisEqD2(it, 1000, kJ, kK, 100.0f, 200.0f, 25.0f, 50.0f); },
     [](GrdItem* it) {
       int32_t unit = 0;
       int J = 0, K = 0;
       float x0, y0, dx, dy;
       ASSERT_EQ(grdGetItemAxisEqD2(it, &unit, nullptr, &J, &K, &x0, &y0, &dx, &dy), XFIO_OK);
       EXPECT_EQ(unit, 1000);
       EXPECT_EQ(J, kJ);
       EXPECT_EQ(K, kK);
       EXPECT_FLOAT_EQ(x0, 100.0f);
       EXPECT_FLOAT_EQ(y0, 200.0f);
       EXPECT_FLOAT_EQ(dx, 25.0f);
       EXPECT_FLOAT_EQ(dy, 50.0f);
     }},
    {"non-equidistant", XFIO_AXIS_NEQ,
     [](GrdItem* it) { return grdSetItemAxisNeqD2(it, 1000, kJ, kK, kNeqX, kNeqY); },
     [](GrdItem* it) {
       int J = 0, K = 0;
       const double *x = nullptr, *y = nullptr;
       ASSERT_EQ(grdGetItemAxisNeqD2(it, nullptr, nullptr, &J, &K, &x, &y), XFIO_OK);
       ASSERT_EQ(J, kJ);
       ASSERT_EQ(K, kK);
       EXPECT_EQ(std::vector<double>(x, x + J + 1), std::vector<double>(kNeqX, kNeqX + kJ + 1));
       EXPECT_EQ(std::vector<double>(y, y + K + 1), std::vector<double>(kNeqY, kNeqY + kK + 1));
       // A 2-D coordinate axis is not a 1-D one.
       EXPECT_EQ(grdGetItemAxisNeqD1(it, nullptr, nullptr, nullptr, nullptr), XFIO_ERR_MISMATCH);
     }},
    {"curvilinear", XFIO_AXIS_CURVILINEAR_D2,
     [](GrdItem* it) {
       std::vector<double> X, Y;
       CurvilinearNodes(&X, &Y);
       return grdSetItemAxisCurveLinearD2(it, 1000, kJ, kK, X.data(), Y.data());
     },
     [](GrdItem* it) {
       int J = 0, K = 0;
       const double *X = nullptr, *Y = nullptr;
       ASSERT_EQ(grdGetItemAxisCurveLinearD2(it, nullptr, nullptr, &J, &K, &X, &Y), XFIO_OK);
       std::vector<double> eX, eY;
       CurvilinearNodes(&eX, &eY);
       EXPECT_EQ(std::vector<double>(X, X + eX.size()), eX);
       EXPECT_EQ(std::vector<double>(Y, Y + eY.size()), eY);
       // Node (j, k) sits at k (J + 1) + j.
       EXPECT_DOUBLE_EQ(X[2 * (J + 1) + 1], 1.2);
     }},
};

TEST(XfioGrid, RoundTripOfEveryAxisTypeWithItemsAndTimeSteps) {
  for (const GridCase& c : kGridCases) {
    SCOPED_TRACE(c.name);
    TempDir dir;
    const std::string path = dir.File("grid.grd2");
    GrdHeader* h = nullptr;
    ASSERT_EQ(grdHeaderCreate(2, "Grid", "tests", 7, 2, 1, &h), XFIO_OK);
    ASSERT_EQ(grdSetDeleteValFloat(h, -99.0f), XFIO_OK);
    ASSERT_EQ(grdSetGeoInfoUTMProj(h, "UTM-32", 9.5, 54.25, 12.5), XFIO_OK);
    ASSERT_EQ(grdSetEqCalendarAxis(h, "2020-01-02", "03:04:05", 1400, 0.0, 1800.0, 0), XFIO_OK);
    const char* names[] = {"Depth", "Speed"};
    for (int i = 1; i <= 2; ++i) {
      ASSERT_EQ(grdSetItemInfo(h, grdItemD(h, i), 100000, names[i - 1], 1000, XFIO_FLOAT), XFIO_OK);
      ASSERT_EQ(c.setAxis(grdItemD(h, i)), XFIO_OK);
    }
    xfioFile* f = nullptr;
    ASSERT_EQ(grdFileCreate(path.c_str(), h, &f), XFIO_OK) << grdGetLastErrorText();
    WriteFixtureSteps(h, f, 3);
    ASSERT_EQ(grdFileClose(h, &f), XFIO_OK);
    ASSERT_EQ(grdHeaderDestroy(&h), XFIO_OK);
    EXPECT_EQ(h, nullptr);

    Reader r(path);
    ASSERT_TRUE(r.ok());
    EXPECT_EQ(grdEnablePlugin(r.header, r.file), XFIO_OK);
    EXPECT_EQ(grdGetFileType(r.header), 2);
    EXPECT_STREQ(grdGetFileTitle(r.header), "Grid");
    EXPECT_STREQ(grdGetAppTitle(r.header), "tests");
    EXPECT_EQ(grdGetAppVersionNo(r.header), 7);
    EXPECT_EQ(grdGetNoOfItems(r.header), 2);
    EXPECT_EQ(grdGetDeleteValFloat(r.header), -99.0f);
    EXPECT_EQ(grdGetGeoInfoType(r.header), 1);
    const char* proj = nullptr;
    double x = 0, y = 0, o = 0;
    ASSERT_EQ(grdGetGeoInfoUTMProj(r.header, &proj, &x, &y, &o), XFIO_OK);
    EXPECT_STREQ(proj, "UTM-32");
    EXPECT_EQ(x, 9.5);
    EXPECT_EQ(y, 54.25);
    EXPECT_EQ(o, 12.5);

    for (int i = 1; i <= 2; ++i) {
      GrdItem* item = grdItemD(r.header, i);
      ASSERT_NE(item, nullptr);
      EXPECT_EQ(grdGetItemAxisType(item), c.axisType);
      c.checkAxis(item);
      EXPECT_EQ(grdGetItemElements(item), kJ * kK);
      const char* name = nullptr;
      int32_t type = 0;
      int dataType = 0;
      ASSERT_EQ(grdGetItemInfo(item, &type, nullptr, &name, nullptr, nullptr, &dataType), XFIO_OK);
      EXPECT_STREQ(name, names[i - 1]);
      EXPECT_EQ(type, 100000);
      EXPECT_EQ(dataType, XFIO_FLOAT);
      double mn = 0, mx = 0;
      int count = 0;
      ASSERT_EQ(grdGetItemStatsGlobal(item, &mn, &mx, &count), XFIO_OK);
      EXPECT_EQ(mn, FixtureValue(i - 1, 0, 0));
      EXPECT_EQ(mx, FixtureValue(i - 1, 2, kJ * kK - 1));
      EXPECT_EQ(count, 3 * kJ * kK);
    }
    EXPECT_EQ(grdGetItemAxisType(grdItemD(r.header, 3)), 0) << "no item 3";

    // Random access: the last step first, then an earlier one, each straight from its offset.
    for (int step : {2, 0, 1}) {
      ASSERT_EQ(grdFindItemDynamic(r.header, r.file, step, 2), XFIO_OK);
      std::vector<float> v(kJ * kK);
      double time = -1;
      ASSERT_EQ(grdReadItemTimeStep(r.header, r.file, &time, v.data()), XFIO_OK);
      EXPECT_EQ(time, 1800.0 * step);
      for (int e = 0; e < kJ * kK; ++e)
        ASSERT_EQ(v[e], FixtureValue(1, step, e)) << "step " << step << " e " << e;
    }
  }
}

// ---- Time axes ----

struct TimeAxisCase {
  int type;
  std::function<int(GrdHeader*)> set;
  const char* date;  // expected, "" for the relative axes
  double stepOrSpan;
};

TEST(XfioTimeAxis, EachTypeReportsItsStepsAndTimes) {
  const std::vector<double> times = {0.0, 1.5, 4.0, 10.0};
  const TimeAxisCase cases[] = {
      {XFIO_TIME_EQ, [](GrdHeader* h) { return grdSetEqTimeAxis(h, 1402, 5.0, 2.0, 0); }, "", 2.0},
      {XFIO_TIME_NEQ, [](GrdHeader* h) { return grdSetNeqTimeAxis(h, 1402, 5.0, 0); }, "", 10.0},
      {XFIO_TIME_EQ_CALENDAR,
       [](GrdHeader* h) { return grdSetEqCalendarAxis(h, "1999-12-31", "23:00:00", 1402, 5.0, 2.0, 0); },
       "1999-12-31", 2.0},
      {XFIO_TIME_NEQ_CALENDAR,
       [](GrdHeader* h) { return grdSetNeqCalendarAxis(h, "1999-12-31", "23:00:00", 1402, 5.0, 0); },
       "1999-12-31", 10.0},
  };
  for (const TimeAxisCase& c : cases) {
    SCOPED_TRACE(c.type);
    TempDir dir;
    const std::string path = dir.File("ts.grd0");
    GrdHeader* h = nullptr;
    ASSERT_EQ(grdHeaderCreate(1, "TS", "", 1, 2, 1, &h), XFIO_OK);
    ASSERT_EQ(c.set(h), XFIO_OK);
    for (int i = 1; i <= 2; ++i) ASSERT_EQ(grdSetItemAxisEqD0(grdItemD(h, i), 0), XFIO_OK);
    xfioFile* f = nullptr;
    ASSERT_EQ(grdFileCreate(path.c_str(), h, &f), XFIO_OK);
    WriteFixtureSteps(h, f, 4, times);
    grdFileClose(h, &f);
    grdHeaderDestroy(&h);

    Reader r(path);
    ASSERT_TRUE(r.ok());
    ASSERT_EQ(grdGetTimeAxisType(r.header), c.type);
    const char *date = nullptr, *time = nullptr;
    int32_t unit = 0;
    double start = 0, stepOrSpan = 0;
    int steps = 0, first = -1;
    int rc = XFIO_ERR_ARGUMENT;
    switch (c.type) {
      case XFIO_TIME_EQ:
        rc = grdGetEqTimeAxis(r.header, &unit, nullptr, &start, &stepOrSpan, &steps, &first);
        break;
      case XFIO_TIME_NEQ:
        rc = grdGetNeqTimeAxis(r.header, &unit, nullptr, &start, &stepOrSpan, &steps, &first);
        break;
      case XFIO_TIME_EQ_CALENDAR:
        rc =
            grdGetEqCalendarAxis(r.header, &date, &time, &unit, nullptr, &start, &stepOrSpan, &steps, &first);
        break;
      case XFIO_TIME_NEQ_CALENDAR:
        rc = grdGetNeqCalendarAxis(r.header, &date, &time, &unit, nullptr, &start, &stepOrSpan, &steps,
                                   &first);
        break;
    }
    ASSERT_EQ(rc, XFIO_OK);
    EXPECT_EQ(unit, 1402);
    EXPECT_EQ(start, 5.0);
    EXPECT_EQ(stepOrSpan, c.stepOrSpan);
    EXPECT_EQ(steps, 4);
    EXPECT_EQ(first, 0);
    if (*c.date) {
      EXPECT_STREQ(date, c.date);
      EXPECT_STREQ(time, "23:00:00");
    }
    // Another type's getter refuses; only the count is asked for, as the readers do.
    const int other = c.type == XFIO_TIME_EQ ? XFIO_TIME_NEQ : XFIO_TIME_EQ;
    EXPECT_EQ(other == XFIO_TIME_EQ
                  ? grdGetEqTimeAxis(r.header, nullptr, nullptr, nullptr, nullptr, &steps, nullptr)
                  : grdGetNeqTimeAxis(r.header, nullptr, nullptr, nullptr, nullptr, &steps, nullptr),
              XFIO_ERR_MISMATCH);

    const bool equidistant = c.type == XFIO_TIME_EQ || c.type == XFIO_TIME_EQ_CALENDAR;
    ASSERT_EQ(grdFindTimeStep(r.header, r.file, 3), XFIO_OK);
    float v = 0;
    double t = -1;
    ASSERT_EQ(grdReadItemTimeStep(r.header, r.file, &t, &v), XFIO_OK);
    EXPECT_EQ(t, equidistant ? 6.0 : 10.0);
    EXPECT_EQ(v, FixtureValue(0, 3, 0));
  }
}

TEST(XfioTimeAxis, CalendarAxisNeedsDateAndTime) {
  GrdHeader* h = nullptr;
  ASSERT_EQ(grdHeaderCreate(1, "", "", 1, 1, 1, &h), XFIO_OK);
  EXPECT_EQ(grdSetEqCalendarAxis(h, "2020/01/01", "00:00:00", 1400, 0, 1, 0), XFIO_ERR_ARGUMENT);
  EXPECT_EQ(grdSetEqCalendarAxis(h, "2020-01-01", nullptr, 1400, 0, 1, 0), XFIO_ERR_ARGUMENT);
  EXPECT_EQ(grdGetTimeAxisType(h), XFIO_TIME_NONE);
  grdHeaderDestroy(&h);
}

// ---- Line series: 1-D axes ----

TEST(XfioLineSeries, EquidistantAndCoordinateAxesRoundTrip) {
  TempDir dir;
  const std::string path = dir.File("line.grd1");
  const float xyz[] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12};
  GrdHeader* h = nullptr;
  ASSERT_EQ(grdHeaderCreate(3, "Line", "", 1, 2, 1, &h), XFIO_OK);
  ASSERT_EQ(grdSetEqCalendarAxis(h, "2021-06-01", "12:00:00", 1400, 0.0, 60.0, 0), XFIO_OK);
  ASSERT_EQ(grdSetItemAxisEqD1(grdItemD(h, 1), 1000, 4, 0.5f, 2.0f), XFIO_OK);
  ASSERT_EQ(grdSetItemAxisNeqD1(grdItemD(h, 2), 1000, 4, xyz), XFIO_OK);
  xfioFile* f = nullptr;
  ASSERT_EQ(grdFileCreate(path.c_str(), h, &f), XFIO_OK);
  WriteFixtureSteps(h, f, 2);
  grdFileClose(h, &f);
  grdHeaderDestroy(&h);

  Reader r(path);
  ASSERT_TRUE(r.ok());
  GrdItem* eq = grdItemD(r.header, 1);
  GrdItem* neq = grdItemD(r.header, 2);
  EXPECT_EQ(grdGetItemAxisType(eq), XFIO_AXIS_EQ_D1);
  EXPECT_EQ(grdGetItemAxisType(neq), XFIO_AXIS_NEQ);
  int n = 0;
  float x0 = 0, dx = 0;
  ASSERT_EQ(grdGetItemAxisEqD1(eq, nullptr, nullptr, &n, &x0, &dx), XFIO_OK);
  EXPECT_EQ(n, 4);
  EXPECT_EQ(x0, 0.5f);
  EXPECT_EQ(dx, 2.0f);
  const float* coords = nullptr;
  ASSERT_EQ(grdGetItemAxisNeqD1(neq, nullptr, nullptr, &n, &coords), XFIO_OK);
  EXPECT_EQ(std::vector<float>(coords, coords + 3 * n), std::vector<float>(std::begin(xyz), std::end(xyz)));
  EXPECT_EQ(grdGetItemAxisNeqD2(neq, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr),
            XFIO_ERR_MISMATCH);

  // The line-series reader reads every item of a step in order.
  ASSERT_EQ(grdFindTimeStep(r.header, r.file, 1), XFIO_OK);
  for (int i = 0; i < 2; ++i) {
    std::vector<float> v(4);
    double t = 0;
    ASSERT_EQ(grdReadItemTimeStep(r.header, r.file, &t, v.data()), XFIO_OK);
    EXPECT_EQ(v[3], FixtureValue(i, 1, 3));
  }
}

// ---- Flexible meshes: the ".grdu" layout of static items ----

// Two prisms stacked on one triangle (layered) or the triangle alone (2-D).
struct MeshFixture {
  int dimension;
  std::vector<int32_t> nodeIds, codes, elementIds, elementTypes, nodesPerElement, connectivity;
  std::vector<double> x, y;
  std::vector<float> z;
  int nodes() const { return static_cast<int>(x.size()); }
  int elements() const { return static_cast<int>(nodesPerElement.size()); }
};

MeshFixture MakeMesh(int dimension) {
  MeshFixture m;
  m.dimension = dimension;
  const int levels = dimension == 2 ? 1 : 3;
  for (int l = 0; l < levels; ++l)
    for (int c = 0; c < 3; ++c) {
      m.x.push_back(c == 1 ? 100.0 : 0.0);
      m.y.push_back(c == 2 ? 100.0 : 0.0);
      m.z.push_back(-10.0f + 5.0f * l);
    }
  for (int i = 0; i < m.nodes(); ++i) {
    m.nodeIds.push_back(i + 1);
    m.codes.push_back(i == 0 ? 1 : 0);
  }
  if (dimension == 2) {
    m.nodesPerElement = {3};
    m.connectivity = {1, 2, 3};
  } else {
    m.nodesPerElement = {6, 6};
    m.connectivity = {1, 2, 3, 4, 5, 6, 4, 5, 6, 7, 8, 9};
  }
  for (int e = 0; e < m.elements(); ++e) {
    m.elementIds.push_back(e + 1);
    m.elementTypes.push_back(m.nodesPerElement[e]);
  }
  return m;
}

void AddStatic(GrdHeader* h, const char* name, int32_t itemType, int dataType, int dimension, int n,
               const void* data) {
  GrdItem* it = nullptr;
  ASSERT_EQ(grdAddStaticItem(h, &it), XFIO_OK);
  ASSERT_EQ(grdSetItemInfo(h, it, itemType, name, 0, dataType), XFIO_OK);
  ASSERT_EQ(grdSetItemAxisMesh(it, 0, dimension, n), XFIO_OK);
  ASSERT_EQ(grdSetStaticData(h, it, data), XFIO_OK) << grdGetLastErrorText();
}

// The ".grdu" layout: custom block (nodes, elements, dimension[, layers, sigma layers]), nine
// static items, then the dynamic items (in layered files the node z per step first).
void WriteMesh(const std::string& path, const MeshFixture& m, int steps) {
  GrdHeader* h = nullptr;
  const int items = m.dimension == 2 ? 1 : 2;
  ASSERT_EQ(grdHeaderCreate(4, "Mesh", "", 1, items, 1, &h), XFIO_OK);
  std::vector<int32_t> block = {m.nodes(), m.elements(), m.dimension};
  if (m.dimension == 3) block.insert(block.end(), {2, 2});
  ASSERT_EQ(grdAddCustomBlock(h, "Mesh", static_cast<int>(block.size()), block.data()), XFIO_OK);
  ASSERT_EQ(grdSetEqTimeAxis(h, 1400, 0.0, 3600.0, 0), XFIO_OK);
  const int d = m.dimension;
  AddStatic(h, "Node id", 999, XFIO_INT32, d, m.nodes(), m.nodeIds.data());
  AddStatic(h, "X", 100183, XFIO_DOUBLE, d, m.nodes(), m.x.data());
  AddStatic(h, "Y", 100183, XFIO_DOUBLE, d, m.nodes(), m.y.data());
  AddStatic(h, "Z", 100079, XFIO_FLOAT, d, m.nodes(), m.z.data());
  AddStatic(h, "Code", 999, XFIO_INT32, d, m.nodes(), m.codes.data());
  AddStatic(h, "Element id", 999, XFIO_INT32, d, m.elements(), m.elementIds.data());
  AddStatic(h, "Element type", 999, XFIO_INT32, d, m.elements(), m.elementTypes.data());
  AddStatic(h, "No of nodes", 999, XFIO_INT32, d, m.elements(), m.nodesPerElement.data());
  AddStatic(h, "Connectivity", 999, XFIO_INT32, d, static_cast<int>(m.connectivity.size()),
            m.connectivity.data());
  if (m.dimension == 3) {
    ASSERT_EQ(grdSetItemInfo(h, grdItemD(h, 1), 100079, "Z coordinate", 1000, XFIO_FLOAT), XFIO_OK);
    ASSERT_EQ(grdSetItemAxisMesh(grdItemD(h, 1), 0, 3, m.nodes()), XFIO_OK);
  }
  ASSERT_EQ(grdSetItemInfo(h, grdItemD(h, items), 100000, "Salinity", 1000, XFIO_FLOAT), XFIO_OK);
  ASSERT_EQ(grdSetItemAxisMesh(grdItemD(h, items), 0, m.dimension, m.elements()), XFIO_OK);
  xfioFile* f = nullptr;
  ASSERT_EQ(grdFileCreate(path.c_str(), h, &f), XFIO_OK) << grdGetLastErrorText();
  WriteFixtureSteps(h, f, steps);
  grdFileClose(h, &f);
  grdHeaderDestroy(&h);
}

TEST(XfioMesh, TwoAndThreeDimensionalLayoutsReadInFileOrder) {
  for (int dimension : {2, 3}) {
    SCOPED_TRACE(dimension);
    TempDir dir;
    const std::string path = dir.File("mesh.grdu");
    const MeshFixture m = MakeMesh(dimension);
    WriteMesh(path, m, 2);

    Reader r(path);
    ASSERT_TRUE(r.ok());
    const GrdCustomBlock* block = nullptr;
    ASSERT_EQ(grdGetCustomBlockRef(r.header, &block), XFIO_OK);
    const int32_t* values = nullptr;
    int count = 0;
    ASSERT_EQ(grdGetCustomBlock(block, nullptr, nullptr, &count, &values, nullptr), XFIO_OK);
    ASSERT_GE(count, 3);
    EXPECT_EQ(values[0], m.nodes());
    EXPECT_EQ(values[1], m.elements());
    EXPECT_EQ(values[2], dimension);

    // The readers walk the static items in file order.
    ASSERT_EQ(grdGetNoOfStaticItems(r.header), 9);
    ASSERT_EQ(grdFindBlockStatic(r.header, r.file), XFIO_OK);
    std::vector<std::vector<unsigned char>> statics;
    for (int s = 1; s <= 9; ++s) {
      int error = -1;
      GrdStatic* st = grdStaticRead(r.file, &error);
      ASSERT_NE(st, nullptr) << grdGetLastErrorText();
      EXPECT_EQ(error, XFIO_OK);
      GrdItem* item = grdItemS(st);
      int dataType = 0;
      ASSERT_EQ(grdGetItemInfo(item, nullptr, nullptr, nullptr, nullptr, nullptr, &dataType), XFIO_OK);
      const int n = grdGetItemElements(item);
      std::vector<unsigned char> buffer(static_cast<size_t>(n) * (dataType == XFIO_DOUBLE ? 8 : 4));
      ASSERT_EQ(grdStaticGetData(st, buffer.data()), XFIO_OK);
      statics.push_back(buffer);
      ASSERT_EQ(grdStaticDestroy(&st), XFIO_OK);
      EXPECT_EQ(st, nullptr);
    }
    int error = XFIO_OK;
    EXPECT_EQ(grdStaticRead(r.file, &error), nullptr);
    EXPECT_EQ(error, XFIO_ERR_END);
    auto asBytes = [](const auto& v) {
      const auto* p = reinterpret_cast<const unsigned char*>(v.data());
      return std::vector<unsigned char>(p, p + v.size() * sizeof(v[0]));
    };
    EXPECT_EQ(statics[1], asBytes(m.x));
    EXPECT_EQ(statics[3], asBytes(m.z));
    double zMin = 0, zMax = 0;
    ASSERT_EQ(grdFindItemStatic(r.header, r.file, 4), XFIO_OK);
    GrdStatic* z = grdStaticRead(r.file, &error);
    ASSERT_EQ(grdGetItemStatsGlobal(grdItemS(z), &zMin, &zMax, nullptr), XFIO_OK);
    EXPECT_EQ(zMin, -10.0);
    EXPECT_EQ(zMax, dimension == 2 ? -10.0 : 0.0);
    grdStaticDestroy(&z);
    EXPECT_EQ(statics[7], asBytes(m.nodesPerElement));
    EXPECT_EQ(statics[8], asBytes(m.connectivity));

    // Direct access to one static item.
    ASSERT_EQ(grdFindItemStatic(r.header, r.file, 5), XFIO_OK);
    GrdStatic* codes = grdStaticRead(r.file, &error);
    ASSERT_NE(codes, nullptr);
    std::vector<int32_t> c(m.nodes());
    grdStaticGetData(codes, c.data());
    EXPECT_EQ(c, m.codes);
    grdStaticDestroy(&codes);

    // One float per element of the data item at a time step; layered files put node z first.
    const int dataItem = dimension == 2 ? 1 : 2;
    ASSERT_EQ(grdFindBlockDynamic(r.header, r.file), XFIO_OK);
    ASSERT_EQ(grdFindItemDynamic(r.header, r.file, 1, dataItem), XFIO_OK);
    std::vector<float> v(m.elements());
    ASSERT_EQ(grdReadItemTimeStep(r.header, r.file, nullptr, v.data()), XFIO_OK);
    EXPECT_EQ(v.back(), FixtureValue(dataItem - 1, 1, m.elements() - 1));
  }
}

TEST(XfioStatic, AFileWithoutStaticItemsHasNoStaticBlock) {
  TempDir dir;
  const std::string path = dir.File("plain.grd0");
  GrdHeader* h = nullptr;
  ASSERT_EQ(grdHeaderCreate(1, "", "", 1, 1, 1, &h), XFIO_OK);
  ASSERT_EQ(grdSetItemAxisEqD0(grdItemD(h, 1), 0), XFIO_OK);
  xfioFile* f = nullptr;
  ASSERT_EQ(grdFileCreate(path.c_str(), h, &f), XFIO_OK);
  grdFileClose(h, &f);
  grdHeaderDestroy(&h);
  Reader r(path);
  EXPECT_EQ(grdFindBlockStatic(r.header, r.file), XFIO_ERR_END);
  EXPECT_EQ(grdFindItemStatic(r.header, r.file, 1), XFIO_ERR_ARGUMENT);
  EXPECT_EQ(grdGetCustomBlockRef(r.header, nullptr), XFIO_ERR_ARGUMENT);
  const GrdCustomBlock* block = reinterpret_cast<const GrdCustomBlock*>(1);
  EXPECT_EQ(grdGetCustomBlockRef(r.header, &block), XFIO_ERR_END);
  EXPECT_EQ(block, nullptr);
  // No time step was written: nothing to find or read.
  EXPECT_EQ(grdFindTimeStep(r.header, r.file, 0), XFIO_ERR_ARGUMENT);
  float v;
  EXPECT_EQ(grdReadItemTimeStep(r.header, r.file, nullptr, &v), XFIO_ERR_END);
}

}  // namespace
