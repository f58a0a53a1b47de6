// The AVIFile calls that record a video: a file, one or more video streams,
// a "compression" step and key-frame writes.
//
// Frames are stored as uncompressed DIBs ("00db" chunks) in a RIFF AVI file
// with an idx1 index; the file is completed when its last reference is
// released. There is no codec dialog: AVISaveOptions answers with "no
// compression" unless a host has installed its own chooser.
#pragma once

#include "platform/core/WinTypes.h"

// Four-character codes, first character in the low byte as stored in files.
constexpr DWORD TqFourCC(char a, char b, char c, char d) {
  return (DWORD)(BYTE)a | ((DWORD)(BYTE)b << 8) | ((DWORD)(BYTE)c << 16) | ((DWORD)(BYTE)d << 24);
}
#define mmioFOURCC(a, b, c, d) TqFourCC(a, b, c, d)
#define streamtypeVIDEO mmioFOURCC('v', 'i', 'd', 's')

#ifndef OF_READ
#define OF_READ 0x0000
#define OF_WRITE 0x0001
#define OF_READWRITE 0x0002
#define OF_CREATE 0x1000
#endif

#define AVIIF_KEYFRAME 0x00000010L

#define AVIERR_OK ((HRESULT)0)
#define AVIERR_UNSUPPORTED ((HRESULT)0x80044065L)
#define AVIERR_BADFORMAT ((HRESULT)0x80044066L)
#define AVIERR_MEMORY ((HRESULT)0x80044067L)
#define AVIERR_BADPARAM ((HRESULT)0x8004406AL)
#define AVIERR_FILEWRITE ((HRESULT)0x8004406DL)
#define AVIERR_FILEOPEN ((HRESULT)0x8004406EL)
#define AVIERR_NOCOMPRESSOR ((HRESULT)0x80044071L)
#define AVIERR_READONLY ((HRESULT)0x80044072L)
#define AVIERR_ERROR ((HRESULT)0x800440C7L)

struct AVISTREAMINFOA {
  DWORD fccType;
  DWORD fccHandler;
  DWORD dwFlags;
  DWORD dwCaps;
  WORD wPriority;
  WORD wLanguage;
  DWORD dwScale;
  DWORD dwRate;  // dwRate / dwScale = samples (frames) per second
  DWORD dwStart;
  DWORD dwLength;
  DWORD dwInitialFrames;
  DWORD dwSuggestedBufferSize;
  DWORD dwQuality;
  DWORD dwSampleSize;
  RECT rcFrame;
  DWORD dwEditCount;
  DWORD dwFormatChangeCount;
  char szName[64];
};
typedef AVISTREAMINFOA AVISTREAMINFO;

struct AVICOMPRESSOPTIONS {
  DWORD fccType;
  DWORD fccHandler;  // 0 or 'DIB ': uncompressed frames
  DWORD dwKeyFrameEvery;
  DWORD dwQuality;
  DWORD dwBytesPerSecond;
  DWORD dwFlags;
  LPVOID lpFormat;
  DWORD cbFormat;
  LPVOID lpParms;
  DWORD cbParms;
  DWORD dwInterleaveEvery;
};
typedef AVICOMPRESSOPTIONS* LPAVICOMPRESSOPTIONS;

struct TqAviFile;
struct TqAviStream;
typedef TqAviFile* PAVIFILE;
typedef TqAviStream* PAVISTREAM;

void AVIFileInit();
void AVIFileExit();

// Opens path for writing (OF_WRITE | OF_CREATE); reading is not offered.
// The handler class is ignored and may be null.
HRESULT AVIFileOpenA(PAVIFILE* file, LPCSTR path, UINT mode, const void* handler);
HRESULT AVIFileCreateStreamA(PAVIFILE file, PAVISTREAM* stream, AVISTREAMINFOA* info);
// Each reference of a file or stream is released once; the file is written
// out and closed when the file and all its streams have been released.
ULONG AVIFileAddRef(PAVIFILE file);
ULONG AVIFileRelease(PAVIFILE file);
ULONG AVIStreamAddRef(PAVISTREAM stream);
ULONG AVIStreamRelease(PAVISTREAM stream);

// Fills options[i] for each stream; TRUE means "confirmed". Without a host
// chooser every stream gets "no compression" and the answer is TRUE.
BOOL AVISaveOptions(HWND owner, UINT flags, int streams, PAVISTREAM* streamList,
                    LPAVICOMPRESSOPTIONS* options);
// A host chooser replaces the default answer of AVISaveOptions; null restores it.
typedef BOOL (*TqAviSaveOptionsHandler)(int streams, PAVISTREAM* streamList, LPAVICOMPRESSOPTIONS* options);
void TqSetAviSaveOptionsHandler(TqAviSaveOptionsHandler handler);

// Only uncompressed output exists: any other handler gives AVIERR_NOCOMPRESSOR.
HRESULT AVIMakeCompressedStream(PAVISTREAM* compressed, PAVISTREAM source, AVICOMPRESSOPTIONS* options,
                                const void* handler);
// The format of a video stream is a BITMAPINFOHEADER (and colour table);
// uncompressed frames of 8, 16, 24 or 32 bits per pixel.
HRESULT AVIStreamSetFormat(PAVISTREAM stream, LONG position, LPVOID format, LONG formatSize);
// Appends samples at the stream's end (start must be the next frame number, or beyond it: the
// frames skipped become empty ones, which readers show as a repeat of the frame before). A write
// that would take the file beyond 2^31 - 1 bytes, the most an AVI 1.0 reader takes, is refused
// with AVIERR_FILEWRITE and adds nothing, skipped frames included.
HRESULT AVIStreamWrite(PAVISTREAM stream, LONG start, LONG samples, LPVOID buffer, LONG bufferSize,
                       DWORD flags, LONG* samplesWritten, LONG* bytesWritten);

// Tests: the largest file size written, below 2^31 - 1 bytes so that the bound is met with small
// frames; 0 restores the default.
void TqSetAviMaxFileBytesForTesting(uint64_t bytes);
