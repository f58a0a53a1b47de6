// libFuzzer target: the time-series overlay list on arbitrary data-file
// bytes. Whatever the reader accepts is loaded for several definitions
// (items past the end, element indices past an item's values, each unit
// conversion, both vertical axes) into a chart that is then drawn, so a
// count, index or value the list failed to check shows up as an overflow.
#include <sys/mman.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <string>

#include "TqChart/frame/TqChart.h"
#include "TqChart/timeseries/TqTSDirOverlayList.h"
#include "platform/core/MessageBox.h"
#include "platform/gdi/DC.h"

namespace {

int Silent(const char*, const char*, UINT, UINT) { return IDOK; }

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const int fd = memfd_create("tqts-fuzz", 0);
  if (fd < 0 || ftruncate(fd, 0) != 0 || pwrite(fd, data, size, 0) != static_cast<ssize_t>(size)) return 0;
  static const std::string path = "/proc/self/fd/" + std::to_string(fd);
  static const bool quiet = (TqSetMessageBoxHandler(Silent), true);
  (void)quiet;

  CTqTSItemDef items[4];
  for (int i = 0; i < 4; ++i) {
    items[i].m_fileName = path.c_str();
    items[i].m_itemNo = i + 1;
    items[i].m_unitConvType = i % 3;
    items[i].m_secondaryYAxis = i == 2;
    items[i].m_j = i;
    items[i].m_jExtreme = 3;
    items[i].m_pointPresentation.SetDisplayOn(1);
    items[i].m_horizontalSpacing = 0.5 * i;
  }
  CTqChart chart;
  chart.Create(nullptr, CTqChart::E_TIME_PLOT, 0, 0, 1, 1, CString("t"), CString("y"), 0, 0);
  CTqTimeAxisDef primary, secondary;
  CTqTSDirOverlayList list;
  list.AddItemsToChart(&chart, items, 4, &primary, &secondary);
  list.UpdateViewAndExtent(&primary, &primary, &secondary);

  CDC dc;
  dc.CreateCompatibleDC(nullptr);
  CBitmap bitmap;
  bitmap.CreateCompatibleBitmap(&dc, 64, 48);
  CBitmap* old = dc.SelectObject(&bitmap);
  chart.OnSize(&dc, 0, 64, 48);
  chart.Draw(&dc);
  dc.SelectObject(old);
  return 0;
}
