// CTqZOverlay: the abstract base of every overlay that colours values through
// a palette.
//
// It owns the current palette and one solid brush and one pen per colour
// class plus one for land (index n) and one for delete values (index n + 1);
// builds palettes from built-in or caller colour ramps over a fixed or
// data-derived range; rounds ranges to nice class values; maps a value to a
// class (discrete) or to two weighted classes (continuous); and computes the
// pixel divisor used for printer and metafile output. Derived overlays supply
// their data range through GetZMin/GetZMax and call PreRender before colouring.
// GetColorIndex, GetColorIndexBracket and GetColor only read the overlay and
// may be called from drawing threads.
#pragma once

#include <functional>

#include "TqChart/foundation/TqPalette.h"
#include "TqChart/frame/TqOverlay.h"
#include "TqChart/mapbase/TqImage.h"
#include "platform/gdi/DC.h"

class CTqVertexElement;

class CTqZOverlay : public CTqOverlay {
 public:
  struct s_Color {
    unsigned char red;
    unsigned char green;
    unsigned char blue;
  };

  enum EColorRamp : int {
    Palette = 0,
    Rainbow = 1,
    Topographic = 2,
    Seismic = 3,
    Grayscale = 4,
    Light2DarkBlue = 5,
    Dark2LightBlue = 6,
    MudSpectrum = 7,
    CodeValue = 8,
    RainbowCyclic = 9
  };

  CTqZOverlay();
  // Copies own their palette, brushes and pens.
  CTqZOverlay(const CTqZOverlay& other);
  CTqZOverlay& operator=(const CTqZOverlay& other);
  ~CTqZOverlay() override;

  // The data range; the base answers the unset marker -1e-35.
  virtual double GetZMin();
  virtual double GetZMax();
  virtual int CreateStandardLandWaterPalette();
  virtual int CreateAutoScaledRainbowPalette();
  virtual int CreateAutoScaledBluePalette();
  virtual int CreateFixedScaledRainbowPalette(double minimum, double maximum);
  // colours: rampCount COLORREF stops. The range pair (-1e-35, -1e-35) takes the data's range.
  virtual int CreatePalette(COLORREF* const colours, int rampCount, int colourCount, int reverse,
                            double minimum, double maximum);
  virtual int CreatePalette(EColorRamp ramp, int colourCount, int reverse, double minimum, double maximum);
  // Installs palette (owned from now on) and returns the one held before, which the caller then owns.
  virtual CTqPalette* SwapCurrentPalette(CTqPalette* palette);
  virtual CTqPalette* GetCurrentPalette();
  virtual int RescaleLandWaterAutoPalette();
  virtual int GetColorIndex(float value) const;
  virtual void GetColorIndexBracket(float value, int& lower, double& lowerWeight, int& upper,
                                    double& upperWeight) const;
  virtual void SetPrinting(int printing, int scaling);
  virtual void SetPrintingToMetafile(int toMetafile);
  // A range of n classes of a nice step that contains [minimum, maximum].
  virtual void NiceValue(double minimum, double maximum, double* niceMinimum, double* niceMaximum,
                         int landIncluded) const;
  virtual void GetExtremeValues(double& minimum, double& maximum);
  virtual void UpdatePalette(int full);

  void EnableNiceValue(int nice, int fillFromTop) {
    m_niceValues = nice;
    m_fillFromTop = fillFromTop;
  }
  int IsNiceValue() const { return m_niceValues; }
  int IsFillFromTop() const { return m_fillFromTop; }
  void EnableNiceValueExtendedScale(int on) { m_extendedNiceScale = on; }
  int IsNiceValueExtendedScale() const { return m_extendedNiceScale; }
  // The printf format of legend and label numbers, such as " %.2f ".
  CString GetAnnotationKey();
  // Class colours below n, then land and delete colour; 0 otherwise.
  COLORREF GetColor(LONG index) const;
  int GetPrinterScaling() const { return m_printerScaling; }
  CTqImage::EDrawColorType GetShadingColorType() { return m_shadingColorType; }
  void SetShadingColorType(CTqImage::EDrawColorType type) { m_shadingColorType = type; }
  float GetTransparencyIntensity() const { return m_transparencyIntensity; }
  void SetTransparencyIntensity(float intensity) { m_transparencyIntensity = intensity; }
  // 1 with the class in index when the element holds no delete value and its
  // whole value range falls in one class.
  int IsSolidColor(const CTqVertexElement* element, int& index) const;
  // World points to pixels relative to origin, divided by the printer scaling.
  void MapPolygonToPixels(CTqPoint* const points, POINT* const pixels, int count, const POINT& origin) const;
  // Pen style of the class pens from the next palette build: solid outlines or none.
  void OutlinePolygons(int outline) { m_outlinePenStyle = outline ? PS_SOLID : PS_NULL; }
  // Caches the range that unlocked auto-scaled colouring uses.
  void PreRender();

  // The stops of a built-in ramp and their count; null for an unknown ramp.
  static s_Color* _GetColorArray(EColorRamp ramp, int& count);

 protected:
  // The frame a value-coloured layer draws in: the values coloured for this
  // pass, the overlay's coordinate system active and its view as the clip
  // while layers runs.
  void _DrawInView(const std::function<void()>& layers);
  void CalculatePrinterScaling(CDC* dc);
  void _dealloc();

  int m_printing;
  int m_printingToMetafile;
  int m_niceValues;
  int m_fillFromTop;
  int m_extendedNiceScale;
  int m_printerScaling;
  int m_forcedPrinterScaling;
  CTqImage::EDrawColorType m_shadingColorType;
  float m_transparencyIntensity;
  int m_outlinePenStyle;
  int m_nColors;
  float* m_pValues;        // the palette's class values, not owned
  CTqPalette* m_pPalette;  // owned
  CBrush* m_pBrushes;      // owned, n + 2
  CPen* m_pPens;           // owned, n + 2
  double m_cachedMinimum;
  double m_cachedMaximum;

 private:
  float _GetCenterColorValue(int index) const;
  int _ValueToColorIndex(float value) const;
  int _ValueToColorIndexCentered(float value) const;
  // n + 2 brushes and pens from the palette's colours, land and delete colours.
  void _CreateBrushesAndPens();
  // Fills the palette's n colours from ramp stops (interpolated when fewer than n).
  void _FillColors(const s_Color* stops, int rampCount, int reverse);
  int _CreatePaletteFromStops(const s_Color* stops, int rampCount, int colourCount, int reverse,
                              double minimum, double maximum);
  void _CopyFrom(const CTqZOverlay& other);
};
