/*
 * Gathers text in one stream and sends it either to a file line by line or into memory for a later
 * whole-file save. _Open picks the buffer behind m_Stream; callers and the block writers insert
 * text and then call EndLine, which flushes a file or marks a document unsaved. Write errors meet
 * in _WriteFailed, which throws and bars a file written as it goes from further lines until it is
 * opened again. Number formats are checked when set and parsed again when used, so that the
 * arguments passed match the stars in the format.
 */
#include "TextFile.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <locale>
#include <stdexcept>

#include "platform/core/TqFileReplacement.h"
#include "suite/qty/qty.h"
#include "trk/trkBase/trkBase.h"
#include "trk/trkBase/trkException.h"
#include "trk/trkCore/Track.h"
#include "trk/trkFileDriver/IFileDriver.h"
#include "trk/trkFileDriver/NumberFormat.h"
#include "trk/trkFileDriver/TextEscapes.h"

namespace TRK {

// The texts are stored as given: escape sequences are replaced and the format is checked in the
// setters, not here. m_Stream starts without a buffer because m_File and m_Document are declared
// after it and do not exist yet.
CTextFile::CTextFile(const std::string& separator, const std::string& commentPrefix,
                     const std::string& numberFormat, int precision, int width)
    : m_Stream(nullptr),
      m_Separator(separator),
      m_CommentPrefix(commentPrefix),
      m_NumberFormat(numberFormat),
      m_Precision(precision),
      m_Width(width) {}

// The buffers are destroyed before m_Stream, so Close detaches them first. A document's unsaved
// lines are dropped here without a save.
CTextFile::~CTextFile() { Close(); }

void CTextFile::Open(const std::string& name) { _Open(name, false); }
void CTextFile::OpenDocument(const std::string& name) { _Open(name, true); }

void CTextFile::_Open(const std::string& name, bool document) {
  // Numbers in the C conventions: the stream took the host's locale when it was made.
  m_Stream.imbue(std::locale::classic());
  if (document) {
    // Nothing reaches the file before the first save: only whether it could
    // be saved is tried.
    CTqFileReplacement save;
    if (!save.Open(name.c_str())) throw std::runtime_error("Error opening file");
    save.Discard();
    m_Document.str(std::string());
    // Setting a buffer also clears the stream's error state, which is bad while it has none.
    m_Stream.rdbuf(&m_Document);
  } else {
    // A filebuf that is already open refuses to open again, so a second Open needs a Close first.
    if (!m_File.open(name, std::ios::out | std::ios::trunc)) throw std::runtime_error("Error opening file");
    m_Stream.rdbuf(&m_File);
  }
  // Reached once either way of opening has succeeded, so a failed first open leaves the name empty
  // and m_Open false.
  m_TextFileName = name;
  m_Open = true;
  m_IsDocument = document;
  m_Failed = false;
  m_Unsaved = false;
  m_Whole = 0;
}

void CTextFile::Close() {
  if (m_File.is_open()) m_File.close();
  m_Document.str(std::string());
  // Without a buffer the stream goes bad and drops what is inserted until the next _Open.
  m_Stream.rdbuf(nullptr);
  m_Open = false;
  m_TextFileName.clear();
}

void CTextFile::EndLine() {
  m_Stream << '\n';
  m_Unsaved = m_IsDocument;
  if (!m_Open || m_IsDocument) return;
  if (m_Failed) _WriteFailed(0, "TRK::CTextFile::EndLine");
  // Cleared so that a nonzero value afterwards comes from this flush. If the stream had already
  // gone bad while the line was being inserted, errno can still be 0 and EIO is reported instead.
  errno = 0;
  if (!m_Stream.flush()) _WriteFailed(errno ? errno : EIO, "TRK::CTextFile::EndLine");
  // After the flush this is the length of the whole lines written, the point _WriteFailed cuts
  // back to: "first line" and its end give 11.
  m_Whole = m_Stream.tellp();
}

void CTextFile::_WriteFailed(int error, const char* function) {
  // m_Open stays true after the cut, so the next EndLine still reaches its m_Failed check and
  // throws instead of returning quietly.
  if (!m_IsDocument && !m_Failed) {
    m_Failed = true;
    // The bytes the stream still holds would cut the last line again.
    m_File.close();
    std::error_code ignored;
    // A cut that fails is ignored, so that the write error is the one reported.
    if (m_Whole >= 0) std::filesystem::resize_file(m_TextFileName, static_cast<uintmax_t>(m_Whole), ignored);
  }
  const std::string detail =
      m_TextFileName + ": " + (error ? std::strerror(error) : "an earlier write to it failed");
  throw trkException("Error writing file", __FILE_NAME__, __LINE__, function, detail.c_str());
}

// m_Document keeps its text after a save, so a later save writes the whole document again, not
// just the lines added since.
void CTextFile::SaveDocument() {
  const std::string text = m_Document.str();
  CTqFileReplacement save;
  int error = 0;
  if (save.Open(m_TextFileName.c_str())) {
    const bool written = std::fwrite(text.data(), 1, text.size(), save.Stream()) == text.size();
    // Kept before Commit, which may change errno. It is the error reported when the write fell
    // short; after a full write Commit's own error is.
    const int writeError = errno;
    if (save.Commit(written)) {
      m_Unsaved = false;
      return;
    }
    error = written ? errno : writeError;
  } else {
    error = errno;
  }
  _WriteFailed(error ? error : EIO, "TRK::CTextFile::SaveDocument");
}

// The driver's name and mode are set before the open, so they stay changed when it fails.
void CTextFile::CreateFor(IFileDriver& driver, const std::string& name, bool document) {
  try {
    driver.m_FileName = name;
    driver.m_FileMode = 0;
    _Open(name, document);
  } catch (const std::exception& e) {
    throw std::runtime_error(e.what());
  }
}

// The stamp is written before the save, so that a document's file contains it. The failing path
// closes too, so the object can be opened again after the exception.
void CTextFile::CloseWithStamp(bool timeStamp) {
  try {
    if (m_Open && !m_Failed) {
      if (timeStamp) WriteTimeStampLine("file closed ");
      if (m_IsDocument) {
        SaveDocument();
      } else if (!m_File.close()) {
        // The file is closed here because Close ignores the result, and a last write that fails
        // would go unreported.
        _WriteFailed(errno ? errno : EIO, "TRK::CTextFile::CloseWithStamp");
      }
    }
  } catch (const std::exception& e) {
    Close();
    throw std::runtime_error(e.what());
  }
  Close();
}

bool CTextFile::SetSharedOptionString(int option, const std::string& value) {
  if (option == 1) SetNumberFormat(value, m_Precision, m_Width);
  if (option == 2) SetSeparators(value, m_CommentPrefix);
  return option == 1 || option == 2;
}

bool CTextFile::SetSharedOptionInt(int option, int value) {
  if (option == 3) SetNumberFormat(m_NumberFormat, m_Precision, value);
  if (option == 4) SetNumberFormat(m_NumberFormat, value, m_Width);
  return option == 3 || option == 4;
}

// The separator comes back with its escapes already replaced: set as a backslash and t, it reads
// as one tab.
bool CTextFile::GetSharedOptionString(int option, std::string& value) const {
  if (option == 1) value = m_NumberFormat;
  if (option == 2) value = m_Separator;
  return option == 1 || option == 2;
}

bool CTextFile::GetSharedOptionInt(int option, int& value) const {
  if (option == 3) value = m_Width;
  if (option == 4) value = m_Precision;
  return option == 3 || option == 4;
}

void CTextFile::SetSeparators(const std::string& separator, const std::string& commentPrefix) {
  m_Separator = separator;
  m_CommentPrefix = commentPrefix;
  UnescapeString(m_Separator);
  UnescapeString(m_CommentPrefix);
}

void CTextFile::SetNumberFormat(const std::string& format, int precision, int width) {
  // The format goes to the C library's formatter: anything but one
  // floating-point conversion would read arguments that are not there.
  if (!IsValidNumberFormat(format))
    throw trkException("invalid number format", __FILE_NAME__, __LINE__, "TRK::CTextFile::SetNumberFormat",
                       format.c_str());
  // The width and precision within the bounds the XML format's options share.
  for (const std::string& problem : {NumberWidthProblem(width), NumberPrecisionProblem(precision)})
    if (!problem.empty())
      throw trkException(problem.c_str(), __FILE_NAME__, __LINE__, "TRK::CTextFile::SetNumberFormat");
  m_NumberFormat = format;
  m_Precision = precision;
  m_Width = width;
}

namespace {

// The position after the digits of a width or precision at j; past the end of
// format when they are more than a format may hold.
size_t SkipDigits(const std::string& format, size_t j) {
  const size_t start = j;
  while (j < format.size() && std::isdigit(static_cast<unsigned char>(format[j]))) ++j;
  // Too many digits give the end of the format, where StarArguments finds no conversion letter and
  // answers -1: "%1000f" is refused this way.
  return j - start > static_cast<size_t>(kMaxNumberFormatDigits) ? format.size() : j;
}

// The '*' arguments (0, 1 or 2) of a format that is exactly one floating-point
// conversion, or -1 for any other format.
int StarArguments(const std::string& format) {
  // For "%*.*g" the scan counts a star for the width, steps over the point, counts a star for the
  // precision and ends on g: one conversion, two stars.
  int conversions = 0;
  int stars = 0;
  for (size_t i = 0; i < format.size(); ++i) {
    if (format[i] != '%') continue;
    // "%%" prints a percent sign and takes no argument, so both characters are skipped. A lone '%'
    // at the end falls through and is refused below.
    if (i + 1 < format.size() && format[i + 1] == '%') {
      ++i;
      continue;
    }
    size_t j = i + 1;
    while (j < format.size() && std::string("-+ #0").find(format[j]) != std::string::npos) ++j;
    if (j < format.size() && format[j] == '*') {
      ++stars;
      ++j;
    } else {
      j = SkipDigits(format, j);
    }
    if (j < format.size() && format[j] == '.') {
      ++j;
      if (j < format.size() && format[j] == '*') {
        ++stars;
        ++j;
      } else {
        j = SkipDigits(format, j);
      }
    }
    // Length modifiers stop here as well: "%Lg" would read a long double where a double is passed.
    if (j >= format.size() || std::string("aAeEfFgG").find(format[j]) == std::string::npos) return -1;
    ++conversions;
    // Scanning resumes after the conversion letter, so a star in the text that follows is not
    // counted.
    i = j;
  }
  return conversions == 1 ? stars : -1;
}

}  // namespace

bool IsValidNumberFormat(const std::string& format) { return StarArguments(format) >= 0; }

std::string CTextFile::FormatNumber(double value) const {
  if (std::isnan(value)) return " *";
  // The arguments follow the stars of the conversion (a '*' elsewhere in the
  // text is printed as it is), so that a format never reads an argument of
  // the wrong type.
  const int stars = StarArguments(m_NumberFormat);
  // m_NumberFormat is public and the constructor does not check it, so a bad format can still get
  // here; it gives empty text.
  if (stars < 0) return std::string();
  // With two stars the first argument is the width. With one it is the precision, as "%.*f" needs:
  // precision 3 turns 12.3456789 into 12.346.
  return PrintNumber(m_NumberFormat.c_str(), stars, stars == 2 ? m_Width : m_Precision, m_Precision, value);
}

void CTextFile::WriteTimeStampLine(const char* label) {
  m_Stream << m_CommentPrefix << label << TimeStampText(std::time(nullptr));
  EndLine();
}

// Names go through OneLineText, since a line break in one would start a line without the comment
// prefix. The time step goes straight into the stream, so m_NumberFormat does not apply to it.
void CTextFile::WriteSettingsBlock(const CTrack& track) {
  std::ostream& out = m_Stream;
  out << m_CommentPrefix << "- Settings " << std::string(65, '-');
  EndLine();
  out << m_CommentPrefix << "TimeStep (sec)  : " << track.m_TimestepLength;
  EndLine();
  out << m_CommentPrefix << "Engine          : " << OneLineText(track.m_EngineName);
  EndLine();
  out << m_CommentPrefix << "StartTime       : " << DateTimeToText(track.m_StartTime);
  EndLine();
  out << m_CommentPrefix << "ExpectedEndTime : " << ExpectedEndText(track);
  EndLine();
  out << m_CommentPrefix << "Projection      : " << OneLineText(track.m_Projection);
  EndLine();
}

void CTextFile::WriteClassBlocks(const CTrack& track) {
  static const std::string kNoIdent(47, '.');
  // Both lookups share one signature; a zero result or a null text gives the row of dots, so the
  // column is still filled.
  auto ident = [](int (*get)(int, const char**), int code) {
    const char* text = nullptr;
    return get(code, &text) && text ? std::string(text) : kNoIdent;
  };
  const std::string& sep = m_Separator;
  for (const CTrack::SClassEntry& entry : track.m_Classes) {
    if (!entry.pClass) continue;
    const CParticleClass& cls = *entry.pClass;
    m_Stream << m_CommentPrefix << "- Classes " << std::string(66, '-');
    EndLine();
    m_Stream << m_CommentPrefix << "ClassID : " << cls.m_Number << sep << "Name : " << OneLineText(cls.m_Name)
             << sep << "NrVariables : " << cls.m_Variables.Size();
    EndLine();
    m_Stream << m_CommentPrefix << "Variable" << sep << "Code" << sep << "Description" << sep << "QTYType" << sep
             << "QTYUnit";
    EndLine();
    for (size_t k = 0; k < cls.m_Variables.Size(); ++k) {
      const CClassVariable& v = cls.m_Variables[k];
      m_Stream << m_CommentPrefix << k + 1 << sep << OneLineText(v.m_Code) << sep
               << OneLineText(v.m_Description) << sep << ident(qtyGetItemTypeIdent, v.m_QtyItem) << sep
               << ident(qtyGetUnitIdent, v.m_QtyUnit);
      EndLine();
    }
  }
}

void UnescapeString(std::string& text) {
  static const struct {
    char code;
    char replacement;
  } kPairs[] = {{'\'', '\''}, {'"', '"'},  {'?', '?'},  {'\\', '\\'}, {'a', '\a'}, {'b', '\b'},
                {'f', '\f'},  {'n', '\n'}, {'r', '\r'}, {'t', '\t'},  {'v', '\v'}};
  // The backslash pass runs before the letter passes, so two backslashes and a t first become a
  // backslash and t, then a tab. Unknown sequences and a final backslash stay.
  for (const auto& pair : kPairs) {
    size_t position = 0;
    while ((position = text.find(std::string{'\\', pair.code}, position)) != std::string::npos) {
      text.replace(position, 2, 1, pair.replacement);
      // Stepping past the replacement keeps a new backslash from pairing again in the same pass:
      // four backslashes become two, not one.
      ++position;
    }
  }
}

std::string OneLineText(const std::string& text) {
  // Taken as unsigned, so that bytes of 0x80 and above, as in UTF-8 names, do not compare as
  // negative and count as control characters.
  const auto control = [](unsigned char c) { return c < 0x20 || c == 0x7f; };
  if (std::none_of(text.begin(), text.end(), control)) return text;
  std::string line;
  line.reserve(text.size() + 8);
  for (const char ch : text) {
    const auto c = static_cast<unsigned char>(ch);
    if (control(c))
      AppendByteEscape(line, c);
    else
      line += ch;
  }
  return line;
}

std::string TimeStampText(time_t seconds) {
  struct tm local {};
  localtime_r(&seconds, &local);
  char buffer[64] = {};
  std::strftime(buffer, sizeof buffer, "%F %T", &local);
  return buffer;
}

std::string ExpectedEndText(const CTrack& track) {
  // The first timestep lies at the start itself, hence the minus one: 10 steps of 30 seconds end
  // 270 seconds later, at 00:04:30 for a midnight start.
  const double seconds = (static_cast<double>(track.m_ExpectedTimestepCount) - 1.0) * track.m_TimestepLength;
  return DateTimeToText(AddSecondsChecked(track.m_StartTime, seconds, "expected end time"));
}

void MarkHeaderRecordsDone(IFileDriver& driver) {
  auto mark = [](SRecordState& state) {
    if (state.write.wanted) state.write.done = true;
  };
  mark(driver.m_TrackHeaderState);
  mark(driver.m_ClassInventoryState);
  mark(driver.m_ParticleInventoryState);
  mark(driver.m_DateTimeInventoryState);
  for (SRecordState& state : driver.m_ClassStates) mark(state);
}

}  // namespace TRK
