#include "TqEncrypt/TqEncrypt.h"

#include <fcntl.h>
#include <openssl/crypto.h>
#include <openssl/evp.h>
#include <openssl/provider.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <memory>
#include <mutex>
#include <new>
#include <string>

#include "platform/core/TqFollowLinks.h"
#include "platform/core/TqHiddenFiles.h"

namespace {

constexpr int kChunkBytes = 1000;  // data pass through the cipher per step
constexpr int kEncryptBufferBytes = kChunkBytes + 8;
constexpr int kKeyBytes = 16;  // the MD5 digest is the RC4 key

// The algorithms are fetched from a library context of this library's own: RC4 lives in
// OpenSSL 3's "legacy" provider, and loading that into the process-wide context would offer
// legacy algorithms to every other user of libcrypto in the host process.
struct CryptoLibrary {
  OSSL_LIB_CTX* context = nullptr;
  EVP_MD* md5 = nullptr;
  EVP_CIPHER* rc4 = nullptr;
  int status = TQE_OK;
};

// Loaded once per process, whichever thread comes first; kept until the process ends.
const CryptoLibrary& Library() {
  static std::once_flag once;
  static CryptoLibrary library;
  std::call_once(once, [] {
    OPENSSL_init_crypto(OPENSSL_INIT_ADD_ALL_DIGESTS, nullptr);
    OPENSSL_init_crypto(OPENSSL_INIT_ADD_ALL_CIPHERS | OPENSSL_INIT_ADD_ALL_DIGESTS, nullptr);
    library.context = OSSL_LIB_CTX_new();
    if (!library.context || !OSSL_PROVIDER_load(library.context, "legacy") ||
        !OSSL_PROVIDER_load(library.context, "default")) {
      library.status = TQE_ERR_PROVIDERS;
      return;
    }
    library.md5 = EVP_MD_fetch(library.context, "MD5", nullptr);
    library.rc4 = EVP_CIPHER_fetch(library.context, "RC4", nullptr);
  });
  return library;
}

struct DigestFree {
  void operator()(EVP_MD_CTX* c) const { EVP_MD_CTX_free(c); }
};
struct CipherFree {
  void operator()(EVP_CIPHER_CTX* c) const { EVP_CIPHER_CTX_free(c); }
};
using Cipher = std::unique_ptr<EVP_CIPHER_CTX, CipherFree>;

// A work buffer whose contents are wiped before it is freed.
class WorkBuffer {
 public:
  explicit WorkBuffer(size_t bytes) : m_data(new (std::nothrow) unsigned char[bytes]), m_bytes(bytes) {}
  ~WorkBuffer() {
    if (m_data) OPENSSL_cleanse(m_data, m_bytes);
    delete[] m_data;
  }
  WorkBuffer(const WorkBuffer&) = delete;
  WorkBuffer& operator=(const WorkBuffer&) = delete;
  unsigned char* get() const { return m_data; }

 private:
  unsigned char* m_data;
  size_t m_bytes;
};

// The key: the MD5 digest of the password's bytes without the terminator.
int DeriveKey(const CryptoLibrary& library, const char* password, unsigned char (&key)[kKeyBytes]) {
  std::unique_ptr<EVP_MD_CTX, DigestFree> digest(EVP_MD_CTX_new());
  if (!digest) return TQE_ERR_DIGEST_CONTEXT;
  if (!library.md5) return TQE_ERR_DIGEST_UNKNOWN;
  if (EVP_DigestInit_ex(digest.get(), library.md5, nullptr) != 1) return TQE_ERR_DIGEST_INIT;
  if (EVP_DigestUpdate(digest.get(), password, strlen(password)) != 1) return TQE_ERR_DIGEST_UPDATE;
  unsigned int length = 0;
  if (EVP_DigestFinal_ex(digest.get(), key, &length) != 1 || length != kKeyBytes) return TQE_ERR_DIGEST_FINAL;
  return TQE_OK;
}

int SetUpCipher(const CryptoLibrary& library, const unsigned char* key, int encrypt, Cipher& cipher) {
  cipher.reset(EVP_CIPHER_CTX_new());
  if (!cipher || EVP_CIPHER_CTX_reset(cipher.get()) != 1 || !library.rc4) return TQE_ERR_CIPHER;
  if (EVP_CipherInit_ex(cipher.get(), library.rc4, nullptr, nullptr, nullptr, encrypt) != 1)
    return TQE_ERR_CIPHER;
  if (EVP_CIPHER_CTX_set_key_length(cipher.get(), kKeyBytes) != 1) return TQE_ERR_KEY_LENGTH;
  const unsigned char iv[EVP_MAX_IV_LENGTH] = {};  // RC4 takes none
  if (EVP_CipherInit_ex(cipher.get(), nullptr, nullptr, key, iv, encrypt) != 1) return TQE_ERR_CIPHER;
  return TQE_OK;
}

// Initialisation, key derivation and cipher set-up; the key does not outlive the call.
int PrepareCipher(const char* password, int encrypt, Cipher& cipher) {
  const CryptoLibrary& library = Library();
  if (library.status != TQE_OK) return library.status;
  unsigned char key[kKeyBytes];
  int status = DeriveKey(library, password, key);
  if (status == TQE_OK) status = SetUpCipher(library, key, encrypt, cipher);
  OPENSSL_cleanse(key, sizeof key);
  return status;
}

// The encrypted file is written to a hidden file beside the target, named after
// the target and this process, and renamed over the target only when complete,
// so a failure leaves the target as it was. A program killed meanwhile leaves
// the hidden file; the next save of the same target removes those of ended
// programs (TqHiddenFiles.h).
class PendingFile {
 public:
  ~PendingFile() {
    if (m_fd >= 0) close(m_fd);
    if (!m_temp.empty()) unlink(m_temp.c_str());
    if (m_held >= 0) close(m_held);
  }

