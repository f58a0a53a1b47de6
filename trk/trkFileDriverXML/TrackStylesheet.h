// The stylesheet written beside an XML track file on request: a browser that
// opens the track file shows it as a page of collapsible nodes.
#pragma once

namespace TRK {

// The namespace the track files and the stylesheet bind the
// NorhavenParticleTrack prefix to.
inline constexpr char kTrackNamespace[] = "urn:norhaven:particle-track";
inline constexpr char kTrackStylesheetName[] = "NorhavenRenderParticleTrack.xsl";

// The whole stylesheet, with CR LF line breaks.
const char* TrackStylesheetText();

}  // namespace TRK
