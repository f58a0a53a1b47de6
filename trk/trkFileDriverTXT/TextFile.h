// The text output file of the text drivers (table, counts, info report,
// statistics): the stream, the column separator, the comment prefix and the
// number format, plus the pieces of text several of those drivers write.
//
// A file is written in one of two ways. As it goes (table, counts): each line
// reaches the disk when it ends, and a line that cannot be written throws,
// leaving the file with the lines before it. As a document (info report,
// statistics): the lines gather in memory and SaveDocument replaces the file
// with all of them through the whole-file save, so that a save that fails, or
// a process killed, leaves the file as it was.
#pragma once

#include <ctime>
#include <fstream>
#include <ostream>
#include <sstream>
#include <string>

namespace TRK {

class CTrack;
class IFileDriver;

class CTextFile {
 public:
  explicit CTextFile(const std::string& separator = ", ", const std::string& commentPrefix = "# ",
                     const std::string& numberFormat = "%*.*g", int precision = 8, int width = 1);
  ~CTextFile();

  // Opens name for writing as it goes, truncating; throws std::runtime_error "Error opening file".
  void Open(const std::string& name);
  // Opens name for writing as a document: the file is left as it is until
  // SaveDocument. Throws std::runtime_error "Error opening file" when it could not be saved.
  void OpenDocument(const std::string& name);
  // Replaces the file with the document written so far; throws trkException
  // "Error writing file", naming the file and the cause, and leaves the file as it was.
  void SaveDocument();
  bool IsOpen() const { return m_Open; }
  // A document holds lines that its file lacks (none saved yet, or the last save failed).
  bool DocumentUnsaved() const { return m_IsDocument && m_Unsaved; }
  void Close();
  // Stores both texts with their escape sequences replaced.
  void SetSeparators(const std::string& separator, const std::string& commentPrefix);
  // Throws trkException (and nothing changes) for a format that is not exactly
  // one floating-point conversion taking at most two '*' arguments, with at
  // most three digits in a width or precision of its own ("invalid number
  // format"), and for a width or precision outside the bounds of
  // NumberFormat.h ("invalid width 64 (from -63 to 63)", "invalid precision 56 (at most 55)").
  void SetNumberFormat(const std::string& format, int precision, int width);
  // The value's text, with the room it needs: never cut.
  std::string FormatNumber(double value) const;

  // The driver's Create: names the driver's file, sets its mode to created and
  // opens the file, as it goes or as a document; a failure leaves as
  // std::runtime_error with the same message.
  void CreateFor(IFileDriver& driver, const std::string& name, bool document = false);
  // Writes the "file closed" line when asked and the file is open, saves a
  // document, then closes; a failure leaves as std::runtime_error with the
  // same message. A file whose write failed before (and was reported) is
  // closed as it is.
  void CloseWithStamp(bool timeStamp);
  // The shared options: 1 number format, 2 separator (text), 3 width, 4
  // precision (int). Setters answer false for another id; getters too, and
  // leave value unchanged.
  bool SetSharedOptionString(int option, const std::string& value);
  bool SetSharedOptionInt(int option, int value);
  bool GetSharedOptionString(int option, std::string& value) const;
  bool GetSharedOptionInt(int option, int& value) const;

  // Writes a line end; a file written as it goes is flushed, so that it is
  // complete up to here, and a line that could not be written throws
  // trkException "Error writing file", naming the file and the cause.
  void EndLine();
  // The settings block of the table and info reports: rule, time step, engine,
  // start, expected end and projection.
  void WriteSettingsBlock(const CTrack& track);
  // The class blocks of the table and info reports: rule, class line and variable table.
  void WriteClassBlocks(const CTrack& track);
  // prefix, label, the time stamp of now.
  void WriteTimeStampLine(const char* label);

  std::string m_TextFileName;
  std::ostream m_Stream;  // into m_File or m_Document
  std::string m_Separator;
  std::string m_CommentPrefix;
  std::string m_NumberFormat;
  int m_Precision;
  int m_Width;

 private:
  void _Open(const std::string& name, bool document);
  // Throws "Error writing file" naming the file and the cause (error, an errno
  // value; 0: an earlier write failed). A file written as it goes is closed and
  // cut back to its last whole line first, and takes no further line; a
  // document keeps its lines for the next save.
  [[noreturn]] void _WriteFailed(int error, const char* function);

  std::filebuf m_File;
  std::stringbuf m_Document;
  bool m_Open = false;
  bool m_IsDocument = false;
  bool m_Failed = false;       // a write failed and was reported
  bool m_Unsaved = false;      // a document's lines since its last save
  std::streamoff m_Whole = 0;  // bytes of whole lines in m_File; -1 where it cannot seek (a pipe)
};

// Replaces the escape sequences \' \" \? \\ \a \b \f \n \r \t \v in place, one
// pass per sequence in that order.
void UnescapeString(std::string& text);
// A name (engine, projection, class, variable code or description, file
// name) on one line of a text file: each control character (codes 0 to 31
// and 127) as its escape sequence, \a \b \t \n \v \f \r or \x and two
// hexadecimal digits; every other byte, a backslash too, as it is.
std::string OneLineText(const std::string& text);
// Local "YYYY-MM-DD hh:mm:ss" of a moment in seconds since 1970.
std::string TimeStampText(time_t seconds);
// The track's start plus (expected timestep count - 1) timestep lengths, as text.
std::string ExpectedEndText(const CTrack& track);
// True when format is one floating-point conversion with at most two '*' and
// at most three digits in a width or precision.
bool IsValidNumberFormat(const std::string& format);
// Marks every header and inventory record (track header, class inventory,
// particle and date-time inventory, every class) whose write is wanted as done.
void MarkHeaderRecordsDone(IFileDriver& driver);

}  // namespace TRK
