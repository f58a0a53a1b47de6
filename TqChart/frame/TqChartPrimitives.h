// The drawing primitives of the chart, listed once so that CTqChart declares
// them and CTqOverlay forwards them in the same slot order.
//
// Each entry: X(result, name, (parameters), (arguments), value of an overlay without a chart).
// Three runs, because the overlay puts its own flag operations between the first two.
#pragma once

#include <list>

// The parentheses around parameters and arguments hide their commas, so each list reaches X as one
// macro argument and can be pasted straight after a function name. The argument list must repeat
// the parameter names in the same order. Overloads differ by type: int coordinates are pixels and
// double ones world values, a float size is in millimetres and an int size in pixels. Moving or
// inserting a row shifts the slots after it. Each row but the last needs its backslash, and a line
// comment between rows would swallow the rest of the list.
#define TQ_CHART_PRIMITIVES_LINES(X)                                                                         \
  X(int, AddLine, (CTqPolyLineSet & set, double x0, double y0, double x1, double y1, int clip),              \
    (set, x0, y0, x1, y1, clip), 0)                                                                          \
  X(int, AddLineExtended, (CTqPolyLineSet & set, double x0, double y0, double x1, double y1, int clip),      \
    (set, x0, y0, x1, y1, clip), 0)                                                                          \
  X(int, DrawPolygon, (CDC * dc, POINT * points, int count, int clip), (dc, points, count, clip), 0)         \
  X(int, DrawPolygon, (CDC * dc, const CTqPolygon* polygon, int clip), (dc, polygon, clip), 0)               \
  X(int, DrawPolygon, (CDC * dc, const CTqPoint* points, int count, int clip), (dc, points, count, clip), 0) \
  X(int, DrawPolygon, (CDC * dc, double x, double y, double angle, const CTqPolygon& polygon, int clip),     \
    (dc, x, y, angle, polygon, clip), 0)                                                                     \
  X(int, DrawRectangle, (CDC * dc, int x0, int y0, int x1, int y1, int clip), (dc, x0, y0, x1, y1, clip), 0) \
  X(int, DrawRectangle,                                                                                      \
    (CDC * dc, double x, double y, int width, int height, CTqChart::ERectangleDirection direction,           \
     int clip),                                                                                              \
    (dc, x, y, width, height, direction, clip), 0)                                                           \
  X(int, DrawRectangle, (CDC * dc, double x0, double y0, double x1, double y1, int clip),                    \
    (dc, x0, y0, x1, y1, clip), 0)                                                                           \
  X(int, DrawFilledRectangle, (CDC * dc, int x0, int y0, int x1, int y1, CBrush* brush, int clip),           \
    (dc, x0, y0, x1, y1, brush, clip), 0)                                                                    \
  X(int, DrawFilledRectangle,                                                                                \
    (CDC * dc, double x0, double y0, double x1, double y1, CBrush* brush, int clip),                         \
    (dc, x0, y0, x1, y1, brush, clip), 0)                                                                    \
  X(int, DrawPoint, (CDC * dc, int x, int y, float sizeMm, EPointType type, int clip),                       \
    (dc, x, y, sizeMm, type, clip), 0)                                                                       \
  X(int, DrawPoint, (CDC * dc, int x, int y, int sizePixels, EPointType type, int clip),                     \
    (dc, x, y, sizePixels, type, clip), 0)                                                                   \
  X(int, DrawPoint, (CDC * dc, double x, double y, float sizeMm, double angle, EPointType type, int clip),   \
    (dc, x, y, sizeMm, angle, type, clip), 0)                                                                \
  X(int, DrawPoint, (CDC * dc, double x, double y, int sizePixels, double angle, EPointType type, int clip), \
    (dc, x, y, sizePixels, angle, type, clip), 0)                                                            \
  X(int, DrawPoint, (CDC * dc, double x, double y, float sizeMm, EPointType type, int clip),                 \
    (dc, x, y, sizeMm, type, clip), 0)                                                                       \
  X(int, DrawPoint, (CDC * dc, double x, double y, int sizePixels, EPointType type, int clip),               \
    (dc, x, y, sizePixels, type, clip), 0)                                                                   \
  X(int, DrawPointSet,                                                                                       \
    (CDC * dc, double* x, float* y, int count, const CTqPointSetStyle* style, double xOffset,                \
     float yOffset),                                                                                         \
    (dc, x, y, count, style, xOffset, yOffset), 0)                                                           \
  X(int, DrawPointSet,                                                                                       \
    (CDC * dc, float* x, float* y, int count, const CTqPointSetStyle* style, float offset),                  \
    (dc, x, y, count, style, offset), 0)                                                                     \
  X(int, DrawPointSet,                                                                                       \
    (CDC * dc, double* x, double* y, int count, const CTqPointSetStyle* style, double offset),               \
    (dc, x, y, count, style, offset), 0)                                                                     \
  X(int, DrawLine, (CDC * dc, int x0, int y0, int x1, int y1, int clip), (dc, x0, y0, x1, y1, clip), 0)      \
  X(int, DrawLine, (CDC * dc, double x0, double y0, double x1, double y1, int clip),                         \
    (dc, x0, y0, x1, y1, clip), 0)                                                                           \
  X(int, DrawLineExtended, (CDC * dc, int x0, int y0, int x1, int y1, int clip), (dc, x0, y0, x1, y1, clip), \
    0)                                                                                                       \
  X(int, DrawLineExtended, (CDC * dc, double x0, double y0, double x1, double y1, int clip),                 \
    (dc, x0, y0, x1, y1, clip), 0)                                                                           \
  X(int, DrawPolyLine, (CDC * dc, const CTqPoint* points, int count, double offset),                         \
    (dc, points, count, offset), 0)                                                                          \
  X(int, DrawPolyLine, (CDC * dc, double* x, float* y, int count, double xOffset, float yOffset),            \
    (dc, x, y, count, xOffset, yOffset), 0)                                                                  \
  X(int, DrawPolyLine, (CDC * dc, float* x, float* y, int count, float offset), (dc, x, y, count, offset),   \
    0)                                                                                                       \
  X(int, DrawPolyLine, (CDC * dc, double* x, double* y, int count, double offset),                           \
    (dc, x, y, count, offset), 0)                                                                            \
  X(int, DrawSmartLine1, (CDC * dc, double x0, double y0, double x1, double y1, int clip),                   \
    (dc, x0, y0, x1, y1, clip), 0)                                                                           \
  X(int, DrawSmartLine2, (CDC * dc, double x0, double y0, double x1, double y1, int clip),                   \
    (dc, x0, y0, x1, y1, clip), 0)                                                                           \
  X(int, DrawBezierSegment, (CDC * dc, const STqPoint* points, int clip), (dc, points, clip), 0)             \
  X(int, DrawBezierSegmentExtended, (CDC * dc, const STqPoint* points, int clip), (dc, points, clip), 0)     \
  X(int, DrawArrow, (CDC * dc, int x0, int y0, int x1, int y1, int clip), (dc, x0, y0, x1, y1, clip), 0)     \
  X(int, DrawArrow, (CDC * dc, double x0, double y0, double x1, double y1, int clip),                        \
    (dc, x0, y0, x1, y1, clip), 0)                                                                           \
  X(int, DrawCroppedArrow, (CDC * dc, int x0, int y0, int x1, int y1, int clip), (dc, x0, y0, x1, y1, clip), \
    0)                                                                                                       \
  X(int, DrawCroppedArrow, (CDC * dc, double x0, double y0, double x1, double y1, int clip),                 \
    (dc, x0, y0, x1, y1, clip), 0)                                                                           \
  X(int, DrawEllipse, (CDC * dc, const CRect& rect, int clip), (dc, rect, clip), 0)                          \
  X(int, DrawEllipse, (CDC * dc, const CTqRectangle& rect, int clip), (dc, rect, clip), 0)                   \
  X(int, DrawEllipseSegment,                                                                                 \
    (CDC * dc, double x, double y, double a, double b, double start, double end, int clip),                  \
    (dc, x, y, a, b, start, end, clip), 0)                                                                   \
  X(int, DrawEllipseOutline, (CDC * dc, const CTqRectangle& rect, int clip), (dc, rect, clip), 0)            \
  TQ_CHART_PRIMITIVES_SEGMENTS(X, DrawPie)                                                                   \
  TQ_CHART_PRIMITIVES_SEGMENTS(X, DrawChord)                                                                 \
  TQ_CHART_PRIMITIVES_SEGMENTS(X, DrawArc)                                                                   \
  X(int, DrawTextA, (CDC * dc, int x, int y, const CString& text, int clip), (dc, x, y, text, clip), 0)      \
  X(int, DrawTextA, (CDC * dc, double x, double y, const CString& text, int clip), (dc, x, y, text, clip),   \
    0)                                                                                                       \
  X(int, DrawTextAngled, (CDC * dc, int x, int y, double angle, const CString& text, int clip),              \
    (dc, x, y, angle, text, clip), 0)                                                                        \
  X(int, DrawTextAngled, (CDC * dc, double x, double y, double angle, const CString& text, int clip),        \
    (dc, x, y, angle, text, clip), 0)                                                                        \
  X(int, DrawTextVertical, (CDC * dc, int x, int y, int align, const CString& text, int clip),               \
    (dc, x, y, align, text, clip), 0)                                                                        \
  X(int, DrawTextVertical, (CDC * dc, double x, double y, int align, const CString& text, int clip),         \
    (dc, x, y, align, text, clip), 0)                                                                        \
  X(int, DrawTextList, (CDC * dc, int x, int y, const std::list<CString>& texts, int align, int clip),       \
    (dc, x, y, texts, align, clip), 0)                                                                       \
  X(int, DrawTextList, (CDC * dc, double x, double y, const std::list<CString>& texts, int align, int clip), \
    (dc, x, y, texts, align, clip), 0)

