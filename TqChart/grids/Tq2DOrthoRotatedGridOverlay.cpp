/*
 * Draws a grid of uneven cells turned about a pivot and finds the cell under a pixel. Area fills
 * are made upright in the grid's own frame, cut to the part the view can show, and turned by a GDI
 * world transform. Border, mesh, dividers, isolines and labels instead turn their points about the
 * pivot in map coordinates and need no such transform. At a rotation of exactly zero the fills and
 * line work go to the base drawing. A fill is placed right only if the visible grid-frame
 * rectangle, the device transform and the paint offset all come from the same view and pivot.
 */
#include "TqChart/grids/Tq2DOrthoRotatedGridOverlay.h"

#include <algorithm>
#include <cmath>

#include "TqChart/foundation/TqPolyLineSet.h"
#include "TqChart/foundation/TqSegmentPresentation.h"
#include "TqChart/frame/TqBitmapBrush.h"
#include "TqChart/frame/TqChartProcess.h"
#include "TqChart/frame/TqCoordinateSystem.h"
#include "TqChart/frame/TqTextAngle.h"
#include "TqChart/grids/TqUnevenSampling.h"
#include "TqChart/mapbase/TqActiveSystemScope.h"
#include "TqChart/mapbase/TqIsolineLabel.h"
#include "platform/gdi/DC.h"

namespace {

const double kPi = 3.14159265358979323846;

// Sets the shading colour type of an overlay for its lifetime.
class ShadingColorTypeScope {
 public:
  // The old type is read in the initialiser list, before the body overwrites it, so the destructor
  // has the caller's value to put back.
  ShadingColorTypeScope(CTqZOverlay& overlay, CTqImage::EDrawColorType type)
      : m_overlay(overlay), m_previous(overlay.GetShadingColorType()) {
    m_overlay.SetShadingColorType(type);
  }
  ~ShadingColorTypeScope() { m_overlay.SetShadingColorType(m_previous); }
  // A copy would restore the old type a second time, possibly after someone else has set a new
  // one.
  ShadingColorTypeScope(const ShadingColorTypeScope&) = delete;
  ShadingColorTypeScope& operator=(const ShadingColorTypeScope&) = delete;

 private:
  CTqZOverlay& m_overlay;
  CTqImage::EDrawColorType m_previous;
};

}  // namespace

CTq2DOrthoRotatedGridOverlay::CTq2DOrthoRotatedGridOverlay() = default;

CTq2DOrthoRotatedGridOverlay::~CTq2DOrthoRotatedGridOverlay() = default;

CString CTq2DOrthoRotatedGridOverlay::GetOverlayType() { return "2-D Orthogonal Rotated Grid Overlay"; }

// Gives null both when no grid is attached and when the attached grid is of another type, so
// callers test this one result before they use the rotation or pivot.
CTq2DOrthoRotatedGridData* CTq2DOrthoRotatedGridOverlay::_Rotated() const {
  return dynamic_cast<CTq2DOrthoRotatedGridData*>(m_pGridData);
}

// Gives the part of the grid's own frame that the view can show. The view is turned back about the
// pivot, its bounding box taken and that box cut to the grid's extent. With the pivot at (0, 0), a
// rotation of 90 degrees and a view of 0..10 both ways, the box is x 0..10, y -10..0; a grid
// reaching from -5 to 20 both ways cuts it to x 0..10, y -5..0. When view and grid do not meet, a
// minimum ends up above its maximum, so callers must be ready for an inverted rectangle.
CTqRectangle CTq2DOrthoRotatedGridOverlay::_GridFrameView(CTq2DOrthoRotatedGridData* grid) {
  CTqRectangle view;
  GetView(&view);
  double px = 0, py = 0;
  grid->GetPivotPoint(px, py);
  grid->RotateRectangle(px, py, view, 1);
  CTqRectangle area;
  grid->GetDataAreaUnrotated(&area);
  view.x0 = std::max(view.x0, area.x0);
  view.y0 = std::max(view.y0, area.y0);
  view.x1 = std::min(view.x1, area.x1);
  view.y1 = std::min(view.y1, area.y1);
  return view;
}

// Fills the transform that turns device pixels about the pixel of the view's lower left corner,
// not about the grid's pivot; GetWorldTransformRasterOffset makes up the difference. Device y
// grows downwards, so the sines carry the opposite signs to the map formula and a positive angle
// still turns counter-clockwise on screen.
void CTq2DOrthoRotatedGridOverlay::PopulateWorldTransform(CTq2DOrthoRotatedGridData* grid, XFORM& xform) {
  CTqRectangle view;
  GetView(&view);
  int ipx = 0, ipy = 0;
  GetPixels(view.x0, view.y0, &ipx, &ipy);
  const double px = ipx, py = ipy;
  const double theta = grid->GetRotation(), c = std::cos(theta), s = std::sin(theta);
  xform.eM11 = float(c);
  xform.eM12 = float(-s);
  xform.eM21 = float(s);
  xform.eM22 = float(c);
  // The shifts keep (px, py) where it is. For 90 degrees and the corner at pixel (100, 500) they
  // are -400 and 600: pixel (110, 500) goes to (100, 490), so ten pixels to the right become ten
  // pixels up, and the corner itself stays.
  xform.eDx = float(px - px * c - py * s);
  xform.eDy = float(py + px * s - py * c);
}

