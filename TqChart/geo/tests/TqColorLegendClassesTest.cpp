// The class and custom colour legends: boxes and texts probed in pixels.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "TqChart/foundation/TqIntPalette.h"
#include "TqChart/geo/TqColorLegendCustomOverlay.h"
#include "TqChart/geo/TqColorLegendIntOverlay.h"
#include "TqLegendScene.h"
#include "platform/core/AfxException.h"

namespace {

using namespace tqlegendtest;

// Palettes here are filled lowest colour first, while a legend puts its highest colour on top, so
// {kBlue, kYellow, kRed} is expected as red, yellow, blue going down. The colours differ from each
// other, from the white background and from the undefined-value colour set in Fill, so one pixel
// tells which row was met.
const COLORREF kRed = RGB(220, 0, 0), kYellow = RGB(240, 220, 0), kBlue = RGB(0, 0, 220);

// The colour count is set before the loop because the colours are written straight into the
// palette's own array, one per index.
void Fill(CTqPalette& palette, const std::vector<COLORREF>& colours) {
  palette.SetPaletteType(CTqPalette::Fixed);
  palette.SetColorCount(static_cast<int>(colours.size()));
  for (size_t i = 0; i < colours.size(); ++i) palette.GetRgbData()[i] = colours[i];
  palette.SetDeleteColor(RGB(128, 0, 128));
}

// A palette row of a colour legend: its box, then its text zone from x0 on.
struct RowProbe {
  LegendScene& scene;
  SDigitMeasures m;
  // The row offset is truncated to whole pixels before the heading line is added. With a = 10 and
  // b = 16, row 2 gives 32 + 3 = 35, plus 16 makes 51, and Box(2) then reads the pixel at 51 + 5 =
  // 56 below the origin.
  int y(int row) const { return static_cast<int>(row * m.b + 0.3 * m.a) + m.b; }  // one heading line
  COLORREF Box(int row) {
    return scene.DC()->GetPixel(scene.Origin().x + m.a, scene.Origin().y + y(row) + m.a / 2);
  }
  // Passing kWidth as the end always reaches past the right side, and TextIn cuts it back to
  // kWidth, so the zone runs to the edge of the picture.
  CRect Text(int row) { return TextIn(row, 0, kWidth); }
  // The paint of a row's text zone from x0 + from on, before x0 + to.
  CRect TextIn(int row, int from, int to) {
    const CPoint o = scene.Origin();
    const int x0 = o.x + m.cx3 + 2 * m.a;
    // The scan starts one pixel left of the zone, so ink that begins slightly before its nominal
    // position is still found.
    return scene.PaintIn(x0 + from - 1, o.y + y(row), std::min(x0 + to, kWidth), o.y + y(row) + m.a);
  }
  // Where a text right-aligned at x0 + right begins to show its ink, counted from x0.
  int Begin(int right, const CString& text) { return right - scene.TextWidth(0.9, text); }
  int X0() { return scene.Origin().x + m.cx3 + 2 * m.a; }
};

// The format must take exactly one int: "%d -" with 7 gives "7 -".
CString Formatted(const char* format, int value) {
  CString text;
  text.Format(format, value);
  return text;
}

struct ClassCase {
  const char* name;
  // The order matters: the test expects the last code beside the highest colour, in the top row.
  std::vector<int> codes;  // ascending
  // At most 3, since the test takes this many from its list of three colours. More codes than
  // colours selects the cluster form, an equal number gives one class per colour.
  int colours;
};

class TqColorLegendIntRowsTest : public ::testing::TestWithParam<ClassCase> {};

// Highest colour on top; every row's text ends at the same x (right-aligned
// columns) while the widths of the texts differ.
TEST_P(TqColorLegendIntRowsTest, RowsShowColoursAndRightAlignedClasses) {
  const ClassCase& c = GetParam();
  CTqIntPalette palette;
  const std::vector<COLORREF> colours = {kBlue, kYellow, kRed};
  Fill(palette, std::vector<COLORREF>(colours.begin(), colours.begin() + c.colours));
  if (static_cast<int>(c.codes.size()) > c.colours)
    palette.SetAssociatedValues(c.codes.data(), static_cast<int>(c.codes.size()), 0);
  else
    palette.SetAssociatedValues(c.codes.data(), static_cast<int>(c.codes.size()));
  // Filled again after the codes are set, so the colours compared below do not depend on what
  // SetAssociatedValues leaves in the palette.
  Fill(palette, std::vector<COLORREF>(colours.begin(), colours.begin() + c.colours));
  auto* legend = new CTqColorLegendIntOverlay(&palette, "Classes", CTqAttachedOverlay::E_RECT_RIGHT_OF);
  // Without an undefined-value row the place just below the last colour must stay white, which the
  // check for a row too many relies on.
  legend->SetDrawDeleteValue(0);
  LegendScene scene(legend);
  ASSERT_TRUE(scene.Created());
  scene.Render();
  // The legend is drawn with the chart font scaled by 0.9, so the measures need the same factor,
  // or the probes would miss the rows.
  RowProbe probe{scene, scene.Digits(0.9)};
  const CSize size = scene.MeasuredSize(0.9);
  for (int r = 0; r < c.colours; ++r) {
    EXPECT_EQ(probe.Box(r), colours[c.colours - 1 - r]) << c.name << " row " << r;
    const CRect text = probe.Text(r);
    ASSERT_FALSE(text.IsRectEmpty()) << c.name << " row " << r;
    EXPECT_NEAR(text.right, probe.Text(0).right, 1) << c.name << " row " << r;
    EXPECT_LT(text.right, scene.Origin().x + size.cx) << c.name << ": cut";
  }
  EXPECT_NE(probe.Text(0).left, probe.Text(c.colours - 1).left)
      << c.name << ": texts of one width prove nothing";
  EXPECT_EQ(probe.Box(c.colours), kWhite) << c.name << ": a row too many";

  // Which class stands beside which box: row r shows colour k = n-1-r's classes, each
  // text's ink beginning where the text of its width, right-aligned, begins (within
  // a glyph's side bearing, well under a digit).
  const int n = c.colours;
  if (static_cast<int>(c.codes.size()) == n) {
    // The column is as wide as its widest text. For 7, 42 and 1234 that is the width of "1234", so
    // the top row begins at 0 and the others further right by the width they lack.
    int w = 0;
    for (int code : c.codes) w = std::max(w, scene.TextWidth(0.9, Formatted("%d", code)));
    for (int r = 0; r < n; ++r)
      EXPECT_NEAR(probe.Text(r).left - probe.X0(), probe.Begin(w, Formatted("%d", c.codes[n - 1 - r])), 2)
          << c.name << " row " << r;
  } else {
    // A cluster row has two right-aligned columns, "lower -" and " upper", each as wide as its
    // widest text over all the colours; the second one ends at w1 + w2.
    int w1 = 0, w2 = 0;
    for (int k = 0; k < n; ++k) {
      w1 = std::max(w1, scene.TextWidth(0.9, Formatted("%d -", palette.GetLowerValue(k))));
      w2 = std::max(w2, scene.TextWidth(0.9, Formatted(" %d", palette.GetUpperValue(k))));
    }
    for (int r = 0; r < n; ++r) {
      const int k = n - 1 - r;
      EXPECT_NEAR(probe.TextIn(r, 0, w1 + 1).left - probe.X0(),
                  probe.Begin(w1, Formatted("%d -", palette.GetLowerValue(k))), 2)
          << c.name << " row " << r << ": lower value";
      // The column width counts the leading space of " %d", but a space leaves no ink, so the
      // expected start is worked out from the number alone.
      EXPECT_NEAR(probe.TextIn(r, w1 + 1, kWidth).left - probe.X0(),
                  probe.Begin(w1 + w2, Formatted("%d", palette.GetUpperValue(k))), 2)
          << c.name << " row " << r << ": upper value";
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Palettes, TqColorLegendIntRowsTest,
                         ::testing::Values(ClassCase{"every_class", {7, 42, 1234}, 3},
                                           ClassCase{"cluster", {1, 2, 3, 40, 50, 1000}, 2}),
                         [](const ::testing::TestParamInfo<ClassCase>& info) {
                           // The name becomes part of the test's name, where GoogleTest accepts
                           // only letters, digits and underscores.
                           return std::string(info.param.name);
                         });

TEST(TqColorLegendIntOverlayTest, ClusterRowsSpanTheirClasses) {
  CTqIntPalette palette;
  Fill(palette, {kBlue, kRed});
  const int codes[] = {1, 2, 3, 4, 5, 6};
  // Six codes on two colours make clusters of three neighbours: colour 0 spans 1 to 3 and colour 1
  // spans 4 to 6.
  palette.SetAssociatedValues(codes, 6, 0);
  Fill(palette, {kBlue, kRed});
  ASSERT_TRUE(palette.IsClusterType());
  EXPECT_EQ(palette.GetLowerValue(0), 1);
  EXPECT_EQ(palette.GetUpperValue(0), 3);
  EXPECT_EQ(palette.GetLowerValue(1), 4);
  EXPECT_EQ(palette.GetUpperValue(1), 6);
  CTqColorLegendIntOverlay legend(&palette, "Classes", CTqAttachedOverlay::E_RECT_RIGHT_OF);
  EXPECT_EQ(legend.GetOverlayType(), CString("Color Legend Integer Overlay"));
}

// A class legend given a palette of another kind keeps none and draws
// nothing, as does one without a palette.
TEST(TqColorLegendIntOverlayTest, OrdinaryOrMissingPaletteDrawsNothing) {
  CTqPalette ordinary;
  Fill(ordinary, {kBlue, kRed});
  CTqIntPalette classes;
  Fill(classes, {kBlue});
  // With true the legend starts with a class palette and is then handed the ordinary one; with
  // false it has no palette from the start. Both must leave the first row's box white.
  for (const bool give : {true, false}) {
    auto* legend = new CTqColorLegendIntOverlay(give ? &classes : nullptr, "Classes",
                                                CTqAttachedOverlay::E_RECT_RIGHT_OF);
    legend->SetDrawDeleteValue(0);
    if (give) {
      // SetPalette returns the palette held before, even though the new one is not kept and
      // GetPalette gives null afterwards.
      EXPECT_EQ(legend->SetPalette(&ordinary), &classes);
      EXPECT_EQ(legend->GetPalette(), nullptr);
    }
    LegendScene scene(legend);
    ASSERT_TRUE(scene.Created());
    scene.Render();
    RowProbe probe{scene, scene.Digits(0.9)};
    EXPECT_EQ(probe.Box(0), kWhite) << give;
  }
}

TEST(TqColorLegendCustomOverlayTest, TextsFollowTheRowsInBothAlignments) {
  CTqPalette palette;
  Fill(palette, {kBlue, kYellow, kRed});
  // Widths differ so that a shared edge shows the alignment.
  const char* texts[] = {"i", "Wide text of the middle", "Medium text"};
  for (const int right : {0, 1}) {
    SCOPED_TRACE(right ? "right" : "left");
    auto* legend = new CTqColorLegendCustomOverlay(&palette, "Zones", CTqAttachedOverlay::E_RECT_RIGHT_OF);
    // Strings are added in row order from the top, so index 0 belongs to the highest colour, the
    // reverse of the palette's own indices.
    for (const char* t : texts) legend->AddString(t);
    legend->SetDrawDeleteValue(0);
    legend->SetRightTextAlignment(right);
    LegendScene scene(legend);
    ASSERT_TRUE(scene.Created());
    scene.Render();
    RowProbe probe{scene, scene.Digits(0.9)};
    const CSize size = scene.MeasuredSize(0.9);
    // The first text is beside the highest colour: the narrowest text on top.
    EXPECT_EQ(probe.Box(0), kRed);
    // Ink widths identify the texts without reading them: "i" in row 0 is narrower than "Medium
    // text" in row 2, which is narrower than the wide text in row 1. Swapped rows would break this
    // order.
    EXPECT_LT(probe.Text(0).Width(), probe.Text(2).Width());
    EXPECT_LT(probe.Text(2).Width(), probe.Text(1).Width());
    for (int r = 1; r < 3; ++r) {
      if (right)
        EXPECT_NEAR(probe.Text(r).right, probe.Text(0).right, 1) << r;
      else
        EXPECT_NEAR(probe.Text(r).left, probe.Text(1).left, 2) << r;
      EXPECT_LT(probe.Text(r).right, scene.Origin().x + size.cx) << "cut " << r;
    }
  }
}

TEST(TqColorLegendCustomOverlayTest, TextListEdits) {
  CTqColorLegendCustomOverlay legend(nullptr, "Zones", CTqAttachedOverlay::E_RECT_RIGHT_OF);
  legend.AddString("a");
  legend.AddString("b");
  // An index past the end is ignored by SetString and does not lengthen the list, and GetString
  // answers it with an empty string.
  legend.SetString("x", 5);
  EXPECT_EQ(legend.GetStringCount(), 2);
  EXPECT_EQ(legend.GetString(5), CString());
  legend.SetString("B", 1);
  EXPECT_EQ(legend.GetString(1), CString("B"));
  // Growing the list fills the new places with empty strings, and shrinking it drops the texts at
  // the end, so "B" at index 1 is gone once the count is 1.
  legend.SetStringCount(4);
  EXPECT_EQ(legend.GetStringCount(), 4);
  EXPECT_EQ(legend.GetString(3), CString());
  legend.SetStringCount(1);
  EXPECT_EQ(legend.GetString(1), CString());
  // Returns true only if the call throws CInvalidArgException. The exception is caught by pointer,
  // so it has to be released with Delete; an exception of another type passes through and fails
  // the test.
  const auto refused = [](auto call) {
    try {
      call();
    } catch (CInvalidArgException* e) {
      e->Delete();
      return true;
    }
    return false;
  };
  // Negative indices are refused with an exception, unlike indices past the end, which are
  // tolerated above.
  EXPECT_TRUE(refused([&] { legend.GetString(-1); }));
  EXPECT_TRUE(refused([&] { legend.SetString("y", -1); }));
  legend.Empty();
  EXPECT_EQ(legend.GetStringCount(), 0);
}

}  // namespace
