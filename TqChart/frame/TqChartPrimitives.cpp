#include "TqChart.h"

#include "TqCoordinateSystem.h"
#include "TqOverlay.h"

// Drawing primitives of the chart. Until they are built they draw nothing,
// leave their outputs untouched and return 0.

#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wunused-parameter"
#define TQ_DEFINE_PRIMITIVE(result, name, params, args, none) \
  result CTqChart::name params { return none; }
TQ_CHART_PRIMITIVES_LINES(TQ_DEFINE_PRIMITIVE)
TQ_CHART_PRIMITIVES_SYMBOLS(TQ_DEFINE_PRIMITIVE)
TQ_CHART_PRIMITIVES_METAFILE_BOXES(TQ_DEFINE_PRIMITIVE)
#undef TQ_DEFINE_PRIMITIVE

int CTqChart::CalculateFontHeight(CDC* dc) { return m_fontHeight; }
CTqRectangle CTqChart::GetTextBoundingRect(CDC* dc, double x, double y, const CString& text) { return {}; }
CTqRectangle CTqChart::GetPointBoundingRect(CTqChartDef::EPointType type) { return {}; }
#pragma GCC diagnostic pop
