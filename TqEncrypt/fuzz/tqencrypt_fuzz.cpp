// libFuzzer target: the library's readers of a file's bytes on arbitrary input. The bytes
// become a file; its size is asked, the plain-text probe and the encrypted-text test read it,
// and it is decrypted into buffers of exactly the reported size, so a read or write past what
// the file holds shows up as an overflow.
#include <sys/mman.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>

#include "TqEncrypt/TqEncrypt.h"
#include "TqEncrypt/TqFileProbe.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const int fd = memfd_create("tqencrypt-fuzz", 0);
  if (fd < 0 || ftruncate(fd, 0) != 0 || pwrite(fd, data, size, 0) != static_cast<ssize_t>(size)) return 0;
  static const std::string path = "/proc/self/fd/" + std::to_string(fd);

  CTqEncrypt encrypt;
  int length = -1;
  encrypt.GetSize(path.c_str(), &length);
  if (length != static_cast<int>(size)) __builtin_trap();
  const int percent = size > 0 ? data[0] % 101 : 5;
  (void)encrypt.IsTextEncrypted(path.c_str(), "fuzz", percent);
  (void)CTqFileProbe(path.c_str()).IsASCII(1);

  // Exactly sized heap buffers (none at all for an empty file).
  std::unique_ptr<unsigned char[]> buffer(new unsigned char[size]);
  if (encrypt.DecryptBinary(path.c_str(), "fuzz", buffer.get()) != 0) __builtin_trap();
  std::unique_ptr<char[]> text(new char[size]);
  if (encrypt.DecryptText(path.c_str(), "fuzz", text.get(), length) != 0) __builtin_trap();
  if (size > 0 && memcmp(buffer.get(), text.get(), size) != 0) __builtin_trap();
  return 0;
}
