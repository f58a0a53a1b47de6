// Views of a point held elsewhere, with a value or a text attached.
//
// The wrapper never owns the point: several wrappers may share one, and copies
// copy the pointer.
#pragma once

#include "TqChart/foundation/TqPoint.h"
#include "platform/core/AfxString.h"

class CTqPointWrapper {
 public:
  explicit CTqPointWrapper(CTqPoint* p) : point(p), z(0.0) {}
  CTqPointWrapper(CTqPoint* p, double z) : point(p), z(z) {}
  CTqPointWrapper(const CTqPointWrapper& other) = default;
  CTqPointWrapper& operator=(const CTqPointWrapper& other) = default;
  virtual ~CTqPointWrapper();
  virtual int IsText() const;
  virtual CString Text() const;

  // The wrapped point must be valid.
  double X() const { return point->x; }
  double Y() const { return point->y; }
  double Z() const { return z; }

  CTqPoint* point;  // not owned
  double z;
};

class CTqPointTextWrapper : public CTqPointWrapper {
 public:
  CTqPointTextWrapper(CTqPoint* p, double z, const CString& text) : CTqPointWrapper(p, z), text(text) {}
  CTqPointTextWrapper(const CTqPointTextWrapper& other) = default;
  CTqPointTextWrapper& operator=(const CTqPointTextWrapper& other) = default;
  ~CTqPointTextWrapper() override;
  int IsText() const override;
  CString Text() const override;

  CString text;
};
