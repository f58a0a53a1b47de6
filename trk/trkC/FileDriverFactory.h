// The process-wide registry of particle-track formats: one prototype driver
// per format id. Users never work on a prototype; they ask for clones.
#pragma once

#include <cstdint>
#include <map>
#include <string>

#include "trk/trkFileDriver/IFileDriver.h"

namespace TRK {

class CFileDriverFactory {
 public:
  static constexpr int kNoFormat = 2147483647;

  static CFileDriverFactory& GetInstance();

  // Takes ownership of the prototype when it is registered. An existing id is
  // replaced only when replace is set (the old prototype is deleted).
  bool RegisterFormat(int id, IFileDriver* prototype, bool replace);
  // The prototype itself.
  bool GetFormat(int id, const IFileDriver*& out) const;
  // Deletes a driver already in out, then out = a new clone. An unknown id
  // leaves out untouched.
  bool CloneFormat(int id, IFileDriver*& out) const;
  bool IsValidFormat(int id) const;
  unsigned int FormatCount() const;
  // Format id at a position in ascending id order.
  bool GetFormatID(uint64_t index, int& id) const;
  // First format whose default extension matches case-insensitively; 2147483647 when none does.
  int DeriveFormatFromExtension(const std::string& extension) const;
  // Removes and deletes the prototype of a format; false when none is registered.
  bool UnregisterFormat(int id);

  ~CFileDriverFactory();
  CFileDriverFactory(const CFileDriverFactory&) = delete;
  CFileDriverFactory& operator=(const CFileDriverFactory&) = delete;

  static uint64_t _InstanceCount;

 private:
  CFileDriverFactory();

  std::map<int, IFileDriver*> m_Formats;
};

}  // namespace TRK
