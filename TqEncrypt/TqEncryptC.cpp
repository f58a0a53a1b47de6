/*
 * Lets C callers use CTqEncrypt through an opaque handle. Creation hands out a heap object as a
 * void pointer, the operations cast it back and forward their arguments unchanged, and destruction
 * frees it and clears the caller's variable. Statuses pass through Report, which stores the value
 * in an out-parameter that may be null and returns the same value, so both channels agree. A null
 * handle is answered before the cast.
 */
#include "TqEncrypt/TqEncryptC.h"

#include <new>

#include "TqEncrypt/TqEncrypt.h"

namespace {

int Report(int value, int* out) {
  if (out) *out = value;
  return value;
}

}  // namespace

extern "C" {

void C_TQE_CREATE(void** handle, int* status) {
  if (!handle) {
    Report(TQE_ERR_INVALID_ARGUMENT, status);
    return;
  }
  // The nothrow form yields null when memory runs out, so the failure becomes TQE_ERR_CREATE
  // instead of an exception passing into C code; *handle then keeps its old value.
  CTqEncrypt* object = new (std::nothrow) CTqEncrypt;
  if (!object) {
    Report(TQE_ERR_CREATE, status);
    return;
  }
  *handle = object;
  Report(TQE_OK, status);
}

void C_TQE_DESTROY(void** handle, int* status) {
  if (!handle || !*handle) {
    Report(TQE_ERR_NULL_HANDLE, status);
    return;
  }
  // The cast restores the real type, because deleting through a void pointer is undefined.
  delete static_cast<CTqEncrypt*>(*handle);
  *handle = nullptr;
  Report(TQE_OK, status);
}

int C_TQE_ENCRYPTTEXT(void* handle, const char* path, const char* password, const char* text, int length,
                      int* status) {
  if (!handle) return Report(TQE_ERR_NULL_HANDLE, status);
  return Report(static_cast<CTqEncrypt*>(handle)->EncryptText(path, password, text, length), status);
}

int C_TQE_ENCRYPTBINARY(void* handle, const char* path, const char* password, unsigned char* data, int length,
                        int* status) {
  if (!handle) return Report(TQE_ERR_NULL_HANDLE, status);
  return Report(static_cast<CTqEncrypt*>(handle)->EncryptBinary(path, password, data, length), status);
}

int C_TQE_DECRYPTTEXT(void* handle, const char* path, const char* password, const char* buffer, int* status) {
  if (!handle) return Report(TQE_ERR_NULL_HANDLE, status);
  return Report(static_cast<CTqEncrypt*>(handle)->DecryptText(path, password, buffer), status);
}

int C_TQE_DECRYPTBINARY(void* handle, const char* path, const char* password, unsigned char* buffer,
                        int* status) {
  if (!handle) return Report(TQE_ERR_NULL_HANDLE, status);
  return Report(static_cast<CTqEncrypt*>(handle)->DecryptBinary(path, password, buffer), status);
}

void C_TQE_GETSIZE(void* handle, const char* path, int* size) {
  if (!handle) {
    // There is no status here, so a null handle gives the same -1 as a file that cannot be opened.
    Report(-1, size);
    return;
  }
  static_cast<CTqEncrypt*>(handle)->GetSize(path, size);
}

int C_TQE_ISTEXTENCRYPTED(void* handle, const char* path, const char* password, int* result, int percent) {
  if (!handle) return Report(-1, result);
  return Report(static_cast<CTqEncrypt*>(handle)->IsTextEncrypted(path, password, percent), result);
}

}  // extern "C"
