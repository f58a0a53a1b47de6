// The particle overlays: the common base (one class of a particle data
// object), the instantaneous overlay (particles at the current time step as
// symbols or metafile pictures, coloured and sized by variables, annotated)
// and the track overlay (paths over the whole run, start to current, or a tail).
#pragma once

#include <list>
#include <vector>

#include "TqChart/foundation/TqParticleFilter.h"
#include "TqChart/foundation/TqPointPresentation.h"
#include "TqChart/foundation/TqSegmentPresentation.h"
#include "TqChart/frame/TqChart.h"
#include "TqChart/frame/TqEnhancedMetafile.h"
#include "TqChart/mapbase/TqZOverlay.h"
#include "TqChart/particles/TqParticleData.h"

class CTqUnitConverter;

// A class is chosen by position, ID or name, and the choice is kept only as the index
// m_selectedClass, so it has a meaning only together with the data object attached at the time.
// The current time step is not kept here: each derived overlay has its own, with its own
// SetCurrentTime and SetCurrentTimeStep, so code holding a pointer to this base must know the
// derived type to move an overlay in time.
class CTqParticleOverlay : public CTqZOverlay {
 public:
  CTqParticleOverlay() = default;
  // Copies share the data (never owned) and keep the selected class.
  CTqParticleOverlay(const CTqParticleOverlay&) = default;
  CTqParticleOverlay& operator=(const CTqParticleOverlay&) = default;
  ~CTqParticleOverlay() override = default;

  CString GetOverlayType() override;

  // Attaches data (not owned), clears the class selection; returns the previous data.
  virtual CTqParticleData* SetData(CTqParticleData* data);
  virtual CTqParticleData* GetData();
  virtual int SelectClassByNum(int position);
  virtual int GetSelectedClassNum();
  // An ID is not a position. The track storage numbers its classes from 1 in load order, so the
  // class with ID 1 sits at index 0 of its class list, and passing one number for the other picks
  // the neighbouring class.
  virtual int SelectClassByID(int classId);
  virtual int GetSelectedClassID();
  virtual int SelectClassByName(const CString& name);
  virtual CString GetSelectedClassName();
  virtual int GetVariableCount();
  virtual void SetVariableText(CTqParticleVariable::ETextType type, int variable, const CString& text);
  virtual CString GetVariableText(CTqParticleVariable::ETextType type, int variable);
  virtual long GetQtyItem(int variable);

 protected:
  // The selected class, or null.
  CTqParticleClass* SelectedClass() const;
  // floor((time - start) / step + 1e-6), at most the last time step.
  int TimeStepAt(const CTqDateTime& time) const;

  // The defaulted destructor leaves the object alone, so the data must outlive this overlay and
  // each copy made of it, as copies hold the same pointer.
  CTqParticleData* m_pData = nullptr;  // not owned
  // An index into the classes of m_pData; -1 stands for no selection, the state in which
  // SelectedClass gives null.
  int m_selectedClass = -1;
};

class CTqParticleInstantaneousOverlay : public CTqParticleOverlay {
 public:
  enum EParticleSymbolType : int { E_POINT_SYMBOL = 0, E_METAFILE = 1 };
  enum EParticleOrientationType : int { E_FIXED_ANGLE = 0, E_DIRECTION_OF_MOTION = 1, E_ANGLE_VARIABLE = 2 };
  enum ETimeStepType : int { E_CURRENT_TSTEP = 0, E_LAST_N_TSTEPS = 1, E_ALL_TSTEPS = 2 };
  enum EParticleSizeType : int { E_FIXED_SIZE = 0, E_SCALABLE = 1, E_SIZE_BY_VARIABLE = 2 };
  enum EAnnotationType : int { E_NO_ANNOTATION = 0, E_VALUES_ONLY = 1, E_LABEL_AND_VALUE = 2 };
  enum EAnnotationStyle : int { E_DOWNWARDS = 0, E_ALIGNED = 1 };
  enum EApplyParticleFilterTo : int { E_FILTER_NOTHING = 0, E_FILTER_ANNOTATIONS = 1, E_FILTER_ALL = 2 };

  // One piece of text to show beside a particle. The overlay keeps these by value in a vector, so
  // an object of a derived class is cut down to the fields below when it is added, despite the
  // virtual destructor.
  class CAnnotation {
   public:
    enum EKind : int { E_VALUE = 0, E_CLASS_NAME = 1, E_PARTICLE_ID = 2 };
    CAnnotation() = default;
    CAnnotation(const CString& label, int variable, int kind)
        : m_label(label), m_variable(variable), m_kind(kind) {}
    virtual ~CAnnotation() = default;
    CString m_first;  // not drawn
    CString m_label;
    int m_variable = 0;
    // Held as a plain int, as the constructor takes one, so the compiler does not keep it within
    // the values of EKind.
    int m_kind = E_VALUE;
  };

