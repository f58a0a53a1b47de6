// Numbers written as printf's "%f" writes them in the C locale, without printf.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <limits>
#include <random>
#include <string>

#include "platform/core/TqNumericLocale.h"

namespace {

std::string Printed(double value) {
  const CTqCNumericScope cNumbers;
  char text[kTqFixed6Room + 8];
  std::snprintf(text, sizeof text, "%lf", value);
  return text;
}

std::string Formatted(double value) {
  char text[kTqFixed6Room + 8];
  return std::string(text, TqFormatFixed6(text, value));
}

// The same bytes as printf: ties at the sixth decimal go to the even digit,
// values a hair from a tie go their way, at the edges of the integer road
// (2^-6 and 2^33) and beyond them, signs of zero, infinities and NaN.
TEST(TqFormatFixed6, WritesWhatPrintfWrites) {
  const double cases[] = {0.0,
                          -0.0,
                          0.0078125,  // 7812.5 millionths: ties to 0.007812
                          -0.0078125,
                          0.0234375,  // ties up to 0.023438
                          2.5e-6,
                          0.5e-6,
                          1.0000005,
                          std::nextafter(1.0000005, 2.0),
                          std::nextafter(1.0000005, 0.0),
                          500000.1234565,
                          6094791.0078125,  // an exact tie in UTM northings
                          0x1p-6,
                          std::nextafter(0x1p-6, 0.0),
                          0x1p33,
                          std::nextafter(0x1p33, 0.0),
                          -std::nextafter(0x1p33, 0.0),
                          8589934591.9999995,
                          999999.9999995,
                          1e300,
                          -std::numeric_limits<double>::max(),
                          std::numeric_limits<double>::denorm_min(),
                          std::numeric_limits<double>::infinity(),
                          -std::numeric_limits<double>::infinity(),
                          std::numeric_limits<double>::quiet_NaN(),
                          -std::numeric_limits<double>::quiet_NaN()};
  for (const double value : cases) EXPECT_EQ(Formatted(value), Printed(value)) << value;
  // Any bits, values of coordinates and levels, and many exact ties (few bits below the point).
  std::mt19937_64 random(105);
  std::uniform_real_distribution<double> utm(-1e7, 1e7);
  int differ = 0;
  for (int i = 0; i < 200000; ++i) {
    const uint64_t bits = random();
    double any = 0;
    std::memcpy(&any, &bits, sizeof any);
    const double values[] = {any, utm(random),
                             double(int64_t(random() % 2000000000000ull) - 1000000000000ll) / 128.0,
                             std::ldexp(double(random() >> 11), -int(random() % 80))};
    for (const double value : values) differ += Formatted(value) != Printed(value);
  }
  EXPECT_EQ(differ, 0);
}

}  // namespace
