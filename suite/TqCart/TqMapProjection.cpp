/*
 * Turns a projection text into a parsed description and a transformation plan, and answers
 * questions about unit, convergence, distance and kind from them. The plan runs forward from
 * longitude and latitude to the system's coordinates and backward for the inverse. The static
 * tests build no object: they look the text up and judge its kind, which is Invalid for a text
 * that is not understood.
 */
#include "TqMapProjection.h"

#include <geodesic.h>

#include <cmath>
#include <cstring>
#include <limits>

#include "TqCartProj.h"

using tqcart::EKind;

namespace {

constexpr const char* kLocalWkt =
    "LOCAL_CS[\"Local\",LOCAL_DATUM[\"Local\",0],UNIT[\"Meter\",1.0],AXIS[\"X\",EAST],AXIS[\"Y\",NORTH]]";
constexpr const char* kWebMercatorWkt =
    "PROJCS[\"WGS_1984_Web_Mercator_Auxiliary_Sphere\",GEOGCS[\"GCS_WGS_1984\",DATUM[\"D_WGS_1984\","
    "SPHEROID[\"WGS_1984\",6378137.0,298.257223563]],PRIMEM[\"Greenwich\",0.0],"
    "UNIT[\"Degree\",0.0174532925199433]],PROJECTION[\"Mercator_Auxiliary_Sphere\"],"
    "PARAMETER[\"False_Easting\",0.0],PARAMETER[\"False_Northing\",0.0],"
    "PARAMETER[\"Central_Meridian\",0.0],PARAMETER[\"Standard_Parallel_1\",0.0],"
    "PARAMETER[\"Auxiliary_Sphere_Type\",0.0],UNIT[\"Meter\",1.0]]";
constexpr const char* kLongLatWkt =
    "GEOGCS[\"GCS_WGS_1984\",DATUM[\"D_WGS_1984\",SPHEROID[\"WGS_1984\",6378137.0,298.257223563]],"
    "PRIMEM[\"Greenwich\",0.0],UNIT[\"Degree\",0.0174532925199433]]";

// The result is dereferenced unchecked, so GetProjectionInfo must return an object even for an
// invalid text; such a text shows by its kind.
EKind KindOf(const char* projection) { return tqcart::GetProjectionInfo(projection)->kind; }

}  // namespace

// The plan is built from m_info, so m_info must stay declared before m_projection: members are
// initialised in declaration order, not in the order written here.
CTqMapProjection::CTqMapProjection(const char* projection)
    : m_info(tqcart::GetProjectionInfo(projection)), m_projection(tqcart::GetProjectionPlan(m_info)) {}

CTqMapProjection::CTqMapProjection(const CTqMapProjection&) = default;
CTqMapProjection& CTqMapProjection::operator=(const CTqMapProjection&) = default;
CTqMapProjection::~CTqMapProjection() = default;

CString CTqMapProjection::GetProjectionString() const { return CString(m_info->prjText); }

bool CTqMapProjection::GetUnit(EMapProjectionInfo kind, double* value, char* name) const {
  if (kind != E_INFO_LENGTH_UNIT) return false;
  // Geographic coordinates are angles and have no length unit. A refusal leaves value and name
  // untouched.
  if (m_info->kind != EKind::Projected && m_info->kind != EKind::Local) return false;
  if (value) *value = m_info->unitFactor;
  if (name) {
    // strncpy writes no terminator when the name has 63 bytes or more, so the last byte is set by
    // hand.
    std::strncpy(name, m_info->unitName.c_str(), kNameBufferSize - 1);
    name[kNameBufferSize - 1] = '\0';
  }
  return true;
}

void CTqMapProjection::Geo2Proj(double longitude, double latitude, double* x, double* y) const {
  // Transform works in place, so the by-value parameters serve as its input and output; the height
  // is a throwaway 0.
  double z = 0.0;
  tqcart::Transform(*m_projection, false, longitude, latitude, z);
  *x = longitude;
  *y = latitude;
}

void CTqMapProjection::Proj2Geo(double x, double y, double* longitude, double* latitude) const {
  double z = 0.0;
  tqcart::Transform(*m_projection, true, x, y, z);
  *longitude = x;
  *latitude = y;
}

