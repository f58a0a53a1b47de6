// Texts of the metafile records: Windows-1252 <-> UTF-16 for face names, and
// the UTF-16 of text records as a narrow text for playback.
#pragma once

#include <string>
#include <vector>

#include "platform/core/WinTypes.h"

WCHAR TqEmfWideFromAnsi(BYTE c);
// '?' for characters Windows-1252 cannot hold.
char TqEmfAnsiFromWide(WCHAR c);

// count UTF-16 units as a narrow text in UTF-8, for ExtTextOutA. With values,
// units holds one per unit (an (advance, rise) pair each when pairs), and
// narrowDx gets one per byte (a pair each): a character's sum on its first
// byte, 0 on its others. A lone surrogate becomes U+FFFD.
void TqEmfNarrowFromWide(const WCHAR* units, size_t count, const INT* dx, bool pairs, std::string& text,
                         std::vector<INT>& narrowDx);
