// The text output file of the text drivers (table, counts, info report,
// statistics): the stream, the column separator, the comment prefix and the
// number format, plus the pieces of text several of those drivers write.
#pragma once

#include <ctime>
#include <fstream>
#include <string>

namespace TRK {

class CTrack;
class IFileDriver;

class CTextFile {
 public:
  explicit CTextFile(const std::string& separator = ", ", const std::string& commentPrefix = "# ",
                     const std::string& numberFormat = "%*.*g", int precision = 8, int width = 1);
  ~CTextFile();

  // Opens name for writing, truncating; throws std::runtime_error "Error opening file".
  void Open(const std::string& name);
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
  // opens the file; a failure leaves as std::runtime_error with the same message.
  void CreateFor(IFileDriver& driver, const std::string& name);
  // Writes the "file closed" line when asked and the file is open, then
  // closes; a failure leaves as std::runtime_error with the same message.
  void CloseWithStamp(bool timeStamp);
  // The shared options: 1 number format, 2 separator (text), 3 width, 4
  // precision (int). Setters answer false for another id; getters too, and
  // leave value unchanged.
  bool SetSharedOptionString(int option, const std::string& value);
  bool SetSharedOptionInt(int option, int value);
  bool GetSharedOptionString(int option, std::string& value) const;
  bool GetSharedOptionInt(int option, int& value) const;

  // Writes a line end and flushes, so that the file is complete up to here.
  void EndLine() { m_Stream << std::endl; }
  // The settings block of the table and info reports: rule, time step, engine,
  // start, expected end and projection.
  void WriteSettingsBlock(const CTrack& track);
  // The class blocks of the table and info reports: rule, class line and variable table.
  void WriteClassBlocks(const CTrack& track);
  // prefix, label, the time stamp of now.
  void WriteTimeStampLine(const char* label);

  std::string m_TextFileName;
  std::ofstream m_Stream;
  std::string m_Separator;
  std::string m_CommentPrefix;
  std::string m_NumberFormat;
  int m_Precision;
  int m_Width;
};

// Replaces the escape sequences \' \" \? \\ \a \b \f \n \r \t \v in place, one
// pass per sequence in that order.
void UnescapeString(std::string& text);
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
