/*
 * Draws one class of a chart's particle data, either as point symbols or metafile pictures at
 * chosen time steps, with optional annotations, or as tracks through time. The base overlay holds
 * the data and the position of the selected class, and the drawing code reaches its particles
 * through that selection, doing nothing without one. Data must be set before a class is selected,
 * because setting it clears the selection. Drawing turns the time settings into a range of steps
 * and goes over the particles of the class; the symbol and annotation code leaves out those
 * without coordinates or colour value and applies the filter. Drawing passes may nest, and device
 * context settings are put back at the end.
 */
#include "TqChart/particles/TqParticleOverlay.h"

#include <algorithm>
#include <cmath>

#include "TqChart/mapbase/TqUnitConverter.h"
#include "TqChart/particles/TqParticleStorage.h"
#include "suite/qty/qty.h"

namespace {

// A drawing pass of the data's storage for the length of a drawing call: a
// time step that cannot be read is drawn without its particles and told once
// the outermost call ends, instead of the library's error leaving the call.
class CDrawingPass {
 public:
  // The storage pointer is taken once, so the pass that begins here ends on the same storage.
  // Without data or storage the object does nothing.
  explicit CDrawingPass(const CTqParticleData* data) : m_pStorage(data ? data->GetStorage() : nullptr) {
    if (m_pStorage) m_pStorage->BeginDrawing();
  }
  // A copy would end the same pass a second time.
  CDrawingPass(const CDrawingPass&) = delete;
  CDrawingPass& operator=(const CDrawingPass&) = delete;
  ~CDrawingPass() {
    try {
      if (m_pStorage) m_pStorage->EndDrawing();
    } catch (...) {
      // A host's message box that fails must not end the drawing program.
    }
  }

 private:
  CTqParticleStorage* m_pStorage;
};

}  // namespace

// ---- base ----

CString CTqParticleOverlay::GetOverlayType() { return "Particle Overlay"; }

// Hands back the previous data without deleting it. The selection is cleared because a class
// position means nothing in other data; until a class is selected again, the variable count is 0
// and the drawing routines return early.
CTqParticleData* CTqParticleOverlay::SetData(CTqParticleData* data) {
  CTqParticleData* previous = m_pData;
  m_pData = data;
  m_selectedClass = -1;
  SetDataValid(data ? 1 : 0);
  return previous;
}

CTqParticleData* CTqParticleOverlay::GetData() { return m_pData; }

// The position is tested again at each use, not just when it was selected: the data can be emptied
// or read anew in between, and a stale position then gives null instead of an access past the
// list. Positions count from 0 here and from 1 in GetParticleClass, hence the + 1.
CTqParticleClass* CTqParticleOverlay::SelectedClass() const {
  if (!m_pData || m_selectedClass < 0 || m_selectedClass >= m_pData->GetParticleClassCount()) return nullptr;
  return m_pData->GetParticleClass(m_selectedClass + 1);
}

// The position counts from 0. A refused position answers 0 and keeps the former selection.
int CTqParticleOverlay::SelectClassByNum(int position) {
  if (!m_pData || position < 0 || position >= m_pData->GetParticleClassCount()) return 0;
  m_selectedClass = position;
  return 1;
}

int CTqParticleOverlay::GetSelectedClassNum() { return m_selectedClass; }

// The loop does not stop at a match, so with duplicate ids the last class wins: ids 4, 7, 4 and a
// search for 4 select position 2. When nothing matches, the former selection stays.
int CTqParticleOverlay::SelectClassByID(int classId) {
  if (!m_pData) return 0;
  int found = -1;
  for (int i = 0; i < m_pData->GetParticleClassCount(); ++i)
    if (m_pData->GetParticleClass(i + 1)->GetClassID() == classId) found = i;
  if (found < 0) return 0;
  m_selectedClass = found;
  return 1;
}

int CTqParticleOverlay::GetSelectedClassID() {
  const CTqParticleClass* c = SelectedClass();
  return c ? c->GetClassID() : -1;
}

// As with ids, the last of several classes with the same name is selected, and an unknown name
// changes nothing.
int CTqParticleOverlay::SelectClassByName(const CString& name) {
  if (!m_pData) return 0;
  int found = -1;
  for (int i = 0; i < m_pData->GetParticleClassCount(); ++i)
    if (m_pData->GetParticleClass(i + 1)->GetName() == name) found = i;
  if (found < 0) return 0;
  m_selectedClass = found;
  return 1;
}

CString CTqParticleOverlay::GetSelectedClassName() {
  const CTqParticleClass* c = SelectedClass();
  return c ? c->GetName() : CString();
}

// The 0 without a class also makes the variable selectors of the instantaneous overlay refuse
// every number.
int CTqParticleOverlay::GetVariableCount() {
  const CTqParticleClass* c = SelectedClass();
  return c ? c->GetVariableCount() : 0;
}

// Changes the variable in the data itself, so other overlays on the same data see the new text
// too. A number outside the class is ignored.
void CTqParticleOverlay::SetVariableText(CTqParticleVariable::ETextType type, int variable,
                                         const CString& text) {
  const CTqParticleClass* c = SelectedClass();
  if (c && variable >= 0 && variable < c->GetVariableCount()) c->GetVariable(variable)->SetText(type, text);
}

