// CTqAttachedOverlay: the base of decorations pinned to a side of the chart
// (legends, headings) instead of living in its data area. It asks the chart
// for room in the band of its side, in the caller's units (the derived
// overlays pass tenths of a millimetre), finds its pixel origin in that band
// (after earlier overlays of the same side and alignment when stacking), and
// draws with pixel primitives relative to that origin, never clipped.
#pragma once

#include <list>

#include "TqOverlay.h"

class CTqEnhancedMetafile;

class CTqAttachedOverlay : public CTqOverlay {
 public:
  // Bits: 1 the overlay may widen the band, 2 it may narrow it.
  enum EResizeType : int { E_RESIZE_GROW = 1, E_RESIZE_SHRINK = 2, E_RESIZE_ANY = 3 };
  // Alignment bits: 1 top, 2 bottom (left and right sides); 4 left, 8 right (top and bottom sides).
  enum : unsigned { E_ALIGN_TOP = 1, E_ALIGN_BOTTOM = 2, E_ALIGN_LEFT = 4, E_ALIGN_RIGHT = 8 };

  // The DC and pixel origin of one drawing pass.
  struct CLocalPlotContext {
    CDC* dc;
    int originX;
    int originY;
  };

  CTqAttachedOverlay();
  CTqAttachedOverlay(const CString& title, ERectanglePosition side);
  CTqAttachedOverlay(const CTqAttachedOverlay& other);
  CTqAttachedOverlay& operator=(const CTqAttachedOverlay& other);
  ~CTqAttachedOverlay() override;

  // The rectangle moved by the overlay's origin.
  int DrawEnhancedMetafile(CDC* dc, const CRect& rect, const CTqEnhancedMetafile* metafile) override;
  // Displayed with valid data: EnableDraw (1).
  void ComputeLayout() override;

  virtual int GetOverlayWidth(CDC* dc) = 0;
  virtual int GetOverlayHeight(CDC* dc) = 0;
  // Measures the overlay and asks for room (SetAttachedRectangle).
  virtual void Resize() = 0;
  virtual CPoint GetCoordinateOffset(CDC* dc);
  virtual int IsVisible(CDC* dc);
  virtual void SetAttachedRectangle(const CSize& size);
  virtual CSize GetAttachedRectangle();
  virtual void LimitResizeTo(EResizeType type) { m_resizeType = type; }
  virtual EResizeType GetResizeType() { return m_resizeType; }
  virtual void EnableDraw(int on);

  using CTqOverlay::DrawArc;
  using CTqOverlay::DrawArrow;
  using CTqOverlay::DrawChord;
  using CTqOverlay::DrawCroppedArrow;
  using CTqOverlay::DrawDirectionArrow;
  using CTqOverlay::DrawEllipse;
  using CTqOverlay::DrawEnhancedMetafile;
  using CTqOverlay::DrawFilledRectangle;
  using CTqOverlay::DrawFlag;
  using CTqOverlay::DrawLine;
  using CTqOverlay::DrawLineExtended;
  using CTqOverlay::DrawPie;
  using CTqOverlay::DrawPoint;
  using CTqOverlay::DrawPolygon;
  using CTqOverlay::DrawRectangle;
  using CTqOverlay::DrawTextA;
  using CTqOverlay::DrawTextAngled;
  using CTqOverlay::DrawTextList;
  using CTqOverlay::DrawTextVertical;

