// The flat GDI+ calls the chart makes: a graphics on a DC, bitmaps over DIBs,
// page unit and world transform, image attributes (colour key, colour
// matrix) and drawing an image into a rectangle.
//
// A GpGraphics draws on its DC's device in device pixels: graphics
// coordinates go through the graphics' world transform and page unit and
// land on device pixels of the DC (the DC's own map mode is not applied; its
// clip is). Images are drawn with alpha, so a colour key or an opacity in the
// colour matrix shows through. There is no start-up: the calls work at once.
//
// Other image kinds (a metafile picture) derive from GpImage and implement
// DrawTo; GpGraphics::ImageToDevice gives them the placement.
#pragma once

#include "platform/gdi/Gdi.h"

typedef float REAL;
typedef DWORD ARGB;

enum GpStatus {
  Ok = 0,
  GenericError = 1,
  InvalidParameter = 2,
  OutOfMemory = 3,
  ObjectBusy = 4,
  InsufficientBuffer = 5,
  NotImplemented = 6,
  Win32Error = 7,
  WrongState = 8,
};
typedef GpStatus Status;

enum GpUnit {
  UnitWorld = 0,
  UnitDisplay = 1,
  UnitPixel = 2,
  UnitPoint = 3,
  UnitInch = 4,
  UnitDocument = 5,
  UnitMillimeter = 6,
};
typedef GpUnit Unit;

enum GpMatrixOrder { MatrixOrderPrepend = 0, MatrixOrderAppend = 1 };
typedef GpMatrixOrder MatrixOrder;

enum ColorAdjustType {
  ColorAdjustTypeDefault = 0,
  ColorAdjustTypeBitmap = 1,
  ColorAdjustTypeBrush = 2,
  ColorAdjustTypePen = 3,
  ColorAdjustTypeText = 4,
};

enum ColorMatrixFlags {
  ColorMatrixFlagsDefault = 0,
  ColorMatrixFlagsSkipGrays = 1,
  ColorMatrixFlagsAltGray = 2
};

// Row vectors [r g b a 1] (0..1) times the matrix.
struct ColorMatrix {
  REAL m[5][5];
};

typedef BOOL (*DrawImageAbort)(void* data);

class GpGraphics;
class GpImageAttributes;

// An image GDI+ can draw. Sizes in pixels.
class GpImage {
 public:
  virtual ~GpImage() = default;
  virtual UINT Width() const = 0;
  virtual UINT Height() const = 0;
  // Draws the source rectangle (image pixels) into the destination rectangle
  // (graphics coordinates).
  virtual GpStatus DrawTo(GpGraphics& graphics, const REAL dst[4], const REAL src[4],
                          const GpImageAttributes* attributes) = 0;
};

// A bitmap: a 32-bit copy of the DIB it was made from, with a resolution;
// or, made by TqCreateBitmapOverDib, the DIB's own rows, read where drawn.
class GpBitmap : public GpImage {
 public:
  GpBitmap(UINT width, UINT height);
  ~GpBitmap() override;
  UINT Width() const override { return m_width; }
  UINT Height() const override { return m_height; }
  GpStatus DrawTo(GpGraphics& graphics, const REAL dst[4], const REAL src[4],
                  const GpImageAttributes* attributes) override;
  // Top-down rows, 0xAARRGGBB; none for a bitmap over a DIB.
  ARGB* Pixels() { return m_pixels.data(); }
  REAL m_dpiX = 96, m_dpiY = 96;

 private:
  friend GpStatus TqCreateBitmapOverDib(const BITMAPINFO* info, const void* bits, GpBitmap** bitmap);
  // Draws the source pixels [sx, ex) x [sy, ey) where DrawTo puts them.
  GpStatus _DrawTile(GpGraphics& graphics, const REAL dst[4], const REAL src[4], int sx, int sy, int ex,
                     int ey, const GpImageAttributes* attributes);
  // Row y (top-down), decoded into row where the bitmap reads a DIB.
  const ARGB* _Row(int y, std::vector<ARGB>& row) const;
  UINT m_width, m_height;
  std::vector<ARGB> m_pixels;
  // Over a DIB: its header and colour table, and its bits (not owned).
  std::vector<BYTE> m_dibInfo;
  const BYTE* m_dibBits = nullptr;
};

// The tiles DrawTo cuts a width x height source into: at most 16,384 pixels
// a side (within a Cairo image surface's 32,767, with room for the padding a
// PDF page adds) and of a bounded pixel count.
void TqTileSpans(int width, int height, int& tileWidth, int& tileHeight);

class GpImageAttributes {
 public:
  bool m_keyEnabled = false;
  ARGB m_keyLow = 0, m_keyHigh = 0;
  bool m_matrixEnabled = false;
  ColorMatrix m_matrix{};
  // Applies the colour key and the colour matrix to one pixel.
  ARGB Apply(ARGB pixel) const;
};

class GpGraphics {
 public:
  explicit GpGraphics(HDC dc) : m_dc(dc) {}
  HDC Dc() const { return m_dc; }
  // Graphics coordinates -> device pixels of the DC (world transform, then page unit).
  TqAffine ToDevice() const;
  TqAffine m_world;  // column form as TqAffine; GDI+ row-vector order is handled by the calls
  GpUnit m_pageUnit = UnitDisplay;
  REAL m_pageScale = 1;

