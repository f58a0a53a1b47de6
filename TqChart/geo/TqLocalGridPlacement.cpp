/*
 * Settles which projection a local grid refers to: a text that fails validation gives way to the
 * UTM zone of the longitude stored at that moment, so SetGeoOrigin has to be called first.
 */
#include "TqChart/geo/TqLocalGridPlacement.h"

#include "suite/TqCart/TqMapProjection.h"

void CTqLocalGridPlacement::GuessUTMZone(CString& zone) const {
  zone = CTqMapProjection::LongitudeToUTMZone(m_geoLongitude);
}

void CTqLocalGridPlacement::SetReferenceProjection(const CString& projection) {
  if (CTqMapProjection::IsValid(projection))
    m_referenceProjection = projection;
  else
    GuessUTMZone(m_referenceProjection);
}