// Finds the pixel at which the upright raster's top left corner must be painted so that the world
// transform carries it to its true place. The transform turns about the view corner while the grid
// turns about its pivot; the two reverse turns of the view, a and b, differ only by a shift, so a
// distance measured in b can be applied in a.
void CTq2DOrthoRotatedGridOverlay::GetWorldTransformRasterOffset(CTq2DOrthoRotatedGridData* grid, int& ox,
                                                                 int& oy) {
  CTqRectangle view;
  GetView(&view);
  CTqRectangle a = view, b = view;
  grid->RotateRectangle(view.x0, view.y0, a, 1);
  double px = 0, py = 0;
  grid->GetPivotPoint(px, py);
  grid->RotateRectangle(px, py, b, 1);
  CTqRectangle area;
  grid->GetDataAreaUnrotated(&area);
  const double first = area.x0, last = area.y1;
  // Where the grid starts inside the turned-back view, the raster starts there too, because
  // _GridFrameView cuts it in the same way. With b.x0 = 10, a grid edge at 15 and a.x0 = 2, X is 2
  // + 5 = 7. The top works alike: b.y1 = 40, a grid top of 34 and a.y1 = 30 give Y = 24.
  const double X = a.x0 + (first > b.x0 ? first - b.x0 : 0.0);
  const double Y = a.y1 - (b.y1 > last ? b.y1 - last : 0.0);
  GetPixels(X, Y, &ox, &oy);
}

// Runs draw with the grid's turn set on the device context and then puts the context back.
// Whatever draw paints must be given in the unturned pixels that GetWorldTransformRasterOffset
// works in.
template <class F>
void CTq2DOrthoRotatedGridOverlay::_InWorldTransform(CDC* dc, CTq2DOrthoRotatedGridData* grid, F draw) {
  XFORM xform{};
  PopulateWorldTransform(grid, xform);
  // Starts as the identity, so there is a valid transform to restore even if the query below does
  // not fill it.
  XFORM saved{1, 0, 0, 1, 0, 0};
  dc->GetWorldTransform(&saved);
  // GDI accepts a world transform only in advanced graphics mode, so the mode is switched before
  // the transform is set.
  const int mode = dc->SetGraphicsMode(GM_ADVANCED);
  // Clipping is set before the turn and lifted after the turn is undone, so both calls work in the
  // caller's coordinates and the clip follows the upright view, not the turned grid.
  SetClippingToView(dc);
  dc->SetWorldTransform(&xform);
  draw();
  // The transform goes back before the mode, since GDI refuses to leave advanced mode while a
  // world transform other than the identity is in force.
  dc->SetWorldTransform(&saved);
  dc->SetGraphicsMode(mode);
  RestoreClipping(dc);
}

// ---- Area fills ----

void CTq2DOrthoRotatedGridOverlay::DrawBoxContour(CDC* dc) {
  CTq2DOrthoRotatedGridData* grid = _Rotated();
  if (!grid) return;
  if (grid->GetRotation() == 0.0) return CTq2DOrthoNeqGridOverlay::DrawBoxContour(dc);
  _InWorldTransform(dc, grid, [&] {
    // _DrawBoxContourUnrotated takes its colour type from the overlay, so the choice between
    // copying and blending is made here and lasts only for this draw.
    const ShadingColorTypeScope type(*this, CTqImage::CopyColorsWithTransparancy);
    _DrawBoxContourUnrotated(dc);
  });
}

void CTq2DOrthoRotatedGridOverlay::DrawBoxContourTransparent(CDC* dc) {
  CTq2DOrthoRotatedGridData* grid = _Rotated();
  if (!grid) return;
  if (grid->GetRotation() == 0.0) return CTq2DOrthoNeqGridOverlay::DrawBoxContourTransparent(dc);
  _InWorldTransform(dc, grid, [&] {
    const ShadingColorTypeScope type(*this, CTqImage::blendColors);
    _DrawBoxContourUnrotated(dc);
  });
}

void CTq2DOrthoRotatedGridOverlay::DrawShadedContour(CDC* dc, int withLand) {
  CTq2DOrthoRotatedGridData* grid = _Rotated();
  if (!grid) return;
  if (grid->GetRotation() == 0.0) return CTq2DOrthoNeqGridOverlay::DrawShadedContour(dc, withLand);
  // No colour type is forced here: the shaded raster uses whichever one the overlay has at the
  // time.
  _InWorldTransform(dc, grid, [&] { _DrawShadedContourUnrotated(dc, withLand); });
}