CString CTqParticleOverlay::GetVariableText(CTqParticleVariable::ETextType type, int variable) {
  const CTqParticleClass* c = SelectedClass();
  if (!c || variable < 0 || variable >= c->GetVariableCount()) return CString();
  return c->GetVariable(variable)->GetText(type);
}

long CTqParticleOverlay::GetQtyItem(int variable) {
  const CTqParticleClass* c = SelectedClass();
  // 999 is also the item a new variable starts with, so callers treat a missing variable like one
  // without a quantity.
  if (!c || variable < 0 || variable >= c->GetVariableCount()) return 999;
  return c->GetVariable(variable)->GetQtyItem();
}

// Gives the last step that began at or before the time; m_pData must be set, which the callers
// test. With steps of 3600 seconds, a time 1.5 hours after the start gives 5400 / 3600 = 1.5,
// hence step 1. Times before the start give -1 and times after the end give the last step.
int CTqParticleOverlay::TimeStepAt(const CTqDateTime& time) const {
  const double step = m_pData->GetTimeStepSize();
  // Written as a negated comparison so that a NaN step size is caught along with zero and negative
  // ones before the division.
  if (!(step > 0.0)) return 0;
  // The span between the dates, not between their day numbers: before 30
  // December 1899 a day number counts its days back and its time forward.
  const double days = static_cast<double>(time - m_pData->GetStartTime());
  // The small addition keeps a time that falls exactly on a step from slipping to the one before:
  // a quotient of 2.9999999999 from rounding becomes 3.
  const double t = std::floor(days * 86400.0 / step + 1e-6);
  // The limits are applied while the number is still a double, because converting one outside the
  // range of int is undefined. With no time steps the last one is -1, and so is the result.
  const double last = m_pData->GetTimeStepCount() - 1;
  return static_cast<int>(std::max(std::min(t, last), -1.0));
}

// ---- instantaneous ----

CTqParticleInstantaneousOverlay::CTqParticleInstantaneousOverlay()
    : m_particleStyle(CTqChartDef::E_SQUARE, 0.8f, CTqPointPresentation::EPointStyle(2),
                      "Particle Instantaneous", "", 0, 1) {}

CTqParticleInstantaneousOverlay::~CTqParticleInstantaneousOverlay() = default;

CString CTqParticleInstantaneousOverlay::GetOverlayType() { return "Particle Instantaneous Overlay"; }

// The delete value tells the caller that there is no range, either because no class is selected or
// because the colour variable does not exist in it.
double CTqParticleInstantaneousOverlay::GetZMin() {
  const CTqParticleClass* c = SelectedClass();
  if (!c || m_colorVariable < 0 || m_colorVariable >= c->GetVariableCount())
    return CTqParticle::GetDeleteValue();
  return c->GetVariable(m_colorVariable)->GetMin();
}

double CTqParticleInstantaneousOverlay::GetZMax() {
  const CTqParticleClass* c = SelectedClass();
  if (!c || m_colorVariable < 0 || m_colorVariable >= c->GetVariableCount())
    return CTqParticle::GetDeleteValue();
  return c->GetVariable(m_colorVariable)->GetMax();
}

// Needs a selected class. The number is kept when another class is selected later, which is why
// the drawing routines compare it with the variable count of the class again.
int CTqParticleInstantaneousOverlay::SelectColorVariable(int n) {
  if (n < 0 || n >= GetVariableCount()) return 0;
  m_colorVariable = n;
  return 1;
}

int CTqParticleInstantaneousOverlay::SelectSizeVariable(int n) {
  if (n < 0 || n >= GetVariableCount()) return 0;
  m_sizeVariable = n;
  return 1;
}

int CTqParticleInstantaneousOverlay::SelectAngleVariable(int n) {
  if (n < 0 || n >= GetVariableCount()) return 0;
  m_angleVariable = n;
  return 1;
}

CString CTqParticleInstantaneousOverlay::VariableName(int n) {
  return GetVariableText(CTqParticleVariable::E_TEXT_NAME, n);
}

// The pointer leads into the array owned by the class, so it must not be deleted, nor kept once
// the data is emptied.
CTqParticleVariable* CTqParticleInstantaneousOverlay::GetVariable(int n) {
  const CTqParticleClass* c = SelectedClass();
  if (!c || n < 0 || n >= c->GetVariableCount()) return nullptr;
  return c->GetVariable(n);
}

// The Z variables are those after the first two. A class with 5 variables answers 3, and i = 0 in
// GetZVariableText is variable 2. A result of 0 or less means there is none.
int CTqParticleInstantaneousOverlay::GetZVariableCount() { return GetVariableCount() - 2; }

CString CTqParticleInstantaneousOverlay::GetZVariableText(CTqParticleVariable::ETextType type, int i) {
  return GetVariableText(type, i + 2);
}

// A time before the start sets the step to -1, for which TimeStepRange gives an empty range unless
// all steps are shown. Without data the step is left alone.
void CTqParticleInstantaneousOverlay::SetCurrentTime(const CTqDateTime& time) {
  if (m_pData) m_currentTimeStep = TimeStepAt(time);
}

