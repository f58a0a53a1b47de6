// A German locale for tests of numbers in files and addresses: a decimal
// comma and '.' between groups of digits. It is made from the system's locale
// sources (no installed German locale is needed) and set as a GUI host sets
// the user's locale after loading the libraries: as the C locale and as the
// global C++ locale, which new streams take. Both are "C" again at the end.
#pragma once

#include <unistd.h>

#include <clocale>
#include <cstdlib>
#include <filesystem>
#include <locale>
#include <string>
#include <system_error>

class CTqDecimalCommaLocale {
 public:
  CTqDecimalCommaLocale() {
    const std::string folder = Folder();
    if (folder.empty()) return;
    // glibc finds a locale of its own making through LOCPATH.
    setenv("LOCPATH", folder.c_str(), 1);
    m_ok = std::setlocale(LC_ALL, kName) != nullptr && std::localeconv()->decimal_point[0] == ',';
    // The C++ side gets the same conventions from a facet of its own: a C++
    // locale made by name through LOCPATH leaks glibc's search path.
    if (m_ok) std::locale::global(std::locale(std::locale::classic(), new CCommaNumbers));
  }
  ~CTqDecimalCommaLocale() {
    std::locale::global(std::locale::classic());
    std::setlocale(LC_ALL, "C");
    unsetenv("LOCPATH");
  }
  CTqDecimalCommaLocale(const CTqDecimalCommaLocale&) = delete;
  CTqDecimalCommaLocale& operator=(const CTqDecimalCommaLocale&) = delete;

  bool ok() const { return m_ok; }

 private:
  static constexpr const char* kName = "de_DE.UTF-8";

  class CCommaNumbers : public std::numpunct<char> {
   protected:
    char do_decimal_point() const override { return ','; }
    char do_thousands_sep() const override { return '.'; }
    std::string do_grouping() const override { return "\3"; }
  };

  // The folder holding the compiled locale, made once for all test programs
  // (compiling takes seconds): each compiles into a folder of its own and
  // renames it into place, and the first to do so wins. Empty on failure.
  static std::string Folder() {
    namespace fs = std::filesystem;
    const char* base = std::getenv("TQ_TEST_TMP");
    const fs::path root = fs::path(base && *base ? base : "/tmp") / "tq-decimal-comma-locale";
    std::error_code ignored;
    if (fs::exists(root / kName, ignored)) return root.string();
    const fs::path mine = root.string() + "-" + std::to_string(getpid());
    fs::create_directories(mine, ignored);
    const std::string command =
        "localedef -i de_DE -f UTF-8 '" + (mine / kName).string() + "' >/dev/null 2>&1";
    const bool made = std::system(command.c_str()) == 0;
    if (made) fs::rename(mine, root, ignored);
    fs::remove_all(mine, ignored);
    return fs::exists(root / kName, ignored) ? root.string() : std::string();
  }

  bool m_ok = false;
};
