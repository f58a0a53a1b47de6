/*
 * Checks a metafile object's loading, copying and failed reads, the graphics mode a vector context
 * sets on its DC, and an overlay that plays a metafile into a world rectangle. Loading and drawing
 * work on real files: a red rectangle is recorded at a temporary path, read back by the test and
 * removed at its end. The drawing test adds a window and a chart with a simple world-to-pixel
 * mapping, so the expected pixels can be worked out by hand.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "TqChart/mapbase/TqMetaFile.h"
#include "TqChart/mapbase/TqPlotContext.h"
#include "platform/emf/MetaFileDC.h"

namespace {

// Falls back to /tmp when TQ_TEST_TMP is unset or empty, or when its folder can't be made. The
// process id keeps parallel runs apart, but within one process the same name gives the same path.
std::string TempPath(const char* name) {
  const char* dir = getenv("TQ_TEST_TMP");
  std::string folder = dir && *dir ? dir : "/tmp";
  std::string command = "mkdir -p '" + folder + "'";
  if (system(command.c_str()) != 0) folder = "/tmp";
  return folder + "/tqmetafile_" + std::to_string(getpid()) + "_" + name;
}

// Records a small enhanced metafile file with one filled rectangle.
std::string RecordMetaFile(const char* name) {
  const std::string path = TempPath(name);
  CMetaFileDC dc;
  EXPECT_TRUE(dc.Create(path.c_str()));
  dc.FillSolidRect(0, 0, 20, 10, RGB(255, 0, 0));
  // Close ends the recording and returns a handle that must be freed. Deleting it leaves the file
  // on disk for the tests to load.
  DeleteEnhMetaFile(dc.Close());
  return path;
}

TEST(TqMetaFile, DefaultsAndLoading) {
  CTqMetaFile meta;
  CTqRectangle r;
  meta.GetWorldCoords(r);
  EXPECT_EQ(r, CTqRectangle(0, 0, 10000, 10000));
  EXPECT_EQ(meta.GetMetaFileHandle(), nullptr);
  EXPECT_EQ(meta.GetFileName(0), CString(""));
  EXPECT_EQ(meta.ReadMetaFile(""), 0);

  const std::string path = RecordMetaFile("picture.emf");
  ASSERT_EQ(meta.ReadMetaFile(path.c_str()), 1);
  EXPECT_NE(meta.GetMetaFileHandle(), nullptr);
  EXPECT_EQ(meta.GetFileName(1), CString(path.c_str()));
  EXPECT_EQ(meta.GetFileName(0), CString(path.substr(path.rfind('/') + 1).c_str()));

  // Copies own their metafile: each deletes its own once.
  CTqMetaFile copy(meta);
  EXPECT_NE(copy.GetMetaFileHandle(), nullptr);
  EXPECT_NE(copy.GetMetaFileHandle(), meta.GetMetaFileHandle());
  CTqMetaFile assigned;
  // Loaded beforehand, so the assignment has to replace a metafile it already holds.
  ASSERT_EQ(assigned.ReadMetaFile(path.c_str()), 1);
  assigned = meta;
  EXPECT_NE(assigned.GetMetaFileHandle(), meta.GetMetaFileHandle());
  // Self-assignment must not free the handle before copying from it.
  assigned = assigned;
  EXPECT_NE(assigned.GetMetaFileHandle(), nullptr);
  remove(path.c_str());
}

TEST(TqMetaFile, UnreadableFileIsReportedAsFailure) {
  const std::string path = TempPath("not-a-metafile.emf");
  FILE* f = fopen(path.c_str(), "wb");
  ASSERT_NE(f, nullptr);
  fputs("plain text", f);
  fclose(f);
  CTqMetaFile meta;
  EXPECT_EQ(meta.ReadMetaFile(path.c_str()), 0);
  EXPECT_EQ(meta.GetMetaFileHandle(), nullptr);
  // A failed read still keeps the name, though it returns 0 and leaves the handle null.
  EXPECT_EQ(meta.GetFileName(1), CString(path.c_str()));
  EXPECT_EQ(meta.ReadMetaFile(TempPath("missing.emf").c_str()), 0);
  remove(path.c_str());
}

TEST(TqPlotContext, VectorContextKeepsTheTargetMode) {
  CDC dc;
  ASSERT_TRUE(dc.CreateCompatibleDC(nullptr));
  ASSERT_EQ(dc.GetGraphicsMode(), GM_COMPATIBLE);
  {
    // The inner block ends the context's life before the last check, which expects the compatible
    // mode back once Flush and the destructor have run.
    CTqVectorContext context(&dc);
    EXPECT_EQ(context.GetDC(), &dc);
    EXPECT_EQ(dc.GetGraphicsMode(), GM_ADVANCED);
    EXPECT_FALSE(context.IsRasterType());
    EXPECT_EQ(context.GetOrigin().x, 0);
    EXPECT_EQ(context.GetOrigin().y, 0);
    context.Flush(&dc);
  }
  EXPECT_EQ(dc.GetGraphicsMode(), GM_COMPATIBLE);
}

}  // namespace

#include "TqChart/frame/TqChart.h"
#include "TqChart/mapbase/TqMetaFileOverlay.h"
#include "platform/gdi/Wnd.h"

namespace {

class TestView : public CView {
 public:
  TestView(int width, int height) {
    const RECT rect{0, 0, width, height};
    Create(nullptr, "view", WS_VISIBLE, rect, nullptr, 0);
  }
  void OnDraw(CDC*) override {}
};

TEST(TqMetaFileOverlay, MetafilePointerAndValidity) {
  CTqMetaFileOverlay overlay;
  EXPECT_EQ(overlay.GetOverlayType(), CString("Meta File Overlay"));
  CTqMetaFile meta;
  EXPECT_EQ(overlay.SetMetaFile(&meta), nullptr);
  EXPECT_EQ(overlay.IsDataValid(), 1);
  EXPECT_EQ(overlay.GetMetaFileA(), &meta);
  // SetMetaFile returns the pointer held before, and setting null makes the overlay invalid.
  EXPECT_EQ(overlay.SetMetaFile(nullptr), &meta);
  EXPECT_EQ(overlay.IsDataValid(), 0);
  const CRect any = overlay.WorldToImage(CTqRectangle(-5, 3, 70, 80));
  EXPECT_EQ(any, CRect(0, 0, 1, 1));
  overlay.Draw(nullptr);  // no chart: nothing
}

// One pixel per world unit, pixel rows running down from world y = 100.
class MappedChart : public CTqChart {
 public:
  using CTqChart::GetPixels;
  // World (20, 40) becomes pixel (20, 60), and (60, 20) becomes (60, 80).
  void GetPixels(double x, double y, long* px, long* py) const override {
    *px = long(x);
    *py = long(100 - y);
  }
  // No coordinate system: the layer is not clipped to a plot area.
  CTqCoordinateSystem* GetActiveCoordinateSystem() const override { return nullptr; }
};

TEST(TqMetaFileOverlay, PlaysIntoThePixelsOfItsWorldRectangle) {
  setenv("TQCHART_NO_REGISTRY", "1", 1);
  TestView view(120, 120);
  MappedChart chart;
  chart.Create(&view, CTqChart::EPlotType(2), 0, 0, 100, 100, "", "", 0, 0);
  const std::string path = RecordMetaFile("layer.emf");
  CTqMetaFile meta;
  ASSERT_EQ(meta.ReadMetaFile(path.c_str()), 1);
  meta.SetWorldCoords(CTqRectangle(20, 20, 60, 40));
  auto* overlay = new CTqMetaFileOverlay;
  overlay->SetMetaFile(&meta);
  chart.AddOverlay(overlay);

  CClientDC dc(&view);
  dc.FillSolidRect(0, 0, 120, 120, RGB(0, 0, 255));
  overlay->Draw(&dc);
  long left = 0, top = 0, right = 0, bottom = 0;
  chart.GetPixels(20.0, 40.0, &left, &top);
  chart.GetPixels(60.0, 20.0, &right, &bottom);
  ASSERT_LT(left + 2, right);
  ASSERT_LT(top + 2, bottom);
  // The picture spans columns 20 to 60 and rows 60 to 80, so the samples are (40, 70) inside, then
  // (18, 70) and (40, 58) outside its left and top edges.
  EXPECT_EQ(dc.GetPixel(int(left + right) / 2, int(top + bottom) / 2), RGB(255, 0, 0));
  EXPECT_EQ(dc.GetPixel(int(left) - 2, int(top + bottom) / 2), RGB(0, 0, 255));
  EXPECT_EQ(dc.GetPixel(int(left + right) / 2, int(top) - 2), RGB(0, 0, 255));

  // The chart outlives the overlay, so it must let go of the pointer before the delete.
  chart.RemoveOverlay(overlay);
  delete overlay;
  remove(path.c_str());
}

}  // namespace