void CTq2DOrthoRotatedGridOverlay::DrawSelection(CDC* dc, const CTqArray2D<bool>* marks) {
  CTq2DOrthoRotatedGridData* grid = _Rotated();
  if (!grid) return;
  if (grid->GetRotation() == 0.0) return CTq2DOrthoNeqGridOverlay::DrawSelection(dc, marks);
  _InWorldTransform(dc, grid, [&] {
    const ShadingColorTypeScope type(*this, CTqImage::CopyColorsWithTransparancy);
    _DrawSelectionUnrotated(dc, marks);
  });
}

// Continuous colouring goes to the raster whatever the box type is; the box type decides only
// under discrete colouring. Any other combination draws nothing.
void CTq2DOrthoRotatedGridOverlay::_DrawBoxContourUnrotated(CDC* dc) {
  const EColoringType coloring = GetColoringType();
  const EBoxContourType box = GetBoxContourType();
  if (coloring == ContinuousColoring || (coloring == DiscreteColoring && box == BoxContourRasterized))
    _DrawBoxContourUnrotatedRasterized(dc, GetShadingColorType(), GetTransparencyIntensity());
  else if (coloring == DiscreteColoring && box == BoxContourVectorized)
    _DrawBoxContourUnrotatedVectorized(dc, GetShadingColorType(), GetTransparencyIntensity());
}

// Renders the visible cells into an image and paints it at the offset for the turned context. Call
// it inside _InWorldTransform, because the offset is meant for that transform and would misplace
// the image without it.
void CTq2DOrthoRotatedGridOverlay::_DrawBoxContourUnrotatedRasterized(CDC* dc, CTqImage::EDrawColorType type,
                                                                      float transparency) {
  CTq2DOrthoRotatedGridData* grid = _Rotated();
  const CTqArray2D<float>* values = nullptr;
  const double *x = nullptr, *y = nullptr;
  int nj = 0, nk = 0;
  if (!grid || !_Arrays(values, x, y, nj, nk)) return;
  SUnevenFrame f;
  if (!_MakeFrame(dc, _GridFrameView(grid), nj, nk, f)) return;
  CTqImage image;
  image.SetDrawColorType(type);
  image.SetTransparentColor(static_cast<COLORREF>(GetColor(m_nColors + 1)));
  image.SetTransparency(transparency);
  int ox = 0, oy = 0;
  GetWorldTransformRasterOffset(grid, ox, oy);
  _RenderRaster(eBoxRaster, f, 0, nullptr, dc, image, ox, oy);
}

void CTq2DOrthoRotatedGridOverlay::_DrawShadedContourUnrotated(CDC* dc, int withLand) {
  CTq2DOrthoRotatedGridData* grid = _Rotated();
  const CTqArray2D<float>* values = nullptr;
  const double *x = nullptr, *y = nullptr;
  int nj = 0, nk = 0;
  if (!grid || !_Arrays(values, x, y, nj, nk)) return;
  SUnevenFrame f;
  if (!_MakeFrame(dc, _GridFrameView(grid), nj, nk, f)) return;
  CTqImage image;
  image.SetDrawColorType(GetShadingColorType());
  image.SetTransparency(GetTransparencyIntensity());
  int ox = 0, oy = 0;
  GetWorldTransformRasterOffset(grid, ox, oy);
  _RenderRaster(eShaded, f, withLand, nullptr, dc, image, ox, oy);
}

// Same frame and offset as the raster version, but the cells are gathered as pixel rectangles in
// lists and painted from those.
void CTq2DOrthoRotatedGridOverlay::_DrawBoxContourUnrotatedVectorized(CDC* dc, CTqImage::EDrawColorType type,
                                                                      float transparency) {
  CTq2DOrthoRotatedGridData* grid = _Rotated();
  const CTqArray2D<float>* values = nullptr;
  const double *x = nullptr, *y = nullptr;
  int nj = 0, nk = 0;
  if (!grid || !_Arrays(values, x, y, nj, nk)) return;
  SUnevenFrame f;
  if (!_MakeFrame(dc, _GridFrameView(grid), nj, nk, f)) return;
  std::vector<std::vector<CRect>> lists;
  _UnevenBoxRectangles(f, lists);
  CTqImage image;
  image.SetDrawColorType(type);
  image.SetTransparentColor(static_cast<COLORREF>(GetColor(m_nColors + 1)));
  image.SetTransparency(transparency);
  int ox = 0, oy = 0;
  GetWorldTransformRasterOffset(grid, ox, oy);
  _PaintRectangles(dc, f, lists, nullptr, image, ox, oy);
}

