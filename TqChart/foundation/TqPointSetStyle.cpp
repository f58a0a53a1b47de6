/*
 * Defines only the virtual destructor, which leaves the pointed-to presentation alone.
 */
#include "TqChart/foundation/TqPointSetStyle.h"

CTqPointSetStyle::~CTqPointSetStyle() = default;
