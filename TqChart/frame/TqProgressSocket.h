#pragma once

#include "platform/core/AfxString.h"

// A progress listener that does nothing; long readers report through it.
class CTqProgressSocket {
 public:
  virtual ~CTqProgressSocket();
  virtual void NotifyStart() {}
  virtual void NotifyStop() {}
  virtual void NotifyNumberOfIterations(int) {}
  // Non-zero to go on.
  virtual int Iterate(int) { return 1; }
  virtual void ModifyText(const CString&) {}
};