// Pie, chord and arc share their three forms.
#define TQ_CHART_PRIMITIVES_SEGMENTS(X, name)                                                              \
  X(int, name, (CDC * dc, const CRect& rect, const CPoint& start, const CPoint& end, int clip),            \
    (dc, rect, start, end, clip), 0)                                                                       \
  X(int, name, (CDC * dc, double x, double y, double radius, double start, double end, int clip),          \
    (dc, x, y, radius, start, end, clip), 0)                                                               \
  X(int, name, (CDC * dc, const CTqRectangle& rect, const CTqPoint& start, const CTqPoint& end, int clip), \
    (dc, rect, start, end, clip), 0)

// Overload choice rests on the argument types alone. DrawFlag with 10, 20 takes pixels and with
// 10.0, 20.0 world coordinates, while mixing an int with a double is ambiguous and does not
// compile. The metafile forms that take a point combine two kinds of coordinates with two kinds of
// size: 3 means pixels, 3.0f millimetres, and a plain 3.0 fits neither better and is rejected. The
// form that takes a rectangle has no angle, size or clip flag, since the rectangle already fixes
// where the picture goes.
#define TQ_CHART_PRIMITIVES_SYMBOLS(X)                                                                     \
  X(int, DrawFlag, (CDC * dc, int x, int y, float sizeMm, CTqFlagPresentation::EFlagType type, int clip),  \
    (dc, x, y, sizeMm, type, clip), 0)                                                                     \
  X(int, DrawFlag,                                                                                         \
    (CDC * dc, double x, double y, float sizeMm, CTqFlagPresentation::EFlagType type, int clip),           \
    (dc, x, y, sizeMm, type, clip), 0)                                                                     \
  X(int, DrawDirectionArrow, (CDC * dc, int x, int y, double angle, float sizeMm, int clip),               \
    (dc, x, y, angle, sizeMm, clip), 0)                                                                    \
  X(int, DrawDirectionArrow, (CDC * dc, double x, double y, double angle, float sizeMm, int clip),         \
    (dc, x, y, angle, sizeMm, clip), 0)                                                                    \
  X(int, DrawEnhancedMetafile, (CDC * dc, const CRect& rect, const CTqEnhancedMetafile* metafile),         \
    (dc, rect, metafile), 0)                                                                               \
  X(int, DrawEnhancedMetafile,                                                                             \
    (CDC * dc, int x, int y, double angle, float sizeMm, const CTqEnhancedMetafile* metafile, int clip),   \
    (dc, x, y, angle, sizeMm, metafile, clip), 0)                                                          \
  X(int, DrawEnhancedMetafile,                                                                             \
    (CDC * dc, int x, int y, double angle, int sizePixels, const CTqEnhancedMetafile* metafile, int clip), \
    (dc, x, y, angle, sizePixels, metafile, clip), 0)                                                      \
  X(int, DrawEnhancedMetafile,                                                                             \
    (CDC * dc, double x, double y, double angle, float sizeMm, const CTqEnhancedMetafile* metafile,        \
     int clip),                                                                                            \
    (dc, x, y, angle, sizeMm, metafile, clip), 0)                                                          \
  X(int, DrawEnhancedMetafile,                                                                             \
    (CDC * dc, double x, double y, double angle, int sizePixels, const CTqEnhancedMetafile* metafile,      \
     int clip),                                                                                            \
    (dc, x, y, angle, sizePixels, metafile, clip), 0)

