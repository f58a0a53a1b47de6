#pragma once

class CTqOverlay;

// The persisted style record of an overlay class.
class CTqOverlayStyle {
 public:
  virtual ~CTqOverlayStyle();
  virtual int ReadFromPset(void* section) = 0;
  virtual void WriteToPset(void* builder) = 0;
  // Applies the stored style to an overlay of the matching class.
  virtual void SetStyle(CTqOverlay* overlay) = 0;
  // Takes the style from such an overlay.
  virtual void GetStyle(CTqOverlay* overlay) = 0;
};