int CTqParticleInstantaneousOverlay::SetCurrentTimeStep(int t) {
  // Steps past the end are refused and the former step stays. A negative step is accepted and
  // means that there is no current step.
  if (!m_pData || t >= m_pData->GetTimeStepCount()) return 0;
  m_currentTimeStep = t;
  return 1;
}

void CTqParticleInstantaneousOverlay::SetParticleSymbolType(EParticleSymbolType type) {
  m_symbolType = type;
  // The picture is needed for the metafile type alone, so it is released on a change to another
  // type and has to be read again afterwards.
  if (type != E_METAFILE) m_metafile.Free();
}

void CTqParticleInstantaneousOverlay::SetEnhancedMetafileProperties(const CString& file,
                                                                    CTqEnhancedMetafile::EAlignType align,
                                                                    float pivotX, float pivotY) {
  // The symbol type has to be set to E_METAFILE first; otherwise the call has no effect.
  if (m_symbolType != E_METAFILE) return;
  m_metafile.Read(file);
  m_metafile.SetAlignment(align, pivotX, pivotY);
}

void CTqParticleInstantaneousOverlay::GetEnhancedMetafileProperties(CString& file,
                                                                    CTqEnhancedMetafile::EAlignType& align,
                                                                    float& pivotX, float& pivotY) const {
  file = m_metafile.GetFileName();
  align = m_metafile.GetAlignment();
  m_metafile.GetPivotPoint(pivotX, pivotY);
}

void CTqParticleInstantaneousOverlay::SetEnhancedMetafileOrientation(EParticleOrientationType type,
                                                                     double angle) {
  m_orientation = type;
  m_orientationAngle = angle;
}

void CTqParticleInstantaneousOverlay::GetEnhancedMetafileOrientation(EParticleOrientationType& type,
                                                                     double& angle) const {
  type = m_orientation;
  angle = m_orientationAngle;
}

void CTqParticleInstantaneousOverlay::SetTimeStepsDisplayed(ETimeStepType type, int n) {
  m_timeStepType = type;
  // A count of 0 or less keeps the former count, while the type is taken in either case.
  if (n > 0) m_timeStepCount = n;
}

void CTqParticleInstantaneousOverlay::GetTimeStepsDisplayed(ETimeStepType& type, int& n) const {
  type = m_timeStepType;
  n = m_timeStepCount;
}

void CTqParticleInstantaneousOverlay::SetAnnotationParameters(EAnnotationType type, int showUnits,
                                                              EAnnotationStyle style,
                                                              CTqChart::ETextListVAlignType align,
                                                              unsigned long textColor) {
  m_annotationType = type;
  m_showUnits = showUnits;
  m_annotationStyle = style;
  m_textListAlign = align;
  m_textColor = textColor;
}

void CTqParticleInstantaneousOverlay::GetAnnotationParameters(EAnnotationType& type, int& showUnits,
                                                              EAnnotationStyle& style,
                                                              CTqChart::ETextListVAlignType& align,
                                                              unsigned long& textColor) const {
  type = m_annotationType;
  showUnits = m_showUnits;
  style = m_annotationStyle;
  align = m_textListAlign;
  textColor = m_textColor;
}

// The unit texts are worked out here and kept, so the class and the unit conversion of the data
// should be settled before the call. After a change of either, this has to be called again, or the
// annotations go on showing the earlier units.
void CTqParticleInstantaneousOverlay::SetAnnotations(const std::vector<CAnnotation>& annotations) {
  m_annotations = annotations;
  // One unit text per annotation, so that the drawing never reads past them.
  m_unitTexts.assign(m_annotations.size(), CString());
  for (size_t i = 0; i < m_annotations.size(); ++i) {
    const CAnnotation& a = m_annotations[i];
    if (a.m_kind != CAnnotation::E_VALUE) continue;
    const CTqParticleVariable* v = GetVariable(a.m_variable);
    if (!v) continue;
    // The text must name the unit the values are shown in: the user unit when the data converts,
    // the variable's own unit when it does not.
    const long unit = m_pData && m_pData->GetUBGConversion() ? v->GetQtyUserUnit() : v->GetQtyUnit();
    const char* text = nullptr;
    qtyGetUnitAbbreviation(static_cast<int>(unit), &text);
    m_unitTexts[i] = text ? text : "";
  }
}

void CTqParticleInstantaneousOverlay::SetFilter(const CTqParticleFilter& filter,
                                                EApplyParticleFilterTo target) {
  // Assignment clones the sub-filters, so later changes to the caller's filter do not reach the
  // overlay.
  m_filter = filter;
  m_filterTarget = target;
}

void CTqParticleInstantaneousOverlay::GetFilter(CTqParticleFilter& filter,
                                                EApplyParticleFilterTo& target) const {
  filter = m_filter;
  target = m_filterTarget;
}

// Appends one new overlay per class to the list; nothing here deletes them, so they pass to the
// owner of the list. Null data appends nothing.
void CTqParticleInstantaneousOverlay::CreateOverlays(std::list<CTqOverlay*>& overlays,
                                                     CTqParticleData* data) {
  if (!data) return;
  for (int i = 0; i < data->GetParticleClassCount(); ++i) {
    CTqParticleInstantaneousOverlay* overlay = new CTqParticleInstantaneousOverlay();
    overlay->SetData(data);
    overlay->SetDataValid(1);
    // Has to follow SetData, which clears the selection, and to precede the palette, since GetZMin
    // and GetZMax can give the range of the class once it is selected.
    overlay->SelectClassByNum(i);
    overlay->CreateAutoScaledRainbowPalette();
    overlays.push_back(overlay);
    overlay->SetOverlayTitle(data->GetParticleClass(i + 1)->GetName());
  }
}

