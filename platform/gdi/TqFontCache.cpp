/*
 * Turns a LOGFONTA into Cairo faces, unit metrics and scaled fonts, doing the costly fontconfig
 * match once per distinct name, weight and italic flag. The public calls that need a face or its
 * metrics go through one lookup, which builds a missing entry under a mutex and keeps it in a
 * process-wide map. Size is not part of the key: metrics are stored per em, and the caller's size
 * enters only when an em size or scaled font is computed.
 */
#include "platform/gdi/TqFontCache.h"

#include <cairo-ft.h>
#include <cairo.h>
#include <fontconfig/fontconfig.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstring>
#include <map>
#include <mutex>
#include <tuple>

namespace {

struct Entry {
  cairo_font_face_t* face = nullptr;
  std::string family;
  double ascent = 0.905, descent = 0.212;  // per em
};

struct Cache {
  std::mutex mutex;
  std::map<std::tuple<std::string, int, bool>, Entry> entries;
};

Cache& TheCache() {
  static Cache* cache = new Cache;  // faces live as long as the process
  return *cache;
}

// Lower-cases the name so that "Arial" and "ARIAL" share one entry. The length is bounded because
// a name may fill the whole array without a terminator.
std::string _FaceKey(const LOGFONTA& lf) {
  std::string name(lf.lfFaceName, strnlen(lf.lfFaceName, LF_FACESIZE));
  for (char& c : name) c = (char)std::tolower((unsigned char)c);
  if (name.empty()) name = "arial";
  return name;
}

Entry _Make(const LOGFONTA& lf, const std::string& name) {
  Entry e;
  FcPattern* pattern = FcPatternCreate();
  FcPatternAddString(pattern, FC_FAMILY, (const FcChar8*)name.c_str());
  int weight = lf.lfWeight <= 0 ? 400 : std::min(1000, (int)lf.lfWeight);
  FcPatternAddInteger(pattern, FC_WEIGHT, FcWeightFromOpenType(weight));
  FcPatternAddInteger(pattern, FC_SLANT, lf.lfItalic ? FC_SLANT_ITALIC : FC_SLANT_ROMAN);
  FcPatternAddBool(pattern, FC_SCALABLE, FcTrue);
  // Both substitutions must precede FcFontMatch: the first applies the configuration's aliases,
  // the second fills in properties still unset.
  FcConfigSubstitute(nullptr, pattern, FcMatchPattern);
  FcDefaultSubstitute(pattern);
  FcResult result;
  FcPattern* match = FcFontMatch(nullptr, pattern, &result);
  FcPatternDestroy(pattern);
  if (match) {
    FcChar8* family = nullptr;
    // The string belongs to the matched pattern, so it is copied before that pattern is destroyed.
    if (FcPatternGetString(match, FC_FAMILY, 0, &family) == FcResultMatch) e.family = (const char*)family;
    e.face = cairo_ft_font_face_create_for_pattern(match);
    FcPatternDestroy(match);
  }
  if (!e.face || cairo_font_face_status(e.face) != CAIRO_STATUS_SUCCESS) {
    e.face = cairo_toy_font_face_create("sans-serif",
                                        lf.lfItalic ? CAIRO_FONT_SLANT_ITALIC : CAIRO_FONT_SLANT_NORMAL,
                                        weight >= 600 ? CAIRO_FONT_WEIGHT_BOLD : CAIRO_FONT_WEIGHT_NORMAL);
  }
  // Unit extents from a large size, so the rounding of the backend does not matter.
  cairo_matrix_t m, ctm;
  cairo_matrix_init_scale(&m, 1000, 1000);
  cairo_matrix_init_identity(&ctm);
  cairo_font_options_t* options = cairo_font_options_create();
  cairo_font_options_set_hint_metrics(options, CAIRO_HINT_METRICS_OFF);
  cairo_font_options_set_hint_style(options, CAIRO_HINT_STYLE_NONE);
  cairo_scaled_font_t* scaled = cairo_scaled_font_create(e.face, &m, &ctm, options);
  cairo_font_options_destroy(options);
  cairo_font_extents_t fe;
  cairo_scaled_font_extents(scaled, &fe);
  // If Cairo reports an error or an empty extent, the entry keeps its default 0.905 and 0.212, so
  // the sum that EmPixels divides by stays positive.
  if (cairo_scaled_font_status(scaled) == CAIRO_STATUS_SUCCESS && fe.ascent + fe.descent > 0) {
    e.ascent = fe.ascent / 1000;
    e.descent = fe.descent / 1000;
  }
  cairo_scaled_font_destroy(scaled);
  return e;
}

// The returned reference outlives the lock because entries are never erased and a std::map does
// not move its nodes. Building under the lock keeps two threads from making the same face twice.
// Weights of 0 and 400 give the same key.
const Entry& _Lookup(const LOGFONTA& lf) {
  Cache& c = TheCache();
  std::string name = _FaceKey(lf);
  auto key = std::make_tuple(name, lf.lfWeight <= 0 ? 400 : (int)lf.lfWeight, lf.lfItalic != 0);
  std::lock_guard<std::mutex> lock(c.mutex);
  auto it = c.entries.find(key);
  if (it == c.entries.end()) it = c.entries.emplace(key, _Make(lf, name)).first;
  return it->second;
}

}  // namespace

cairo_font_face_t* TqFontCache::Face(const LOGFONTA& lf) { return _Lookup(lf).face; }

std::string TqFontCache::MatchedFamily(const LOGFONTA& lf) { return _Lookup(lf).family; }

void TqFontCache::UnitExtents(const LOGFONTA& lf, double& ascent, double& descent) {
  const Entry& e = _Lookup(lf);
  ascent = e.ascent;
  descent = e.descent;
}

// With ascent 0.905, descent 0.212 and 2 pixels per unit, height -12 gives an em of 24, height 12
// gives 24 / 1.117, about 21.5, and height 0 gives 16 / 1.117, about 14.3, whatever the scale.
double TqFontCache::EmPixels(const LOGFONTA& lf, double pixelsPerUnit) {
  double ascent, descent;
  UnitExtents(lf, ascent, descent);
  if (lf.lfHeight == 0) return 16.0 / (ascent + descent);
  double h = std::fabs((double)lf.lfHeight) * pixelsPerUnit;
  return lf.lfHeight < 0 ? h : h / (ascent + descent);
}

cairo_scaled_font_t* TqFontCache::CreateScaled(const LOGFONTA& lf, const cairo_matrix_t& fontMatrix) {
  cairo_matrix_t ctm;
  cairo_matrix_init_identity(&ctm);
  // Hinting is off here as in _Make, so drawn text agrees with the cached unit extents.
  cairo_font_options_t* options = cairo_font_options_create();
  cairo_font_options_set_hint_metrics(options, CAIRO_HINT_METRICS_OFF);
  cairo_font_options_set_hint_style(options, CAIRO_HINT_STYLE_NONE);
  cairo_font_options_set_antialias(options, CAIRO_ANTIALIAS_GRAY);
  cairo_scaled_font_t* scaled = cairo_scaled_font_create(Face(lf), &fontMatrix, &ctm, options);
  cairo_font_options_destroy(options);
  return scaled;
}

// fontconfig keeps a few blocks of its parsed configuration unreachable for
// the life of the process; tell LeakSanitizer (in sanitizer builds) that they
// are not ours. The hook is an ordinary unused function elsewhere.
extern "C" const char* __lsan_default_suppressions() { return "leak:libfontconfig.so\n"; }
