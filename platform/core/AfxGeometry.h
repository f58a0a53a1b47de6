// CPoint, CSize and CRect: MFC's integer geometry over the Win32 records.
// Rectangles are right- and bottom-exclusive; nothing is normalised unless asked.
#pragma once

#include "platform/core/WinTypes.h"

// Adds arithmetic but no data to SIZE, so the two convert freely into each other.
class CSize : public SIZE {
 public:
  CSize() : SIZE{0, 0} {}
  CSize(int x, int y) : SIZE{x, y} {}
  CSize(SIZE s) : SIZE(s) {}
  CSize(POINT p) : SIZE{p.x, p.y} {}
  bool operator==(SIZE s) const { return cx == s.cx && cy == s.cy; }
  bool operator!=(SIZE s) const { return !(*this == s); }
  void operator+=(SIZE s) { cx += s.cx, cy += s.cy; }
  void operator-=(SIZE s) { cx -= s.cx, cy -= s.cy; }
  CSize operator+(SIZE s) const { return CSize(cx + s.cx, cy + s.cy); }
  CSize operator-(SIZE s) const { return CSize(cx - s.cx, cy - s.cy); }
  CSize operator-() const { return CSize(-cx, -cy); }
  void SetSize(int x, int y) { cx = x, cy = y; }
};

// The operand type decides the result: a point minus a SIZE is a moved point, while a point minus
// a point is the CSize between them. It must stay free of data members and virtual functions,
// because CRect views its coordinate pairs as CPoint objects.
class CPoint : public POINT {
 public:
  CPoint() : POINT{0, 0} {}
  CPoint(int ix, int iy) : POINT{ix, iy} {}
  CPoint(POINT p) : POINT(p) {}
  CPoint(SIZE s) : POINT{s.cx, s.cy} {}
  void Offset(int dx, int dy) { x += dx, y += dy; }
  void Offset(POINT p) { Offset(p.x, p.y); }
  void Offset(SIZE s) { Offset(s.cx, s.cy); }
  void SetPoint(int ix, int iy) { x = ix, y = iy; }
  bool operator==(POINT p) const { return x == p.x && y == p.y; }
  bool operator!=(POINT p) const { return !(*this == p); }
  void operator+=(SIZE s) { Offset(s); }
  void operator-=(SIZE s) { Offset(-s.cx, -s.cy); }
  void operator+=(POINT p) { Offset(p); }
  void operator-=(POINT p) { Offset(-p.x, -p.y); }
  CPoint operator+(SIZE s) const { return CPoint(x + s.cx, y + s.cy); }
  CPoint operator-(SIZE s) const { return CPoint(x - s.cx, y - s.cy); }
  CPoint operator+(POINT p) const { return CPoint(x + p.x, y + p.y); }
  CSize operator-(POINT p) const { return CSize(x - p.x, y - p.y); }
  CPoint operator-() const { return CPoint(-x, -y); }
  // Lets a CPoint be passed where a function expects a pointer to a POINT it may change.
  operator LPPOINT() { return this; }
};

class CRect : public RECT {
 public:
  CRect() : RECT{0, 0, 0, 0} {}
  CRect(int l, int t, int r, int b) : RECT{l, t, r, b} {}
  CRect(const RECT& r) : RECT(r) {}
  // The pointer is read at once and must not be null.
  CRect(LPCRECT r) : RECT(*r) {}
  // The far corner is exclusive: point (10,20) with size (30,40) gives (10,20,40,60).
  CRect(POINT p, SIZE s) : RECT{p.x, p.y, p.x + s.cx, p.y + s.cy} {}
  CRect(POINT topLeft, POINT bottomRight) : RECT{topLeft.x, topLeft.y, bottomRight.x, bottomRight.y} {}

  // Negative when the edges are reversed; NormalizeRect puts them in order.
  int Width() const { return right - left; }
  int Height() const { return bottom - top; }
  CSize Size() const { return CSize(Width(), Height()); }
  // Views `left` and `top` as one CPoint, which relies on RECT keeping its fields in the order
  // left, top, right, bottom. The reference is live: changing it moves this corner only, so the
  // size changes too.
  CPoint& TopLeft() { return *reinterpret_cast<CPoint*>(&left); }
  CPoint& BottomRight() { return *reinterpret_cast<CPoint*>(&right); }
  const CPoint& TopLeft() const { return *reinterpret_cast<const CPoint*>(&left); }
  const CPoint& BottomRight() const { return *reinterpret_cast<const CPoint*>(&right); }
  // Integer division drops the fraction towards zero: edges 0 and 5 give 2, and edges -5 and 0
  // give -2.
  CPoint CenterPoint() const { return CPoint((left + right) / 2, (top + bottom) / 2); }

