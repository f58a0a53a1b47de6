// CTqIMapOverlay: the abstract presentation side of the map layers.
//
// It adds to the value-coloured overlay the drawing options that every grid
// and mesh overlay shares (isolines, element mesh, border, shading and
// colouring kind, box contours, isoline labels, line colours and thicknesses,
// delete-value drawing, feathering), the factory hook for the matching
// isoline overlay, and the contouring operations the layers call per element:
// intersection of one element with one level, the feather gap between the
// levels that are contoured, and the subdivision of large elements.
//
// The managed wrapper calls every option accessor through the table of
// virtual operations, so their order is part of the interface. Options take
// effect at the next drawing pass.
#pragma once

#include <functional>
#include <list>
#include <vector>

#include "TqChart/foundation/TqArray2D.h"
#include "TqChart/foundation/TqRectangle.h"
#include "TqChart/foundation/TqTriNode.h"
#include "TqChart/mapbase/TqImage.h"
#include "TqChart/mapbase/TqZOverlay.h"

class CTqIMapData;
class CTqIsolineOverlay;
class CTqIsolineLabel;
class CTqPlotContext;
class CTqPolyLineSet;
class CTqVertexElement;

class CTqIMapOverlay : public CTqZOverlay {
 public:
  // What _FindIntersections answers when all four edges of a quadrangle are
  // crossed (bits 0-3): a saddle, cut by two segments instead of one.
  static constexpr int kSaddleCrossing = 0xF;

  enum EShadingType {
    NoShading = 0,
    BoxContour = 1,
    ShadedContour = 2,
    ShadedContourWithLand = 3,
    BoxContourTransparent = 4
  };
  enum EIsolineType { NoIsoline = 0, IsolineSmooth = 1, IsolineSmoothWithLand = 2 };
  enum EColoringType { DiscreteColoring = 0, ContinuousColoring = 1 };
  enum EBoxContourType { BoxContourRasterized = 0, BoxContourVectorized = 1 };
  enum EIsolineLabelType { TransparentLabel = 0, OpaqueLabel = 1, FrameOpaqueLabel = 2 };
  enum ELineType { Isoline = 0, Mesh = 1, Border = 2 };
  // How an isoline segment meets a label box.
  enum EIsolineDrawCode { Outside = 0, Center = 1, End = 2, Begin = 3, Inside = 4 };

  // A general quadrangle; edge i joins corner i and corner (i + 1) mod 4.
  class CQuadElement {
   public:
    virtual ~CQuadElement() = default;
    // Corners (j, k), (j + 1, k), (j + 1, k + 1), (j, k + 1) of a node array indexed (column, row).
    void SetFromNodes(const CTqArray2D<CTqTriNode>* nodes, int j, int k);

    double x[4] = {0.0, 0.0, 0.0, 0.0};
    double y[4] = {0.0, 0.0, 0.0, 0.0};
    double z[4] = {0.0, 0.0, 0.0, 0.0};
  };

  // An axis-parallel cell. Its ring of corners for the edge walk is
  // (x0, y0), (x1, y0), (x1, y1), (x0, y1).
  class CRectElement {
   public:
    virtual ~CRectElement() = default;

    float deleteValue = 0.0f;
    double x0 = 0.0;
    double x1 = 0.0;
    double y0 = 0.0;
    double y1 = 0.0;
    float z00 = 0.0f;  // at (x0, y0)
    float z10 = 0.0f;  // at (x1, y0)
    float z01 = 0.0f;  // at (x0, y1)
    float z11 = 0.0f;  // at (x1, y1)
  };

  // Edge i joins corner i and corner (i + 1) mod 3.
  class CTriangleElement {
   public:
    virtual ~CTriangleElement() = default;

    double x[3] = {0.0, 0.0, 0.0};
    double y[3] = {0.0, 0.0, 0.0};
    double z[3] = {0.0, 0.0, 0.0};
  };

