// libFuzzer target: the Windows metafile player on arbitrary bytes, drawing
// into a picture of the metafile's own size.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/emf/WinMetaFile.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::vector<unsigned char> rows;
  LONG width = 0, height = 0;
  std::string error;
  // Large pictures are legal but slow to fill; the records are what is fuzzed.
  if (TqWinMetaFileSize(data, size, width, height) && (int64_t)width * height > (1 << 20)) return 0;
  TqRasterizeWinMetaFile(data, size, rows, width, height, error);
  return 0;
}
