// Saving a whole file so that a failed save never destroys what was at the path.
//
// The bytes go to a new file beside the target (same folder, so that the final
// rename is one step on one file system; a unique name, created exclusively) and
// take the target's place only when every byte is written, flushed, synced and
// closed without error. A failed save leaves the target as it was and removes only
// the new file. A symbolic link is followed: the file it names is replaced and the
// link kept. A file that may not be written (read-only) is not replaced either.
//
// A target that exists and is not a regular file (a device such as /dev/null, a
// pipe) is written in place: nothing is ever renamed over it or removed, and a
// failure is reported as for any other file.
//
//   CTqFileReplacement save;
//   if (!save.Open(path)) return FALSE;
//   bool written = fwrite(bytes, 1, n, save.Stream()) == n;
//   return save.Commit(written);
//
// A library that opens files by name (shapelib, the grd0 reader) writes WritePath()
// itself after CloseStream(); files saved together (a shapefile's .shp, .shx, .dbf
// and .prj) open as siblings, so that their new names differ only in the extension.
#pragma once

#include <sys/types.h>

#include <cstdio>
#include <string>

class CTqFileReplacement {
 public:
  CTqFileReplacement() = default;
  ~CTqFileReplacement();  // a save not committed is discarded
  CTqFileReplacement(const CTqFileReplacement&) = delete;
  CTqFileReplacement& operator=(const CTqFileReplacement&) = delete;

  // Opens the file that the save writes. newFileMode: the permission of a file
  // the save creates, less the umask; a replaced file keeps its own permission.
  // False, with errno telling why, when no file can be opened (a folder as the
  // target, a folder where no file can be made).
  bool Open(const char* target, mode_t newFileMode = 0666);
  // Opens a file saved together with `sibling` (open, in the same folder): its
  // new name is the sibling's with the target's extension. A target that is
  // not a regular file, or a sibling written in place, is refused (EINVAL): the
  // library that writes the set derives the other names from the first.
  bool OpenSibling(const char* target, const CTqFileReplacement& sibling, mode_t newFileMode = 0666);

  // The open stream for writing (binary); null when not open or after CloseStream.
  FILE* Stream() const { return m_stream; }
  // Where the bytes go: the new file, or the target itself when written in place.
  const std::string& WritePath() const { return m_writePath; }
  // The file that the save replaces (symbolic links followed).
  const std::string& TargetPath() const { return m_targetPath; }
  bool InPlace() const { return m_inPlace; }

  // Flushes and closes the stream, so that a library can write WritePath() by
  // name; false when a write through the stream failed.
  bool CloseStream();
  // Ends the save. With `written` true and the file flushed, synced and closed
  // without error, the new file takes the target's place: true. Otherwise the
  // target is left as it was and the new file removed: false.
  bool Commit(bool written = true);
  // Ends the save without touching the target.
  void Discard();

 private:
  bool _Create(const std::string& writePath, mode_t newFileMode);

  FILE* m_stream = nullptr;
  std::string m_targetPath;
  std::string m_writePath;
  std::string m_tag;  // the unique part of the new name, shared by siblings
  bool m_inPlace = false;
  bool m_open = false;
  bool m_streamFailed = false;
};