void CTqParticleInstantaneousOverlay::Draw(CDC* dc) {
  // The routines below open passes of their own, because they can also run outside Draw. This one
  // encloses them, so an unreadable step is reported once after symbols and annotations.
  const CDrawingPass pass(m_pData);
  // GetParticleAngle turns directions of motion into the mapping in force, so it is set before the
  // symbols are drawn and put back at the end for the rest of the chart.
  const CTqChart::EAngleMappingType mapping = SetAngleMapping(CTqChart::E_NORTH_CLOCKWISE);
  if (m_symbolType == E_POINT_SYMBOL) {
    if (m_paletteEnabled)
      DrawUsingPalette(dc);
    else
      DrawUsingSolidColor(dc);
    if (m_annotationType != E_NO_ANNOTATION) DrawAnnotations(dc);
  } else if (m_symbolType == E_METAFILE) {
    DrawUsingEMF(dc);
    if (m_annotationType != E_NO_ANNOTATION) DrawAnnotationsEMF(dc);
  }
  SetAngleMapping(mapping);
}

// Starts from 0 to -1, an empty range that the loops of the callers run through without drawing;
// it remains so without data or without a current step.
void CTqParticleInstantaneousOverlay::TimeStepRange(int& first, int& last) const {
  first = 0;
  last = -1;
  if (!m_pData) return;
  switch (m_timeStepType) {
    case E_CURRENT_TSTEP:
      if (m_currentTimeStep >= 0) first = last = m_currentTimeStep;
      break;
    case E_LAST_N_TSTEPS:
      if (m_currentTimeStep >= 0) {
        last = m_currentTimeStep;
        // The current step counts as one of the N: step 5 with a count of 3 gives 3 to 5. Near the
        // start the range is cut short, so step 1 gives 0 to 1.
        first = std::max(0, m_currentTimeStep - m_timeStepCount + 1);
      }
      break;
    case E_ALL_TSTEPS:
      last = m_pData->GetTimeStepCount() - 1;
      break;
    default:
      break;
  }
}

// Steps are drawn in ascending order, so the symbols of later ones lie on top. The filter is
// handed on in either case; DrawSymbols decides from the filter target whether it counts.
void CTqParticleInstantaneousOverlay::DrawUsingPalette(CDC* dc) {
  const CDrawingPass pass(m_pData);
  int first, last;
  TimeStepRange(first, last);
  for (int t = first; t <= last; ++t) DrawUsingPaletteTStep(dc, t, &m_filter);
}

void CTqParticleInstantaneousOverlay::DrawUsingSolidColor(CDC* dc) {
  const CDrawingPass pass(m_pData);
  int first, last;
  TimeStepRange(first, last);
  for (int t = first; t <= last; ++t) DrawUsingSolidColorTStep(dc, t, &m_filter);
}

void CTqParticleInstantaneousOverlay::DrawUsingEMF(CDC* dc) {
  const CDrawingPass pass(m_pData);
  int first, last;
  TimeStepRange(first, last);
  for (int t = first; t <= last; ++t) DrawUsingEMFTStep(dc, t, &m_filter);
}

// The filter may be null, which draws the particles unfiltered.
void CTqParticleInstantaneousOverlay::DrawUsingPaletteTStep(CDC* dc, int timeStep,
                                                            const CTqParticleFilter* filter) {
  const CDrawingPass pass(m_pData);
  DrawSymbols(dc, timeStep, filter, true);
}

void CTqParticleInstantaneousOverlay::DrawUsingSolidColorTStep(CDC* dc, int timeStep,
                                                               const CTqParticleFilter* filter) {
  const CDrawingPass pass(m_pData);
  DrawSymbols(dc, timeStep, filter, false);
}

// Tells whether a particle may be shown. A filter meant for annotations holds back the annotation
// and leaves the symbol; when the target does not apply, the particle is allowed without
// evaluating the filter.
bool CTqParticleInstantaneousOverlay::FilterAllows(const CTqParticle& particle, int ordinal, int timeStep,
                                                   bool annotation) const {
  const bool applies =
      m_filterTarget == E_FILTER_ALL || (annotation && m_filterTarget == E_FILTER_ANNOTATIONS);
  return !applies || m_filter.Passed(particle, ordinal, timeStep);
}

int CTqParticleInstantaneousOverlay::SizeInPixels(double s) const {
  // Sizes are divided by the grid spacing to match local coordinates: a size of 50 with a spacing
  // of 25 becomes 2 world units before it is turned into pixels. A spacing of 0, or no data,
  // counts as 1 to avoid the division by zero.
  const double dx = m_pData && m_pData->GetDx() != 0.0 ? m_pData->GetDx() : 1.0;
  return static_cast<int>(WorldToPixels(s / dx, 0) * m_scaleFactor);
}

