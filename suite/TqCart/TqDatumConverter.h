// Conversion of coordinates from one projection (and datum) to another.
//
// Copies are cheap and share the planned conversion. Conversions are const and
// may run on one object from several threads at once. A point that cannot be
// converted (outside the projection's domain, an invalid projection string)
// comes back with non-finite x and y; nothing else reports failure. A local
// (plain x-y) projection at either end passes coordinates unchanged.
#pragma once

#include <memory>

#include "TqMapProjection.h"

class CTqDatumConverter {
 public:
  // Conversion types for SetConversionType.
  enum EConversionType {
    E_PROJECTION_ONLY = 1,   // geographic coordinates pass unchanged between the two datums
    E_DATUM_CONVERSION = 2,  // full conversion between the datums (the default)
  };

  CTqDatumConverter(const char* from, const char* to);
  CTqDatumConverter(const CTqMapProjection* from, const CTqMapProjection* to);
  CTqDatumConverter(const CTqDatumConverter&);
  CTqDatumConverter& operator=(const CTqDatumConverter&);
  virtual ~CTqDatumConverter();

  // From the first projection to the second, in place; z is an ellipsoidal height in metres.
  void Convert(double& x, double& y) const;
  void Convert(double& x, double& y, double& z) const;
  // From the second projection to the first, in place.
  void InvConvert(double& x, double& y) const;
  void InvConvert(double& x, double& y, double& z) const;

  // Swaps the two projections.
  void InvertOrder();

  // true: the projection converted from; false: the projection converted to.
  const CTqMapProjection* GetMapProjection(bool source) const { return source ? &m_from : &m_to; }

  // Converts without the datum step through earth-centred X, Y, Z coordinates: longitude and
  // latitude on the first datum are taken as the same on the second.
  void BypassXYZ();
  // E_PROJECTION_ONLY or E_DATUM_CONVERSION; other values are ignored.
  void SetConversionType(int type);

 private:
  void _Plan();

  CTqMapProjection m_from;
  CTqMapProjection m_to;
  bool m_bypassXYZ = false;
  int m_conversionType = E_DATUM_CONVERSION;
  std::shared_ptr<const tqcart::CPlan> m_plan;
};
