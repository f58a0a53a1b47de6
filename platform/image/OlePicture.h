// OleLoadPicture and IPicture: a picture decoded from a stream of image bytes.
//
// Every format the decoders read (see PLAnyPicDecoder.h) loads as a bitmap
// picture of 24 bits per pixel; its handle is a DIB section. Sizes are the
// picture's frame (which a picture decoded smaller than it declares keeps)
// in HIMETRIC (0.01 mm) at the screen's 96 pixels per inch, as the system
// reports bitmaps.
#pragma once

#include "platform/gdi/Gdi.h"
#include "platform/xml/ComStream.h"

// Handles are pointers here, so an OLE handle has a pointer's width.
typedef UINT_PTR OLE_HANDLE;
typedef LONG OLE_XPOS_HIMETRIC;
typedef LONG OLE_YPOS_HIMETRIC;
typedef LONG OLE_XSIZE_HIMETRIC;
typedef LONG OLE_YSIZE_HIMETRIC;

#define PICTYPE_UNINITIALIZED (-1)
#define PICTYPE_NONE 0
#define PICTYPE_BITMAP 1
#define PICTYPE_METAFILE 2
#define PICTYPE_ICON 3
#define PICTYPE_ENHMETAFILE 4

#define CTL_E_INVALIDPICTURE ((HRESULT)0x800A01E1L)

extern const IID IID_IPicture;

// The interface in its slot order.
class IPicture : public IUnknown {
 public:
  virtual HRESULT get_Handle(OLE_HANDLE* handle) = 0;
  virtual HRESULT get_hPal(OLE_HANDLE* palette) = 0;
  virtual HRESULT get_Type(SHORT* type) = 0;
  virtual HRESULT get_Width(OLE_XSIZE_HIMETRIC* width) = 0;
  virtual HRESULT get_Height(OLE_YSIZE_HIMETRIC* height) = 0;
  // Draws the source rectangle (HIMETRIC, y counted upwards from the bottom
  // edge, so (0, height, width, -height) is the whole picture upright) into
  // the destination rectangle of dc (logical units). bounds is for metafile
  // targets and plays no part for bitmaps.
  virtual HRESULT Render(HDC dc, LONG x, LONG y, LONG cx, LONG cy, OLE_XPOS_HIMETRIC xSrc,
                         OLE_YPOS_HIMETRIC ySrc, OLE_XSIZE_HIMETRIC cxSrc, OLE_YSIZE_HIMETRIC cySrc,
                         LPCRECT bounds) = 0;
  virtual HRESULT set_hPal(OLE_HANDLE palette) = 0;
  virtual HRESULT get_CurDC(HDC* dc) = 0;
  virtual HRESULT SelectPicture(HDC dcIn, HDC* dcOut, OLE_HANDLE* bitmapOut) = 0;
  virtual HRESULT get_KeepOriginalFormat(BOOL* keep) = 0;
  virtual HRESULT put_KeepOriginalFormat(BOOL keep) = 0;
  virtual HRESULT PictureChanged() = 0;
  virtual HRESULT SaveAsFile(IStream* stream, BOOL saveMemCopy, LONG* size) = 0;
  virtual HRESULT get_Attributes(DWORD* attributes) = 0;
};

// Reads size bytes of the stream (0: up to its end) and decodes them. On
// success *picture holds one reference to the interface riid (IID_IPicture or
// IID_IUnknown). CTL_E_INVALIDPICTURE when the bytes are not a picture that
// can be decoded; *picture is then null. runMode plays no part.
HRESULT OleLoadPicture(IStream* stream, LONG size, BOOL runMode, REFIID riid, LPVOID* picture);
