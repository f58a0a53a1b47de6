// The overlays of a map profile (CTqMapProfileData): the base line, and the
// spatial line as a polyline or as arrows from the base line, each with
// symbols at its points. Spatial symbols may take their colour from the
// palette (value 1), their size from value 2 and their turn from value 3 or
// from the direction of the line.
//
// The overlays hold the profile data without owning it; the data and their
// reader must outlive their use.
#pragma once

#include "TqChart/foundation/TqPointPresentation.h"
#include "TqChart/foundation/TqSegmentPresentation.h"
#include "TqChart/frame/TqEnhancedMetafile.h"
#include "TqChart/mapbase/TqZOverlay.h"
#include "TqMapProfileData.h"

class CTqColorLegendOverlay;

class CTqMapProfileOverlay : public CTqZOverlay {
 public:
  enum EPointSymbolType : int { E_SYMBOL_POINT = 0, E_SYMBOL_METAFILE = 1 };
  enum EPointOrientationType : int {
    E_ORIENT_FIXED = 0,  // the orientation angle
    E_ORIENT_LINE = 1,   // along the line, plus the angle
    E_ORIENT_VALUE = 2,  // value 3 of the point in degrees, plus the angle (spatial line only)
  };
  enum EPointDrawingOrder : int { E_ORDER_FORWARD = 0, E_ORDER_REVERSE = 1 };

  CTqMapProfileOverlay();
  CTqMapProfileOverlay(const CTqMapProfileOverlay&) = delete;
  CTqMapProfileOverlay& operator=(const CTqMapProfileOverlay&) = delete;
  ~CTqMapProfileOverlay() override;

  // Marks the data valid exactly when data is not null and takes the reader's
  // delete value; returns the data held before.
  virtual CTqMapProfileData* SetProfileData(CTqMapProfileData* data);
  virtual CTqMapProfileData* GetProfileData();

  double GetDeleteValue() const { return m_deleteValue; }
  CTqPointPresentation* GetPointStyle() { return &m_pointStyle; }
  CTqSegmentPresentation* GetLineStyle() { return &m_lineStyle; }
  // Any type but the metafile frees the metafile.
  void SetPointSymbolType(EPointSymbolType type);
  EPointSymbolType GetPointSymbolType() const { return m_symbolType; }
  // Only while the symbol type is the metafile: reads the file and takes alignment and pivot.
  void SetEnhancedMetafileProperties(const CString& file, CTqEnhancedMetafile::EAlignType alignment,
                                     float pivotX, float pivotY);
  void GetEnhancedMetafileProperties(CString& file, CTqEnhancedMetafile::EAlignType& alignment, float& pivotX,
                                     float& pivotY) const;
  void SetEnhancedMetafileOrientation(EPointOrientationType type, double angle);
  void GetEnhancedMetafileOrientation(EPointOrientationType& type, double& angle) const;
  void SetDrawingOrder(EPointDrawingOrder order) { m_drawingOrder = order; }
  EPointDrawingOrder GetDrawingOrder() const { return m_drawingOrder; }
  // Accepted for 1 to 1000000 only.
  void SetPointFrequency(int frequency);
  int GetPointFrequency() const { return m_pointFrequency; }

 protected:
  // Calls f(i) for the indices 0 .. count - 1 that get a symbol: in drawing
  // order, every point-frequency-th one starting with the first visited.
  template <class F>
  void _ForEachSymbol(size_t count, F&& f) const;
  // Make the overlay's system active and the angle mapping north-clockwise
  // around draw().
  template <class F>
  void _DrawScoped(CDC* dc, F&& draw);
  bool _HasMetafile() const { return static_cast<HENHMETAFILE>(m_metafile) != nullptr; }

  CTqMapProfileData* m_profileData;  // not owned
  EPointSymbolType m_symbolType;
  CTqPointPresentation m_pointStyle;
  CTqSegmentPresentation m_lineStyle;
  CTqEnhancedMetafile m_metafile;
  EPointOrientationType m_orientationType;
  double m_orientationAngle;  // degrees
  EPointDrawingOrder m_drawingOrder;
  int m_pointFrequency;
  double m_deleteValue;
};

