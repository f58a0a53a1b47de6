/*
 * Reloads one item of finite-volume mesh data and converts the mesh when its projection differs
 * from the one asked for. The data are reached through a checked cast on each call, so grid data
 * of another type count as none: the setters do nothing, the current item reads as 1 and a reload
 * returns 0.
 */
#include "TqChart/meshes/TqVpeGrduOverlay.h"

#include "platform/core/MessageBox.h"
#include "suite/TqCart/TqDatumConverter.h"

CTqVpeGrduOverlay::CTqVpeGrduOverlay()
    : m_borderThickness(GetLineThickness(Border)), m_borderColor(GetLineColor(Border)) {}

CTqVpeGrduOverlay::~CTqVpeGrduOverlay() = default;

double CTqVpeGrduOverlay::GetZMin() { return CTqFvolGridOverlay::GetZMin(); }

double CTqVpeGrduOverlay::GetZMax() { return CTqFvolGridOverlay::GetZMax(); }

CTqVpeGrduData* CTqVpeGrduOverlay::_vpeData() { return dynamic_cast<CTqVpeGrduData*>(GetGridData()); }

int CTqVpeGrduOverlay::UpdateData(const CString& projection, int, int item) {
  CTqVpeGrduData* data = _vpeData();
  if (!data) return 0;
  SetCurrentItem(item);
  // The file the data were read from; data handed in without one are read
  // from the file the overlay's title names.
  const CString path = data->GetFilePath().IsEmpty() ? GetOverlayTitle() : data->GetFilePath();
  if (path.IsEmpty() || !data->ReadDynamicItem(path.GetString(), item, 0)) {
    CString message;
    message.Format("Cannot read file: %s", path.GetString());
    AfxMessageBox(message.GetString(), MB_ICONERROR);
    return 0;
  }
  // Without item names the range has nowhere to go; the read still counts.
  if (data->HasItemRange(item)) {
    // Items count from 1: with three ranges held, items 1 to 3 get here, while 0 and 4 skip the
    // store, which would throw for them.
    double minimum = 0.0, maximum = 0.0;
    data->GetZMinMax(&minimum, &maximum);
    data->SetItemRange(item, minimum, maximum);
  }
  CString current;
  double longitude = 0.0, latitude = 0.0, orientation = 0.0;
  data->GetGeoInfoA(&current, &longitude, &latitude, &orientation);
  // Projections are compared as text, so two wordings of the same projection still lead to a
  // conversion.
  if (current != projection && data->IsGeoReferenced()) {
    const CTqDatumConverter converter(current, projection);
    // Order matters: the coordinates move first, then what depends on them is derived again, then
    // the new projection is recorded. Without the last step the data would still name the old
    // projection for converted coordinates.
    data->ConvertGeometry(&converter);
    data->UpdateDerivedData(false);
    data->SetGeoInfo(projection, longitude, latitude, orientation);
  }
  return 1;
}

// The range is kept per item in the data, not in the overlay; a later UpdateData of the same item
// replaces it with the range read.
void CTqVpeGrduOverlay::SetMinMax(double minimum, double maximum) {
  if (CTqVpeGrduData* data = _vpeData()) data->SetItemRange(data->GetCurrentItem(), minimum, maximum);
}

void CTqVpeGrduOverlay::SetCurrentItem(int item) {
  if (CTqVpeGrduData* data = _vpeData()) data->SetCurrentItem(item);
}

int CTqVpeGrduOverlay::GetCurrentItem() {
  CTqVpeGrduData* data = _vpeData();
  return data ? data->GetCurrentItem() : 1;
}

void CTqVpeGrduOverlay::SetPenStyle(float thickness, int style, COLORREF color) {
  m_borderThickness = thickness;
  m_borderStyle = style;
  m_borderColor = color;
}
