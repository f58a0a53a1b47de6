/*
 * Turns projection texts into PROJ definitions, plans conversions between them and runs the plans
 * on points. GetProjectionInfo parses and classifies a text; GetConversionPlan and
 * GetProjectionPlan turn the results into a list of definition pairs; Transform applies that list
 * to a point. Parsing and planning share one PROJ context and its caches under a mutex. Transform
 * takes no lock of its own: it uses PROJ objects built per thread and found by the plan's serial.
 */
#include "TqCartProj.h"

#include <proj.h>

#include <algorithm>
#include <atomic>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <map>
#include <mutex>
#include <tuple>
#include <unordered_map>

#include "platform/core/TqNumericLocale.h"

namespace tqcart {

namespace {

// Caches hold what distinct texts and converter ends a program uses; a program that feeds
// endless distinct texts only costs a re-parse after a reset.
constexpr std::size_t kMaxCachedInfos = 4096;
constexpr std::size_t kMaxCachedPlans = 4096;
constexpr std::size_t kMaxThreadPlans = 512;

// Infos and plans draw from this one counter, so a serial is not reused after a cache reset. It
// starts at 1 because 0 stands for "no plan yet" in CThreadState.
std::atomic<std::uint64_t> g_nextSerial{1};

// The context used for parsing and planning; every use holds the mutex.
struct CMasterContext {
  // Not recursive: code that holds it must not call GetProjectionInfo, AreEquivalent, FindPlan or
  // CachePlan, which lock it themselves.
  std::mutex mutex;
  PJ_CONTEXT* ctx = nullptr;
  std::unordered_map<std::string, ProjectionInfoPtr> infos;
  // Keyed by source serial, target serial and mode: 0 without and 1 with a datum shift, 2 for a
  // plan from GetProjectionPlan.
  std::map<std::tuple<std::uint64_t, std::uint64_t, int>, PlanPtr> plans;
  std::map<std::pair<std::uint64_t, std::uint64_t>, bool> equivalences;

