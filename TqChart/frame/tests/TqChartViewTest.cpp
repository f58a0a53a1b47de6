/*
 * Checks how a chart keeps its data area, its current view and the history of earlier views, how a
 * view reaches the other coordinate systems, how angles and view sections of parameter files are
 * converted, and how a whole chart is drawn and printed. The view tests work without a window:
 * they set an area and views, then read the result back. The drawing test hands overlays and a
 * system one shared log, so the order of the entries is the order of the pass. The printing tests
 * write a PDF into a temporary folder, one comparing pixel positions noted while drawing, the
 * other reading the words back with an outside program.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "TqChart/foundation/TqView.h"
#include "TqChart/frame/TqActiveOverlay.h"
#include "TqChart/frame/TqChart.h"
#include "TqChart/frame/TqCoordinateSystem.h"
#include "TqChart/frame/TqViewStack.h"
#include "TqFrameTestSupport.h"
#include "platform/gdi/DC.h"
#include "suite/pset2004/pset2004.h"

namespace {

using Def = CTqChartDef;
using CS = CTqCoordinateSystem;
// Radians per degree. The tables are written in degrees, while ConvertAngle and
// ConvertAngleInterval give radians.
constexpr double kDeg = 3.141592653589793 / 180.0;

// Lays out a borderless system of 400 x 300 pixels with x over 0..100 and y over y0..y1, then
// hands it to the chart. The caller gets the pointer for later queries and does not delete it.
CS* AddSystem(CTqChart& chart, double y0, double y1, CS::EAspectType aspect = CS::E_FREE_ASPECT) {
  auto* cs = new CS();
  cs->Create(nullptr, aspect, 1.0);
  cs->AddAxis(Def::E_AXIS_VALUE_AXIS_X, 0, 100, Def::E_AXIS_LOCATION_STANDARD, "", 0);
  cs->AddAxis(Def::E_AXIS_VALUE_AXIS_Y, y0, y1, Def::E_AXIS_LOCATION_STANDARD, "", 0);
  cs->SetFont(nullptr, nullptr);
  cs->EnableBorder(0);
  cs->SetRect(RECT{0, 0, 400, 300});
  chart.AddCoordinateSystem(cs);
  return cs;
}

class TqChartViewTest : public ::testing::Test {
 protected:
  // Runs before each test body, so the variable is set before a chart exists. The last argument 1
  // overwrites a value inherited from the environment.
  void SetUp() override { setenv("TQCHART_NO_REGISTRY", "1", 1); }
};

TEST_F(TqChartViewTest, ViewIsClippedToTheDataArea) {
  struct Case {
    const char* name;
    int clip;
    CTqRectangle asked, view;
  };
  // With clipping on, the view becomes the part shared with the data area 0..100, so 50..150 is
  // cut to 50..100. A view that shares nothing with it falls back to the whole data area, and a
  // common edge at x = 100 has no width and counts as nothing shared.
  const Case cases[] = {
      {"overlap", 1, {50, 50, 150, 150}, {50, 50, 100, 100}},
      {"outside", 1, {200, 200, 300, 300}, {0, 0, 100, 100}},
      {"touching edge only", 1, {100, 0, 200, 100}, {0, 0, 100, 100}},
      {"no clipping", 0, {200, 200, 300, 300}, {200, 200, 300, 300}},
  };
  for (const Case& c : cases) {
    CTqChart chart;
    chart.SetDataArea(0, 0, 100, 100, 0);
    chart.EnableViewClipToDataArea(c.clip);
    chart.SetView(&c.asked, 1);
    CTqRectangle view;
    chart.GetView(&view);
    EXPECT_EQ(view, c.view) << c.name;
  }
  CTqChart chart;
  chart.SetView(1, 1, 2, 2, 1);
  // x runs from 5 to 5, so this view has no width. IsPreviousView below would report 1 if the call
  // had left an entry to step back from.
  chart.SetView(5, 0, 5, 10, 1);
  CTqRectangle view;
  chart.GetView(&view);
  EXPECT_EQ(view, CTqRectangle(0, 0, 0, 0)) << "zero width is ignored";
  EXPECT_EQ(chart.IsPreviousView(), 0) << "and not recorded";
}

TEST_F(TqChartViewTest, DataAreaFormsCombineAndAddMargins) {
  CTqChart chart;
  CTqRectangle area;
  // The margin is a share of the longer side and goes on all four sides: 0.1 * 20 = 2, which turns
  // 0..10 into -2..12 and 0..20 into -2..22.
  chart.SetDataArea(0, 0, 10, 20, 0.1);
  chart.GetDataArea(&area);
  EXPECT_EQ(area, CTqRectangle(-2, -2, 12, 22));
  // A later call widens the area instead of replacing it: x from min(-2, 5) to max(12, 30), y from
  // min(-2, -10) to max(22, 0). The last argument 1 adds no margin here.
  chart.SetDataArea(5, -10, 30, 0, 1);
  chart.GetDataArea(&area);
  EXPECT_EQ(area, CTqRectangle(-2, -10, 30, 22));
  chart.SetDataArea(3, 3, 1, 4, 0);
  chart.GetDataArea(&area);
  EXPECT_EQ(area, CTqRectangle(-2, -10, 30, 22)) << "reversed rectangles are ignored";
  // Unlike SetDataArea, this call sets the view to exactly the given rectangle, and it leaves
  // nothing in the history to step back to.
  chart.UpdateDataArea(1, 2, 3, 4);
  CTqRectangle view;
  chart.GetView(&view);
  EXPECT_EQ(view, CTqRectangle(1, 2, 3, 4));
  EXPECT_EQ(chart.IsPreviousView(), 0);
}

TEST_F(TqChartViewTest, HistoryStepsBackAndForwardAndDropsTheViewsAhead) {
  CTqChart chart;
  // Clipping is off because this chart has no data area, and the views must come back exactly as
  // they were set.
  chart.EnableViewClipToDataArea(0);
  const CTqRectangle a(0, 0, 1, 1), b(0, 0, 2, 2), c(0, 0, 3, 3), d(0, 0, 4, 4);
  chart.SetView(&a, 1);
  chart.SetView(&a, 1);
  chart.SetView(&b, 1);
  chart.SetView(&c, 1);
  CTqRectangle out(9, 9, 9, 9);
  chart.GetPreviousView(&out);
  EXPECT_EQ(out, b);
  chart.GetPreviousView(&out);
  EXPECT_EQ(out, a) << "the repeated push of a added one entry";
  // The marker values show that a step back from the oldest view leaves the caller's rectangle
  // untouched.
  out = CTqRectangle(9, 9, 9, 9);
  chart.GetPreviousView(&out);
  EXPECT_EQ(out, CTqRectangle(9, 9, 9, 9));
  EXPECT_EQ(chart.IsNextView(), 1);
  // The position is at a, with b and c ahead. Setting d drops both, so the history is a, d: one
  // step back gives a, and one forward gives d.
  chart.SetView(&d, 1);
  EXPECT_EQ(chart.IsNextView(), 0);
  chart.GetPreviousView(&out);
  EXPECT_EQ(out, a);
  chart.GetNextView(&out);
  EXPECT_EQ(out, d);
  chart.ClearViewStack();
  EXPECT_EQ(chart.IsPreviousView(), 0);
  EXPECT_EQ(chart.IsNextView(), 0);

  // The stack has room for 100 views, and the 101st makes it grow to 200 without losing the
  // earlier ones. The current view then has x1 = 101, so the steps back give 100 down to 1, and
  // the next one gives null.
  CTqViewStack stack(100);
  for (int k = 0; k < 101; ++k) stack.AddView(CTqRectangle(0, 0, k + 1, 1));
  EXPECT_EQ(stack.GetCapacity(), 200);
  EXPECT_EQ(stack.GetCount(), 101);
  for (int k = 100; k > 0; --k) EXPECT_EQ(stack.GetPreviousView()->x1, k);
  EXPECT_EQ(stack.GetPreviousView(), nullptr);
}

// A view far wider than high cannot be shown usefully with one scale, so the system changes its
// aspect type by itself. The views are 49 and 51 wide and 1 high, one on each side of the limit,
// and both lie inside the 1000 x 1000 data area, so clipping does not change them.
TEST_F(TqChartViewTest, FixedAspectTurnsFreeBeyondFiftyToOne) {
  struct Case {
    double width;
    CS::EAspectType expected;
  };
  for (const Case& c : {Case{49, CS::E_FIXED_ASPECT}, Case{51, CS::E_FREE_ASPECT}}) {
    CTqChart chart;
    CS* cs = AddSystem(chart, 0, 100, CS::E_FIXED_ASPECT);
    chart.SetActiveCoordinateSystem(cs);
    chart.SetDataArea(0, 0, 1000, 1000, 0);
    chart.SetView(0, 0, c.width, 1, 1);
    EXPECT_EQ(chart.GetAspectType(), c.expected) << c.width;
  }
}

TEST_F(TqChartViewTest, OtherSystemsFollowTheActiveViewProportionally) {
  CTqChart chart;
  CS* active = AddSystem(chart, 0, 100);
  CS* other = AddSystem(chart, 1000, 2000);
  chart.SetActiveCoordinateSystem(active);
  // The view set below covers the upper half of the active y range 0..100. The other system gets
  // the same share of its own range 1000..2000, which is 1500..2000. Both x ranges are 0..100, so
  // x stays 25..75.
  chart.SetDataArea(0, 0, 100, 100, 0);
  chart.SetView(25, 50, 75, 100, 1);
  CTqRectangle view;
  other->GetView(&view);
  EXPECT_DOUBLE_EQ(view.x0, 25);
  EXPECT_DOUBLE_EQ(view.x1, 75);
  EXPECT_DOUBLE_EQ(view.y0, 1500);
  EXPECT_DOUBLE_EQ(view.y1, 2000);

  // Lengths and mapping go through the active system: 400 px for 50 units.
  EXPECT_DOUBLE_EQ(chart.WorldToPixels(10, 0), 80);
  // The second argument picks the direction, 0 for x and 1 for y. The view shows 50 units of y on
  // 300 pixels, so 300 pixels are 50 units again.
  EXPECT_DOUBLE_EQ(chart.PixelsToWorld(300, 1), 50);
  CTqRectangle wc;
  // GetViewWC multiplies the view by the axis's unit factor: 75 * 0.001 = 0.075.
  chart.SetAxisUnitConvFactor(Def::E_AXIS_VALUE_AXIS_X, 0.001);
  chart.GetViewWC(&wc);
  EXPECT_DOUBLE_EQ(wc.x1, 0.075);
  // A chart without coordinate systems has no scale to use. It answers 0 for a length and -1 for
  // the conversion factor.
  CTqChart bare;
  EXPECT_EQ(bare.WorldToPixels(10, 0), 0.0);
  EXPECT_EQ(bare.GetAxisLengthConvFactor(2), -1.0);
}

TEST_F(TqChartViewTest, AngleMappings) {
  struct Case {
    CTqChart::EAngleMappingType mapping;
    double degrees, mapped;
    double a, b;  // interval result in degrees
  };
  // North clockwise and nautical give 90 - angle, south clockwise gives 270 - angle, so 30 becomes
  // 60 or 240. These mappings reverse the direction, so the ends of an interval swap to stay
  // ascending: 10..20 becomes 90 - 20 = 70 to 90 - 10 = 80. A mapping outside the enum leaves a
  // single angle as it is but sets an interval to 0, 0.
  const Case cases[] = {
      {CTqChart::E_CARTESIAN, 30, 30, 10, 20},        {CTqChart::E_NORTH_CLOCKWISE, 30, 60, 70, 80},
      {CTqChart::E_NAUTICAL, 30, 60, 70, 80},         {CTqChart::E_SOUTH_CLOCKWISE, 30, 240, 250, 260},
      {CTqChart::EAngleMappingType(9), 30, 30, 0, 0},
  };
  for (const Case& c : cases) {
    CTqChart chart;
    // The setter returns the mapping that was in force before, which is Cartesian on a new chart.
    EXPECT_EQ(chart.SetAngleMapping(c.mapping), CTqChart::E_CARTESIAN);
    EXPECT_DOUBLE_EQ(chart.CartesianAngleToCurrentMapping(c.degrees), c.mapped) << c.mapping;
    EXPECT_DOUBLE_EQ(chart.ConvertAngle(c.degrees), c.mapped * kDeg) << c.mapping;
    double a = 10, b = 20;
    chart.ConvertAngleInterval(a, b);
    EXPECT_DOUBLE_EQ(a, c.a * kDeg) << c.mapping;
    EXPECT_DOUBLE_EQ(b, c.b * kDeg) << c.mapping;
  }
}

TEST_F(TqChartViewTest, ViewSectionOfAParameterFile) {
  TqTempFolder folder("tq_view");
  const std::string full = folder.File("full.pfs"), partial = folder.File("partial.pfs");
  CTqView written;
  written.Set(1.5, -2, 30, 40.25);
  void* builder = psetCreateBuilder();
  written.WriteProperties(builder);
  ASSERT_EQ(psetWriteFile(builder, full.c_str()), 1);
  psetDeleteBuilder(builder);
  // This section holds x1 alone, so reading it must replace that value and keep the other three:
  // -1, -1, 0, 0 becomes -1, -1, 7, 0. The second section checks that a file with more than the
  // view section is read too.
  builder = psetCreateBuilder();
  psetAddSection(builder, "TQ_View_Definition");
  psetAddKeyword(builder, "x1");
  psetAddDouble(builder, 7.0);
  psetEndSection(builder);
  psetAddSection(builder, "Other");
  psetEndSection(builder);
  ASSERT_EQ(psetWriteFile(builder, partial.c_str()), 1);
  psetDeleteBuilder(builder);

  struct Case {
    const std::string* path;
    const char* section;
    CTqRectangle expected;
  };
  const CTqRectangle start(-1, -1, 0, 0);
  for (const Case& c : {Case{&full, "TQ_View_Definition", CTqRectangle(1.5, -2, 30, 40.25)},
                        Case{&partial, "TQ_View_Definition", CTqRectangle(-1, -1, 7, 0)}}) {
    void* file = psetLoadFile(c.path->c_str(), 0);
    ASSERT_NE(file, nullptr);
    CTqView read;
    // Assigning through the base class presets the four corners directly, so a value that the file
    // lacks can be told from one that was read.
    static_cast<CTqRectangle&>(read) = start;
    read.ReadProperties(file);
    EXPECT_EQ(read.x0, c.expected.x0);
    EXPECT_EQ(read.y0, c.expected.y0);
    EXPECT_EQ(read.x1, c.expected.x1);
    EXPECT_EQ(read.y1, c.expected.y1);
    psetClose(file);
  }
  CTqView untouched;
  static_cast<CTqRectangle&>(untouched) = start;
  untouched.ReadProperties(nullptr);
  EXPECT_EQ(untouched.x1, 0);
}

// ---- Drawing pass ----

class TqLoggingSystem : public CS {
 public:
  // The log belongs to the test and must outlive this object. Both overrides write their entry
  // first and then call the base class, so the real scaling and drawing still happen.
  explicit TqLoggingSystem(std::vector<std::string>* log) : m_log(log) {}
  void CalculateDeviceScaleFactor(CDC* dc) override {
    m_log->push_back("cs:scale");
    CS::CalculateDeviceScaleFactor(dc);
  }
  void Draw(CDC* dc) override {
    m_log->push_back("cs:draw");
    CS::Draw(dc);
  }

 private:
  std::vector<std::string>* m_log;
};

// Stands for an overlay that is served after the rest of the pass. The state given to the
// constructor is what IsActive reports and decides which text Invalidate writes.
class TqLoggingActive : public CTqActiveOverlay {
 public:
  TqLoggingActive(std::vector<std::string>* log, int active) : m_log(log), m_active(active) {}
  void Invalidate(CDC*) override { m_log->push_back(m_active ? "on:active" : "off:active"); }
  int IsActive() override { return m_active; }
  void Draw(CDC*) override { m_log->push_back("active:draw"); }

 private:
  std::vector<std::string>* m_log;
  int m_active;
};

TEST_F(TqChartViewTest, DrawingPassScalesDrawsInOrderThenSystemsThenActiveOverlays) {
  // Declared before the chart, so it is destroyed after it. The logging objects write through a
  // pointer to it.
  std::vector<std::string> log;
  TqHostWindow window(200, 100);
  CClientDC dc(&window);
  CTqChart chart;
  auto* cs = new TqLoggingSystem(&log);
  cs->Create(&window, CS::E_FREE_ASPECT, 0);
  cs->AddAxis(Def::E_AXIS_VALUE_AXIS_X, 0, 1, Def::E_AXIS_LOCATION_STANDARD, "", 0);
  cs->AddAxis(Def::E_AXIS_VALUE_AXIS_Y, 0, 1, Def::E_AXIS_LOCATION_STANDARD, "", 0);
  chart.AddCoordinateSystem(cs);
  chart.SetActiveCoordinateSystem(cs);
  chart.AddOverlay(new TqLoggingActive(&log, 1));
  for (const char* name : {"a", "b", "c"}) {
    auto* overlay = new TqLoggingOverlay(name, &log);
    // Overlay b has no valid data, so neither its draw nor its mark entry may appear in the log.
    overlay->SetDataValid(std::string(name) != "b");
    chart.AddOverlay(overlay);
  }
  chart.AddOverlay(new TqLoggingActive(&log, 0));
  chart.Draw(&dc);
  // Scaling comes first, because the overlays need it to place their data. All overlays draw
  // before the first one marks, and the system's axes follow. The active overlay was added first
  // but is served last, through Invalidate and not Draw; the inactive one leaves no entry.
  EXPECT_EQ(log, (std::vector<std::string>{"cs:scale", "a:draw", "c:draw", "a:mark", "c:mark", "cs:draw",
                                           "on:active"}));
}

TEST_F(TqChartViewTest, SizeAndDrawOnAPdfPagePlacesThePlotWhereThePrinterPutsIt) {
  TqTempFolder folder("tq_print");
  const std::string path = folder.File("chart.pdf");
  TqHostWindow window(400, 300);
  CTqChart chart;
  chart.Create(&window, CTqChart::E_XY_PLOT, 0, 0, 100, 50, "x", "y", 0, 0);
  ASSERT_EQ(chart.IsCreated(), 1);
  CS* cs = chart.GetActiveCoordinateSystem();
  CClientDC screen(&window);
  chart.OnSize(&screen, 0, 400, 300);
  // Kept from the screen layout, to compare with the height measured on the printer further down.
  const int screenCharHeight = cs->GetCharHeight();

  // An overlay that notes where the data corners land while the chart draws.
  struct SCorners : public CTqOverlay {
    long x0 = 0, y0 = 0, x1 = 0, y1 = 0;
    // The two points are the corners of the range given to Create. They are converted during
    // drawing, when the layout for the current device is in force.
    void Draw(CDC*) override {
      GetParent()->GetPixels(0.0, 0.0, &x0, &y0);
      GetParent()->GetPixels(100.0, 50.0, &x1, &y1);
    }
  };
  auto* corners = new SCorners;
  corners->SetDataValid(1);
  chart.AddOverlay(corners);
  chart.SetAttachedRectangle(CSize(0, 100), Def::E_RECT_BELOW);  // 10 mm

  CDC printer;
  ASSERT_TRUE(printer.Attach(TqCreatePdfPrinterDC(path.c_str(), 148, 210, 300)));  // A5
  ASSERT_GT(printer.StartDoc("chart"), 0);
  ASSERT_GT(printer.StartPage(), 0);
  // Leaves 100 pixels free at the left and right and 200 at the top and bottom, so a plot placed
  // from the page corner instead of the area would be noticed.
  const CRect area(100, 200, printer.GetDeviceCaps(HORZRES) - 100, printer.GetDeviceCaps(VERTRES) - 200);
  chart.SizeAndDraw(&printer, area, area, 1);
  // Copied now because each later SizeAndDraw draws the overlay again and overwrites its fields.
  const long drawnX0 = corners->x0, drawnY0 = corners->y0, drawnX1 = corners->x1, drawnY1 = corners->y1;

  // True-scale printing gives the plotting area the asked pixel size; a size
  // with a side of 0 keeps the given area.
  chart.SetTrueScalePrintSize(CSize(500, 400));
  chart.SizeAndDraw(&printer, area, area, 0);
  EXPECT_EQ(cs->GetSize(), CSize(500, 400));
  chart.SetTrueScalePrintSize(CSize(0, 100));
  chart.SizeAndDraw(&printer, area, area, 0);
  EXPECT_EQ(chart.GetPrimaryRectangle(), area);
  ASSERT_GT(printer.EndPage(), 0);
  ASSERT_GT(printer.EndDoc(), 0);

  EXPECT_EQ(chart.GetPrimaryRectangle(), area);
  // From here on the system holds the layout of the last SizeAndDraw. That call used the same area
  // and printer as the first one, so its borders fit the corners noted then. At 300 dpi a
  // millimetre has 300 / 25.4 = 11.81 pixels.
  EXPECT_NEAR(cs->GetPixelsPerMmX(), 300 / 25.4, 0.2);
  EXPECT_GT(cs->GetCharHeight(), 2 * screenCharHeight) << "the font is measured at the printer's resolution";
  int bottom = 0, top = 0, left = 0, right = 0;
  cs->GetBorderArea(&bottom, &top, &left, &right);
  // The band and its margin of 2 mm that keeps it off the chart's edge.
  const int band = static_cast<int>(100 * cs->GetPixelsPerMmY() / 10 + 0.5f) +
                   static_cast<int>(2 * cs->GetPixelsPerMmY() + 0.5f);
  // The attached size counts tenths of a millimetre: 100 is 10 mm or 118 pixels, and the 2 mm
  // margin is 24 pixels.
  EXPECT_NEAR(band, 118 + 24, 2);
  EXPECT_EQ(drawnX0, area.left + left);
  // Pixel rows count downwards, so the data origin lies above the bottom edge by the band plus the
  // bottom border.
  EXPECT_EQ(drawnY0, area.bottom - band - bottom);
  EXPECT_EQ(drawnX1, area.right - right);
  EXPECT_EQ(drawnY1, area.top + top);

  std::ifstream pdf(path, std::ios::binary);
  // The extra parentheses around the first iterator keep this from being parsed as a function
  // declaration.
  const std::string bytes((std::istreambuf_iterator<char>(pdf)), std::istreambuf_iterator<char>());
  // A search that may start only at position 0 is a test for the prefix.
  EXPECT_EQ(bytes.rfind("%PDF", 0), 0u);
}

// An outside reader of the page finds every word of a chart sized for the
// whole page (title, axis labels, axis numbers) within the page box.
TEST_F(TqChartViewTest, PrintedPageHoldsTheWholeChart) {
  if (std::system("command -v pdftotext >/dev/null 2>&1") != 0) GTEST_SKIP() << "no PDF reader is installed";
  TqTempFolder folder("tq_page");
  const std::string path = folder.File("page.pdf");
  TqHostWindow window(960, 640);
  CTqChart chart;
  chart.Create(&window, CTqChart::E_XY_PLOT, 0, 0, 100, 100, "Distance", "Level", 0, 0);
  chart.SetTitle(CString("Pagetitle"));
  chart.SetDrawTitle(1);

  CDC printer;
  ASSERT_TRUE(printer.Attach(TqCreatePdfPrinterDC(path.c_str(), 210, 148, 150)));  // landscape A5
  printer.m_bPrinting = TRUE;
  ASSERT_GT(printer.StartDoc("chart"), 0);
  ASSERT_GT(printer.StartPage(), 0);
  const CRect page(0, 0, printer.GetDeviceCaps(HORZRES), printer.GetDeviceCaps(VERTRES));
  chart.SizeAndDraw(&printer, page, page, 1);
  ASSERT_GT(printer.EndPage(), 0);
  ASSERT_GT(printer.EndDoc(), 0);
  printer.DeleteDC();

  const std::string words = folder.File("words.html");
  // The option -bbox writes each word with its box in points. The quotes keep a path with spaces
  // in one piece.
  ASSERT_EQ(std::system(("pdftotext -bbox '" + path + "' '" + words + "'").c_str()), 0);
  std::ifstream in(words);
  const std::string html((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  // Reads the number after the first key found from the given position on; atof stops at the
  // closing quote. A missing key gives -1, which fails the checks of the minima against 0.
  auto number = [&](std::size_t from, const char* key) {
    const std::size_t at = html.find(key, from);
    return at == std::string::npos ? -1.0 : std::atof(html.c_str() + at + std::strlen(key));
  };
  const std::size_t pageAt = html.find("<page ");
  ASSERT_NE(pageAt, std::string::npos);
  const double width = number(pageAt, "width=\""), height = number(pageAt, "height=\"");
  // PDF sizes are in points of 1/72 inch: 210 mm is 595.3 and 148 mm is 419.5.
  EXPECT_NEAR(width, 210 / 25.4 * 72, 0.5);
  EXPECT_NEAR(height, 148 / 25.4 * 72, 0.5);
  std::vector<std::string> found;
  for (std::size_t at = html.find("<word "); at != std::string::npos; at = html.find("<word ", at + 1)) {
    // The text of a word lies between the end of its opening tag and the next angle bracket.
    const std::size_t textAt = html.find('>', at) + 1;
    const std::string word = html.substr(textAt, html.find('<', textAt) - textAt);
    found.push_back(word);
    SCOPED_TRACE(word);
    EXPECT_GE(number(at, "xMin=\""), 0.0);
    EXPECT_GE(number(at, "yMin=\""), 0.0);
    EXPECT_LE(number(at, "xMax=\""), width);
    EXPECT_LE(number(at, "yMax=\""), height);
  }
  // Without this check a page with no words would pass, as the loop above would have nothing to
  // compare.
  for (const char* word : {"Pagetitle", "0", "100"})
    EXPECT_NE(std::find(found.begin(), found.end(), word), found.end()) << word;
}

}  // namespace