 private:
  HDC m_dc;
};

GpStatus GdipCreateFromHDC(HDC hdc, GpGraphics** graphics);
GpStatus GdipDeleteGraphics(GpGraphics* graphics);
GpStatus GdipSetPageUnit(GpGraphics* graphics, GpUnit unit);
GpStatus GdipGetPageUnit(GpGraphics* graphics, GpUnit* unit);
GpStatus GdipTranslateWorldTransform(GpGraphics* graphics, REAL dx, REAL dy, GpMatrixOrder order);
// Positive angles (degrees) turn clockwise on a y-down device.
GpStatus GdipRotateWorldTransform(GpGraphics* graphics, REAL angle, GpMatrixOrder order);
GpStatus GdipResetWorldTransform(GpGraphics* graphics);

// Copies the DIB (BI_RGB, 1 to 32 bits) into a new bitmap.
GpStatus GdipCreateBitmapFromGdiDib(const BITMAPINFO* info, void* bits, GpBitmap** bitmap);
// A bitmap drawn as GdipCreateBitmapFromGdiDib's would be, that reads the
// DIB's rows where it is drawn instead of holding a 32-bit copy of them (4
// bytes a pixel): the bits must outlive it and stay as they are.
GpStatus TqCreateBitmapOverDib(const BITMAPINFO* info, const void* bits, GpBitmap** bitmap);
GpStatus GdipBitmapSetResolution(GpBitmap* bitmap, REAL xdpi, REAL ydpi);

// Copies the source rectangle of a 24-bit DIB unscaled onto a memory DC
// holding a 24-bit bitmap, byte for byte, where that gives exactly the pixels
// GdipDrawImageRectRect of its GpBitmap would: the graphics place it by a
// whole-pixel translation, the clip is made of rectangles and no colour matrix
// is set (pixels matching the colour key keep the target's). This skips the
// 32-bit copies and the compositing of the general path. Returns false,
// drawing nothing, where it does not apply.
bool TqDrawDibUnscaled(GpGraphics* graphics, const BITMAPINFO* info, const void* bits, int dstX, int dstY,
                       int srcX, int srcY, int width, int height, const GpImageAttributes* attributes);

// The copy TqDrawDibUnscaled makes, open to callers that make a 24-bit image
// a row at a time and need not hold all of it: each row goes straight into
// the device's bytes once made. Rows may be copied from several threads.
class TqUnscaledRowCopy {
 public:
  // Prepares the copy of a width x height image whose top left pixel is
  // drawn at graphics point (dstX, dstY). False, copying nothing, where
  // TqDrawDibUnscaled would not apply.
  bool Prepare(GpGraphics* graphics, int dstX, int dstY, int width, int height,
               const GpImageAttributes* attributes);
  // The image rows that reach the device, [FirstRow(), EndRow()), top row 0.
  int FirstRow() const { return m_firstRow; }
  int EndRow() const { return m_endRow; }
  // Copies image row `row` (its width pixels, 3 bytes each, blue first);
  // rows outside [FirstRow(), EndRow()) are left out.
  void CopyRow(int row, const BYTE* pixels) const;

 private:
  std::shared_ptr<TqBitmapObject> m_target;
  LONG m_x = 0, m_y = 0;  // device pixel of the image's top left pixel
  RECT m_visible{};       // device pixels that change
  int m_firstRow = 0, m_endRow = 0;
  bool m_keyed = false, m_oneKey = false;
  BYTE m_low[3]{}, m_high[3]{};  // key range, blue first
  uint32_t m_key = 0;            // the one key colour as 0x00RRGGBB
};
GpStatus GdipGetImageWidth(GpImage* image, UINT* width);
GpStatus GdipGetImageHeight(GpImage* image, UINT* height);
GpStatus GdipDisposeImage(GpImage* image);

GpStatus GdipCreateImageAttributes(GpImageAttributes** attributes);
GpStatus GdipDisposeImageAttributes(GpImageAttributes* attributes);
// Pixels whose red, green and blue each lie between low's and high's become transparent.
GpStatus GdipSetImageAttributesColorKeys(GpImageAttributes* attributes, ColorAdjustType type, BOOL enable,
                                         ARGB low, ARGB high);
GpStatus GdipSetImageAttributesColorMatrix(GpImageAttributes* attributes, ColorAdjustType type, BOOL enable,
                                           const ColorMatrix* matrix, const ColorMatrix* grayMatrix,
                                           ColorMatrixFlags flags);

// srcUnit must be UnitPixel.
GpStatus GdipDrawImageRectRect(GpGraphics* graphics, GpImage* image, REAL dstx, REAL dsty, REAL dstwidth,
                               REAL dstheight, REAL srcx, REAL srcy, REAL srcwidth, REAL srcheight,
                               GpUnit srcUnit, const GpImageAttributes* attributes, DrawImageAbort callback,
                               void* callbackData);
GpStatus GdipDrawImageRect(GpGraphics* graphics, GpImage* image, REAL x, REAL y, REAL width, REAL height);
