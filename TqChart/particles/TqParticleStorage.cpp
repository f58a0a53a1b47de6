/*
 * Chooses a storage for a particle file, loads the file through the track library and answers
 * requests for positions and values in the chart's coordinates and units. Create maps the file's
 * extension to a library format and the format to the XML or the track storage. For the latter,
 * ReadData opens the file with a cloned driver and TransferData builds the chart's classes, while
 * the values themselves stay in the library's track and are fetched and converted at each request.
 * A conversion set beforehand is applied to positions on the way out. BeginDrawing and EndDrawing
 * bracket a drawing pass, so that failed reads inside it end in one message instead of an
 * exception for each value.
 */
#include "TqChart/particles/TqParticleStorage.h"

#include <cmath>
#include <cstring>
#include <memory>
#include <stdexcept>
#include <string>

#include "TqChart/frame/TqChart.h"
#include "TqChart/particles/TqParticleXMLStorage.h"
#include "platform/core/MessageBox.h"
#include "suite/qty/qty.h"
#include "trk/trkC/FileDriverFactory.h"
#include "trk/trkC/trkC.h"
#include "trk/trkFileDriver/IFileDriver.h"

namespace {

constexpr unsigned kFormatCount = 0x40200002u;
constexpr unsigned kDefaultExtension = 0x20000005u;

// The extension of the file's name with its dot; empty without one.
CString ExtensionOf(const CString& file) {
  const std::string name(file);
  const size_t slash = name.find_last_of("/\\");
  const size_t dot = name.rfind('.');
  // A dot before the last slash belongs to a folder: in "runs.v2/track" the dot is at 4 and the
  // slash at 7, so the file has no extension.
  if (dot == std::string::npos || (slash != std::string::npos && dot < slash)) return CString();
  return CString(name.substr(dot).c_str());
}

CString ItemKey(int item) {
  // Starts null so that a call which supplies no text yields an empty string.
  const char* text = nullptr;
  qtyGetItemTypeKey(item, &text);
  return CString(text ? text : "");
}

}  // namespace

const char* const CTqParticleStorage::kTooFewVariables =
    "Each particle class should contain at least 3 variables.";

CString CTqParticleStorage::XYItemMessage() {
  CString text;
  // Format takes a variable argument list, which does no conversion to %s, hence the explicit
  // casts. The temporary strings live until the whole call has ended.
  text.Format(
      "XY-position is missing from particle file. 1st and 2nd variable should be of either type \"%s\" or "
      "\"%s\".",
      static_cast<const char*>(ItemKey(100183)), static_cast<const char*>(ItemKey(100157)));
  return text;
}

CTqParticleStorage::CAccessException::CAccessException(int index) {
  m_message.Format("Vector subscript out of range: %d", index);
}

// The order matters: the datum conversion gives the coordinates that the grid projection expects,
// and the division comes last to turn distances into grid cells. With lx = 250 and m_dx = 50 the
// result is x = 5. Both cell sizes must be non-zero.
void CTqParticleStorage::CToLocalConverter::Convert(double& x, double& y) const {
  m_datum.Convert(x, y);
  double lx = 0.0, ly = 0.0;
  m_grid.Proj2Xy(x, y, &lx, &ly);
  x = lx / m_dx;
  y = ly / m_dy;
}

CTqParticleStorage::~CTqParticleStorage() { delete m_pXYConverter; }

// Replaces whichever converter was set before, so of the two setters the last call wins. The
// pointer is cleared before the new object is built: if that throws, the destructor finds null and
// not an object already deleted.
void CTqParticleStorage::SetConversion(const CTqDatumConverter& converter) {
  delete m_pXYConverter;
  m_pXYConverter = nullptr;
  m_pXYConverter = new CProjConverter(converter);
}

void CTqParticleStorage::SetConversionToLocalCoordinates(const CTqDatumConverter& converter,
                                                         const CTqCartography& grid, double dx, double dy) {
  delete m_pXYConverter;
  m_pXYConverter = nullptr;
  m_pXYConverter = new CToLocalConverter(converter, grid, dx, dy);
}

