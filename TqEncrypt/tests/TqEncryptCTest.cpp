/*
 * Drives the C interface with real handles and files in a temporary folder. It checks that a
 * handle can be created, used and destroyed, that the returned status equals the stored one, and
 * that a null handle is refused without touching the disk. Out-parameters are mostly preset to a
 * value the call should not produce, so one that was never written shows up.
 */
#include <gtest/gtest.h>

#include <string>

#include "TqEncrypt/TqEncryptC.h"
#include "TqEncryptTestSupport.h"

namespace {

TEST(TqEncryptCTest, HandleLifecycle) {
  void* handle = nullptr;
  // No TQE_* code is positive, so a remaining 1 would mean that the call stored nothing.
  int status = 1;
  C_TQE_CREATE(&handle, &status);
  EXPECT_EQ(status, TQE_OK);
  ASSERT_NE(handle, nullptr);
  C_TQE_DESTROY(&handle, &status);
  EXPECT_EQ(status, TQE_OK);
  EXPECT_EQ(handle, nullptr);
  // The first destroy set the variable to null, so a second one through it is an error status and
  // not a double free.
  C_TQE_DESTROY(&handle, &status);
  EXPECT_EQ(status, TQE_ERR_NULL_HANDLE);
  // Reset, because the call before left the very status that is expected next.
  status = 1;
  C_TQE_DESTROY(nullptr, &status);
  EXPECT_EQ(status, TQE_ERR_NULL_HANDLE);
  C_TQE_CREATE(nullptr, &status);
  EXPECT_EQ(status, TQE_ERR_INVALID_ARGUMENT);
  C_TQE_CREATE(&handle, nullptr);  // the status pointer is optional
  C_TQE_DESTROY(&handle, nullptr);
  EXPECT_EQ(handle, nullptr);
}

TEST(TqEncryptCTest, OperationsReturnAndReportTheSameStatus) {
  TestTempDir dir;
  const std::string text = "1 2 3\n4 5 6\n";
  const std::string textPath = dir.file("text.enc");
  const std::string binaryPath = dir.file("binary.enc");
  const int length = static_cast<int>(text.size());
  void* handle = nullptr;
  int status = 1;
  C_TQE_CREATE(&handle, &status);
  ASSERT_EQ(status, 0);

  status = 1;
  EXPECT_EQ(C_TQE_ENCRYPTTEXT(handle, textPath.c_str(), "pw", text.c_str(), length, &status), 0);
  EXPECT_EQ(status, 0);
  // The binary entry point takes a non-const pointer, so it gets a copy and not the const text.
  std::string bytes = text;
  status = 1;
  EXPECT_EQ(C_TQE_ENCRYPTBINARY(handle, binaryPath.c_str(), "pw",
                                reinterpret_cast<unsigned char*>(bytes.data()), length, &status),
            0);
  EXPECT_EQ(status, 0);
  // Equal data under an equal password give equal files, whichever of the two entry points wrote
  // them.
  EXPECT_EQ(ReadFile(textPath), ReadFile(binaryPath));

  int size = 0;
  C_TQE_GETSIZE(handle, textPath.c_str(), &size);
  EXPECT_EQ(size, length);
  // The decrypt call is told no buffer size, so the caller must ask for the length first; here it
  // is 12 bytes, with no room for a terminator from the library.
  std::string back(size, '\0');
  status = 1;
  EXPECT_EQ(C_TQE_DECRYPTTEXT(handle, textPath.c_str(), "pw", back.data(), &status), 0);
  EXPECT_EQ(status, 0);
  EXPECT_EQ(back, text);
  // Cleared so that the next comparison cannot pass on the bytes left by the text decryption.
  back.assign(size, '\0');
  EXPECT_EQ(C_TQE_DECRYPTBINARY(handle, binaryPath.c_str(), "pw",
                                reinterpret_cast<unsigned char*>(back.data()), &status),
            0);
  EXPECT_EQ(back, text);

  int result = 7;
  EXPECT_EQ(C_TQE_ISTEXTENCRYPTED(handle, textPath.c_str(), "pw", &result, 5), 1);
  EXPECT_EQ(result, 1);
  // In 12 bytes a single non-text byte is already 8.3 percent, over the limit of 5, so the noise
  // from a wrong password is rejected.
  EXPECT_EQ(C_TQE_ISTEXTENCRYPTED(handle, textPath.c_str(), "wrong", &result, 5), -1);
  EXPECT_EQ(result, -1);

  const std::string missing = dir.file("missing.enc");
  EXPECT_EQ(C_TQE_DECRYPTTEXT(handle, missing.c_str(), "pw", back.data(), &status), TQE_ERR_OPEN);
  EXPECT_EQ(status, TQE_ERR_OPEN);
  const std::string below = textPath + "/out.enc";  // below a regular file
  EXPECT_EQ(C_TQE_ENCRYPTTEXT(handle, below.c_str(), "pw", "a", 1, &status), TQE_ERR_OPEN);
  EXPECT_EQ(status, TQE_ERR_OPEN);
  C_TQE_DESTROY(&handle, &status);
}

TEST(TqEncryptCTest, NullHandleIsRefusedByEveryOperation) {
  TestTempDir dir;
  const std::string path = dir.file("never.enc");
  unsigned char buffer[4] = {};
  int status = 1;
  EXPECT_EQ(C_TQE_ENCRYPTTEXT(nullptr, path.c_str(), "pw", "abc", 3, &status), TQE_ERR_NULL_HANDLE);
  EXPECT_EQ(status, TQE_ERR_NULL_HANDLE);
  status = 1;
  EXPECT_EQ(C_TQE_ENCRYPTBINARY(nullptr, path.c_str(), "pw", buffer, 3, &status), TQE_ERR_NULL_HANDLE);
  EXPECT_EQ(status, TQE_ERR_NULL_HANDLE);
  status = 1;
  EXPECT_EQ(C_TQE_DECRYPTTEXT(nullptr, path.c_str(), "pw", reinterpret_cast<char*>(buffer), &status),
            TQE_ERR_NULL_HANDLE);
  EXPECT_EQ(status, TQE_ERR_NULL_HANDLE);
  status = 1;
  EXPECT_EQ(C_TQE_DECRYPTBINARY(nullptr, path.c_str(), "pw", buffer, &status), TQE_ERR_NULL_HANDLE);
  EXPECT_EQ(status, TQE_ERR_NULL_HANDLE);
  // The two queries report a value and not a status, so their null-handle answer is -1, which must
  // not be looked up among the TQE_* codes.
  int size = 5;
  C_TQE_GETSIZE(nullptr, path.c_str(), &size);
  EXPECT_EQ(size, -1);
  int result = 5;
  EXPECT_EQ(C_TQE_ISTEXTENCRYPTED(nullptr, path.c_str(), "pw", &result, 5), -1);
  EXPECT_EQ(result, -1);
  // The encrypt calls above were given this path; its absence shows that they stopped before
  // creating anything.
  EXPECT_FALSE(std::filesystem::exists(path));
}

}  // namespace