  CMasterContext() {
    ctx = proj_context_create();
    proj_log_level(ctx, PJ_LOG_NONE);
  }
};

CMasterContext& Master() {
  // Never destroyed: threads may still convert while the program's statics are torn down.
  static CMasterContext* master = new CMasterContext;
  return *master;
}

std::string Trim(const char* text) {
  if (!text) return {};
  const char* begin = text;
  while (*begin && std::isspace((unsigned char)*begin)) ++begin;
  const char* end = begin + std::strlen(begin);
  while (end > begin && std::isspace((unsigned char)end[-1])) --end;
  return std::string(begin, end);
}

// "UTM-nn" (zone 1 to 60, northern hemisphere, WGS 84); 0 when the text is not of that form.
int ParseUtmShortForm(const std::string& text) {
  // Leaves room for one or two digits after "UTM-". "UTM-7" and "utm-07" both give 7; "UTM-61"
  // passes here but fails the range check at the end.
  if (text.size() < 5 || text.size() > 6) return 0;
  if (std::toupper((unsigned char)text[0]) != 'U' || std::toupper((unsigned char)text[1]) != 'T' ||
      std::toupper((unsigned char)text[2]) != 'M' || text[3] != '-')
    return 0;
  int zone = 0;
  for (std::size_t i = 4; i < text.size(); ++i) {
    if (!std::isdigit((unsigned char)text[i])) return 0;
    zone = zone * 10 + (text[i] - '0');
  }
  return zone >= 1 && zone <= 60 ? zone : 0;
}

// Zones are 6 degrees wide, so the central meridian is zone * 6 - 183: zone 1 gives -177.0 and
// zone 31 gives 3.0.
std::string UtmWkt(int zone) {
  char buffer[768];
  const CTqCNumericScope cNumbers;  // WKT numbers have a decimal point whatever the host's locale
  std::snprintf(buffer, sizeof buffer,
                "PROJCS[\"WGS_1984_UTM_Zone_%dN\",GEOGCS[\"GCS_WGS_1984\",DATUM[\"D_WGS_1984\","
                "SPHEROID[\"WGS_1984\",6378137.0,298.257223563]],PRIMEM[\"Greenwich\",0.0],"
                "UNIT[\"Degree\",0.0174532925199433]],PROJECTION[\"Transverse_Mercator\"],"
                "PARAMETER[\"False_Easting\",500000.0],PARAMETER[\"False_Northing\",0.0],"
                "PARAMETER[\"Central_Meridian\",%.1f],PARAMETER[\"Scale_Factor\",0.9996],"
                "PARAMETER[\"Latitude_Of_Origin\",0.0],UNIT[\"Meter\",1.0]]",
                zone, zone * 6.0 - 183.0);
  return buffer;
}

// Projection strings are WKT; other PROJ inputs (authority codes, PROJ strings naming grid
// files) are not read from data files.
bool IsWkt(const std::string& text) {
  static const char* const keywords[] = {
      "PROJCS", "GEOGCS",   "LOCAL_CS",    "COMPD_CS",     "PROJCRS",       "GEOGCRS",     "GEODCRS",
      "ENGCRS", "BOUNDCRS", "COMPOUNDCRS", "PROJECTEDCRS", "GEOGRAPHICCRS", "GEODETICCRS", "ENGINEERINGCRS"};
  const std::size_t bracket = text.find_first_of("[(");
  // WKT starts with a keyword and a bracket. A text such as "EPSG:4326" has no bracket and is
  // refused here; "projcs [" passes, since case and the space before the bracket are ignored.
  if (bracket == std::string::npos) return false;
  std::string keyword = text.substr(0, bracket);
  while (!keyword.empty() && std::isspace((unsigned char)keyword.back())) keyword.pop_back();
  for (char& c : keyword) c = (char)std::toupper((unsigned char)c);
  for (const char* k : keywords)
    if (keyword == k) return true;
  return false;
}

// PROJ owns the returned text and ties it to the object, so it is copied before the caller
// destroys that object.
std::string AsWkt(PJ_CONTEXT* ctx, PJ* object) {
  const char* wkt = proj_as_wkt(ctx, object, PJ_WKT2_2019, nullptr);
  return wkt ? wkt : "";
}

void Classify(PJ_CONTEXT* ctx, PJ* crs, CProjectionInfo& info) {
  // A system with a datum shift attached (WKT1 TOWGS84) is classified by the system it is bound to.
  PJ* base = proj_get_type(crs) == PJ_TYPE_BOUND_CRS ? proj_get_source_crs(ctx, crs) : proj_clone(ctx, crs);
  // Both branches above return a new object owned by this function, so the single proj_destroy at
  // the end fits either case.
  if (!base) return;
  switch (proj_get_type(base)) {
    case PJ_TYPE_GEOGRAPHIC_2D_CRS:
    case PJ_TYPE_GEOGRAPHIC_3D_CRS:
      info.kind = EKind::Geographic;
      break;
    case PJ_TYPE_PROJECTED_CRS:
      info.kind = EKind::Projected;
      break;
    case PJ_TYPE_ENGINEERING_CRS:
      info.kind = EKind::Local;
      break;
    // Other types, compound systems among them, leave the kind Invalid.
    default:
      break;
  }
  if (info.kind != EKind::Invalid) {
    const char* name = proj_get_name(base);
    info.name = name ? name : "";
    if (PJ* cs = proj_crs_get_coordinate_system(ctx, base)) {
      const char* unitName = nullptr;
      double factor = 1.0;
      // Only axis 0 is asked, so its unit stands for the whole system.
      if (proj_cs_get_axis_info(ctx, cs, 0, nullptr, nullptr, nullptr, &factor, &unitName, nullptr,
                                nullptr)) {
        info.unitFactor = factor;
        info.unitName = unitName ? unitName : "";
      }
      proj_destroy(cs);
    }
  }
  if (info.kind == EKind::Geographic || info.kind == EKind::Projected) {
    if (PJ* geodetic = proj_crs_get_geodetic_crs(ctx, base)) {
      info.geogDef = AsWkt(ctx, geodetic);
      proj_destroy(geodetic);
    }
    if (PJ* ellipsoid = proj_get_ellipsoid(ctx, base)) {
      double a = 0, b = 0, invf = 0;
      int computed = 0;
      if (proj_ellipsoid_get_parameters(ctx, ellipsoid, &a, &b, &computed, &invf)) {
        info.semiMajor = a;
        info.inverseFlattening = invf;
      }
      proj_destroy(ellipsoid);
    }
    // Plans without a datum shift and projection plans use this definition as a step end, so a
    // system without one cannot be planned.
    if (info.geogDef.empty()) info.kind = EKind::Invalid;
  }
  proj_destroy(base);
}

// Needs the master mutex held, as it uses the shared context. Each path returns an info with its
// own serial, even for an empty or unknown text, so plans with an invalid end can be cached like
// others.
std::shared_ptr<CProjectionInfo> Parse(PJ_CONTEXT* ctx, const char* text) {
  auto info = std::make_shared<CProjectionInfo>();
  info->serial = g_nextSerial++;
  info->text = text ? text : "";
  info->prjText = info->text;
  const std::string trimmed = Trim(text);
  if (trimmed.empty()) return info;
  if (int zone = ParseUtmShortForm(trimmed)) {
    info->shortForm = true;
    info->prjText = UtmWkt(zone);
    info->crsDef = info->prjText;
  } else if (IsWkt(trimmed)) {
    info->crsDef = trimmed;
  } else {
    return info;
  }
  PJ* crs = proj_create(ctx, info->crsDef.c_str());
  if (crs && proj_is_crs(crs)) Classify(ctx, crs, *info);
  if (crs) proj_destroy(crs);
  // Keeps the rule that crsDef is non-empty exactly when the kind is valid.
  if (info->kind == EKind::Invalid) info->crsDef.clear();
  if (info->shortForm && info->kind == EKind::Projected) {
    char name[16];
    // Written from the parsed number, so "utm-07" is named "UTM-7".
    std::snprintf(name, sizeof name, "UTM-%d", ParseUtmShortForm(trimmed));
    info->name = name;
  }
  return info;
}

// This thread's PROJ objects.
struct CThreadPlan {
  // Owned through CThreadState, whose Clear destroys them. This struct has no destructor of its
  // own, so copying or moving it into the map frees nothing.
  std::vector<PJ*> steps;
  // Stays in the cache, so a plan that cannot be built is not tried again for each point.
  bool failed = false;
};

struct CThreadState {
  PJ_CONTEXT* ctx = nullptr;
  std::unordered_map<std::uint64_t, CThreadPlan> plans;
  std::uint64_t lastSerial = 0;
  // Points into `plans`. Elements of an unordered_map keep their address when others are added, so
  // only Clear can make this stale, and it resets the pointer.
  CThreadPlan* last = nullptr;