  CTqParticleInstantaneousOverlay();
  ~CTqParticleInstantaneousOverlay() override;

  void Draw(CDC* dc) override;
  CString GetOverlayType() override;
  double GetZMin() override;
  double GetZMax() override;

  virtual int SelectColorVariable(int n);
  virtual int GetSelectedColorVariable() { return m_colorVariable; }
  virtual CString GetSelectedColorVariableName() { return VariableName(m_colorVariable); }
  virtual int SelectSizeVariable(int n);
  virtual int GetSelectedSizeVariable() { return m_sizeVariable; }
  virtual CString GetSelectedSizeVariableName() { return VariableName(m_sizeVariable); }
  virtual int SelectAngleVariable(int n);
  virtual int GetSelectedAngleVariable() { return m_angleVariable; }
  virtual CString GetSelectedAngleVariableName() { return VariableName(m_angleVariable); }
  virtual CTqParticleVariable* GetVariable(int n);
  virtual int GetZVariableCount();
  virtual CString GetZVariableText(CTqParticleVariable::ETextType type, int i);
  // Variables 0 and 1 are the X and Y position, so a list of the remaining variables starts at
  // variable 2: index 0 is variable 2 and index 3 is variable 5.
  virtual int Index2VariableNo(int i) { return i + 2; }
  // Inverse of Index2VariableNo, without a range check: variable 5 gives 3, while the position
  // variables 0 and 1 give -2 and -1, which are no list indices.
  virtual int VariableNo2Index(int n) { return n - 2; }
  virtual void SetCurrentTime(const CTqDateTime& time);
  virtual int SetCurrentTimeStep(int t);
  virtual int GetCurrentTimeStep() { return m_currentTimeStep; }
  virtual void DrawUsingPalette(CDC* dc);
  virtual void DrawUsingSolidColor(CDC* dc);
  virtual void DrawUsingEMF(CDC* dc);
  virtual void DrawAnnotations(CDC* dc);
  virtual void DrawAnnotationsEMF(CDC* dc);

  // One overlay per class of the data, each with an auto-scaled rainbow
  // palette and titled by its class; the caller owns them.
  static void CreateOverlays(std::list<CTqOverlay*>& overlays, CTqParticleData* data);

  // The value is stored as passed, so IsPaletteEnabled answers with the same number; test it for
  // non-zero, not for 1.
  void EnablePalette(int on) { m_paletteEnabled = on; }
  int IsPaletteEnabled() const { return m_paletteEnabled; }
  // Like the other inline setters, this only stores the setting. It neither checks it nor redraws,
  // so the caller must have the chart drawn again to see the change.
  void SetSizeType(EParticleSizeType type) { m_sizeType = type; }
  EParticleSizeType GetSizeType() const { return m_sizeType; }
  void SetScaleFactor(double factor) { m_scaleFactor = factor; }
  double GetScaleFactor() const { return m_scaleFactor; }
  // Points at the overlay's own member: edits through it act on this overlay at once, the caller
  // must not delete it, and it is valid only while the overlay lives.
  CTqPointPresentation* GetParticleStyle() { return &m_particleStyle; }
  void SetParticleSymbolType(EParticleSymbolType type);
  EParticleSymbolType GetParticleSymbolType() const { return m_symbolType; }
  void SetEnhancedMetafileProperties(const CString& file, CTqEnhancedMetafile::EAlignType align, float pivotX,
                                     float pivotY);
  void GetEnhancedMetafileProperties(CString& file, CTqEnhancedMetafile::EAlignType& align, float& pivotX,
                                     float& pivotY) const;
  void SetEnhancedMetafileOrientation(EParticleOrientationType type, double angle);
  void GetEnhancedMetafileOrientation(EParticleOrientationType& type, double& angle) const;
  void SetTimeStepsDisplayed(ETimeStepType type, int n);
  void GetTimeStepsDisplayed(ETimeStepType& type, int& n) const;
  void SetAnnotationParameters(EAnnotationType type, int showUnits, EAnnotationStyle style,
                               CTqChart::ETextListVAlignType align, unsigned long textColor);
  void GetAnnotationParameters(EAnnotationType& type, int& showUnits, EAnnotationStyle& style,
                               CTqChart::ETextListVAlignType& align, unsigned long& textColor) const;
  void SetAnnotations(const std::vector<CAnnotation>& annotations);
  // Replaces whatever the caller's vector held with a copy, so later edits there reach the overlay
  // only through SetAnnotations.
  void GetAnnotations(std::vector<CAnnotation>& annotations) const { annotations = m_annotations; }
  void SetFilter(const CTqParticleFilter& filter, EApplyParticleFilterTo target);
  void GetFilter(CTqParticleFilter& filter, EApplyParticleFilterTo& target) const;

