/*
 * Shows one item of a curvilinear grid with its own colour range and border pen. UpdateData makes
 * an item current, reads it from file and converts its nodes to the requested projection;
 * SetMinMax then fixes the range of whichever item is current, and GetZMin and GetZMax prefer that
 * range to the base overlay's. The current item and the ranges live in the CTqVpeGrd2Data object,
 * fetched anew through _vpeData, so methods that need it first check for null.
 */
#include "TqChart/grids/TqVpeGrd2Overlay.h"

#include "platform/core/MessageBox.h"
#include "platform/gdi/DC.h"
#include "suite/TqCart/TqDatumConverter.h"

namespace {
const double kUnset = -1e-155;

CTqPoint Mid(const CTqPoint& a, const CTqPoint& b) { return CTqPoint((a.x + b.x) / 2, (a.y + b.y) / 2); }
}  // namespace

// The border starts with the base overlay's Border line settings; SetPenStyle later replaces only
// these copies.
CTqVpeGrd2Overlay::CTqVpeGrd2Overlay()
    : m_borderThickness(GetLineThickness(Border)), m_borderColor(GetLineColor(Border)) {}

CTqVpeGrd2Overlay::~CTqVpeGrd2Overlay() = default;

// Null both when no grid data is set and when the data is of another class.
CTqVpeGrd2Data* CTqVpeGrd2Overlay::_vpeData() { return dynamic_cast<CTqVpeGrd2Data*>(GetGridData()); }

double CTqVpeGrd2Overlay::GetZMin() {
  CTqVpeGrd2Data* data = _vpeData();
  const int item = data ? data->GetCurrentItem() : 0;
  // HasItemRange comes first because GetItemMinimum throws for an item outside the arrays. The
  // comparison is exact because unset is a marker value, not a measured one.
  if (data && data->HasItemRange(item) && data->GetItemMinimum(item) != kUnset)
    return data->GetItemMinimum(item);
  return CTq2DCurveGridOverlay::GetZMin();
}

double CTqVpeGrd2Overlay::GetZMax() {
  CTqVpeGrd2Data* data = _vpeData();
  const int item = data ? data->GetCurrentItem() : 0;
  // Decided apart from the minimum, so one limit can come from the item and the other from the
  // base.
  if (data && data->HasItemRange(item) && data->GetItemMaximum(item) != kUnset)
    return data->GetItemMaximum(item);
  return CTq2DCurveGridOverlay::GetZMax();
}

void CTqVpeGrd2Overlay::SetCurrentItem(int item) {
  if (CTqVpeGrd2Data* data = _vpeData()) data->SetCurrentItem(item);
}

int CTqVpeGrd2Overlay::GetCurrentItem() {
  CTqVpeGrd2Data* data = _vpeData();
  return data ? data->GetCurrentItem() : 1;
}

void CTqVpeGrd2Overlay::SetPenStyle(float thickness, int style, COLORREF color) {
  m_borderThickness = thickness;
  m_borderStyle = style;
  m_borderColor = color;
}

int CTqVpeGrd2Overlay::UpdateData(const CString& projection, int, int item) {
  CTqVpeGrd2Data* data = _vpeData();
  if (!data) return 0;
  // Set before the read, so a failed read still leaves this item current.
  SetCurrentItem(item);
  data->EnableMapProjCoords(1);
  // The file the data were read from; data handed in without one are read
  // from the file the overlay's title names.
  const CString path = data->GetFilePath().IsEmpty() ? GetOverlayTitle() : data->GetFilePath();
  if (path.IsEmpty() || !data->ReadDynamicItem(path.GetString(), item, 0)) {
    CString message;
    message.Format("Cannot read file: %s", path.GetString());
    AfxMessageBox(message.GetString(), MB_ICONERROR);
    return 0;
  }
  CString current;
  double longitude = 0.0, latitude = 0.0, orientation = 0.0;
  data->GetGeoInfoA(&current, &longitude, &latitude, &orientation);
  if (data->IsGeoReferenced()) {
    const CTqDatumConverter converter(current, projection);
    data->ConvertGeometry(&converter);
    // Recorded after the nodes are converted, so that the stored projection matches them;
    // longitude, latitude and orientation are written back as read.
    data->SetGeoInfo(projection, longitude, latitude, orientation);
  }
  return 1;
}

