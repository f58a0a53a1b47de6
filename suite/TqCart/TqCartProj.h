// The PROJ layer under the cartography classes.
//
// PROJ objects are not thread safe, and creating a transformation costs far
// more (a database search, milliseconds) than using one (well under a
// microsecond). So the layer keeps three things apart:
//   - CProjectionInfo: what a projection string means, parsed once per
//     distinct text and shared read-only by every object built from it;
//   - CPlan: the recipe of a conversion (which PROJ transformations to chain),
//     shared read-only by every converter with the same ends and options;
//   - per thread, a PROJ context with the transformations of every plan that
//     thread has used, made on first use and kept until the thread ends.
// Conversions on one object from several threads therefore never share a PROJ
// object and never lock.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace tqcart {

enum class EKind { Invalid, Local, Geographic, Projected };

struct CProjectionInfo {
  std::uint64_t serial = 0;  // distinct per parsed text
  std::string text;          // the text as given
  std::string prjText;       // the text of a ".prj" file (short forms expanded to WKT)
  EKind kind = EKind::Invalid;
  bool shortForm = false;   // given as "UTM-nn"
  std::string crsDef;       // definition handed to PROJ
  std::string geogDef;      // the base geographic system (projected and geographic kinds)
  std::string name;         // the system's own name
  std::string unitName;     // the unit of the first axis
  double unitFactor = 1.0;  // metres per unit (linear) or radians per unit (angular)
  double semiMajor = 0.0;   // metres; 0 when there is no ellipsoid
  double inverseFlattening = 0.0;
};

using ProjectionInfoPtr = std::shared_ptr<const CProjectionInfo>;

// The meaning of a projection string; never null (an unknown text gives kind Invalid).
ProjectionInfoPtr GetProjectionInfo(const char* text);

// True when both describe the same coordinate system (axis order of geographic systems aside).
bool AreEquivalent(const CProjectionInfo& a, const CProjectionInfo& b);

// A chain of PROJ transformations, each from one definition to another. An empty chain is the
// identity. A chain that could not be planned (an invalid end) makes every point non-finite.
// Projected coordinates enter and leave in metres whatever the system's own length unit: the scales
// (metres per unit of the source's and of the target's coordinates) convert at the two ends.
struct CPlan {
  std::uint64_t serial = 0;
  bool unconvertible = false;
  std::vector<std::pair<std::string, std::string>> steps;
  double sourceScale = 1.0;
  double targetScale = 1.0;
};

using PlanPtr = std::shared_ptr<const CPlan>;

// From one system to another. With datumShift false the datums are taken as equal: geographic
// coordinates pass unchanged from the source's datum to the target's.
PlanPtr GetConversionPlan(const ProjectionInfoPtr& from, const ProjectionInfoPtr& to, bool datumShift);

// From the projection's geographic longitude and latitude (degrees) to its coordinates.
PlanPtr GetProjectionPlan(const ProjectionInfoPtr& projection);

// Runs a plan on one point in place, forwards or backwards, with this thread's PROJ objects.
// A point that cannot be converted comes back with x and y infinite.
void Transform(const CPlan& plan, bool inverse, double& x, double& y, double& z);

}  // namespace tqcart