// Appends pixel rectangles, in the upright grid frame, that cover the marked cells in view.
// Nothing is appended when the marks or the edge arrays are missing or when the frame cannot be
// made.
void CTq2DOrthoRotatedGridOverlay::_GetSelectionRectangles(const CTqArray2D<bool>* marks,
                                                           std::vector<CRect>& rects) {
  CTq2DOrthoRotatedGridData* grid = _Rotated();
  if (!grid || !marks || !marks->data) return;
  CTqArray1D<double>* xa = grid->GetXCoords();
  CTqArray1D<double>* ya = grid->GetYCoords();
  if (!xa || !xa->data || !ya || !ya->data) return;
  // There is one cell fewer than there are edges, and the marks may be sized differently from the
  // grid, so the smaller count bounds both array accesses.
  const int nj = std::min(marks->upperBound, xa->count - 1), nk = std::min(marks->upperBound2, ya->count - 1);
  if (nj <= 0 || nk <= 0) return;
  SUnevenFrame f;
  if (!_MakeFrame(nullptr, _GridFrameView(grid), nj, nk, f)) return;
  const double* x = xa->data;
  const double* y = ya->data;
  // The lookup can give a negative index. At the lower end that means starting from the first
  // cell, at the upper end going on to the last one, so a failed lookup widens the range and never
  // leaves the arrays.
  const int j1 = std::max(0, grid->XWorld2JCell(f.L, 1));
  int j2 = grid->XWorld2JCell(f.R, 0);
  j2 = j2 < 0 ? nj - 1 : std::min(nj - 1, j2);
  const int k1 = std::max(0, grid->YWorld2KCell(f.B, 1));
  int k2 = grid->YWorld2KCell(f.T, 0);
  k2 = k2 < 0 ? nk - 1 : std::min(nk - 1, k2);
  for (int j = j1; j <= j2; ++j) {
    int k = k1;
    while (k <= k2) {
      if (!(*marks)(j, k)) {
        ++k;
        continue;
      }
      // Marked neighbours up a column are joined into one rectangle. With cells 2, 3 and 4 marked,
      // 5 unmarked and k2 = 9, last stops at 4, the rectangle runs from y[2] to y[5], and the scan
      // goes on at 5.
      int last = k;
      while (last < k2 - 1 && (*marks)(j, last + 1)) ++last;
      int left = 0, top = 0, right = 0, bottom = 0;
      // The upper cell edge gives the top pixel, since world y grows upwards and device y
      // downwards.
      GetPixels(x[j], y[last + 1], &left, &top);
      GetPixels(x[j + 1], y[k], &right, &bottom);
      left = std::clamp(left, f.pxL, f.pxR);
      right = std::clamp(right, f.pxL, f.pxR);
      top = std::clamp(top, f.pyT, f.pyB);
      bottom = std::clamp(bottom, f.pyT, f.pyB);
      // A rectangle wholly to the left or right of the frame is clamped to zero width and dropped
      // here.
      if (left < right) rects.push_back(CRect(left, top, right, bottom));
      k = last + 1;
    }
  }
}

void CTq2DOrthoRotatedGridOverlay::_DrawSelectionUnrotated(CDC* dc, const CTqArray2D<bool>* marks) {
  CTq2DOrthoRotatedGridData* grid = _Rotated();
  const CTqArray2D<float>* values = nullptr;
  const double *x = nullptr, *y = nullptr;
  int nj = 0, nk = 0;
  if (!grid || !marks || !_Arrays(values, x, y, nj, nk)) return;
  // Declared ahead of the paint call so that it outlives it; _PaintRectangles is handed the
  // context's current brush.
  const CTqBitmapBrush hatch(dc);
  SUnevenFrame f;
  if (!_MakeFrame(dc, _GridFrameView(grid), nj, nk, f)) return;
  std::vector<std::vector<CRect>> lists(1);
  _GetSelectionRectangles(marks, lists[0]);
  CTqImage image;
  image.SetDrawColorType(GetShadingColorType());
  image.SetTransparency(GetTransparencyIntensity());
  int ox = 0, oy = 0;
  GetWorldTransformRasterOffset(grid, ox, oy);
  _PaintRectangles(dc, f, lists, dc->GetCurrentBrush(), image, ox, oy);
}

// ---- Line work ----

