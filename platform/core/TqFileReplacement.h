// Saving a whole file so that a failed save never destroys what was at the path.
//
// The bytes go to a new file beside the target (same folder, so that the final
// rename is one step on one file system; a unique hidden name, created
// exclusively) and take the target's place only when every byte is written,
// flushed, synced and closed without error. A failed save leaves the target as it
// was and removes only the new file. A symbolic link is followed: the file it names
// is replaced and the link kept. The replaced file's owner, group, extended
// attributes (its access control list among them; only those the saving
// process can list, so not a trusted.* one saved by a plain user) and
// permission, set-id and sticky bits included, go to the new file. A file that
// may not be written (read-only) is not replaced either.
//
// A target that may be written but not replaced by a new file is written in
// place: its folder may not be written, or is sticky and the file another
// user's, or lets no name go (append-only: no rename, and no new file made
// there could be removed); the file has further hard links that must keep
// seeing it; it is a mount point of its own (a single file bound over, as
// containers do), which no rename may replace; or the new file cannot be given
// its owner, group or attributes. The whole new content is first made in a
// temporary file (TMPDIR, else /tmp, else beside the target unless that folder
// lets no name go; a folder found full is passed over, and a copy written
// through Stream() or OpenByName() moves on to the next when it fills its own)
// and copied over the target (or into a new one, in a folder that lets no name
// go) only when complete, so that only a failure in that last copy can cut the
// target. Where not even a temporary file can be made, the target is written
// in place directly, as a plain write would.
//
// A target that exists and is not a regular file (a device such as /dev/null, a
// pipe) is written in place: nothing is ever renamed over it or removed, and a
// failure is reported as for any other file.
//
// The new file beside the target, or the temporary copy, is named after the
// target and the process that made it (TqHiddenFiles.h) and locked while its
// save lasts. A program killed before the end leaves it; the next save of the
// same target (in any program) removes every such file whose program has ended
// and that no save holds, beside the target and in the temporary folders, so
// that kills do not pile them up. (Each save reads the folders' names for this
// afresh, unless a CTqHiddenFilesBatch is open.)
//
//   CTqFileReplacement save;
//   if (!save.Open(path)) return FALSE;
//   bool written = fwrite(bytes, 1, n, save.Stream()) == n;
//   return save.Commit(written);
//
// A library that opens files by name (shapelib, the grd0 reader) writes WritePath()
// itself after CloseStream(), or through OpenByName() where it lets its opening be
// hooked; one that edits a file it is given (the grd0 library) edits WritePath()
// after CopyFrom() has put that file's bytes there. Files saved together (a shapefile's .shp, .shx, .dbf
// and .prj) end with CommitAll: each file's way (rename or copy in place) is
// chosen when it is opened, and none replaces its target until all are complete.
#pragma once

#include <sys/types.h>

#include <cstdio>
#include <initializer_list>
#include <memory>
#include <string>

class CTqFileReplacement {
 public:
  CTqFileReplacement();
  ~CTqFileReplacement();  // a save not committed is discarded
  CTqFileReplacement(const CTqFileReplacement&) = delete;
  CTqFileReplacement& operator=(const CTqFileReplacement&) = delete;

  // Opens the file that the save writes. newFileMode: the permission of a file
  // the save creates, less the umask; a replaced file keeps its own permission.
  // False, with errno telling why, when no file can be opened (a folder as the
  // target, a folder where no file can be made, a file that may not be written).
  bool Open(const char* target, mode_t newFileMode = 0666);

  // The open stream for writing (binary); null when not open or after CloseStream.
  FILE* Stream() const { return m_stream; }
  // Where the bytes go: the new file, a temporary file, or the target itself when
  // written in place directly. (A temporary file may move while it is written:
  // take the path after CloseStream.)
  const std::string& WritePath() const;
  // After CloseStream, opens the file that the save writes again, as
  // fopen(WritePath(), mode) would, for a library that opens its files by name
  // through hooks of its own (shapelib): a temporary copy written so still
  // moves on to the next folder when it fills its own, as one written through
  // Stream() does. One such stream at a time, closed before the save ends;
  // null with errno set when it cannot be opened.
  FILE* OpenByName(const char* mode);
  // Writes the whole content of the file `from` through Stream() and closes the
  // stream, for a library that then edits WritePath() by name (the grd0
  // library): a temporary copy that fills its folder while the bytes go in
  // moves on to the next, as one written through Stream() does. False with
  // errno set when `from` cannot be read or its bytes cannot be written.
  bool CopyFrom(const char* from);
  // The file that the save replaces (symbolic links followed).
  const std::string& TargetPath() const { return m_targetPath; }
  // True when the bytes go straight into the target (a device, a pipe): nothing
  // can be undone, so a set of files saved together refuses such a member.
  bool InPlace() const { return m_how == kDirect; }

  // Flushes and closes the stream, so that a library can write WritePath() by
  // name; false when a write through the stream failed.
  bool CloseStream();
  // Ends the save. With `written` true and the file flushed, synced and closed
  // without error, the new content takes the target's place: true. Otherwise the
  // target is left as it was and the new file removed: false.
  bool Commit(bool written = true);
  // Ends saves of files that belong together: each is first completed (flushed,
  // synced, closed); only when all are does any take its target's place. A
  // failure before that leaves every target as it was. Only a failure while the
  // targets are being replaced (a rename refused, a copy in place cut) can leave
  // some replaced and some not: the copies in place, which can still fail before
  // they change a byte, go before the renames.
  static bool CommitAll(std::initializer_list<CTqFileReplacement*> saves, bool written = true);
  // Ends the save without touching the target.
  void Discard();

 private:
  struct SStaged;  // a temporary file that moves on when its folder is full
  enum How { kClosed, kBeside, kStaged, kDirect };
  bool _OpenBeside(const struct stat* existing, mode_t newFileMode);
  bool _OpenStaged();
  bool _OpenDirect(int flags, mode_t newFileMode = 0);
  bool _Complete(bool written);  // flush, sync and close: ready to take the target's place
  bool _Replace();               // the new content takes the target's place
  void _Release();               // the lock on the new file beside the target
  void _Reset();

  FILE* m_stream = nullptr;
  std::unique_ptr<SStaged> m_staged;
  std::string m_targetPath;
  std::string m_writePath;  // the new file beside the target, or the target; a temporary copy keeps its own
  How m_how = kClosed;
  bool m_syncDirect = false;  // a regular file written in place directly is synced too
  bool m_create = false;      // a temporary copy whose target is made when it is complete
  mode_t m_newFileMode = 0666;
  bool m_streamFailed = false;
  int m_held = -1;  // the new file beside the target, locked while the save lasts
};

// The call that syncs a new file to its disk before it takes the target's place
// (fsync by default). A test puts its own in place to see what is synced, or to
// make a sync fail. Returns the call it replaces.
using TqFileSyncFunction = int (*)(int fd);
TqFileSyncFunction TqSetFileSync(TqFileSyncFunction sync);
