// Windows-1252 <-> UTF-16 for the text and font records (stored as UTF-16).
#pragma once

#include "platform/core/WinTypes.h"

WCHAR TqEmfWideFromAnsi(BYTE c);
// '?' for characters Windows-1252 cannot hold.
char TqEmfAnsiFromWide(WCHAR c);
