/*
 * Exercises the chart as a container and as a drawing frame: its ordered overlay list, its
 * coordinate systems with one active at most, the drawing pass, and the two forms of Create.
 * Overlays and systems handed to a chart belong to it until they are removed, and the parent
 * pointer shows the link. The overlays used here write their calls to a shared log, so that order
 * can be compared as text. Drawing and the view depend on the active coordinate system, which
 * Create sets up but a plain add does not. The fixtures switch the registry off, so results do not
 * depend on stored settings.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "TqChart/frame/TqChart.h"
#include "TqChart/frame/TqConvert.h"
#include "TqChart/frame/TqChartProcess.h"
#include "TqChart/frame/TqCoordinateSystem.h"
#include "TqChart/frame/TqCustomAxis.h"
#include "TqChart/frame/TqOverlay.h"
#include "TqFrameTestSupport.h"

namespace {

// A chart with overlays "a", "b", ... in that order, all logging into one list.
class TqChartListTest : public ::testing::Test {
 protected:
  void SetUp() override { setenv("TQCHART_NO_REGISTRY", "1", 1); }

  // Overlays the chart does not hold are deleted by the fixture.
  ~TqChartListTest() override {
    // Runs before m_chart is destroyed, and the chart then deletes the overlays it still lists.
    // The parent pointer decides who deletes, so an overlay that the chart has already deleted
    // must not remain in m_all.
    for (TqLoggingOverlay* overlay : m_all)
      if (overlay->GetParent() != &m_chart) delete overlay;
  }

  // Does not add the overlay to the chart. m_all keeps the order of creation, so m_all[i] stays
  // the same overlay while At(i) changes with each swap, sort or removal.
  TqLoggingOverlay* Make(const std::string& name) {
    m_all.push_back(new TqLoggingOverlay(name, &m_log));
    return m_all.back();
  }
  void Fill(const std::string& names) {
    for (char c : names) m_chart.AddOverlay(Make(std::string(1, c)));
  }
  // The names of the overlays in list order, walked with GetNextOverlay.
  std::string Order() const {
    std::string order;
    for (CTqOverlay* o = m_chart.GetNextOverlay(nullptr); o; o = m_chart.GetNextOverlay(o))
      order += static_cast<TqLoggingOverlay*>(o)->Name();
    return order;
  }
  // The cast relies on these fixtures adding nothing but TqLoggingOverlay objects. Past the end
  // the result is null.
  TqLoggingOverlay* At(int64_t n) const { return static_cast<TqLoggingOverlay*>(m_chart.GetOverlayByNum(n)); }

  CTqChart m_chart;
  std::vector<TqLoggingOverlay*> m_all;
  std::vector<std::string> m_log;
};

TEST_F(TqChartListTest, InsertionsFollowTheirReferenceOrPosition) {
  // Each insertion is a lambda without captures, which converts to the plain function pointer. ref
  // is the overlay at position 0 and is null when the list starts empty.
  struct Case {
    const char* what;
    const char* start;
    void (*insert)(CTqChart& chart, CTqOverlay* x, CTqOverlay* ref);
    const char* expected;
  };
  // A null reference stands for the outer end: "after null" is the front and "before null" the
  // back. Positions are treated unevenly: -5 counts as 0, while 2 in a list of two (valid
  // positions 0 and 1) inserts nothing.
  const Case cases[] = {
      {"add appends", "ab", [](CTqChart& c, CTqOverlay* x, CTqOverlay*) { c.AddOverlay(x); }, "abx"},
      {"after null goes first", "ab",
       [](CTqChart& c, CTqOverlay* x, CTqOverlay*) { c.InsertOverlayAfter(nullptr, x); }, "xab"},
      {"before null goes last", "ab",
       [](CTqChart& c, CTqOverlay* x, CTqOverlay*) { c.InsertOverlayBefore(nullptr, x); }, "abx"},
      {"after a listed one", "ab",
       [](CTqChart& c, CTqOverlay* x, CTqOverlay* r) { c.InsertOverlayAfter(r, x); }, "axb"},
      {"before a listed one", "ab",
       [](CTqChart& c, CTqOverlay* x, CTqOverlay* r) { c.InsertOverlayBefore(r, x); }, "xab"},
      {"after position 0 of one", "a",
       [](CTqChart& c, CTqOverlay* x, CTqOverlay*) { c.InsertOverlayAfterByNum(0, x); }, "ax"},
      {"after position 0 of none", "",
       [](CTqChart& c, CTqOverlay* x, CTqOverlay*) { c.InsertOverlayAfterByNum(0, x); }, ""},
      {"before a negative position", "ab",
       [](CTqChart& c, CTqOverlay* x, CTqOverlay*) { c.InsertOverlayBeforeByNum(-5, x); }, "xab"},
      {"after the last position", "ab",
       [](CTqChart& c, CTqOverlay* x, CTqOverlay*) { c.InsertOverlayAfterByNum(1, x); }, "abx"},
      {"after a position beyond the end", "ab",
       [](CTqChart& c, CTqOverlay* x, CTqOverlay*) { c.InsertOverlayAfterByNum(2, x); }, "ab"},
      {"before a position beyond the end", "ab",
       [](CTqChart& c, CTqOverlay* x, CTqOverlay*) { c.InsertOverlayBeforeByNum(2, x); }, "ab"},
  };
  for (const Case& c : cases) {
    CTqChart chart;
    std::vector<std::string> log;
    std::vector<std::unique_ptr<TqLoggingOverlay>> listed;
    for (const char* p = c.start; *p; ++p) {
      listed.push_back(std::make_unique<TqLoggingOverlay>(std::string(1, *p), &log));
      chart.AddOverlay(listed.back().get());
    }
    auto x = std::make_unique<TqLoggingOverlay>("x", &log);
    // The reference is looked up before the insertion, so it is the overlay that stood first in
    // the start list.
    c.insert(chart, x.get(), chart.GetOverlayByNum(0));
    std::string order;
    for (int64_t i = 0; i < chart.GetOverlayCount(); ++i)
      order += static_cast<TqLoggingOverlay*>(chart.GetOverlayByNum(i))->Name();
    EXPECT_EQ(order, c.expected) << c.what;
    // The parent may be set only when the insertion took place. In the refused cases x is not in
    // the list, its index is negative, and its parent must still be null.
    EXPECT_EQ(x->GetParent(), chart.GetOverlayIndex(x.get()) >= 0 ? &chart : nullptr) << c.what;
    // The unique_ptrs own these overlays. Unlinking them without deletion keeps the chart's
    // destructor from deleting them a second time.
    chart.RemoveAllOverlays(false);
  }
}

TEST_F(TqChartListTest, DuplicatesAndUnlistedReferencesChangeNothing) {
  Fill("ab");
  TqLoggingOverlay* stranger = Make("s");
  // An overlay that is already listed is neither added twice nor moved. Had the two insertions of
  // At(1) below been carried out, the order would have become "ba".
  m_chart.AddOverlay(At(0));
  m_chart.AddOverlay(nullptr);
  m_chart.InsertOverlayAfter(nullptr, At(1));
  m_chart.InsertOverlayBefore(At(0), At(1));
  TqLoggingOverlay* x = Make("x");
  // A reference that is not in the list does not fall back to either end: x stays out and keeps
  // its null parent.
  m_chart.InsertOverlayAfter(stranger, x);
  m_chart.InsertOverlayBefore(stranger, x);
  EXPECT_EQ(Order(), "ab");
  EXPECT_EQ(x->GetParent(), nullptr);
  EXPECT_EQ(m_chart.RemoveOverlay(stranger), nullptr);
  EXPECT_EQ(m_chart.GetOverlayIndex(stranger), -1);
  EXPECT_EQ(m_chart.GetNextOverlay(stranger), nullptr);
  EXPECT_EQ(m_chart.GetPreviousOverlay(stranger), nullptr);
  // The 0 means "not found" here, and the overlay's own flag stays at 1. For a listed overlay the
  // same call returns the previous flag, so a 0 alone does not tell the two apart.
  EXPECT_EQ(m_chart.SetDisplayOverlay(stranger, 0), 0);
  EXPECT_EQ(stranger->GetDisplay(), 1);
}

TEST_F(TqChartListTest, LookupsByPositionClampNegativesAndRefuseTheEnd) {
  EXPECT_EQ(m_chart.GetNextOverlay(nullptr), nullptr);
  EXPECT_EQ(m_chart.GetPreviousOverlay(nullptr), nullptr);
  EXPECT_EQ(m_chart.GetOverlayByNum(0), nullptr);
  Fill("a");
  // With one overlay in the list, null leads to it from both directions.
  EXPECT_EQ(m_chart.GetNextOverlay(nullptr), At(0));
  EXPECT_EQ(m_chart.GetPreviousOverlay(nullptr), At(0));
  Fill("bc");
  // Three overlays occupy positions 0 to 2. -3 is clamped to 0, but 3 is refused and not clamped
  // to 2.
  EXPECT_EQ(m_chart.GetOverlayByNum(-3), At(0));
  EXPECT_EQ(m_chart.GetOverlayByNum(3), nullptr);
  EXPECT_EQ(m_chart.GetOverlayIndex(At(2)), 2);
  EXPECT_EQ(m_chart.GetNextOverlay(At(2)), nullptr);
  EXPECT_EQ(m_chart.GetPreviousOverlay(At(0)), nullptr);
  EXPECT_EQ(m_chart.GetPreviousOverlay(At(2)), At(1));
  EXPECT_EQ(m_chart.GetDisplayOverlayByNum(7), 0);
  EXPECT_EQ(m_chart.SetDisplayOverlayByNum(-1, 0), 1) << "returns the previous flag of the first";
  EXPECT_EQ(m_chart.GetDisplayOverlay(At(0)), 0);
}

TEST_F(TqChartListTest, SwapsAndRemovalsByPointerAndPosition) {
  Fill("abcd");
  // Only the two named overlays trade places: a and d change over in "abcd", and b and c stay.
  m_chart.SwapOverlays(At(0), At(3));
  EXPECT_EQ(Order(), "dbca");
  // -1 is clamped to 0, so d and b trade places and "dbca" becomes "bdca".
  m_chart.SwapOverlaysByNum(-1, 1);
  EXPECT_EQ(Order(), "bdca");
  // Position 4 is one past the end and the other overlay is not listed. A swap needs both
  // partners, so neither call changes the order.
  m_chart.SwapOverlaysByNum(0, 4);
  m_chart.SwapOverlays(At(0), Make("s"));
  EXPECT_EQ(Order(), "bdca");

  // -2 is clamped to 0 and takes out b, which leaves "dca". Position 3 is then past the end, and
  // At(1) is c, the third overlay made.
  CTqOverlay* removed = m_chart.RemoveOverlayByNum(-2);
  ASSERT_NE(removed, nullptr);
  EXPECT_EQ(static_cast<TqLoggingOverlay*>(removed)->Name(), "b");
  EXPECT_EQ(removed->GetParent(), nullptr);
  EXPECT_EQ(m_chart.RemoveOverlayByNum(3), nullptr);
  EXPECT_EQ(m_chart.RemoveOverlay(At(1)), m_all[2]);
  EXPECT_EQ(Order(), "da");
}

TEST_F(TqChartListTest, SortByDrawingIndexIsStableAndCapsLargeIndices) {
  Fill("abcde");
  // Overlays a to e request these indices in turn. The cap lowers c's 2000000 to 1000000, equal to
  // e's, and the stable sort then keeps c before e. Without the cap the result would be "bdaec". b
  // and d share index 2 and keep their order too.
  const int64_t requested[] = {5, 2, 2000000, 2, 1000000};
  for (int i = 0; i < 5; ++i) At(i)->RequestDrawingIndex(requested[i]);
  // A request is only noted: until the sort, the drawing index remains the position in the list.
  EXPECT_EQ(At(2)->GetDrawingIndex(), 2);
  m_chart.SortOverlaysByDrawingIndex();
  EXPECT_EQ(Order(), "bdace");
  // After the sort the index is the new position, so a reports 2 and not the 5 it asked for.
  EXPECT_EQ(m_all[0]->GetDrawingIndex(), 2);
  for (int i = 0; i < 5; ++i) EXPECT_EQ(At(i)->GetParent(), &m_chart);
}

TEST_F(TqChartListTest, DestructionDeletesWhatIsListedAndNothingElse) {
  // Each overlay sets its flag when it is destroyed, so the flags can be read after the objects
  // are gone.
  bool deleted[3] = {false, false, false};
  auto* kept = new TqLoggingOverlay("k", nullptr, &deleted[2]);
  {
    CTqChart chart;
    chart.AddOverlay(new TqLoggingOverlay("a", nullptr, &deleted[0]));
    chart.AddOverlay(new TqLoggingOverlay("b", nullptr, &deleted[1]));
    chart.AddOverlay(kept);
    // Removal gives the overlay back to the caller, so it outlives the chart and has to be deleted
    // by hand below.
    EXPECT_EQ(chart.RemoveOverlay(kept), kept);
  }
  EXPECT_TRUE(deleted[0]);
  EXPECT_TRUE(deleted[1]);
  EXPECT_FALSE(deleted[2]);
  delete kept;

  bool unlinked = false;
  auto* left = new TqLoggingOverlay("l", nullptr, &unlinked);
  CTqChart chart;
  chart.AddOverlay(left);
  chart.RemoveAllOverlays(false);
  EXPECT_FALSE(unlinked);
  EXPECT_EQ(chart.GetOverlayCount(), 0);
  EXPECT_EQ(left->GetParent(), &chart) << "unlinking leaves the parent as it was";
  // The overlay can be added again although its parent is still this chart: whether it counts as a
  // duplicate depends on the list, not on the parent pointer.
  chart.AddOverlay(left);
  chart.RemoveAllOverlays(true);
  EXPECT_TRUE(unlinked);
}

// ---- Coordinate systems ----

class TqChartSystemsTest : public TqChartListTest {
 protected:
  // Gives each system its own horizontal range and the same vertical range 0 to 1, so a view shows
  // by its x values which system it came from. The chart owns the returned system until it is
  // removed.
  CTqCoordinateSystem* AddSystem(double x0, double x1) {
    auto* system = new CTqCoordinateSystem();
    system->AddAxis(CTqChartDef::E_AXIS_VALUE_AXIS_X, x0, x1, CTqChartDef::E_AXIS_LOCATION_STANDARD, "", 0);
    system->AddAxis(CTqChartDef::E_AXIS_VALUE_AXIS_Y, 0, 1, CTqChartDef::E_AXIS_LOCATION_STANDARD, "", 0);
    m_chart.AddCoordinateSystem(system);
    return system;
  }
};

TEST_F(TqChartSystemsTest, ActivationTakesTheSystemsView) {
  // Set before any system exists: a system that is added later takes over the chart's
  // magnification.
  m_chart.SetMagnification(2.0f);
  CTqCoordinateSystem* first = AddSystem(0, 10);
  CTqCoordinateSystem* second = AddSystem(20, 30);
  // Adding the same system twice is ignored, so the count below stays at 2.
  m_chart.AddCoordinateSystem(first);
  EXPECT_EQ(m_chart.GetCoordinateSystemCount(), 2);
  EXPECT_EQ(first->GetParent(), &m_chart);
  EXPECT_EQ(second->GetMagnification(), 2.0f);
  EXPECT_EQ(m_chart.GetActiveCoordinateSystem(), nullptr) << "adding does not activate";

  CTqCoordinateSystem stranger;
  // Activation returns 0 and leaves the active system alone when the system is not in the chart or
  // the position is past the end. With two systems, position 2 is refused while 1 is the last
  // valid one.
  EXPECT_EQ(m_chart.SetActiveCoordinateSystem(&stranger), 0);
  EXPECT_EQ(m_chart.SetActiveCoordinateSystemByNum(2), 0);
  EXPECT_EQ(m_chart.SetActiveCoordinateSystemByNum(1), 1);
  EXPECT_EQ(m_chart.GetActiveCoordinateSystem(), second);
  CTqRectangle view;
  // The view comes from the range of the system just activated, 20 to 30, and not from the first
  // one's 0 to 10.
  m_chart.GetView(&view);
  EXPECT_EQ(view.x0, 20);
  EXPECT_EQ(view.x1, 30);
  EXPECT_EQ(m_chart.GetCoordinateSystemByNum(-1), first);
  EXPECT_EQ(m_chart.GetCoordinateSystemByNum(2), nullptr);
}

TEST_F(TqChartSystemsTest, RemovingTheActiveSystemLeavesNoDanglingPointer) {
  CTqCoordinateSystem* first = AddSystem(0, 10);
  CTqCoordinateSystem* second = AddSystem(20, 30);
  m_chart.SetActiveCoordinateSystem(second);
  // Removing another system keeps the active one.
  std::unique_ptr<CTqCoordinateSystem> removed(m_chart.RemoveCoordinateSystemByNum(-4));
  EXPECT_EQ(removed.get(), first);
  EXPECT_EQ(first->GetParent(), nullptr);
  EXPECT_EQ(m_chart.GetActiveCoordinateSystem(), second);
  // The active one goes: the first remaining becomes active, or none.
  CTqCoordinateSystem* third = AddSystem(40, 50);
  // At this point the list is second, third. Taking out the active one moves activity on to third.
  std::unique_ptr<CTqCoordinateSystem> removedActive(m_chart.RemoveCoordinateSystem(second));
  EXPECT_EQ(m_chart.GetActiveCoordinateSystem(), third);
  // The pointer is still valid, because removedActive holds the system. The chart merely no longer
  // lists it, so null comes back.
  EXPECT_EQ(m_chart.RemoveCoordinateSystem(second), nullptr);
  std::unique_ptr<CTqCoordinateSystem> last(m_chart.RemoveCoordinateSystemByNum(0));
  EXPECT_EQ(m_chart.GetActiveCoordinateSystem(), nullptr);
  AddSystem(0, 1);
  m_chart.SetActiveCoordinateSystemByNum(0);
  // Deletes the systems as well, so the active pointer has to be cleared with them.
  m_chart.RemoveAllCoordinateSystems(true);
  EXPECT_EQ(m_chart.GetActiveCoordinateSystem(), nullptr);
  EXPECT_EQ(m_chart.GetCoordinateSystemCount(), 0);
}

// ---- Drawing pass ----

TEST_F(TqChartSystemsTest, DrawPassesDrawDisplayedValidOverlaysThenWatermarks) {
  // Covers the combinations that matter: a and d are shown and valid, b is valid but hidden, and c
  // is shown but not valid. Only a and d may draw.
  Fill("abcd");
  At(0)->SetDataValid(1);
  At(1)->SetDataValid(1);
  At(1)->SetDisplay(0);
  At(3)->SetDataValid(1);  // c stays not valid
  m_chart.Draw(nullptr);
  EXPECT_TRUE(m_log.empty()) << "no active coordinate system: nothing drawn";

  m_chart.SetActiveCoordinateSystem(AddSystem(0, 1));
  m_chart.Draw(nullptr);
  // Watermarks form a second pass over the list. With a single pass the log would read a:draw,
  // a:mark, d:draw, d:mark.
  EXPECT_EQ(m_log, (std::vector<std::string>{"a:draw", "d:draw", "a:mark", "d:mark"}));

  m_log.clear();
  // The ID works as an exact filter. The empty name draws a but not d, "sea" draws d, and "Sea"
  // draws nothing because case counts. DrawOverlays leaves out the watermark pass.
  At(3)->SetNamedID("sea");
  m_chart.DrawOverlays(nullptr, "");
  m_chart.DrawOverlays(nullptr, "sea");
  m_chart.DrawOverlays(nullptr, "Sea");
  EXPECT_EQ(m_log, (std::vector<std::string>{"a:draw", "d:draw"}));
}

// ---- Create ----

class TqChartCreateTest : public ::testing::Test {
 protected:
  void SetUp() override { setenv("TQCHART_NO_REGISTRY", "1", 1); }
};

TEST_F(TqChartCreateTest, PlotTypesGiveTheirAxesAndAspect) {
  struct Case {
    CTqChart::EPlotType type;
    int horizontal;  // 0: no axis
    int vertical;
    CTqCoordinateSystem::EAspectType aspect;
    double ratio;
  };
  // The axis columns hold the values GetAxisType returns. A vertical axis of type 32 must also
  // switch on scientific labels for log Y, which is checked for each row below.
  const Case cases[] = {
      {CTqChart::EPlotType(1), 1, 4, CTqCoordinateSystem::E_FREE_ASPECT, 0.0},
      {CTqChart::EPlotType(2), 2, 4, CTqCoordinateSystem::E_FREE_ASPECT, 0.0},
      {CTqChart::EPlotType(3), 2, 4, CTqCoordinateSystem::E_FIXED_ASPECT, 1.0},
      {CTqChart::EPlotType(4), 2, 32, CTqCoordinateSystem::E_FREE_ASPECT, 0.0},
      {CTqChart::EPlotType(5), 16, 32, CTqCoordinateSystem::E_FREE_ASPECT, 0.0},
      {CTqChart::EPlotType(6), 1, 32, CTqCoordinateSystem::E_FREE_ASPECT, 0.0},
      {CTqChart::EPlotType(7), 0, 0, CTqCoordinateSystem::E_FREE_ASPECT, 0.0},
  };
  for (const Case& c : cases) {
    TqHostWindow window(200, 100);
    CTqChart chart;
    // Both extents are passed high to low, x from 10 to 0 and y from 5 to -5, so the ordering has
    // something to do.
    chart.Create(&window, c.type, 10, 5, 0, -5, "x", "y", 0, 1);
    EXPECT_EQ(chart.IsCreated(), 1) << c.type;
    EXPECT_EQ(chart.GetParentWnd(), &window);
    ASSERT_EQ(chart.GetCoordinateSystemCount(), 1) << c.type;
    CTqCoordinateSystem* system = chart.GetActiveCoordinateSystem();
    ASSERT_EQ(system, chart.GetCoordinateSystemByNum(0));
    EXPECT_EQ(system->GetAspectType(), c.aspect) << c.type;
    // A free-aspect layout records the ratio it laid out; only a fixed one is given.
    if (c.aspect == CTqCoordinateSystem::E_FIXED_ASPECT) {
      EXPECT_EQ(system->GetAspectRatio(), c.ratio) << c.type;
    }
    const CTqBaseAxis* h = system->GetHorizontalAxis();
    const CTqBaseAxis* v = system->GetVerticalAxis();
    // Plot type 7 has neither axis, so a missing axis is turned into 0 before the comparison.
    EXPECT_EQ(h ? h->GetAxisType() : 0, c.horizontal) << c.type;
    EXPECT_EQ(v ? v->GetAxisType() : 0, c.vertical) << c.type;
    EXPECT_EQ(system->GetScientificLogY(), c.vertical == 32 ? 1 : 0) << c.type;
    // The extents are ordered for the data area and the view.
    CTqRectangle area, view;
    chart.GetDataArea(&area);
    chart.GetView(&view);
    for (const CTqRectangle& r : {area, view}) {
      EXPECT_EQ(r.x0, 0);
      EXPECT_EQ(r.y0, -5);
      EXPECT_EQ(r.x1, 10);
      EXPECT_EQ(r.y1, 5);
    }
    EXPECT_EQ(std::string(chart.GetLogFont()->lfFaceName), "Arial");
    EXPECT_EQ(chart.GetLogFont()->lfHeight, 90);
  }
}

// The third axis type is not zero, so Create builds a second coordinate system for it. Both share
// the horizontal extent, given here as 8 to 2, and the first becomes the active one.
TEST_F(TqChartCreateTest, AxisFormWithASecondVerticalAxisOnTheRight) {
  CTqChart chart;
  CTqConvert identity;
  CTqConvert* converter = &identity;
  chart.Create(nullptr, CTqChartDef::E_AXIS_VALUE_AXIS_CUSTOMX, 8, 2, "x", converter,
               CTqChartDef::E_AXIS_VALUE_AXIS_Y, 0, 1, "y", nullptr, CTqChartDef::E_AXIS_VALUE_AXIS_Y, 100,
               200, "y2", nullptr);
  ASSERT_EQ(chart.GetCoordinateSystemCount(), 2);
  CTqCoordinateSystem* active = chart.GetActiveCoordinateSystem();
  CTqCoordinateSystem* right = chart.GetCoordinateSystemByNum(1);
  EXPECT_EQ(active, chart.GetCoordinateSystemByNum(0));
  // The custom X type must produce a CTqCustomAxis that holds the very converter passed in, not a
  // plain axis with the converter dropped.
  auto* custom = dynamic_cast<CTqCustomAxis*>(active->GetAxis(CTqChartDef::E_AXIS_VALUE_AXIS_CUSTOMX));
  ASSERT_NE(custom, nullptr);
  EXPECT_EQ(custom->GetConvertObject(), converter);
  EXPECT_EQ(custom->GetMin(), 2) << "setting the view orders the active system's range";
  EXPECT_EQ(right->GetHorizontalAxis()->GetMin(), 2) << "the second system gets the ordered extent";
  EXPECT_EQ(right->GetVerticalAxis()->GetLocation(), CTqChartDef::E_AXIS_LOCATION_NOSTANDARD);
  // The second system supplies only its vertical axis. Drawing its horizontal axis too would put
  // the shared one on the chart twice.
  EXPECT_EQ(right->GetDrawHorizontalAxis(), 0);
  EXPECT_EQ(right->GetDrawVerticalAxis(), 1);
  CTqRectangle area;
  chart.GetDataArea(&area);
  EXPECT_EQ(area.x0, 2);
  EXPECT_EQ(area.x1, 8);
}

// An extent of zero width or height is widened by 0.5 each way in both forms,
// so that the chart has a data area and a view and distinct world points land
// on distinct pixels.
TEST_F(TqChartCreateTest, EmptyExtentsAreWidened) {
  struct Case {
    const char* label;
    double x0, y0, x1, y1;
    CTqRectangle expected;
  } cases[] = {
      {"zero width", 3, 0, 3, 10, CTqRectangle(2.5, 0, 3.5, 10)},
      {"zero height", 0, -2, 10, -2, CTqRectangle(0, -2.5, 10, -1.5)},
      {"a point", 7, 7, 7, 7, CTqRectangle(6.5, 6.5, 7.5, 7.5)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    TqHostWindow window(200, 100);
    CTqChart plot, axes;
    plot.Create(&window, CTqChart::EPlotType(2), c.x0, c.y0, c.x1, c.y1, "x", "y", 0, 0);
    // A third axis type of 0 means no second vertical axis, so this form describes the same chart
    // as the one above and must give the same extents.
    axes.Create(&window, CTqChartDef::E_AXIS_VALUE_AXIS_X, c.x0, c.x1, "x", nullptr,
                CTqChartDef::E_AXIS_VALUE_AXIS_Y, c.y0, c.y1, "y", nullptr, CTqChartDef::EAxisType(0), 0, 0,
                "", nullptr);
    for (CTqChart* chart : {&plot, &axes}) {
      CTqRectangle area, view;
      chart->GetDataArea(&area);
      chart->GetView(&view);
      EXPECT_EQ(area, c.expected);
      EXPECT_EQ(view, c.expected);
      // Gives the chart its pixel size before world points are converted to pixels.
      chart->OnSize(nullptr, 0, 200, 100);
      int ax = 0, ay = 0, bx = 0, by = 0;
      chart->GetPixels(c.expected.x0, c.expected.y0, &ax, &ay);
      chart->GetPixels(c.expected.x1, c.expected.y1, &bx, &by);
      EXPECT_LT(ax, bx);
      // Pixel rows count downwards while world y grows upwards, so the lower world point has the
      // larger pixel y.
      EXPECT_GT(ay, by);
    }
  }
}

TEST_F(TqChartCreateTest, CreateRefusesAfterAFailedStartUp) {
  // The flag belongs to the whole process. It is cleared again before the expectations, so that a
  // failing check cannot leave it set for later tests.
  TqChartProcess().startupFailed = true;
  CTqChart chart;
  chart.Create(nullptr, CTqChart::EPlotType(2), 0, 0, 1, 1, "", "", 0, 0);
  chart.Create(nullptr, CTqChartDef::E_AXIS_VALUE_AXIS_X, 0, 1, "", nullptr, CTqChartDef::E_AXIS_VALUE_AXIS_Y,
               0, 1, "", nullptr, CTqChartDef::EAxisType(0), 0, 0, "", nullptr);
  TqChartProcess().startupFailed = false;
  EXPECT_EQ(chart.IsCreated(), 0);
  EXPECT_EQ(chart.GetCoordinateSystemCount(), 0);
}

TEST(TqChartDefaultsTest, NewChartHoldsTheDocumentedDefaults) {
  CTqChart chart;
  EXPECT_EQ(chart.IsCreated(), 0);
  EXPECT_EQ(chart.GetMagnification(), 1.0f);
  EXPECT_EQ(chart.GetAngleMapping(), CTqChart::E_CARTESIAN);
  EXPECT_EQ(chart.GetViewClipToDataArea(), 1);
  EXPECT_EQ(chart.GetSmartDrawNoSegments(), 100);
  EXPECT_EQ(chart.GetSmartDrawMaxPixelDist(), 1);
  EXPECT_EQ(chart.GetTextListVAlignType(), CTqChart::E_TEXTLIST_CENTER);
  EXPECT_DOUBLE_EQ(chart.GetArrowHeadBase(), 0.717157287525381);
  // In double arithmetic this product rounds to slightly less than 0.1, so writing the default as
  // 0.1 would fail both this exact comparison and the next one.
  EXPECT_EQ(chart.GetArrowHeadHalfWidth(), 0.3 * (1.0 / 3.0));
  EXPECT_LT(chart.GetArrowHeadHalfWidth(), 0.1);
  EXPECT_EQ(chart.GetFlushThreshold(), TqChartProcess().flushThreshold);
  // Starting from 0 makes sure that the 999s were written by the call.
  LONG h = 0, v = 0;
  chart.GetSpatialItems(h, v);
  EXPECT_EQ(h, 999);
  EXPECT_EQ(v, 999);
  // The setter returns the previous value, 0, and not the new one.
  EXPECT_EQ(chart.SetFrame(1), 0);
  EXPECT_EQ(chart.GetFrame(), 1);
}

TEST(TqChartDefaultsTest, FlushCounterResetsPastTheThreshold) {
  CTqChart chart;
  // The counter may reach the threshold itself; only the call after that sets it back to 0. With a
  // threshold of 500000, the count stands at 500000 after that many calls, and call 500001 resets
  // it.
  for (int i = 0; i < chart.GetFlushThreshold(); ++i) chart.CheckFlushCount();
  EXPECT_EQ(chart.GetFlushCount(), chart.GetFlushThreshold());
  chart.CheckFlushCount();
  EXPECT_EQ(chart.GetFlushCount(), 0);
}

}  // namespace
