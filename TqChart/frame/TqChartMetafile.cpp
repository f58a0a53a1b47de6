// Enhanced-metafile symbols: pictures placed with a pivot on an anchor,
// scaled so that their longer side has the symbol size and turned about the
// pivot; drawn through GDI+ with the rotation and translation as world
// transform. The corner operations give where such a picture lands.
#include <algorithm>
#include <cmath>

#include "TqChart.h"
#include "TqChartRounding.h"
#include "TqCoordinateSystem.h"
#include "TqEnhancedMetafile.h"
#include "platform/emf/GdiPlusMetafile.h"
#include "platform/gdi/DC.h"

using tq_primitives::Round;

namespace {

// A GDI+ image of the picture (the handle stays the picture's), released with the object.
class MetafileImage {
 public:
  // Callers test Get() after construction. A null metafile, an empty handle or a failed conversion
  // leaves m_image null and both sizes at 0, so no separate error state is kept.
  explicit MetafileImage(const CTqEnhancedMetafile* metafile) {
    if (metafile && static_cast<HENHMETAFILE>(*metafile))
      GdipCreateMetafileFromEmf(*metafile, FALSE, &m_image);
    // The size is asked only of an image that exists; if a query fails, its member normally keeps
    // the 0 that callers test for.
    if (m_image) {
      GdipGetImageWidth(m_image, &m_width);
      GdipGetImageHeight(m_image, &m_height);
    }
  }
  ~MetafileImage() {
    if (m_image) GdipDisposeImage(m_image);
  }
  // The destructor disposes of the image, so a copy would dispose of it twice.
  MetafileImage(const MetafileImage&) = delete;
  MetafileImage& operator=(const MetafileImage&) = delete;

  GpMetafile* Get() const { return m_image; }
  // The placed size: the longer side is `size` pixels.
  void PlacedSize(int size, int& width, int& height) const {
    // Both outputs are set before the early return, so callers always get defined numbers and the
    // divisions below never see a zero side.
    width = height = 0;
    if (m_width == 0 || m_height == 0) return;
    // A 400 x 200 picture at size 100 becomes 100 x 50. A square one takes the other branch and
    // gets size on both sides.
    if (m_width > m_height) {
      width = size;
      height = Round(static_cast<double>(size) * m_height / m_width);
    } else {
      height = size;
      width = Round(static_cast<double>(size) * m_width / m_height);
    }
  }
  UINT Width() const { return m_width; }
  UINT Height() const { return m_height; }

 private:
  GpMetafile* m_image = nullptr;
  UINT m_width = 0;
  UINT m_height = 0;
};

// Draws the image into (x, y, width, height) of a graphics in pixels, after a
// rotation by `rotation` degrees (clockwise on screen) and a move to `origin`.
void DrawImage(CDC* dc, const MetafileImage& image, double rotation, POINT origin, double x, double y,
               double width, double height) {
  // Nothing is returned to the caller: if no graphics can be made, the picture is silently not
  // drawn. The image must be non-null, which the callers check first.
  GpGraphics* graphics = nullptr;
  if (GdipCreateFromHDC(dc->GetSafeHdc(), &graphics) != Ok || !graphics) return;
  GdipSetPageUnit(graphics, UnitPixel);
  // Append order applies the rotation first and the move second, so the picture turns about (0,
  // 0), where the caller has put the pivot, and is then carried to origin. In the reverse order
  // the anchor itself would swing around the corner of the drawing surface.
  GdipRotateWorldTransform(graphics, static_cast<REAL>(rotation), MatrixOrderAppend);
  GdipTranslateWorldTransform(graphics, static_cast<REAL>(origin.x), static_cast<REAL>(origin.y),
                              MatrixOrderAppend);
  GdipDrawImageRect(graphics, image.Get(), static_cast<REAL>(x), static_cast<REAL>(y),
                    static_cast<REAL>(width), static_cast<REAL>(height));
  GdipDeleteGraphics(graphics);
}

}  // namespace

