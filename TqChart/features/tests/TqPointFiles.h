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
#include "platform/core/tests/TestScratch.h"
#include "platform/core/tests/TqDecimalCommaLocale.h"

namespace tqpoints {

// A fresh folder per test, below the run's own.
class TempDir : public tqtest::CScratchFolder {
 public:
  TempDir() : CScratchFolder("tqfeatures-") {}

  std::string Plain(const std::string& name, const std::string& text) const {
    const std::string path = File(name);
    std::ofstream(path, std::ios::binary) << text;
    return path;
  }
  // Encrypted with the password of the suite's point files.
  std::string Encrypted(const std::string& name, const std::string& text) const {
    const std::string path = File(name);
    CTqEncrypt encrypt;
    EXPECT_EQ(encrypt.EncryptText(path.c_str(), CTqPointFilePassword::Get(), text.data(),
                                  static_cast<int>(text.size())),
              0);
    return path;
  }
};

// A process locale with a decimal comma.
using GermanLocale = CTqDecimalCommaLocale;

}  // namespace tqpoints