  // Pixel primitives relative to the origin: a local-context form, then a DC
  // form that uses GetCoordinateOffset. 0 without a chart.
  virtual int DrawPolygon(CLocalPlotContext* context, POINT* points, int count);
  virtual int DrawPolygon(CDC* dc, POINT* points, int count);
  virtual int DrawRectangle(CLocalPlotContext* context, int x0, int y0, int x1, int y1);
  virtual int DrawRectangle(CDC* dc, int x0, int y0, int x1, int y1);
  virtual int DrawFilledRectangle(CLocalPlotContext* context, int x0, int y0, int x1, int y1, CBrush* brush);
  virtual int DrawFilledRectangle(CDC* dc, int x0, int y0, int x1, int y1, CBrush* brush);
  virtual int DrawPoint(CLocalPlotContext* context, int x, int y, float sizeMm, EPointType type);
  virtual int DrawPoint(CDC* dc, int x, int y, float sizeMm, EPointType type);
  virtual int DrawPoint(CLocalPlotContext* context, int x, int y, int sizePixels, EPointType type);
  virtual int DrawPoint(CDC* dc, int x, int y, int sizePixels, EPointType type);
  virtual int DrawLine(CLocalPlotContext* context, int x0, int y0, int x1, int y1);
  virtual int DrawLine(CDC* dc, int x0, int y0, int x1, int y1);
  virtual int DrawLineExtended(CLocalPlotContext* context, int x0, int y0, int x1, int y1);
  virtual int DrawLineExtended(CDC* dc, int x0, int y0, int x1, int y1);
  virtual int DrawArrow(CLocalPlotContext* context, int x0, int y0, int x1, int y1);
  virtual int DrawArrow(CDC* dc, int x0, int y0, int x1, int y1);
  virtual int DrawCroppedArrow(CLocalPlotContext* context, int x0, int y0, int x1, int y1);
  virtual int DrawCroppedArrow(CDC* dc, int x0, int y0, int x1, int y1);
  virtual int DrawEllipse(CLocalPlotContext* context, const CRect& rect);
  virtual int DrawEllipse(CDC* dc, const CRect& rect);
  virtual int DrawPie(CLocalPlotContext* context, const CRect& rect, const CPoint& start, const CPoint& end);
  virtual int DrawPie(CDC* dc, const CRect& rect, const CPoint& start, const CPoint& end);
  virtual int DrawChord(CLocalPlotContext* context, const CRect& rect, const CPoint& start,
                        const CPoint& end);
  virtual int DrawChord(CDC* dc, const CRect& rect, const CPoint& start, const CPoint& end);
  virtual int DrawArc(CLocalPlotContext* context, const CRect& rect, const CPoint& start, const CPoint& end);
  virtual int DrawArc(CDC* dc, const CRect& rect, const CPoint& start, const CPoint& end);
  virtual int DrawTextA(CLocalPlotContext* context, int x, int y, const CString& text);
  virtual int DrawTextA(CDC* dc, int x, int y, const CString& text);
  virtual int DrawTextAngled(CLocalPlotContext* context, int x, int y, double angle, const CString& text);
  virtual int DrawTextAngled(CDC* dc, int x, int y, double angle, const CString& text);
  virtual int DrawTextVertical(CLocalPlotContext* context, int x, int y, int dx, const CString& text);
  virtual int DrawTextVertical(CDC* dc, int x, int y, int dx, const CString& text);
  virtual int DrawTextList(CLocalPlotContext* context, int x, int y, const std::list<CString>& texts,
                           int asLines);
  virtual int DrawTextList(CDC* dc, int x, int y, const std::list<CString>& texts, int asLines);
  // Filled with the colour and outlined in black.
  virtual int DrawFlag(CLocalPlotContext* context, int x, int y, COLORREF colour, float sizeMm,
                       CTqFlagPresentation::EFlagType type);
  virtual int DrawFlag(CDC* dc, int x, int y, COLORREF colour, float sizeMm,
                       CTqFlagPresentation::EFlagType type);
  virtual int DrawFlag(CLocalPlotContext* context, int x, int y, const CTqFlagPresentation* flag);
  virtual int DrawFlag(CDC* dc, int x, int y, const CTqFlagPresentation* flag);
  virtual int DrawFlag(CLocalPlotContext* context, int x, int y, float sizeMm,
                       CTqFlagPresentation::EFlagType type);
  virtual int DrawFlag(CDC* dc, int x, int y, float sizeMm, CTqFlagPresentation::EFlagType type);
  virtual int DrawDirectionArrow(CLocalPlotContext* context, int x, int y, double angle, float lengthMm);
  virtual int DrawDirectionArrow(CDC* dc, int x, int y, double angle, float lengthMm);
  virtual int DrawEnhancedMetafile(CLocalPlotContext* context, const CRect& rect,
                                   const CTqEnhancedMetafile* metafile);
  virtual int DrawEnhancedMetafile(CLocalPlotContext* context, int x, int y, double angle, float sizeMm,
                                   const CTqEnhancedMetafile* metafile);
  virtual int DrawEnhancedMetafile(CDC* dc, int x, int y, double angle, float sizeMm,
                                   const CTqEnhancedMetafile* metafile);
  virtual int DrawEnhancedMetafile(CLocalPlotContext* context, int x, int y, double angle, int sizePixels,
                                   const CTqEnhancedMetafile* metafile);
  virtual int DrawEnhancedMetafile(CDC* dc, int x, int y, double angle, int sizePixels,
                                   const CTqEnhancedMetafile* metafile);

  ERectanglePosition GetPosition() const { return m_position; }
  ERectanglePosition SetPosition(ERectanglePosition side);
  unsigned int GetAlignment() const { return m_alignment; }
  void SetAlignment(unsigned int alignment) { m_alignment = alignment; }
  int GetStackAttachedOverlays() const { return m_stackAttachedOverlays; }
  void SetStackAttachedOverlays(int stack) { m_stackAttachedOverlays = stack; }
  // The DC of the chart's window; null without a chart or a window.
  CDC* GetDC();
  void ReleaseDC(CDC* dc);
  // Device units to tenths of a millimetre, divided by the magnification.
  void DPtoLOMETRIC(CDC* dc, CSize& size);

 protected:
  CLocalPlotContext _ContextOf(CDC* dc);

  ERectanglePosition m_position = E_RECT_RIGHT_OF;
  unsigned int m_alignment = E_ALIGN_TOP | E_ALIGN_LEFT;
  EResizeType m_resizeType = E_RESIZE_ANY;
  int m_stackAttachedOverlays = 0;
};
