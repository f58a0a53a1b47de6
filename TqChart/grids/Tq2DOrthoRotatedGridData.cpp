/*
 * Adds a rotation about a pivot to a grid whose coordinates stay parallel to the axes of its own
 * frame. _Forward takes points from that frame to the map and RotateReverse takes them back; areas
 * are boxes around turned corners, while polygon operations turn the polygon instead of the grid.
 * Creating, reading or converting geometry, or swapping coordinates, places the pivot anew, so a
 * caller wanting its own pivot must set it afterwards. Files are read into a separate unrotated
 * grid, whose contents are swapped in before the rotation is taken from the projection.
 */
#include "TqChart/grids/Tq2DOrthoRotatedGridData.h"

#include <algorithm>
#include <cmath>

#include "TqChart/mapbase/TqAreaReprojector.h"
#include "suite/TqCart/TqCartography.h"
#include "suite/TqCart/TqDatumConverter.h"
#include "suite/TqCart/TqMapProjection.h"

namespace {
const double kPi = 3.14159265358979323846;
}

// Cosine 1 and sine 0 belong to angle 0, so a new grid maps points onto themselves until
// SetRotation is called.
CTq2DOrthoRotatedGridData::CTq2DOrthoRotatedGridData()
    : m_rotation(0.0), m_cos(1.0), m_sin(0.0), m_pivotX(0.0), m_pivotY(0.0) {}

CTq2DOrthoRotatedGridData::~CTq2DOrthoRotatedGridData() = default;

// ---- Rotation ----

bool CTq2DOrthoRotatedGridData::SetRotation(double angle, bool inDegrees) {
  // The reduction below works in radians. For 450 degrees, or 2.5 pi, the excess over pi is 0.75
  // of a turn, which rounds up to one turn and leaves 0.5 pi; -270 degrees is kept as it is.
  if (inDegrees) angle = angle * kPi / 180.0;
  // Refused before any member changes, so angle, cosine and sine still belong together.
  if (!std::isfinite(angle)) return false;
  // As many turns of 2 pi as bring the angle to pi or below; angles below -pi stay.
  if (angle > kPi) angle -= 2 * kPi * std::ceil((angle - kPi) / (2 * kPi));
  // The cosine and sine are cached for the point transforms and must change together with the
  // angle.
  m_rotation = angle;
  m_cos = std::cos(angle);
  m_sin = std::sin(angle);
  return true;
}

void CTq2DOrthoRotatedGridData::SetPivotPoint(double x, double y) {
  m_pivotX = x;
  m_pivotY = y;
}

void CTq2DOrthoRotatedGridData::GetPivotPoint(double& x, double& y) const {
  x = m_pivotX;
  y = m_pivotY;
}

void CTq2DOrthoRotatedGridData::_Forward(double px, double py, double& x, double& y) const {
  // Both offsets are taken first because x is overwritten before y is computed. A positive angle
  // turns counter-clockwise: at 90 degrees about (0, 0), the point (1, 0) goes to (0, 1).
  const double dx = x - px, dy = y - py;
  x = px + dx * m_cos - dy * m_sin;
  y = py + dx * m_sin + dy * m_cos;
}

void CTq2DOrthoRotatedGridData::RotateReverse(double px, double py, double& x, double& y) const {
  // The opposite signs on the sine terms make this the inverse of _Forward for the same pivot: at
  // 90 degrees (0, 1) goes back to (1, 0).
  const double dx = x - px, dy = y - py;
  x = px + dx * m_cos + dy * m_sin;
  y = py - dx * m_sin + dy * m_cos;
}

void CTq2DOrthoRotatedGridData::RotateRectangle(double px, double py, CTqRectangle& rect, int inverse) const {
  // The corners are turned one by one and the rectangle becomes the box around them. A square of
  // side 2 turned by 45 degrees about its centre gets a box about 2.83 wide, so turning a
  // rectangle there and back generally enlarges it.
  double xs[4] = {rect.x0, rect.x1, rect.x1, rect.x0};
  double ys[4] = {rect.y0, rect.y0, rect.y1, rect.y1};
  for (int i = 0; i < 4; ++i) {
    if (inverse)
      RotateReverse(px, py, xs[i], ys[i]);
    else
      _Forward(px, py, xs[i], ys[i]);
  }
  rect.x0 = *std::min_element(xs, xs + 4);
  rect.x1 = *std::max_element(xs, xs + 4);
  rect.y0 = *std::min_element(ys, ys + 4);
  rect.y1 = *std::max_element(ys, ys + 4);
}

