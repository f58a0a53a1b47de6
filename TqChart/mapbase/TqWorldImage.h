// CTqWorldImage: a raster image placed in world coordinates, with the world
// rectangle it covers and a rotation about the rectangle's first corner.
#pragma once

#include "TqChart/foundation/TqRectangle.h"
#include "TqChart/mapbase/TqImage.h"

class CTqWorldImage : public CTqImage {
 public:
  CTqWorldImage();
  ~CTqWorldImage() override;

  void GetWorldCoords(CTqRectangle& out) const { out = m_worldCoords; }
  // Stored as given; the corners are not sorted.
  void SetWorldCoords(const CTqRectangle& r) { m_worldCoords = r; }
  // Radians.
  double GetRotation() const { return m_rotation; }
  // Converts degrees when asked; an angle above pi is brought below it by whole turns.
  void SetRotation(double angle, bool degrees);
  // r becomes the bounding rectangle of its corners turned about (cx, cy) by
  // the rotation (counter-clockwise in a y-up world), or by minus the rotation when inverse is non-zero.
  void RotateRectangle(double cx, double cy, CTqRectangle& r, int inverse) const;

 protected:
  CTqRectangle m_worldCoords;
  double m_rotation;  // radians
};
