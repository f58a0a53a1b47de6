// Win32 value types with their Windows widths.
//
// The chart's interfaces and stored records use the Windows data model, where
// `long` is 32 bits. Linux `long` is 64 bits, so every LONG/DWORD/COLORREF here
// is a fixed 32-bit type; fields and values that are 32-bit `long` on Windows
// use LONG (or int32_t) to keep record layouts and arithmetic identical.
#pragma once

#include <cstddef>
#include <cstdint>

// BOOL is a 4-byte int, so it keeps that width in records, and values other than 0 and 1 can
// occur; test it against zero instead of comparing it with TRUE.
typedef int BOOL;
typedef unsigned char BYTE;
typedef uint16_t WORD;
typedef uint32_t DWORD;
typedef int32_t LONG;
typedef uint32_t ULONG;
typedef int INT;
typedef unsigned int UINT;
typedef int16_t SHORT;
typedef uint16_t USHORT;
typedef char CHAR;
typedef unsigned char UCHAR;
typedef float FLOAT;
typedef double DOUBLE;
typedef int64_t __int64;
typedef int64_t LONGLONG;
typedef uint64_t ULONGLONG;
// This pointer-sized group, down to LRESULT, is fixed at 64 bits, so a pointer cast to one of
// these types and back survives where pointers are 64 bits wide.
typedef int64_t INT_PTR;
typedef uint64_t UINT_PTR;
typedef int64_t LONG_PTR;
typedef uint64_t ULONG_PTR;
typedef uint64_t DWORD_PTR;
typedef LONG_PTR LPARAM;
typedef UINT_PTR WPARAM;
typedef LONG_PTR LRESULT;
typedef LONG HRESULT;
typedef DWORD COLORREF;
typedef WORD LANGID;
typedef DWORD LCID;
typedef char* LPSTR;
typedef const char* LPCSTR;
typedef char* LPTSTR;
typedef const char* LPCTSTR;
typedef void* LPVOID;
typedef const void* LPCVOID;
typedef BYTE* LPBYTE;
typedef DWORD* LPDWORD;
// TCHAR is char, so the T string types carry the same 8-bit text as LPSTR and LPCSTR.
typedef char TCHAR;
typedef uint16_t WCHAR;  // UTF-16 code unit, as on Windows
typedef WCHAR* LPWSTR;
typedef const WCHAR* LPCWSTR;
typedef WCHAR* BSTR;
typedef double DATE;
typedef void* HANDLE;

#ifndef TRUE
#define TRUE 1
#endif
#ifndef FALSE
#define FALSE 0
#endif
#ifndef MAX_PATH
#define MAX_PATH 260
#endif

#define S_OK ((HRESULT)0)
#define S_FALSE ((HRESULT)1)
// With a 64-bit long, 0x8000FFFFL is a positive number; the cast to the 32-bit HRESULT makes it
// negative, which FAILED depends on. E_FAIL, for example, becomes -2147467259.
#define E_UNEXPECTED ((HRESULT)0x8000FFFFL)
#define E_NOTIMPL ((HRESULT)0x80004001L)
#define E_OUTOFMEMORY ((HRESULT)0x8007000EL)
#define E_INVALIDARG ((HRESULT)0x80070057L)
#define E_POINTER ((HRESULT)0x80004003L)
#define E_FAIL ((HRESULT)0x80004005L)
// Only the sign decides, so S_FALSE (1) counts as success. Code that must tell it from S_OK has to
// compare the value.
#define SUCCEEDED(hr) (((HRESULT)(hr)) >= 0)
#define FAILED(hr) (((HRESULT)(hr)) < 0)

// Opaque handles: distinct pointer types, as with Windows' strict handle types.
#define TQ_DECLARE_HANDLE(name) \
  struct name##__;              \
  typedef struct name##__* name