void CTqParticleStorage::BeginDrawing() {
  // Passes may nest; only the outermost one clears the record, so an inner pass does not lose
  // failures noted before it.
  if (m_drawing++ > 0) return;
  m_drawingFailure.clear();
  m_undrawnTimeSteps.clear();
}

void CTqParticleStorage::EndDrawing() {
  // A surplus call is ignored and keeps the counter from going below 0. After two BeginDrawing
  // calls the first EndDrawing takes it from 2 to 1 and returns; the second reaches 0 and reports,
  // provided a step failed.
  if (m_drawing <= 0 || --m_drawing > 0 || m_undrawnTimeSteps.empty()) return;
  // The message relies on the steps being kept in ascending order. The range may have gaps, which
  // is why the count is given too: steps 3, 4 and 7 read as "3 to 7 (3 of them)".
  const int first = *m_undrawnTimeSteps.begin();
  const int count = static_cast<int>(m_undrawnTimeSteps.size());
  CString text;
  if (count == 1)
    text.Format("%s\nTime step %d could not be read and is drawn without its particles.",
                m_drawingFailure.c_str(), first);
  else
    text.Format(
        "%s\nTime steps %d to %d (%d of them) could not be read and are drawn without their particles.",
        m_drawingFailure.c_str(), first, *m_undrawnTimeSteps.rbegin(), count);
  // Cleared before the box opens, because a message box runs its own message loop and a repaint
  // may start a new drawing pass meanwhile. The text has already been copied out.
  m_drawingFailure.clear();
  m_undrawnTimeSteps.clear();
  MessageBoxA(nullptr, text, nullptr, MB_ICONERROR);
}

int CTqParticleStorage::FormatOfFile(const CString& file) {
  const CString extension = ExtensionOf(file);
  int count = 0;
  void* countOut = &count;
  if (trkLibraryGetDetail(static_cast<int>(kFormatCount), 0, &countOut) != trkOK) count = 0;
  // The id asked last decides: the matching one, else the registry's last.
  int asked = 0;
  for (int i = 0; i < count; ++i) {
    int id = 0;
    if (trkLibraryGetFormatID(i, &id) != trkOK) continue;
    asked = id;
    // The declared length must equal the text length: a buffer of dots.
    char buffer[1025];
    std::memset(buffer, '.', 1024);
    // The library is lent 1024 characters; this extra one ends the text even if all of them are
    // filled.
    buffer[1024] = '\0';
    void* out = buffer;
    if (trkLibraryGetFormatDetail(id, static_cast<int>(kDefaultExtension), 1024, &out) != trkOK) continue;
    CString candidate;
    // The dot is added because ExtensionOf keeps it: "xml" from the library becomes ".xml" and can
    // match.
    candidate.Format(".%s", buffer);
    if (!extension.IsEmpty() && candidate.CompareNoCase(extension) == 0) return id;
  }
  // The XML layouts keep their extension when the library at hand has no
  // driver for them: the chart reads them itself.
  if (IsXMLExtension(file)) return 0;
  // For an unmatched extension this is the last id the library listed, or 0 when it listed none;
  // Create must therefore cope with formats it does not name.
  return asked;
}

bool CTqParticleStorage::IsXMLExtension(const CString& file) {
  return ExtensionOf(file).CompareNoCase(".xml") == 0;
}

CTqParticleStorage* CTqParticleStorage::Create(const CString& file) {
  const int format = FormatOfFile(file);
  // Formats 0 and 1 can go to either storage. The track library gets them only if the chart's
  // reader setting is not "xml" and the factory knows the format; otherwise the chart's own XML
  // reader does. Format 2 goes to the track library in any case, and the remaining ids to the XML
  // reader.
  if (format == 0 || format == 1) {
    const bool library = CTqChart::GetXMLreaderLibraryType() != "xml" &&
                         TRK::CFileDriverFactory::GetInstance().IsValidFormat(format);
    return Create(library ? E_TRK : E_XML);
  }
  if (format == 2) return Create(E_TRK);
  return Create(E_XML);
}