int CTq2DOrthoRotatedGridOverlay::FindElement(const CPoint& pixel, CTqPoint& cell) {
  // Gives 1 and the zero-based cell indices when the pixel lies on the grid, otherwise 0 with cell
  // left as it was.
  CTq2DOrthoRotatedGridData* grid = _Rotated();
  const CTqArray2D<float>* values = nullptr;
  const double *x = nullptr, *y = nullptr;
  int nj = 0, nk = 0;
  if (!grid || !_Arrays(values, x, y, nj, nk)) return 0;
  // Pixel conversion depends on the active coordinate system, so this overlay's own one is held
  // active until the method returns.
  const CTqActiveSystemScope scope(GetParent(), GetCoordinateSystemNumber());
  double wx = 0, wy = 0;
  GetWorldCoords(int(pixel.x), int(pixel.y), &wx, &wy);
  double px = 0, py = 0;
  grid->GetPivotPoint(px, py);
  // The edges are upright only in the grid's own frame, so the map point is turned back about the
  // pivot before it is compared with them.
  grid->RotateReverse(px, py, wx, wy);
  CTqRectangle area;
  grid->GetDataAreaUnrotated(&area);
  // The range is half open: a point on the last x or y edge belongs to no cell. Written as a
  // negated test, it also turns away coordinates that are not numbers.
  if (!(wx >= area.x0 && wx < area.x1 && wy >= area.y0 && wy < area.y1)) return 0;
  const int j = grid->XWorld2JCell(wx, 1), k = grid->YWorld2KCell(wy, 1);
  if (j < 0 || j >= nj || k < 0 || k >= nk) return 0;
  cell.x = j;
  cell.y = k;
  // The cell value is delivered only when the caller passed a point type that has room for it.
  if (auto* zPoint = dynamic_cast<CTqZPoint*>(&cell)) zPoint->z = (*values)(j, k);
  return 1;
}

void CTq2DOrthoRotatedGridOverlay::DrawBorder(CDC* dc) {
  CTq2DOrthoRotatedGridData* grid = _Rotated();
  const CTqArray2D<float>* values = nullptr;
  const double *x = nullptr, *y = nullptr;
  int nj = 0, nk = 0;
  if (!grid || !_Arrays(values, x, y, nj, nk)) return;
  if (grid->GetRotation() == 0.0) return CTq2DOrthoNeqGridOverlay::DrawBorder(dc);
  double px = 0, py = 0;
  grid->GetPivotPoint(px, py);
  double xs[4], ys[4];
  // The corners come back in order round the rectangle, so joining each to the next, with the
  // index wrapping from 3 to 0, closes the outline.
  grid->RotateRectangle(px, py, CTqRectangle(x[0], y[0], x[nj], y[nk]), xs, ys);
  CTqSegmentPresentation presentation(GetLineThickness(Border), PS_SOLID, "", "",
                                      COLORREF(GetLineColor(Border)), 1);
  SLineStyle* style = SelectLineStyle(dc, &presentation);
  const int mode = dc->SetGraphicsMode(GM_ADVANCED);
  for (int i = 0; i < 4; ++i) DrawLine(dc, xs[i], ys[i], xs[(i + 1) % 4], ys[(i + 1) % 4], 1);
  dc->SetGraphicsMode(mode);
  RestoreLineStyle(dc, style);
}

void CTq2DOrthoRotatedGridOverlay::DrawMesh(CDC* dc) {
  CTq2DOrthoRotatedGridData* grid = _Rotated();
  const CTqArray2D<float>* values = nullptr;
  const double *x = nullptr, *y = nullptr;
  int nj = 0, nk = 0;
  if (!grid || !_Arrays(values, x, y, nj, nk)) return;
  if (grid->GetRotation() == 0.0) return CTq2DOrthoNeqGridOverlay::DrawMesh(dc);
  double px = 0, py = 0;
  grid->GetPivotPoint(px, py);
  // Start and end points sit at the same index in two pairs of arrays. A turn keeps straight lines
  // straight, so two points per grid line are enough: 3 by 2 cells give 4 + 3 = 7 segments.
  std::vector<double> x0, y0, x1, y1;
  for (int i = 0; i <= nj; ++i) {
    x0.push_back(x[i]), y0.push_back(y[0]);
    x1.push_back(x[i]), y1.push_back(y[nk]);
  }
  for (int k = 0; k <= nk; ++k) {
    x0.push_back(x[0]), y0.push_back(y[k]);
    x1.push_back(x[nj]), y1.push_back(y[k]);
  }
  grid->RotateVector(px, py, x0, y0);
  grid->RotateVector(px, py, x1, y1);
  CTqSegmentPresentation presentation(GetLineThickness(Mesh), PS_SOLID, "", "", COLORREF(GetLineColor(Mesh)),
                                      1);
  SLineStyle* style = SelectLineStyle(dc, &presentation);
  const int mode = dc->SetGraphicsMode(GM_ADVANCED);
  for (size_t i = 0; i < x0.size(); ++i) DrawLine(dc, x0[i], y0[i], x1[i], y1[i], 1);
  dc->SetGraphicsMode(mode);
  RestoreLineStyle(dc, style);
}