// Shared by the palette and the solid colour drawing; they differ just in whether a brush is
// chosen from the colour value.
void CTqParticleInstantaneousOverlay::DrawSymbols(CDC* dc, int timeStep, const CTqParticleFilter* filter,
                                                  bool palette) {
  const CTqParticleClass* cls = SelectedClass();
  if (!cls || timeStep < 0) return;
  const int variables = cls->GetVariableCount();
  // These tests stand before the first change to the device context, so returning here needs no
  // restoring.
  if (m_colorVariable >= variables || m_sizeVariable >= variables) return;
  PreRender();
  SPointStyle* style = SelectPointStyle(dc, &m_particleStyle);
  SetClippingToView(dc);
  // Without palette brushes the symbols keep the brush of the point style, even if a palette was
  // asked for.
  const bool brushes = palette && m_pBrushes;
  CBrush* oldBrush = nullptr;
  int current = -1;
  const double none = CTqParticle::GetDeleteValue();
  const CTqChartDef::EPointType type = m_particleStyle.GetPointType();
  const float sizeMm = m_particleStyle.GetSizeIn_mm();
  int ordinal = 0;
  for (const CTqParticle* particle : cls->GetParticleVector()) {
    // Counted before a particle can be skipped, so the ordinal is its place in the class, from 1.
    // Frequency filters therefore pick the same particles at each step, whatever values are
    // missing.
    ++ordinal;
    double x, y;
    if (!particle->GetCoordinates(timeStep, x, y)) continue;
    const double c = (*particle)(timeStep, m_colorVariable);
    // A particle without a colour value is left out in solid colour too, so switching the palette
    // does not change which particles appear.
    if (c == none) continue;
    const double s = m_sizeType == E_SIZE_BY_VARIABLE ? (*particle)(timeStep, m_sizeVariable) : 0.0;
    if (brushes) {
      // Limits the index to the brush array, which must hold m_nColors + 2 brushes: with 10
      // colours an index of 14 becomes 11.
      const int index = std::clamp(GetColorIndex(static_cast<float>(c)), 0, m_nColors + 1);
      // A brush is selected again just when the colour changes, which saves calls for runs of
      // particles of one colour.
      if (index != current) {
        CBrush* previous = dc->SelectObject(&m_pBrushes[index]);
        // The first selection gives back the brush that was there before the palette; later ones
        // give back palette brushes, which must not be kept for restoring.
        if (current < 0) oldBrush = previous;
        current = index;
      }
    }
    if (filter && m_filterTarget == E_FILTER_ALL && !filter->Passed(*particle, ordinal, timeStep)) continue;
    switch (m_sizeType) {
      case E_FIXED_SIZE:
        DrawPoint(dc, x, y, sizeMm, type, 1);
        break;
      case E_SCALABLE:
        DrawPoint(dc, x, y, SizeInPixels(1.0), type, 1);
        break;
      case E_SIZE_BY_VARIABLE:
        // A missing size drops the symbol in this mode alone, since s is not used in the others.
        if (s != none) DrawPoint(dc, x, y, SizeInPixels(s), type, 1);
        break;
      default:
        break;
    }
  }
  // Restored in the reverse of the set-up order, brush first, so that RestorePointStyle finds what
  // SelectPointStyle left and no palette brush stays selected.
  if (oldBrush) dc->SelectObject(oldBrush);
  RestoreClipping(dc);
  RestorePointStyle(dc, style);
}

void CTqParticleInstantaneousOverlay::DrawUsingEMFTStep(CDC* dc, int timeStep,
                                                        const CTqParticleFilter* filter) {
  const CDrawingPass pass(m_pData);
  const CTqParticleClass* cls = SelectedClass();
  // Without a loaded picture there is nothing to draw, so the metafile must have been read
  // beforehand.
  if (!cls || timeStep < 0 || !static_cast<HENHMETAFILE>(m_metafile)) return;
  const int variables = cls->GetVariableCount();
  if (m_colorVariable >= variables || m_sizeVariable >= variables) return;
  const CTqParticleVariable* angle =
      m_angleVariable >= 0 && m_angleVariable < variables ? cls->GetVariable(m_angleVariable) : nullptr;
  // Built once for the whole step. If the angle variable does not exist in this class, both units
  // are 2401 and the converter leads from a unit to itself.
  const CTqUnitConverter converter(angle ? angle->GetQtyUserUnit() : 2401, 2401);
  PreRender();
  SetClippingToView(dc);
  const double none = CTqParticle::GetDeleteValue();
  int ordinal = 0;
  for (const CTqParticle* particle : cls->GetParticleVector()) {
    // Counts skipped particles as well, as in DrawSymbols, so a filter chooses the same particles
    // for both symbol types.
    ++ordinal;
    double x, y;
    if (!particle->GetCoordinates(timeStep, x, y)) continue;
    if ((*particle)(timeStep, m_colorVariable) == none) continue;
    if (filter && m_filterTarget == E_FILTER_ALL && !filter->Passed(*particle, ordinal, timeStep)) continue;
    const double a = GetParticleAngle(particle, timeStep, converter);
    switch (m_sizeType) {
      case E_FIXED_SIZE:
        DrawEnhancedMetafile(dc, x, y, a, m_particleStyle.GetSizeIn_mm(), &m_metafile, 1);
        break;
      case E_SCALABLE:
        DrawEnhancedMetafile(dc, x, y, a, SizeInPixels(1.0), &m_metafile, 1);
        break;
      case E_SIZE_BY_VARIABLE: {
        const double s = (*particle)(timeStep, m_sizeVariable);
        if (s != none) DrawEnhancedMetafile(dc, x, y, a, SizeInPixels(s), &m_metafile, 1);
        break;
      }
      default:
        break;
    }
  }
  RestoreClipping(dc);
}

