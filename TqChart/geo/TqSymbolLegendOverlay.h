// CTqSymbolLegendOverlay: an attached legend with a heading and a list of
// entries, each a small sample of a point symbol, a line or a metafile symbol
// followed by a text. The samples are drawn with the host's own presentation
// and metafile objects, which the legend does not own.
#pragma once

#include <list>

#include "TqChart/foundation/TqPointPresentation.h"
#include "TqChart/foundation/TqSegmentPresentation.h"
#include "TqChart/frame/TqEnhancedMetafile.h"
#include "TqChart/frame/TqHeadingOverlay.h"

class CTqSymbolLegendOverlay : public CTqHeadingOverlay {
 public:
  class CSymbol {
   public:
    virtual ~CSymbol() = default;
    virtual void DrawSymbol(CTqAttachedOverlay* owner, CTqAttachedOverlay::CLocalPlotContext* context,
                            const CRect& box) = 0;
  };
  class CPointSymbol : public CSymbol {
   public:
    explicit CPointSymbol(CTqPointPresentation* presentation) : m_presentation(presentation) {}
    void DrawSymbol(CTqAttachedOverlay* owner, CTqAttachedOverlay::CLocalPlotContext* context,
                    const CRect& box) override;

   private:
    CTqPointPresentation* m_presentation;
  };
  class CLineSymbol : public CSymbol {
   public:
    explicit CLineSymbol(CTqSegmentPresentation* presentation) : m_presentation(presentation) {}
    void DrawSymbol(CTqAttachedOverlay* owner, CTqAttachedOverlay::CLocalPlotContext* context,
                    const CRect& box) override;

   private:
    CTqSegmentPresentation* m_presentation;
  };
  class CEMFSymbol : public CSymbol {
   public:
    explicit CEMFSymbol(CTqEnhancedMetafile* metafile) : m_metafile(metafile) {}
    void DrawSymbol(CTqAttachedOverlay* owner, CTqAttachedOverlay::CLocalPlotContext* context,
                    const CRect& box) override;

   private:
    CTqEnhancedMetafile* m_metafile;
  };

  CTqSymbolLegendOverlay();
  CTqSymbolLegendOverlay(const CString& title, ERectanglePosition position);
  // Copies get entries of their own that hold the same presentations.
  CTqSymbolLegendOverlay(const CTqSymbolLegendOverlay& other);
  CTqSymbolLegendOverlay& operator=(const CTqSymbolLegendOverlay& other);
  ~CTqSymbolLegendOverlay() override;

  void Draw(CDC* dc) override;
  CString GetOverlayType() override;
  int GetOverlayWidth(CDC* dc) override;
  int GetOverlayHeight(CDC* dc) override;
  void Resize() override;
  int IsVisible(CDC* dc) override;

  // None of these resizes the legend; call Resize afterwards.
  void AddSymbol(CTqPointPresentation* presentation, const CString& text);
  void AddSymbol(CTqSegmentPresentation* presentation, const CString& text);
  void AddSymbol(CTqEnhancedMetafile* metafile, const CString& text);
  void Empty();

 protected:
  virtual int WidthMinusTitle(CDC* dc, const CSize& digitExtent);

  // The measures of one run, from the extent of "3" in the selected font.
  struct SMeasures {
    int cx3, cy3, a, b, e, headingLines, headingHeight;
  };
  SMeasures _Measures(CDC* dc);
  // The box of entry j in the legend's frame.
  CRect _EntryBox(const SMeasures& m, int j) const;
  // A new entry of the same kind holding the same object.
  static CSymbol* _CopyOf(const CSymbol* symbol);

  std::list<CSymbol*> m_symbols;  // owned
  std::list<CString> m_texts;
};
