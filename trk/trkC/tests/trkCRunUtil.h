// Helpers of the tests that drive the C interface as a host does: a host
// killed part way, and a stored track exported by a merge into a new file.
#pragma once

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <functional>
#include <string>

#include "trk/trkC/trkC.h"

// The sanitiser's allocator call that gives back the memory it keeps freed
// (absent from a plain build).
extern "C" void __sanitizer_purge_allocator() __attribute__((weak));

namespace trktest {

// fork() for tests that fork many times: a fork copies the tables of every
// page the parent holds, and the memory a sanitised parent keeps freed would
// make each fork slow.
inline pid_t LeanFork() {
  if (__sanitizer_purge_allocator) __sanitizer_purge_allocator();
  return fork();
}

// What a host run in a child process left: whether the kill ended it (rather
// than a failure of its own) and how many reports it had written.
struct SKilled {
  bool killed = false;
  int reported = 0;
};

// Runs host(fd) in a child process, which writes one byte to fd per report;
// kills it with SIGKILL once `reports` bytes have come (or the child ended).
inline SKilled KillAfterReports(int reports, const std::function<void(int)>& host) {
  SKilled result;
  int channel[2];
  if (pipe(channel) != 0) return result;
  const pid_t child = LeanFork();
  if (child < 0) return result;
  if (child == 0) {
    close(channel[0]);
    host(channel[1]);
    _exit(3);
  }
  close(channel[1]);
  char byte = 0;
  while (result.reported < reports && read(channel[0], &byte, 1) == 1) ++result.reported;
  kill(child, SIGKILL);
  int status = 0;
  waitpid(child, &status, 0);
  close(channel[0]);
  result.killed = WIFSIGNALED(status);
  return result;
}

// Exports the stored track 1 of source into a new file of the target's
// format, as the guide shows: a track added to the new file, the stored
// track merged in, saved and released. Answers the first code that is not 0.
inline int ExportByMerge(const std::string& source, int sourceFormat, const std::string& target,
                         int targetFormat) {
  void* sourceFile = nullptr;
  void* sourceTrack = nullptr;
  void* targetFile = nullptr;
  void* track = nullptr;
  int trackNo = 0;
  int rc = trkOpenFile(source.c_str(), static_cast<int>(source.size()), sourceFormat, 1, 0, &sourceFile);
  if (rc == trkOK) rc = trkOpenTrack(sourceFile, 1, &sourceTrack);
  if (rc == trkOK)
    rc = trkCreateFile(target.c_str(), static_cast<int>(target.size()), targetFormat, 0, &targetFile);
  if (rc == trkOK) rc = trkAddTrack(targetFile, &track, &trackNo);
  if (rc == trkOK) rc = trkMergeTracks(&track, &sourceTrack, nullptr);
  if (rc == trkOK) rc = trkSaveTrack(track);
  if (track && trkRelaseTrack(&track) != trkOK && rc == trkOK) rc = trkUNDEFINED;
  if (targetFile && trkReleaseFile(&targetFile) != trkOK && rc == trkOK) rc = trkUNDEFINED;
  if (sourceTrack) trkRelaseTrack(&sourceTrack);
  if (sourceFile) trkReleaseFile(&sourceFile);
  return rc;
}

}  // namespace trktest
