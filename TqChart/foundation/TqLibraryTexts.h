// Process-wide texts of the chart library that no class owns. Library-wide,
// not exported.
#pragma once

#include "platform/core/AfxString.h"

// The XML-reader library type: "trk" at load; the start-up replaces it by its
// registry value, and CTqChart::GetXMLreaderLibraryType returns a copy. The
// particle layers compare it with "xml" to choose how they read particle files.
extern CString TqXMLreaderLibraryType __attribute__((visibility("hidden")));
