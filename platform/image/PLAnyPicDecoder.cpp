/*
 * Turns a picture in a file or in memory into a PLBmp, choosing the decoder by leading bytes or,
 * for metafiles on disk, by extension. Both entry points empty the target, settle on an EFormat
 * and pass the bytes to _Decode, which dispatches to a tqimage decoder or a metafile method and
 * converts the depth last. No state is kept between calls, and an error during decoding leaves as
 * an exception after the target is cleared.
 */
#include "platform/image/PLAnyPicDecoder.h"

#include <strings.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "platform/image/ImageDecoders.h"

namespace {

// Files larger than this are not read into memory: no picture of the allowed
// size needs it.
constexpr long kMaxFileBytes = 1L << 30;

// Compares the last four characters without regard to case, so extension must be four long, dot
// included: "a.EMF" matches ".emf".
bool HasExtension(const char* path, const char* extension) {
  const size_t n = std::strlen(path);
  return n >= 4 && strcasecmp(path + n - 4, extension) == 0;
}

// An EMF opens with a little-endian record type of 1 and has its signature at offset 40, hence at
// least 44 bytes. The leading 1, 0, 0, 0 alone would be weak evidence.
bool IsEmf(const unsigned char* d, size_t size) {
  return size >= 44 && d[0] == 1 && d[1] == 0 && d[2] == 0 && d[3] == 0 &&
         std::memcmp(d + 40, " EMF", 4) == 0;
}

}  // namespace

// The first match wins, so order matters: TGA has no leading signature and is tried last, lest it
// claim another format's file.
PLAnyPicDecoder::EFormat PLAnyPicDecoder::DetectFormat(const unsigned char* d, size_t size) {
  static const unsigned char kPngSignature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
  if (size >= 8 && std::memcmp(d, kPngSignature, 8) == 0) return kPng;
  if (size >= 3 && d[0] == 0xFF && d[1] == 0xD8 && d[2] == 0xFF) return kJpeg;
  if (size >= 4 && ((d[0] == 'I' && d[1] == 'I' && d[2] == 42 && d[3] == 0) ||
                    (d[0] == 'M' && d[1] == 'M' && d[2] == 0 && d[3] == 42)))
    return kTiff;
  if (size >= 6 && (std::memcmp(d, "GIF87a", 6) == 0 || std::memcmp(d, "GIF89a", 6) == 0)) return kGif;
  if (size >= 2 && d[0] == 'B' && d[1] == 'M') return kBmp;
  if (size >= 4 && std::memcmp(d, "8BPS", 4) == 0) return kPsd;
  // This is the binary EPS wrapper that can carry a preview; a plain-text EPS starting with "%!"
  // does not match here.
  if (size >= 4 && d[0] == 0xC5 && d[1] == 0xD0 && d[2] == 0xD3 && d[3] == 0xC6) return kEps;
  if (IsEmf(d, size)) return kEmf;
  if (size >= 4 && d[0] == 0xD7 && d[1] == 0xCD && d[2] == 0xC6 && d[3] == 0x9A) return kWmf;  // placeable
  if (tqimage::LooksLikePict(d, size)) return kPict;
  if (size >= 3 && d[0] == 'P' && (d[1] == '2' || d[1] == '3' || d[1] == '5' || d[1] == '6') &&
      (d[2] == ' ' || d[2] == '\n' || d[2] == '\r' || d[2] == '\t' || d[2] == '#'))
    return kPnm;
  if (size >= 128 && d[0] == 0x0A && d[1] <= 5 && d[2] == 1) return kPcx;
  if (tqimage::LooksLikeTga(d, size)) return kTga;
  return kUnknown;
}

void PLAnyPicDecoder::MakeBmpFromFile(const char* path, PLBmp* bmp, int bitsPerPixelWanted,
                                      PLIProgressNotification*) {
  if (!bmp) throw PLTextException(PL_ERRINTERNAL, "No picture to decode into.");
  // Emptied before opening, so a missing or unreadable file does not leave the previous picture in
  // place.
  bmp->Clear();
  FILE* f = path ? std::fopen(path, "rb") : nullptr;
  if (!f) {
    const int code = errno == ENOENT   ? PL_ERRFILE_NOT_FOUND
                     : errno == EACCES ? PL_ERRACCESS_DENIED
                                       : PL_ERRINTERNAL;
    throw PLTextException(code, std::string("Opening ") + (path ? path : "(null)") + " failed");
  }
  std::vector<unsigned char> bytes;
  long length = -1;
  if (std::fseek(f, 0, SEEK_END) == 0) length = std::ftell(f);
  // length stays negative if either seeking to the end or ftell fails. The rewind is needed
  // because the read would otherwise start at the end of the file.
  if (length < 0 || length > kMaxFileBytes || std::fseek(f, 0, SEEK_SET) != 0) {
    std::fclose(f);
    throw PLTextException(length > kMaxFileBytes ? PL_ERRNO_MEMORY : PL_ERRINTERNAL,
                          std::string("Reading ") + path + " failed");
  }
  bytes.resize((size_t)length);
  const size_t got = length ? std::fread(bytes.data(), 1, bytes.size(), f) : 0;
  std::fclose(f);
  if (got != bytes.size()) throw PLTextException(PL_ERRINTERNAL, std::string("Reading ") + path + " failed");
  // The extension outranks the content: a file named .wmf goes to the metafile player whatever its
  // bytes. This admits Windows metafiles without the placeable header, which DetectFormat does not
  // report as kWmf.
  EFormat format = HasExtension(path, ".emf")   ? kEmf
                   : HasExtension(path, ".wmf") ? kWmf
                                                : DetectFormat(bytes.data(), bytes.size());
  _Decode(bytes.data(), bytes.size(), format, bmp, bitsPerPixelWanted);
}

