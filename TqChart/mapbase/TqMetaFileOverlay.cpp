/*
 * Plays a metafile, which it does not own, onto the chart's DC. Draw switches the chart to this
 * overlay's coordinate system, turns the world rectangle into pixels, clips to the system's area,
 * plays the picture and then puts the former system back. With no metafile or a null handle it
 * draws nothing.
 */
#include "TqChart/mapbase/TqMetaFileOverlay.h"

#include "TqChart/frame/TqCoordinateSystem.h"
#include "platform/gdi/DC.h"

CTqMetaFileOverlay::CTqMetaFileOverlay() : m_pMetaFile(nullptr) {}

CTqMetaFileOverlay::~CTqMetaFileOverlay() = default;

CString CTqMetaFileOverlay::GetOverlayType() { return "Meta File Overlay"; }

CTqMetaFile* CTqMetaFileOverlay::SetMetaFile(CTqMetaFile* metafile) {
  CTqMetaFile* previous = m_pMetaFile;
  m_pMetaFile = metafile;
  SetDataValid(metafile ? 1 : 0);
  return previous;
}

CTqMetaFile* CTqMetaFileOverlay::GetMetaFileA() { return m_pMetaFile; }

CRect CTqMetaFileOverlay::WorldToImage(const CTqRectangle&) { return CRect(0, 0, 1, 1); }

void CTqMetaFileOverlay::Draw(CDC* dc) {
  CTqChart* chart = GetParent();
  if (!chart || !dc) return;
  CTqCoordinateSystem* kept = chart->GetActiveCoordinateSystem();
  chart->SetActiveCoordinateSystemByNum(GetCoordinateSystemNumber());
  if (m_pMetaFile && m_pMetaFile->GetMetaFileHandle()) {
    CTqRectangle world;
    m_pMetaFile->GetWorldCoords(world);
    long left = 0, top = 0, right = 0, bottom = 0;
    // The upper left pixel comes from x0 and the larger world y, because pixel rows run down while
    // world y runs up.
    GetPixels(world.x0, world.y1, &left, &top);
    GetPixels(world.x1, world.y0, &right, &bottom);
    if (CTqCoordinateSystem* system = chart->GetActiveCoordinateSystem()) {
      RECT area;
      system->GetArea(&area);
      dc->IntersectClipRect(&area);
    }
    const RECT target{LONG(left), LONG(top), LONG(right), LONG(bottom)};
    PlayEnhMetaFile(dc->m_hDC, m_pMetaFile->GetMetaFileHandle(), &target);
    // A null region with RGN_COPY removes the clip region.
    dc->SelectClipRgn(nullptr, RGN_COPY);
  }
  chart->SetActiveCoordinateSystem(kept);
}
