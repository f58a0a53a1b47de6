// Big-endian bytes and Mac PICT version 2 pictures for the picture tests.
#pragma once

#include <cstdint>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <vector>

using Bytes = std::vector<unsigned char>;

inline void Be16(Bytes& b, unsigned v) {
  b.push_back((unsigned char)(v >> 8));
  b.push_back((unsigned char)v);
}
inline void Be32(Bytes& b, uint32_t v) {
  for (int i = 3; i >= 0; --i) b.push_back((unsigned char)(v >> (8 * i)));
}
inline void BeRect(Bytes& b, int top, int left, int bottom, int right) {
  Be16(b, (unsigned)top), Be16(b, (unsigned)left), Be16(b, (unsigned)bottom), Be16(b, (unsigned)right);
}

// A picture without the file header: its frame, the version and the version 2
// header opcode. Opcodes follow; PictFinish ends it.
inline Bytes PictFrame(int top, int left, int bottom, int right) {
  Bytes b;
  Be16(b, 0);
  BeRect(b, top, left, bottom, right);
  Be16(b, 0x0011), Be16(b, 0x02FF), Be16(b, 0x0C00);
  b.insert(b.end(), 24, 0);
  return b;
}
inline Bytes& PictFinish(Bytes& b) {
  if (b.size() % 2) b.push_back(0);  // opcodes start on even offsets from the version at 10
  Be16(b, 0x00FF);
  return b;
}

// A PackBitsRect of a 1-bit bit map, width x height pixels, black where
// black(x, y), drawn whole into the target rectangle; rows of at least 8
// bytes are packed in runs.
inline void PictBitMap(Bytes& b, int width, int height, const std::function<bool(int, int)>& black, int top,
                       int left, int bottom, int right) {
  const int rowBytes = (width + 15) / 16 * 2;
  Be16(b, 0x0098), Be16(b, (unsigned)rowBytes);
  BeRect(b, 0, 0, height, width), BeRect(b, 0, 0, height, width), BeRect(b, top, left, bottom, right);
  Be16(b, 0);  // transfer mode
  for (int y = 0; y < height; ++y) {
    Bytes row((size_t)rowBytes, 0);
    for (int x = 0; x < width; ++x)
      if (black(x, y)) row[(size_t)x / 8] |= (unsigned char)(0x80 >> (x % 8));
    if (rowBytes < 8) {
      b.insert(b.end(), row.begin(), row.end());
      continue;
    }
    Bytes packed;
    for (size_t i = 0; i < row.size();) {
      size_t run = 1;
      while (i + run < row.size() && run < 128 && row[i + run] == row[i]) ++run;
      if (run >= 2) {
        packed.push_back((unsigned char)(257 - run)), packed.push_back(row[i]);
      } else {
        size_t n = 1;
        while (i + n < row.size() && n < 128 && (i + n + 1 >= row.size() || row[i + n] != row[i + n + 1]))
          ++n;
        packed.push_back((unsigned char)(n - 1));
        packed.insert(packed.end(), row.begin() + (long)i, row.begin() + (long)(i + n));
        run = n;
      }
      i += run;
    }
    if (rowBytes > 250)
      Be16(b, (unsigned)packed.size());
    else
      b.push_back((unsigned char)packed.size());
    b.insert(b.end(), packed.begin(), packed.end());
  }
}

// A file of the image tests' fixtures.
inline Bytes ImageFixture(const std::string& name) {
  std::string path = TQ_SOURCE_DIR "/platform/image/tests/fixtures/";
  path += name;
  std::ifstream in(path, std::ios::binary);
  return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}
