// A map projection named by a projection string.
//
// Projection strings are coordinate system definitions as found in ".prj"
// files: WKT in the ESRI or the OGC flavour (WKT 1 or 2, as PROJ reads it),
// plus the short form "UTM-nn" for the WGS 84 UTM zone nn of the northern
// hemisphere. Three kinds exist: geographic (longitude and latitude in
// degrees), projected (easting and northing in the system's length unit) and
// local (plain x-y coordinates that have no place on the earth). Projected
// coordinates are metres in every call, whatever the system's own length unit;
// GetUnit gives that unit for files that store coordinates in it. Parsing a
// text costs PROJ's time once; later objects built from the same text share
// the result.
#pragma once

#include <memory>

#include "platform/core/AfxString.h"

namespace tqcart {
struct CProjectionInfo;
struct CPlan;
}  // namespace tqcart

class CTqMapProjection {
 public:
  // Identifiers of fixed projection strings.
  enum EMapProjectionString {
    E_PROJ_DEFAULT = 1,       // plain, non-georeferenced x-y coordinates
    E_PROJ_WEB_MERCATOR = 3,  // the spherical Mercator of web maps, metres
    E_PROJ_LONG_LAT = 4,      // geographic longitude and latitude on WGS 84, degrees
  };

  // Kinds of information GetUnit gives.
  enum EMapProjectionInfo {
    E_INFO_LENGTH_UNIT = 1,  // the length unit of the coordinates: metres per unit
  };

  // Projection types for IsType.
  enum EMapProjectionType {
    E_TYPE_GEOGRAPHIC = 1,
    E_TYPE_PROJECTED = 2,
    E_TYPE_LOCAL = 12,  // plain x-y coordinates
  };

  // Capacity, terminator included, of the name buffers filled by this library.
  static constexpr int kNameBufferSize = 64;

  explicit CTqMapProjection(const char* projection);
  CTqMapProjection(const CTqMapProjection&);
  CTqMapProjection& operator=(const CTqMapProjection&);
  virtual ~CTqMapProjection();

  // The text to store as a ".prj" file: the string given, or the WKT of a short form.
  CString GetProjectionString() const;

  // Kind 1: true and the metres per unit of the system's own coordinates when they are lengths
  // (projected and local systems); false for geographic systems and unknown kinds. name (may be null)
  // receives the unit's name, cut to kNameBufferSize bytes with the terminator.
  bool GetUnit(EMapProjectionInfo kind, double* value, char* name) const;

  // Geographic longitude and latitude (degrees, on this system's own datum) to and from the
  // system's coordinates. Geographic systems pass the values unchanged; local ones too.
  // A point that cannot be converted comes back non-finite.
  void Geo2Proj(double longitude, double latitude, double* x, double* y) const;
  void Proj2Geo(double x, double y, double* longitude, double* latitude) const;

  // Meridian convergence at a geographic position, degrees: the angle from true north to the
  // system's grid north, clockwise positive (east of a UTM zone's central meridian in the
  // northern hemisphere it is positive). 0 for geographic and local systems.
  double GetConvergence(double longitude, double latitude) const;

  // Geodesic distance between two geographic positions on this system's ellipsoid, metres.
  // False (and distance 0) for a local or invalid system or non-finite positions.
  bool GetDistance(double lon1, double lat1, double lon2, double lat2, double* distance) const;

  bool IsLocal() const;

  // Tests of a projection string.
  static bool IsValid(const char* projection);
  static bool IsLongLat(const char* projection);
  static bool IsGeographical(const char* projection);
  static bool HasDatum(const char* projection);
  static bool IsGeoreferenced(const char* projection);
  static bool IsLocal(const char* projection);
  static bool IsType(int type, const char* projection);
  static bool AreIdentical(const char* projection1, const char* projection2);

  // The projection string of a fixed projection; empty for an unknown identifier.
  static CString IDtoProjectionString(int id);
  // The short form of the UTM zone holding a longitude (degrees, any turn): "UTM-30" for -3.
  static CString LongitudeToUTMZone(double longitude);

 private:
  friend class CTqDatumConverter;
  friend class CTqCartography;
  friend class CTqPRJParser;

  const tqcart::CProjectionInfo& Info() const { return *m_info; }

  std::shared_ptr<const tqcart::CProjectionInfo> m_info;
  std::shared_ptr<const tqcart::CPlan> m_projection;  // longitude/latitude -> coordinates
};
