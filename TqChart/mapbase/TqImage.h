// CTqImage: the chart's raster image, a bitmap that always holds a DIB section.
//
// Pixels are stored bottom-up (the first stored row is the bottom row), rows
// padded to 4 bytes, 24-bit pixels as blue, green, red; 1, 4 and 8-bit images
// have a colour table. Renderers write straight into GetBits() using
// GetScanLineWidth() and draw the result with Draw/DrawArea, which copy the
// pixels, key out the transparent colour, or blend with the image's opacity.
// Coordinates given to the class (GetColorAt, drawing source rectangles)
// count from the top-left pixel. Memory blocks returned by GetBitmapInfo,
// GetBitmapInfoHeader and GetRgbColors when they allocate come from calloc
// and are released by the caller with free.
#pragma once

#include "platform/gdi/DC.h"

class CTqImage : public CBitmap {
 public:
  enum EDrawColorType : int { CopyColors = 0, CopyColorsWithTransparancy = 1, blendColors = 2 };

  // One box of the median-cut colour space.
  struct icube_t {
    WORD lower;  // indices into the colour list, inclusive
    WORD upper;
    DWORD count;  // pixels in the box
    int level;    // splits between the box and the whole colour space
    BYTE rmin, rmax, gmin, gmax, bmin, bmax;
  };

  CTqImage();
  // The image owns its bitmap and tables.
  CTqImage(const CTqImage&) = delete;
  CTqImage& operator=(const CTqImage&) = delete;
  ~CTqImage() override;

  // Picture files decoded into a 24-bit image; decoder failures propagate as
  // PLTextException and leave the image unchanged.
  virtual int LoadFile(const CString& path);
  // A Windows bitmap file of the image's own depth.
  virtual int SaveFile(const CString& path);
  virtual int LoadFromMemory(BYTE* data, int size);
  // The full path, or only name and extension when full is 0.
  virtual CString GetFileName(int full) const;
  // Drawing settings and file name; not the pixels.
  virtual void CopyProperties(const CTqImage& other);
  // A width or height below 1 stands for the image's own.
  virtual int Draw(CDC* dc, int x, int y, int width, int height);
  virtual int DrawArea(CDC* dc, int x, int y, int width, int height, int sourceX, int sourceY,
                       int sourceWidth, int sourceHeight);

  // ---- Construction and bitmap ----
  // Depths 1, 4, 8 and 24; fill writes a test pattern. 0 leaves the image unchanged.
  int CreateNewBitmap(int width, int height, int bitsPerPixel, int fill);
  // A 24-bit image of one colour: the pixels of CreateNewBitmap(width,
  // height, 24, 1) then Init(red, green, blue), each byte written once.
  int CreateFilledBitmap(int width, int height, BYTE red, BYTE green, BYTE blue);
  void DeleteContents();
  int Copy(CTqImage* target);
  // Every pixel of a 24-bit image; rows in parallel where the image is large.
  void Init(BYTE red, BYTE green, BYTE blue);
  int LoadResource(HINSTANCE module, char* name, CPalette* palette);

  // ---- Geometry and bits (a null handle means the image's own bitmap) ----
  int GetWidth(HBITMAP bitmap = nullptr) const;
  int GetHeight(HBITMAP bitmap = nullptr) const;
  int GetScanLineWidth(HBITMAP bitmap = nullptr) const;
  static int WidthToScanWidth(int bytes) { return (bytes + 3) & ~3; }
  int GetBPP() const;
  BYTE* GetBits() const;
  // 2, 16 or 256 for 1, 4 and 8 bits; 0 for 24 bits.
  int GetColorCount() const;
  // A 1068-byte block: the info header and up to 256 colour entries.
  BITMAPINFO* GetBitmapInfo() const;
  BITMAPINFOHEADER* GetBitmapInfoHeader(BITMAPINFOHEADER* out) const;
  RGBQUAD* GetRgbColors(RGBQUAD* out) const;
  // Column x, row y from the top; 0 outside the image.
  COLORREF GetColorAt(int x, int y);

