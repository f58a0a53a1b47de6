// Password encryption of text and binary files with RC4 keyed by the MD5 digest of the
// password. The encrypted file has exactly the plain data's length: byte i is plain byte i
// XOR key-stream byte i, with no header, salt or checksum, so the same operation encrypts
// and decrypts. Files already stored depend on this format; it gives no integrity and a
// wrong password is not detected. Every operation returns a TQE_* status (0 success).
#pragma once

#include <cstddef>

#include "TqEncrypt/TqEncryptC.h"

class CTqEncrypt {
 public:
  CTqEncrypt() = default;
  CTqEncrypt& operator=(const CTqEncrypt&) = default;
  CTqEncrypt& operator=(CTqEncrypt&&) = default;

  // Write the encrypted data to path; the file is put in place only when complete.
  int EncryptText(const char* path, const char* password, const char* text, int length);
  int EncryptBinary(const char* path, const char* password, unsigned char* data, int length);

  // Decrypt the file into buffer, which must hold at least GetSize bytes; no terminator is
  // written. At most the size the file had when it was opened is written.
  int DecryptText(const char* path, const char* password, const char* buffer);
  int DecryptBinary(const char* path, const char* password, unsigned char* buffer);
  // The same into a buffer of bufferSize bytes: a file larger than that gives
  // TQE_ERR_FILE_TOO_LARGE and nothing is written.
  int DecryptText(const char* path, const char* password, char* buffer, int bufferSize);
  int DecryptBinary(const char* path, const char* password, unsigned char* buffer, int bufferSize);

  // The file's length in bytes, -1 when it cannot be opened (or is longer than an int counts).
  void GetSize(const char* path, int* size);

  // 0 when the file reads as plain text, 1 when it reads as text once decrypted with the
  // password, -1 otherwise or on failure. A file counts as text when fewer than percent
  // (1..99, else 5) of its bytes are control characters other than tab, CR, LF, or >= 0x80.
  int IsTextEncrypted(const char* path, const char* password, int percent);

 private:
  int _Encrypt(const char* path, const char* password, const void* data, int length);
  // capacity < 0: no bound from the caller. *produced receives the bytes written.
  int _Decrypt(const char* path, const char* password, void* buffer, long long capacity, int* produced);
  int _funnyCharsCount(const unsigned char* data, size_t length);
};
