// Grid vector overlays: one arrow per cell of a grid vector data object,
// starting at the cell centre, thinned by skip factors, scaled by the
// automatic or the user scale of the vector-overlay base, with arrows over the
// length limit cut to it and drawn with the pen of exceeding vectors. u and v
// are map x and y components (Cartesian) or lie along the grid's j and k
// directions. CTq2DVectorOverlay is the common part; each grid kind has its
// overlay. Data whose u, v and geometry sizes disagree are marked invalid and
// draw nothing.
#pragma once

#include "TqChart/grids/Tq2DCurveVectorData.h"
#include "TqChart/grids/Tq2DOrthoNeqVectorData.h"
#include "TqChart/mapbase/TqIVectorOverlay.h"

class CTqVectorArrowPass;

class CTq2DVectorOverlay : public CTqIVectorOverlay {
 public:
  CTq2DVectorOverlay();
  CTq2DVectorOverlay(const CTq2DVectorOverlay& other) = default;
  CTq2DVectorOverlay& operator=(const CTq2DVectorOverlay& other) = default;
  ~CTq2DVectorOverlay() override;

  void EnableCartesian(int enable) { m_cartesian = enable; }
  int IsCartesianEnabled() const { return m_cartesian; }
  // Skips below 1 and negative first cells are refused (false); the previous factors stay.
  bool SetSkipFactors(int jSkip, int jFirst, int kSkip, int kFirst);
  void GetSkipFactors(int& jSkip, int& jFirst, int& kSkip, int& kFirst) const;

 protected:
  // The automatic scale that draws the longest declared vector one mean node distance long.
  void _UpdateAutoscale(CTq2DVectorData* data, CTqVectorStat* stat, double nodeDistance);
  // Visits the drawn cells: (j, k, u, v) for each whose components are not deleted.
  template <class Visit>
  void _ForEachCell(CTq2DVectorData* data, Visit visit);
  // Draws the overlay's arrows with its Cartesian or curvilinear drawing,
  // in the overlay's coordinate system.
  template <class Overlay>
  void _DrawDispatch(CDC* dc, Overlay& overlay);

  int m_cartesian;
  int m_jSkip;
  int m_kSkip;
  int m_jFirst;
  int m_kFirst;
};

class CTq2DCurveVectorOverlay : public CTq2DVectorOverlay {
 public:
  CTq2DCurveVectorOverlay();
  CTq2DCurveVectorOverlay(const CTq2DCurveVectorOverlay& other) = default;
  CTq2DCurveVectorOverlay& operator=(const CTq2DCurveVectorOverlay& other) = default;
  ~CTq2DCurveVectorOverlay() override;

  void Draw(CDC* dc) override;
  CString GetOverlayType() override;
  // Marks the data valid when not null and of matching sizes; returns the previous data.
  virtual CTq2DCurveVectorData* SetVectorData(CTq2DCurveVectorData* data);
  virtual CTq2DCurveVectorData* GetVectorData();
  // Also marks the data valid again when they now hold matching sizes.
  virtual void UpdateAutoscaleFactor();
  virtual void DrawVectorsCartesian(CDC* dc);
  virtual void DrawVectorsCurvilinear(CDC* dc);

 protected:
  void _Draw(CDC* dc, bool cartesian);

  CTq2DCurveVectorData* m_data;
};

class CTq2DOrthoNeqVectorOverlay : public CTq2DVectorOverlay {
 public:
  CTq2DOrthoNeqVectorOverlay();
  CTq2DOrthoNeqVectorOverlay(const CTq2DOrthoNeqVectorOverlay& other) = default;
  CTq2DOrthoNeqVectorOverlay& operator=(const CTq2DOrthoNeqVectorOverlay& other) = default;
  ~CTq2DOrthoNeqVectorOverlay() override;

  void Draw(CDC* dc) override;
  CString GetOverlayType() override;
  // Marks the data valid when not null and of matching sizes; returns the previous data.
  virtual CTq2DOrthoNeqVectorData* SetVectorData(CTq2DOrthoNeqVectorData* data);
  virtual CTq2DOrthoNeqVectorData* GetVectorData();
  // Also marks the data valid again when they now hold matching sizes.
  virtual void UpdateAutoscaleFactor();
  virtual void DrawVectorsCartesian(CDC* dc);
  virtual void DrawVectorsCurvilinear(CDC* dc);

 protected:
  // length in single precision for the Cartesian variant, double for the other.
  void _Draw(CDC* dc, bool singlePrecision);

  CTq2DOrthoNeqVectorData* m_data;
};

// u and v always lie along the grid's axes: arrows are built in the grid's
// frame and turned about the pivot, whatever the Cartesian flag says.
class CTq2DOrthoRotatedVectorOverlay : public CTq2DOrthoNeqVectorOverlay {
 public:
  CTq2DOrthoRotatedVectorOverlay();
  CTq2DOrthoRotatedVectorOverlay(const CTq2DOrthoRotatedVectorOverlay& other) = default;
  CTq2DOrthoRotatedVectorOverlay& operator=(const CTq2DOrthoRotatedVectorOverlay& other) = default;
  ~CTq2DOrthoRotatedVectorOverlay() override;

  CString GetOverlayType() override;
  void DrawVectorsCartesian(CDC* dc) override;
  void DrawVectorsCurvilinear(CDC* dc) override;

 protected:
  void _DrawRotated(CDC* dc);
};
