// libFuzzer target: the chart's streaming XML track reader on arbitrary
// bytes. Whatever it accepts is read back value by value, so a class,
// particle, time step or variable the reader failed to bound shows up as an
// overflow.
#include <sys/mman.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <exception>
#include <string>

#include "TqChart/particles/TqParticleData.h"
#include "platform/core/MessageBox.h"

namespace {

int Quiet(const char*, const char*, UINT, UINT) { return IDOK; }

void Use(const CTqParticleData& data) {
  for (int c = 1; c <= data.GetParticleClassCount(); ++c) {
    const CTqParticleClass* cls = data.GetParticleClass(c);
    for (const CTqParticle* p : cls->GetParticleVector())
      for (int t = -1; t <= cls->GetTimeStepCount(); ++t) {
        double x, y;
        p->GetCoordinates(t, x, y);
        for (int v = -1; v <= cls->GetVariableCount(); ++v) (void)(*p)(t, v);
      }
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const TqMessageBoxHandler previous = TqSetMessageBoxHandler(Quiet);
  (void)previous;
  static const int fd = memfd_create("particle-fuzz", 0);
  if (fd < 0 || ftruncate(fd, 0) != 0 || pwrite(fd, data, size, 0) != static_cast<ssize_t>(size)) return 0;
  // The storage is chosen by the file's extension: the bytes are reached
  // through a link named as an XML track file.
  static const std::string path = [] {
    const char* folder = std::getenv("TMPDIR");
    const std::string link = std::string(folder && *folder ? folder : "/tmp") + "/particle-fuzz-" +
                             std::to_string(getpid()) + ".xml";
    unlink(link.c_str());
    if (symlink(("/proc/self/fd/" + std::to_string(fd)).c_str(), link.c_str()) != 0) return std::string();
    return link;
  }();
  if (path.empty()) return 0;
  for (int conversion = 0; conversion < 2; ++conversion) {
    CTqParticleData particles;
    particles.SetUBGConversion(conversion);
    try {
      particles.ReadData(path.c_str(), nullptr);
    } catch (const std::exception&) {
      // What the track library throws reaches the host, as it does here.
    }
    Use(particles);
  }
  return 0;
}
