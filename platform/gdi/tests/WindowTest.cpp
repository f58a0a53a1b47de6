// Headless windows: creation handlers, child enumeration, the desktop, cursors, views.
#include <gtest/gtest.h>

#include "GdiTestSupport.h"
#include "platform/gdi/Wnd.h"

namespace {

// Refuses its own creation: -1 from OnCreate makes Create fail. The parameters are copied first,
// so that the test can look at them after the call.
class RefusingWnd : public CWnd {
 protected:
  int OnCreate(LPCREATESTRUCT cs) override {
    // A shallow copy: the strings stay pointers to what the structure pointed at.
    seen = *cs;
    return -1;
  }

 public:
  CREATESTRUCTA seen{};
};

TEST(GdiWindow, OnCreateSeesTheParametersAndCanRefuse) {
  RefusingWnd wnd;
  EXPECT_FALSE(wnd.Create(nullptr, "Chart", WS_CHILD, CRect(1, 2, 31, 22), nullptr, 1234));
  EXPECT_EQ(wnd.m_hWnd, nullptr);
  // The rectangle holds corners but the structure holds a size: 31 - 1 = 30 wide and 22 - 2 = 20
  // high.
  EXPECT_EQ(wnd.seen.cx, 30);
  EXPECT_EQ(wnd.seen.cy, 20);
  EXPECT_EQ(wnd.seen.x, 1);
  EXPECT_STREQ(wnd.seen.lpszName, "Chart");
}

TEST(GdiWindow, ChildrenAreEnumeratedInCreationOrder) {
  CWnd parent, a, b, other;
  ASSERT_TRUE(parent.Create(nullptr, "parent", 0, CRect(0, 0, 100, 100), nullptr, 1));
  ASSERT_TRUE(a.Create(nullptr, "a", WS_CHILD, CRect(0, 0, 10, 10), &parent, 2));
  // A window without a parent, created between the two children, must not turn up in their sibling
  // chain.
  ASSERT_TRUE(other.Create(nullptr, "other", 0, CRect(0, 0, 10, 10), nullptr, 3));
  ASSERT_TRUE(b.Create(nullptr, "b", WS_CHILD, CRect(0, 0, 10, 10), &parent, 4));
  EXPECT_EQ(parent.GetWindow(GW_CHILD), &a);
  EXPECT_EQ(a.GetWindow(GW_HWNDNEXT), &b);
  EXPECT_EQ(b.GetWindow(GW_HWNDNEXT), nullptr);
  EXPECT_EQ(a.GetParent(), &parent);
  parent.DestroyWindow();
  EXPECT_EQ(a.GetParent(), nullptr) << "children of a destroyed window lose their parent";
}

TEST(GdiWindow, DesktopAndDisplaySettingsDescribeTheVirtualScreen) {
  HWND desktop = GetDesktopWindow();
  ASSERT_NE(CWnd::FromHandle(desktop), nullptr);
  CRect r;
  ASSERT_TRUE(GetClientRect(desktop, &r));
  EXPECT_EQ(r, CRect(0, 0, 1920, 1080));
  DEVMODEA dm{};
  // The caller states the structure's size before the call, as the Win32 convention asks.
  dm.dmSize = sizeof dm;
  ASSERT_TRUE(EnumDisplaySettingsA(nullptr, ENUM_CURRENT_SETTINGS, &dm));
  EXPECT_EQ(dm.dmBitsPerPel, 32u);
  EXPECT_EQ(dm.dmPelsWidth, 1920u);
  // A numbered mode is refused, which is also how a loop over the modes would learn that the list
  // has ended.
  EXPECT_FALSE(EnumDisplaySettingsA(nullptr, 5, &dm));
  EXPECT_EQ(AfxGetMainWnd(), nullptr);
}

TEST(GdiWindow, CursorStateIsKept) {
  // An invented handle value; setting and getting must pass it through unchanged.
  HCURSOR c = (HCURSOR)0x1234;
  HCURSOR before = SetCursor(c);
  EXPECT_EQ(GetCursor(), c);
  // The cursor is state shared by the whole process, so the old one is put back for other tests.
  SetCursor(before);
  // Outside the screen on both axes. Positions are clamped to 0 through size - 1, which gives 1919
  // and 0.
  SetCursorPos(5000, -3);
  POINT p;
  ASSERT_TRUE(GetCursorPos(&p));
  EXPECT_EQ(p.x, 1919);
  EXPECT_EQ(p.y, 0);
}

// A cursor image: hot spot, then a 1-bit DIB of doubled height.
struct CursorImage {
  WORD hotX, hotY;
  BITMAPINFOHEADER header;
  RGBQUAD colours[2];
  // A row of 16 one-bit pixels takes 2 bytes, padded to 4. There are 16 rows in each of two masks,
  // so 128 bytes.
  BYTE masks[2 * 16 * 4];
};

TEST(GdiWindow, CursorsLoadFromResourcesAndAreShared) {
  CursorImage image{};
  image.hotX = 3;
  image.hotY = 4;
  image.header =
      BITMAPINFOHEADER{sizeof(BITMAPINFOHEADER), 16, 32, 1, 1, BI_RGB, sizeof image.masks, 0, 0, 0, 0};
  CursorImage oddHeight = image;
  // An odd height cannot be halved into two masks of equal size.
  oddHeight.header.biHeight = 31;
  // Directories: reserved, type, count, then width, height, planes, bits, bytes (4), image id.
  const BYTE group[] = {0, 0, 2, 0, 1, 0, 16, 0, 32, 0, 1, 0, 1, 0, sizeof image, 0, 0, 0, 5, 0};
  // The third byte is 1, an icon directory. It must be refused as a cursor although the image it
  // names exists.
  const BYTE iconGroup[] = {0, 0, 1, 0, 1, 0, 16, 0, 32, 0, 1, 0, 1, 0, sizeof image, 0, 0, 0, 5, 0};
  // Names image 9, which the table below does not hold.
  const BYTE missingImage[] = {0, 0, 2, 0, 1, 0, 16, 0, 32, 0, 1, 0, 1, 0, sizeof image, 0, 0, 0, 9, 0};
  // Names image 6, the one with the odd height.
  const BYTE oddGroup[] = {0, 0, 2, 0, 1, 0, 16, 0, 32, 0, 1, 0, 1, 0, sizeof image, 0, 0, 0, 6, 0};
  // Announces one entry but ends right after the six-byte header.
  const BYTE shortGroup[] = {0, 0, 2, 0, 1, 0};
  // Type 12 is a cursor directory and type 1 a cursor image. A load finds the directory by its id
  // and then the image by the id stored in it.
  const TqBinaryResource resources[] = {
      {12, nullptr, 100, nullptr, 0, group, sizeof group},
      {12, nullptr, 101, nullptr, 0, iconGroup, sizeof iconGroup},
      {12, nullptr, 102, nullptr, 0, missingImage, sizeof missingImage},
      {12, nullptr, 103, nullptr, 0, oddGroup, sizeof oddGroup},
      {12, nullptr, 104, nullptr, 0, shortGroup, sizeof shortGroup},
      {1, nullptr, 5, nullptr, 0, &image, sizeof image},
      {1, nullptr, 6, nullptr, 0, &oddHeight, sizeof oddHeight},
  };
  const TqResourceTable table{nullptr, 0, resources, sizeof resources / sizeof resources[0]};
  const HINSTANCE module = TqThisModule();
  TqRegisterResourceTable(module, &table);

  const HCURSOR cursor = LoadCursorA(module, MAKEINTRESOURCE(100));
  ASSERT_NE(cursor, nullptr);
  EXPECT_EQ(LoadCursorA(module, MAKEINTRESOURCE(100)), cursor) << "shared";
  SIZE size{};
  POINT hotSpot{};
  ASSERT_TRUE(TqGetCursorShape(cursor, &size, &hotSpot));
  EXPECT_EQ(size.cx, 16);
  // Half of the 32 in the header, since the two masks are stacked.
  EXPECT_EQ(size.cy, 16);
  EXPECT_EQ(hotSpot.x, 3);
  EXPECT_EQ(hotSpot.y, 4);
  // The first four fail for the reasons built in above, and 105 is not in the table at all.
  for (int id : {101, 102, 103, 104, 105}) EXPECT_EQ(LoadCursorA(module, MAKEINTRESOURCE(id)), nullptr) << id;
  // A valid address that no load returned as a cursor must be rejected.
  EXPECT_FALSE(TqGetCursorShape((HCURSOR)&image, &size, &hotSpot));
  // Withdraws the table, because its storage ends with this test.
  TqRegisterResourceTable(module, nullptr);
}

// CView leaves OnDraw to derived classes, so an empty one is needed to create a view.
class TestView : public CView {
 public:
  void OnDraw(CDC*) override {}
};

TEST(GdiWindow, ViewPreparesPrintingDcs) {
  TestView view;
  CDC dc;
  dc.CreateCompatibleDC(nullptr);
  CPrintInfo info;
  info.SetMaxPage(1);
  view.OnPrepareDC(&dc, &info);
  EXPECT_TRUE(dc.IsPrinting());
  // The same DC is used again without print information, so the call has to clear the printing
  // state and not merely leave it unset.
  view.OnPrepareDC(&dc, nullptr);
  EXPECT_FALSE(dc.IsPrinting());
  EXPECT_EQ(info.GetMaxPage(), 1u);
}

}  // namespace
