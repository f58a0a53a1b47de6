// Small reading helpers over the parameter-file library, shared by the
// classes that store sections.
#pragma once

#include "suite/pset2004/pset2004.h"

// The first parameter of the first keyword of that name; null when either is
// missing, which the getters read as 0, false, 0.0 or an empty text.
inline void* TqPsetFirstParam(void* section, const char* keyword) {
  return psetParamByNum(psetKeywordByNameNum(section, keyword, 1), 1);
}