double CTqMapProjection::GetConvergence(double longitude, double latitude) const {
  if (m_info->kind != EKind::Projected) return 0.0;
  // The direction of the meridian in the grid, from a short step along it (towards the equator
  // so that the step never leaves the valid latitudes).
  const double step = latitude > 0 ? -1e-4 : 1e-4;  // degrees, about 11 m
  double x0, y0, x1, y1;
  Geo2Proj(longitude, latitude, &x0, &y0);
  Geo2Proj(longitude, latitude + step, &x1, &y1);
  // After a southward step the difference points south, so both parts are negated to aim it north:
  // at latitude 45 a northing change near -11 m becomes +11 m. Without this the bearing would be
  // off by 180 degrees.
  const double sign = step > 0 ? 1.0 : -1.0;
  // Bearing of true north measured from grid north, clockwise; the convergence is its negative.
  const double bearing = std::atan2(sign * (x1 - x0), sign * (y1 - y0));
  return -bearing * 180.0 / M_PI;
}

bool CTqMapProjection::GetDistance(double lon1, double lat1, double lon2, double lat2,
                                   double* distance) const {
  *distance = 0.0;
  if (m_info->kind != EKind::Projected && m_info->kind != EKind::Geographic) return false;
  if (!std::isfinite(lon1) || !std::isfinite(lat1) || !std::isfinite(lon2) || !std::isfinite(lat2))
    return false;
  if (std::fabs(lat1) > 90.0 || std::fabs(lat2) > 90.0 || m_info->semiMajor <= 0.0) return false;
  geod_geodesic g;
  // An inverse flattening of 0 or less is taken as a sphere, which also avoids dividing by zero.
  const double flattening = m_info->inverseFlattening > 0.0 ? 1.0 / m_info->inverseFlattening : 0.0;
  geod_init(&g, m_info->semiMajor, flattening);
  double s12 = 0.0;
  // geod_inverse takes latitude before longitude, unlike this method; the null pointers skip the
  // two azimuths.
  geod_inverse(&g, lat1, lon1, lat2, lon2, &s12, nullptr, nullptr);
  if (!std::isfinite(s12)) return false;
  *distance = s12;
  return true;
}

bool CTqMapProjection::IsLocal() const { return m_info->kind == EKind::Local; }

bool CTqMapProjection::IsValid(const char* projection) { return KindOf(projection) != EKind::Invalid; }

bool CTqMapProjection::IsLongLat(const char* projection) { return KindOf(projection) == EKind::Geographic; }

bool CTqMapProjection::IsGeographical(const char* projection) { return IsLongLat(projection); }

bool CTqMapProjection::HasDatum(const char* projection) {
  const EKind kind = KindOf(projection);
  return kind == EKind::Geographic || kind == EKind::Projected;
}

bool CTqMapProjection::IsGeoreferenced(const char* projection) { return HasDatum(projection); }

bool CTqMapProjection::IsLocal(const char* projection) { return KindOf(projection) == EKind::Local; }

bool CTqMapProjection::IsType(int type, const char* projection) {
  switch (KindOf(projection)) {
    case EKind::Geographic:
      return type == E_TYPE_GEOGRAPHIC;
    case EKind::Projected:
      return type == E_TYPE_PROJECTED;
    case EKind::Local:
      return type == E_TYPE_LOCAL;
    default:
      return false;
  }
}

bool CTqMapProjection::AreIdentical(const char* projection1, const char* projection2) {
  return tqcart::AreEquivalent(*tqcart::GetProjectionInfo(projection1),
                               *tqcart::GetProjectionInfo(projection2));
}

CString CTqMapProjection::IDtoProjectionString(int id) {
  switch (id) {
    case E_PROJ_DEFAULT:
      return kLocalWkt;
    case E_PROJ_WEB_MERCATOR:
      return kWebMercatorWkt;
    case E_PROJ_LONG_LAT:
      return kLongLatWkt;
    default:
      return CString();
  }
}

CString CTqMapProjection::LongitudeToUTMZone(double longitude) {
  // Zone 31, which starts at Greenwich, is the answer for a NaN or infinite longitude.
  int zone = 31;
  if (std::isfinite(longitude)) {
    // Zone 1 starts at 180 degrees west; bring the longitude into [-180, 180) first.
    double wrapped = std::fmod(longitude + 180.0, 360.0);
    // fmod keeps the sign of its first argument: -190 gives -10, which becomes 350 and so zone 59.
    if (wrapped < 0) wrapped += 360.0;
    zone = (int)std::floor(wrapped / 6.0) + 1;
    // Adding 360 to a tiny negative remainder can round to exactly 360, which would give zone 61.
    if (zone > 60) zone = 60;
  }
  CString text;
  text.Format("UTM-%d", zone);
  return text;
}