void CTq2DOrthoRotatedGridData::RotateRectangle(double px, double py, const CTqRectangle& rect, double* xs,
                                                double* ys) const {
  // This overload keeps the turned corners themselves, in ring order starting at (x0, y0), instead
  // of a box. Both output arrays need room for four values.
  const double cx[4] = {rect.x0, rect.x1, rect.x1, rect.x0};
  const double cy[4] = {rect.y0, rect.y0, rect.y1, rect.y1};
  for (int i = 0; i < 4; ++i) {
    xs[i] = cx[i];
    ys[i] = cy[i];
    _Forward(px, py, xs[i], ys[i]);
  }
}

void CTq2DOrthoRotatedGridData::RotateRectangle(double px, double py, const CTqRectangle& rect,
                                                CTqPolygon* polygon) const {
  if (!polygon) return;
  double xs[4], ys[4];
  RotateRectangle(px, py, rect, xs, ys);
  // The corners are added to whatever the polygon already holds; nothing here empties it first.
  for (int i = 0; i < 4; ++i) polygon->AddPoint(CTqPoint(xs[i], ys[i]));
}

void CTq2DOrthoRotatedGridData::RotateVector(double px, double py, std::vector<double>& xs,
                                             std::vector<double>& ys) const {
  // Only complete pairs are turned; surplus values in the longer vector stay as they were.
  const size_t n = std::min(xs.size(), ys.size());
  for (size_t i = 0; i < n; ++i) _Forward(px, py, xs[i], ys[i]);
}

void CTq2DOrthoRotatedGridData::RotateVector(double px, double py, double* xs, double* ys, int count) const {
  if (!xs || !ys) return;
  for (int i = 0; i < count; ++i) _Forward(px, py, xs[i], ys[i]);
}

// ---- Areas ----

void CTq2DOrthoRotatedGridData::GetDataAreaUnrotated(CTqRectangle* area) {
  // The qualified call bypasses this class's override, so the area stays in the grid's own frame.
  CTq2DOrthoNeqGridData::GetDataArea(area);
}

void CTq2DOrthoRotatedGridData::GetDataArea(CTqRectangle* area) {
  if (!area) return;
  CTq2DOrthoNeqGridData::GetDataArea(area);
  // The base area is in the grid's frame; its box on the map depends on the pivot as well as on
  // the angle.
  RotateRectangle(m_pivotX, m_pivotY, *area, 0);
}

void CTq2DOrthoRotatedGridData::GetXRange(double& minimum, double& maximum) {
  CTqRectangle area;
  // The range is that of the turned area, not of the x coordinates, so it changes with the
  // rotation.
  GetDataArea(&area);
  minimum = area.x0;
  maximum = area.x1;
}

void CTq2DOrthoRotatedGridData::GetYRange(double& minimum, double& maximum) {
  CTqRectangle area;
  GetDataArea(&area);
  minimum = area.y0;
  maximum = area.y1;
}

void CTq2DOrthoRotatedGridData::XYMinMax() {
  if (!m_x || !m_y) return;
  _refreshExtremes();
}

// ---- Geometry ----

void CTq2DOrthoRotatedGridData::_PivotAtFirstNode() {
  // Without both coordinate arrays the former pivot stays in force.
  if (m_x && m_x->data && m_y && m_y->data) SetPivotPoint(m_x->data[0], m_y->data[0]);
}

void CTq2DOrthoRotatedGridData::InitContentsAndGeometry(CTqArray2D<float>* values, LONG nj, LONG nk,
                                                        LONG axisUnit, double x0, double y0, double dx,
                                                        double dy, double maximum, double minimum,
                                                        int originIsEdge) {
  CTq2DOrthoNeqGridData::InitContentsAndGeometry(values, nj, nk, axisUnit, x0, y0, dx, dy, maximum, minimum,
                                                 originIsEdge);
  // This has to follow the base call, which supplies the coordinates the pivot is read from.
  _PivotAtFirstNode();
}

void CTq2DOrthoRotatedGridData::InitContentsAndGeometry(CTqArray2D<float>* values, CTqArray1D<double>* x,
                                                        CTqArray1D<double>* y, LONG nj, LONG nk,
                                                        LONG axisUnit, double maximum, double minimum) {
  CTq2DOrthoNeqGridData::InitContentsAndGeometry(values, x, y, nj, nk, axisUnit, maximum, minimum);
  _PivotAtFirstNode();
}

