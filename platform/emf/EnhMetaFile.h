// Enhanced metafiles: real EMF files in the public record format.
//
// A metafile is a sequence of little-endian records, each starting with its
// type and its size in bytes (a multiple of 4); the first is the header
// (EMR_HEADER), the last EMR_EOF. Coordinates in drawing records are logical
// units of the recording DC; the header gives the picture's bounds in device
// pixels of the reference device and its frame in 0.01 mm.
//
// HENHMETAFILE is a handle to an immutable copy of such bytes. Reading checks
// the header and every record's size against the bytes that remain, so a
// truncated or malformed file is refused when it is loaded; playing skips
// records it does not know.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "platform/gdi/Gdi.h"

struct TqEnhMetaFile;
typedef TqEnhMetaFile* HENHMETAFILE;

// ---- Record types ----
#define EMR_HEADER 1
#define EMR_POLYBEZIER 2
#define EMR_POLYGON 3
#define EMR_POLYLINE 4
#define EMR_POLYBEZIERTO 5
#define EMR_POLYLINETO 6
#define EMR_POLYPOLYLINE 7
#define EMR_POLYPOLYGON 8
#define EMR_SETWINDOWEXTEX 9
#define EMR_SETWINDOWORGEX 10
#define EMR_SETVIEWPORTEXTEX 11
#define EMR_SETVIEWPORTORGEX 12
#define EMR_SETBRUSHORGEX 13
#define EMR_EOF 14
#define EMR_SETPIXELV 15
#define EMR_SETMAPPERFLAGS 16
#define EMR_SETMAPMODE 17
#define EMR_SETBKMODE 18
#define EMR_SETPOLYFILLMODE 19
#define EMR_SETROP2 20
#define EMR_SETSTRETCHBLTMODE 21
#define EMR_SETTEXTALIGN 22
#define EMR_SETTEXTCOLOR 24
#define EMR_SETBKCOLOR 25
#define EMR_OFFSETCLIPRGN 26
#define EMR_MOVETOEX 27
#define EMR_EXCLUDECLIPRECT 29
#define EMR_INTERSECTCLIPRECT 30
#define EMR_SCALEVIEWPORTEXTEX 31
#define EMR_SCALEWINDOWEXTEX 32
#define EMR_SAVEDC 33
#define EMR_RESTOREDC 34
#define EMR_SETWORLDTRANSFORM 35
#define EMR_MODIFYWORLDTRANSFORM 36
#define EMR_SELECTOBJECT 37
#define EMR_CREATEPEN 38
#define EMR_CREATEBRUSHINDIRECT 39
#define EMR_DELETEOBJECT 40
#define EMR_ELLIPSE 42
#define EMR_RECTANGLE 43
#define EMR_ROUNDRECT 44
#define EMR_ARC 45
#define EMR_CHORD 46
#define EMR_PIE 47
#define EMR_SELECTPALETTE 48
#define EMR_LINETO 54
#define EMR_GDICOMMENT 70
#define EMR_EXTSELECTCLIPRGN 75
#define EMR_BITBLT 76
#define EMR_STRETCHBLT 77
#define EMR_STRETCHDIBITS 81
#define EMR_EXTCREATEFONTINDIRECTW 82
#define EMR_EXTTEXTOUTA 83
#define EMR_EXTTEXTOUTW 84
#define EMR_POLYBEZIER16 85
#define EMR_POLYGON16 86
#define EMR_POLYLINE16 87
#define EMR_POLYBEZIERTO16 88
#define EMR_POLYLINETO16 89
#define EMR_POLYPOLYLINE16 90
#define EMR_POLYPOLYGON16 91
#define EMR_CREATEDIBPATTERNBRUSHPT 94
#define EMR_EXTCREATEPEN 95

#define ENHMETA_SIGNATURE 0x464D4520  // " EMF"
#define ENHMETA_STOCK_OBJECT 0x80000000

struct SIZEL {
  LONG cx;
  LONG cy;
};

// The header record as stored (the extended form with the size in micrometres).
struct ENHMETAHEADER {
  DWORD iType;
  DWORD nSize;
  RECTL rclBounds;  // device pixels of the reference device, inclusive
  RECTL rclFrame;   // 0.01 mm, inclusive
  DWORD dSignature;
  DWORD nVersion;
  DWORD nBytes;
  DWORD nRecords;
  WORD nHandles;
  WORD sReserved;
  DWORD nDescription;
  DWORD offDescription;
  DWORD nPalEntries;
  SIZEL szlDevice;
  SIZEL szlMillimeters;
  DWORD cbPixelFormat;
  DWORD offPixelFormat;
  DWORD bOpenGL;
  SIZEL szlMicrometers;
};
static_assert(sizeof(ENHMETAHEADER) == 108, "ENHMETAHEADER has the file layout");

// Loads a metafile file; null when it cannot be read or is not a valid EMF.
HENHMETAFILE GetEnhMetaFileA(LPCSTR path);
#define GetEnhMetaFile GetEnhMetaFileA
// A metafile from bytes (copied); null when they are not a valid EMF.
HENHMETAFILE SetEnhMetaFileBits(UINT size, const BYTE* data);
// Copies the bytes into buffer (null: returns the size needed); returns the bytes copied, 0 on failure.
UINT GetEnhMetaFileBits(HENHMETAFILE metafile, UINT size, BYTE* buffer);
// Copies up to size bytes of the header record (null: returns the header's size).
UINT GetEnhMetaFileHeader(HENHMETAFILE metafile, UINT size, ENHMETAHEADER* header);
// Writes a copy to path (null path: a copy in memory).
HENHMETAFILE CopyEnhMetaFileA(HENHMETAFILE metafile, LPCSTR path);
BOOL DeleteEnhMetaFile(HENHMETAFILE metafile);

// Plays the metafile onto dc so that its frame fills rect (logical units of
// dc). The DC's state is the same afterwards; its clip limits the picture.
// FALSE when a handle is invalid or a record could not be played.
BOOL PlayEnhMetaFile(HDC dc, HENHMETAFILE metafile, const RECT* rect);

// ---- Recording ----
// A metafile DC: every GDI call made on it is recorded. reference (null: the
// screen) supplies resolution and measurements; path null records to memory;
// frame in 0.01 mm (null: the bounds of what is drawn); description is stored
// as the application and picture names.
HDC CreateEnhMetaFileA(HDC reference, LPCSTR path, const RECT* frame, LPCSTR description);
#define CreateEnhMetaFile CreateEnhMetaFileA
// Completes the recording, deletes the DC and returns the metafile (null
// when the file cannot be written).
HENHMETAFILE CloseEnhMetaFile(HDC dc);
