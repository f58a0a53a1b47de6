// Recognises projection texts, such as the first line of a ".prj" file.
#pragma once

#include "platform/core/AfxString.h"

class CTqPRJParser {
 public:
  explicit CTqPRJParser(const char* text);
  virtual ~CTqPRJParser();

  // True when the text is a projection string the library understands. With wktOnly the short
  // forms ("UTM-nn") are refused, as a ".prj" file holds WKT.
  bool Parse(bool wktOnly) const;

  // A short name for display: "UTM-nn" for the short forms, else the system's own name; empty for
  // a text that is no projection string.
  static CString ShortName(const char* projection);

 private:
  CString m_text;
};