// Each handle points to its own struct that is never defined, so passing an HWND where an HKEY is
// expected does not compile, and no handle can be dereferenced. Any of them still converts
// implicitly to the void* HANDLE.
TQ_DECLARE_HANDLE(HINSTANCE);
typedef HINSTANCE HMODULE;
TQ_DECLARE_HANDLE(HWND);
TQ_DECLARE_HANDLE(HKEY);
TQ_DECLARE_HANDLE(HCURSOR);
TQ_DECLARE_HANDLE(HICON);
TQ_DECLARE_HANDLE(HMENU);
TQ_DECLARE_HANDLE(HRSRC);
TQ_DECLARE_HANDLE(HGLOBAL_);
typedef HANDLE HGLOBAL;

// Red sits in the lowest byte and the top byte stays 0: RGB(0x12, 0x34, 0x56) is 0x00563412.
// RGBQUAD stores blue first, so the two cannot be copied onto each other byte for byte.
constexpr COLORREF RGB(BYTE r, BYTE g, BYTE b) {
  return (COLORREF)r | ((COLORREF)g << 8) | ((COLORREF)b << 16);
}
constexpr BYTE GetRValue(COLORREF c) { return (BYTE)(c & 0xFF); }
constexpr BYTE GetGValue(COLORREF c) { return (BYTE)((c >> 8) & 0xFF); }
constexpr BYTE GetBValue(COLORREF c) { return (BYTE)((c >> 16) & 0xFF); }

#define LOBYTE(w) ((BYTE)(((DWORD_PTR)(w)) & 0xff))
#define HIBYTE(w) ((BYTE)((((DWORD_PTR)(w)) >> 8) & 0xff))
#define LOWORD(l) ((WORD)(((DWORD_PTR)(l)) & 0xffff))
// Takes bits 16 to 31 even of a 64-bit argument: HIWORD(0x12345678) is 0x1234, and anything above
// bit 31 is dropped.
#define HIWORD(l) ((WORD)((((DWORD_PTR)(l)) >> 16) & 0xffff))
#define MAKEWORD(a, b) ((WORD)(((BYTE)(a)) | ((WORD)((BYTE)(b))) << 8))
// The low half comes first: MAKELONG(0x5678, 0x1234) is 0x12345678. The high half is widened to
// the unsigned DWORD before the shift, so 0x8000 and above do not overflow a signed int.
#define MAKELONG(a, b) ((LONG)(((WORD)(a)) | ((DWORD)((WORD)(b))) << 16))
// The primary language takes the low 10 bits and the sublanguage the bits above: MAKELANGID(9, 1)
// is 0x0409.
#define MAKELANGID(p, s) ((((WORD)(s)) << 10) | (WORD)(p))
#define PRIMARYLANGID(lgid) ((WORD)(lgid) & 0x3ff)
#define SUBLANGID(lgid) ((WORD)(lgid) >> 10)

struct POINT {
  LONG x;
  LONG y;
};
typedef POINT* LPPOINT;
typedef const POINT* LPCPOINT;

struct POINTL {
  LONG x;
  LONG y;
};

struct SIZE {
  LONG cx;
  LONG cy;
};
typedef SIZE* LPSIZE;

struct RECT {
  LONG left;
  LONG top;
  LONG right;
  LONG bottom;
};
typedef RECT* LPRECT;
typedef const RECT* LPCRECT;
// RECTL is the same type as RECT, so overloads cannot tell them apart, whereas POINTL and POINT
// are separate structs that need a member-wise copy.
typedef RECT RECTL;

#define LF_FACESIZE 32

struct LOGFONTA {
  LONG lfHeight;
  LONG lfWidth;
  LONG lfEscapement;   // tenths of a degree
  LONG lfOrientation;  // tenths of a degree
  LONG lfWeight;
  BYTE lfItalic;
  BYTE lfUnderline;
  BYTE lfStrikeOut;
  BYTE lfCharSet;
  BYTE lfOutPrecision;
  BYTE lfClipPrecision;
  BYTE lfQuality;
  BYTE lfPitchAndFamily;
  CHAR lfFaceName[LF_FACESIZE];
};
typedef LOGFONTA LOGFONT;
typedef LOGFONTA* LPLOGFONTA;
typedef LOGFONTA* LPLOGFONT;
// Five LONGs (20), eight BYTEs (8) and the 32-byte face name make 60 without padding.
static_assert(sizeof(LOGFONTA) == 60, "LOGFONTA has the Windows layout");

