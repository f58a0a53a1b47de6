// The file a path names, with its symbolic links followed.
//
// Header-only, so that a library that writes files beside their targets can
// use it without linking the platform library.
#pragma once

#include <sys/stat.h>
#include <unistd.h>

#include <climits>
#include <string>

// A save through a link replaces the file it points to and keeps the link. A
// link whose file does not exist yet names the path the file is to be made at;
// a loop of links ends at the path where the write then fails, as a plain write
// would.
inline std::string TqFollowLinks(const std::string& path) {
  std::string current = path;
  for (int depth = 0; depth < 40; ++depth) {
    struct stat info;
    if (lstat(current.c_str(), &info) != 0 || !S_ISLNK(info.st_mode)) return current;
    std::string target(static_cast<size_t>(info.st_size > 0 ? info.st_size : PATH_MAX) + 1, '\0');
    const ssize_t n = readlink(current.c_str(), target.data(), target.size());
    if (n < 0 || static_cast<size_t>(n) >= target.size()) return current;
    target.resize(static_cast<size_t>(n));
    const size_t slash = current.rfind('/');
    current = target[0] == '/' || slash == std::string::npos ? target : current.substr(0, slash + 1) + target;
  }
  return current;
}
