// CTqXYZOverlay: the points of a CTqXYZData as symbols coloured by a value,
// as turned metafile symbols, as polylines or polygons whose pieces a
// connectivity column marks, and with annotation texts beside the points.
//
// The column order says what the third and fourth column mean. Large point
// sets are thinned to about a set number of visible points, evenly over the
// drawing order. The overlay never owns or deletes its data.
#pragma once

#include <list>
#include <utility>
#include <vector>

#include "TqChart/foundation/TqPointPresentation.h"
#include "TqChart/foundation/TqSegmentPresentation.h"
#include "TqChart/frame/TqEnhancedMetafile.h"
#include "TqChart/mapbase/TqZOverlay.h"
#include "TqXYZData.h"

class CTqColorLegendOverlay;
class CTqMapProjection;

class CTqXYZOverlay : public CTqZOverlay {
 public:
  enum EFileColumnOrder : int {
    E_XYZ = 0,        // one line of all points; colour from z
    E_XYC = 1,        // connectivity in the third column, colour from it
    E_XYZC = 2,       // connectivity in the fourth column, colour from z
    E_XYC_VALUE = 3,  // connectivity in the third column, colour from the fourth
  };
  enum EPointSymbolType : int { E_SYMBOL_POINT = 0, E_SYMBOL_METAFILE = 1 };
  enum EPointDrawingOrder : int { E_ORDER_FILE = 0, E_ORDER_REVERSE = 1 };
  enum EPointOrientationType : int {
    E_ORIENT_FIXED = 0,
    E_ORIENT_LINE = 1,         // along the line through the neighbouring points
    E_ORIENT_CONVERGENCE = 2,  // the meridian convergence at the point
    E_ORIENT_VALUE = 3,        // the value column, degrees
  };
  enum ETextType : int { E_TEXT_LONG = 0, E_TEXT_SHORT = 1, E_TEXT_LABEL = 2 };
  enum EAnnotationType : int { E_ANNOTATION_NONE = 0, E_ANNOTATION_VALUE = 1, E_ANNOTATION_LABEL_VALUE = 2 };
  enum EAnnotationStyle : int { E_ANNOTATION_FREE = 0, E_ANNOTATION_ALIGNED = 1 };

  // One line of a point's annotation: the value of one variable.
  class CAnnotation {
   public:
    CAnnotation() = default;
    CAnnotation(const CString& text, const CString& label, int variable)
        : m_text(text), m_label(label), m_variable(variable) {}
    CAnnotation(const CAnnotation&) = default;
    CAnnotation& operator=(const CAnnotation&) = default;
    virtual ~CAnnotation();

    CString m_text;      // carried for the host, not drawn
    CString m_label;     // shown before the value by annotation type 2
    int m_variable = 2;  // 0 x, 1 y, 2 z, 3 the fourth value
  };

  CTqXYZOverlay();
  CTqXYZOverlay(const CTqXYZOverlay&) = delete;
  CTqXYZOverlay& operator=(const CTqXYZOverlay&) = delete;

  ~CTqXYZOverlay() override;
  void Draw(CDC* dc) override;
  CString GetOverlayType() override;
  double GetZMin() override;
  double GetZMax() override;

  // Marks the data valid exactly when data is not null; returns the data held before.
  virtual CTqXYZData* SetData(CTqXYZData* data);
  virtual CTqXYZData* GetData();
  virtual void DrawLines(CDC* dc);
  virtual void DrawPolylines(CDC* dc);
  virtual void DrawPolygons(CDC* dc);
  virtual void DrawPoints(CDC* dc);
  virtual void DrawPointsUsingPalette(CDC* dc, double step);
  virtual void DrawPointsUsingSolidColor(CDC* dc, double step);
  virtual void DrawPointsUsingEMF(CDC* dc, double step);
  virtual void DrawAnnotations(CDC* dc, double step);
  virtual void DrawAnnotationsEMF(CDC* dc, double step);
  virtual void SetColorLegendOverlay(CTqColorLegendOverlay* legend);
  virtual CTqColorLegendOverlay* GetColorLegendOverlay();

  void SetFileColumnOrder(EFileColumnOrder order) { m_columnOrder = order; }
  EFileColumnOrder GetFileColumnOrder() const { return m_columnOrder; }
  void SetPolygonMode(int on) { m_polygonMode = on; }
  int GetPolygonMode() const { return m_polygonMode; }
  void SetDrawingOrder(EPointDrawingOrder order) { m_drawingOrder = order; }
  EPointDrawingOrder GetDrawingOrder() const { return m_drawingOrder; }
  void SetScaleFactor(double factor) { m_scaleFactor = factor; }
  double GetScaleFactor() const { return m_scaleFactor; }
  void EnableFixedSize(int on) { m_fixedSize = on; }
  int IsFixedSizeEnabled() const { return m_fixedSize; }
  void EnablePalette(int on) { m_palette = on; }
  int IsPaletteEnabled() const { return m_palette; }
  void SetColorModel(int model) { m_colorModel = model; }
  int GetColorModel() const { return m_colorModel; }
  void SetVisiblePointsThreshold(ULONG threshold) { m_visibleThreshold = threshold; }
  ULONG GetVisiblePointsThreshold() const { return m_visibleThreshold; }
  // Accepted for 1 to 1000000 only.
  void SetPointFrequency(int frequency);
  int GetPointFrequency() const { return m_pointFrequency; }
  // Any type but the metafile frees the metafile.
  void SetPointSymbolType(EPointSymbolType type);
  EPointSymbolType GetPointSymbolType() const { return m_symbolType; }
  CTqPointPresentation* GetPointStyle() { return &m_pointStyle; }
  CTqSegmentPresentation* GetLineStyle() { return &m_lineStyle; }
  double GetDeleteValue() const { return m_deleteValue; }
  // Only while the symbol type is the metafile: reads the file and takes alignment and pivot.
  void SetEnhancedMetafileProperties(const CString& file, CTqEnhancedMetafile::EAlignType alignment,
                                     float pivotX, float pivotY);
  void GetEnhancedMetafileProperties(CString& file, CTqEnhancedMetafile::EAlignType& alignment, float& pivotX,
                                     float& pivotY) const;
  void SetEnhancedMetafileOrientation(EPointOrientationType type, double angle);
  void GetEnhancedMetafileOrientation(EPointOrientationType& type, double& angle) const;
  // The data's column count, 0 without data.
  int GetVariableCount() const;
  // column 0 to 3, mapped to a descriptor through the column order.
  CString GetVariableText(ETextType type, int column) const;
  void SetVariableText(ETextType type, int column, const CString& text);
  // Points at a multiple of the point frequency that lie inside the view.
  ULONG CountPointsInsideView(const std::vector<CTqZCPoint>& points) const;

