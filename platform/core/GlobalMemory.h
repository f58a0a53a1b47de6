// Global memory blocks: GlobalAlloc and friends, for code that hands blocks of
// bytes (DIBs, clipboard-style buffers) between components by handle.
#pragma once

#include <cstddef>

#include "platform/core/WinTypes.h"

#define GMEM_FIXED 0x0000
#define GMEM_MOVEABLE 0x0002
#define GMEM_ZEROINIT 0x0040
#define GHND (GMEM_MOVEABLE | GMEM_ZEROINIT)
#define GPTR (GMEM_FIXED | GMEM_ZEROINIT)

// Null when the size is 0 or the memory cannot be had.
HGLOBAL GlobalAlloc(UINT flags, size_t bytes);
// The block's bytes; null for a null handle. Locks nest.
LPVOID GlobalLock(HGLOBAL block);
// FALSE once the lock count has dropped to zero, as on Windows.
BOOL GlobalUnlock(HGLOBAL block);
size_t GlobalSize(HGLOBAL block);
// Null on success.
HGLOBAL GlobalFree(HGLOBAL block);
