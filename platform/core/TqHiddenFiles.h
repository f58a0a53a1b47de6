// The hidden files that saves write before the content takes its target's
// place, and the removal of those that killed programs leave.
//
// Each is named after its target and the process that made it, so that a later
// save of the same target, in any program, can tell which of them a killed
// program left and which another target's save or a save under way still needs:
//   beside the target          .stem~tag.ext
//   in another folder          .tq-save-key-stem~tag.ext
// (the key stands for the target's whole path: a temporary folder holds the
// copies of targets from many folders). The tag begins with the maker's process
// id in hex and, where /proc tells it, ends with the maker's start, so that a
// process given the same id later is not taken for the maker. A save keeps
// its hidden file locked while it lasts. A library that saves by name into
// another save's hidden file (a video recorder) makes a hidden file of that
// hidden file, "..stem~tag~tag2.ext"; it belongs to the same target.
//
// Used by the whole-file saves of the platform layer and by the encryption
// library, which compiles this file in rather than link the platform library.
#pragma once

#include <sys/types.h>

#include <string>
#include <vector>

// Creates a new hidden file for a save of `target` (symbolic links already
// followed), opened for reading and writing, with `mode` less the umask: beside the target
// when `folder` is empty, else in `folder`. Returns its descriptor and sets
// `path`; `held` gets a second descriptor that holds the file's lock until it
// is closed (-1 where no lock can be had). -1 with errno when no file can be made.
int TqCreateHiddenFile(const std::string& target, const std::string& folder, mode_t mode, std::string& path,
                       int& held);

// Removes the hidden files that saves of `target` left when their program was
// killed: beside the target and in each of `folders`, those whose maker has
// ended (a zombie not yet reaped among them, and one whose id another process
// has since) and that no save holds. Never a
// file of a living program, nor one of another target. Each call reads the
// folders' names afresh, so that it sees every file left before it, unless a
// batch is open (below).
void TqRemoveLeftHiddenFiles(const std::string& target, const std::vector<std::string>& folders = {});

// Saves of many files into one folder (a file per particle): while a batch
// lasts in the thread that made it, each folder's names are read once, by
// the first sweep that needs them, and serve the sweeps of the other targets.
// What a program killed while the batch lasts leaves is removed by the next
// save of its target after the batch. Batches may nest.
class CTqHiddenFilesBatch {
 public:
  CTqHiddenFilesBatch();
  ~CTqHiddenFilesBatch();
  CTqHiddenFilesBatch(const CTqHiddenFilesBatch&) = delete;
  CTqHiddenFilesBatch& operator=(const CTqHiddenFilesBatch&) = delete;
};