// Draws the cell edges across which the discrete colour index changes, comparing indices and not
// values, so neighbours with different values in one colour class get no line between them.
void CTq2DOrthoRotatedGridOverlay::DrawBoxContourDivider(CDC* dc) {
  if (GetColoringType() != DiscreteColoring) return;
  CTq2DOrthoRotatedGridData* grid = _Rotated();
  if (!grid) return;
  if (grid->GetRotation() == 0.0) return CTq2DOrthoNeqGridOverlay::DrawBoxContourDivider(dc);
  const CTqArray2D<float>* values = nullptr;
  const double *x = nullptr, *y = nullptr;
  int nj = 0, nk = 0;
  if (!_Arrays(values, x, y, nj, nk)) return;
  float D = 0.0f;
  grid->GetDeleteValue(D);
  CTqRectangle view;
  GetView(&view);
  int pxA = 0, pyA = 0, pxB = 0, pyB = 0;
  GetPixels(view.x0, view.y0, &pxA, &pyA);
  GetPixels(view.x1, view.y1, &pxB, &pyB);
  SUnevenFrame f;
  // The frame serves only to find the range of cells in view; no drawing goes through it, hence no
  // device context.
  if (!_MakeFrame(nullptr, _GridFrameView(grid), nj, nk, f)) return;
  const int j1 = std::max(0, grid->XWorld2JCell(f.L, 1));
  int j2 = grid->XWorld2JCell(f.R, 0);
  j2 = j2 < 0 ? nj - 1 : std::min(nj - 1, j2);
  const int k1 = std::max(0, grid->YWorld2KCell(f.B, 1));
  int k2 = grid->YWorld2KCell(f.T, 0);
  k2 = k2 < 0 ? nk - 1 : std::min(nk - 1, k2);
  double px = 0, py = 0;
  grid->GetPivotPoint(px, py);
  auto index = [&](int j, int k) { return _GridCellColorIndex((*values)(j, k), D); };

  CTqSegmentPresentation presentation(GetLineThickness(Isoline), PS_SOLID, "", "",
                                      COLORREF(GetLineColor(Isoline)), 1);
  SLineStyle* style = SelectLineStyle(dc, &presentation);
  const int mode = dc->SetGraphicsMode(GM_ADVANCED);
  CTqPolyLineSet lines(dc);
  // Adds the grid-frame segment turned into place unless both ends clamp to one pixel of the view.
  auto add = [&](double ax, double ay, double bx, double by) {
    grid->RotateVector(px, py, &ax, &ay, 1);
    grid->RotateVector(px, py, &bx, &by, 1);
    int p0x = 0, p0y = 0, p1x = 0, p1y = 0;
    GetPixels(ax, ay, &p0x, &p0y);
    GetPixels(bx, by, &p1x, &p1y);
    // Device y runs against world y, so the bounds are sorted before clamping; std::clamp needs
    // the lower one first.
    auto cx = [&](int v) { return std::clamp(v, std::min(pxA, pxB), std::max(pxA, pxB)); };
    auto cy = [&](int v) { return std::clamp(v, std::min(pyA, pyB), std::max(pyA, pyB)); };
    if (cx(p0x) == cx(p1x) && cy(p0y) == cy(p1y)) return;
    AddLineExtended(lines, ax, ay, bx, by, 1);
  };
  for (int j = j1; j <= j2; ++j) {
    int k = k1;
    while (k <= k2) {
      const int c = index(j, k);
      while (k <= k2 && index(j, k) == c) ++k;
      // The run has stopped at the first cell of another colour, so the edge below that cell is
      // the divider. Indices 5, 5, 7, 7 from k = 0 stop at k = 2 and give a line along y[2]. A run
      // that reaches k2 has no neighbour in range and adds nothing.
      if (k <= k2) add(x[j], y[k], x[j + 1], y[k]);
    }
  }
  // The second pass walks along the rows and finds the upright dividers in the same way.
  for (int k = k1; k <= k2; ++k) {
    int j = j1;
    while (j <= j2) {
      const int c = index(j, k);
      while (j <= j2 && index(j, k) == c) ++j;
      if (j <= j2) add(x[j], y[k], x[j], y[k + 1]);
    }
  }
  lines.Draw();
  dc->SetGraphicsMode(mode);
  RestoreLineStyle(dc, style);
}

