/*
 * Date-time conversion and checking, number text, trimming, the pause wait and progress polling
 * for the track library. Text from outside goes through TextToValidDateTime: the fields are parsed
 * first, then the value is checked, and a problem text, empty when there is none, becomes an
 * exception. AddSecondsChecked puts computed times through the same bound check.
 */
#include "trk/trkBase/trkBase.h"

#include <cctype>
#include <charconv>
#include <chrono>
#include <cmath>
#include <stdexcept>
#include <string>
#include <thread>

namespace TRK {

namespace {
// A value a fraction below midnight can read hour 24: it is moved by 0.1 s.
tq::CDateTime WithoutHour24(const tq::CDateTime& time) {
  tq::CDateTime value(time);
  // The value counts days, so 1/864000 of a day is 86400 s / 864000 = 0.1 s. The step carries the
  // value over midnight, so the date moves on together with the hour.
  if (value.GetHour() >= 24) value = static_cast<double>(value) + 1.0 / 864000.0;
  return value;
}
}  // namespace

std::string DateTimeToText(const tq::CDateTime& time) {
  return std::string(static_cast<const char*>(WithoutHour24(time).Format("%Y-%m-%d %H:%M:%S")));
}

tq::CDateTime StoredDateTime(const tq::CDateTime& time) {
  const tq::CDateTime value = WithoutHour24(time);
  // Rebuilding from whole fields drops the fraction of a second, so a stored time compares equal
  // to the one read back from its text.
  return tq::CDateTime(value.GetYear(), value.GetMonth(), value.GetDay(), value.GetHour(), value.GetMinute(),
                       value.GetSecond(), 0);
}

tq::CDateTime TextToDateTime(const std::string& text) {
  // The separators at positions 4, 7, 10, 13 and 16 are skipped unread, so "2024-01-01T00:00:00"
  // parses too.
  auto field = [&text](size_t position, size_t length) { return std::stoi(text.substr(position, length)); };
  const int year = field(0, 4);
  const int month = field(5, 2);
  const int day = field(8, 2);
  const int hour = field(11, 2);
  const int minute = field(14, 2);
  const int second = field(17, 2);
  return tq::CDateTime(year, month, day, hour, minute, second, 0);
}

std::string DateTimeBoundProblem(const tq::CDateTime& time) {
  // The comparisons take the continuous day count, so also below day 0 a
  // later time compares greater.
  static const tq::CDateTime first(100, 1, 1, 0, 0, 0, 0), second(100, 1, 2, 0, 0, 0, 0),
      last(9999, 12, 31, 0, 0, 0, 0);
  // NaN compares false with everything and would pass all the bound checks below, so it is caught
  // first.
  if (std::isnan(static_cast<double>(time))) return "is not a number";
  if (time > last) return "lies after 9999-12-31 00:00:00, the last time the date type holds";
  if (time < first) return "lies before 0100-01-01 00:00:00, the first time the date type holds";
  if (time > first && time < second)
    return "lies on 0100-01-01 after 00:00:00, the only time of that day the date type holds";
  // Comes after the bounds so that a time beyond them gets the more specific reason.
  if (time.GetStatus() != tq::CDateTime::valid) return "is not a valid date-time";
  return std::string();
}

std::string DateTimeProblem(const tq::CDateTime& time, const std::string& text) {
  // The fixed form is 19 characters; a longer text is named by its start.
  const std::string named = "date-time '" + text.substr(0, 19) + "'";
  if (time.GetStatus() != tq::CDateTime::valid) return "invalid " + named;
  const std::string problem = DateTimeBoundProblem(time);
  return problem.empty() ? problem : named + " " + problem;
}

std::string NumberText(double value) {
  // The longest shortest-form double, such as -2.2250738585072014e-308, takes 24 characters, so 32
  // suffice. No terminator is written; written.ptr marks the end.
  char number[32];
  const auto written = std::to_chars(number, number + sizeof number, value);
  return std::string(number, written.ptr);
}

tq::CDateTime AddSecondsChecked(const tq::CDateTime& time, double seconds, const std::string& what) {
  const tq::CDateTime result = time + tq::CDateTimeSpan(seconds / 86400.0);
  const std::string problem = DateTimeBoundProblem(result);
  if (problem.empty()) return result;
  // The start time may itself be out of bounds, so it is checked before it is formatted for the
  // message.
  const std::string start =
      DateTimeBoundProblem(time).empty() ? DateTimeToText(time) : "an invalid date-time";
  throw std::out_of_range(what + " " + start + " + " + NumberText(seconds) + " s " + problem);
}

tq::CDateTime TextToValidDateTime(const std::string& text) {
  const tq::CDateTime time = TextToDateTime(text);
  const std::string problem = DateTimeProblem(time, text);
  if (!problem.empty()) throw std::out_of_range(problem);
  return time;
}

void PauseWait() {
  using Clock = std::chrono::steady_clock;
  const auto end = Clock::now() + std::chrono::milliseconds(500);
  for (auto now = Clock::now(); now < end; now = Clock::now()) {
    // Rounding up turns a rest of 0.3 ms into 1 ms; rounding down would give 0 and spin until the
    // end.
    auto remaining = std::chrono::ceil<std::chrono::milliseconds>(end - now);
    if (remaining > std::chrono::hours(24)) remaining = std::chrono::hours(24);
    std::this_thread::sleep_for(remaining);
  }
}

void TrimString(std::string& text) {
  size_t first = 0;
  while (first < text.size() && std::isspace(static_cast<unsigned char>(text[first]))) ++first;
  size_t last = text.size();
  while (last > first && std::isspace(static_cast<unsigned char>(text[last - 1]))) --last;
  // For a text of white space only, first reaches the size and last stops there, which leaves an
  // empty string.
  text = text.substr(first, last - first);
}

bool ReportProgress(ProgressCallback callback, int permille, bool& cancel) {
  // Without a callback the answer is false whatever cancel holds.
  if (!callback) return false;
  bool pause = false;
  callback(permille, &cancel, &pause);
  while (pause && !cancel) {
    PauseWait();
    // The callee must ask for the pause again on each call, about every 500 ms, or the operation
    // resumes. cancel is not reset here, so a request to stop ends the loop.
    pause = false;
    callback(permille, &cancel, &pause);
  }
  return cancel;
}

const char* GetKeyText(int key) {
  struct SKeyText {
    int key;
    const char* text;
  };
  static constexpr SKeyText kTable[] = {{0, "undefined"}, {1, "all data sets"}, {2, "last N data sets"}};
  for (const SKeyText& entry : kTable)
    if (entry.key == key) return entry.text;
  return kTable[0].text;
}

}  // namespace TRK
