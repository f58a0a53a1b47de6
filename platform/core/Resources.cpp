#include "platform/core/AfxString.h"

// Placeholder until the resource tables exist.
BOOL CString::LoadString(UINT) {
  Empty();
  return FALSE;
}
