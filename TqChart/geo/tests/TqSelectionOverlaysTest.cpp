// Selections digitised from sequences of mouse events on a chart in a view.
#include <gtest/gtest.h>

#include <cstdlib>
#include <vector>

#include "TqChart/frame/TqChart.h"
#include "TqChart/geo/TqSelectionOverlays.h"
#include "TqMapViewScene.h"
#include "platform/gdi/DC.h"
#include "platform/gdi/Wnd.h"

namespace {

constexpr int kSize = 200;

using namespace tqmaptest;

// A chart of (0, 0)-(100, 100) over the whole view holding the overlay.
class SelectionScene : public MapViewScene {
 public:
  explicit SelectionScene(CTqOverlay* overlay) : MapViewScene(overlay, kSize, 0.0, 0.0, 100.0, 100.0) {}
};

// Device points well inside the plot area of any layout.
const CPoint kA(80, 60), kB(140, 70), kC(130, 120), kD(90, 110);

// Mouse down, moves and clicks give the vertices in order, the last following
// the mouse; the inverted drawing leaves the picture as it was after the run.
TEST(TqPolygonSelectionOverlayTest, MouseEventsBuildTheVerticesAndEraseCleanly) {
  for (const int polyline : {0, 1}) {
    SCOPED_TRACE(polyline ? "polyline" : "polygon");
    auto* selection = new CTqPolygonSelectionOverlay(polyline);
    SelectionScene scene(selection);
    const std::vector<COLORREF> before = scene.Pixels();
    selection->Initialize(scene.View(), 0, kA);
    selection->Update(0, CPoint(100, 65));
    selection->Update(0, kB);
    selection->AddPoint(kB);
    selection->Update(0, kC);
    selection->AddPoint(kC);
    selection->Update(0, kD);
    CTqPolygon* polygon = selection->GetPolygon();
    ASSERT_NE(polygon, nullptr);
    const CPoint expected[] = {kA, kB, kC, kD};
    ASSERT_EQ(polygon->GetCount(), 4);
    for (int i = 0; i < 4; ++i) EXPECT_EQ((*polygon)[i], World(*selection, expected[i])) << i;
    EXPECT_NE(scene.Pixels(), before);
    selection->Finalize();
    EXPECT_EQ(selection->GetPolygon(), nullptr);
    EXPECT_EQ(scene.Pixels(), before) << "a drawing did not repeat the previous one's lines";
  }
}

// The closing edge from the last vertex back to the first is drawn only in
// polygon mode, and only once a drawing has shown three vertices.
TEST(TqPolygonSelectionOverlayTest, ClosingEdgeOnlyForPolygons) {
  for (const int polyline : {0, 1}) {
    SCOPED_TRACE(polyline ? "polyline" : "polygon");
    auto* selection = new CTqPolygonSelectionOverlay(polyline);
    SelectionScene scene(selection);
    const std::vector<COLORREF> before = scene.Pixels();
    const CPoint start(60, 100), corner(140, 100), end(140, 40);
    selection->Initialize(scene.View(), 0, start);
    selection->Update(0, corner);
    selection->AddPoint(corner);
    selection->Update(0, end);  // first drawing with three vertices repeats the single line
    selection->Update(0, end);
    // The middle of the closing edge start-end.
    const int x = (start.x + end.x) / 2, y = (start.y + end.y) / 2;
    const bool inverted = scene.Pixels()[y * kSize + x] != before[y * kSize + x];
    EXPECT_EQ(inverted, polyline == 0);
    selection->Finalize();
    EXPECT_EQ(scene.Pixels(), before);
  }
}

TEST(TqPolygonSelectionOverlayTest, ClickWithoutMovementGivesTwoEqualVertices) {
  auto* selection = new CTqPolygonSelectionOverlay();
  SelectionScene scene(selection);
  selection->Initialize(scene.View(), 0, kA);
  ASSERT_NE(selection->GetPolygon(), nullptr);
  ASSERT_EQ(selection->GetPolygon()->GetCount(), 2);
  EXPECT_EQ((*selection->GetPolygon())[0], (*selection->GetPolygon())[1]);
  selection->Finalize();
  // Outside a run a click fixes nothing.
  selection->AddPoint(kB);
  EXPECT_EQ(selection->GetPolygon(), nullptr);
}

// A drag in any of the four directions gives the corners sorted: x0 <= x1 and
// y0 <= y1 (device y grows downwards, world y upwards).
TEST(TqRectangleSelectionOverlayTest, DragInEveryDirectionGivesASortedRectangle) {
  const CPoint upperLeft = kA, lowerRight = kC, upperRight(kC.x, kA.y), lowerLeft(kA.x, kC.y);
  const struct {
    const char* name;
    CPoint from, to;
  } drags[] = {
      {"to the upper left", lowerRight, upperLeft},
      {"to the lower right", upperLeft, lowerRight},
      {"to the lower left", upperRight, lowerLeft},
      {"to the upper right", lowerLeft, upperRight},
  };
  for (const auto& d : drags) {
    SCOPED_TRACE(d.name);
    auto* selection = new CTqRectangleSelectionOverlay();
    SelectionScene scene(selection);
    const std::vector<COLORREF> before = scene.Pixels();
    selection->Initialize(scene.View(), 0, d.from);
    selection->Update(0, kB);
    selection->Update(0, d.to);
    EXPECT_NE(scene.Pixels(), before);
    selection->Finalize();
    EXPECT_EQ(scene.Pixels(), before);
    const CTqPoint low = World(*selection, lowerLeft), high = World(*selection, upperRight);
    const CTqRectangle* r = selection->GetRectangle();
    EXPECT_DOUBLE_EQ(r->x0, low.x);
    EXPECT_DOUBLE_EQ(r->x1, high.x);
    EXPECT_DOUBLE_EQ(r->y0, low.y);
    EXPECT_DOUBLE_EQ(r->y1, high.y);
    EXPECT_LT(r->x0, r->x1);
    EXPECT_LT(r->y0, r->y1);
  }
}

// A copy takes the rectangle but not the run: it starts idle, and the original
// still erases its own figure. Assigning to an overlay in a run erases its
// figure and ends the run.
TEST(TqRectangleSelectionOverlayTest, CopiesTakeTheRectangleButNotTheRun) {
  auto* selection = new CTqRectangleSelectionOverlay();
  SelectionScene scene(selection);
  const std::vector<COLORREF> before = scene.Pixels();
  selection->Initialize(scene.View(), 0, kC);
  selection->Update(0, kA);
  {
    CTqRectangleSelectionOverlay gone(*selection);  // its end releases nothing of the run
    EXPECT_EQ(gone.IsActive(), 0);
  }
  CTqRectangleSelectionOverlay copy(*selection);
  EXPECT_EQ(selection->IsActive(), 1);
  copy.Update(0, kB);  // idle: nothing moves, nothing is drawn
  selection->Finalize();
  EXPECT_EQ(scene.Pixels(), before);
  EXPECT_EQ(*copy.GetRectangle(), *selection->GetRectangle());

  selection->Initialize(scene.View(), 0, kB);
  selection->Update(0, kD);
  EXPECT_NE(scene.Pixels(), before);
  *selection = copy;
  EXPECT_EQ(selection->IsActive(), 0);
  EXPECT_EQ(scene.Pixels(), before) << "the figure of the ended run stays on the screen";
  EXPECT_EQ(*selection->GetRectangle(), *copy.GetRectangle());
}

}  // namespace