  bool Create(const std::string& target) {
    TqRemoveLeftHiddenFiles(target);
    // Mode 0666 less the umask, as a file opened with fopen would get.
    m_fd = TqCreateHiddenFile(target, std::string(), 0666, m_temp, m_held);
    if (m_fd < 0) return false;
    struct stat existing;
    if (stat(target.c_str(), &existing) == 0 && S_ISREG(existing.st_mode))
      (void)fchmod(m_fd, existing.st_mode & 07777);
    return true;
  }

  bool Write(const unsigned char* data, size_t bytes) {
    while (bytes > 0) {
      const ssize_t written = write(m_fd, data, bytes);
      if (written < 0 && errno == EINTR) continue;
      if (written <= 0) return false;
      data += written;
      bytes -= static_cast<size_t>(written);
    }
    return true;
  }

  int Commit(const std::string& target) {
    const int fd = m_fd;
    m_fd = -1;
    if (close(fd) != 0) return TQE_ERR_CLOSE;
    if (rename(m_temp.c_str(), target.c_str()) != 0) return TQE_ERR_OPEN;
    m_temp.clear();
    return TQE_OK;
  }

 private:
  int m_fd = -1;
  int m_held = -1;  // the hidden file's lock while the encryption lasts
  std::string m_temp;
};

struct FileClose {
  void operator()(FILE* f) const { fclose(f); }
};
using File = std::unique_ptr<FILE, FileClose>;

// The length of an open file as an int, or -1 when it is longer than an int counts.
long long OpenFileLength(FILE* file) {
  struct stat info;
  if (fstat(fileno(file), &info) != 0) return -1;
  return info.st_size <= INT_MAX ? static_cast<long long>(info.st_size) : -1;
}

}  // namespace

int CTqEncrypt::EncryptText(const char* path, const char* password, const char* text, int length) {
  return _Encrypt(path, password, text, length);
}

int CTqEncrypt::EncryptBinary(const char* path, const char* password, unsigned char* data, int length) {
  return _Encrypt(path, password, data, length);
}

int CTqEncrypt::DecryptText(const char* path, const char* password, const char* buffer) {
  int produced = 0;
  return _Decrypt(path, password, const_cast<char*>(buffer), -1, &produced);
}

int CTqEncrypt::DecryptBinary(const char* path, const char* password, unsigned char* buffer) {
  int produced = 0;
  return _Decrypt(path, password, buffer, -1, &produced);
}

int CTqEncrypt::DecryptText(const char* path, const char* password, char* buffer, int bufferSize) {
  int produced = 0;
  return bufferSize < 0 ? TQE_ERR_INVALID_ARGUMENT : _Decrypt(path, password, buffer, bufferSize, &produced);
}

int CTqEncrypt::DecryptBinary(const char* path, const char* password, unsigned char* buffer, int bufferSize) {
  int produced = 0;
  return bufferSize < 0 ? TQE_ERR_INVALID_ARGUMENT : _Decrypt(path, password, buffer, bufferSize, &produced);
}

void CTqEncrypt::GetSize(const char* path, int* size) {
  if (!size) return;
  *size = -1;
  if (!path) return;
  File file(fopen(path, "rbe"));
  if (file) *size = static_cast<int>(OpenFileLength(file.get()));
}

