/*
 * Walks two documents in step, with one current line of each in m_Lines: a line is tested, written
 * and then replaced by the next of its input. Merge passes the common head, MergeFolders_ takes
 * placemarks by particle number, and MergePlacemark_ interleaves the points of a particle found in
 * both. The order in which times were taken stays in m_Order and is replayed for the coordinates
 * and values, which keeps them matched to their times. A required line that differs, or an input
 * that ends early, stops the merge with an exception.
 */
#include "KMLFileMerger.h"

#include <cctype>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <stdexcept>

#include "trk/trkBase/trkException.h"

namespace TRK {

namespace {

// Used for the tests alone, so indentation does not matter to them while the written lines keep
// it. The casts are needed because isspace is undefined for negative char values.
std::string Trimmed(const std::string& line) {
  size_t begin = 0;
  size_t end = line.size();
  while (begin < end && std::isspace(static_cast<unsigned char>(line[begin]))) ++begin;
  while (end > begin && std::isspace(static_cast<unsigned char>(line[end - 1]))) --end;
  return line.substr(begin, end - begin);
}
bool StartsWith(const std::string& line, const char* prefix) { return Trimmed(line).rfind(prefix, 0) == 0; }
bool Equals(const std::string& line, const char* text) { return Trimmed(line) == text; }

bool IsDeclaration(const std::string& l) { return StartsWith(l, "<?xml"); }
bool IsKml(const std::string& l) { return StartsWith(l, "<kml"); }
bool IsFolder(const std::string& l) { return StartsWith(l, "<Folder"); }
bool IsFolderOrDocumentEnd(const std::string& l) { return IsFolder(l) || Equals(l, "</Document>"); }
bool IsPlacemarkOrFolderEnd(const std::string& l) {
  return StartsWith(l, "<Placemark ") || Equals(l, "</Folder>");
}
bool IsFolderEnd(const std::string& l) { return Equals(l, "</Folder>"); }
bool IsWhenOrPlacemarkEnd(const std::string& l) { return StartsWith(l, "<when>") || Equals(l, "</Placemark>"); }
bool IsValueOrPlacemarkEnd(const std::string& l) {
  return StartsWith(l, "<gx:value>") || Equals(l, "</Placemark>");
}
bool IsPlacemarkEnd(const std::string& l) { return Equals(l, "</Placemark>"); }
bool IsKmlEnd(const std::string& l) { return Equals(l, "</kml>"); }

[[noreturn]] void Fail(int line, const char* function) {
  throw trkException("Error reading merge input file", "KMLFileMerger", line, function);
}

// A decimal integer by the strtol rules, in the range of int.
long ParseLong(const std::string& text, const char* invalid, const char* range) {
  const char* begin = text.c_str();
  char* end = nullptr;
  // strtoll sets errno on overflow but never clears it, so an old ERANGE would look like a failure
  // here. Text such as "12abc" gives 12; end equals begin when there is no number at the start.
  errno = 0;
  const long long value = std::strtoll(begin, &end, 10);
  if (end == begin) throw std::invalid_argument(invalid);
  if (errno == ERANGE || value < INT_MIN || value > INT_MAX) throw std::out_of_range(range);
  return static_cast<long>(value);
}

}  // namespace

int64_t ReadKMLParticleNumber(const std::string& line) {
  const size_t particle = line.find("particle_");
  const size_t cls = line.find("_class_");
  // "particle_" has 9 characters. In "placemark_particle_12_class_1" it is found at 10 and
  // "_class_" at 21, so the number is the 2 characters from 19. The last test keeps the length
  // from wrapping below zero.
  if (particle == std::string::npos || cls == std::string::npos || cls < particle + 9)
    throw std::invalid_argument("invalid stol argument");
  return ParseLong(line.substr(particle + 9, cls - particle - 9), "invalid stol argument", "stol argument out of range");
}

tq::CDateTime ReadKMLWhen(const std::string& line) {
  const size_t open = line.find("<when>");
  const size_t start = open == std::string::npos ? 0 : open + 6;
  const size_t close = line.find("</when>", start);
  const std::string text = line.substr(start, close == std::string::npos ? std::string::npos : close - start);
  // Makes 17, where the seconds start, a valid position for substr. A text of exactly 17
  // characters passes, but its empty seconds then make ParseLong throw.
  if (text.size() < 17) throw std::out_of_range("invalid string position");
  auto field = [&text](size_t position) {
    return static_cast<int>(
        ParseLong(text.substr(position, 2), "invalid stoi argument", "stoi argument out of range"));
  };
  const int year = static_cast<int>(ParseLong(text.substr(0, 4), "invalid stoi argument", "stoi argument out of range"));
  return tq::CDateTime(year, field(5), field(8), field(11), field(14), field(17), 0);
}

// The streams are kept as pointers and must outlive the merger. A particle number of -1 means that
// the input is not at a placemark.
CKMLFileMerger::CKMLFileMerger(std::istream& input0, std::istream& input1, std::ostream& output)
    : m_pOutput(&output), m_Inputs{&input0, &input1}, m_Lines(2), m_ParticleNumbers{-1, -1}, m_Times(2) {}

void CKMLFileMerger::ReadLine_(size_t i) {
  std::getline(*m_Inputs[i], m_Lines[i]);
  // getline fails when there is nothing left to read, but not on a last line without a newline,
  // which is how Merge ends its own output.
  if (m_Inputs[i]->fail()) Fail(280, "TRK::CKMLFileMerger::ReadLine_");
}

void CKMLFileMerger::WriteLine_(size_t i) { *m_pOutput << m_Lines[i] << '\n'; }

// The second line needs no test of its own, as it must equal the first, indentation included. Both
// inputs move on afterwards, so this cannot serve for the last line of a document.
void CKMLFileMerger::MergeSameLinesWithCheck_(LineTest test) {
  if (!test(m_Lines[0])) Fail(248, "TRK::CKMLFileMerger::MergeSameLinesWithCheck_");
  if (m_Lines[0] != m_Lines[1]) Fail(251, "TRK::CKMLFileMerger::MergeSameLinesWithCheck_");
  WriteLine_(0);
  ReadLine_(0);
  ReadLine_(1);
}

// Stops as soon as either input matches, so the caller has to check the other one. The text comes
// from the first input; the second is read past in step.
void CKMLFileMerger::CopyCommonLinesUntil_(LineTest test) {
  while (!test(m_Lines[0]) && !test(m_Lines[1])) {
    WriteLine_(0);
    ReadLine_(0);
    ReadLine_(1);
  }
}

void CKMLFileMerger::CopyPlacemark_(size_t i) {
  for (;;) {
    // Taken before ReadLine_ replaces the line, so that the end line is copied too and the input
    // is left on the line after it.
    const bool end = IsPlacemarkEnd(m_Lines[i]);
    WriteLine_(i);
    ReadLine_(i);
    if (end) return;
  }
}

void CKMLFileMerger::ReadParticleNumber_(size_t i) {
  m_ParticleNumbers[i] = StartsWith(m_Lines[i], "<Placemark") ? ReadKMLParticleNumber(m_Lines[i]) : -1;
}

void CKMLFileMerger::ReadWhen_(size_t i) {
  if (StartsWith(m_Lines[i], "<when>")) {
    m_Times[i] = ReadKMLWhen(m_Lines[i]);
  } else {
    // A null time marks an input that has no more times in this placemark.
    m_Times[i].SetStatus(tq::CDateTime::null);
  }
}

void CKMLFileMerger::Merge() {
  ReadLine_(0);
  ReadLine_(1);
  MergeSameLinesWithCheck_(IsDeclaration);
  MergeSameLinesWithCheck_(IsKml);
  CopyCommonLinesUntil_(IsFolderOrDocumentEnd);
  MergeFolders_();
  CopyCommonLinesUntil_(IsKmlEnd);
  // Both documents must end here together: a source with more classes or
  // another layout would otherwise lose lines or leave a cut document.
  if (!IsKmlEnd(m_Lines[0]) || !IsKmlEnd(m_Lines[1])) Fail(__LINE__, "TRK::CKMLFileMerger::Merge");
  *m_pOutput << m_Lines[0];
}

void CKMLFileMerger::MergeFolders_() {
  while (IsFolder(m_Lines[0])) {
    MergeSameLinesWithCheck_(IsFolder);
    CopyCommonLinesUntil_(IsPlacemarkOrFolderEnd);
    ReadParticleNumber_(0);
    ReadParticleNumber_(1);
    for (;;) {
      // As unsigned, -1 becomes the largest value, so an input that has finished its folder sorts
      // last and the other is copied to its end. Both inputs must be in ascending order: 1, 3 and
      // 2, 3 give 1, 2 and one merged 3.
      const uint64_t n0 = static_cast<uint64_t>(m_ParticleNumbers[0]);
      const uint64_t n1 = static_cast<uint64_t>(m_ParticleNumbers[1]);
      if (m_ParticleNumbers[0] == -1 && m_ParticleNumbers[1] == -1) {
        MergeSameLinesWithCheck_(IsFolderEnd);
        break;
      }
      if (n0 == n1) {
        MergePlacemark_();
        ReadParticleNumber_(0);
        ReadParticleNumber_(1);
      } else if (n0 < n1) {
        CopyPlacemark_(0);
        ReadParticleNumber_(0);
      } else {
        CopyPlacemark_(1);
        ReadParticleNumber_(1);
      }
    }
  }
}

void CKMLFileMerger::ReplayOrder_() {
  // Takes one line per entry from the input named there, so each input must have as many lines
  // here as it had times.
  for (size_t i : m_Order) {
    WriteLine_(i);
    ReadLine_(i);
  }
}

// Times at 0 and 60 seconds in the first input and 30 in the second give the order 0, 1, 0. The
// coordinates follow the times directly and are replayed first, then each value array in turn.
void CKMLFileMerger::MergePlacemark_() {
  CopyCommonLinesUntil_(IsWhenOrPlacemarkEnd);
  MergeWhenLines_();
  ReplayOrder_();
  for (;;) {
    CopyCommonLinesUntil_(IsValueOrPlacemarkEnd);
    if (!StartsWith(m_Lines[0], "<gx:value>") && !StartsWith(m_Lines[1], "<gx:value>")) break;
    // Values without times have no order to follow: the layouts differ.
    if (m_Order.empty()) Fail(__LINE__, "TRK::CKMLFileMerger::MergePlacemark_");
    ReplayOrder_();
  }
  MergeSameLinesWithCheck_(IsPlacemarkEnd);
}

void CKMLFileMerger::MergeWhenLines_() {
  m_Order.clear();
  ReadWhen_(0);
  // Only the input whose line was just taken has a new time to read. Input 0 is read before the
  // loop, so the first pass reads input 1.
  size_t s = 1;
  for (;;) {
    ReadWhen_(s);
    const bool valid0 = m_Times[0].GetStatus() == 0;
    const bool valid1 = m_Times[1].GetStatus() == 0;
    if (!valid0 && !valid1) return;
    size_t chosen;
    if (!valid0)
      chosen = 1;
    else if (!valid1)
      chosen = 0;
    else
      chosen = m_Times[0] <= m_Times[1] ? 0 : 1;
    WriteLine_(chosen);
    ReadLine_(chosen);
    m_Order.push_back(chosen);
    s = chosen;
  }
}

}  // namespace TRK