  // Points 0 and 1 form the first segment, points 2 and 3 the second.
  class CIntersections {
   public:
    virtual ~CIntersections() = default;

    double x[4] = {0.0, 0.0, 0.0, 0.0};
    double y[4] = {0.0, 0.0, 0.0, 0.0};
  };

  CTqIMapOverlay();
  CTqIMapOverlay(const CTqIMapOverlay& other) = default;
  CTqIMapOverlay& operator=(const CTqIMapOverlay& other) = default;
  ~CTqIMapOverlay() override;

  // A new isoline overlay built from this one, owned by the caller; none in the base.
  virtual CTqIsolineOverlay* CreateIsolineOverlay();
  // The enablers returning int and the type setters return the previous value.
  virtual int EnableIsoline(int enable);
  virtual int IsIsolineEnabled() const;
  virtual int EnableElementMesh(int enable);
  virtual int IsElementMeshEnabled() const;
  virtual int EnableBorder(int enable);
  virtual int IsBorderEnabled() const;
  virtual EIsolineType SetIsolineType(EIsolineType type);
  virtual EIsolineType GetIsolineType();
  virtual EShadingType SetShadingType(EShadingType type);
  virtual EShadingType GetShadingType();
  virtual EBoxContourType SetBoxContourType(EBoxContourType type);
  virtual EBoxContourType GetBoxContourType() const;
  virtual EColoringType SetColoringType(EColoringType type);
  virtual EColoringType GetColoringType() const;
  // Step in device pixels of bilinear sampling for smooth shading and isolines.
  virtual void SetBilinearIsolineResolution(int pixels);
  virtual void EnableIsolineLabelDraw(int enable);
  virtual int IsIsolineLabelDrawEnabled() const;
  virtual EIsolineLabelType SetIsolineLabelType(EIsolineLabelType type);
  virtual EIsolineLabelType GetIsolineLabelType() const;
  virtual int EnableBoxContourDivider(int enable);
  virtual int IsBoxContourDividerEnabled() const;
  virtual void SetDeleteValueDraw(int draw);
  virtual int IsDeleteValueDraw() const;
  // Millimetres; a line type outside 0..2 is ignored (and reads as 0).
  virtual void SetLineThickness(ELineType type, float thicknessMm);
  virtual float GetLineThickness(ELineType type) const;
  virtual void SetLineColor(ELineType type, COLORREF color);
  virtual COLORREF GetLineColor(ELineType type) const;
  virtual void SetSmoothEdge(int smooth);
  virtual int IsSmoothEdge() const;
  // Each count is kept at least 1.
  virtual void SetIsolineLabelSlots(int x, int y);
  virtual void GetIsolineLabelSlots(int& x, int& y) const;
  virtual void EnableRemoveCollidingLabels(int enable);
  virtual int IsRemoveCollidingLabelsEnabled() const;
  virtual void EnableRemoveAdjacentIdenticalLabels(int enable);
  virtual int IsRemoveAdjacentIdenticalLabelsEnabled() const;
  // The size is held in whole hundredths of a millimetre (truncated).
  virtual void SetFeathering(int enable, float sizeMm);
  virtual void GetFeathering(int& enable, float& sizeMm) const;
  virtual void DrawIsolineLabels(CDC* dc, const std::list<CTqIsolineLabel*>& labels);
  // Draws (or adds) the segment at points index and index + 1 of the record.
  virtual void DrawLineLabelsExcluded(CDC* dc, const std::list<CTqIsolineLabel*>& labels,
                                      const CIntersections* segment, int index);
  virtual void AddLineLabelsExcluded(CTqPolyLineSet& set, const std::list<CTqIsolineLabel*>& labels,
                                     const CIntersections* segment, int index);

