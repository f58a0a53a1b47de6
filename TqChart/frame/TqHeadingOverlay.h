// CTqHeadingOverlay: an attached overlay with a title broken into lines that
// fit a width; the colour and symbol legends build on it.
#pragma once

#include "TqAttachedOverlay.h"
#include "platform/core/AfxColl.h"

class CTqHeadingOverlay : public CTqAttachedOverlay {
 public:
  CTqHeadingOverlay();
  CTqHeadingOverlay(const CString& title, ERectanglePosition side);
  CTqHeadingOverlay(const CTqHeadingOverlay& other);
  CTqHeadingOverlay& operator=(const CTqHeadingOverlay& other);
  ~CTqHeadingOverlay() override;

 protected:
  // The width of the text in the DC's current font.
  virtual int WidthOfRawString(CDC* dc, const CString& text);
  // Appends the lines of text to lines; a line is at most the larger of the
  // reference title's width and width * m_widthFactor wide, unless it is one
  // word that is wider by itself.
  virtual void BuildTitle(CDC* dc, int width, const CString& text, CStringList& lines);

  double m_widthFactor = 1.2;
  CString m_referenceTitle = "Reference Title";
};
