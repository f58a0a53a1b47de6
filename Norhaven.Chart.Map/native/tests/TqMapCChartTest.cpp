// The C layer's chart as the managed wrapper calls it.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "TqMapC.h"

// The functions of the C layer are declared where the managed side calls them.
extern "C" {
int tqmChartNew(int width, int height, void** container, void** chart);
int tqmChartDelete(void* container);
int tqmChartDraw(void* h, int width, int height, int fill, uint32_t background, const uint32_t* pixelsIn,
                 uint32_t* pixelsOut);
int tqmLastError(char* buffer, int size, int* needed);
}

namespace {

// Every picture the chart hands back is opaque, whether it started from the
// host's pixels, from the fill, from both or from neither (then from a
// bitmap whose alpha bytes nothing sets).
TEST(TqMapCChart, DrawnPixelsAreOpaqueWithOrWithoutFillAndHostPixels) {
  setenv("TQCHART_NO_REGISTRY", "1", 1);
  constexpr int kW = 24, kH = 16;
  void* container = nullptr;
  void* chart = nullptr;
  ASSERT_EQ(tqmChartNew(kW, kH, &container, &chart), TQM_OK);
  // Host pixels that are wholly transparent.
  const std::vector<uint32_t> host(kW * kH, 0x00336699u);
  const struct {
    const char* name;
    int fill;
    const uint32_t* pixelsIn;
  } cases[] = {
      {"neither fill nor host pixels", 0, nullptr},
      {"fill", 1, nullptr},
      {"host pixels", 0, host.data()},
      {"fill over host pixels", 1, host.data()},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<uint32_t> out(kW * kH, 0u);
    ASSERT_EQ(tqmChartDraw(chart, kW, kH, c.fill, 0x00FFFFFFu, c.pixelsIn, out.data()), TQM_OK);
    int transparent = 0;
    for (uint32_t pixel : out) transparent += (pixel >> 24) != 0xFFu;
    EXPECT_EQ(transparent, 0);
  }
  EXPECT_EQ(tqmChartDelete(container), TQM_OK);
}

// A picture past a bitmap's bounds is refused with the bound named, before
// anything is drawn; one wider than a Cairo surface (32,767 px) is drawn.
TEST(TqMapCChart, PicturesPastTheBoundsAreRefusedNamingThem) {
  setenv("TQCHART_NO_REGISTRY", "1", 1);
  void* container = nullptr;
  void* chart = nullptr;
  ASSERT_EQ(tqmChartNew(64, 48, &container, &chart), TQM_OK);
  const struct {
    int width, height, rc;
    const char* named;
  } cases[] = {
      {20000, 20000, TQM_E_ARGUMENT, "268,435,456 (2^28) px in all"},
      {65537, 1, TQM_E_ARGUMENT, "65,536 px a side"},
      {1, 65537, TQM_E_ARGUMENT, "65,536 px a side"},
      {40000, 2, TQM_OK, nullptr},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.width) + " x " + std::to_string(c.height));
    std::vector<uint32_t> out(c.rc == TQM_OK ? (size_t)c.width * c.height : 1, 0u);
    ASSERT_EQ(tqmChartDraw(chart, c.width, c.height, 1, 0x00FFFFFFu, nullptr, out.data()), c.rc);
    if (!c.named) {
      EXPECT_EQ(out.back(), 0xFFFFFFFFu);  // the background reached the last pixel
      continue;
    }
    char message[256] = {};
    int needed = 0;
    ASSERT_EQ(tqmLastError(message, sizeof message, &needed), TQM_OK);
    EXPECT_NE(std::string(message).find(c.named), std::string::npos) << message;
  }
  EXPECT_EQ(tqmChartDelete(container), TQM_OK);
}

}  // namespace
