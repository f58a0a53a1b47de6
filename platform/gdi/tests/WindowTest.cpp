// Headless windows: creation handlers, child enumeration, the desktop, cursors, views.
#include <gtest/gtest.h>

#include "GdiTestSupport.h"
#include "platform/gdi/Wnd.h"

namespace {

class RefusingWnd : public CWnd {
 protected:
  int OnCreate(LPCREATESTRUCT cs) override {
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
  EXPECT_EQ(wnd.seen.cx, 30);
  EXPECT_EQ(wnd.seen.cy, 20);
  EXPECT_EQ(wnd.seen.x, 1);
  EXPECT_STREQ(wnd.seen.lpszName, "Chart");
}

TEST(GdiWindow, ChildrenAreEnumeratedInCreationOrder) {
  CWnd parent, a, b, other;
  ASSERT_TRUE(parent.Create(nullptr, "parent", 0, CRect(0, 0, 100, 100), nullptr, 1));
  ASSERT_TRUE(a.Create(nullptr, "a", WS_CHILD, CRect(0, 0, 10, 10), &parent, 2));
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
  dm.dmSize = sizeof dm;
  ASSERT_TRUE(EnumDisplaySettingsA(nullptr, ENUM_CURRENT_SETTINGS, &dm));
  EXPECT_EQ(dm.dmBitsPerPel, 32u);
  EXPECT_EQ(dm.dmPelsWidth, 1920u);
  EXPECT_FALSE(EnumDisplaySettingsA(nullptr, 5, &dm));
  EXPECT_EQ(AfxGetMainWnd(), nullptr);
}

TEST(GdiWindow, CursorStateIsKept) {
  HCURSOR c = (HCURSOR)0x1234;
  HCURSOR before = SetCursor(c);
  EXPECT_EQ(GetCursor(), c);
  SetCursor(before);
  SetCursorPos(5000, -3);
  POINT p;
  ASSERT_TRUE(GetCursorPos(&p));
  EXPECT_EQ(p.x, 1919);
  EXPECT_EQ(p.y, 0);
}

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
  view.OnPrepareDC(&dc, nullptr);
  EXPECT_FALSE(dc.IsPrinting());
  EXPECT_EQ(info.GetMaxPage(), 1u);
}

}  // namespace
