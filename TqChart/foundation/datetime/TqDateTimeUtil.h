// Calendar conversions and the date-time formatter.
//
// Day numbers count days from 30 December 1899, 00:00: the integer part,
// truncated toward zero, is the day and the fraction the time of day counted
// forward from the start of that day, also below zero. The continuous day count
// (DoubleFromDate) is what arithmetic works on.
//
// The formatter is strftime-like with millisecond directives (%f, %F), the
// alternate flag '#' (numbers without leading zeros, long date for %c/%x), and
// picture strings for %c, %x and %X (d, M, y, h, H, m, s, t, am/pm, quotes).
#pragma once

#include <cstddef>

#include "TqChart/foundation/datetime/TqTime.h"
#include "platform/core/AfxString.h"

class CTqDateTimeUtil {
 public:
  // Day number of calendar fields; 1, or 0 (out untouched) for a field out of range.
  static int DateFromTqTime(unsigned short year, unsigned short month, unsigned short day,
                            unsigned short hour, unsigned short minute, unsigned short second,
                            unsigned short millisecond, double& out);
  // 1, or 0 (record untouched) outside -657434 .. 2958465.
  static int TqTimeFromDate(double date, TqTime& time);
  static void ConvertTqTimeToStandardFormat(TqTime& time);
  static double DoubleFromDate(double date);
  static double DateFromDouble(double value);

  // Writes the expansion of `format` for a record in the standard convention and
  // a terminating zero. Returns the characters written, or 0 when the room ran
  // out before the format ended (the output then holds what fitted).
  static size_t StringFromTqTime(char* buffer, unsigned size, const char* format, const TqTime* time);
  static void ExpandTime(char directive, const TqTime* time, char** out, size_t* room,
                         const _LocalTimeData* data);
  static void StoreWinWord(const char* picture, const TqTime* time, char** out, size_t* room,
                           const _LocalTimeData* data);
  static void StoreNum(int value, int width, char** out, size_t* room);
  static void StoreNumber(int value, char** out, size_t* room);
  static void StoreStr(const char* text, char** out, size_t* room);

  // 1 when `value` in unit `unit` is below 10 seconds and has a fractional part.
  static int DisplayMilliSeconds(double value, LONG unit);
  // 1 when every character is a decimal digit (also for an empty text).
  static int OnlyDigits(const CString& text);
};
