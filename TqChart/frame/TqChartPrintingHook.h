// How the chart reaches its value-coloured overlays when it switches printing
// on or off. Those overlays are built in a later part of the library, which
// fills this record when it is loaded; each function ignores other overlays.
// With the record empty, SetPrinting and SetPrintingToMetafile do nothing.
#pragma once

class CTqOverlay;

struct STqChartPrintingHook {
  void (*setPrinting)(CTqOverlay* overlay, int printing, int scaling) = nullptr;
  void (*setPrintingToMetafile)(CTqOverlay* overlay, int metafile) = nullptr;
};

STqChartPrintingHook& TqChartPrintingHook();
