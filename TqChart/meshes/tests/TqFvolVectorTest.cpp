#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <string>
#include <vector>

#include "TqChart/mapbase/TqImage.h"
#include "TqChart/meshes/TqFvolVectorOverlay.h"
#include "TqMeshChart.h"
#include "platform/gdi/DC.h"
#include "suite/TqCart/TqMapProjection.h"

namespace {

const float kDelete = 1e-35f;

// Two unit squares side by side over [0, 2] x [0, 1].
void TwoCells(CTqFvolVectorData& data) {
  double x[6] = {0, 1, 2, 0, 1, 2}, y[6] = {0, 0, 0, 1, 1, 1};
  int per[2] = {4, 4}, connectivity[8] = {1, 2, 5, 4, 2, 3, 6, 5};
  float values[2] = {1, 2};
  data.CreateNodesAndElements(6, 2, x, y, per, connectivity, values);
}

TEST(TqFvolVectorData, RotationTurnsClockwiseAndKeepsMissingVectors) {
  const struct {
    double angle;
    float u, v, ru, rv;
  } cases[] = {
      {90, 1, 0, 0, -1},
      {90, 0, 1, 1, 0},
      {-90, 1, 0, 0, 1},
      {180, 3, 4, -3, -4},
      {45, 1, 1, std::sqrt(2.0f), 0},
      {90, kDelete, 5, kDelete, 5},  // a missing vector stays as it is
  };
  for (const auto& c : cases) {
    CTqFvolVectorDataEx data;
    TwoCells(data);
    data.CreateUV(2, c.u, c.v);
    data.RotateUV(c.angle);
    EXPECT_NEAR(data.GetUSpeed()->data[1], c.ru, 1e-6) << c.angle << " " << c.u << "," << c.v;
    EXPECT_NEAR(data.GetVSpeed()->data[1], c.rv, 1e-6) << c.angle << " " << c.u << "," << c.v;
  }
  // Only u present: rotated with v = 0.
  CTqFvolVectorDataEx data;
  TwoCells(data);
  data.CreateUV(2, 2.0f, 0.0f);
  delete data.SwapVSpeed(nullptr);
  data.RotateUV(60);
  EXPECT_NEAR(data.GetUSpeed()->data[0], 1.0, 1e-6);
}

TEST(TqFvolVectorData, ConversionTurnsByTheConvergenceDifference) {
  // A mesh placed in UTM-32 around 12 E, 56 N, converted to UTM-33.
  CTqFvolVectorDataEx data;
  const CTqMapProjection utm32("UTM-32"), utm33("UTM-33");
  double x0 = 0, y0 = 0;
  utm32.Geo2Proj(12.0, 56.0, &x0, &y0);
  double x[4] = {x0, x0 + 1000, x0 + 1000, x0}, y[4] = {y0, y0, y0 + 1000, y0 + 1000};
  int per[1] = {4}, connectivity[4] = {1, 2, 3, 4};
  float values[1] = {1};
  data.CreateNodesAndElements(4, 1, x, y, per, connectivity, values);
  data.CreateUV(1, 1.0f, 0.0f);
  data.ConvertGeometry("UTM-32", "UTM-33", CTqIMapData::E_FULL_DATUM_TRANSFORMATION, 0.0);
  data.ConvertUV("UTM-32", "UTM-33");
  const CTqTriNode* c = data.GetElements()->data[0]->GetMassCenter();
  double lon = 0, lat = 0;
  utm33.Proj2Geo(c->x, c->y, &lon, &lat);
  const double turn = utm32.GetConvergence(lon, lat) - utm33.GetConvergence(lon, lat);
  ASSERT_GT(std::fabs(turn), 1.0);  // 12 E lies 3 degrees from both central meridians
  EXPECT_NEAR(data.GetUSpeed()->data[0], std::cos(-turn * M_PI / 180), 1e-4);
  EXPECT_NEAR(data.GetVSpeed()->data[0], std::sin(-turn * M_PI / 180), 1e-4);
  // Identical projections leave the components alone.
  data.CreateUV(1, 3.0f, 4.0f);
  data.ConvertUV("UTM-33", "UTM-33");
  EXPECT_EQ(data.GetUSpeed()->data[0], 3.0f);
  EXPECT_EQ(data.GetVSpeed()->data[0], 4.0f);
}

TEST(TqFvolVectorData, ARebuiltMeshLeavesComponentsAndResamplingToTheCaller) {
  CTqFvolVectorDataEx data;
  TwoCells(data);
  data.CreateUV(2, 1.0f, 2.0f);
  data.CreateStructuredElements(4, 2);
  const double lastColumn = (*data.GetStructuredElements()->GetX())[3];
  // Three cells now: the components and the resampling grid stay as they were
  // until the caller sets them again.
  float z[3] = {1, 2, 3};
  data.CreateNodesAndElements(CTqMapProjection::IDtoProjectionString(1), 0.5, 0.5, 0.0, 3, 1, 1000, 1.0, 1.0,
                              z);
  ASSERT_EQ(data.GetUSpeed()->count, 2);
  ASSERT_EQ(data.GetVSpeed()->count, 2);
  EXPECT_EQ(data.GetUSpeed()->data[1], 1.0f);
  EXPECT_EQ(data.GetVSpeed()->data[1], 2.0f);
  EXPECT_EQ((*data.GetStructuredElements()->GetX())[3], lastColumn);
  data.CreateStructuredElements(4, 2);
  EXPECT_EQ((*data.GetStructuredElements()->GetX())[3], 2.625);  // over the new area [0, 3]
}

TEST(TqFvolVectorData, ResamplingCellsListTheElementsHoldingTheirCentres) {
  CTqFvolVectorDataEx data;
  // A mesh over the left half of [0, 4] x [0, 4], plus one far node that widens the area.
  double x[7] = {0, 2, 0, 2, 0, 2, 4}, y[7] = {0, 0, 2, 2, 4, 4, 4};
  int per[2] = {4, 4}, connectivity[8] = {1, 2, 4, 3, 3, 4, 6, 5};
  float values[2] = {1, 2};
  data.CreateNodesAndElements(7, 2, x, y, per, connectivity, values);
  data.CreateStructuredElements(4, 4);
  CTqArray2D<std::vector<int>*>* cells = data.GetStructuredElements()->GetElements();
  for (int i = 0; i < 4; ++i) {
    for (int j = 0; j < 4; ++j) {
      const std::vector<int>* list = (*cells)(i, j);
      if (i >= 2) {
        EXPECT_EQ(list, nullptr) << i << "," << j;
      } else {
        ASSERT_NE(list, nullptr) << i << "," << j;
        EXPECT_EQ(*list, std::vector<int>{j < 2 ? 0 : 1}) << i << "," << j;
      }
    }
  }
  EXPECT_NEAR(data.LengthMax(), std::sqrt(2.0), 1e-12);
  data.SetMinMaxUV(-3, 1, 0, 4);
  EXPECT_NEAR(data.LengthMax(), 5.0, 1e-12);
}

// Keeps the arrows and the pen each was drawn with.
class RecordingVectorOverlay : public CTqFvolVectorOverlay {
 public:
  struct Arrow {
    double x0, y0, x1, y1;
  };
  int DrawArrow(CDC*, double x0, double y0, double x1, double y1, int) override {
    arrows.push_back({x0, y0, x1, y1});
    return 1;
  }
  std::vector<Arrow> arrows;
};

TEST(TqFvolVectorOverlay, ArrowsPerElementAndPerResamplingCell) {
  setenv("TQCHART_NO_REGISTRY", "1", 1);
  tqmesh::LinearChart chart(40, 40, 0, 1);
  chart.SetViewDirect(-30, -30, 30, 30);  // every arrow whole in the view
  CTqImage image;
  ASSERT_TRUE(image.CreateNewBitmap(81, 41, 24, 0));
  CDC dc;
  ASSERT_TRUE(dc.CreateCompatibleDC(nullptr));
  CBitmap* old = dc.SelectObject(&image);
  CTqFvolVectorDataEx data;
  TwoCells(data);
  float u[2] = {30, 3}, v[2] = {40, 4};
  data.CreateUV(2, u, v);
  RecordingVectorOverlay overlay;
  overlay.SetParent(&chart);
  EXPECT_EQ(overlay.IsDataValid(), 0);
  EXPECT_EQ(overlay.SetVectorData(&data), nullptr);
  EXPECT_EQ(overlay.IsDataValid(), 1);
  overlay.EnableAutomaticScaling(0);
  overlay.SetScale(CTqIVectorOverlay::UserScale, 2.0);
  overlay.SetLimitVectorLengthOptions(1, 10.0);
  overlay.Draw(&dc);
  // The short vector first (normal pen), the cut one after it (exceeding pen).
  ASSERT_EQ(overlay.arrows.size(), 2u);
  EXPECT_NEAR(overlay.arrows[0].x1 - overlay.arrows[0].x0, 6, 1e-9);
  EXPECT_NEAR(overlay.arrows[0].y1 - overlay.arrows[0].y0, 8, 1e-9);
  EXPECT_NEAR(overlay.arrows[1].x1 - overlay.arrows[1].x0, 12, 1e-9);
  EXPECT_NEAR(overlay.arrows[1].y1 - overlay.arrows[1].y0, 16, 1e-9);
  EXPECT_NEAR(overlay.arrows[1].x0, 0.5, 1e-9);

  // A missing u suppresses the arrow.
  data.GetUSpeed()->data[1] = kDelete;
  overlay.arrows.clear();
  overlay.Draw(&dc);
  EXPECT_EQ(overlay.arrows.size(), 1u);

  // One cell over both elements' shared side: the mean of the valid vectors.
  float u2[2] = {1, 0}, v2[2] = {0, 1};
  data.SetUV(u2, v2);
  data.CreateStructuredElements(1, 1);
  overlay.SetVectorStyle(CTqFvolVectorOverlay::StructuredVectors);
  overlay.SetLimitVectorLengthOptions(0, 10.0);
  overlay.arrows.clear();
  overlay.Draw(&dc);
  ASSERT_EQ(overlay.arrows.size(), 1u);
  EXPECT_NEAR(overlay.arrows[0].x0, 1.0, 1e-9);
  EXPECT_NEAR(overlay.arrows[0].x1 - overlay.arrows[0].x0, 1.0, 1e-6);
  EXPECT_NEAR(overlay.arrows[0].y1 - overlay.arrows[0].y0, 1.0, 1e-6);

  overlay.SetVectorStyle(static_cast<CTqFvolVectorOverlay::EVectorStyle>(5));
  overlay.arrows.clear();
  overlay.Draw(&dc);
  EXPECT_TRUE(overlay.arrows.empty());

  // The longest declared vector is drawn one mean edge long.
  overlay.UpdateAutoscaleFactor();
  EXPECT_NEAR(overlay.GetScale(CTqIVectorOverlay::AutomaticScale), 1.0 / std::sqrt(2.0), 1e-12);
  EXPECT_EQ(overlay.GetOverlayType(), CString("Finite Volume Vector Overlay"));
  EXPECT_EQ(overlay.SetVectorData(nullptr), &data);
  EXPECT_EQ(overlay.IsDataValid(), 0);
  overlay.SetParent(nullptr);
  dc.SelectObject(old);
}

// An arrow that would not lie whole in the view is left out: the frame would cut its head. Two
// cells of [0, 2] x [0, 1] in view, the arrows from their centres at scale 2.
TEST(TqFvolVectorOverlay, ArrowsCutByTheViewAreLeftOut) {
  tqmesh::LinearChart chart(40, 40, 0, 1);
  chart.SetViewDirect(0, 0, 2, 1);
  CTqImage image;
  ASSERT_TRUE(image.CreateNewBitmap(81, 41, 24, 0));
  CDC dc;
  ASSERT_TRUE(dc.CreateCompatibleDC(nullptr));
  CBitmap* old = dc.SelectObject(&image);
  const struct {
    float u, v;
    size_t drawn;
  } cases[] = {{0.2f, 0.2f, 2}, {0.3f, 0, 1}, {0, -0.3f, 0}, {-0.2f, 0, 2}, {0, 0.26f, 0}};
  for (const auto& c : cases) {
    CTqFvolVectorDataEx data;
    TwoCells(data);
    float u[2] = {c.u, c.u}, v[2] = {c.v, c.v};
    data.CreateUV(2, u, v);
    RecordingVectorOverlay overlay;
    overlay.SetParent(&chart);
    overlay.SetVectorData(&data);
    overlay.EnableAutomaticScaling(0);
    overlay.SetScale(CTqIVectorOverlay::UserScale, 2.0);
    overlay.Draw(&dc);
    EXPECT_EQ(overlay.arrows.size(), c.drawn) << c.u << ", " << c.v;
    overlay.SetVectorData(nullptr);
    overlay.SetParent(nullptr);
  }
  dc.SelectObject(old);
}

// A resampling cell over both elements draws the mean u along x and the mean v
// along y, each from its own component: direction and length follow both means.
TEST(TqFvolVectorOverlay, ResampledArrowTakesEachComponentsOwnMean) {
  tqmesh::LinearChart chart(40, 40, 0, 1);
  chart.SetViewDirect(-30, -30, 30, 30);  // every arrow whole in the view
  CTqImage image;
  ASSERT_TRUE(image.CreateNewBitmap(81, 41, 24, 0));
  CDC dc;
  ASSERT_TRUE(dc.CreateCompatibleDC(nullptr));
  CBitmap* old = dc.SelectObject(&image);
  struct Case {
    float u[2], v[2];
    double dx, dy;  // the arrow at scale 2
  } cases[] = {{{3, 1}, {-2, 0}, 4, -2}, {{0, -1}, {5, 2}, -1, 7}, {{-4, 2}, {1, 1}, -2, 2}};
  for (const Case& c : cases) {
    CTqFvolVectorDataEx data;
    TwoCells(data);
    float u[2] = {c.u[0], c.u[1]}, v[2] = {c.v[0], c.v[1]};
    data.CreateUV(2, u, v);
    data.CreateStructuredElements(1, 1);
    RecordingVectorOverlay overlay;
    overlay.SetParent(&chart);
    overlay.SetVectorData(&data);
    overlay.SetVectorStyle(CTqFvolVectorOverlay::StructuredVectors);
    overlay.EnableAutomaticScaling(0);
    overlay.SetScale(CTqIVectorOverlay::UserScale, 2.0);
    overlay.Draw(&dc);
    ASSERT_EQ(overlay.arrows.size(), 1u);
    EXPECT_NEAR(overlay.arrows[0].x1 - overlay.arrows[0].x0, c.dx, 1e-6) << c.dx << ", " << c.dy;
    EXPECT_NEAR(overlay.arrows[0].y1 - overlay.arrows[0].y0, c.dy, 1e-6) << c.dx << ", " << c.dy;
    overlay.SetVectorData(nullptr);
    overlay.SetParent(nullptr);
  }
  dc.SelectObject(old);
}

}  // namespace