// Fits the picture into rect with its proportions kept and without rotation. The pivot here only
// shares out the spare space: 0 keeps the picture at the left or top edge, 1 at the right or
// bottom, 0.5 centres it. Returns 1 once drawing was attempted, 0 if there was nothing to draw.
int CTqChart::DrawEnhancedMetafile(CDC* dc, const CRect& rect, const CTqEnhancedMetafile* metafile) {
  if (!m_activeCoordinateSystem || !metafile) return 0;
  const MetafileImage image(metafile);
  if (!image.Get() || image.Width() == 0 || image.Height() == 0) return 0;
  float pivotX, pivotY;
  metafile->GetPivotPoint(pivotX, pivotY);
  const double w = image.Width();
  const double h = image.Height();
  const int rw = rect.Width();
  const int rh = rect.Height();
  int width, height;
  double shiftX = 0.0;
  double shiftY = 0.0;
  // Compares height-to-width ratios to find the limiting side; rw > 0 guards the division. A 100 x
  // 200 picture in a 300 x 200 rect gives 2 > 0.67, so the height fills the rect, the width
  // becomes 100, and pivotX 0.5 shifts it right by 100.
  if (rw > 0 && h / w > static_cast<double>(rh) / rw) {
    height = rh;
    width = Round(w * rh / h);
    if (width < rw) shiftX = (rw - width) * pivotX;
  } else {
    width = rw;
    height = Round(h * rw / w);
    shiftY = (rh - height) * pivotY;
  }
  DrawImage(dc, image, 0.0, POINT{0, 0}, rect.left + shiftX, rect.top + shiftY, width, height);
  return 1;
}

// The world-coordinate overload does the drawing for the three overloads below. It returns 0 if
// the symbol is skipped and 1 once it is handed to GDI+.
int CTqChart::DrawEnhancedMetafile(CDC* dc, double x, double y, double angle, int size,
                                   const CTqEnhancedMetafile* metafile, int clip) {
  if (!m_activeCoordinateSystem || !metafile) return 0;
  // Counted before the clip test, so symbols outside the view are included.
  _CountPrimitives(1);
  // A picture whose anchor lies just outside the view may still reach into it.
  CTqRectangle reach = m_view;
  // The circumradius is relative to the symbol size, hence the product with size. Only the local
  // copy of the view grows, and a clip of 0 skips the test altogether.
  reach.Grow(PixelsToWorld(metafile->GetCircumRadius() * size, 0));
  if (clip && !InsideView(x, y, &reach)) return 0;
  const double degrees = CartesianAngleToCurrentMapping(angle);
  POINT anchor;
  GetPixels(x, y, &anchor.x, &anchor.y);
  const MetafileImage image(metafile);
  // A picture without a handle has nothing to draw.
  if (!image.Get()) return 0;
  int width, height;
  image.PlacedSize(size, width, height);
  float pivotX, pivotY;
  metafile->GetPivotPoint(pivotX, pivotY);
  // The rectangle is placed so that the pivot falls on (0, 0): size 100 x 50 with pivot (0.5, 0.5)
  // starts at (-50, -25). The angle is negated because GDI+ counts positive rotation clockwise on
  // screen.
  DrawImage(dc, image, -degrees, anchor, -pivotX * width, -pivotY * height, width, height);
  return 1;
}

// The argument types choose the units: a float size is in millimetres, an int size in pixels. A
// null metafile is caught by the overload called.
int CTqChart::DrawEnhancedMetafile(CDC* dc, double x, double y, double angle, float sizeMm,
                                   const CTqEnhancedMetafile* metafile, int clip) {
  if (!m_activeCoordinateSystem) return 0;
  return DrawEnhancedMetafile(dc, x, y, angle, _MmToPixels(dc, sizeMm), metafile, clip);
}