  CThreadState() {
    ctx = proj_context_create();
    proj_log_level(ctx, PJ_LOG_NONE);
  }
  ~CThreadState() {
    // The transformations go first, since they belong to the context destroyed next.
    Clear();
    proj_context_destroy(ctx);
  }
  CThreadState(const CThreadState&) = delete;
  CThreadState& operator=(const CThreadState&) = delete;

  void Clear() {
    for (auto& entry : plans)
      for (PJ* pj : entry.second.steps) proj_destroy(pj);
    plans.clear();
    lastSerial = 0;
    last = nullptr;
  }

  CThreadPlan& Get(const CPlan& plan) {
    // A run of points through one plan skips the map lookup. The plan must come from CachePlan:
    // serial 0 would match the initial state, where `last` is null.
    if (plan.serial == lastSerial) return *last;
    auto found = plans.find(plan.serial);
    if (found == plans.end()) {
      // Clearing before the insertion keeps the new entry. It ends references returned earlier, so
      // a caller must finish with one before asking for another plan.
      if (plans.size() >= kMaxThreadPlans) Clear();
      found = plans.emplace(plan.serial, Create(plan)).first;
    }
    lastSerial = plan.serial;
    last = &found->second;
    return *last;
  }

  CThreadPlan Create(const CPlan& plan) {
    CThreadPlan result;
    for (const auto& step : plan.steps) {
      PJ* operation = proj_create_crs_to_crs(ctx, step.first.c_str(), step.second.c_str(), nullptr);
      // Gives x-y order (longitude before latitude, easting before northing) whatever axis order
      // the definitions state. The result is a separate object, so the first one can be destroyed
      // at once.
      PJ* normalized = operation ? proj_normalize_for_visualization(ctx, operation) : nullptr;
      if (operation) proj_destroy(operation);
      if (!normalized) {
        result.failed = true;
        // Steps built before the failure stay in the result, where Clear will free them.
        break;
      }
      result.steps.push_back(normalized);
    }
    return result;
  }
};

CThreadState& ThreadState() {
  // Built on the thread's first real conversion and destroyed when the thread ends.
  thread_local CThreadState state;
  return state;
}

PlanPtr CachePlan(std::tuple<std::uint64_t, std::uint64_t, int> key, CPlan plan) {
  CMasterContext& master = Master();
  std::lock_guard<std::mutex> lock(master.mutex);
  auto found = master.plans.find(key);
  // Two threads may plan the same conversion at once, as planning runs between the two locked
  // steps. The first plan stored wins and the other caller receives it, so both share one serial
  // and one set of thread objects.
  if (found != master.plans.end()) return found->second;
  // Drops only the cache's references; converters that still hold a plan can go on using it.
  if (master.plans.size() >= kMaxCachedPlans) master.plans.clear();
  plan.serial = g_nextSerial++;
  auto shared = std::make_shared<const CPlan>(std::move(plan));
  master.plans.emplace(key, shared);
  return shared;
}

// Metres per coordinate unit of a projected system; 1 for the others.
double LinearScale(const CProjectionInfo& info) {
  // The unit factor of a geographic system is in radians per unit, so it must not be used as a
  // length scale.
  return info.kind == EKind::Projected && info.unitFactor > 0.0 ? info.unitFactor : 1.0;
}

PlanPtr FindPlan(std::tuple<std::uint64_t, std::uint64_t, int> key) {
  CMasterContext& master = Master();
  std::lock_guard<std::mutex> lock(master.mutex);
  auto found = master.plans.find(key);
  return found != master.plans.end() ? found->second : nullptr;
}

}  // namespace

ProjectionInfoPtr GetProjectionInfo(const char* text) {
  const std::string key = text ? text : "";
  CMasterContext& master = Master();
  // Held during the parse as well, so threads that ask for the same new text do not parse it
  // twice.
  std::lock_guard<std::mutex> lock(master.mutex);
  auto found = master.infos.find(key);
  if (found != master.infos.end()) return found->second;
  if (master.infos.size() >= kMaxCachedInfos) master.infos.clear();
  ProjectionInfoPtr info = Parse(master.ctx, key.c_str());
  master.infos.emplace(key, info);
  return info;
}

bool AreEquivalent(const CProjectionInfo& a, const CProjectionInfo& b) {
  // Equal texts count as equivalent even when neither is a valid projection.
  if (a.text == b.text) return true;
  if (a.kind != b.kind || a.kind == EKind::Invalid) return false;
  // Catches texts that differ only in outer spaces or in the spelling of a zone, such as "UTM-7"
  // and "utm-07", without asking PROJ.
  if (a.crsDef == b.crsDef) return true;
  CMasterContext& master = Master();
  std::lock_guard<std::mutex> lock(master.mutex);
  // Smaller serial first, so both argument orders share one cached answer.
  const auto key = std::minmax(a.serial, b.serial);
  auto found = master.equivalences.find(key);
  if (found != master.equivalences.end()) return found->second;
  PJ* pa = proj_create(master.ctx, a.crsDef.c_str());
  PJ* pb = proj_create(master.ctx, b.crsDef.c_str());
  const bool same =
      pa && pb &&
      proj_is_equivalent_to_with_ctx(master.ctx, pa, pb, PJ_COMP_EQUIVALENT_EXCEPT_AXIS_ORDER_GEOGCRS);
  if (pa) proj_destroy(pa);
  if (pb) proj_destroy(pb);
  if (master.equivalences.size() >= kMaxCachedPlans) master.equivalences.clear();
  master.equivalences.emplace(key, same);
  return same;
}

PlanPtr GetConversionPlan(const ProjectionInfoPtr& from, const ProjectionInfoPtr& to, bool datumShift) {
  const auto key = std::make_tuple(from->serial, to->serial, datumShift ? 1 : 0);
  if (PlanPtr known = FindPlan(key)) return known;
  CPlan plan;
  if (from->kind == EKind::Invalid || to->kind == EKind::Invalid) {
    plan.unconvertible = true;
  } else if (from->kind == EKind::Local || to->kind == EKind::Local) {
    // A plain x-y system has no place on the earth: its coordinates pass unchanged.
  } else {
    if (datumShift) {
      // Equivalent ends leave the chain empty, and Transform then returns the point untouched.
      if (!AreEquivalent(*from, *to)) plan.steps.emplace_back(from->crsDef, to->crsDef);
    } else {
      // Each projected end adds one step to or from its own geographic system, and nothing joins
      // the two systems, which is how the datum difference is ignored. Projected to projected
      // takes two steps, geographic to geographic none.
      if (from->kind == EKind::Projected) plan.steps.emplace_back(from->crsDef, from->geogDef);
      if (to->kind == EKind::Projected) plan.steps.emplace_back(to->geogDef, to->crsDef);
    }
    if (!plan.steps.empty()) {
      plan.sourceScale = LinearScale(*from);
      plan.targetScale = LinearScale(*to);
    }
  }
  return CachePlan(key, std::move(plan));
}

PlanPtr GetProjectionPlan(const ProjectionInfoPtr& projection) {
  // Mode 2 keeps this plan apart from a conversion of the projection to itself, which has the same
  // two serials with mode 0 or 1.
  const auto key = std::make_tuple(projection->serial, projection->serial, 2);
  if (PlanPtr known = FindPlan(key)) return known;
  CPlan plan;
  if (projection->kind == EKind::Invalid)
    plan.unconvertible = true;
  else if (projection->kind == EKind::Projected) {
    // Geographic and local systems skip this and keep an empty chain, the identity.
    plan.steps.emplace_back(projection->geogDef, projection->crsDef);
    plan.targetScale = LinearScale(*projection);
  }
  return CachePlan(key, std::move(plan));
}

void Transform(const CPlan& plan, bool inverse, double& x, double& y, double& z) {
  constexpr double kInf = std::numeric_limits<double>::infinity();
  if (plan.unconvertible) {
    x = y = kInf;
    return;
  }
  // Returns before ThreadState is touched, so an identity plan creates no PROJ context.
  if (plan.steps.empty()) return;
  const CThreadPlan& local = ThreadState().Get(plan);
  if (local.failed) {
    x = y = kInf;
    return;
  }
  // The scales swap with the direction. With a target unit of 0.3048 m, a forward result of 1000
  // units leaves as 304.8 m; the inverse divides 304.8 by 0.3048 and hands 1000 to PROJ.
  const double inScale = inverse ? plan.targetScale : plan.sourceScale;
  const double outScale = inverse ? plan.sourceScale : plan.targetScale;
  PJ_COORD c;
  c.xyzt.x = x / inScale;
  c.xyzt.y = y / inScale;
  c.xyzt.z = z;
  c.xyzt.t = HUGE_VAL;  // no epoch: time-dependent steps use their own reference epoch
  const std::size_t n = local.steps.size();
  for (std::size_t k = 0; k < n; ++k) {
    // The inverse undoes the last step first: a chain A, B runs as B inverted, then A inverted.
    PJ* pj = local.steps[inverse ? n - 1 - k : k];
    c = proj_trans(pj, inverse ? PJ_INV : PJ_FWD, c);
    // PROJ marks a failed point with infinite coordinates. Stopping here keeps them out of the
    // next step and leaves z as the caller gave it.
    if (!std::isfinite(c.xyzt.x) || !std::isfinite(c.xyzt.y)) {
      x = y = kInf;
      return;
    }
  }
  x = c.xyzt.x * outScale;
  y = c.xyzt.y * outScale;
  z = c.xyzt.z;
}

}  // namespace tqcart
