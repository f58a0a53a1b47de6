// Approximate reprojection of an area by bilinear interpolation in sampled grids.
//
// Converting every node of a large grid or every pixel of an image through the
// cartography library is slow. The reprojector samples a chain of datum
// converters once on a regular grid over the area (and its inverse over the
// converted area), refining the grid until the midpoints of neighbouring nodes
// convert to within the accuracy of the interpolated ones; afterwards a point
// costs one cell lookup and one bilinear interpolation. Accuracies are in
// percent of the converted area's extent.
#pragma once

#include <list>

#include "TqChart/foundation/TqArray2D.h"
#include "TqChart/foundation/TqRectangle.h"
#include "suite/TqCart/TqDatumConverter.h"

class CTqAreaReprojector {
 public:
  // A chain of datum converters applied in list order; the empty chain is the identity.
  class CTransformation {
   public:
    CTransformation();
    CTransformation(const CTransformation& other);
    CTransformation& operator=(const CTransformation& other);
    virtual ~CTransformation();

    void AddToBack(const CTqDatumConverter& converter);
    void AddToFront(const CTqDatumConverter& converter);
    void Convert(double& x, double& y) const;
    void Convert(double& x, double& y, double& z) const;

   private:
    std::list<CTqDatumConverter> m_converters;
  };

  // One sampled grid: source nodes over an area and their conversions.
  class CGridReprojector {
   public:
    class CXYHPoint {
     public:
      CXYHPoint() = default;
      CXYHPoint(double x, double y, double h) : x(x), y(y), h(h) {}
      virtual ~CXYHPoint() = default;

      double x = 0.0;
      double y = 0.0;
      double h = 0.0;  // height
    };

    CGridReprojector(const CTqRectangle& area, const CTransformation& transformation, double accuracy,
                     int maxIterations);
    virtual ~CGridReprojector();
    CGridReprojector& operator=(const CGridReprojector&) = delete;

    // False, with the point unchanged, outside the source area (its edges belong to it).
    bool Convert(double& x, double& y) const;
    // z becomes the interpolated height, whatever was passed.
    bool Convert(double& x, double& y, double& z) const;
    // n points in place in parallel; points outside keep their values.
    void Convert(double* x, double* y, int n) const;
    void Convert(double* x, double* y, double* z, int n) const;

    // false: the sampled area; true: the bounding box of every converted sample.
    CTqRectangle GetArea(bool target) const;

   protected:
    // Node (row, column) of the arrays is Array(row, column); the arrays' shape gives the counts.
    void _Populate(const CTransformation& transformation, CTqArray2D<CXYHPoint>& source,
                   CTqArray2D<CXYHPoint>& target);
    bool _CheckHorizontalAccuracy(const CTransformation& transformation, const CTqArray2D<CXYHPoint>& source,
                                  const CTqArray2D<CXYHPoint>& target) const;
    bool _CheckVerticalAccuracy(const CTransformation& transformation, const CTqArray2D<CXYHPoint>& source,
                                const CTqArray2D<CXYHPoint>& target) const;
    void _dealloc();

   private:
    // Yields an empty grid: nothing is copied.
    CGridReprojector(const CGridReprojector& other);

    bool _Interpolate(double& x, double& y, double* z) const;

    CTqRectangle m_sourceArea;
    CTqRectangle m_targetArea;
    double m_dx = 1.0;
    double m_dy = 1.0;
    double m_tolerance = 1e-5;  // a fraction of the target area's extent
    CTqArray2D<CXYHPoint>* m_sourceNodes = nullptr;
    CTqArray2D<CXYHPoint>* m_targetNodes = nullptr;
  };

  CTqAreaReprojector(const CTqRectangle& area, const CTqDatumConverter& converter, double accuracy,
                     int maxIterations);
  CTqAreaReprojector(const CTqRectangle& area, const std::list<CTqDatumConverter>& converters,
                     double accuracy, int maxIterations);
  virtual ~CTqAreaReprojector();
  CTqAreaReprojector& operator=(const CTqAreaReprojector&) = delete;

  // Through the forward grid; false, with the point unchanged, outside the area.
  bool Convert(double& x, double& y) const;
  bool Convert(double& x, double& y, double& z) const;
  void Convert(double* x, double* y, int n) const;
  void Convert(double* x, double* y, double* z, int n) const;
  // Through the inverse grid, over the forward grid's converted area.
  bool InvConvert(double& x, double& y) const;
  bool InvConvert(double& x, double& y, double& z) const;
  void InvConvert(double* x, double* y, int n) const;
  void InvConvert(double* x, double* y, double* z, int n) const;

  // false: the area given at construction; true: the inverse grid's area (the converted area).
  CTqRectangle GetArea(bool inverse) const;
  // True when every corner of the source and target areas of both grids is finite.
  bool IsValid() const;

 private:
  // Yields a reprojector without grids.
  CTqAreaReprojector(const CTqAreaReprojector& other);

  void _Build(const CTqRectangle& area, const std::list<CTqDatumConverter>& converters, double accuracy,
              int maxIterations);

  CGridReprojector* m_forward = nullptr;
  CGridReprojector* m_inverse = nullptr;
};
