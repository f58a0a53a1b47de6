// CTqFvolVectorOverlay: draws the vectors of a CTqFvolVectorData as arrows,
// one per element from its centre (RawVectors) or one per cell of the data's
// resampling grid from the cell centre, showing the mean vector of the
// elements that contain that centre (StructuredVectors). Delete-valued
// components suppress their arrow; over-long arrows are cut to the limit and
// drawn with the exceeding pen when the limit is on.
//
// StructuredVectors draws nothing until the data have a resampling grid
// (CTqFvolVectorData::CreateStructuredElements). The automatic scale starts at
// 1 (one world unit per unit of speed: on a map in metres a 1 m/s current is
// drawn 1 m long, a dot) and changes only through UpdateAutoscaleFactor or
// SetScale: drawing does not compute it, so call UpdateAutoscaleFactor after
// giving or changing the data.
//
// The data are held by pointer and never deleted.
#pragma once

#include "TqChart/mapbase/TqIVectorOverlay.h"
#include "TqChart/meshes/TqFvolVectorData.h"

class CTqFvolVectorOverlay : public CTqIVectorOverlay {
 public:
  enum EVectorStyle : int { RawVectors = 0, StructuredVectors = 1 };

  CTqFvolVectorOverlay();
  CTqFvolVectorOverlay(const CTqFvolVectorOverlay& other) = default;
  CTqFvolVectorOverlay& operator=(const CTqFvolVectorOverlay& other) = default;
  ~CTqFvolVectorOverlay() override;
  void Draw(CDC* dc) override;
  CString GetOverlayType() override;

  // Returns the previous style.
  virtual EVectorStyle SetVectorStyle(EVectorStyle style);
  virtual EVectorStyle GetVectorStyle();
  // Returns the data held before; the caller keeps ownership of both.
  virtual CTqFvolVectorData* SetVectorData(CTqFvolVectorData* data);
  virtual CTqFvolVectorData* GetVectorData();
  // Sets the automatic scale that draws the longest declared vector (the data's LengthMax) one
  // average node distance long. Nothing happens without data.
  virtual void UpdateAutoscaleFactor();
  virtual void DrawVectorsRaw(CDC* dc);
  virtual void DrawVectorsStructured(CDC* dc);

 protected:
  EVectorStyle m_vectorStyle;
  CTqFvolVectorData* m_pVectorData;  // not owned
};