// The caller owns the result and must test it: running out of memory and an unknown type both give
// null.
CTqParticleStorage* CTqParticleStorage::Create(EStorageType type) {
  try {
    if (type == E_XML) return new CTqParticleXMLStorage();
    if (type == E_TRK) return new CTqParticleTRKStorage();
  } catch (const std::bad_alloc&) {
  }
  return nullptr;
}

// ---- the track-library storage ----

TRK::IFileDriver* TqCloneReadDriver(const CString& file) {
  TRK::CFileDriverFactory& factory = TRK::CFileDriverFactory::GetInstance();
  // Decided by the extension alone, not by FormatOfFile: an .xml file gets format 0, and every
  // other file format 2.
  const int format = CTqParticleStorage::IsXMLExtension(file) ? 0 : 2;
  TRK::IFileDriver* driver = nullptr;
  if (!factory.CloneFormat(format, driver) || !driver) throw std::runtime_error("input format is not valid!");
  if (!driver->IsReadEnabled()) {
    // The clone has not been handed to anyone yet, so it must be released here or it would leak.
    // On success it belongs to the caller.
    TRK::ReleaseFileDriver(driver);
    throw std::runtime_error("input format is not read enabled !");
  }
  return driver;
}

CTqParticleTRKStorage::~CTqParticleTRKStorage() {
  try {
    // Closing may throw, and an exception leaving a destructor would end the program, so it is
    // swallowed.
    if (m_track.GetFileDriver()) m_track.CloseTrack();
  } catch (const std::exception&) {
  }
  // The track is detached first, as it would otherwise still point to the driver released on the
  // next line.
  m_track.SetFileDriver(nullptr);
  TRK::ReleaseFileDriver(m_pDriver);
}

int CTqParticleTRKStorage::ReadData(const CString& file, CTqProgressSocket*) {
  // A file the library cannot open or load (a file held busy by the program
  // that writes it among them) is told like one the chart cannot show: the
  // read answers 0 and the host's message box gets the library's text.
  try {
    TRK::ReleaseFileDriver(m_pDriver);
    // Cleared before cloning, which may throw: the destructor releases whatever this member holds
    // and would otherwise release the old driver a second time.
    m_pDriver = nullptr;
    m_pDriver = TqCloneReadDriver(file);
    m_pDriver->Open(std::string(file), 1);
    m_track.SetFileDriver(m_pDriver);
    m_track.LoadTrack(1, nullptr);
    TransferData(m_track);
  } catch (const std::exception& e) {
    MessageBoxA(nullptr, e.what(), nullptr, MB_ICONERROR);
    return 0;
  }
  return 1;
}

