// Decoders over the format libraries: PNG (libpng), JPEG (libjpeg), TIFF
// (libtiff) and GIF (giflib). All read from memory.

#include <csetjmp>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

// clang-format off
#include <png.h>
#include <jpeglib.h>
#include <jerror.h>
#include <tiffio.h>
#include <gif_lib.h>
// clang-format on

#include "platform/image/ImageDecoders.h"
#include "platform/image/PLTextException.h"

namespace tqimage {

// ---- PNG: the simplified interface reports errors by its return value ----

void DecodePng(const BYTE* data, size_t size, PLBmp& bmp) {
  png_image image;
  // libpng requires the structure to be zeroed and its version set before the first call.
  std::memset(&image, 0, sizeof image);
  image.version = PNG_IMAGE_VERSION;
  if (!png_image_begin_read_from_memory(&image, data, size))
    throw PLTextException(PL_ERRBAD_DATA, std::string("PNG data are corrupt: ") + image.message + ".");
  try {
    // The sizes are unsigned, and one above 0x7FFFFFFF could turn negative in a LONG. Clamped, it
    // stays huge and reaches the size check as such.
    bmp.Create((LONG)std::min<png_uint_32>(image.width, 0x7FFFFFFF),
               (LONG)std::min<png_uint_32>(image.height, 0x7FFFFFFF), 24);
  } catch (...) {
    // The header step leaves libpng memory attached to the image, which has to be released when
    // the final read will not happen.
    png_image_free(&image);
    throw;
  }
  // Set after the header step, which stores the file's own format here. The final read converts to
  // this one, three bytes a pixel with blue first.
  image.format = PNG_FORMAT_BGR;
  // Transparent pixels are composed onto white, the colour of an empty picture.
  std::memset(bmp.GetBits(), 0xFF, (size_t)bmp.GetBytesPerLine() * bmp.GetHeight());
  // With a negative stride libpng still takes the start of the buffer and puts the top row last.
  // For three rows of 12 bytes the top row goes to offset 24.
  const png_int_32 stride = -(png_int_32)bmp.GetBytesPerLine();  // negative: bottom row first
  // The null background makes libpng blend transparent pixels with what the buffer already holds,
  // so the white fill has to come before this call.
  if (!png_image_finish_read(&image, nullptr, bmp.GetBits(), stride, nullptr)) {
    std::string message = image.message;
    png_image_free(&image);
    bmp.Clear();
    // The message text is the only sign of a cut-off file here, so its wording selects the error
    // code.
    throw PLTextException(message.find("EOF") != std::string::npos || message.find("end") != std::string::npos
                              ? PL_ERREND_OF_FILE
                              : PL_ERRBAD_DATA,
                          "PNG data are corrupt: " + message + ".");
  }
}

bool ReadPngSize(const BYTE* data, size_t size, uint32_t& width, uint32_t& height) {
  png_image image;
  std::memset(&image, 0, sizeof image);
  image.version = PNG_IMAGE_VERSION;
  if (!png_image_begin_read_from_memory(&image, data, size)) return false;
  width = image.width;
  height = image.height;
  // Needed because no final read follows to release the header state. When the header cannot be
  // read, width and height are left untouched.
  png_image_free(&image);
  return true;
}

// ---- JPEG: libjpeg leaves by longjmp on errors; the frames it jumps over
// hold only trivially destructible objects ----

namespace {

struct JpegError {
  // Must stay the first member: the handlers receive a pointer to it and cast that back to the
  // whole JpegError.
  jpeg_error_mgr mgr;
  jmp_buf jump;
  char message[JMSG_LENGTH_MAX];
  bool truncated;
};

void JpegErrorExit(j_common_ptr cinfo) {
  JpegError* err = reinterpret_cast<JpegError*>(cinfo->err);
  (*cinfo->err->format_message)(cinfo, err->message);
  // libjpeg does not expect this handler to return. The jump lands in whichever of the two step
  // functions below is running, so each sets its own target before it calls the library.
  std::longjmp(err->jump, 1);
}

// Warnings are silent, except that a premature end of data counts as an error:
// libjpeg would otherwise fill the missing rows with grey.
void JpegEmitMessage(j_common_ptr cinfo, int level) {
  JpegError* err = reinterpret_cast<JpegError*>(cinfo->err);
  // Level -1 marks a warning, while zero and above are trace messages. Only the flag is set here;
  // the row loop looks at it and stops.
  if (level < 0 && cinfo->err->msg_code == JWRN_JPEG_EOF) err->truncated = true;
}

// Both steps return 0 on success and 1 after a library error (text in err).
int JpegReadHeader(jpeg_decompress_struct* cinfo, JpegError* err, const BYTE* data, size_t size) {
  if (setjmp(err->jump)) return 1;
  jpeg_mem_src(cinfo, data, (unsigned long)size);
  jpeg_read_header(cinfo, TRUE);
  const bool cmyk = cinfo->jpeg_color_space == JCS_CMYK || cinfo->jpeg_color_space == JCS_YCCK;
  // libjpeg does not convert CMYK to RGB, so such pictures come out as CMYK, YCCK included, and
  // are converted row by row later. All others arrive in the bitmap's blue-first order.
  cinfo->out_color_space = cmyk ? JCS_CMYK : JCS_EXT_BGR;
  // Fills in the output size before decompression starts, so the caller can allocate the bitmap
  // first.
  jpeg_calc_output_dimensions(cinfo);
  return 0;
}

int JpegReadPixels(jpeg_decompress_struct* cinfo, JpegError* err, PLBmp* bmp) {
  // The target set in the header step died when that function returned, so a new one is needed.
  if (setjmp(err->jump)) return 1;
  jpeg_start_decompress(cinfo);
  const bool cmyk = cinfo->out_color_space == JCS_CMYK;
  // The row buffer comes from the library's own pool and goes with the decompressor. A container
  // here would lose its destructor call in a longjmp.
  JSAMPARRAY buffer =
      cmyk ? (*cinfo->mem->alloc_sarray)((j_common_ptr)cinfo, JPOOL_IMAGE, cinfo->output_width * 4, 1)
           : nullptr;
  while (cinfo->output_scanline < cinfo->output_height && !err->truncated) {
    BYTE* line = bmp->GetLine((LONG)cinfo->output_scanline);
    if (!cmyk) {
      JSAMPROW row = line;
      jpeg_read_scanlines(cinfo, &row, 1);
      continue;
    }
    jpeg_read_scanlines(cinfo, buffer, 1);
    // Inverted CMYK, as the common editors write it.
    for (JDIMENSION x = 0; x < cinfo->output_width; ++x) {
      const BYTE* s = buffer[0] + 4 * x;
      // The samples are inverted, so 255 means no ink and a colour is the product of its ink and
      // black. Cyan 255 with black 128 gives red 128; black 0 gives 0 whatever the ink. Yellow
      // makes blue and cyan makes red.
      line[3 * x + 0] = (BYTE)(s[2] * s[3] / 255);
      line[3 * x + 1] = (BYTE)(s[1] * s[3] / 255);
      line[3 * x + 2] = (BYTE)(s[0] * s[3] / 255);
    }
  }
  // Finishing before all rows are read is an error in libjpeg, so a truncated picture is left to
  // the destructor.
  if (!err->truncated) jpeg_finish_decompress(cinfo);
  return 0;
}

// A decompressor with our error handler, destroyed with its scope.
struct JpegDecompressor {
  jpeg_decompress_struct cinfo;
  JpegError err;
  JpegDecompressor() {
    std::memset(&err, 0, sizeof err);
    // The error manager has to be in place before jpeg_create_decompress, which may already report
    // through it. The standard handlers are filled in first and two of them are then replaced.
    cinfo.err = jpeg_std_error(&err.mgr);
    err.mgr.error_exit = JpegErrorExit;
    err.mgr.emit_message = JpegEmitMessage;
    jpeg_create_decompress(&cinfo);
  }
  ~JpegDecompressor() { jpeg_destroy_decompress(&cinfo); }
  // cinfo points to err inside the same object, so a copy would still report into the original.
  JpegDecompressor(const JpegDecompressor&) = delete;
  JpegDecompressor& operator=(const JpegDecompressor&) = delete;
};

}  // namespace

// Exceptions are thrown only here, outside the functions that longjmp can leave. The destructor
// frees the library state on each way out.
void DecodeJpeg(const BYTE* data, size_t size, PLBmp& bmp) {
  JpegDecompressor jpeg;
  jpeg_decompress_struct& cinfo = jpeg.cinfo;
  JpegError& err = jpeg.err;
  if (JpegReadHeader(&cinfo, &err, data, size) != 0)
    throw PLTextException(PL_ERRBAD_DATA, std::string("JPEG data are corrupt: ") + err.message + ".");
  // The picture is allocated (and its size checked) between the two library steps.
  bmp.Create((LONG)std::min<JDIMENSION>(cinfo.output_width, 0x7FFFFFFF),
             (LONG)std::min<JDIMENSION>(cinfo.output_height, 0x7FFFFFFF), 24);
  const int result = JpegReadPixels(&cinfo, &err, &bmp);
  // A truncated picture also returns 0, since its loop merely stops early, so the flag has to be
  // checked as well.
  if (result == 0 && !err.truncated) return;
  bmp.Clear();
  if (err.truncated) ThrowTruncated("JPEG");
  throw PLTextException(PL_ERRBAD_DATA, std::string("JPEG data are corrupt: ") + err.message + ".");
}

bool ReadJpegSize(const BYTE* data, size_t size, uint32_t& width, uint32_t& height) {
  JpegDecompressor jpeg;
  if (JpegReadHeader(&jpeg.cinfo, &jpeg.err, data, size) != 0) return false;
  // No scaling has been requested, so the output size is the size in the header.
  width = jpeg.cinfo.output_width;
  height = jpeg.cinfo.output_height;
  return true;
}

// ---- TIFF ----

namespace {

struct MemoryFile {
  const BYTE* data;
  toff_t size;
  toff_t pos;
  std::string error;
};

tmsize_t TiffRead(thandle_t h, void* buffer, tmsize_t n) {
  MemoryFile* f = static_cast<MemoryFile*>(h);
  // The position may lie beyond the end after a seek. Returning here also keeps the unsigned
  // subtraction below from wrapping.
  if (n <= 0 || f->pos >= f->size) return 0;
  const toff_t count = std::min<toff_t>((toff_t)n, f->size - f->pos);
  std::memcpy(buffer, f->data + f->pos, count);
  f->pos += count;
  return (tmsize_t)count;
}
tmsize_t TiffWrite(thandle_t, void*, tmsize_t) { return 0; }
toff_t TiffSeek(thandle_t h, toff_t offset, int whence) {
  MemoryFile* f = static_cast<MemoryFile*>(h);
  toff_t base = whence == SEEK_CUR ? f->pos : whence == SEEK_END ? f->size : 0;
  // The offset is unsigned, so a backward seek relies on wrap-around: position 100 plus an offset
  // of -20 comes to 80.
  f->pos = base + offset;
  return f->pos;
}
int TiffClose(thandle_t) { return 0; }
toff_t TiffSize(thandle_t h) { return static_cast<MemoryFile*>(h)->size; }
// Zero says that mapping is not available, so libtiff fetches its data through TiffRead.
int TiffMap(thandle_t, void**, toff_t*) { return 0; }
void TiffUnmap(thandle_t, void*, toff_t) {}

int TiffError(TIFF*, void* user, const char* module, const char* fmt, va_list ap) {
  MemoryFile* f = static_cast<MemoryFile*>(user);
  char text[512];
  std::vsnprintf(text, sizeof text, fmt, ap);
  // Keeps the first message, as later ones are often only consequences of it.
  if (f->error.empty()) f->error = std::string(module ? module : "TIFF") + ": " + text;
  return 1;  // handled: nothing is printed
}
int TiffWarning(TIFF*, void*, const char*, const char*, va_list) { return 1; }

}  // namespace

void DecodeTiff(const BYTE* data, size_t size, PLBmp& bmp) {
  MemoryFile file{data, (toff_t)size, 0, {}};
  TIFFOpenOptions* options = TIFFOpenOptionsAlloc();
  TIFFOpenOptionsSetErrorHandlerExtR(options, TiffError, &file);
  TIFFOpenOptionsSetWarningHandlerExtR(options, TiffWarning, &file);
  // Caps a single allocation inside libtiff at four bytes for each pixel of the largest permitted
  // picture, plus a small margin.
  TIFFOpenOptionsSetMaxSingleMemAlloc(options, (tmsize_t)(kPLMaxPixels * 4 + 1024));
  TIFF* tif = TIFFClientOpenExt("memory", "rm", &file, TiffRead, TiffWrite, TiffSeek, TiffClose, TiffSize,
                                TiffMap, TiffUnmap, options);
  TIFFOpenOptionsFree(options);
  if (!tif) throw PLTextException(PL_ERRBAD_DATA, "TIFF data are corrupt: " + file.error + ".");
  uint32_t w = 0, h = 0;
  TIFFGetField(tif, TIFFTAG_IMAGEWIDTH, &w);
  TIFFGetField(tif, TIFFTAG_IMAGELENGTH, &h);
  std::vector<uint32_t> raster;
  try {
    bmp.Create((LONG)std::min<uint32_t>(w, 0x7FFFFFFF), (LONG)std::min<uint32_t>(h, 0x7FFFFFFF), 24);
    // Comes after Create, whose size check bounds w * h before this second allocation is made.
    raster.resize((size_t)w * h);
  } catch (...) {
    TIFFClose(tif);
    throw;
  }
  // Row 0 of the raster is the bottom row, as in the bitmap. The final 1 makes libtiff stop at the
  // first error.
  const int ok = TIFFReadRGBAImageOriented(tif, w, h, raster.data(), ORIENTATION_BOTLEFT, 1);
  TIFFClose(tif);
  // A recorded error counts even when the call reports success. The text lives in our own
  // structure, so it outlasts TIFFClose.
  if (!ok || !file.error.empty()) {
    bmp.Clear();
    // A read position at the end of the data is taken as the sign of a truncated file.
    throw PLTextException(file.pos >= file.size ? PL_ERREND_OF_FILE : PL_ERRBAD_DATA,
                          "TIFF data are corrupt: " + file.error + ".");
  }
  for (uint32_t y = 0; y < h; ++y) {
    BYTE* line = bmp.GetBits() + (size_t)y * bmp.GetBytesPerLine();  // both bottom row first
    const uint32_t* src = raster.data() + (size_t)y * w;
    for (uint32_t x = 0; x < w; ++x) {
      // The raster packs a pixel into one integer, and these macros pick out the channels
      // independently of byte order. Alpha is dropped.
      line[3 * x + 0] = (BYTE)TIFFGetB(src[x]);
      line[3 * x + 1] = (BYTE)TIFFGetG(src[x]);
      line[3 * x + 2] = (BYTE)TIFFGetR(src[x]);
    }
  }
}

// ---- GIF: the first picture of the file on a canvas of the logical screen ----

namespace {

struct GifSource {
  const BYTE* data;
  size_t size;
  size_t pos;
};

int GifRead(GifFileType* gif, GifByteType* buffer, int n) {
  GifSource* s = static_cast<GifSource*>(gif->UserData);
  // A negative request becomes zero, and the position never passes the size, so the subtraction
  // cannot wrap. A count below n tells giflib that the data have ended.
  const size_t count = std::min<size_t>((size_t)std::max(n, 0), s->size - s->pos);
  std::memcpy(buffer, s->data + s->pos, count);
  s->pos += count;
  return (int)count;
}

[[noreturn]] void ThrowGif(GifFileType* gif, int code) {
  int ignored;
  // Closing frees the structure with its error field, which is why callers pass the code by value.
  if (gif) DGifCloseFile(gif, &ignored);
  if (code == D_GIF_ERR_READ_FAILED || code == D_GIF_ERR_EOF_TOO_SOON) ThrowTruncated("GIF");
  const char* text = GifErrorString(code);
  throw PLTextException(PL_ERRBAD_DATA,
                        std::string("GIF data are corrupt: ") + (text ? text : "unknown error") + ".");
}

}  // namespace

void DecodeGif(const BYTE* data, size_t size, PLBmp& bmp) {
  GifSource source{data, size, 0};
  int error = 0;
  GifFileType* gif = DGifOpen(&source, GifRead, &error);
  if (!gif) ThrowGif(nullptr, error);
  try {
    bmp.Create(gif->SWidth, gif->SHeight, 8);
  } catch (...) {
    DGifCloseFile(gif, &error);
    throw;
  }
  std::vector<GifPixelType> line;
  GifRecordType record;
  // Walks the records up to the first image descriptor and skips extensions. Reaching the
  // terminator first means that there is nothing to show.
  while (true) {
    if (DGifGetRecordType(gif, &record) == GIF_ERROR) ThrowGif(gif, gif->Error);
    if (record == TERMINATE_RECORD_TYPE) {
      DGifCloseFile(gif, &error);
      bmp.Clear();
      ThrowBadData("GIF", "the file holds no picture");
    }
    if (record == EXTENSION_RECORD_TYPE) {
      int code;
      GifByteType* ext;
      if (DGifGetExtension(gif, &code, &ext) == GIF_ERROR) ThrowGif(gif, gif->Error);
      // All sub-blocks must be consumed, with null marking the last, or the next record type would
      // be read from the middle of the extension.
      while (ext)
        if (DGifGetExtensionNext(gif, &ext) == GIF_ERROR) ThrowGif(gif, gif->Error);
      continue;
    }
    if (record != IMAGE_DESC_RECORD_TYPE) continue;
    if (DGifGetImageDesc(gif) == GIF_ERROR) ThrowGif(gif, gif->Error);
    break;
  }
  // A picture's own colour table takes precedence over the one of the whole file.
  const ColorMapObject* map = gif->Image.ColorMap ? gif->Image.ColorMap : gif->SColorMap;
  if (!map) {
    DGifCloseFile(gif, &error);
    bmp.Clear();
    ThrowBadData("GIF", "no colour table");
  }
  for (int i = 0; i < map->ColorCount && i < 256; ++i)
    bmp.SetPaletteEntry(i, map->Colors[i].Red, map->Colors[i].Green, map->Colors[i].Blue);
  bmp.SetUsedColors((DWORD)map->ColorCount);
  // The canvas outside the picture shows the background colour.
  const int background = gif->SColorMap ? gif->SBackGroundColor : 0;
  for (LONG y = 0; y < bmp.GetHeight(); ++y) std::memset(bmp.GetLine(y), background, (size_t)bmp.GetWidth());

  const GifImageDesc& d = gif->Image;
  // The picture has its own size, independent of the canvas that Create has checked, so it is
  // bounded here before the row buffer is made.
  if (d.Width <= 0 || d.Height <= 0 || d.Width > kPLMaxSide || d.Height > kPLMaxSide) {
    DGifCloseFile(gif, &error);
    bmp.Clear();
    ThrowBadData("GIF", "bad picture size");
  }
  line.resize((size_t)d.Width);
  // Interlaced rows arrive in four passes.
  static const int kStart[4] = {0, 4, 2, 1}, kStep[4] = {8, 8, 4, 2};
  const int passes = d.Interlace ? 4 : 1;
  for (int pass = 0; pass < passes; ++pass) {
    // For 10 interlaced rows the passes give 0 and 8, then 4, then 2 and 6, then 1, 3, 5, 7 and 9,
    // so each row arrives once. Without interlacing a single pass runs from top to bottom.
    for (int y = d.Interlace ? kStart[pass] : 0; y < d.Height; y += d.Interlace ? kStep[pass] : 1) {
      if (DGifGetLine(gif, line.data(), d.Width) == GIF_ERROR) {
        bmp.Clear();
        ThrowGif(gif, gif->Error);
      }
      const LONG row = d.Top + y;
      // The row has already been decoded when it is dropped, because the compressed data can only
      // be read in sequence. The picture may reach beyond the canvas, and only the part inside is
      // copied.
      if (row < 0 || row >= bmp.GetHeight()) continue;
      BYTE* dst = bmp.GetLine(row);
      for (int x = 0; x < d.Width; ++x) {
        const LONG col = d.Left + x;
        if (col >= 0 && col < bmp.GetWidth()) dst[col] = line[x];
      }
    }
  }
  DGifCloseFile(gif, &error);
}

}  // namespace tqimage