int CTqChart::DrawEnhancedMetafile(CDC* dc, int x, int y, double angle, int size,
                                   const CTqEnhancedMetafile* metafile, int clip) {
  if (!m_activeCoordinateSystem) return 0;
  double wx, wy;
  GetWorldCoords(x, y, &wx, &wy);
  // wx and wy must stay doubles, because integer coordinates would select this same overload
  // again.
  return DrawEnhancedMetafile(dc, wx, wy, angle, size, metafile, clip);
}

// Pixel position with a millimetre size: both are converted here, then the world overload clips
// and draws.
int CTqChart::DrawEnhancedMetafile(CDC* dc, int x, int y, double angle, float sizeMm,
                                   const CTqEnhancedMetafile* metafile, int clip) {
  if (!m_activeCoordinateSystem) return 0;
  double wx, wy;
  GetWorldCoords(x, y, &wx, &wy);
  return DrawEnhancedMetafile(dc, wx, wy, angle, _MmToPixels(dc, sizeMm), metafile, clip);
}

// The corners (left, top), (right, top), (right, bottom), (left, bottom) of
// the placed picture in exact pixels. A picture without an image size leaves
// them untouched.
void CTqChart::_ComputeEnhancedMetafileRectangle(CTqPoint* const corners, double x, double y, double angle,
                                                 int size, const CTqEnhancedMetafile* metafile) {
  // All early returns come before the first write, so the four corners are written together or not
  // at all. The bounding box code relies on this.
  if (!m_activeCoordinateSystem || !metafile) return;
  _CountPrimitives(1);
  const MetafileImage image(metafile);
  if (!image.Get() || image.Width() == 0 || image.Height() == 0) return;
  int px, py;
  // The anchor is a whole pixel, as in drawing; only the offsets from it are fractional.
  GetPixels(x, y, &px, &py);
  int width, height;
  image.PlacedSize(size, width, height);
  float pivotX, pivotY;
  metafile->GetPivotPoint(pivotX, pivotY);
  // Edges are measured from the pivot: with width 100 and pivotX 0.25, left is -25 and right is
  // 75.
  const float left = -pivotX * width;
  const float right = (1 - pivotX) * width;
  const float top = -pivotY * height;
  const float bottom = (1 - pivotY) * height;
  // The sign matches the negated angle used for drawing. Since pixel y grows downwards, a positive
  // t turns clockwise: at a quarter turn the offset (50, 0) becomes (0, 50), below the anchor.
  const double t = -ConvertAngle(angle);
  const double c = std::cos(t);
  const double s = std::sin(t);
  const float edges[4][2] = {{left, top}, {right, top}, {right, bottom}, {left, bottom}};
  for (int i = 0; i < 4; ++i)
    corners[i] = CTqPoint(px + edges[i][0] * c - edges[i][1] * s, py + edges[i][0] * s + edges[i][1] * c);
}

// The corners are read as well as written, so the caller must pass four initialised points. They
// seed the exact array, and if nothing is computed the caller's own values are handed back.
void CTqChart::ComputeEnhancedMetafileRectangle(POINT* corners, double x, double y, double angle, int size,
                                                const CTqEnhancedMetafile* metafile) {
  CTqPoint exact[4];
  for (int i = 0; i < 4; ++i) exact[i] = CTqPoint(corners[i].x, corners[i].y);
  _ComputeEnhancedMetafileRectangle(exact, x, y, angle, size, metafile);
  for (int i = 0; i < 4; ++i) corners[i] = POINT{Round(exact[i].x), Round(exact[i].y)};
}

// Without a coordinate system it returns before the millimetre conversion and leaves the corners
// as they were.
void CTqChart::ComputeEnhancedMetafileRectangle(POINT* corners, CDC* dc, double x, double y, double angle,
                                                float sizeMm, const CTqEnhancedMetafile* metafile) {
  if (!m_activeCoordinateSystem) return;
  ComputeEnhancedMetafileRectangle(corners, x, y, angle, _MmToPixels(dc, sizeMm), metafile);
}