// Gives the rotation of the picture in the angle mapping in force; the orientation angle is added
// in the first two modes and stands alone in the others. For the direction of motion the particle
// must have coordinates at step t, which the caller has tested.
double CTqParticleInstantaneousOverlay::GetParticleAngle(const CTqParticle* particle, int t,
                                                         const CTqUnitConverter& converter) {
  switch (m_orientation) {
    case E_DIRECTION_OF_MOTION: {
      const int count = m_pData ? m_pData->GetTimeStepCount() : 0;
      // A single time step shows no motion, so the fixed angle is used.
      if (count <= 1) return m_orientationAngle;
      double lx, ly, tx, ty;
      // The direction runs from the step before to the step after, which smooths it around t. At
      // the last step the position at t takes the place of the later one.
      const int lead = t + 1 < count ? t + 1 : t;
      // A missing neighbour is replaced by the position at t, so the direction comes from the
      // other half of the path. If both are missing, the two points coincide and atan2(0, 0) gives
      // 0.
      if (!particle->GetCoordinates(lead, lx, ly)) particle->GetCoordinates(t, lx, ly);
      // Step 0 has no predecessor and uses its own position. A move from (0, 0) to (0, 10) gives
      // 90 degrees, counted counter-clockwise from the x axis before the mapping.
      if (t == 0 || !particle->GetCoordinates(t - 1, tx, ty)) particle->GetCoordinates(t, tx, ty);
      const double degrees = std::atan2(ly - ty, lx - tx) * (180.0 / 3.141592653589793);
      return CartesianAngleToCurrentMapping(degrees) + m_orientationAngle;
    }
    case E_ANGLE_VARIABLE: {
      double value = (*particle)(t, m_angleVariable);
      converter.Convert(value);
      return value + m_orientationAngle;
    }
    default:
      return m_orientationAngle;
  }
}

// Builds one text line per annotation, in their order, with the prefix of blanks in front that
// moves the text clear of the symbol. Values are those of the current time step. With label and
// units shown, a label T, value 12.5 and unit C give "T = 12.500000 [C]".
std::list<CString> CTqParticleInstantaneousOverlay::AnnotationLines(const CTqParticleClass& cls,
                                                                    const CTqParticle& particle,
                                                                    const CString& prefix) const {
  std::list<CString> lines;
  const bool labelled = m_annotationType == E_LABEL_AND_VALUE;
  for (size_t i = 0; i < m_annotations.size(); ++i) {
    const CAnnotation& a = m_annotations[i];
    const char* label = a.m_label;
    const char* unit = i < m_unitTexts.size() ? static_cast<const char*>(m_unitTexts[i]) : "";
    CString text;
    switch (a.m_kind) {
      case CAnnotation::E_VALUE: {
        // Goes on with the next annotation, so a variable that this class lacks leaves no empty
        // line in the list.
        if (a.m_variable < 0 || a.m_variable >= cls.GetVariableCount()) continue;
        const double v = particle(m_currentTimeStep, a.m_variable);
        if (labelled)
          m_showUnits ? text.Format("%s = %lf [%s]", label, v, unit) : text.Format("%s = %lf", label, v);
        else
          m_showUnits ? text.Format("%lf [%s]", v, unit) : text.Format("%lf", v);
        break;
      }
      case CAnnotation::E_CLASS_NAME:
        labelled ? text.Format("%s = %s", label, static_cast<const char*>(cls.GetName()))
                 : text.Format("%s", static_cast<const char*>(cls.GetName()));
        break;
      case CAnnotation::E_PARTICLE_ID:
        labelled ? text.Format("%s = %d", label, particle.GetParticleID())
                 : text.Format("%d", particle.GetParticleID());
        break;
      default:
        continue;
    }
    lines.push_back(prefix + text);
  }
  return lines;
}

