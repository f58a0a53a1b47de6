/*
 * Shows a picture with world coordinates on the chart. Draw clips the picture's world rectangle to
 * the view, converts the rest once to device pixels and once to picture pixels, and has the
 * picture stretch the one onto the other. A rotated picture is drawn upright while the device
 * context does the turning. The overlay only borrows the picture: copies point to the same one,
 * and it must outlive them.
 */
#include "TqChart/geo/TqWorldImageOverlay.h"

#include <cmath>

#include "TqChart/mapbase/TqActiveSystemScope.h"

CTqWorldImageOverlay::CTqWorldImageOverlay() = default;

CTqWorldImageOverlay::CTqWorldImageOverlay(const CTqWorldImageOverlay& other)
    : CTqOverlay(other), m_image(other.m_image) {}

CTqWorldImageOverlay& CTqWorldImageOverlay::operator=(const CTqWorldImageOverlay& other) {
  if (this != &other) {
    CTqOverlay::operator=(other);
    m_image = other.m_image;
  }
  return *this;
}

CTqWorldImageOverlay::~CTqWorldImageOverlay() = default;

CString CTqWorldImageOverlay::GetOverlayType() { return "World Image Overlay"; }

// Hands the previous picture back because the overlay does not delete it; null removes the picture
// and marks the data invalid.
CTqWorldImage* CTqWorldImageOverlay::SetImage(CTqWorldImage* image) {
  CTqWorldImage* previous = m_image;
  m_image = image;
  SetDataValid(image != nullptr);
  return previous;
}

CTqWorldImage* CTqWorldImageOverlay::GetImage() const { return m_image; }

CRect CTqWorldImageOverlay::WorldToImage(const CTqRectangle& area) const {
  if (!m_image) return CRect(0, 0, 0, 0);
  CTqRectangle W;
  m_image->GetWorldCoords(W);
  const double w = m_image->GetWidth(), h = m_image->GetHeight();
  // Picture rows count down from the upper edge y1, so dy is negative for a rectangle with y1
  // above y0. With y from 0 to 100 and 200 rows, y = 75 gives -25 / -100 * 200 = row 50.
  const double dx = W.x1 - W.x0, dy = W.y0 - W.y1;
  // A picture of no extent covers no pixels.
  if (dx == 0 || dy == 0) return CRect(0, 0, 0, 0);
  auto pixel = [](double value) -> int {
    // Far outside the picture the pixel is only compared, never read: keep it in int.
    return (int)std::fmax(-1e9, std::fmin(1e9, value + 0.5));
  };
  return CRect(pixel((area.x0 - W.x0) / dx * w), pixel((area.y1 - W.y1) / dy * h),
               pixel((area.x1 - W.x0) / dx * w), pixel((area.y0 - W.y1) / dy * h));
}

void CTqWorldImageOverlay::_AtLeastOnePixel(const CTqRectangle& area, CRect& source) const {
  CTqRectangle W;
  m_image->GetWorldCoords(W);
  // A source side of no pixel would read as "the whole picture": zoomed into
  // one pixel, the pixel under the area's centre is stretched to the view.
  auto inside = [](double at, double count) {
    // The clamp keeps the pixel inside the picture: of 1000 columns, 0.404 gives column 404, and
    // 1.0 gives 999 instead of 1000.
    return (int)std::fmax(0.0, std::fmin(count - 1, std::floor(at * count)));
  };
  if (source.Width() <= 0 && W.x1 != W.x0) {
    source.left = inside(((area.x0 + area.x1) / 2 - W.x0) / (W.x1 - W.x0), m_image->GetWidth());
    source.right = source.left + 1;
  }
  if (source.Height() <= 0 && W.y0 != W.y1) {
    source.top = inside(((area.y0 + area.y1) / 2 - W.y1) / (W.y0 - W.y1), m_image->GetHeight());
    source.bottom = source.top + 1;
  }
}

void CTqWorldImageOverlay::Draw(CDC* dc) {
  const CTqActiveSystemScope scope(GetParent(), GetCoordinateSystemNumber());
  if (!m_image) return;
  CTqRectangle R;
  m_image->GetWorldCoords(R);
  // The corner is the pivot of the rotation and is saved before clipping changes R.
  const double a = R.x0, b = R.y0;
  const double r = m_image->GetRotation();

  XFORM saved{1, 0, 0, 1, 0, 0};
  if (r != 0) {
    SetClippingToView(dc);
    dc->GetWorldTransform(&saved);
    double px = 0, py = 0;
    GetPixels(a, b, &px, &py);
    const double c = std::cos(r), s = std::sin(r);
    // The offsets keep the pivot in place: putting (px, py) through the matrix gives (px, py)
    // again. A positive r turns counter-clockwise on the screen.
    const XFORM turn{(FLOAT)c,
                     (FLOAT)-s,
                     (FLOAT)s,
                     (FLOAT)c,
                     (FLOAT)(px - px * c - py * s),
                     (FLOAT)(px * s + py - py * c)};
    dc->SetWorldTransform(&turn);
    m_image->RotateRectangle(a, b, R, 0);
    ClipToView(R);
    m_image->RotateRectangle(a, b, R, 1);
  } else {
    ClipToView(R);
  }

  int left = 0, top = 0, right = 0, bottom = 0;
  GetPixels(R.x0, R.y1, &left, &top);
  GetPixels(R.x1, R.y0, &right, &bottom);
  CRect source = WorldToImage(R);
  _AtLeastOnePixel(R, source);
  // A picture outside the view leaves no area and is not drawn, but the device state set up above
  // must still be restored.
  if (left < right && top < bottom)
    m_image->DrawArea(dc, left, top, right - left, bottom - top, source.left, source.top, source.Width(),
                      source.Height());

  if (r != 0) {
    // Undone in the reverse order of the setup, first the transform and then the clipping.
    dc->SetWorldTransform(&saved);
    RestoreClipping(dc);
  }
}