// False does not imply a damaged picture: a valid GIF returns it too.
bool PLAnyPicDecoder::ReadDeclaredSize(const unsigned char* data, size_t size, uint32_t& width,
                                       uint32_t& height) {
  switch (DetectFormat(data, size)) {
    case kPng:
      return tqimage::ReadPngSize(data, size, width, height);
    case kJpeg:
      return tqimage::ReadJpegSize(data, size, width, height);
    default:
      return false;
  }
}

void PLAnyPicDecoder::MakeBmpFromMemory(const unsigned char* data, int size, PLBmp* bmp,
                                        int bitsPerPixelWanted, PLIProgressNotification*) {
  if (!bmp) throw PLTextException(PL_ERRINTERNAL, "No picture to decode into.");
  bmp->Clear();
  // Must precede the casts below: a size of -1 would become a huge size_t.
  if (!data || size <= 0) throw PLTextException(PL_ERRUNKNOWN_FILE_TYPE, "Unknown file type.");
  _Decode(data, (size_t)size, DetectFormat(data, (size_t)size), bmp, bitsPerPixelWanted);
}

void PLAnyPicDecoder::_DecodeEmf(const unsigned char* data, size_t size, PLBmp* bmp) {
  // A weak function that is not linked in has a null address, and calling it would crash.
  if (!TqRasterizeEnhMetaFile)
    throw PLTextException(PL_ERRFORMAT_NOT_SUPPORTED, "Enhanced metafiles cannot be decoded here.");
  std::vector<unsigned char> rows;
  LONG width = 0, height = 0;
  std::string error;
  if (!TqRasterizeEnhMetaFile(data, size, rows, width, height, error))
    throw PLTextException(PL_ERRBAD_DATA, "Metafile cannot be played: " + error + ".");
  bmp->Create(width, height, 24);
  // The player picks the size, so its buffer must match the bitmap before the copy. Rows are
  // padded: 3 x 2 pixels take 9 bytes, padded to 12, per row and 24 in all.
  if (rows.size() != (size_t)bmp->GetBytesPerLine() * (size_t)height)
    throw PLTextException(PL_ERRINTERNAL, "Metafile was drawn at the wrong size.");
  std::memcpy(bmp->GetBits(), rows.data(), rows.size());
}

void PLAnyPicDecoder::_DecodeWmf(const unsigned char* data, size_t size, PLBmp* bmp) {
  if (!TqRasterizeWinMetaFile)
    throw PLTextException(PL_ERRFORMAT_NOT_SUPPORTED, "Windows metafiles cannot be decoded here.");
  std::vector<unsigned char> rows;
  LONG width = 0, height = 0;
  std::string error;
  if (!TqRasterizeWinMetaFile(data, size, rows, width, height, error))
    throw PLTextException(PL_ERRBAD_DATA, "Metafile cannot be played: " + error + ".");
  bmp->Create(width, height, 24);
  // The same guard as in _DecodeEmf; both buffers hold the bottom row first, so one block copy
  // suffices.
  if (rows.size() != (size_t)bmp->GetBytesPerLine() * (size_t)height)
    throw PLTextException(PL_ERRINTERNAL, "Metafile was drawn at the wrong size.");
  std::memcpy(bmp->GetBits(), rows.data(), rows.size());
}

void PLAnyPicDecoder::_Decode(const unsigned char* data, size_t size, EFormat format, PLBmp* bmp,
                              int bitsPerPixelWanted) {
  try {
    switch (format) {
      case kBmp:
        tqimage::DecodeBmp(data, size, *bmp);
        break;
      case kTga:
        tqimage::DecodeTga(data, size, *bmp);
        break;
      case kTiff:
        tqimage::DecodeTiff(data, size, *bmp);
        break;
      case kJpeg:
        tqimage::DecodeJpeg(data, size, *bmp);
        break;
      case kPng:
        tqimage::DecodePng(data, size, *bmp);
        break;
      case kPcx:
        tqimage::DecodePcx(data, size, *bmp);
        break;
      case kGif:
        tqimage::DecodeGif(data, size, *bmp);
        break;
      case kPnm:
        tqimage::DecodePnm(data, size, *bmp);
        break;
      case kPsd:
        tqimage::DecodePsd(data, size, *bmp);
        break;
      case kEps:
        tqimage::DecodeEpsPreview(data, size, *bmp);
        break;
      case kEmf:
        _DecodeEmf(data, size, bmp);
        break;
      case kWmf:
        _DecodeWmf(data, size, bmp);
        break;
      case kPict:
        tqimage::DecodePict(data, size, *bmp);
        break;
      case kUnknown:
        throw PLTextException(PL_ERRUNKNOWN_FILE_TYPE, "Unknown file type.");
    }
    // Other values, 0 included, keep the decoder's depth. This stays inside the try because
    // ConvertTo allocates a second bitmap and may throw.
    if (bitsPerPixelWanted == 24 || bitsPerPixelWanted == 32) bmp->ConvertTo((WORD)bitsPerPixelWanted);
  } catch (...) {
    // A decoder may throw after Create with some rows filled; clearing drops that partial picture,
    // and the bare throw keeps the exception's type and code.
    bmp->Clear();
    throw;
  }
}