 protected:
  // The three routines for a single step get the step as an argument and do not rely on
  // m_currentTimeStep, because ETimeStepType lets one drawing cover several steps.
  virtual void DrawUsingPaletteTStep(CDC* dc, int timeStep, const CTqParticleFilter* filter);
  virtual void DrawUsingSolidColorTStep(CDC* dc, int timeStep, const CTqParticleFilter* filter);
  virtual void DrawUsingEMFTStep(CDC* dc, int timeStep, const CTqParticleFilter* filter);
  double GetParticleAngle(const CTqParticle* particle, int timeStep, const CTqUnitConverter& converter);

 private:
  CString VariableName(int n);
  // The time steps drawn: [first, last], none when last < first.
  void TimeStepRange(int& first, int& last) const;
  void DrawSymbols(CDC* dc, int timeStep, const CTqParticleFilter* filter, bool palette);
  // Symbol size in device units for size types 1 and 2 (s: the size value).
  int SizeInPixels(double s) const;
  // The annotation lines of a particle at the current time step, each after prefix.
  std::list<CString> AnnotationLines(const CTqParticleClass& cls, const CTqParticle& particle,
                                     const CString& prefix) const;
  bool FilterAllows(const CTqParticle& particle, int ordinal, int timeStep, bool annotation) const;

  // The colour, size and angle variables start at 2, the first one after X and Y. The track
  // storage refuses a class with fewer than 3 variables, so this default exists in each class it
  // loads.
  int m_colorVariable = 2;
  int m_sizeVariable = 2;
  int m_angleVariable = 2;
  // Time steps count from 0, so -1 lies outside the data and marks that none has been set yet.
  int m_currentTimeStep = -1;
  EParticleSymbolType m_symbolType = E_POINT_SYMBOL;
  CTqPointPresentation m_particleStyle;
  int m_paletteEnabled = 1;
  CTqEnhancedMetafile m_metafile;
  EParticleOrientationType m_orientation = E_FIXED_ANGLE;
  double m_orientationAngle = 0.0;
  ETimeStepType m_timeStepType = E_CURRENT_TSTEP;
  // Has a usable value from the start, although the initial m_timeStepType, E_CURRENT_TSTEP, asks
  // for one step only.
  int m_timeStepCount = 10;
  double m_scaleFactor = 1.0;
  EParticleSizeType m_sizeType = E_FIXED_SIZE;
  EAnnotationType m_annotationType = E_NO_ANNOTATION;
  int m_showUnits = 1;
  EAnnotationStyle m_annotationStyle = E_ALIGNED;
  CTqChart::ETextListVAlignType m_textListAlign = CTqChart::E_TEXTLIST_CENTER;
  unsigned long m_textColor = 0;
  std::vector<CAnnotation> m_annotations;
  // Runs parallel to m_annotations: entry i belongs to annotation i. Whoever changes one list must
  // bring the other in line, or a unit would appear with the wrong value.
  std::vector<CString> m_unitTexts;  // one per annotation
  EApplyParticleFilterTo m_filterTarget = E_FILTER_NOTHING;
  CTqParticleFilter m_filter;
};

// Draws lines through time where the instantaneous overlay draws particles at chosen steps. The
// two share only the data and class selection of the base; time step, style and range are
// separate, so a chart showing both must set the time on each.
class CTqParticleTrackOverlay : public CTqParticleOverlay {
 public:
  enum ETrackLength : int { E_TOTAL = 0, E_START_TO_CURRENT_TSTEP = 1, E_CURRENT_TSTEP_WITH_TAIL = 2 };

  CTqParticleTrackOverlay();
  ~CTqParticleTrackOverlay() override = default;

  void Draw(CDC* dc) override;
  CString GetOverlayType() override;
  virtual void SetCurrentTime(const CTqDateTime& time);
  virtual int SetCurrentTimeStep(int t);
  virtual int GetCurrentTimeStep() { return m_currentTimeStep; }

  static void CreateOverlays(std::list<CTqOverlay*>& overlays, CTqParticleData* data);

  // The tail is taken only when above 0.
  void SetTrackLength(ETrackLength length, int tail);
  void GetTrackLength(ETrackLength& length, int& tail) const;
  // Points at the overlay's own member, so edits act directly on this overlay and the pointer must
  // not be deleted or kept beyond the overlay's life.
  CTqSegmentPresentation* GetTrackStyle() { return &m_trackStyle; }
  // The time steps drawn for the present settings.
  void GetTimeStepRange(int& first, int& last) const;

 private:
  // -1 until a time or time step is set, as in the instantaneous overlay.
  int m_currentTimeStep = -1;
  CTqSegmentPresentation m_trackStyle;
  ETrackLength m_trackLength = E_CURRENT_TSTEP_WITH_TAIL;
  // Starts at 10 to go with the default track length, which is the one with a tail.
  int m_tail = 10;
};