void CTqParticleTRKStorage::TransferData(TRK::CTrack& track) {
  m_projection = track.GetProjection().c_str();
  m_timeStepCount = static_cast<int>(track.CountTimesteps());
  m_startTime = CTqDateTime(static_cast<double>(track.GetStartTime()));
  m_timeStepSize = track.GetTimestepLength();
  // c counts from 1 because it doubles as the class ID and as the class number GetValue expects,
  // while GetnthParticleClass counts from 0.
  for (size_t c = 1; c <= track.CountParticleClasses(); ++c) {
    TRK::CParticleClass& source = track.GetnthParticleClass(c - 1);
    const size_t count = source.CountVariables(true);
    // X, Y and at least one further variable are required; the overlays take variable 2 as their
    // default for colour and size.
    if (count < 3) throw CAccessException(CString(kTooFewVariables));
    const int itemX = source.GetVariable(0).m_QtyItem, itemY = source.GetVariable(1).m_QtyItem;
    // Both axes must have the same item, and it must be one of the two accepted: 100157 for X with
    // 100183 for Y is refused.
    if (itemX != itemY || (itemX != 100157 && itemX != 100183)) throw CAccessException(XYItemMessage());
    // Held by a smart pointer until the class is complete, since reading values below may throw.
    std::unique_ptr<CTqParticleClass> target(new CTqParticleClass(this));
    target->SetClassID(static_cast<int>(c));
    target->SetName(source.GetName().c_str());
    target->SetTimeStepCount(m_timeStepCount);
    target->SetVariableCount(static_cast<int>(count));
    for (size_t i = 0; i < count; ++i) {
      const TRK::CClassVariable& from = source.GetVariable(i);
      CTqParticleVariable* to = target->GetVariable(static_cast<int>(i));
      to->SetText(CTqParticleVariable::E_TEXT_CODE, from.m_Code.c_str());
      to->SetText(CTqParticleVariable::E_TEXT_ITEM, from.m_Code.c_str());
      to->SetText(CTqParticleVariable::E_TEXT_NAME, from.m_Description.c_str());
      to->SetQtyItem(from.m_QtyItem);
      to->SetQtyUnit(from.m_QtyUnit);
      // Has to come before the statistics are converted, so that the stored range is in the units
      // that operator() gives out.
      if (m_unitConversion) to->CreateUnitConverter();
      // Statistics without a value (count 0) give no range, whatever their
      // minimum and maximum read (a recalculated file holds 0 there), and
      // neither do a minimum or maximum that is no value (a file's null, or
      // the delete value an earlier writer counted), tested before a unit
      // conversion moves it: the range then comes from the values below.
      if (from.m_Statistics.Count() > 0 && !TRK::StatisticsIsNoValue(from.m_Statistics.Min()) &&
          !TRK::StatisticsIsNoValue(from.m_Statistics.Max())) {
        double lo = from.m_Statistics.Min(), hi = from.m_Statistics.Max();
        to->Convert(lo);
        to->Convert(hi);
        to->SetMinMax(lo, hi);
      }
    }
    std::vector<int> numbers;
    for (size_t k = 0; k < source.CountParticles(); ++k) {
      uint64_t number = 0;
      int sourceNo = 0;
      source.m_Particles.GetnthParticle(k, number, sourceNo);
      target->AddParticle(static_cast<int>(number));
      numbers.push_back(static_cast<int>(number));
    }
    // A variable given no range above takes it from the values themselves.
    const double none = CTqParticle::GetDeleteValue();
    for (size_t i = 0; i < count; ++i) {
      CTqParticleVariable* to = target->GetVariable(static_cast<int>(i));
      if (to->GetMin() != none && to->GetMax() != none) continue;
      // Both ends are reset in case only one was missing. If no value turns up below, the variable
      // stays marked as having no range.
      to->SetMinMax(none, none);
      bool any = false;
      // Visits each particle at each time step, so 1000 particles over 200 steps cost 200,000
      // reads for one variable. No drawing guard applies here: a read that throws ends the load,
      // and ReadData reports it.
      for (int number : numbers)
        for (int t = 0; t < m_timeStepCount; ++t) {
          double v = track.GetValue(static_cast<int>(c), number, t, static_cast<int>(i));
          // Tested on the raw value, since a conversion would change the delete value and it would
          // no longer be recognised. NaN needs its own test because it compares unequal to
          // everything.
          if (v == none || std::isnan(v)) continue;
          to->Convert(v);
          // The first value sets both ends, so the delete value never takes part as an end of the
          // range.
          if (!any) to->SetMinMax(v, v);
          to->ScanMinMax(v);
          any = true;
        }
    }
    // Appended in loop order, which the lookups below depend on: they find class ID n at index n -
    // 1.
    m_pClasses->push_back(target.release());
  }
}