// The pixel position goes through world coordinates and is turned back into pixels by the function
// that computes the corners.
void CTqChart::ComputeEnhancedMetafileRectangle(POINT* corners, int x, int y, double angle, int size,
                                                const CTqEnhancedMetafile* metafile) {
  if (!m_activeCoordinateSystem) return;
  double wx, wy;
  GetWorldCoords(x, y, &wx, &wy);
  ComputeEnhancedMetafileRectangle(corners, wx, wy, angle, size, metafile);
}

void CTqChart::ComputeEnhancedMetafileRectangle(POINT* corners, CDC* dc, int x, int y, double angle,
                                                float sizeMm, const CTqEnhancedMetafile* metafile) {
  if (!m_activeCoordinateSystem) return;
  double wx, wy;
  GetWorldCoords(x, y, &wx, &wy);
  ComputeEnhancedMetafileRectangle(corners, wx, wy, angle, _MmToPixels(dc, sizeMm), metafile);
}

// Gives the upright box around the turned picture. The box is left unchanged if the corners can't
// be computed.
void CTqChart::ComputeEnhancedMetafileBoundingBox(CRect& box, double x, double y, double angle, int size,
                                                  const CTqEnhancedMetafile* metafile) {
  if (!m_activeCoordinateSystem || !metafile) return;
  // Corners that stay NaN were not computed (no coordinate system or no image size).
  const double unset = std::nan("");
  CTqPoint exact[4];
  for (CTqPoint& p : exact) p = CTqPoint(unset, unset);
  _ComputeEnhancedMetafileRectangle(exact, x, y, angle, size, metafile);
  // One corner is enough to test, since all four are set together. The test must come before the
  // rounding below, because NaN has no integer value.
  if (std::isnan(exact[0].x)) return;
  POINT corners[4];
  for (int i = 0; i < 4; ++i) corners[i] = POINT{Round(exact[i].x), Round(exact[i].y)};
  // Rotation changes which corner lies furthest out, so all four are compared on each side. Right
  // and bottom are the largest corner coordinates themselves, with no extra pixel added.
  box.left = std::min({corners[0].x, corners[1].x, corners[2].x, corners[3].x});
  box.right = std::max({corners[0].x, corners[1].x, corners[2].x, corners[3].x});
  box.top = std::min({corners[0].y, corners[1].y, corners[2].y, corners[3].y});
  box.bottom = std::max({corners[0].y, corners[1].y, corners[2].y, corners[3].y});
}

void CTqChart::ComputeEnhancedMetafileBoundingBox(CRect& box, CDC* dc, double x, double y, double angle,
                                                  float sizeMm, const CTqEnhancedMetafile* metafile) {
  if (!m_activeCoordinateSystem) return;
  ComputeEnhancedMetafileBoundingBox(box, x, y, angle, _MmToPixels(dc, sizeMm), metafile);
}

// Doubles passed on select the world overload, which leaves the box alone when the metafile is
// null.
void CTqChart::ComputeEnhancedMetafileBoundingBox(CRect& box, int x, int y, double angle, int size,
                                                  const CTqEnhancedMetafile* metafile) {
  if (!m_activeCoordinateSystem) return;
  double wx, wy;
  GetWorldCoords(x, y, &wx, &wy);
  ComputeEnhancedMetafileBoundingBox(box, wx, wy, angle, size, metafile);
}

// Converts both position and size, so the rounding and the NaN test stay in one place.
void CTqChart::ComputeEnhancedMetafileBoundingBox(CRect& box, CDC* dc, int x, int y, double angle,
                                                  float sizeMm, const CTqEnhancedMetafile* metafile) {
  if (!m_activeCoordinateSystem) return;
  double wx, wy;
  GetWorldCoords(x, y, &wx, &wy);
  ComputeEnhancedMetafileBoundingBox(box, wx, wy, angle, _MmToPixels(dc, sizeMm), metafile);
}