 protected:
  // The box contour step of a Draw: the plain or transparent box contour with
  // its dividers. False for the other shading types, which each overlay draws
  // its own way.
  template <class Overlay>
  static bool _DrawBoxShading(Overlay& overlay, CDC* dc, EShadingType shading) {
    if (shading == BoxContour)
      overlay.DrawBoxContour(dc);
    else if (shading == BoxContourTransparent)
      overlay.DrawBoxContourTransparent(dc);
    else
      return false;
    if (overlay.IsBoxContourDividerEnabled()) overlay.DrawBoxContourDivider(dc);
    return true;
  }
  // Isolines drawn over box contours follow the cells' staircase edges:
  // smooth edges are off while draw runs.
  void _DrawIsolinesOverShading(EShadingType shading, const std::function<void()>& draw);
  // The last layers of a Draw: the element mesh (when the overlay draws one)
  // and the border, each when enabled.
  template <class Overlay>
  static void _DrawMeshAndBorder(Overlay& overlay, CDC* dc) {
    if (overlay.IsElementMeshEnabled()) overlay.DrawMesh(dc);
    if (overlay.IsBorderEnabled()) overlay.DrawBorder(dc);
  }
  // The ends of the data's value range; without data those of the base.
  double _DataZMin(CTqIMapData* data);
  double _DataZMax(CTqIMapData* data);

  // A vector context for colour types 0 and 1, a raster context over the view
  // (at a freshly computed printer scaling) for type 2, null otherwise. The
  // caller draws into it, flushes it to dc and deletes it.
  CTqPlotContext* _CreatePlotContext(CDC* dc, CTqImage::EDrawColorType colorType, float transparency,
                                     const CTqRectangle& view);

  // The level moved away from zero by a relative 1e-7 (0 becomes -1e-18), so
  // that it never equals a node value at the nominal level.
  static double _ContourValueAdjust(double level);
  // Bit i set for each crossed edge i; 0 for no segment, kSaddleCrossing for two segments.
  static int _FindIntersections(const CQuadElement* element, double level, CIntersections* out);
  static int _FindIntersections(const CRectElement* element, float level, CIntersections* out);
  static int _FindIntersections(const CTriangleElement* element, double level, CIntersections* out);
  // As above, and edges[i] (4 entries) gives the edge that point i lies on
  // (edge p joins corner p and corner p + 1 in the order x0 y0, x1 y0, x1 y1,
  // x0 y1 for a rectangle cell), wherever on the edge the point lies.
  static int _FindIntersections(const CQuadElement* element, double level, CIntersections* out, int* edges);
  static int _FindIntersections(const CRectElement* element, float level, CIntersections* out, int* edges);

  // How many class values to step so that contour lines inside the element
  // stay about featherWidth pixels apart: 1, or a power of two.
  int _FeatherWidth2IsolineGap(int featherWidth, const CQuadElement* element) const;
  int _FeatherWidth2IsolineGap(int featherWidth, const CRectElement* element) const;
  int _FeatherWidth2IsolineGap(int featherWidth, const CTriangleElement* element) const;

  // Shows the data's area: widened by 2 % (keeping its shape when the aspect
  // ratio is fixed), it becomes the overlay's ranges and data area, and the view.
  void _ShowDataArea(CTqRectangle area);

  // Thins labels placed in a grid of slots (row-major, columns x rows, null
  // where a slot has none): visiting the slots in order, a label removes the
  // neighbours that overlap it, then the direct neighbours that repeat its
  // text, as the overlay's thinning switches say. The survivors go to labels
  // in slot order; removed labels are deleted.
  // A contour segment that may carry a label: its level's index and its two points in world
  // coordinates.
  struct SLabelSegment {
    int level;
    double x0, y0, x1, y1;
  };
  // Places labels on the segments of a view, at most one per slot (row-major, columns x rows,
  // null where a slot has none), as a reader looks for them: the segments of one level that meet
  // end to end make a piece of line; every piece longer than three label widths gets one label,
  // near its middle, before any piece gets a second (the pieces that cross the fewest slots choose
  // first); further labels go, farthest first, where their level has no label within two slot
  // diagonals. A label keeps four label diagonals from every other label of its level, is whole
  // in the view and accepted by fits (when given), and keeps the overlay's thinning switches: it
  // overlaps no other label, and a further label has no equal text in a direct neighbour slot (a
  // piece's first label may: that label can stand on another line). The slots need no thinning
  // afterwards. texts holds each level's label text, in the font selected into dc.
  void _PlaceLabelsOnPieces(CDC* dc, const std::vector<SLabelSegment>& segments,
                            const std::vector<CString>& texts,
                            const std::function<bool(const CTqIsolineLabel*)>& fits, CTqIsolineLabel** slots,
                            int columns, int rows);
  void _ThinLabelSlots(CTqIsolineLabel** slots, int columns, int rows,
                       std::list<CTqIsolineLabel*>& labels) const;
  // The feather size in device pixels.
  int _GetFeatherWidth(CDC* dc) const;
  // Columns and rows of about 5 x 5 pixels each, clamped to 1..100.
  void _FindElementSubDimension(const CTqVertexElement* element, int& columns, int& rows) const;