double CTqParticleTRKStorage::Value(int classId, int particleId, int timeStep, int variable) const {
  // Outside a drawing pass a failed read throws to the caller. Inside one it is noted and answered
  // with the delete value, so the rest of the picture can still be drawn.
  if (m_drawing <= 0) return m_track.GetValue(classId, particleId, timeStep, variable);
  const double none = CTqParticle::GetDeleteValue();
  // After a failure of the pass only time steps held in memory are given.
  if (!m_undrawnTimeSteps.empty() && classId >= 1 &&
      static_cast<size_t>(classId) <= m_track.m_Classes.size() && timeStep >= 0 &&
      static_cast<size_t>(timeStep) < m_track.CountTimesteps()) {
    const TRK::CParticleClass* cls = m_track.m_Classes[static_cast<size_t>(classId - 1)].pClass;
    // Prevents a failing read from being tried again for each particle. If step 5 failed, step 6
    // is noted without a read when it is not in memory, while step 4 is still answered when it is.
    if (cls && !cls->m_TimestepData.IsActive(static_cast<size_t>(timeStep))) {
      m_undrawnTimeSteps.insert(timeStep);
      return none;
    }
  }
  try {
    return m_track.GetValue(classId, particleId, timeStep, variable);
  } catch (const std::exception& e) {
    // Only the first failure's text is kept for the message. The test must precede the insert,
    // which makes the set non-empty.
    if (m_undrawnTimeSteps.empty()) m_drawingFailure = e.what();
    m_undrawnTimeSteps.insert(timeStep);
    return none;
  }
}

bool CTqParticleTRKStorage::GetCoordinates(int classId, int particleId, int timeStep, double& x,
                                           double& y) const {
  const double none = CTqParticle::GetDeleteValue();
  x = Value(classId, particleId, timeStep, 0);
  y = Value(classId, particleId, timeStep, 1);
  // With either coordinate missing there is no position. The caller must then ignore x and y,
  // which have not been converted.
  if (x == none || y == none) return false;
  // The projection works on the pair and on the file's units, so it runs before each axis gets its
  // own unit conversion.
  if (m_pXYConverter) m_pXYConverter->Convert(x, y);
  if (m_pClasses && classId >= 1 && static_cast<size_t>(classId) <= m_pClasses->size()) {
    const CTqParticleClass* c = (*m_pClasses)[static_cast<size_t>(classId - 1)];
    c->GetVariable(0)->Convert(x);
    c->GetVariable(1)->Convert(y);
  }
  return true;
}

double CTqParticleTRKStorage::operator()(int classId, int particleId, int timeStep, int variable) const {
  const double none = CTqParticle::GetDeleteValue();
  const CTqParticleClass* c = m_pClasses && classId >= 1 && static_cast<size_t>(classId) <= m_pClasses->size()
                                  ? (*m_pClasses)[static_cast<size_t>(classId - 1)]
                                  : nullptr;
  // Both coordinates are read even when one is asked for, because the projected X may depend on Y
  // and the other way round.
  if (variable == 0 || variable == 1) {
    double x = Value(classId, particleId, timeStep, 0);
    double y = Value(classId, particleId, timeStep, 1);
    if (x == none || y == none) return variable == 0 ? x : y;
    if (m_pXYConverter) m_pXYConverter->Convert(x, y);
    double value = variable == 0 ? x : y;
    if (c) c->GetVariable(variable)->Convert(value);
    return value;
  }
  double value = Value(classId, particleId, timeStep, variable);
  // The delete value is returned untouched so that callers can compare against it. A variable
  // outside the class has no converter and is passed on as read.
  if (value == none || !c || variable < 0 || variable >= c->GetVariableCount()) return value;
  c->GetVariable(variable)->Convert(value);
  return value;
}

// Gives a reference into the track itself: the value is raw, in the file's units and without
// projection, and a write must use those units too. The drawing guard does not apply, so a failed
// read throws. C++ picks this overload for any non-const storage, even when only reading; use a
// const reference to get converted values.
double& CTqParticleTRKStorage::operator()(int classId, int particleId, int timeStep, int variable) {
  return m_track.GetValue(classId, particleId, timeStep, variable);
}
