#include "TqChart/geo/TqLocalGridPlacement.h"

#include "suite/TqCart/TqMapProjection.h"

CString CTqLocalGridPlacement::GuessUTMZone() const { return CTqMapProjection::LongitudeToUTMZone(geoLongitude); }

void CTqLocalGridPlacement::SetReferenceProjection(const CString& projection) {
  referenceProjection = CTqMapProjection::IsValid(projection) ? projection : GuessUTMZone();
}

CTqCartography CTqLocalGridPlacement::Cartography() const {
  return CTqCartography(referenceProjection, geoLongitude, geoLatitude, rotation);
}
