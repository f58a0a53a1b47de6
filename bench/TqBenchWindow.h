// The host window a benchmark's chart is made on, as a host application has
// one: a chart is created on a parent window of the client size given.
#pragma once

#include "platform/gdi/Wnd.h"

class TqBenchWindow : public CWnd {
 public:
  TqBenchWindow(int width, int height) {
    const RECT rect{0, 0, width, height};
    Create(nullptr, "bench host", WS_VISIBLE, rect, nullptr, 0);
  }
};
