// C interface of the encryption library, and the status codes of every operation
// that encrypts or decrypts (0 success, negative failure). The handle is a CTqEncrypt*.
#pragma once

#ifdef __cplusplus
extern "C" {
#endif

enum {
  TQE_OK = 0,
  TQE_ERR_DIGEST_CONTEXT = -1,    // the digest context could not be created
  TQE_ERR_DIGEST_UNKNOWN = -2,    // the digest "MD5" is not known to the crypto library
  TQE_ERR_DIGEST_INIT = -3,       // the digest could not be initialised
  TQE_ERR_DIGEST_UPDATE = -4,     // the password could not be digested
  TQE_ERR_DIGEST_FINAL = -5,      // the digest could not be finalised
  TQE_ERR_OPEN = -7,              // the file could not be opened, created or put in place
  TQE_ERR_CLOSE = -10,            // closing the file failed
  TQE_ERR_WRITE = -11,            // a write of the encrypted file failed
  TQE_ERR_BUFFER = -13,           // the chunk buffer could not be allocated
  TQE_ERR_READ = -14,             // a read of the encrypted file failed
  TQE_ERR_CIPHER_UPDATE = -15,    // the cipher failed while data were processed
  TQE_ERR_CIPHER = -16,           // the cipher context could not be created or initialised
  TQE_ERR_KEY_LENGTH = -17,       // the cipher refused the key length 16
  TQE_ERR_CREATE = -18,           // C_TQE_CREATE: the object could not be allocated
  TQE_ERR_NULL_HANDLE = -19,      // the handle is null
  TQE_ERR_PROVIDERS = -20,        // the crypto library's "legacy" or "default" provider could not be loaded
  TQE_ERR_FILE_TOO_LARGE = -21,   // the file is larger than the caller's buffer or than an int can count
  TQE_ERR_INVALID_ARGUMENT = -22  // a null path, password or buffer, or a negative length
};

void C_TQE_CREATE(void** handle, int* status);
void C_TQE_DESTROY(void** handle, int* status);
int C_TQE_ENCRYPTTEXT(void* handle, const char* path, const char* password, const char* text, int length,
                      int* status);
int C_TQE_ENCRYPTBINARY(void* handle, const char* path, const char* password, unsigned char* data, int length,
                        int* status);
int C_TQE_DECRYPTTEXT(void* handle, const char* path, const char* password, const char* buffer, int* status);
int C_TQE_DECRYPTBINARY(void* handle, const char* path, const char* password, unsigned char* buffer,
                        int* status);
void C_TQE_GETSIZE(void* handle, const char* path, int* size);
int C_TQE_ISTEXTENCRYPTED(void* handle, const char* path, const char* password, int* result, int percent);

#ifdef __cplusplus
}
#endif