  // A label for the segment at points 0 and 1 of the record: the text box
  // centred on the segment's midpoint along its direction (never upside
  // down, and leaning at most kTqMostLabelLean from the page's horizontal,
  // as the labels are drawn), measured with the font selected in dc. Owned by
  // the caller; null when the box would reach past the overlay's view.
  CTqIsolineLabel* _CreateLabel(CDC* dc, const CString& text, const CIntersections* segment, int levelIndex);
  // The label slot (0 .. slot count on each axis) of the midpoint of the
  // segment at points 0 and 1; false when it lies outside the view.
  bool _Segment2jk(const CIntersections* segment, int& column, int& row);
  // How the segment at points index and index + 1 meets the label's box.
  EIsolineDrawCode _LabelSegmentIntersect(const CTqIsolineLabel* label, const CIntersections* segment,
                                          int index);
  // The part of the segment left outside the label, as x, y pairs: one
  // piece (4 values) from _CutBegin and _CutEnd, two (8 values) from _CutCenter.
  void _CutBegin(const CTqIsolineLabel* label, const CIntersections* segment, int index,
                 double* const out) const;
  void _CutCenter(const CTqIsolineLabel* label, const CIntersections* segment, int index,
                  double* const out) const;
  void _CutEnd(const CTqIsolineLabel* label, const CIntersections* segment, int index,
               double* const out) const;
  void _DrawTrimmedSegments(CDC* dc, const CTqIsolineLabel* label, EIsolineDrawCode code,
                            const CIntersections* segment, int index);
  void _AddTrimmedSegments(CTqPolyLineSet& set, const CTqIsolineLabel* label, EIsolineDrawCode code,
                           const CIntersections* segment, int index);

  int m_isoline;
  int m_elementMesh;
  int m_border;
  int m_bilinearIsolineResolution;  // device pixels
  int m_isolineLabelDraw;
  EShadingType m_shadingType;
  EBoxContourType m_boxContourType;
  EColoringType m_coloringType;
  EIsolineType m_isolineType;
  EIsolineLabelType m_isolineLabelType;
  int m_deleteValueDraw;
  int m_boxContourDivider;
  int m_smoothEdge;
  float m_isolineThickness;  // mm
  float m_meshThickness;     // mm
  float m_borderThickness;   // mm
  COLORREF m_isolineColor;
  COLORREF m_meshColor;
  COLORREF m_borderColor;
  int m_labelSlotsX;
  int m_labelSlotsY;
  int m_removeCollidingLabels;
  int m_removeAdjacentIdenticalLabels;
  int m_feathering;
  int m_featherSize;  // hundredths of a millimetre
  // Degrees by which labels made in the overlay's own frame are turned on the
  // page (a turned grid's), so that _CreateLabel holds their lean as drawn.
  double m_labelFrameTurn = 0.0;

 private:
  // The gap for a value change u across the feather width: 1, or the first
  // power of two g with u <= g x (mean class spacing), at most the first one >= n.
  int _GapForValueChange(double change) const;
};