CTqArray1D<double>* CTq2DOrthoRotatedGridData::SwapXCoords(CTqArray1D<double>* x) {
  CTqArray1D<double>* previous = CTq2DOrthoNeqGridData::SwapXCoords(x);
  // Either swap moves the whole pivot to the new first node and discards one set by the caller;
  // the rotation is kept.
  _PivotAtFirstNode();
  return previous;
}

CTqArray1D<double>* CTq2DOrthoRotatedGridData::SwapYCoords(CTqArray1D<double>* y) {
  CTqArray1D<double>* previous = CTq2DOrthoNeqGridData::SwapYCoords(y);
  _PivotAtFirstNode();
  return previous;
}

void CTq2DOrthoRotatedGridData::SetGeometry(LONG axisUnit, double x0, double y0, double dx, double dy,
                                            int originIsEdge) {
  CTq2DOrthoNeqGridData::SetGeometry(axisUnit, x0, y0, dx, dy, originIsEdge);
  _PivotAtFirstNode();
}

namespace {

// The first cell's centre when centred, else the first node.
void PivotFor(CTqArray1D<double>* x, CTqArray1D<double>* y, bool centred, double& px, double& py, bool& ok) {
  // The centre of the first cell needs two coordinates on each axis. Both modes ask for them, and
  // with fewer the outputs are untouched and ok tells the caller to keep the old pivot.
  ok = x && x->data && y && y->data && x->count > 1 && y->count > 1;
  if (!ok) return;
  // For first coordinates 100 and 110 the pivot lies at 105 when centred and at 100 otherwise.
  px = centred ? (x->data[0] + x->data[1]) / 2 : x->data[0];
  py = centred ? (y->data[0] + y->data[1]) / 2 : y->data[0];
}

}  // namespace

void CTq2DOrthoRotatedGridData::CreateGridAndGeometry(LONG nj, LONG nk, LONG axisUnit, double x0, double y0,
                                                      double dx, double dy, float value, bool centred) {
  // The edges are centred on (x0, y0) whatever the flag says.
  CTq2DOrthoNeqGridData::CreateGridAndGeometry(nj, nk, axisUnit, x0, y0, dx, dy, value, true);
  double px = 0, py = 0;
  bool ok = false;
  PivotFor(m_x, m_y, centred, px, py, ok);
  if (ok) SetPivotPoint(px, py);
}

void CTq2DOrthoRotatedGridData::CreateGridAndGeometry(LONG nj, LONG nk, LONG axisUnit, double x0, double y0,
                                                      double dx, double dy, float* values, bool centred) {
  // Here the flag goes to the base as well as to the choice of pivot.
  CTq2DOrthoNeqGridData::CreateGridAndGeometry(nj, nk, axisUnit, x0, y0, dx, dy, values, centred);
  double px = 0, py = 0;
  bool ok = false;
  PivotFor(m_x, m_y, centred, px, py, ok);
  if (ok) SetPivotPoint(px, py);
}

void CTq2DOrthoRotatedGridData::CreateGridAndGeometry(LONG nj, LONG nk, LONG axisUnit, double* x, double* y,
                                                      float value, bool centred) {
  // The coordinates are given explicitly, so the flag affects only the pivot.
  CTq2DOrthoNeqGridData::CreateGridAndGeometry(nj, nk, axisUnit, x, y, value);
  double px = 0, py = 0;
  bool ok = false;
  PivotFor(m_x, m_y, centred, px, py, ok);
  if (ok) SetPivotPoint(px, py);
}

void CTq2DOrthoRotatedGridData::CreateGridAndGeometry(LONG nj, LONG nk, LONG axisUnit, double* x, double* y,
                                                      float* values, bool centred) {
  CTq2DOrthoNeqGridData::CreateGridAndGeometry(nj, nk, axisUnit, x, y, values);
  double px = 0, py = 0;
  bool ok = false;
  PivotFor(m_x, m_y, centred, px, py, ok);
  if (ok) SetPivotPoint(px, py);
}

// ---- Polygons ----