void CTqVpeGrd2Overlay::SetMinMax(double minimum, double maximum) {
  CTqVpeGrd2Data* data = _vpeData();
  if (!data) return;
  // Goes first: it throws for an item outside the range arrays, before the grid or the previous
  // limits are touched.
  data->SetItemRange(data->GetCurrentItem(), minimum, maximum);
  // Saves the grid's present limits, then passes the same value array back with the new ones;
  // SwapContents takes the maximum first.
  CTqArray2D<float>* values = data->GetData(&m_previousMin, &m_previousMax);
  if (values) data->SwapContents(values, maximum, minimum);
}

void CTqVpeGrd2Overlay::Draw(CDC* dc) {
  CTq2DCurveGridOverlay::Draw(dc);
  if (m_displayNameFlag != 1) return;
  double x0 = 0, x1 = 0, y0 = 0, y1 = 0;
  GetHorizontalRange(&x0, &x1);
  GetVerticalRange(&y0, &y1);
  DrawTextA(dc, x0, y1, m_displayName, 1);
}

void CTqVpeGrd2Overlay::DrawBorder(CDC* dc) {
  CTqVpeGrd2Data* data = _vpeData();
  CTqArray2D<CTqPoint>* geometry = data ? data->GetGeometry() : nullptr;
  if (!dc || !geometry) return;
  LONG nj = 0, nk = 0, unit = 0;
  data->GetXYAxisInfo(&nj, &nk, &unit, nullptr);
  if (nj < 1 || nk < 1) return;
  CTqSegmentPresentation pen(m_borderThickness, m_borderStyle, "", "", m_borderColor, 1);
  SLineStyle* style = SelectLineStyle(dc, &pen);
  const int mode = dc->SetGraphicsMode(2);
  if (GetWrapAround() == HorizontalWrapAround) --nj;
  if (GetWrapAround() == VerticalWrapAround) --nk;
  // Lets the loops count from 0 whatever the array's lower bounds are.
  auto P = [&](LONG j, LONG k) -> const CTqPoint& {
    return (*geometry)(geometry->lowerBound + static_cast<int>(j),
                       geometry->lowerBound2 + static_cast<int>(k));
  };
  auto line = [&](const CTqPoint& a, const CTqPoint& b) { DrawLine(dc, a.x, a.y, b.x, b.y, 1); };
  if (GetShadingType() != ShadedContour) {
    for (LONG i = 0; i < nj; ++i) {
      line(P(i, 0), P(i + 1, 0));
      line(P(i, nk), P(i + 1, nk));
    }
    for (LONG i = 0; i < nk; ++i) {
      line(P(0, i), P(0, i + 1));
      line(P(nj, i), P(nj, i + 1));
    }
  } else {
    // Joins the midpoints of neighbouring segments, passing by the nodes. With nj = 4, i runs from
    // 0 to 2 and covers 0.5 to 3.5 in index units; the corner lines below add 0 to 0.5 and 3.5 to
    // 4.
    for (LONG i = 0; i + 2 <= nj; ++i) {
      line(Mid(P(i, 0), P(i + 1, 0)), Mid(P(i + 1, 0), P(i + 2, 0)));
      line(Mid(P(i, nk), P(i + 1, nk)), Mid(P(i + 1, nk), P(i + 2, nk)));
    }
    for (LONG i = 0; i + 2 <= nk; ++i) {
      line(Mid(P(0, i), P(0, i + 1)), Mid(P(0, i + 1), P(0, i + 2)));
      line(Mid(P(nj, i), P(nj, i + 1)), Mid(P(nj, i + 1), P(nj, i + 2)));
    }
    line(P(0, 0), Mid(P(0, 0), P(1, 0)));
    line(P(0, 0), Mid(P(0, 0), P(0, 1)));
    line(P(nj, 0), Mid(P(nj, 0), P(nj - 1, 0)));
    line(P(nj, 0), Mid(P(nj, 0), P(nj, 1)));
    line(P(0, nk), Mid(P(0, nk), P(0, nk - 1)));
    line(P(0, nk), Mid(P(0, nk), P(1, nk)));
    line(P(nj, nk), Mid(P(nj, nk), P(nj - 1, nk)));
    line(P(nj, nk), Mid(P(nj, nk), P(nj, nk - 1)));
  }
  dc->SetGraphicsMode(mode);
  RestoreLineStyle(dc, style);
}