int CTqEncrypt::IsTextEncrypted(const char* path, const char* password, int percent) {
  if (!path) return -1;
  File file(fopen(path, "rbe"));
  if (!file) return -1;
  const long long length = OpenFileLength(file.get());
  if (length < 0) return -1;
  WorkBuffer data(static_cast<size_t>(length) + 1);
  if (!data.get()) return -1;
  const size_t read = fread(data.get(), 1, static_cast<size_t>(length), file.get());
  if (read < static_cast<size_t>(length) && ferror(file.get())) return -1;
  file.reset();

  if (percent < 1 || percent > 99) percent = 5;
  const double threshold = static_cast<double>(static_cast<int64_t>(read) * percent) / 100;
  if (_funnyCharsCount(data.get(), read) < threshold) return 0;

  // Decrypting into an array of the length read once: a file that grew since gives -1.
  int produced = 0;
  if (_Decrypt(path, password, data.get(), static_cast<long long>(read), &produced) != TQE_OK) return -1;
  return _funnyCharsCount(data.get(), static_cast<size_t>(produced)) < threshold ? 1 : -1;
}

int CTqEncrypt::_Encrypt(const char* path, const char* password, const void* data, int length) {
  if (!path || !password || length < 0 || (!data && length > 0)) return TQE_ERR_INVALID_ARGUMENT;
  Cipher cipher;
  int status = PrepareCipher(password, 1, cipher);
  if (status != TQE_OK) return status;
  WorkBuffer work(kEncryptBufferBytes);
  if (!work.get()) return TQE_ERR_BUFFER;
  const std::string target = TqFollowLinks(path);
  PendingFile file;
  if (!file.Create(target)) return TQE_ERR_OPEN;

  const unsigned char* plain = static_cast<const unsigned char*>(data);
  for (int done = 0; done < length;) {
    const int chunk = std::min(kChunkBytes, length - done);
    memcpy(work.get(), plain + done, static_cast<size_t>(chunk));
    int produced = 0;
    if (EVP_CipherUpdate(cipher.get(), work.get(), &produced, work.get(), chunk) != 1 || produced != chunk)
      return TQE_ERR_CIPHER_UPDATE;
    if (!file.Write(work.get(), static_cast<size_t>(chunk))) return TQE_ERR_WRITE;
    done += chunk;
  }
  return file.Commit(target);
}

int CTqEncrypt::_Decrypt(const char* path, const char* password, void* buffer, long long capacity,
                         int* produced) {
  *produced = 0;
  if (!path || !password || !buffer) return TQE_ERR_INVALID_ARGUMENT;
  Cipher cipher;
  int status = PrepareCipher(password, 0, cipher);
  if (status != TQE_OK) return status;
  WorkBuffer work(kChunkBytes);
  if (!work.get()) return TQE_ERR_BUFFER;
  File file(fopen(path, "rbe"));
  if (!file) return TQE_ERR_OPEN;
  // Never more than the file held when it was opened, however it grows meanwhile.
  const long long length = OpenFileLength(file.get());
  if (length < 0 || (capacity >= 0 && length > capacity)) return TQE_ERR_FILE_TOO_LARGE;

  unsigned char* out = static_cast<unsigned char*>(buffer);
  long long total = 0;
  while (total < length) {
    const size_t wanted = static_cast<size_t>(std::min<long long>(kChunkBytes, length - total));
    const size_t got = fread(work.get(), 1, wanted, file.get());
    if (got < wanted && ferror(file.get())) {
      status = TQE_ERR_READ;
      break;
    }
    if (got > 0) {
      int chunk = 0;
      const int ok = EVP_CipherUpdate(cipher.get(), out + total, &chunk, work.get(), static_cast<int>(got));
      total += static_cast<long long>(got);  // what may have been written, to be wiped on failure
      if (ok != 1 || chunk != static_cast<int>(got)) {
        status = TQE_ERR_CIPHER_UPDATE;
        break;
      }
    }
    if (got < wanted) break;  // the file shrank
  }
  if (status == TQE_OK) {
    unsigned char tail[EVP_MAX_BLOCK_LENGTH];
    int tailBytes = 0;
    if (EVP_CipherFinal_ex(cipher.get(), tail, &tailBytes) != 1 || total + tailBytes > length) {
      status = TQE_ERR_CIPHER_UPDATE;
    } else {
      memcpy(out + total, tail, static_cast<size_t>(tailBytes));
      total += tailBytes;
    }
  }
  if (status == TQE_OK && fclose(file.release()) != 0) status = TQE_ERR_CLOSE;
  if (status != TQE_OK) {
    OPENSSL_cleanse(out, static_cast<size_t>(total));  // no part of a failed decryption is left
    return status;
  }
  *produced = static_cast<int>(total);
  return TQE_OK;
}

// Bytes that plain text does not hold: controls other than tab, LF and CR, and all >= 0x80.
int CTqEncrypt::_funnyCharsCount(const unsigned char* data, size_t length) {
  int count = 0;
  for (size_t i = 0; i < length; ++i) {
    const unsigned char c = data[i];
    if ((c < 0x20 && c != 0x09 && c != 0x0A && c != 0x0D) || c >= 0x80) ++count;
  }
  return count;
}
