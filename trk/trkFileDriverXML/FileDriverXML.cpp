/*
 * Writes a particle track as an XML document, piece by piece to the output stream, and reads one
 * back whole through m_Reader. Writing runs from Create through the header and the timesteps to
 * Close, which adds the root's end tag; until then the document is open-ended. The record states
 * and m_HeaderWritten keep the header and a finished timestep from being written twice, and
 * m_Waits tracks timesteps whose data are still to come. The compressed driver shares this path
 * and differs in how a particle's values are laid out.
 */
#include "FileDriverXML.h"

#include <charconv>
#include <cmath>
#include <cstdio>
#include <stdexcept>

#include "NameEscapes.h"
#include "TrackStylesheet.h"
#include "platform/core/TqFileReplacement.h"
#include "suite/qty/qty.h"
#include "trk/trkBase/trkException.h"
#include "trk/trkCore/Track.h"
#include "trk/trkFileDriver/NumberFormat.h"

using SimpleXML::Element;
using SimpleXML::FormatSettings;
using SimpleXML::VariantValue;
using TRK::CClassVariable;
using TRK::CParticleClass;
using TRK::CTrack;
using TRK::ProgressCallback;

namespace {

const char kModule[] = "trkFileDriverXML";
// Written where the units library has no identifier.
const char kNoIdentifier[] = "...............................................";
const TRK::SRecordHalf kWanted = {true, false, 0};

[[noreturn]] void Fail(const std::string& message, int line, const char* function) {
  throw trkException(message.c_str(), kModule, line, function);
}

// The 32-bit form in which the file holds numbers of particles, classes and timesteps.
int Int32(uint64_t value) { return static_cast<int>(static_cast<uint32_t>(value)); }

// An element name every XML reader takes, namespace-aware or not, in a
// US-ASCII document: a letter or "_", then letters, digits, "_", "-" and ".".
bool IsElementName(const std::string& name) {
  if (name.empty()) return false;
  // The ranges are spelled out because the isalpha family depends on the locale. "x_1" passes;
  // "1x" and "a:b" do not.
  auto letter = [](char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_'; };
  if (!letter(name[0])) return false;
  for (char c : name)
    if (!letter(c) && !(c >= '0' && c <= '9') && c != '-' && c != '.') return false;
  return true;
}

std::string Identifier(int (*lookup)(int, const char**), int code) {
  // The lookup's return code is not needed: text keeps the dotted default when the lookup leaves
  // it alone, and a null result falls back to the same default.
  const char* text = kNoIdentifier;
  lookup(code, &text);
  return text ? text : kNoIdentifier;
}

Element Leaf(const char* name, const std::string& text) { return Element(name, VariantValue(text)); }

// A name's leaf: in the escaped form, marked, when XML cannot carry it as it is.
Element NameLeaf(const char* name, const std::string& text) {
  // The attribute tells a reader to undo the escapes; a name that needs none is written plainly
  // and carries no mark.
  if (!TRK::NameNeedsEscapes(text)) return Leaf(name, text);
  Element leaf = Leaf(name, TRK::EscapeName(text));
  leaf.m_Attributes.emplace_back(TRK::kEscapedAttribute, VariantValue(1));
  return leaf;
}

// A header number with every digit it holds, whatever the options set for the
// values: the default real format with the fewest significant digits, from its
// 8 on, that read back as the same number.
std::string EveryDigit(double value) {
  // The settings are fresh defaults, not the driver's m_Format. A value of 0.1 reads back at the
  // first try, while 1.0/3 needs more digits. Seventeen significant digits identify every double,
  // so the loop stops there, also for NaN, which never equals itself.
  for (FormatSettings settings;; ++settings.precision) {
    const std::string text = SimpleXML::FormatReal(value, settings);
    double back = 0.0;
    const auto read = std::from_chars(text.data(), text.data() + text.size(), back);
    if (settings.precision >= 17 || (read.ec == std::errc() && back == value)) return text;
  }
}

}  // namespace

// m_Root lives as long as the driver: WriteTrackHeader writes its start tag and Close its end tag,
// so the two match although the timesteps between them are never stored as its children.
CFileDriverXML_uncompressed::CFileDriverXML_uncompressed(int formatId, const std::string& textId)
    : TRK::CFileDriver(formatId, textId, 0, 1, "Norhaven XML Particle Track, uncompressed", "xml", true, 5),
      m_Root(Element::E_CONTAINER, "norhavendata",
             {{"xmlns:NorhavenParticleTrack", VariantValue(TRK::kTrackNamespace)}}),
      m_Stylesheet(false),
      m_Source(false),
      m_CodesAreElementNames(true),
      m_HeaderWritten(false),
      m_WritingTimestep(false) {
  m_WriteAccessModes = {E_WRITE_AS_IT_GOES, E_WRITE_WHOLE_TRACK};
  m_CurrentWriteAccessMode = 0;
  m_ReadAccessModes = {E_READ_WHOLE_TRACK};
  m_CurrentReadAccessMode = 0;
  InitRecordStates(kWanted, kWanted);
}

CFileDriverXML_uncompressed::~CFileDriverXML_uncompressed() {
  // The document is closed even when nobody closed the file.
  try {
    Close();
  } catch (...) {
  }
}

int CFileDriverXML_uncompressed::GetFormatTraitA() { return 1; }
int CFileDriverXML_uncompressed::GetFormatTraitB() { return 1; }
// The clone is a new driver with default options; it takes over neither the open file nor the
// track nor the settings made here.
TRK::IFileDriver* CFileDriverXML_uncompressed::Clone() const {
  return new CFileDriverXML_uncompressed(0, "XML_UNCOMPRESSED");
}

// ------------------------------------------------------------------ lifecycle

void CFileDriverXML_uncompressed::_ResetWriteStates() {
  // A driver can create several files in turn. Without this reset the header's done flag from the
  // last file would make WriteTrackHeader return at once, and the new file would get no header.
  InitRecordStates(kWanted, kWanted);
  const TRK::SRecordState entry = _TableTemplate();
  for (TRK::SRecordState& state : m_TimestepDataStates) state = entry;
  for (TRK::SRecordState& state : m_TimestepDefinitionStates) state = entry;
  m_HeaderWritten = false;
  m_Waits.Clear();
}

void CFileDriverXML_uncompressed::Create(const std::string& name) {
  m_FileName = name;
  Close();
  // One file has one writer: a file another program writes is refused
  // before it is emptied.
  if (!m_WriterLock.Attach(name, true))
    Fail("Error creating file", __LINE__, "CFileDriverXML_uncompressed::Create");
  if (!m_WriterLock.Lock()) {
    m_WriterLock.Release();
    Fail(TRK::FileWrittenMessage(name), __LINE__, "CFileDriverXML_uncompressed::Create");
  }
  m_Output.clear();
  // Opening truncates the file, so it has to come after the lock is held. If it fails the lock is
  // given back, and the driver stays closed.
  m_Output.open(name, std::ios::out | std::ios::trunc | std::ios::binary);
  if (!m_Output.is_open()) {
    m_WriterLock.Release();
    Fail("Error creating file", __LINE__, "CFileDriverXML_uncompressed::Create");
  }
  // m_FileMode is 0 while a file is written, 1 while one is read and -1 when none is open. Most
  // write methods return quietly unless it is 0.
  m_FileMode = 0;
  _ResetWriteStates();
}

// A null name becomes an empty one, since a std::string cannot be built from a null pointer.
void CFileDriverXML_uncompressed::Create(const char* name) { Create(std::string(name ? name : "")); }

void CFileDriverXML_uncompressed::Open(const std::string& name, int mode) {
  if (mode == 0) {
    Create(name);
  } else if (mode == 1) {
    m_FileName = name;
    // Whatever was open is finished first, which for an output file includes its remaining
    // timesteps and the end tag.
    Close();
    m_Input.clear();
    m_Input.open(name, std::ios::in | std::ios::binary);
    if (!m_Input.is_open() || !m_Input.good())
      Fail("Error opening file", __LINE__, "CFileDriverXML_uncompressed::_Open");
    m_FileMode = 1;
  } else {
    Fail("invalid file mode", __LINE__, "CFileDriverXML_uncompressed::Open");
  }
}

void CFileDriverXML_uncompressed::Open(const char* name, int mode) {
  Open(std::string(name ? name : ""), mode);
}

void CFileDriverXML_uncompressed::Close() {
  // A stream that failed has had its error reported: it is closed as it is.
  if (m_Output.is_open() && !m_Output) m_Output.close();
  // The order below is the order of the document: header, waiting timesteps, end tag. m_FileMode
  // must still be 0 here, because WriteTrackHeader does nothing in any other mode.
  if (m_Output.is_open()) {
    try {
      // A track that never reached its first timestep is still written: its
      // header and classes, with no timesteps.
      if (!m_HeaderWritten && m_pTrack) WriteTrackHeader(nullptr);
      // Timesteps added and never finalised go in as they stand.
      _WriteWaitingTimesteps(m_Waits);
      // The end tag is due only if the root's start tag was written. A file that never had a track
      // therefore stays empty.
      if (m_HeaderWritten) _Write(m_Root.EndTag(m_Format));
    } catch (...) {
      // The stream and the lock are released before the error goes on, so the driver is properly
      // closed and a second Close does not try to write the rest again.
      m_Output.close();
      m_WriterLock.Release();
      m_FileMode = -1;
      throw;
    }
    m_Output.close();
    m_WriterLock.Release();
    m_FileMode = -1;
    // Closing writes out what the stream still buffers, so a full disk may show only now. The test
    // comes last, when the lock is already free.
    if (m_Output.fail()) Fail("Error writing file", __LINE__, "CFileDriverXML_uncompressed::Close");
  }
  // Reached for an input file, for an output stream that had failed, and when nothing was open at
  // all.
  m_WriterLock.Release();
  if (m_Input.is_open()) m_Input.close();
  m_FileMode = -1;
}

void CFileDriverXML_uncompressed::Flush() {
  if (m_FileMode != 0) return;
  // Flushing makes the text written so far reach the file, but the document stays without its end
  // tag until Close.
  CommitTransaction();
  m_Output.flush();
  if (!m_Output) Fail("Error writing file", __LINE__, "CFileDriverXML_uncompressed::Flush");
}

int CFileDriverXML_uncompressed::GetTrackCount() { return 1; }
int CFileDriverXML_uncompressed::AddTrack() {
  // A file opened for reading is never written: a track added there would
  // reach no file.
  if (m_FileMode == 1)
    Fail("'" + m_FileName + "' is open for reading: an XML file opened so takes no track to write", __LINE__,
         "CFileDriverXML_uncompressed::AddTrack");
  // A file holds one track. The first gets number 1, the number ReadTrack asks for; with a track
  // already attached the answer is -1.
  return m_pTrack ? -1 : 1;
}

void CFileDriverXML_uncompressed::_Write(const std::string& text) {
  m_Output.write(text.data(), static_cast<std::streamsize>(text.size()));
  // The stream buffers, so an error can surface at a later write than the one that caused it;
  // Flush and Close test again for that reason.
  if (!m_Output) Fail("Error writing file", __LINE__, "CFileDriverXML_uncompressed::_Write");
}

// ------------------------------------------------------- what the format omits

void CFileDriverXML_uncompressed::WriteClassInventory(ProgressCallback) {}
void CFileDriverXML_uncompressed::ReadClassInventory(int, ProgressCallback) {}
void CFileDriverXML_uncompressed::WriteClass(const CParticleClass&, ProgressCallback) {}
void CFileDriverXML_uncompressed::ReadClass(int, unsigned, CParticleClass&, ProgressCallback) {}
void CFileDriverXML_uncompressed::WriteClassVariableList(unsigned, const std::vector<CClassVariable>&,
                                                         ProgressCallback) {}
// The format is read whole, by ReadTrack only.
int CFileDriverXML_uncompressed::ReadClassVariableList(unsigned, std::vector<CClassVariable>&,
                                                       ProgressCallback) {
  return 4;
}
int CFileDriverXML_uncompressed::ReadVariableDefinition(unsigned, size_t, ProgressCallback) { return 4; }
void CFileDriverXML_uncompressed::WriteParticleInventory(ProgressCallback) {}
void CFileDriverXML_uncompressed::ReadParticleInventory(ProgressCallback) {}
void CFileDriverXML_uncompressed::WriteDateTimeInventory(ProgressCallback) {}
int CFileDriverXML_uncompressed::ReadDateTimeInventory(int, ProgressCallback) { return 4; }
int CFileDriverXML_uncompressed::ReadTrackHeader(int, ProgressCallback) { return 4; }
void CFileDriverXML_uncompressed::ReadTimestepDataParticleClass(size_t, const tq::CDateTime&, uint64_t,
                                                                CParticleClass&, unsigned, ProgressCallback) {
}
// The track announces each timestep it adds as it goes; its data follow at
// its finalise.
void CFileDriverXML_uncompressed::WriteTimestepDefiniton(size_t index, const tq::CDateTime&, uint64_t,
                                                         ProgressCallback) {
  _RequireOpen("CFileDriverXML_uncompressed::WriteTimestepDefiniton");
  // A track read from the file takes no timestep the file could not hold: its
  // add is refused here, as the database refuses it.
  if (m_FileMode == 1 && !m_Reading)
    Fail("a track read from its file is not written to it", __LINE__,
         "CFileDriverXML_uncompressed::WriteTimestepDefiniton");
  if (m_FileMode != 0) return;
  _AnnounceTimestep(m_Waits, index);
}
void CFileDriverXML_uncompressed::ReadTimestepData(size_t, ProgressCallback) {}
void CFileDriverXML_uncompressed::ReadData(ProgressCallback) {}

// -------------------------------------------------------------------- writing

void CFileDriverXML_uncompressed::_CheckVariableCodes() const {
  // The errors name WriteTrackHeader, which calls this before it writes anything.
  static const char kFunction[] = "CFileDriverXML_uncompressed::WriteTrackHeader";
  for (const CTrack::SClassEntry& entry : m_pTrack->m_Classes) {
    // An entry of the class list may hold no class; such entries are skipped here and in the
    // header.
    if (!entry.pClass) continue;
    CheckElementNames(*entry.pClass);
    const std::vector<CClassVariable>& variables = entry.pClass->m_Variables.m_Variables;
    for (size_t k = 0; k < variables.size(); ++k) {
      const std::string& code = variables[k].m_Code;
      // A reader keeps one variable per code.
      for (size_t j = 0; j < k; ++j)
        if (variables[j].m_Code == code)
          Fail("variable code '" + code + "' is used twice in class '" + entry.pClass->m_Name + "'", __LINE__,
               kFunction);
    }
  }
}

void CFileDriverXML_uncompressed::CheckElementNames(const CParticleClass& cls) const {
  // The compressed layout writes a code only as text in the header and never as a tag, so any code
  // will do there.
  if (!m_CodesAreElementNames) return;
  for (const CClassVariable& variable : cls.m_Variables.m_Variables)
    if (!IsElementName(variable.m_Code))
      Fail("variable code '" + variable.m_Code +
               "' is not an XML element name: this XML layout names each value by its variable's code "
               "(format 1 holds any code)",
           __LINE__, "CFileDriverXML_uncompressed::CheckElementNames");
}

// The header and each timestep go into the document once. A change of a
// variable's code is checked as it is made.
void CFileDriverXML_uncompressed::UpdateTrackHeader(ProgressCallback) {
  _RefuseHeaderChange("CFileDriverXML_uncompressed::UpdateTrackHeader");
  // Codes are checked while a file is being written; otherwise a new code that is no element name
  // would only show up when a particle is written.
  if (m_FileMode == 0 && m_pTrack)
    for (const CTrack::SClassEntry& entry : m_pTrack->m_Classes)
      if (entry.pClass) CheckElementNames(*entry.pClass);
}
void CFileDriverXML_uncompressed::UpdateTimestepData(size_t index, const tq::CDateTime&, uint64_t,
                                                     ProgressCallback) {
  _RefuseTimestepChange(index, "CFileDriverXML_uncompressed::UpdateTimestepData");
}

void CFileDriverXML_uncompressed::WriteTrackHeader(ProgressCallback) {
  _RequireOpen("CFileDriverXML_uncompressed::WriteTrackHeader");
  if (m_FileMode != 0 || !m_pTrack) return;
  // The header is written once. WriteTimestepData and Close may both ask for it, and the done flag
  // turns the later request into nothing.
  if (!m_TrackHeaderState.write.wanted || m_TrackHeaderState.write.done) return;
  const CTrack& track = *m_pTrack;
  _CheckVariableCodes();

  const Element declaration(Element::E_PROCESSING_INSTRUCTION, "xml",
                            {{"version", VariantValue("1.0")}, {"encoding", VariantValue("US-ASCII")}});
  // Children left from an earlier header would otherwise be written again into this document.
  m_Root.m_Children.clear();
  // The length is tested as not greater than zero, rather than as zero or less, so that NaN is
  // refused too. These checks come before the first _Write, and a refused header leaves no text in
  // the file.
  static const char kFunction[] = "CFileDriverXML_uncompressed::WriteTrackHeader";
  // The reader derives the expected count from the end time and the length:
  // a header it would refuse is not written.
  if (!(track.m_TimestepLength > 0.0) || !std::isfinite(track.m_TimestepLength))
    Fail("timestep length " + TRK::NumberText(track.m_TimestepLength) +
             " s: an XML track needs a positive timestep length",
         __LINE__, kFunction);
  std::string end;
  try {
    end = TRK::DateTimeToText(track.ExpectedEndTime());
  } catch (const std::out_of_range& e) {
    // A date outside the range that can be written as text is turned into the exception type the
    // driver's other errors have.
    Fail(e.what(), __LINE__, kFunction);
  }
  const std::string start = TRK::DateTimeToText(track.m_StartTime);

  Element attributes(Element::E_CONTAINER, "DataAttributes");
  std::vector<Element>& items = attributes.m_Children;
  // EveryDigit keeps the length exact whatever precision is set for the values. A rounded length
  // could change the number of timesteps a reader derives from it.
  items.push_back(Leaf("TimeStepSeconds", EveryDigit(track.m_TimestepLength)));
  items.push_back(NameLeaf("Engine", track.m_EngineName));
  items.push_back(Leaf("StartTime", start));
  items.push_back(Leaf("ExpectedEndTime", end));
  items.push_back(NameLeaf("Projection", track.m_Projection));
  for (const CTrack::SClassEntry& entry : track.m_Classes) {
    if (!entry.pClass) continue;
    const CParticleClass& cls = *entry.pClass;
    Element definition(Element::E_CONTAINER, "ParticleClassDefinition");
    definition.m_Children.emplace_back("ClassID", VariantValue(Int32(cls.m_Number)));
    definition.m_Children.push_back(NameLeaf("Name", cls.m_Name));
    // The count goes before the var elements, which follow in the order of the variable list. The
    // compressed layout depends on that order.
    definition.m_Children.emplace_back("NrVariables", VariantValue(static_cast<int>(cls.m_Variables.Size())));
    for (const CClassVariable& variable : cls.m_Variables.m_Variables) {
      Element var(Element::E_CONTAINER, "var");
      var.m_Children.push_back(NameLeaf("code", variable.m_Code));
      var.m_Children.push_back(NameLeaf("Name", variable.m_Description));
      var.m_Children.push_back(Leaf("QTYType", Identifier(qtyGetItemTypeIdent, variable.m_QtyItem)));
      var.m_Children.push_back(Leaf("QTYUnit", Identifier(qtyGetUnitIdent, variable.m_QtyUnit)));
      definition.m_Children.push_back(std::move(var));
    }
    items.push_back(std::move(definition));
  }
  m_Root.m_Children.push_back(std::move(attributes));

  // XML allows its declaration only at the very start, and the stylesheet link has to stand before
  // the root element.
  _Write(declaration.ToString(0, m_Format));
  if (m_Stylesheet) {
    _WriteStylesheet();
    const Element link(
        Element::E_PROCESSING_INSTRUCTION, "xml-stylesheet",
        {{"href", VariantValue(TRK::kTrackStylesheetName)}, {"type", VariantValue("text/xsl")}});
    _Write(link.ToString(0, m_Format));
  }
  // The root is written as a start tag and its content, without the end tag, so that timesteps can
  // be appended behind it.
  _Write(m_Root.StartTag(m_Format) + SimpleXML::kLineBreak + m_Root.Content(0, m_Format) +
         SimpleXML::kLineBreak);
  // Set after the writes succeeded. From here on Close owes the document an end tag.
  m_HeaderWritten = true;

  // The inventories have no records of their own in this format, their write methods being empty,
  // so they count as done together with the header.
  for (TRK::SRecordState* state :
       {&m_TrackHeaderState, &m_ClassInventoryState, &m_ParticleInventoryState, &m_DateTimeInventoryState}) {
    if (state->read.wanted) state->read.done = true;
    if (state->write.wanted) state->write.done = true;
  }
  for (TRK::SRecordState& state : m_ClassStates) {
    if (state.read.wanted) state.read.done = true;
    if (state.write.wanted) state.write.done = true;
  }
  // While a track is written, one finalised timestep of each class stays in memory.
  for (const CTrack::SClassEntry& entry : track.m_Classes)
    if (entry.pClass) {
      entry.pClass->m_TimestepData.m_FinaliseMode = 2;
      entry.pClass->m_TimestepData.m_Window = 1;
    }
}

void CFileDriverXML_uncompressed::_WriteStylesheet() const {
  // The stylesheet goes next to the track: "/data/run/a.xml" gives the directory "/data/run/". A
  // name without a slash gives an empty prefix, which means the current directory.
  const size_t slash = m_FileName.find_last_of('/');
  const std::string path = (slash == std::string::npos ? std::string() : m_FileName.substr(0, slash + 1)) +
                           TRK::kTrackStylesheetName;
  // Replaced whole, so that a failed write leaves the stylesheet that was there.
  CTqFileReplacement save;
  // A stylesheet that cannot be opened raises no error: the track's data do not depend on it, so
  // the header goes on.
  if (!save.Open(path.c_str())) return;
  const std::string text = TRK::TrackStylesheetText();
  // A short write passes false to Commit, so an incomplete text is not offered as the new
  // stylesheet.
  save.Commit(std::fwrite(text.data(), 1, text.size(), save.Stream()) == text.size());
}

FormatSettings CFileDriverXML_uncompressed::_WholeElementSettings() const {
  // Works on a copy, so option 10 keeps its value. The break is forced because the particle
  // writers add no line break of their own, as the other writers do.
  FormatSettings settings = m_Format;
  settings.layoutFlags |= FormatSettings::E_BREAK_AFTER_END;
  return settings;
}

void CFileDriverXML_uncompressed::WriteTimestepData(size_t index, const tq::CDateTime& time, uint64_t value,
                                                    ProgressCallback callback) {
  _RequireOpen("CFileDriverXML_uncompressed::WriteTimestepData");
  if (m_FileMode != 0) return;
  TRK::SRecordHalf& state = _TimestepDataWrite(index);
  // A timestep already in the file is skipped, since the text behind it cannot be changed any
  // more.
  if (!state.wanted || state.done) return;
  // Nothing is written and done stays unset, so the timestep can still be written later, at the
  // latest by Close.
  if (m_Waits.Deferred(index)) return;
  // The data of a timestep always follow the header.
  if (!m_HeaderWritten) WriteTrackHeader(callback);
  const Element step(Element::E_CONTAINER, "TimeStep", {{"nr", VariantValue(Int32(value))}});
  _Write(step.StartTag(m_Format) + SimpleXML::kLineBreak);
  _Write(Leaf("DateTime", TRK::DateTimeToText(time)).ToString(0, m_Format) + SimpleXML::kLineBreak);
  m_ClassError = nullptr;
  // While this is set, WriteTimestepDataParticleClass keeps its error in m_ClassError instead of
  // raising it, so that the end tag of the timestep is still reached.
  m_WritingTimestep = true;
  try {
    TRK::CFileDriver::WriteTimestepData(index, time, value, callback);
  } catch (...) {
    m_WritingTimestep = false;
    m_ClassError = nullptr;
    throw;
  }
  m_WritingTimestep = false;
  // The timestep is in the file, complete up to a class that failed: it is
  // done, and the error is reported with the document still well-formed.
  _Write(step.EndTag(m_Format) + SimpleXML::kLineBreak);
  // Marked before the class error is raised. A caller that catches the error and tries again then
  // gets no second TimeStep element.
  state.done = true;
  m_Waits.Written(index);
  _ReportClassError();
}

void CFileDriverXML_uncompressed::_ReportClassError() {
  if (!m_ClassError) return;
  const std::exception_ptr error = m_ClassError;
  // Cleared before the throw, or the next call would report the same error once more.
  m_ClassError = nullptr;
  std::rethrow_exception(error);
}

void CFileDriverXML_uncompressed::WriteTimestepDataParticleClass(size_t index, const tq::CDateTime& time,
                                                                 uint64_t value, const CParticleClass& cls,
                                                                 unsigned classNo,
                                                                 ProgressCallback callback) {
  _RequireOpen("CFileDriverXML_uncompressed::WriteTimestepDataParticleClass");
  if (m_FileMode != 0) return;
  const Element element(Element::E_CONTAINER, "ParticleClass", {{"id", VariantValue(Int32(classNo))}});
  _Write(element.StartTag(m_Format) + SimpleXML::kLineBreak);
  // An error ends the class's particle list at this timestep; the element is
  // closed all the same, so that the file stays readable.
  try {
    TRK::CFileDriver::WriteTimestepDataParticleClass(index, time, value, cls, classNo, callback);
  } catch (...) {
    // When several classes of a timestep fail, the first error is the one reported.
    if (!m_ClassError) m_ClassError = std::current_exception();
  }
  _Write(element.EndTag(m_Format) + SimpleXML::kLineBreak);
  // Called on its own, outside a timestep, this method has nobody to report the error for it and
  // raises it here.
  if (!m_WritingTimestep) _ReportClassError();
}

Element CFileDriverXML_uncompressed::_ParticleElement(const CParticleClass& cls, uint64_t pid,
                                                      const char* function) const {
  uint64_t number = 0;
  int source = 0;
  // The file identifies a particle by its number within the class, not by the pid, so a pid the
  // class does not know cannot be written.
  if (!cls.m_Particles.FindNumber(pid, number, source)) Fail("invalid PID", __LINE__, function);
  Element particle(Element::E_CONTAINER, "Particle", {{"Nr", VariantValue(Int32(number))}});
  if (m_Source)
    particle.m_Children.emplace_back(Element::E_EMPTY, "Source",
                                     Element::Attributes{{"ID", VariantValue(source)}});
  return particle;
}

double CFileDriverXML_uncompressed::_Value(const CParticleClass& cls, size_t k, const double* values) {
  const CClassVariable& variable = cls.m_Variables.m_Variables[k];
  const int64_t column = variable.m_StorageColumn;
  // A variable without a column in the stored block gets its delete value, and values is not read
  // out of bounds. With a block size of 6, column 5 is read, while columns -1 and 6 give the
  // delete value.
  if (column < 0 || static_cast<size_t>(column) >= cls.m_TimestepData.m_Blocksize)
    return variable.m_DeleteValue;
  return values[column];
}

void CFileDriverXML_uncompressed::WriteTimestepDataParticle(size_t, const tq::CDateTime&, uint64_t,
                                                            const CParticleClass& cls, unsigned, uint64_t pid,
                                                            const double* values, ProgressCallback) {
  _RequireOpen("CFileDriverXML_uncompressed::WriteTimestepDataParticle");
  if (m_FileMode != 0) return;
  // The element is built completely in memory and written in one piece, so an unknown pid fails
  // before any part of the particle is in the file.
  Element particle = _ParticleElement(cls, pid, "CFileDriverXML_uncompressed::WriteTimestepDataParticle");
  const std::vector<CClassVariable>& variables = cls.m_Variables.m_Variables;
  for (size_t k = 0; k < variables.size(); ++k)
    particle.m_Children.emplace_back(variables[k].m_Code, VariantValue(_Value(cls, k, values)));
  _Write(particle.ToString(3, _WholeElementSettings()));
}

void CFileDriverXML_uncompressed::WriteData(ProgressCallback callback) {
  _RequireOpen("CFileDriverXML_uncompressed::WriteData");
  if (m_FileMode != 0) return;
  m_Waits.AsSave([&] { TRK::CFileDriver::WriteData(callback); });
}

void CFileDriverXML_uncompressed::WriteTrack(ProgressCallback callback) {
  _RequireOpen("CFileDriverXML_uncompressed::WriteTrack");
  if (m_FileMode != 0) return;
  // The header goes first because the timesteps are appended behind it.
  WriteHeader(callback);
  WriteData(callback);
}

// -------------------------------------------------------------------- reading

int CFileDriverXML_uncompressed::ReadTrack(CTrack& track, int trackNo, ProgressCallback callback) {
  static const char kFunction[] = "CFileDriverXML_uncompressed::ReadTrack";
  // The track is attached before the checks, so it is attached even when one of them fails.
  AttachTrack(track);
  // A file holds one track, number 1: no other number hands out a track.
  if (trackNo != 1) Fail("no track " + std::to_string(trackNo) + " in file", __LINE__, kFunction);
  // A closed file (the read before it closed the file when its track was
  // released) has nothing left to read: an empty track would pass for it.
  if (m_FileMode == -1) Fail("Cannot read XML input", __LINE__, kFunction);
  // A file being written is not read: the call returns 0 and the track gets no data.
  if (m_FileMode != 1) return 0;
  m_Reading = true;
  // The destructor clears the flag on every way out, also when the reader throws. Left set, it
  // would let WriteTimestepDefiniton accept timesteps that reach no file.
  struct SReading {
    bool& flag;
    ~SReading() { flag = false; }
  } reading{m_Reading};
  m_Reader.Read(m_Input, track, callback);
  return 0;
}

// -------------------------------------------------------------------- options

int CFileDriverXML_uncompressed::GetOptionType(int option) {
  // Option 7, the real format, is the one string option; numbers outside 1 to 10 have type 0.
  if (option == 7) return E_OPTION_STRING;
  return option >= 1 && option <= 10 ? E_OPTION_INT : 0;
}

void CFileDriverXML_uncompressed::SetOptionInt(int option, int value) {
  // Sets or clears one layout bit and leaves the others as they are; zero and negative values
  // clear it.
  auto flag = [this, value](uint64_t bit) {
    if (value > 0)
      m_Format.layoutFlags |= bit;
    else
      m_Format.layoutFlags &= ~bit;
  };
  switch (option) {
    case 1:
      m_Stylesheet = value > 0;
      break;
    case 2:
      m_Source = value > 0;
      break;
    case 3:
      m_Format.indentCount = static_cast<uint64_t>(static_cast<int64_t>(value));
      break;
    case 4:
      m_Format.indentChar = static_cast<char>(value);
      break;
    case 5:
      // Options 5 and 6 within the bounds the text formats share.
      if (const std::string problem = TRK::NumberPrecisionProblem(value); !problem.empty())
        Fail(problem, __LINE__, "CFileDriverXML_uncompressed::SetOptionInt");
      // A refused value has thrown by now, so the former precision stays in force; the width below
      // works the same way.
      m_Format.precision = value;
      break;
    case 6:
      if (const std::string problem = TRK::NumberWidthProblem(value); !problem.empty())
        Fail(problem, __LINE__, "CFileDriverXML_uncompressed::SetOptionInt");
      m_Format.width = value;
      break;
    case 8:
      flag(FormatSettings::E_BREAK_AFTER_START);
      break;
    case 9:
      flag(FormatSettings::E_BREAK_BEFORE_END);
      break;
    case 10:
      flag(FormatSettings::E_BREAK_AFTER_END);
      break;
    default:
      break;
  }
}

int CFileDriverXML_uncompressed::GetOptionInt(int option) {
  switch (option) {
    case 1:
      return m_Stylesheet ? 1 : 0;
    case 2:
      return m_Source ? 1 : 0;
    case 3:
      return static_cast<int>(m_Format.indentCount);
    case 4:
      // Through signed char the result does not depend on whether plain char is signed: 9 comes
      // back as 9, while 200 comes back as -56.
      return static_cast<signed char>(m_Format.indentChar);
    case 5:
      return m_Format.precision;
    case 6:
      return m_Format.width;
    case 8:
      return (m_Format.layoutFlags & FormatSettings::E_BREAK_AFTER_START) ? 1 : 0;
    case 9:
      return (m_Format.layoutFlags & FormatSettings::E_BREAK_BEFORE_END) ? 1 : 0;
    case 10:
      return (m_Format.layoutFlags & FormatSettings::E_BREAK_AFTER_END) ? 1 : 0;
    default:
      return kNoOption;
  }
}

void CFileDriverXML_uncompressed::SetOptionString(int option, const std::string& value) {
  // Other option numbers are ignored without an error, just as SetOptionInt ignores those it does
  // not know.
  if (option != 7) return;
  // The format goes to a print with the value as its only argument besides
  // width and precision: nothing but one floating-point conversion.
  if (!SimpleXML::IsRealFormat(value))
    Fail("invalid real format '" + value + "'", __LINE__, "CFileDriverXML_uncompressed::SetOptionString");
  m_Format.realFormat = value;
}

std::string CFileDriverXML_uncompressed::GetOptionString(int option) {
  if (option == 7) return m_Format.realFormat;
  // The message is returned in place of a value, not raised; a caller has to ask GetOptionType to
  // tell the two apart.
  if (option >= 1 && option <= 10) return "invalid data type";
  return "invalid option";
}

// ------------------------------------------------------------ compressed layout

CFileDriverXML_compressed::CFileDriverXML_compressed() : CFileDriverXML_uncompressed(1, "XML_COMPRESSED") {
  // The base constructor has set the description and the name rule of the uncompressed layout;
  // both are replaced here, after it has run.
  m_Description = "Norhaven XML Particle Track, compressed";
  m_CodesAreElementNames = false;
}

CFileDriverXML_compressed::~CFileDriverXML_compressed() = default;

// Without this override a clone would come from the base class and write the uncompressed layout.
TRK::IFileDriver* CFileDriverXML_compressed::Clone() const { return new CFileDriverXML_compressed(); }

void CFileDriverXML_compressed::WriteTimestepDataParticle(size_t, const tq::CDateTime&, uint64_t,
                                                          const CParticleClass& cls, unsigned, uint64_t pid,
                                                          const double* values, ProgressCallback) {
  _RequireOpen("CFileDriverXML_compressed::WriteTimestepDataParticle");
  if (m_FileMode != 0) return;
  Element particle = _ParticleElement(cls, pid, "CFileDriverXML_compressed::WriteTimestepDataParticle");
  const size_t n = cls.m_Variables.Size();
  std::string list;
  // About 16 characters per value is an estimate that saves reallocations; a longer list still
  // fits, as the string grows.
  list.reserve(16 * n);
  for (size_t k = 0; k < n; ++k) {
    if (k > 0) list += ", ";
    // The values stand in the order of the class's variable list, separated by ", ". No code is
    // written with them, so position alone links a value to its var element in the header.
    list += SimpleXML::FormatReal(_Value(cls, k, values), m_Format);
  }
  // The list is one CDATA section inside the Particle element, which the event reader hands over
  // as a single untrimmed text. A class without variables gives an empty section.
  particle.m_Children.emplace_back(Element::E_CDATA, "", list);
  _Write(particle.ToString(3, _WholeElementSettings()));
}