// System metrics of window decorations and their fonts.
struct NONCLIENTMETRICSA {
  UINT cbSize;
  int iBorderWidth;
  int iScrollWidth;
  int iScrollHeight;
  int iCaptionWidth;
  int iCaptionHeight;
  LOGFONTA lfCaptionFont;
  int iSmCaptionWidth;
  int iSmCaptionHeight;
  LOGFONTA lfSmCaptionFont;
  int iMenuWidth;
  int iMenuHeight;
  LOGFONTA lfMenuFont;
  LOGFONTA lfStatusFont;
  LOGFONTA lfMessageFont;
  int iPaddedBorderWidth;
};

struct LOGPEN {
  UINT lopnStyle;
  POINT lopnWidth;
  COLORREF lopnColor;
};

struct LOGBRUSH {
  UINT lbStyle;
  COLORREF lbColor;
  ULONG_PTR lbHatch;
};

#pragma pack(push, 1)
// Without the packing, two padding bytes after bfType would move bfSize to offset 4 and make the
// struct 16 bytes instead of 14.
struct BITMAPFILEHEADER {
  WORD bfType;
  DWORD bfSize;
  WORD bfReserved1;
  WORD bfReserved2;
  DWORD bfOffBits;
};
#pragma pack(pop)
static_assert(sizeof(BITMAPFILEHEADER) == 14, "BITMAPFILEHEADER is packed");

struct BITMAPINFOHEADER {
  DWORD biSize;
  LONG biWidth;
  LONG biHeight;  // positive: bottom-up rows
  WORD biPlanes;
  WORD biBitCount;
  DWORD biCompression;
  DWORD biSizeImage;
  LONG biXPelsPerMeter;
  LONG biYPelsPerMeter;
  DWORD biClrUsed;
  DWORD biClrImportant;
};
static_assert(sizeof(BITMAPINFOHEADER) == 40, "BITMAPINFOHEADER has the Windows layout");
typedef BITMAPINFOHEADER* LPBITMAPINFOHEADER;

struct RGBQUAD {
  BYTE rgbBlue;
  BYTE rgbGreen;
  BYTE rgbRed;
  BYTE rgbReserved;
};

struct BITMAPINFO {
  BITMAPINFOHEADER bmiHeader;
  // Stands for the first entry of a colour table of varying length. Memory for more entries must
  // be allocated beyond sizeof(BITMAPINFO), which covers just one.
  RGBQUAD bmiColors[1];
};
typedef BITMAPINFO* LPBITMAPINFO;

#define BI_RGB 0L
#define BI_RLE8 1L
#define BI_RLE4 2L
#define BI_BITFIELDS 3L

struct SYSTEMTIME {
  WORD wYear;
  WORD wMonth;
  WORD wDayOfWeek;
  WORD wDay;
  WORD wHour;
  WORD wMinute;
  WORD wSecond;
  WORD wMilliseconds;
};
typedef SYSTEMTIME* LPSYSTEMTIME;

struct FILETIME {
  DWORD dwLowDateTime;
  DWORD dwHighDateTime;
};
typedef FILETIME* LPFILETIME;

// Bytes of a DIB row: rows are padded to 4 bytes.
constexpr LONG TqDibRowBytes(LONG width, int bitsPerPixel) {
  // Rounds the row's bits up to whole 32-bit words: 3 pixels of 24 bits are 72 bits, (72 + 31) /
  // 32 = 3 words, so 12 bytes. The arithmetic is 32-bit signed, so width * bitsPerPixel + 31 must
  // fit in an int.
  return ((width * bitsPerPixel + 31) / 32) * 4;
}