// Annotates the current time step alone, even when symbols of several steps are displayed, and
// draws nothing without a current step.
void CTqParticleInstantaneousOverlay::DrawAnnotations(CDC* dc) {
  const CDrawingPass pass(m_pData);
  const CTqParticleClass* cls = SelectedClass();
  if (!cls || m_currentTimeStep < 0 || m_colorVariable >= cls->GetVariableCount()) return;
  PreRender();
  SetClippingToView(dc);
  // The former text settings are kept here and given back at the end, because the device context
  // is shared with the rest of the chart.
  const UINT oldAlign = dc->SetTextAlign(0);
  const int oldBk = dc->SetBkMode(TRANSPARENT);
  const COLORREF oldColor = dc->SetTextColor(static_cast<COLORREF>(m_textColor));
  const CTqChart::ETextListVAlignType oldVAlign = SetTextListVAlignType(m_textListAlign);
  CalculateFontHeight(dc);
  // The right edge of the symbol at unit size; multiplied by the real size it gives the distance
  // from the particle to where the text may begin.
  const double right = GetPointBoundingRect(m_particleStyle.GetPointType()).x1;
  const double none = CTqParticle::GetDeleteValue();
  const int t = m_currentTimeStep;
  CString fixedBlanks;
  // For these two modes the width is the same for the whole class, so the blanks are measured
  // once. A size of 4 mm with a right edge at 0.5 needs blanks for 2 mm.
  if (m_sizeType == E_FIXED_SIZE)
    fixedBlanks = mm2WhiteSpaces(dc, static_cast<float>(m_particleStyle.GetSizeIn_mm() * right));
  else if (m_sizeType == E_SCALABLE)
    fixedBlanks = devPoints2WhiteSpaces(dc, static_cast<int>(SizeInPixels(1.0) * right));
  int ordinal = 0;
  for (const CTqParticle* particle : cls->GetParticleVector()) {
    ++ordinal;
    if ((*particle)(t, m_colorVariable) == none) continue;
    double x, y;
    if (!particle->GetCoordinates(t, x, y)) continue;
    CString blanks = fixedBlanks;
    // Here the symbols differ in size, so the blanks are measured for each particle. With a
    // missing size no symbol was drawn, and the text starts without blanks.
    if (m_sizeType == E_SIZE_BY_VARIABLE && m_sizeVariable < cls->GetVariableCount()) {
      const double s = (*particle)(t, m_sizeVariable);
      if (s != none) blanks = devPoints2WhiteSpaces(dc, static_cast<int>(SizeInPixels(s) * right));
    }
    const std::list<CString> lines = AnnotationLines(*cls, *particle, blanks);
    if (!FilterAllows(*particle, ordinal, t, true)) continue;
    DrawTextList(dc, x, y, lines, m_annotationStyle != E_DOWNWARDS ? 1 : 0, 1);
  }
  SetTextListVAlignType(oldVAlign);
  dc->SetTextColor(oldColor);
  dc->SetBkMode(oldBk);
  dc->SetTextAlign(oldAlign);
  RestoreClipping(dc);
}

// Annotates metafile pictures of the current step with a short horizontal leader that ends in a
// vertical bar beside the text.
void CTqParticleInstantaneousOverlay::DrawAnnotationsEMF(CDC* dc) {
  const CDrawingPass pass(m_pData);
  const CTqParticleClass* cls = SelectedClass();
  if (!cls || m_currentTimeStep < 0 || m_colorVariable >= cls->GetVariableCount()) return;
  PreRender();
  SetClippingToView(dc);
  // The leader takes the text colour, so that line and text read as one.
  CTqSegmentPresentation leader(0.15f, 0, "", "", static_cast<COLORREF>(m_textColor), 1);
  SLineStyle* lineStyle = SelectLineStyle(dc, &leader);
  const UINT oldAlign = dc->SetTextAlign(0);
  const int oldBk = dc->SetBkMode(TRANSPARENT);
  const COLORREF oldColor = dc->SetTextColor(static_cast<COLORREF>(m_textColor));
  const CTqChart::ETextListVAlignType oldVAlign = SetTextListVAlignType(m_textListAlign);
  const int h = CalculateFontHeight(dc);
  // The leader is 900 HiMetric units, or 9 mm, long; blanks for 10 mm start the text about 1 mm
  // beyond its end.
  const CString blanks = mm2WhiteSpaces(dc, 10.0f);
  const int length = HiMetric2DevPoints(dc, 900);
  const double none = CTqParticle::GetDeleteValue();
  const int t = m_currentTimeStep;
  int ordinal = 0;
  for (const CTqParticle* particle : cls->GetParticleVector()) {
    ++ordinal;
    double x, y;
    if (!particle->GetCoordinates(t, x, y) || !InsideView(x, y, nullptr)) continue;
    if ((*particle)(t, m_colorVariable) == none) continue;
    const std::list<CString> lines = AnnotationLines(*cls, *particle, blanks);
    if (FilterAllows(*particle, ordinal, t, true))
      DrawTextList(dc, x, y, lines, m_annotationStyle != E_DOWNWARDS ? 1 : 0, 1);
    int px, py;
    GetPixels(x, y, &px, &py);
    // The height the bar has to cover: with a font height of 12 and three lines it is 36, while
    // downward text takes one line height, 12.
    const int total = h * (m_annotationStyle != E_DOWNWARDS ? static_cast<int>(lines.size()) : 1);
    DrawLine(dc, px, py, px + length, py, 1);
    // The bar follows the alignment of the text list. For a particle at pixel row 100 with a font
    // height of 12 and a total of 36 it runs from 94 to 130 at the top setting, from 82 to 118
    // centred, and from 106 up to 70 at the bottom setting.
    switch (m_textListAlign) {
      case CTqChart::E_TEXTLIST_TOP:
        DrawLine(dc, px + length, py - h / 2, px + length, py - h / 2 + total, 1);
        break;
      case CTqChart::E_TEXTLIST_CENTER:
        DrawLine(dc, px + length, py - total / 2, px + length, py + total / 2, 1);
        break;
      case CTqChart::E_TEXTLIST_BOTTOM:
        DrawLine(dc, px + length, py + h / 2, px + length, py + h / 2 - total, 1);
        break;
      default:
        break;
    }
  }
  SetTextListVAlignType(oldVAlign);
  dc->SetTextColor(oldColor);
  dc->SetBkMode(oldBk);
  dc->SetTextAlign(oldAlign);
  // The leader's style object lives in this function, so its line style must be deselected before
  // the function returns.
  RestoreLineStyle(dc, lineStyle);
  RestoreClipping(dc);
}