  void SetAnnotationParameters(EAnnotationType type, int showUnits, EAnnotationStyle style,
                               CTqChart::ETextListVAlignType alignment, ULONG colour);
  void GetAnnotationParameters(EAnnotationType& type, int& showUnits, EAnnotationStyle& style,
                               CTqChart::ETextListVAlignType& alignment, ULONG& colour) const;
  // Copies the annotations and rebuilds their unit texts for the present data and column order.
  void SetAnnotations(const std::vector<CAnnotation>& annotations);
  void GetAnnotations(std::vector<CAnnotation>& annotations) const;

 protected:
  // 1 when the value column is the fourth (column order 3), else 0.
  int GetZIndex() const;
  // The angle of a metafile symbol at position i of points, walking in the
  // drawing order (reverse non-zero: backwards through the data).
  double GetPointAngle(const std::vector<CTqZCPoint>& points, size_t i, const CTqMapProjection& projection,
                       int reverse);

 private:
  // The walk of the drawers, with its thinning. accept(i) may veto a visited
  // point before the candidate test; draw(i) is called for each drawn point.
  // The metafile form draws counted points whether or not they lie in the view.
  template <class AcceptFn, class DrawFn>
  void _Walk(double step, bool metafileForm, AcceptFn accept, DrawFn draw) const;
  // The scaled symbol size (scale factor in world units) times fraction in
  // device units, 0 when the mapping gives no finite positive length.
  int _ScaledSymbolPixels(double fraction) const;
  // The symbol of one point at the point style's size or the scaled size.
  void _DrawSymbol(CDC* dc, const CTqZCPoint& p);
  // The range of the value column: z, or c with column order 3; 0, 0 without data.
  void _ValueRange(double& min, double& max) const;
  double _Value(const CTqZCPoint& p) const { return m_columnOrder == E_XYC_VALUE ? p.c : p.z; }
  // The lines that the connectivity column marks, in the order they close.
  std::vector<std::vector<CTqPoint>> _ConnectedLines() const;
  // The annotation block of one point.
  std::list<CString> _AnnotationBlock(const CTqZCPoint& p, const CString& prefix) const;
  int _DescriptorOf(int column) const;

  CTqXYZData* m_data;  // not owned
  EFileColumnOrder m_columnOrder;
  std::vector<std::pair<CString, CString>> m_descriptors;  // long and short name
  std::vector<CString> m_labels;
  int m_polygonMode;
  EPointSymbolType m_symbolType;
  CTqPointPresentation m_pointStyle;
  CTqSegmentPresentation m_lineStyle;
  CTqEnhancedMetafile m_metafile;
  EPointOrientationType m_orientationType;
  double m_orientationAngle;  // degrees
  EPointDrawingOrder m_drawingOrder;
  int m_pointFrequency;
  double m_scaleFactor;  // world units of a symbol when fixed size is off
  int m_fixedSize;
  int m_palette;
  CTqColorLegendOverlay* m_colorLegend;  // not owned
  int m_colorModel;
  EAnnotationType m_annotationType;
  int m_showUnits;
  EAnnotationStyle m_annotationStyle;
  CTqChart::ETextListVAlignType m_textListAlign;
  ULONG m_annotationColor;
  std::vector<CAnnotation> m_annotations;
  std::vector<CString> m_annotationUnits;
  double m_deleteValue;
  ULONG m_visibleThreshold;
};

template <class AcceptFn, class DrawFn>
inline void CTqXYZOverlay::_Walk(double step, bool metafileForm, AcceptFn accept, DrawFn draw) const {
  if (m_drawingOrder != E_ORDER_FILE && m_drawingOrder != E_ORDER_REVERSE) return;
  const std::vector<CTqZCPoint>& points = *m_data->GetData();
  const size_t n = points.size();
  const bool reverse = m_drawingOrder == E_ORDER_REVERSE;
  // m counts the points inside the view, s is the next mark: every step-th counted point is drawn.
  double m = 0.0, s = 0.0;
  for (size_t k = 0; k < n; k += static_cast<size_t>(m_pointFrequency)) {
    const size_t i = reverse ? n - 1 - k : k;
    const CTqZCPoint& p = points[i];
    if (!accept(i)) continue;
    if (p.x == m_deleteValue || p.y == m_deleteValue) continue;
    const bool inside = InsideView(p.x, p.y, nullptr) != 0;
    if (metafileForm) {
      if (inside) m += 1.0;
      if (s <= m) {
        draw(i);
        s += step;
      }
    } else if (inside) {
      m += 1.0;
      if (s <= m) {
        s += step;
        draw(i);
      }
    }
  }
}