  // ---- Palettes ----
  static int CreateDIBPalette(BITMAPINFO* info, int* count, CPalette* palette);
  int GetPalette(CPalette* palette);
  int ImportPalette(CPalette* palette);
  // 0 on success, 1 without a palette, 2 when memory runs out.
  static int PalToDib(HDC dc, HPALETTE palette);

  // ---- Drawing settings ----
  EDrawColorType GetDrawColorType() const { return m_drawColorType; }
  void SetDrawColorType(EDrawColorType type) { m_drawColorType = type; }
  COLORREF GetTransparentColor() const { return m_transparentColor; }
  void SetTransparentColor(COLORREF color) { m_transparentColor = color; }
  int GetStretchMode() const { return m_stretchMode; }
  void SetStretchMode(int mode) { m_stretchMode = mode; }
  void EnableGdi(int on) { m_useGdi = on; }
  int IsGdiEnabled() const { return m_useGdi; }
  float GetTransparency() const { return 1.0f - m_opacity; }
  // Accepted for 0 <= t <= 1 only.
  void SetTransparency(float t);

  // ---- Processing ----
  int ConvertToGrayScale();
  int Threshold(int level);
  // strength 0 to 1000.
  int SigMoidContrast(int strength);
  // 24-bit images become 8-bit palette images of at most `colours` (2 to 256) colours.
  int MedianCutQuantization(int colours);
  int RippleGlass(double amplitude, double wavelength, double phase);
  // (x, y): column and storage row (from the bottom) of the sprite's first stored pixel.
  int PasteTransparentSprite(CTqImage* sprite, int x, int y, BYTE alpha);
  int PasteMaskedSprite(CTqImage* sprite, int x, int y, CTqImage* mask, COLORREF key);

 protected:
  // Plain copy (the draw colour type CopyColors, whose name the function cannot share).
  int CopyColorsPlain(CDC* dc, int x, int y, int width, int height, int sourceX, int sourceY, int sourceWidth,
                      int sourceHeight);
  int CopyColorsWithTransparency(CDC* dc, int x, int y, int width, int height, int sourceX, int sourceY,
                                 int sourceWidth, int sourceHeight);
  int AlphaBlendColors(CDC* dc, int x, int y, int width, int height, int sourceX, int sourceY,
                       int sourceWidth, int sourceHeight);
  int CopyColorsUsingGdi(CDC* dc, int x, int y, int width, int height, int sourceX, int sourceY,
                         int sourceWidth, int sourceHeight);

  int InitMultiDivide();
  WORD MedianCut(WORD* histogram, BYTE colourMap[][3], int boxes);
  void Shrink(icube_t* box);
  void InvMap(WORD* histogram, BYTE colourMap[][3], WORD boxes);
  int Remap24BitTO8Bit(LOGPALETTE* palette, BYTE* sourceBits, BYTE* targetBits);
  HBITMAP CreatePaletteBitmap(LOGPALETTE* palette, BYTE** bits, int width, int height);
  static double Si(double k, double v);

  BYTE* m_pMultiTable;   // owned, 256 x 256: [a][b] = a * b / 255
  BYTE* m_pDivideTable;  // owned, 256 x 256: [a][b] = 255 * a / b for b > a, else 255
  EDrawColorType m_drawColorType;
  COLORREF m_transparentColor;
  CString m_fileName;
  int m_stretchMode;
  float m_opacity;
  int m_useGdi;

 private:
  // The GDI+ path shared by the three draw colour types.
  int _DrawWithGdiPlus(CDC* dc, int mode, int x, int y, int width, int height, int sourceX, int sourceY,
                       int sourceWidth, int sourceHeight);
  int _LoadDecoded(const class PLBmp& decoded);
  // Replaces the bitmap with a new DIB section, its bytes zeros or, with clear false, unset.
  bool _NewDib(int width, int height, int bitsPerPixel, bool clear);
  // Applies table to every 24-bit pixel channel or colour-table channel.
  int _MapColorTable(void (*change)(RGBQUAD& c, const void* context), const void* context);
};
