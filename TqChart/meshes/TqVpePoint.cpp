/*
 * Defines the point's destructor; its members clean up after themselves.
 */
#include "TqChart/meshes/TqVpePoint.h"

CTqVpePoint::~CTqVpePoint() = default;