  // Empty: no area (width or height <= 0). Null: all four coordinates zero.
  BOOL IsRectEmpty() const { return right <= left || bottom <= top; }
  BOOL IsRectNull() const { return left == 0 && right == 0 && top == 0 && bottom == 0; }
  // (0,0,10,10) contains (0,0) and (9,9) but not (10,10).
  BOOL PtInRect(POINT p) const { return p.x >= left && p.x < right && p.y >= top && p.y < bottom; }

  void SetRect(int l, int t, int r, int b) { left = l, top = t, right = r, bottom = b; }
  void SetRect(POINT topLeft, POINT bottomRight) { SetRect(topLeft.x, topLeft.y, bottomRight.x, bottomRight.y); }
  void SetRectEmpty() { SetRect(0, 0, 0, 0); }
  // Needs a valid pointer, unlike the global CopyRect, which returns FALSE on null.
  void CopyRect(LPCRECT r) { *static_cast<RECT*>(this) = *r; }
  BOOL EqualRect(LPCRECT r) const {
    return left == r->left && top == r->top && right == r->right && bottom == r->bottom;
  }

  // Each side moves, so the width grows by 2 * x: (10,10,20,20) inflated by 2 and 3 becomes
  // (8,7,22,23).
  void InflateRect(int x, int y) { left -= x, top -= y, right += x, bottom += y; }
  void InflateRect(SIZE s) { InflateRect(s.cx, s.cy); }
  // The record holds four margins here, not the corners of a rectangle.
  void InflateRect(LPCRECT r) { left -= r->left, top -= r->top, right += r->right, bottom += r->bottom; }
  void InflateRect(int l, int t, int r, int b) { left -= l, top -= t, right += r, bottom += b; }
  void DeflateRect(int x, int y) { InflateRect(-x, -y); }
  void DeflateRect(SIZE s) { InflateRect(-s.cx, -s.cy); }
  void DeflateRect(LPCRECT r) { left += r->left, top += r->top, right -= r->right, bottom -= r->bottom; }
  void DeflateRect(int l, int t, int r, int b) { left += l, top += t, right -= r, bottom -= b; }
  void OffsetRect(int x, int y) { left += x, right += x, top += y, bottom += y; }
  void OffsetRect(POINT p) { OffsetRect(p.x, p.y); }
  void OffsetRect(SIZE s) { OffsetRect(s.cx, s.cy); }
  // `right` is set first because Width still needs the old `left`. Moving edges 10 and 30 to 50
  // gives right = 20 + 50 = 70, then left = 50.
  void MoveToX(int x) { right = Width() + x, left = x; }
  void MoveToY(int y) { bottom = Height() + y, top = y; }
  void MoveToXY(int x, int y) { MoveToX(x), MoveToY(y); }
  void NormalizeRect();
  // Intersection and union as in Win32: an empty result becomes (0,0,0,0) and returns FALSE.
  BOOL IntersectRect(LPCRECT a, LPCRECT b);
  BOOL UnionRect(LPCRECT a, LPCRECT b);

  // Compares coordinates exactly, so two empty rectangles at different places are not equal.
  bool operator==(const RECT& r) const { return EqualRect(&r); }
  bool operator!=(const RECT& r) const { return !EqualRect(&r); }
  void operator+=(POINT p) { OffsetRect(p); }
  void operator-=(POINT p) { OffsetRect(-p.x, -p.y); }
  // This rectangle is both input and target, which works because the global functions compute the
  // result before storing it.
  void operator&=(const RECT& r) { IntersectRect(this, &r); }
  // Becomes the smallest rectangle around both, including any gap between them; an empty one adds
  // nothing.
  void operator|=(const RECT& r) { UnionRect(this, &r); }
  // Without an overlap the result is (0,0,0,0), so test it with IsRectEmpty.
  CRect operator&(const RECT& r) const {
    CRect out;
    out.IntersectRect(this, &r);
    return out;
  }
  CRect operator|(const RECT& r) const {
    CRect out;
    out.UnionRect(this, &r);
    return out;
  }
  // These conversions let a CRect go straight to the functions below; a const one offers only the
  // read-only pointer.
  operator LPRECT() { return this; }
  operator LPCRECT() const { return this; }
};

// Win32 rectangle functions over plain records.
BOOL SetRect(LPRECT r, int left, int top, int right, int bottom);
BOOL SetRectEmpty(LPRECT r);
BOOL CopyRect(LPRECT dst, const RECT* src);
BOOL IsRectEmpty(const RECT* r);
BOOL EqualRect(const RECT* a, const RECT* b);
BOOL PtInRect(const RECT* r, POINT p);
BOOL OffsetRect(LPRECT r, int dx, int dy);
BOOL InflateRect(LPRECT r, int dx, int dy);
BOOL IntersectRect(LPRECT dst, const RECT* a, const RECT* b);
BOOL UnionRect(LPRECT dst, const RECT* a, const RECT* b);
