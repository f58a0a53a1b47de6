// The formatter statics that depend on the units library.
#include <cmath>

#include "TqChart/foundation/datetime/TqDateTimeUtil.h"
#include "suite/qty/qty.h"

namespace {
const int kUnitSecond = 1400;
}

int CTqDateTimeUtil::DisplayMilliSeconds(double value, LONG unit) {
  double seconds = value;
  qtyConvertUnit((int)unit, value, kUnitSecond, &seconds);
  return seconds < 10 && seconds != std::floor(seconds);
}
