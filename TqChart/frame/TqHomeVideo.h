// CTqHomeVideo: records an animation of a chart as an AVI video. The host
// draws each state of its chart into a DC and the recorder grabs a rectangle
// of it as one key frame. Frames are the grabbed rectangle rounded up to
// multiples of 8 pixels both ways, the added margin white, stored as 24-bit
// DIBs.
//
// A recording is written to a new file beside the target and takes the
// target's name only when it is complete, so an existing file of that name
// survives a failed or cancelled recording.
#pragma once

#include <string>

#include "platform/avi/AviFile.h"
#include "platform/core/AfxGeometry.h"
#include "platform/core/AfxString.h"
#include "platform/core/TqFileReplacement.h"
#include "platform/core/WinTypes.h"
#include "platform/gdi/Gdi.h"

class CDC;

class CTqHomeVideo {
 public:
  CTqHomeVideo();
  // Completes the file of an open recording.
  virtual ~CTqHomeVideo();
  // A copy would share the open file and streams and release them twice.
  CTqHomeVideo(const CTqHomeVideo&) = delete;
  CTqHomeVideo& operator=(const CTqHomeVideo&) = delete;

  // Starts a recording into `path` (blanks trimmed, extension made ".avi")
  // with the frame size of `frame` and `rate` frames per second; a recording
  // still open is completed first. 1 on success, 0 on failure. `second` plays
  // no part. Called while a start is running, it returns 1 at once.
  int InitializeAviFile(CDC* dc, const CRect& frame, const CRect& second, const CString& path, int rate);
  // Appends the `frame` rectangle of dc as the next key frame. 1 on success
  // (and while a start is running, when nothing is done); 0 without an open
  // recording, when the rounded frame size differs from the recording's, or
  // when the write fails. `second` plays no part.
  int AddFrameToAviFile(CDC* dc, const CRect& frame, const CRect& second);
  // Completes and closes the file; nothing while a start is running.
  void TerminateAviFile();
  int IsInitializing() const { return m_initializing ? 1 : 0; }

  // The rectangle of the frames recorded from `frame`: its size rounded up to
  // multiples of 8 pixels, its top-left corner kept.
  static CRect RoundFrame(const CRect& frame);

 protected:
  // Makes the frame DIB for the rounded frame of dc; it becomes the stream format.
  int AllocateAviBitmap(CDC* dc, const CRect& frame);
  void FreeAviBitmap();
  // A packed DIB (header, colour table, rows) of the bitmap with `bitsPerPixel`
  // bits per pixel in movable global memory; null when it cannot be made.
  HGLOBAL MakeDib(HBITMAP bitmap, UINT bitsPerPixel);

 private:
  // Releases streams and file; keeps the new file under the target's name
  // when `keep` and the file is complete, else removes it.
  void _Close(bool keep);
  // Locks `memory` as the frame DIB.
  void _SetFrameDib(HGLOBAL memory);

  BITMAPINFOHEADER* m_frameDib = nullptr;  // locked, owned
  PAVIFILE m_file = nullptr;
  PAVISTREAM m_stream = nullptr;
  PAVISTREAM m_compressedStream = nullptr;
  int m_frameNumber = 0;
  bool m_initializing = false;

  HGLOBAL m_frameMemory = nullptr;  // the block behind m_frameDib
  CSize m_frameSize{0, 0};          // pixels of every frame of the open recording
  CTqFileReplacement m_save;        // the file being written, and the one it becomes
};
