// The item list of a data file as the file-backed layers keep it: one name
// and one value range per item.
#pragma once

#include "platform/core/AfxColl.h"

// Reads the item names of the data file at path, each with the range
// (unset, unset). Returns false and leaves the arrays as they were when the
// file cannot be read.
bool TqReadDataFileItems(const char* path, CStringArray& names, CArray<double>& minimum, CArray<double>& maximum,
                         double unset);
