// Windows metafiles (WMF), with or without the placeable header.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "platform/core/WinTypes.h"

// Draws a Windows metafile (its bytes) at its own size in pixels into 24-bit
// rows (bottom row first, rows padded to 4 bytes): the placeable header's box
// at 96 pixels per inch, else the window extent the records set, drawn smaller
// beyond the decoders' pixel budget (kEmfRasterPixelBudget). Returns false
// with a message when the metafile cannot be played.
bool TqRasterizeWinMetaFile(const unsigned char* data, size_t size, std::vector<unsigned char>& rows,
                            LONG& width, LONG& height, std::string& error);

// The size in pixels that TqRasterizeWinMetaFile would draw; false when the
// metafile cannot be played.
bool TqWinMetaFileSize(const unsigned char* data, size_t size, LONG& width, LONG& height);
