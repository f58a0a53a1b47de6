// Drawings that could not reach a device: a raster layer too large for any
// bitmap, or one the device refused. The device keeps the first reason until
// its next document, and a printer's EndPage and EndDoc then fail (writing no
// file) instead of printing the page without the layer.
#pragma once

#include <string>

#include "platform/gdi/GdiObjects.h"

// Records why a drawing did not reach dc (image and printer DCs; others ignore it).
void TqSetDrawFailure(HDC dc, const std::string& reason);
// The reason kept; empty when every drawing reached dc.
std::string TqGetDrawFailure(HDC dc);
