/*
 * Breaks a title into lines by measuring text in the DC's current font and filling each line
 * greedily with words. The font must therefore be selected before BuildTitle is called.
 */
#include "TqHeadingOverlay.h"

#include <algorithm>

#include "platform/gdi/DC.h"

CTqHeadingOverlay::CTqHeadingOverlay() = default;
CTqHeadingOverlay::CTqHeadingOverlay(const CString& title, ERectanglePosition side)
    : CTqAttachedOverlay(title, side) {}
CTqHeadingOverlay::CTqHeadingOverlay(const CTqHeadingOverlay& other) = default;
CTqHeadingOverlay& CTqHeadingOverlay::operator=(const CTqHeadingOverlay& other) = default;
CTqHeadingOverlay::~CTqHeadingOverlay() = default;

int CTqHeadingOverlay::WidthOfRawString(CDC* dc, const CString& text) {
  return static_cast<int>(dc->GetTextExtent(text).cx);
}

void CTqHeadingOverlay::BuildTitle(CDC* dc, int width, const CString& text, CStringList& lines) {
  // The reference title sets a lower bound, so a narrow overlay does not break short titles; a
  // width of 100 allows 120 by the default factor.
  const int limit = std::max(WidthOfRawString(dc, m_referenceTitle), static_cast<int>(width * m_widthFactor));
  // Text that fits is added unchanged, blanks included, and an empty text gives one empty line.
  if (WidthOfRawString(dc, text) <= limit) {
    lines.AddTail(text);
    return;
  }
  CString line;
  auto flush = [&]() {
    line.Trim();
    if (!line.IsEmpty()) lines.AddTail(line);
    line.Empty();
  };
  int start = 0;
  const int length = text.GetLength();
  while (start < length) {
    while (start < length && text[start] == ' ') ++start;
    int end = start;
    while (end < length && text[end] != ' ') ++end;
    if (end == start) break;
    const CString word = text.Mid(start, end - start);
    start = end;
    // The first word of a line is taken unmeasured, so a word wider than the limit gets a line of
    // its own.
    if (line.IsEmpty()) {
      line = word;
    } else if (WidthOfRawString(dc, line + " " + word) > limit) {
      flush();
      line = word;
    } else {
      line += " ";
      line += word;
    }
  }
  flush();
}