// ---- tracks ----

CTqParticleTrackOverlay::CTqParticleTrackOverlay()
    : m_trackStyle(0.4f, 0, "Particle Track", "", static_cast<COLORREF>(0xFFFFFF), 1) {}

CString CTqParticleTrackOverlay::GetOverlayType() { return "Particle Track Overlay"; }

// A time before the start gives -1, which GetTimeStepRange turns into the single step 0 for the
// two modes that use the current step.
void CTqParticleTrackOverlay::SetCurrentTime(const CTqDateTime& time) {
  if (m_pData) m_currentTimeStep = TimeStepAt(time);
}

int CTqParticleTrackOverlay::SetCurrentTimeStep(int t) {
  if (!m_pData || t >= m_pData->GetTimeStepCount()) return 0;
  m_currentTimeStep = t;
  return 1;
}

void CTqParticleTrackOverlay::SetTrackLength(ETrackLength length, int tail) {
  m_trackLength = length;
  // A tail of 0 or less keeps the former length, while the mode is taken in either case.
  if (tail > 0) m_tail = tail;
}

void CTqParticleTrackOverlay::GetTrackLength(ETrackLength& length, int& tail) const {
  length = m_trackLength;
  tail = m_tail;
}

// Works like its namesake in the instantaneous overlay: one overlay per class, handed over through
// the list, with the data set before the class and the class before the palette.
void CTqParticleTrackOverlay::CreateOverlays(std::list<CTqOverlay*>& overlays, CTqParticleData* data) {
  if (!data) return;
  for (int i = 0; i < data->GetParticleClassCount(); ++i) {
    CTqParticleTrackOverlay* overlay = new CTqParticleTrackOverlay();
    overlay->SetData(data);
    overlay->SetDataValid(1);
    overlay->SelectClassByNum(i);
    overlay->CreateAutoScaledRainbowPalette();
    overlays.push_back(overlay);
    overlay->SetOverlayTitle(data->GetParticleClass(i + 1)->GetName());
  }
}

// Gives the steps a track covers, both ends included. Unlike TimeStepRange it does not answer an
// empty range: at least one step remains, because Draw sizes its arrays from it.
void CTqParticleTrackOverlay::GetTimeStepRange(int& first, int& last) const {
  const int count = m_pData ? m_pData->GetTimeStepCount() : 0;
  switch (m_trackLength) {
    case E_TOTAL:
      first = 0;
      last = count - 1;
      break;
    case E_START_TO_CURRENT_TSTEP:
      first = 0;
      last = std::min(m_currentTimeStep, count - 1);
      break;
    case E_CURRENT_TSTEP_WITH_TAIL:
      last = std::min(m_currentTimeStep, count - 1);
      // The tail includes the current step: step 10 with a tail of 4 gives 7 to 10. When the tail
      // reaches back past the start, as at step 2, the track begins at 0.
      first = last - m_tail < 0 ? 0 : last - m_tail + 1;
      break;
    default:
      first = last = 0;
      break;
  }
  // Covers a current step of -1 and data without time steps; a negative length would otherwise be
  // converted to a huge array size in Draw.
  if (last < first) last = first;
}

void CTqParticleTrackOverlay::Draw(CDC* dc) {
  const CDrawingPass pass(m_pData);
  const CTqParticleClass* cls = SelectedClass();
  // Returns before a style or mode is selected, so nothing needs restoring.
  if (!cls) return;
  SLineStyle* style = SelectLineStyle(dc, &m_trackStyle);
  const int mode = dc->SetGraphicsMode(GM_ADVANCED);
  int first, last;
  GetTimeStepRange(first, last);
  const int n = last - first + 1;
  // One pair of arrays serves the whole class: its length depends on the time range alone, and
  // each particle overwrites it in full.
  std::vector<double> xs(static_cast<size_t>(n)), ys(static_cast<size_t>(n));
  const double none = CTqParticle::GetDeleteValue();
  for (const CTqParticle* particle : cls->GetParticleVector()) {
    for (int t = first; t <= last; ++t) {
      // Set to the delete value beforehand, and the answer of GetCoordinates is not used: a
      // missing step keeps its place in the arrays, and DrawPolyLine is told with none which value
      // marks such a point.
      double x = none, y = none;
      particle->GetCoordinates(t, x, y);
      xs[static_cast<size_t>(t - first)] = x;
      ys[static_cast<size_t>(t - first)] = y;
    }
    DrawPolyLine(dc, xs.data(), ys.data(), n, none);
  }
  // The graphics mode and line style are given back in the reverse of the order in which they were
  // set.
  dc->SetGraphicsMode(mode);
  RestoreLineStyle(dc, style);
}
