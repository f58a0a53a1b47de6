/*
 * Defines the XML-reader library text, non-const because start-up replaces it.
 */
#include "TqChart/foundation/TqLibraryTexts.h"

#include "TqChart/foundation/TqLoadOrder.h"

CString TqXMLreaderLibraryType TQ_INIT_TEXT("trk");