// Samples the visible grid-frame area on a regular lattice, contours that lattice and turns the
// lines while drawing. Labels are placed before the contouring, which takes their list, and drawn
// after it so that they lie on top.
void CTq2DOrthoRotatedGridOverlay::DrawIsolines(CDC* dc, int withLand) {
  CTq2DOrthoRotatedGridData* grid = _Rotated();
  if (!grid) return;
  if (grid->GetRotation() == 0.0) return CTq2DOrthoNeqGridOverlay::DrawIsolines(dc, withLand);
  const CTqArray2D<float>* values = nullptr;
  const double *x = nullptr, *y = nullptr;
  int nj = 0, nk = 0;
  if (!_Arrays(values, x, y, nj, nk)) return;
  float D = 0.0f;
  grid->GetDeleteValue(D);
  CTqRectangle view;
  GetView(&view);
  int pxA = 0, pyA = 0, pxB = 0, pyB = 0;
  GetPixels(view.x0, view.y0, &pxA, &pyA);
  GetPixels(view.x1, view.y1, &pxB, &pyB);
  const CTqRectangle S = _GridFrameView(grid);
  if (!(S.x0 <= S.x1 && S.y0 <= S.y1)) return;
  // The 1 keeps the divisor above zero. The sample count follows the view's size in pixels: 801
  // pixels across at a step of 4 give 200 columns.
  const int step = std::max({m_bilinearIsolineResolution, GetPrinterScaling(), 1});
  const int ncols = (pxB - pxA + 1) / step, nrows = (pyA - pyB + 1) / step;
  CTqArray2D<float> samples;
  if (ncols <= 0 || nrows <= 0 || !samples.Create(ncols, nrows, 0, 0)) return;
  SUnevenAxis xs, ys;
  SampleUnevenAxis(
      S.x0, S.x1, ncols, x, nj, [grid](double v, int lower) { return grid->XWorld2JCell(v, lower); }, xs);
  SampleUnevenAxis(
      S.y0, S.y1, nrows, y, nk, [grid](double v, int lower) { return grid->YWorld2KCell(v, lower); }, ys);
  const int smooth = IsSmoothEdge() ? 16 : 0;
  for (int r = 0; r < nrows; ++r) {
    for (int i = 0; i < ncols; ++i) {
      float& out = samples(i, r);
      // Samples start as the delete value, so a position outside the visible area stays without
      // data for the contouring.
      out = D;
      if (!(xs.pos[i] >= S.x0 && xs.pos[i] <= S.x1 && ys.pos[r] >= S.y0 && ys.pos[r] <= S.y1)) continue;
      bool isLand = false;
      out = static_cast<float>(
          UnevenShadedValue(*values, xs, i, ys, r, D, smooth, m_pPalette, withLand != 0, isLand));
    }
  }

  std::list<CTqIsolineLabel*> labels;
  const bool withLabels = IsIsolineLabelDrawEnabled() != 0;
  if (withLabels) CreateIsolineLabels(dc, &samples, 1, labels);
  CTqSegmentPresentation presentation(GetLineThickness(Isoline), 0, CString(), CString(),
                                      static_cast<COLORREF>(GetLineColor(Isoline)), 1);
  SLineStyle* style = SelectLineStyle(dc, &presentation);
  const int mode = dc->SetGraphicsMode(GM_ADVANCED);
  // The contours are worked out in the grid's frame; this carries the pivot and the angle needed
  // to put them on the map.
  STurn turn;
  grid->GetPivotPoint(turn.px, turn.py);
  turn.cosine = std::cos(grid->GetRotation());
  turn.sine = std::sin(grid->GetRotation());
  _ContourSampleGrid(dc, samples, S.x0, S.y0, S.x1, S.y1, D, labels, &turn);
  dc->SetGraphicsMode(mode);
  RestoreLineStyle(dc, style);
  if (withLabels) {
    DrawIsolineLabels(dc, labels);
    // The list holds plain pointers, so the labels made for this draw are released here, after
    // their last use.
    for (CTqIsolineLabel* label : labels) delete label;
    labels.clear();
  }
}

void CTq2DOrthoRotatedGridOverlay::CreateIsolineLabels(CDC* dc, const CTqArray2D<float>* samples,
                                                       int levelCount, std::list<CTqIsolineLabel*>& labels) {
  CTq2DOrthoRotatedGridData* grid = _Rotated();
  if (!grid) return;
  if (grid->GetRotation() == 0.0)
    return CTq2DOrthoNeqGridOverlay::CreateIsolineLabels(dc, samples, levelCount, labels);
  if (!samples || !samples->data) return;
  float D = 0.0f;
  grid->GetDeleteValue(D);
  // Must be the same rectangle over which DrawIsolines spread the samples, or the labels would
  // drift off their lines.
  const CTqRectangle S = _GridFrameView(grid);
  // The labels are made in the grid's frame and drawn turned with it.
  m_labelFrameTurn = grid->GetRotation() * 180.0 / kPi;
  _PlaceIsolineLabels(dc, *samples, S.x0, S.y0, S.x1, S.y1, D, labels);
  m_labelFrameTurn = 0.0;
}