CTqArray2D<bool>* CTq2DOrthoRotatedGridData::MarkPointsInsidePolygon(CTqPolygon* polygon, bool mark,
                                                                     CTqArray2D<bool>* marks) const {
  if (!polygon) return CTq2DOrthoNeqGridData::MarkPointsInsidePolygon(polygon, mark, marks);
  // Turning a copy of the polygon back into the grid's frame lets the base test it against
  // unrotated coordinates. A rotation does not change which points lie inside, and the caller's
  // polygon is left alone.
  CTqPolygon turned(*polygon);
  for (int i = 0; i < turned.GetCount(); ++i) RotateReverse(m_pivotX, m_pivotY, turned[i].x, turned[i].y);
  return CTq2DOrthoNeqGridData::MarkPointsInsidePolygon(&turned, mark, marks);
}

void CTq2DOrthoRotatedGridData::AssignPointsInsidePolygon(CTqPolygon* polygon, float value) {
  if (!polygon) return;
  // The same turn into the grid's frame as in MarkPointsInsidePolygon, but a null polygon is
  // dropped here instead of being passed to the base.
  CTqPolygon turned(*polygon);
  for (int i = 0; i < turned.GetCount(); ++i) RotateReverse(m_pivotX, m_pivotY, turned[i].x, turned[i].y);
  CTq2DOrthoNeqGridData::AssignPointsInsidePolygon(&turned, value);
}

// ---- Reading ----

int CTq2DOrthoRotatedGridData::_ReadRotated(int result, CTq2DOrthoNeqGridData& read) {
  // A file that could not be opened leaves the reader's arrays unset.
  const bool opened = read.GetXCoords() != nullptr;
  // If the file did not open, the projection comes from this grid and no swap takes place. It must
  // be fetched before the swap, since afterwards the reader holds this grid's former contents.
  CTq2DOrthoNeqGridData& source = opened ? read : *this;
  CString projection;
  double longitude = 0, latitude = 0, orientation = 0;
  source.GetGeoInfoA(&projection, &longitude, &latitude, &orientation);
  if (opened) _SwapGrid(read);
  if (!m_x || !m_y) return result;
  const CTqCartography cartography(projection, longitude, latitude, orientation);
  const double north = cartography.GetProjectionNorth();
  double px = 0, py = 0;
  cartography.Geo2Proj(longitude, latitude, &px, &py);
  // SetRotation would refuse such an angle by itself, but the grid has already been swapped in. A
  // second swap undoes the first, and 0 is returned in place of the reader's result.
  if (!std::isfinite(north)) {
    // Refused: the grid goes back to what it held.
    if (opened) _SwapGrid(read);
    return 0;
  }
  // A projection north of 10 degrees gives a rotation of -10, that is 10 degrees clockwise.
  SetRotation(-north, true);
  // A projection that cannot place the origin (a local one) leaves the grid turning about its first node.
  if (std::isfinite(px) && std::isfinite(py))
    SetPivotPoint(px, py);
  else
    _PivotAtFirstNode();
  return result;
}

namespace {

// A reader with this grid's reading settings, and with its projection,
// origin, orientation, delete value and item type: a read that fails before it
// takes these from the file leaves the grid's own in place.
void CopySettings(CTq2DOrthoNeqGridData& from, CTq2DOrthoNeqGridData& to) {
  double ox = 0, oy = 0;
  from.GetGridPointOffset(ox, oy);
  to.SetGridPointOffset(ox, oy);
  to.SetUBGConversion(from.GetUBGConversion());
  CString projection;
  double longitude = 0, latitude = 0, orientation = 0;
  from.GetGeoInfoA(&projection, &longitude, &latitude, &orientation);
  to.SetGeoInfo(projection, longitude, latitude, orientation);
  float deleteValue = 0;
  from.GetDeleteValue(deleteValue);
  to.SetDeleteValue(deleteValue);
  to.SetQtyItemType(from.GetQtyItemType());
  to.SetQtyItemUnit(from.GetQtyItemUnit());
}

}  // namespace

int CTq2DOrthoRotatedGridData::ReadBathymetryData(const char* path) {
  // The reader is a plain base grid, so the overrides of this class do not run during the read,
  // and this grid keeps its contents until _ReadRotated swaps them.
  CTq2DOrthoNeqGridData read;
  CopySettings(*this, read);
  read.EnableMapProjCoords(m_mapProjCoords);
  // The read runs while the arguments are evaluated, so the reader must be fully set up before
  // this call.
  return _ReadRotated(read.ReadBathymetryData(path), read);
}

