// Point files for the feature tests: a fresh folder per test, plain files and
// files encrypted as the suite encrypts them.
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "TqChart/features/TqPointFileText.h"
#include "TqEncrypt/TqEncrypt.h"
#include "platform/core/tests/TqDecimalCommaLocale.h"

namespace tqpoints {

class TempDir {
 public:
  TempDir() {
    const char* base = std::getenv("TQ_TEST_TMP");
    const testing::TestInfo* test = testing::UnitTest::GetInstance()->current_test_info();
    m_path = std::filesystem::path(base && *base ? base : "/tmp") /
             (std::string("tqfeatures-") + test->test_suite_name() + "-" + test->name());
    std::filesystem::remove_all(m_path);
    std::filesystem::create_directories(m_path);
  }
  ~TempDir() {
    std::error_code ignored;
    std::filesystem::remove_all(m_path, ignored);
  }
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;

  std::string Plain(const std::string& name, const std::string& text) const {
    const std::string path = (m_path / name).string();
    std::ofstream(path, std::ios::binary) << text;
    return path;
  }
  // Encrypted with the password of the suite's point files.
  std::string Encrypted(const std::string& name, const std::string& text) const {
    const std::string path = (m_path / name).string();
    CTqEncrypt encrypt;
    EXPECT_EQ(encrypt.EncryptText(path.c_str(), CTqPointFilePassword::Get(), text.data(),
                                  static_cast<int>(text.size())),
              0);
    return path;
  }
  std::filesystem::path Path() const { return m_path; }

 private:
  std::filesystem::path m_path;
};

// A process locale with a decimal comma.
using GermanLocale = CTqDecimalCommaLocale;

}  // namespace tqpoints
