// The any-format picture decoder: recognises the format by content and
// decodes it into a PLBmp (see PLWinBmp.h for the layouts produced).
//
// Recognised by content: Windows bitmap, TGA, TIFF, the TIFF preview of an
// EPS file, JPEG, PNG, PCX, GIF, PGM, PPM and the merged picture of PSD files
// (8 bits per channel, grey, indexed or RGB) and the pixel maps of Mac PICT
// version 2 files. Enhanced metafiles and Windows metafiles are recognised by
// the extensions ".EMF" and ".WMF" of a file name or by their headers (for
// Windows metafiles the placeable header), and are drawn at their own size
// by the metafile players when they are linked in (TqRasterizeEnhMetaFile,
// TqRasterizeWinMetaFile).
// Every failure throws PLTextException; the target picture is then empty.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/image/PLTextException.h"
#include "platform/image/PLWinBmp.h"

class PLIProgressNotification;

class PLAnyPicDecoder {
 public:
  enum EFormat { kUnknown, kBmp, kTga, kTiff, kJpeg, kPng, kPcx, kGif, kPnm, kEmf, kPsd, kEps, kWmf, kPict };

  PLAnyPicDecoder() = default;
  virtual ~PLAnyPicDecoder() = default;

  // bitsPerPixelWanted: 0 keeps what the decoder produces (8 or 24), 24 or 32
  // convert. Progress notification is not offered; the argument is ignored.
  void MakeBmpFromFile(const char* path, PLBmp* bmp, int bitsPerPixelWanted = 0,
                       PLIProgressNotification* progress = nullptr);
  void MakeBmpFromMemory(const unsigned char* data, int size, PLBmp* bmp, int bitsPerPixelWanted = 0,
                         PLIProgressNotification* progress = nullptr);

  static EFormat DetectFormat(const unsigned char* data, size_t size);
  // The size a PNG or JPEG picture declares, read from its header alone, so
  // that a caller can refuse a picture too large for its use before decoding
  // it. False for other formats and for headers that cannot be read.
  static bool ReadDeclaredSize(const unsigned char* data, size_t size, uint32_t& width, uint32_t& height);

 private:
  void _Decode(const unsigned char* data, size_t size, EFormat format, PLBmp* bmp, int bitsPerPixelWanted);
  void _DecodeEmf(const unsigned char* data, size_t size, PLBmp* bmp);
  void _DecodeWmf(const unsigned char* data, size_t size, PLBmp* bmp);
};

// The most pixels a metafile is drawn with (a 2048 x 2048 picture, an A4 page
// at 200 dots per inch).
constexpr uint64_t kEmfRasterPixelBudget = 1ull << 22;

// Draws an enhanced metafile (its bytes) at the picture's own size in pixels
// into 24-bit rows (bottom row first, rows padded to 4 bytes); a picture of
// more than maxPixels (0: the budget above, which also caps it) is drawn
// smaller with its shape kept, and width and height receive the size drawn.
// Returns false with a message when the metafile cannot be played. Defined by
// the metafile part; a weak reference, so the decoders work (refusing
// metafiles) without it.
bool TqRasterizeEnhMetaFile(const unsigned char* data, size_t size, std::vector<unsigned char>& rows,
                            LONG& width, LONG& height, std::string& error, uint64_t maxPixels = 0)
    __attribute__((weak));

// The same for a Windows metafile, with or without its placeable header; a
// picture of more pixels than the budget above is drawn smaller, its shape kept.
bool TqRasterizeWinMetaFile(const unsigned char* data, size_t size, std::vector<unsigned char>& rows,
                            LONG& width, LONG& height, std::string& error) __attribute__((weak));
