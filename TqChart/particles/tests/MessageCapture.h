// A message box handler for the particle tests: the text of the chart's last
// message box and how many there were.
#pragma once

#include <string>

#include "platform/core/MessageBox.h"

inline std::string g_lastMessage;
inline int g_messages = 0;
inline int CaptureMessage(const char* text, const char*, UINT, UINT) {
  g_lastMessage = text ? text : "";
  ++g_messages;
  return IDOK;
}
