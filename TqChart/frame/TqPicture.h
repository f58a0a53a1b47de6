// CTqPicture: a picture loaded through OLE from a file, a stream, an archive
// or an "IMAGE" resource, drawn stretched into a rectangle. Copies share the
// picture (one reference each).
#pragma once

#include "platform/core/AfxFile.h"
#include "platform/core/AfxGeometry.h"
#include "platform/image/OlePicture.h"

class CDC;

class CTqPicture {
 public:
  CTqPicture();
  CTqPicture(const CTqPicture& other);
  CTqPicture& operator=(const CTqPicture& other);
  virtual ~CTqPicture();

  operator IPicture*() const { return m_picture; }

  // All forms: 1 when a picture was loaded, else 0 (the picture is then none,
  // except for a missing resource or file, which keeps the picture held before).
  int Load(const char* path);
  int Load(CFile& file);
  int Load(CArchive& archive);
  int Load(IStream* stream);
  // The resource of type "IMAGE" in the current resource handle.
  int Load(UINT id);
  void Free();

  // Both 0 without a picture.
  void GetHIMETRICSize(LONG& width, LONG& height) const;
  // In device units of dc (of the screen when dc is null).
  CSize GetImageSize(CDC* dc) const;
  HBITMAP GetHandle();
  // The whole picture, upright, stretched into rectangle; an all-zero
  // rectangle means the natural size at the DC's origin.
  int Render(CDC* dc, CRect rectangle, const RECT* bounds) const;

 private:
  IPicture* m_picture = nullptr;
  mutable HRESULT m_lastResult = S_OK;
};
