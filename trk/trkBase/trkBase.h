// Small helpers of the particle-track library: the progress callback, the
// fixed date-time text form, the pause wait and text trimming.
#pragma once

#include <string>

#include "Helpkit/Helpkit.h"

namespace TRK {

// Progress of a long operation: called with -1 once at the start, then with
// the progress in thousandths. The callee sets *cancel to stop or *pause to
// suspend the operation.
typedef void (*ProgressCallback)(int permille, bool* cancel, bool* pause);

// "YYYY-MM-DD HH:MM:SS"; a value that reads hour 24 is moved by 0.1 s first.
std::string DateTimeToText(const tq::CDateTime& time);
// Reads the fixed positions of "YYYY-MM-DD HH:MM:SS"; a text too short or a
// field without digits throws std::out_of_range or std::invalid_argument.
tq::CDateTime TextToDateTime(const std::string& text);
// The date-time a file stores for time: its whole seconds as DateTimeToText
// writes them, built as TextToDateTime builds what it reads back.
tq::CDateTime StoredDateTime(const tq::CDateTime& time);
// Empty when the date-time type holds time; else why not, as the end of a
// sentence: "is not a valid date-time", or the bound it passes ("lies after
// 9999-12-31 00:00:00, the last time the date type holds"). The type holds
// the day numbers -657434 to 2958465, so on 0100-01-01 and 9999-12-31 only
// midnight.
std::string DateTimeBoundProblem(const tq::CDateTime& time);
// Empty when the date-time type holds time, read from text by TextToDateTime;
// else why it does not, naming the text: a field out of its range (month 13,
// 30 February, hour 24) leaves time invalid, and a date past the bounds of
// DateTimeBoundProblem is valid but can be neither written nor compared with
// sense.
std::string DateTimeProblem(const tq::CDateTime& time, const std::string& text);
// The shortest text that reads back as value, whatever locale the host set
// ("60", "0.5", "1e+300", "nan").
std::string NumberText(double value);
// time + seconds; throws std::out_of_range when the date-time type does not
// hold the result, naming what, time and the seconds ("next timestep
// 9999-12-31 00:00:00 + 30 s lies after ...").
tq::CDateTime AddSecondsChecked(const tq::CDateTime& time, double seconds, const std::string& what);
// TextToDateTime for a date-time that enters a track (from a file or a
// caller): one the type cannot hold throws std::out_of_range with the text of
// DateTimeProblem.
tq::CDateTime TextToValidDateTime(const std::string& text);
// Waits 500 ms on the monotonic clock.
void PauseWait();
// Removes leading and trailing white space in place.
void TrimString(std::string& text);

// Reports progress through a callback, waiting while it asks for a pause.
// Answers true when the callee asked to cancel.
bool ReportProgress(ProgressCallback callback, int permille, bool& cancel);

// The key texts of the core: 0 "undefined", 1 "all data sets", 2 "last N data
// sets"; an unknown key gives the text of key 0.
const char* GetKeyText(int key);

}  // namespace TRK