int CTq2DOrthoRotatedGridData::ReadDynamicItem(const char* path, int item, int timeStep) {
  CTq2DOrthoNeqGridData read;
  CopySettings(*this, read);
  read.EnableMapProjCoords(m_mapProjCoords);
  return _ReadRotated(read.ReadDynamicItem(path, item, timeStep), read);
}

int CTq2DOrthoRotatedGridData::ReadStaticItem(const char* path, int staticItem) {
  CTq2DOrthoNeqGridData read;
  CopySettings(*this, read);
  read.EnableMapProjCoords(m_mapProjCoords);
  return _ReadRotated(read.ReadStaticItem(path, staticItem), read);
}

// ---- Reprojection ----

void CTq2DOrthoRotatedGridData::ConvertGeometry(const CString& from, const CString& to, EConvertType type,
                                                double accuracy) {
  CTqDatumConverter converter(from, to);
  if (type == E_FULL_DATUM_TRANSFORMATION) {
    // The transformation types not named in this method leave the geometry unchanged.
    ConvertGeometry(&converter);
  } else if (type == E_AREA_REPROJECT_TRANSFORMATION) {
    CTqRectangle area;
    // The reprojector is built for the turned area, which is where the grid lies on the map.
    GetDataArea(&area);
    CTqAreaReprojector reprojector(area, converter, accuracy, 8);
    ConvertGeometry(&reprojector);
  }
}

namespace {

void Shift(CTqArray1D<double>& a, double d) {
  // Every coordinate moves by the same amount, so the spacing is kept. The distance arrives by
  // value, so callers may derive it from element 0, which this loop changes first.
  for (int i = 0; i < a.count; ++i) a.data[i] += d;
}

}  // namespace

void CTq2DOrthoRotatedGridData::ConvertGeometry(const CTqAreaReprojector* reprojector) {
  if (!reprojector || !m_x || !m_y || !m_x->data || !m_y->data || m_y->count < 2) return;
  double x0 = m_x->data[0], y0 = m_y->data[0];
  // The second point is node (0, 1), one step along the k axis, which is why at least two y
  // coordinates are required.
  double x1 = m_x->data[0], y1 = m_y->data[1];
  reprojector->Convert(x0, y0);
  reprojector->Convert(x1, y1);
  // With the x difference as first argument the angle is measured clockwise from the y axis. If
  // the converted step is 1 in x and 100 in y, the bearing is about 0.57 degrees.
  const double bearing = std::atan2(x1 - x0, y1 - y0) * 180.0 / kPi;
  Shift(*m_x, x0 - m_x->data[0]);
  Shift(*m_y, y0 - m_y->data[0]);
  // The pivot is set after the shift so that it sits on the converted node (0, 0), which the new
  // rotation then leaves in place.
  _PivotAtFirstNode();
  // A clockwise bearing is subtracted because rotations count counter-clockwise. The stored angle
  // is in radians and is converted to match the degrees of the bearing.
  SetRotation(m_rotation * 180.0 / kPi - bearing, true);
  XYMinMax();
}

void CTq2DOrthoRotatedGridData::ConvertGeometry(const CTqDatumConverter* converter) {
  if (!converter || !m_x || !m_y || !m_x->data || !m_y->data) return;
  const CTqMapProjection* source = converter->GetMapProjection(true);
  const CTqMapProjection* target = converter->GetMapProjection(false);
  double x = m_x->data[0], y = m_y->data[0];
  double longitude = 0, latitude = 0;
  // The source convergence is taken while x and y still hold source coordinates; Convert then
  // replaces them, and the target convergence is taken at the converted place.
  source->Proj2Geo(x, y, &longitude, &latitude);
  const double c1 = source->GetConvergence(longitude, latitude);
  converter->Convert(x, y);
  target->Proj2Geo(x, y, &longitude, &latitude);
  const double c2 = target->GetConvergence(longitude, latitude);
  Shift(*m_x, x - m_x->data[0]);
  Shift(*m_y, y - m_y->data[0]);
  _PivotAtFirstNode();
  // Only the difference in convergence turns the grid: a rotation of 10 degrees with convergences
  // of 1 before and -0.5 after becomes 8.5.
  SetRotation(m_rotation * 180.0 / kPi - c1 + c2, true);
  XYMinMax();
}
