// CTqImageReprojector: resamples a geo-referenced image from one map
// projection into another.
//
// An area reprojector is sampled once over the source image's world rectangle;
// every target pixel then takes its world position back into the source
// projection through the inverse grid and samples the source there, by nearest
// neighbour or bilinearly. Target rows are filled in parallel.
#pragma once

#include <list>

#include "TqChart/foundation/TqRectangle.h"
#include "TqChart/mapbase/TqAreaReprojector.h"
#include "TqChart/mapbase/TqWorldImage.h"
#include "suite/TqCart/TqDatumConverter.h"

class CTqImageReprojector {
 public:
  // How the target's pixel size follows (see SetTargetImageSize).
  enum ESizeType : int {
    E_SIZE_LONGER_SIDE = 0,   // the longer side of the target area gets max(source width, height)
    E_SIZE_SHORTER_SIDE = 1,  // the shorter side gets min(source width, height)
    E_SIZE_SOURCE_WIDTH = 2,
    E_SIZE_SOURCE_HEIGHT = 3,
    E_SIZE_SOURCE_SIZE = 4,
    E_SIZE_WIDTH = 5,  // the stored width, the height in proportion
    E_SIZE_HEIGHT = 6,
    E_SIZE_WIDTH_HEIGHT = 7,  // exactly the stored width and height
  };
  enum EScaleType : int {
    E_SCALE_REPROJECTED_AREA = 0,  // the target covers the reprojected source area
    E_SCALE_RECTANGLE = 1,         // the target covers the given rectangle
  };
  enum EInterpolationType : int { E_NEAREST_NEIGHBOUR = 0, E_BILINEAR = 1 };

  CTqImageReprojector();
  CTqImageReprojector& operator=(const CTqImageReprojector& other);
  virtual ~CTqImageReprojector();

  void SetAccuracy(double accuracy) { m_accuracy = accuracy; }
  double GetAccuracy() const { return m_accuracy; }
  void SetInterpolationType(EInterpolationType type) { m_interpolationType = type; }
  EInterpolationType GetInterpolationType() const { return (EInterpolationType)m_interpolationType; }
  void SetMaxNoOfSubdivisions(int n) { m_maxSubdivisions = n; }
  int GetMaxNoOfSubdivisions() const { return m_maxSubdivisions; }
  // 0x00BBGGRR; pixels without a source get it.
  void SetOutOfBoundsColor(unsigned long color) { m_outOfBoundsColor = (COLORREF)color; }
  unsigned long GetOutOfBoundsColor() const { return m_outOfBoundsColor; }
  void SetTargetImageScale(EScaleType type, const CTqRectangle& rectangle);
  void GetTargetImageScale(EScaleType& type, CTqRectangle& rectangle) const;
  void SetTargetImageSize(ESizeType type, int width, int height);
  void GetTargetImageSize(ESizeType& type, int& width, int& height) const;

  // False, with the target untouched, when the area reprojector is not valid,
  // the source holds no 24-bit bitmap, a type is out of range or the target
  // size comes out below one pixel.
  bool Reproject(const CTqWorldImage& source, CTqWorldImage& target, const CString& from,
                 const CString& to) const;
  bool Reproject(const CTqWorldImage& source, CTqWorldImage& target,
                 const std::list<CTqDatumConverter>& converters) const;
  bool Reproject(const CTqWorldImage& source, CTqWorldImage& target,
                 const CTqDatumConverter& converter) const;

 protected:
  // Both leave the target untouched when the size or source makes no image.
  void ReprojectNearestNeighbour(const CTqWorldImage& source, CTqWorldImage& target,
                                 const CTqAreaReprojector& reprojector) const;
  void ReprojectBilinear(const CTqWorldImage& source, CTqWorldImage& target,
                         const CTqAreaReprojector& reprojector) const;

 private:
  CTqImageReprojector(const CTqImageReprojector&);

  // The target area and size, or false when they make no image.
  bool _TargetSize(const CTqWorldImage& source, const CTqAreaReprojector& reprojector, CTqRectangle& area,
                   int& width, int& height) const;
  void _Resample(const CTqWorldImage& source, CTqWorldImage& target, const CTqAreaReprojector& reprojector,
                 bool bilinear) const;
  bool _Run(const CTqWorldImage& source, CTqWorldImage& target, const CTqAreaReprojector& reprojector) const;

  int m_sizeType = E_SIZE_LONGER_SIDE;
  int m_width = 0;
  int m_height = 0;
  int m_scaleType = E_SCALE_REPROJECTED_AREA;
  CTqRectangle m_targetRectangle;
  int m_interpolationType = E_NEAREST_NEIGHBOUR;
  COLORREF m_outOfBoundsColor = 0xFFFFFF;
  double m_accuracy = 0.001;
  int m_maxSubdivisions = 8;
};
