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

void CTqWorldImageOverlay::Draw(CDC* dc) {
  const CTqActiveSystemScope scope(GetParent(), GetCoordinateSystemNumber());
  if (!m_image) return;
  CTqRectangle R;
  m_image->GetWorldCoords(R);
  const double a = R.x0, b = R.y0;
  const double r = m_image->GetRotation();

  XFORM saved{1, 0, 0, 1, 0, 0};
  if (r != 0) {
    SetClippingToView(dc);
    dc->GetWorldTransform(&saved);
    double px = 0, py = 0;
    GetPixels(a, b, &px, &py);
    const double c = std::cos(r), s = std::sin(r);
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
  const CRect source = WorldToImage(R);
  if (left < right && top < bottom)
    m_image->DrawArea(dc, left, top, right - left, bottom - top, source.left, source.top, source.Width(),
                      source.Height());

  if (r != 0) {
    dc->SetWorldTransform(&saved);
    RestoreClipping(dc);
  }
}