class CTqMapProfileBaselineOverlay : public CTqMapProfileOverlay {
 public:
  CTqMapProfileBaselineOverlay();
  ~CTqMapProfileBaselineOverlay() override;
  void Draw(CDC* dc) override;
  CString GetOverlayType() override;

  virtual void DrawBaseline(CDC* dc);
  virtual void DrawBaselinePoints(CDC* dc);
  virtual void DrawBaselinePointsUsingSolidColor(CDC* dc);
  virtual void DrawBaselinePointsUsingEMF(CDC* dc);
};

class CTqMapProfileSpatialLineOverlay : public CTqMapProfileOverlay {
 public:
  enum ELineType : int { E_LINE_POLYLINE = 0, E_LINE_VECTOR_PROFILE = 1 };
  enum EVectorStyle : int { E_VECTOR_RAW = 0, E_VECTOR_INTERPOLATED = 1 };
  enum EParticleSizeType : int {
    E_SIZE_STYLE = 0,   // the point style's size in millimetres
    E_SIZE_UNIT = 1,    // one world unit times the scale factor
    E_SIZE_VALUE = 2,   // value 2 of the point in world units times the scale factor
  };

  CTqMapProfileSpatialLineOverlay();
  ~CTqMapProfileSpatialLineOverlay() override;
  void Draw(CDC* dc) override;
  CString GetOverlayType() override;
  // The global extremes of the reader's first point item while its file is open.
  double GetZMin() override;
  double GetZMax() override;

  virtual void DrawSpatialLine(CDC* dc);
  virtual void DrawVectorProfile(CDC* dc);
  virtual void DrawVectorProfileRaw(CDC* dc);
  // Arrows at arrow-count evenly spread positions; one arrow, at the start,
  // for a count of 1, none for less.
  virtual void DrawVectorProfileInterpolated(CDC* dc);
  virtual void DrawSpatialLinePoints(CDC* dc);
  virtual void DrawSpatialLinePointsUsingPalette(CDC* dc);
  virtual void DrawSpatialLinePointsUsingSolidColor(CDC* dc);
  virtual void DrawSpatialLinePointsUsingEMF(CDC* dc);
  virtual void SetColorLegendOverlay(CTqColorLegendOverlay* legend);
  virtual CTqColorLegendOverlay* GetColorLegendOverlay();

  void SetLineType(ELineType type) { m_lineType = type; }
  ELineType GetLineType() const { return m_lineType; }
  void SetVectorStyle(EVectorStyle style, int arrowCount);
  void GetVectorStyle(EVectorStyle& style, int& arrowCount) const;
  void EnablePalette(int on) { m_palette = on; }
  int IsPaletteEnabled() const { return m_palette; }
  void SetScaleFactor(double factor) { m_scaleFactor = factor; }
  double GetScaleFactor() const { return m_scaleFactor; }
  void SetSizeType(EParticleSizeType type) { m_sizeType = type; }
  EParticleSizeType GetSizeType() const { return m_sizeType; }
  void SetColorModel(int model) { m_colorModel = model; }
  int GetColorModel() const { return m_colorModel; }

 protected:
  // The metafile angle at spatial point i (value 3 turned to degrees by factor
  // and offset).
  double GetPointAngle(size_t i, double factor, double offset);

 private:
  // The global range of the reader's first point item, else the base's.
  void _ValueRange(double& minimum, double& maximum);
  bool _Valid(const CTqPoint& p) const { return p.x != m_deleteValue && p.y != m_deleteValue; }
  // The symbol size in pixels for size types 1 and 2; -1 when a value-2 point has no size.
  int _SymbolPixels(const CTqSpatialLinePoint& p) const;
  // The solid symbol walk; palette non-zero colours by value 1.
  void _DrawSolidSymbols(CDC* dc, bool palette);

  ELineType m_lineType;
  EVectorStyle m_vectorStyle;
  int m_arrowCount;
  int m_palette;
  double m_scaleFactor;
  EParticleSizeType m_sizeType;
  CTqColorLegendOverlay* m_colorLegend;  // not owned
  int m_colorModel;
};
