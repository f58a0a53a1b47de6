/*
 * Anchors the style record's virtual destructor in one source file.
 */
#include "TqChart/frame/TqOverlayStyle.h"

CTqOverlayStyle::~CTqOverlayStyle() = default;
