// CTqVpeGrd1Overlay: one item of a host's one-dimensional data file, drawn as
// point symbols joined by a line.
//
// The host loads the file into its own object and hands it over through the
// CGrd1File interface; the overlay reads the current item's points from it at
// every drawing. The file object and both styles stay the host's.
#pragma once

#include <vector>

#include "TqChart/foundation/TqPoint.h"
#include "TqChart/foundation/TqPointPresentation.h"
#include "TqChart/foundation/TqSegmentPresentation.h"
#include "TqChart/frame/TqOverlay.h"

// What the overlay needs of the host's one-dimensional file object.
class CGrd1File {
 public:
  virtual ~CGrd1File() = default;
  // The 1-based number of the item shown.
  virtual int GetCurrentItem() const = 0;
  virtual void SetCurrentItem(int item) = 0;
  virtual CString GetItemName(int item) const = 0;
  // The item's points in order, in the chart's world coordinates.
  virtual void GetItemPoints(int item, std::vector<CTqPoint>& points) const = 0;
};

class CTqVpeGrd1Overlay : public CTqOverlay {
 public:
  CTqVpeGrd1Overlay() = default;
  CTqVpeGrd1Overlay(const CTqVpeGrd1Overlay& other) = default;
  CTqVpeGrd1Overlay& operator=(const CTqVpeGrd1Overlay& other) = default;
  ~CTqVpeGrd1Overlay() override;

  void Draw(CDC* dc) override;
  // The name of the current item; "Unknown" without a file object.
  CString GetOverlayTitle() override;
  CString GetOverlayType() override;

  void SetData(CGrd1File* file) { m_file = file; }
  CGrd1File* GetData() const { return m_file; }
  void SetStyle(CTqPointPresentation* pointStyle, CTqSegmentPresentation* lineStyle) {
    m_pointStyle = pointStyle;
    m_lineStyle = lineStyle;
  }
  // The file object's current item; 0 without a file object.
  void SetCurrentItem(int item);
  int GetCurrentItem() const;

 private:
  void _drawSymbol(CDC* dc, const CTqPoint& p);

  CGrd1File* m_file = nullptr;                    // not owned
  CTqPointPresentation* m_pointStyle = nullptr;   // not owned
  CTqSegmentPresentation* m_lineStyle = nullptr;  // not owned
};
