// The file-backed grid overlay: its border, its colour range per item, the
// display name and reloading from the data's own file.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "TqChart/grids/TqVpeGrd2Overlay.h"
#include "TqGridTestFiles.h"
#include "platform/core/MessageBox.h"
#include "platform/gdi/DC.h"

namespace {

// Stands in for the drawing calls without forwarding them: lines and texts are only listed, and 1
// is returned. The using declarations keep the base overloads visible that the overrides would
// otherwise hide.
class RecordingGrd2 : public CTqVpeGrd2Overlay {
 public:
  using CTqVpeGrd2Overlay::DrawLine;
  using CTqVpeGrd2Overlay::DrawTextA;
  int DrawLine(CDC*, double x0, double y0, double x1, double y1, int) override {
    lines.push_back({x0, y0, x1, y1});
    return 1;
  }
  int DrawTextA(CDC*, double, double, const CString& text, int) override {
    texts.push_back(text.GetString());
    return 1;
  }
  struct Segment {
    double x0, y0, x1, y1;
  };
  std::vector<Segment> lines;
  std::vector<std::string> texts;
};

// 3 x 2 cells on nodes (j, k).
void ThreeByTwo(CTqVpeGrd2Data& data, float value = 1.0f) {
  // Three by two cells need 4 x 3 = 12 nodes, listed with j running fastest, so node (j, k) has
  // index 4k + j and lies at x = j, y = k.
  std::vector<double> x, y;
  for (int k = 0; k <= 2; ++k)
    for (int j = 0; j <= 3; ++j) {
      x.push_back(j);
      y.push_back(k);
    }
  data.CreateGridAndGeometry(3, 2, 1000, x.data(), y.data(), value);
}

TEST(TqVpeGrd2Overlay, BorderAlongTheNodesOrThroughTheMidpoints) {
  // Along the nodes, the border has one segment per cell edge: 2 x (3 + 2) = 10. Through the
  // midpoints, a side of n cells takes n + 1 segments, corner to corner: 2 x (4 + 3) = 14. With
  // horizontal wrap-around the border closes one column earlier, giving 2 x (2 + 2) = 8.
  struct Case {
    CTqIMapOverlay::EShadingType shading;
    CTq2DCurveGridOverlay::EWrapAroundType wrap;
    size_t segments;
  } cases[] = {
      {CTqIMapOverlay::BoxContour, CTq2DCurveGridOverlay::NoWrapAround, 10},
      {CTqIMapOverlay::ShadedContour, CTq2DCurveGridOverlay::NoWrapAround, 14},
      {CTqIMapOverlay::BoxContour, CTq2DCurveGridOverlay::HorizontalWrapAround, 8},
  };
  CDC dc;
  ASSERT_TRUE(dc.CreateCompatibleDC(nullptr));
  for (const Case& c : cases) {
    CTqVpeGrd2Data data;
    ThreeByTwo(data);
    RecordingGrd2 overlay;
    overlay.SetGridData(&data);
    overlay.SetShadingType(c.shading);
    overlay.SetWrapAround(c.wrap);
    overlay.DrawBorder(&dc);
    EXPECT_EQ(overlay.lines.size(), c.segments) << c.shading << "/" << c.wrap;
    if (c.wrap == CTq2DCurveGridOverlay::HorizontalWrapAround) {
      double far = 0;
      for (const auto& s : overlay.lines) far = std::max({far, s.x0, s.x1});
      EXPECT_EQ(far, 2.0);  // the second side at column 2
    }
    // The data belong to the test, so the overlay lets go of them before both leave scope.
    overlay.SetGridData(nullptr);
  }
}

TEST(TqVpeGrd2Overlay, ColourRangePerItemAndNoThrowWithoutNames) {
  CTqVpeGrd2Data data;
  ThreeByTwo(data, 7.0f);
  RecordingGrd2 overlay;
  overlay.SetGridData(&data);
  // The flat value 7 is widened by 0.5 each way, so the grid's own maximum is 7.5.
  EXPECT_NO_THROW(EXPECT_EQ(overlay.GetZMax(), 7.5));  // no names: the grid's range

  gridtest::TempFolder folder;
  const std::string path = folder.File("two.grd2");
  gridtest::GridFile spec;
  spec.dynamicItems = {gridtest::GridItem{}, gridtest::GridItem{}};
  gridtest::Write(path, spec);
  data.ReadItemNames(path.c_str());
  // The item has to be chosen first, because SetMinMax stores the range under the current item.
  overlay.SetCurrentItem(2);
  overlay.SetMinMax(5, 5);
  EXPECT_EQ(data.GetItemMinimum(2), 5.0);
  double lo = 0, hi = 0;
  data.GetZMinMax(&lo, &hi);
  EXPECT_EQ(lo, 4.5);
  EXPECT_EQ(hi, 5.5);
  // The item keeps the exact 5 it was given, while the grid's range was widened to 4.5 to 5.5.
  // GetZMax prefers the item's value when one is set.
  EXPECT_EQ(overlay.GetZMax(), 5.0);
  overlay.SetCurrentItem(1);
  EXPECT_EQ(overlay.GetZMax(), 5.5);  // unset for item 1: the grid's
  overlay.SetGridData(nullptr);
}

TEST(TqVpeGrd2Overlay, TheDisplayNameIsWrittenOnlyWithTheFlagExactlyOne) {
  CDC dc;
  ASSERT_TRUE(dc.CreateCompatibleDC(nullptr));
  for (int flag : {0, 1, 2}) {
    RecordingGrd2 overlay;
    overlay.SetDisplayName("Run 3");
    overlay.SetDisplayNameFlag(flag);
    // No grid data are attached; the name is written all the same.
    overlay.Draw(&dc);
    EXPECT_EQ(overlay.texts, flag == 1 ? std::vector<std::string>{"Run 3"} : std::vector<std::string>{})
        << flag;
  }
}

std::vector<std::string> g_messages;
// Takes the place of the message box, so the test runs without a user. A plain function cannot
// capture anything, hence the global list.
int Collect(const char* text, const char*, UINT, UINT) {
  g_messages.push_back(text);
  return IDOK;
}

TEST(TqVpeGrd2Overlay, ReloadsFromTheDatasFileOrWithoutOneFromTheTitle) {
  gridtest::TempFolder folder;
  const std::string path = folder.File("steps.grd2");
  gridtest::GridFile spec;
  spec.dynamicItems = {gridtest::GridItem{}, gridtest::GridItem{}};
  spec.dynamicItems[1].values = {9, 9, 9, 9, 9, 9};
  gridtest::Write(path, spec);
  g_messages.clear();
  const TqMessageBoxHandler previous = TqSetMessageBoxHandler(Collect);

  CTqVpeGrd2Data data;
  RecordingGrd2 overlay;
  overlay.SetGridData(&data);
  overlay.SetOverlayTitle(folder.File("absent.grd2").c_str());
  // The third argument is the item number. A file that cannot be read gives 0 and exactly one
  // message.
  EXPECT_EQ(overlay.UpdateData("NON-UTM", 0, 1), 0);
  ASSERT_EQ(g_messages.size(), 1u);
  EXPECT_EQ(g_messages[0], "Cannot read file: " + folder.File("absent.grd2"));
  // Data without a file of their own read the file the title names.
  overlay.SetOverlayTitle(path.c_str());
  // Item 2 holds 9 in each cell, so the value below shows that the requested item was loaded.
  ASSERT_EQ(overlay.UpdateData("NON-UTM", 0, 2), 1);
  EXPECT_EQ((*data.GetData(nullptr, nullptr))(0, 0), 9.0f);

  // Once the data know their file, the title is a display text.
  data.ReadItemNames(path.c_str());
  overlay.SetOverlayTitle("Depth, run 3");
  // This title names no file, so a reload that still used it as a path would fail here and add a
  // message.
  ASSERT_EQ(overlay.UpdateData("NON-UTM", 0, 2), 1);
  // UpdateData also makes the item it loads the current one.
  EXPECT_EQ(overlay.GetCurrentItem(), 2);
  double lo = 0, hi = 0;
  data.GetZMinMax(&lo, &hi);
  EXPECT_EQ(lo, 8.5);
  ASSERT_EQ(overlay.UpdateData("NON-UTM", 0, 1), 1);
  data.GetZMinMax(&lo, &hi);
  // Item 1 holds 0 to 5, so the range follows the change of item.
  EXPECT_EQ(hi, 5.0);
  EXPECT_EQ(g_messages.size(), 1u);
  // The handler is global to the process and must not stay in place for later tests.
  TqSetMessageBoxHandler(previous);
  overlay.SetGridData(nullptr);
}

}  // namespace
