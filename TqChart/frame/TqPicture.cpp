/*
 * Loads a picture through OLE, measures it and draws it. The file, archive and resource forms of
 * Load wrap their source step by step until the IStream form decodes it. Each object holds one COM
 * reference to its picture, so copies share the picture and Free drops only this object's
 * reference.
 */
#include "TqPicture.h"

#include "platform/core/Resources.h"
#include "platform/gdi/DC.h"
#include "platform/image/ArchiveStream.h"

CTqPicture::CTqPicture() = default;

CTqPicture::CTqPicture(const CTqPicture& other)
    : m_picture(other.m_picture), m_lastResult(other.m_lastResult) {
  if (m_picture) m_picture->AddRef();
}

CTqPicture& CTqPicture::operator=(const CTqPicture& other) {
  if (this != &other) {
    // The new reference comes before the release: for two objects sharing one picture the count
    // goes 2, 3, 2.
    if (other.m_picture) other.m_picture->AddRef();
    Free();
    m_picture = other.m_picture;
    m_lastResult = other.m_lastResult;
  }
  return *this;
}

CTqPicture::~CTqPicture() { Free(); }

void CTqPicture::Free() {
  if (m_picture) m_picture->Release();
  m_picture = nullptr;
}

int CTqPicture::Load(const char* path) {
  CFile file;
  if (!path || !file.Open(path, CFile::modeRead | CFile::shareDenyWrite)) return 0;
  return Load(file);
}

int CTqPicture::Load(CFile& file) {
  CArchive archive(&file, CArchive::load | CArchive::bNoFlushOnDelete, 4096);
  return Load(archive);
}

int CTqPicture::Load(CArchive& archive) {
  CArchiveStream stream(&archive);
  return Load(&stream);
}

int CTqPicture::Load(IStream* stream) {
  // The old picture goes before decoding, so a failed decode leaves none. A file that cannot be
  // opened or a missing resource returns earlier and keeps it.
  Free();
  void* picture = nullptr;
  const HRESULT result = OleLoadPicture(stream, 0, FALSE, IID_IPicture, &picture);
  m_picture = SUCCEEDED(result) ? static_cast<IPicture*>(picture) : nullptr;
  // A picture that could not be decoded is a failure, not an empty success.
  return m_picture ? 1 : 0;
}

int CTqPicture::Load(UINT id) {
  HINSTANCE module = AfxGetResourceHandle();
  HRSRC resource = FindResourceA(module, MAKEINTRESOURCE(id), "IMAGE");
  if (!resource) return 0;
  const DWORD size = SizeofResource(module, resource);
  void* bytes = LockResource(LoadResource(module, resource));
  if (!bytes || size == 0) return 0;
  // The memory file reads the resource bytes in place, without a copy.
  CMemFile file(static_cast<BYTE*>(bytes), size);
  return Load(file);
}

void CTqPicture::GetHIMETRICSize(LONG& width, LONG& height) const {
  width = 0;
  height = 0;
  if (!m_picture) return;
  OLE_XSIZE_HIMETRIC w = 0;
  OLE_YSIZE_HIMETRIC h = 0;
  m_picture->get_Width(&w);
  m_lastResult = m_picture->get_Height(&h);
  width = w;
  height = h;
}

// HIMETRIC units are 0.01 mm, so 2540 of them are one inch, or 96 pixels at 96 dpi. Without a DC
// the screen's resolution is used.
CSize CTqPicture::GetImageSize(CDC* dc) const {
  if (!m_picture) return CSize(0, 0);
  LONG width, height;
  GetHIMETRICSize(width, height);
  SIZE size{static_cast<LONG>(width), static_cast<LONG>(height)};
  if (dc) {
    dc->HIMETRICtoDP(&size);
  } else {
    HDC screen = ::GetDC(nullptr);
    CDC screenDC;
    screenDC.Attach(screen);
    screenDC.HIMETRICtoDP(&size);
    // Detached so that the CDC destructor does not delete a handle that ReleaseDC must give back.
    screenDC.Detach();
    ::ReleaseDC(nullptr, screen);
  }
  return CSize(size.cx, size.cy);
}

HBITMAP CTqPicture::GetHandle() {
  OLE_HANDLE handle = 0;
  if (m_picture) m_picture->get_Handle(&handle);
  return reinterpret_cast<HBITMAP>(handle);
}

int CTqPicture::Render(CDC* dc, CRect rectangle, const RECT* bounds) const {
  if (!m_picture || !dc) return 0;
  CRect target = rectangle;
  // An all-zero rectangle asks for the picture's natural size at the origin.
  if (rectangle.left == 0 && rectangle.top == 0 && rectangle.right == 0 && rectangle.bottom == 0) {
    const CSize size = GetImageSize(dc);
    target = CRect(0, 0, size.cx, size.cy);
  }
  LONG width, height;
  GetHIMETRICSize(width, height);
  // HIMETRIC y runs upwards, so the source starts at the full height and extends by -height;
  // otherwise the image would be upside down.
  m_picture->Render(dc->GetSafeHdc(), target.left, target.top, target.Width(), target.Height(), 0, height,
                    width, -height, bounds);
  return 1;
}
