// CTqTapeMeasureOverlay: measures distances on a map with the mouse. A polyline
// selection whose floating label next to the mouse shows the length of the
// whole open polyline in the user's unit of length: geodesic on a
// geo-referenced map, Euclidean in a local projection. The label is erased by
// putting back the pixels saved under it, without repainting the chart.
#pragma once

#include "TqChart/foundation/TqSegmentPresentation.h"
#include "TqSaveUnder.h"
#include "TqSelectionOverlays.h"

class CTqMapProjection;

class CTqTapeMeasureOverlay : public CTqPolygonSelectionOverlay {
 public:
  CTqTapeMeasureOverlay();
  ~CTqTapeMeasureOverlay() override;

  void Draw(CDC* dc) override;
  CString GetOverlayType() override;
  // Without a projection a run is refused: nothing is digitised or drawn.
  void OnInitialize(UINT flags, CPoint point) override;
  void OnUpdate(UINT flags, CPoint point) override;
  void OnFinalize() override;

  // The same projection text keeps the present projection object.
  void SetMapProjection(const CString& projection);
  const CTqMapProjection* GetMapProjection() const { return m_projection; }
  // Accepted only for an item measured in lengths; otherwise the old item stays.
  void SetSpatialItem(long item);
  long GetSpatialItem() const { return m_spatialItem; }
  // The user unit of the spatial item and its abbreviation.
  int GetUserUnit(CString& abbreviation) const;
  void SetLabelStyle(bool frame, bool shadow) {
    m_frame = frame;
    m_shadow = shadow;
  }
  void GetLabelStyle(bool& frame, bool& shadow) const {
    frame = m_frame;
    shadow = m_shadow;
  }
  CTqSegmentPresentation* GetFlybyPresentation() { return &m_flybyPresentation; }

  // Length of the drawn polyline in metres; 0 without vertices or projection.
  double GetDistance() const;
  // Direction of the last drawn segment in degrees, counter-clockwise from east.
  double GetDirection() const;

  CWnd* GetWnd();
  // A device context of the chart's window with the chart's font height; null without a window.
  CDC* GetDC();
  void ReleaseDC(CDC* dc);

  void DrawDistance(CDC* dc, CPoint point);
  void SaveUnderCreate(CDC* dc, int width, int height, int offsetX, int offsetY);
  void SaveUnderChangeAlign();
  void SaveUnderCopy(CDC* dc, const CPoint& point);
  void SaveUnderRestore(CDC* dc);
  void SaveUnderDestroy();

 protected:
  // Text alignment and signs of the label for the last segment's direction.
  struct SLabelSide {
    UINT align;
    int sx, sy;
    CTqSaveUnder::EAlignType saveUnder;
  };
  SLabelSide _LabelSide() const;
  CString _LabelText() const;

  CTqMapProjection* m_projection = nullptr;  // owned
  long m_spatialItem = 100183;
  CTqSaveUnder m_saveUnder;
  CTqRectangle m_savedView;
  bool m_frame = true;
  bool m_shadow = true;
  CTqSegmentPresentation m_flybyPresentation;
  int m_labelOffsetX = 0, m_labelOffsetY = 0;
  int m_shadowDistance = 4;
};
