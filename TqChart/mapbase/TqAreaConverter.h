// The bounding box of a rectangle under a coordinate conversion.
//
// Converting the corners alone misses the bulge of curved edges. The converter
// samples the rectangle's corners and refines a quadtree wherever the
// conversion of edge midpoints and of the centre strays from the straight
// interpolation by more than the accuracy (percent of the converted area's
// height); the result is the bounding box of every converted corner.
#pragma once

#include <list>

#include "TqChart/foundation/TqRectangle.h"
#include "suite/TqCart/TqCartography.h"
#include "suite/TqCart/TqDatumConverter.h"

class CTqAreaConverter {
 public:
  // A conversion of one point in place.
  class CTransformation {
   public:
    virtual ~CTransformation();
    virtual void Convert(double& x, double& y) const = 0;
  };

  // Datum converters applied in list order.
  class CDatumTransformation : public CTransformation {
   public:
    CDatumTransformation();
    CDatumTransformation(const CDatumTransformation& other);
    CDatumTransformation& operator=(const CDatumTransformation& other);
    ~CDatumTransformation() override;
    void Convert(double& x, double& y) const override;
    void AddToBack(const CTqDatumConverter& converter);

   private:
    std::list<CTqDatumConverter> m_converters;
  };

  // Local grids to longitude and latitude (Xy2Geo), applied in list order.
  class CCartographyTransformation : public CTransformation {
   public:
    CCartographyTransformation();
    CCartographyTransformation(const CCartographyTransformation& other);
    CCartographyTransformation& operator=(const CCartographyTransformation& other);
    ~CCartographyTransformation() override;
    void Convert(double& x, double& y) const override;
    void AddToBack(const CTqCartography& cartography);

   private:
    std::list<CTqCartography> m_cartographies;
  };

  // The base of conversions that callers write themselves.
  class CCustomTransformation : public CTransformation {};

  // The quadtree and its result.
  class CReprojector {
   public:
    // One cell; corners 0 (x0, y0), 1 (x1, y0), 2 (x1, y1), 3 (x0, y1) and their conversions.
    class CRectangleEx : public CTqRectangle {
     public:
      CRectangleEx(double x0, double y0, double x1, double y1);
      ~CRectangleEx() override;
      void GetCorner(int k, double& x, double& y) const;

      double cx[4] = {0, 0, 0, 0};  // converted corners
      double cy[4] = {0, 0, 0, 0};
    };

    CReprojector(const CTqRectangle& area, const CTransformation& transformation, double accuracy,
                 int maxDepth);
    virtual ~CReprojector();
    CReprojector& operator=(const CReprojector&) = delete;

    CTqRectangle GetArea() const;

   protected:
    void _Populate(CRectangleEx& cell, const CTransformation& transformation);
    bool _CheckAccuracy(const CRectangleEx& cell, const CTransformation& transformation) const;
    void _SubDivide(const CRectangleEx& cell, int depth, int maxDepth, const CTransformation& transformation);

   private:
    // Yields a reprojector with an empty area.
    CReprojector(const CReprojector& other);

    CTqRectangle m_area;
    double m_tolerance = 0.001;
  };

  CTqAreaConverter(const CTqRectangle& area, const std::list<CTqDatumConverter>& converters, double accuracy,
                   int maxDepth);
  CTqAreaConverter(const CTqRectangle& area, const CTqDatumConverter& converter, double accuracy,
                   int maxDepth);
  CTqAreaConverter(const CTqRectangle& area, const CTqCartography& cartography, double accuracy,
                   int maxDepth);
  CTqAreaConverter(const CTqRectangle& area, const CCustomTransformation& transformation, double accuracy,
                   int maxDepth);
  virtual ~CTqAreaConverter();
  CTqAreaConverter& operator=(const CTqAreaConverter&) = delete;

  // The bounding box of the converted area.
  CTqRectangle GetArea() const;

 private:
  // Yields a converter without result.
  CTqAreaConverter(const CTqAreaConverter& other);

  CReprojector* m_reprojector = nullptr;
};
