// CTqColorLegendCustomOverlay: a colour legend whose rows carry texts chosen by
// the host, one per palette colour. Text 0 labels the top row (the highest
// colour); colours without a text keep their box.
#pragma once

#include "TqColorLegendOverlay.h"
#include "platform/core/AfxColl.h"

class CTqColorLegendCustomOverlay : public CTqColorLegendOverlay {
 public:
  CTqColorLegendCustomOverlay();
  CTqColorLegendCustomOverlay(CTqPalette* palette, const CString& title, ERectanglePosition position);
  CTqColorLegendCustomOverlay(const CTqColorLegendCustomOverlay&) = delete;
  CTqColorLegendCustomOverlay& operator=(const CTqColorLegendCustomOverlay&) = delete;
  ~CTqColorLegendCustomOverlay() override;

  CString GetOverlayType() override;
  void DrawLeftAligned(CDC* dc) override;
  void DrawRightAligned(CDC* dc) override;

  // None of these resizes the legend; call Resize afterwards.
  void AddString(const CString& text) { m_texts.Add(text); }
  void SetStringCount(__int64 count);
  // A negative index throws the invalid-argument exception; an index beyond the texts is ignored.
  void SetString(const CString& text, __int64 index);
  CString GetString(__int64 index) const;
  __int64 GetStringCount() const { return m_texts.GetSize(); }
  void Empty() { m_texts.RemoveAll(); }

 protected:
  int WidthMinusTitle(CDC* dc, const CSize& digitExtent) override;

 private:
  int _WidestText(CDC* dc) const;
  void _DrawTexts(CDC* dc, bool right);

  CStringArray m_texts;
};