// Makes eight entries, four forms for each of the two names. The output is passed twice, once as a
// declaration for the parameter list and once as a bare name for the argument list, because the
// preprocessor cannot derive one from the other. One function writes through a pointer and the
// other through a reference, yet both are forwarded by plain name. The helper may be defined
// further down, since a macro body is expanded only where the list is used.
#define TQ_CHART_PRIMITIVES_METAFILE_BOXES(X)                                                    \
  TQ_CHART_PRIMITIVES_METAFILE_BOX(X, ComputeEnhancedMetafileRectangle, POINT* corners, corners) \
  TQ_CHART_PRIMITIVES_METAFILE_BOX(X, ComputeEnhancedMetafileBoundingBox, CRect& box, box)

// The output comes first in each form. Forms with a float size take a device context along with
// the millimetres; forms with an int size are already in pixels and take none, so their argument
// lists are one shorter. The last entry is void() because a function returning void may return a
// void expression: a body such as { return none; } then works for these rows as well as for the
// int rows that pass 0. A row changed here changes for both names, and parameters and arguments
// have to change together.
#define TQ_CHART_PRIMITIVES_METAFILE_BOX(X, name, out, outArg)                                            \
  X(void, name,                                                                                           \
    (out, CDC * dc, int x, int y, double angle, float sizeMm, const CTqEnhancedMetafile* metafile),       \
    (outArg, dc, x, y, angle, sizeMm, metafile), void())                                                  \
  X(void, name, (out, int x, int y, double angle, int sizePixels, const CTqEnhancedMetafile* metafile),   \
    (outArg, x, y, angle, sizePixels, metafile), void())                                                  \
  X(void, name,                                                                                           \
    (out, CDC * dc, double x, double y, double angle, float sizeMm, const CTqEnhancedMetafile* metafile), \
    (outArg, dc, x, y, angle, sizeMm, metafile), void())                                                  \
  X(void, name,                                                                                           \
    (out, double x, double y, double angle, int sizePixels, const CTqEnhancedMetafile* metafile),         \
    (outArg, x, y, angle, sizePixels, metafile), void())