void CTq2DOrthoRotatedGridOverlay::DrawIsolineLabels(CDC* dc, const std::list<CTqIsolineLabel*>& labels) {
  CTq2DOrthoRotatedGridData* grid = _Rotated();
  if (!grid) return;
  if (grid->GetRotation() == 0.0) return CTqIMapOverlay::DrawIsolineLabels(dc, labels);
  const double degrees = grid->GetRotation() * 180.0 / kPi;
  double px = 0, py = 0;
  grid->GetPivotPoint(px, py);
  const COLORREF oldColor = dc->SetTextColor(static_cast<COLORREF>(GetLineColor(Isoline)));
  const UINT oldAlign = dc->SetTextAlign(TA_BASELINE | TA_CENTER);
  const EIsolineLabelType type = GetIsolineLabelType();
  const int oldMode = dc->SetBkMode(type == TransparentLabel ? TRANSPARENT : OPAQUE);
  SFontSize* font = ScaleFont(0.9);
  EnableVerticalTextCentering(1);
  CalculateFontHeight(dc);
  for (const CTqIsolineLabel* label : labels) {
    // The label keeps its grid-frame position; only local copies are turned, so the list can be
    // drawn again without the turn adding up.
    double lx = label->m_x, ly = label->m_y;
    grid->RotateVector(px, py, &lx, &ly, 1);
    // The grid's turn can take the label's own upright angle past the vertical.
    DrawTextAngled(dc, lx, ly, TqReadableLabelAngle(degrees + label->m_angle, GetAspectRatioOfChart()),
                   label->m_text, 1);
    if (type == FrameOpaqueLabel) {
      double bx[4], by[4];
      for (int i = 0; i < 4; ++i) {
        bx[i] = label->m_nodes[i].x;
        by[i] = label->m_nodes[i].y;
      }
      // The frame's corners are also stored in the grid's frame, so they take the same turn as the
      // text position.
      grid->RotateVector(px, py, bx, by, 4);
      for (int i = 0; i < 4; ++i) DrawLine(dc, bx[i], by[i], bx[(i + 1) % 4], by[(i + 1) % 4], 1);
    }
  }
  // The text state set above is undone here; an early return added inside the loop would leave the
  // context and font changed.
  EnableVerticalTextCentering(0);
  dc->SetTextAlign(oldAlign);
  dc->SetBkMode(oldMode);
  dc->SetTextColor(oldColor);
  RescaleFont(font);
}

// ---- Image turning ----

void CTq2DOrthoRotatedGridOverlay::RotateImage(CDC* dc, const CTqImage& image, const CTqRectangle& area,
                                               int offsetX, int offsetY) {
  CTq2DOrthoRotatedGridData* grid = _Rotated();
  const CTqArray2D<float>* values = nullptr;
  const double *x = nullptr, *y = nullptr;
  int nj = 0, nk = 0;
  if (!grid || !dc || !_Arrays(values, x, y, nj, nk)) return;
  const CTqRectangle G(x[0], y[0], x[nj], y[nk]);
  int pxA = 0, pyA = 0, pxB = 0, pyB = 0;
  GetPixels(area.x0, area.y0, &pxA, &pyA);
  GetPixels(area.x1, area.y1, &pxB, &pyB);
  const int width = pxB - pxA, height = pyA - pyB;
  if (width <= 0 || height <= 0) return;
  CTqImage turned;
  if (!turned.CreateNewBitmap(width, height, 24, 1)) return;
  turned.SetDrawColorType(CTqImage::CopyColorsWithTransparancy);
  // World x is looked up once per column and y once per row, which spares a conversion for each
  // pixel.
  std::vector<double> cx(width), cy(height);
  for (int i = 0; i < width; ++i) {
    double unused = 0;
    GetWorldCoords(pxA + i, 0, &cx[i], &unused);
  }
  for (int r = 0; r < height; ++r) {
    double unused = 0;
    GetWorldCoords(0, pyB + r, &unused, &cy[r]);
  }
  const int sw = image.GetWidth(), sh = image.GetHeight();
  const int sourceScan = image.GetScanLineWidth();
  const BYTE* source = image.GetBits();
  BYTE* bits = turned.GetBits();
  const int scan = turned.GetScanLineWidth();
  double px = 0, py = 0;
  grid->GetPivotPoint(px, py);
  for (int r = height - 1; r >= 0; --r) {
    // Device row pyB + r is stored row height - 1 - r of the bottom-up image.
    BYTE* row = bits + static_cast<size_t>(height - 1 - r) * scan;
    for (int i = 0; i < width; ++i) {
      BYTE* p = row + 3 * static_cast<size_t>(i);
      // White is the background for pixels whose source lies off the grid or outside the image.
      p[0] = p[1] = p[2] = 255;
      double X = cx[i], Y = cy[r];
      grid->RotateReverse(px, py, X, Y);
      if (!source || X < G.x0 || X > G.x1 || Y < G.y0 || Y > G.y1) continue;
      int u = 0, v = 0;
      GetPixels(X, Y, &u, &v);
      // The offset is the pixel at which the source's top left corner stands: pixel 120 with an
      // offset of 100 reads column 20. Results outside the source are skipped before its memory is
      // touched.
      u -= offsetX;
      v -= offsetY;
      if (u < 0 || u > sw - 1 || v < 0 || v > sh - 1) continue;
      // Row v counted from the top is stored at sh - 1 - v: in an image of 100 rows, v = 0 reads
      // stored row 99.
      const BYTE* s = source + static_cast<size_t>(sh - 1 - v) * sourceScan + 3 * static_cast<size_t>(u);
      p[0] = s[0];
      p[1] = s[1];
      p[2] = s[2];
    }
  }
  turned.DrawArea(dc, pxA, pyB, width, height, 0, 0, width, height);
  turned.DeleteContents();
}
