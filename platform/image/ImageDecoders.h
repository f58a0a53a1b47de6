// The single-format decoders behind PLAnyPicDecoder. Each takes the whole
// encoded picture in memory, fills bmp (8-bit palette or 24-bit, see
// PLWinBmp.h) and throws PLTextException for data it cannot decode. Every size
// read from the data is checked against the bytes that remain and against the
// picture size limits before anything is allocated.
#pragma once

#include <cstddef>
#include <cstdint>

#include "platform/image/PLWinBmp.h"

namespace tqimage {

void DecodeBmp(const BYTE* data, size_t size, PLBmp& bmp);
void DecodeTga(const BYTE* data, size_t size, PLBmp& bmp);
void DecodePcx(const BYTE* data, size_t size, PLBmp& bmp);
void DecodePnm(const BYTE* data, size_t size, PLBmp& bmp);
void DecodePng(const BYTE* data, size_t size, PLBmp& bmp);
void DecodeJpeg(const BYTE* data, size_t size, PLBmp& bmp);
void DecodeTiff(const BYTE* data, size_t size, PLBmp& bmp);
void DecodeGif(const BYTE* data, size_t size, PLBmp& bmp);
void DecodePsd(const BYTE* data, size_t size, PLBmp& bmp);
// The TIFF preview of an EPS file with a binary header.
void DecodeEpsPreview(const BYTE* data, size_t size, PLBmp& bmp);

// The width and height a PNG or JPEG header declares, read by the format
// library without decoding any pixel; false when the header cannot be read.
bool ReadPngSize(const BYTE* data, size_t size, uint32_t& width, uint32_t& height);
bool ReadJpegSize(const BYTE* data, size_t size, uint32_t& width, uint32_t& height);

// Mac PICT version 2 (with or without the 512-byte file header): the pixel
// map opcodes drawn on white at the picture frame's size; a frame of more
// pixels than a megapixel and the file's pixel maps hold is drawn smaller in
// its own shape, its size kept as the bitmap's frame size.
void DecodePict(const BYTE* data, size_t size, PLBmp& bmp);
bool LooksLikePict(const BYTE* data, size_t size);

// Whether the first bytes look like a TGA header (the format has no signature).
bool LooksLikeTga(const BYTE* data, size_t size);

// Throws the "data end too early" error of a format.
[[noreturn]] void ThrowTruncated(const char* format);
[[noreturn]] void ThrowBadData(const char* format, const char* what);

// Fills an 8-bit picture's colour table with a grey ramp of count entries.
void SetGreyPalette(PLBmp& bmp, int count);

}  // namespace tqimage
