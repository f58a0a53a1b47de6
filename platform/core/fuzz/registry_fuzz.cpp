// libFuzzer target: the registry file. The bytes become the file; keys are
// opened and their values read, and a value is written: a file that parsed
// must parse again after the registry rewrote it. Seeds: files the registry
// writes.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "platform/core/Registry.h"
#include "platform/core/fuzz/FuzzScratch.h"

namespace {

// Set once by LLVMFuzzerInitialize and then reused by every input of this process.
std::string g_file;

// Asks for each value's size with a null buffer, then reads it into a buffer of exactly that size.
// Results are dropped, since the reads only have to run through; a missing key is normal for
// mutated input.
void Read(HKEY root, const char* path) {
  HKEY key = nullptr;
  if (RegOpenKeyExA(root, path, 0, KEY_READ, &key) != ERROR_SUCCESS) return;
  for (const char* name : {"", "Text", "Number", "a", "Name", "\\x01"}) {
    DWORD type = 0, size = 0;
    if (RegQueryValueExA(key, name, nullptr, &type, nullptr, &size) == ERROR_SUCCESS) {
      std::string buffer(size, '\0');
      DWORD got = size;
      RegQueryValueExA(key, name, nullptr, &type, reinterpret_cast<BYTE*>(buffer.data()), &got);
    }
  }
  RegCloseKey(key);
}

// Lets the registry write the seed itself, so the seed has the real file format. It leaves
// TQ_REGISTRY_FILE pointing into the seed folder, so the caller must set the variable again
// afterwards.
void WriteSeeds(const std::string& dir) {
  setenv("TQ_REGISTRY_FILE", (dir + "/registry.txt").c_str(), 1);
  HKEY key = nullptr;
  if (RegCreateKeyExA(HKEY_CURRENT_USER, "Software\\Norhaven\\Chart [x]%", 0, nullptr, 0, KEY_ALL_ACCESS,
                      nullptr, &key, nullptr) == ERROR_SUCCESS) {
    // Quote, backslash and a byte above ASCII put characters into the seed that a text format may
    // have to treat specially; sizeof also stores the terminating zero.
    const char text[] = "quote \" back \\ high \xe9";
    RegSetValueExA(key, "Text", 0, REG_SZ, reinterpret_cast<const BYTE*>(text), sizeof text);
    const DWORD number = 42;
    RegSetValueExA(key, "Number", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&number), sizeof number);
    RegCloseKey(key);
  }
  if (RegCreateKeyA(HKEY_LOCAL_MACHINE, "Software\\Norhaven\\Install", &key) == ERROR_SUCCESS)
    RegCloseKey(key);
  // Keeps a leftover lock file from being picked up as a seed.
  std::remove((dir + "/registry.txt.lock").c_str());
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  if (const char* dir = std::getenv("TQ_FUZZ_SEED_DIR")) WriteSeeds(dir);
  // The process id keeps fuzzers running side by side from sharing a file.
  g_file = "/dev/shm/tq-registry-fuzz-" + std::to_string(getpid()) + ".txt";
  setenv("TQ_REGISTRY_FILE", g_file.c_str(), 1);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  // Declared before the file is opened, so both paths are removed on every return, including the
  // early one.
  const tqfuzz::CScratch scratch{g_file, g_file + ".lock"};
  FILE* f = std::fopen(g_file.c_str(), "wb");
  if (!f) return 0;
  std::fwrite(data, 1, size, f);
  std::fclose(f);
  // The same key paths as in WriteSeeds, so that inputs mutated from the seed still reach stored
  // values.
  Read(HKEY_CURRENT_USER, "Software\\Norhaven\\Chart [x]%");
  Read(HKEY_CURRENT_USER, "Software");
  Read(HKEY_LOCAL_MACHINE, "Software\\Norhaven\\Install");
  HKEY key = nullptr;
  if (RegOpenKeyExA(HKEY_CURRENT_USER, "Software", 0, KEY_ALL_ACCESS, &key) == ERROR_SUCCESS) {
    const DWORD number = 7;
    const LONG written =
        RegSetValueExA(key, "Number", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&number), sizeof number);
    RegCloseKey(key);
    // What the registry wrote it must read back.
    if (written == ERROR_SUCCESS &&
        RegOpenKeyExA(HKEY_CURRENT_USER, "Software", 0, KEY_READ, &key) != ERROR_SUCCESS)
      std::abort();
    if (key) RegCloseKey(key);
  }
  return 0;
}
