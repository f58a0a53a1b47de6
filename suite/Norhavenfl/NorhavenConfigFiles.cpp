/*
 * Takes the install root from the environment or a fixed default, ends it with a separator, and
 * copies it out only if it fits whole.
 */
#include "NorhavenConfigFiles.h"

#include <cstdlib>
#include <cstring>
#include <string>

int CNorhavenConfigFiles::GetInstallRoot(int, char* buffer, int bufferSize) {
  if (!buffer || bufferSize <= 0) return 0;
  const char* env = getenv("NORHAVEN_INSTALL_ROOT");
  std::string root = env && *env ? env : "/opt/norhaven/";
  if (root.back() != '/' && root.back() != '\\') root += '/';
  // The extra byte is the terminator: 259 characters fit in 260 bytes, 260 do not.
  if (root.size() + 1 > (size_t)bufferSize) {
    buffer[0] = '\0';
    return 0;
  }
  memcpy(buffer, root.c_str(), root.size() + 1);
  return 1;
}
