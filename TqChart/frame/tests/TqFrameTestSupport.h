// Shared fixtures of the chart frame tests: a temporary folder, an overlay
// that records the calls it receives, and a headless host window.
#pragma once

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "TqChart/frame/TqChart.h"
#include "TqChart/frame/TqOverlay.h"
#include "platform/gdi/Wnd.h"

// A folder of its own under TQ_TEST_TMP, removed with the object.
class TqTempFolder {
 public:
  explicit TqTempFolder(const std::string& name) {
    const char* tmp = std::getenv("TQ_TEST_TMP");
    m_path = std::filesystem::path(tmp && *tmp ? tmp : "/tmp") / (name + "_" + std::to_string(getpid()));
    std::filesystem::remove_all(m_path);
    std::filesystem::create_directories(m_path);
  }
  ~TqTempFolder() {
    std::error_code ignored;
    std::filesystem::remove_all(m_path, ignored);
  }
  std::string File(const std::string& name) const { return (m_path / name).string(); }

 private:
  std::filesystem::path m_path;
};

// Appends "<name>:<event>" to a shared log for each drawing call, and marks
// its slot in `deleted` when destroyed.
class TqLoggingOverlay : public CTqOverlay {
 public:
  TqLoggingOverlay(const std::string& name, std::vector<std::string>* log, bool* deleted = nullptr)
      : CTqOverlay(name.c_str()), m_name(name), m_log(log), m_deleted(deleted) {}
  ~TqLoggingOverlay() override {
    if (m_deleted) *m_deleted = true;
  }
  void Draw(CDC*) override {
    if (m_log) m_log->push_back(m_name + ":draw");
  }
  void DrawWaterMark(CDC*) override {
    if (m_log) m_log->push_back(m_name + ":mark");
  }
  const std::string& Name() const { return m_name; }

 private:
  std::string m_name;
  std::vector<std::string>* m_log;
  bool* m_deleted;
};

// A headless window of the given size.
class TqHostWindow : public CWnd {
 public:
  TqHostWindow(int width, int height) {
    const RECT rect{0, 0, width, height};
    Create(nullptr, "chart host", WS_VISIBLE, rect, nullptr, 0);
  }
};
