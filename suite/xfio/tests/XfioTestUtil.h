// Helpers of the xfio tests: a scratch folder and small fixture writers.
#pragma once

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "platform/core/tests/TestScratch.h"
#include "suite/xfio/xfio.h"

namespace xfiotest {

// A fresh folder below the run's own, removed at the end of the test.
class TempDir : public tqtest::CScratchFolder {
 public:
  TempDir() : CScratchFolder("xfio-") {}
};

inline std::vector<unsigned char> ReadBytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::vector<unsigned char>(std::istreambuf_iterator<char>(in), {});
}

inline void WriteBytes(const std::string& path, const std::vector<unsigned char>& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

// Opens path for reading (or editing); fails the test when it cannot, unless told it may fail.
struct Reader {
  GrdHeader* header = nullptr;
  xfioFile* file = nullptr;
  explicit Reader(const std::string& path, bool edit = false, bool mayFail = false) {
    const int rc =
        edit ? grdFileEdit(path.c_str(), &header, &file) : grdFileRead(path.c_str(), &header, &file);
    if (!mayFail) {
      EXPECT_EQ(rc, XFIO_OK) << grdGetLastErrorText();
    }
  }
  ~Reader() {
    if (file) grdFileClose(header, &file);
    if (header) grdHeaderDestroy(&header);
  }
  bool ok() const { return header && file; }
};

// Value of item `item` (from 0) at time step s and element e in the fixtures: distinct everywhere.
inline float FixtureValue(int item, int s, int e) { return 1000.0f * item + 10.0f * s + 0.5f * e; }

// Writes steps time steps of every item of an open file with FixtureValue (float items).
inline void WriteFixtureSteps(GrdHeader* h, xfioFile* f, int steps, const std::vector<double>& times = {}) {
  for (int s = 0; s < steps; ++s)
    for (int i = 0; i < grdGetNoOfItems(h); ++i) {
      const int n = grdGetItemElements(grdItemD(h, i + 1));
      std::vector<float> v(static_cast<size_t>(n));
      for (int e = 0; e < n; ++e) v[e] = FixtureValue(i, s, e);
      ASSERT_EQ(grdWriteItemTimeStep(h, f, times.empty() ? 0.0 : times[s], v.data()), XFIO_OK)
          << grdGetLastErrorText();
    }
}

}  // namespace xfiotest
