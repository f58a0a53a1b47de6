// Fonts for LOGFONTA records through fontconfig and Cairo's FreeType backend.
//
// A face is matched by fontconfig from the face name, weight and italic flag;
// a name that is not installed falls back to fontconfig's substitute, which
// for the common Windows faces is a metric-compatible one ("Arial" ->
// "Liberation Sans"), so text measures as the chart expects. Faces are cached
// for the life of the process.
//
// Metrics are unhinted, so advances scale linearly with the size and what is
// measured is what is drawn.
#pragma once

#include <string>

#include "platform/core/WinTypes.h"

typedef struct _cairo_font_face cairo_font_face_t;
typedef struct _cairo_scaled_font cairo_scaled_font_t;
struct _cairo_matrix;
typedef struct _cairo_matrix cairo_matrix_t;

class TqFontCache {
 public:
  // A borrowed face (owned by the cache); never null (falls back to Cairo's default face).
  static cairo_font_face_t* Face(const LOGFONTA& lf);
  // The family fontconfig chose for the face name (for diagnostics and tests).
  static std::string MatchedFamily(const LOGFONTA& lf);
  // The em size in pixels for lfHeight given in logical units, with
  // pixelsPerUnit device pixels per logical unit along y: negative heights are
  // the character (em) height, positive ones the cell height (ascent + descent),
  // 0 a default cell of 16 pixels.
  static double EmPixels(const LOGFONTA& lf, double pixelsPerUnit);
  // A new scaled font (caller destroys) with the given font matrix and
  // identity CTM, unhinted metrics and grey antialiasing.
  static cairo_scaled_font_t* CreateScaled(const LOGFONTA& lf, const cairo_matrix_t& fontMatrix);
  // Ascent and descent of the face at an em size of 1.
  static void UnitExtents(const LOGFONTA& lf, double& ascent, double& descent);
};
