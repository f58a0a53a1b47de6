#include "platform/core/TqHiddenFiles.h"

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <climits>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <map>

namespace {

// An extension longer than this is not kept in a hidden file's name: only the
// common short ones tell a reader anything, and a long one would leave no room.
constexpr size_t kMaxKeptExtension = 16;

// How deep a hidden file of a hidden file of ... the target is still known as
// the target's: one save writing by name into another's file is all there is.
constexpr int kMaxNesting = 3;

const char kElsewherePrefix[] = ".tq-save-";

struct SplitPath {
  std::string folder;  // with the trailing '/', or empty
  std::string stem;
  std::string ext;  // with the dot; empty for none, a leading dot or one too long to keep
};

SplitPath Split(const std::string& path) {
  const size_t slash = path.rfind('/');
  SplitPath parts;
  parts.folder = slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
  const std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
  const size_t dot = name.rfind('.');
  const bool kept = dot != std::string::npos && dot != 0 && name.size() - dot <= kMaxKeptExtension;
  parts.stem = kept ? name.substr(0, dot) : name;
  parts.ext = kept ? name.substr(dot) : std::string();
  return parts;
}

// A folder as the start of a path in it: with one trailing '/', or empty for
// the working folder.
std::string FolderPrefix(const std::string& folder) {
  if (folder.empty() || folder.back() == '/') return folder;
  return folder + "/";
}

// The state and the start (clock ticks after boot) of the process `pid`, as
// /proc states them; false where it cannot be read.
bool ProcessStat(const char* path, char& state, unsigned long long& start) {
  FILE* file = std::fopen(path, "re");
  if (!file) return false;
  char line[1024];
  const bool read = std::fgets(line, sizeof line, file) != nullptr;
  std::fclose(file);
  // "pid (name) state ...": the name may hold blanks and parentheses; the
  // start is the 20th field after it.
  const char* close = read ? std::strrchr(line, ')') : nullptr;
  if (!close || close[1] != ' ') return false;
  state = close[2];
  const char* field = close + 2;
  for (int skip = 0; skip < 19 && field; ++skip) {
    field = std::strchr(field, ' ');
    if (field) ++field;
  }
  char* end = nullptr;
  start = field ? std::strtoull(field, &end, 10) : 0;
  return field && end != field;
}

// The same by process id, where /proc numbers processes as this process does
// (one mounted for another pid namespace would name other processes).
bool ProcessState(pid_t pid, char& state, unsigned long long& start) {
  static std::atomic<pid_t> checked{0};
  if (checked.load() != getpid()) {
    char ownState = 0, byIdState = 0;
    unsigned long long ownStart = 0, byIdStart = 0;
    char path[32];
    snprintf(path, sizeof path, "/proc/%d/stat", static_cast<int>(getpid()));
    if (!ProcessStat("/proc/self/stat", ownState, ownStart) || !ProcessStat(path, byIdState, byIdStart) ||
        ownStart != byIdStart)
      return false;
    checked.store(getpid());
  }
  char path[32];
  snprintf(path, sizeof path, "/proc/%d/stat", static_cast<int>(pid));
  return ProcessStat(path, state, start);
}

// The tag of a new hidden file: the maker's process id, a count of the files
// it made and the nanoseconds of the time, in hex; then, where /proc tells,
// the maker's start, so that a process that later has the same id is not
// taken for the maker.
std::string NewTag() {
  static std::atomic<unsigned> counter{0};
  timespec now{};
  clock_gettime(CLOCK_REALTIME, &now);
  char tag[64];
  const int written = snprintf(tag, sizeof tag, "%x-%x-%lx", static_cast<unsigned>(getpid()),
                               counter.fetch_add(1), static_cast<unsigned long>(now.tv_nsec));
  char state = 0;
  unsigned long long start = 0;
  if (written > 0 && ProcessState(getpid(), state, start))
    snprintf(tag + written, sizeof tag - static_cast<size_t>(written), "-%llx", start);
  return tag;
}

// The longest name a file in `folder` may have, and still give a path within PATH_MAX.
size_t NameMax(const std::string& folder) {
  size_t most = NAME_MAX;
  const long limit = pathconf(folder.empty() ? "." : folder.c_str(), _PC_NAME_MAX);
  if (limit > 0) most = std::min(most, static_cast<size_t>(limit));
  const size_t pathRoom = folder.size() + 1 < PATH_MAX ? PATH_MAX - 1 - folder.size() : 0;
  return std::min(most, pathRoom);
}

// The first `bytes` bytes of `text`, not cutting a UTF-8 character in two.
std::string CutText(const std::string& text, size_t bytes) {
  if (bytes >= text.size()) return text;
  while (bytes > 0 && (static_cast<unsigned char>(text[bytes]) & 0xC0) == 0x80) --bytes;
  return text.substr(0, bytes);
}

// A hidden name in `folder` (a prefix as FolderPrefix gives) whose longest name
// is `most`: `lead`, the target's stem shortened to fit, '~', the tag and the
// target's extension last. Every name that can be opened can be saved.
std::string HiddenName(const std::string& folder, size_t most, const std::string& lead,
                       const SplitPath& target, const std::string& tag) {
  const size_t fixed = lead.size() + 1 + tag.size() + target.ext.size();  // '~'
  const size_t room = fixed < most ? most - fixed : 0;
  return folder + lead + CutText(target.stem, room) + "~" + tag + target.ext;
}

// The key of a target in another folder's hidden names: a hash (64-bit FNV-1a,
// in hex) of its whole path, its folder's links resolved.
std::string TargetKey(const std::string& target) {
  const size_t slash = target.rfind('/');
  const std::string folder = slash == std::string::npos ? "." : slash == 0 ? "/" : target.substr(0, slash);
  const std::string name = slash == std::string::npos ? target : target.substr(slash + 1);
  std::string whole = target;
  if (char* real = realpath(folder.c_str(), nullptr)) {
    whole = std::string(real) + (std::string(real) == "/" ? "" : "/") + name;
    std::free(real);
  } else if (target[0] != '/') {
    char here[PATH_MAX];
    if (getcwd(here, sizeof here)) whole = std::string(here) + "/" + target;
  }
  uint64_t hash = 14695981039346656037ull;
  for (const char c : whole) hash = (hash ^ static_cast<unsigned char>(c)) * 1099511628211ull;
  char key[24];
  snprintf(key, sizeof key, "%016llx", static_cast<unsigned long long>(hash));
  return key;
}

// The tag of a hidden name (".stem~tag.ext"): the text after the last '~' up
// to the next dot, when it is one NewTag makes (three runs of lower-case hex
// digits joined by '-', or four with the maker's start); otherwise empty.
std::string TagOf(const std::string& name) {
  const size_t mark = name.rfind('~');
  if (name.empty() || name[0] != '.' || mark == std::string::npos) return std::string();
  const size_t end = std::min(name.find('.', mark), name.size());
  const std::string tag = name.substr(mark + 1, end - mark - 1);
  int runs = 0;
  bool inRun = false;
  for (const char c : tag) {
    if (c == '-') {
      if (!inRun) return std::string();
      inRun = false;
    } else if ((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f')) {
      if (!inRun) ++runs;
      inRun = true;
    } else {
      return std::string();
    }
  }
  return (runs == 3 || runs == 4) && inRun ? tag : std::string();
}

// Whether the process that made a tag has ended: no process has its id, or
// the one that has it is a zombie (it holds no file and writes nothing more,
// however long its parent takes to reap it), or started at another time than
// the tag states (another process took the id since). Another user's process
// is there too (kill answers EPERM); this process's own saves are under way.
bool MakerHasEnded(const std::string& tag) {
  const unsigned long pid = std::strtoul(tag.c_str(), nullptr, 16);
  if (pid == 0 || pid > static_cast<unsigned long>(INT_MAX)) return false;
  const bool own = static_cast<pid_t>(pid) == getpid();
  if (!own && kill(static_cast<pid_t>(pid), 0) != 0 && errno == ESRCH) return true;
  char state = 0;
  unsigned long long start = 0;
  if (!ProcessState(static_cast<pid_t>(pid), state, start)) return false;
  if (!own && (state == 'Z' || state == 'X')) return true;
  const size_t last = tag.rfind('-');
  const bool stated = std::count(tag.begin(), tag.end(), '-') == 3;
  return stated && std::strtoull(tag.c_str() + last + 1, nullptr, 16) != start;
}

// The hidden names of a target in one folder, as the sweep recognises them.
struct SNames {
  std::string path;  // the target's
  SplitPath target;
  std::string key;     // empty until a name in another folder needs it
  std::string folder;  // as FolderPrefix gives
  size_t most;

  // Whether `name` (in the folder) is a hidden file of the target: one made
  // beside it, one made in this folder for it, or a hidden file of either.
  bool Own(const std::string& name, int nesting) {
    const std::string tag = TagOf(name);
    if (tag.empty()) return false;
    const std::string hidden = folder + name;
    if (folder == target.folder && HiddenName(folder, most, ".", target, tag) == hidden) return true;
    if (name.compare(0, sizeof kElsewherePrefix - 1, kElsewherePrefix) == 0) {
      if (key.empty()) key = TargetKey(path);
      if (HiddenName(folder, most, kElsewherePrefix + key + "-", target, tag) == hidden) return true;
    }
    if (nesting == 0) return false;
    // ".<inner stem>~tag<inner ext>": the file that a save wrote by name through another.
    const size_t mark = name.rfind('~');
    const std::string inner = name.substr(1, mark - 1) + name.substr(mark + 1 + tag.size());
    if (inner.empty() || HiddenName(folder, most, ".", Split(inner), tag) != hidden) return false;
    return Own(inner, nesting - 1);
  }
};

// The tagged hidden names of the folders read while a batch lasts (the files
// of saves under way and those that killed saves left), by folder; the
// batches open in this thread. Outside a batch nothing is kept: every sweep
// reads its folders, and so sees whatever was left before it began.
struct SBatches {
  int open = 0;
  std::map<std::string, std::vector<std::string>> names;
};

SBatches& Batches() {
  thread_local SBatches batches;
  return batches;
}

// Removes the file at `path` when no save holds it (a save keeps its file
// locked while it lasts); true when it is gone.
bool RemoveUnheld(const std::string& path) {
  const int fd = open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
  bool gone = fd < 0 && errno == ENOENT;
  struct stat info;
  if (fd >= 0 && fstat(fd, &info) == 0 && S_ISREG(info.st_mode) && flock(fd, LOCK_EX | LOCK_NB) == 0)
    gone = unlink(path.c_str()) == 0 || errno == ENOENT;
  if (fd >= 0) close(fd);
  return gone;
}

void RemoveLeftoversIn(const std::string& target, const std::string& folder) {
  SNames own{target, Split(target), std::string(), FolderPrefix(folder), 0};
  own.most = NameMax(own.folder);
  const std::string opened = own.folder.empty() ? "./" : own.folder;
  SBatches& batches = Batches();
  std::vector<std::string> read;
  const bool kept = batches.open > 0 && batches.names.count(opened) > 0;
  std::vector<std::string>& names = batches.open > 0 ? batches.names[opened] : read;
  if (!kept) {
    if (DIR* dir = opendir(opened.c_str())) {
      while (const dirent* entry = readdir(dir))
        if (!TagOf(entry->d_name).empty()) names.emplace_back(entry->d_name);
      closedir(dir);
    }
  }
  for (auto name = names.begin(); name != names.end();) {
    const bool left = own.Own(*name, kMaxNesting) && MakerHasEnded(TagOf(*name));
    name = left && RemoveUnheld(own.folder + *name) ? names.erase(name) : name + 1;
  }
}

}  // namespace

int TqCreateHiddenFile(const std::string& target, const std::string& folder, mode_t mode, std::string& path,
                       int& held) {
  held = -1;
  const SplitPath parts = Split(target);
  const std::string where = folder.empty() ? parts.folder : FolderPrefix(folder);
  const std::string lead = folder.empty() ? "." : kElsewherePrefix + TargetKey(target) + "-";
  const size_t most = NameMax(where);
  for (int attempt = 0; attempt < 100; ++attempt) {
    const std::string name = HiddenName(where, most, lead, parts, NewTag());
    const int fd = open(name.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, mode);
    if (fd < 0) {
      if (errno == EEXIST) continue;
      return -1;
    }
    // Locked while the save lasts (also while a library writes it by name), so
    // that no other program takes it for one a killed save left.
    held = open(name.c_str(), O_RDONLY | O_CLOEXEC);
    if (held >= 0 && flock(held, LOCK_EX | LOCK_NB) != 0) {
      close(held);
      held = -1;
    }
    path = name;
    return fd;
  }
  errno = EEXIST;
  return -1;
}

CTqHiddenFilesBatch::CTqHiddenFilesBatch() { ++Batches().open; }

CTqHiddenFilesBatch::~CTqHiddenFilesBatch() {
  SBatches& batches = Batches();
  if (--batches.open == 0) batches.names.clear();
}

void TqRemoveLeftHiddenFiles(const std::string& target, const std::vector<std::string>& folders) {
  const std::string beside = Split(target).folder;
  RemoveLeftoversIn(target, beside);
  for (const std::string& folder : folders)
    if (FolderPrefix(folder) != beside) RemoveLeftoversIn(target, folder);
}
