/*
 * Keeps a registry of keys and values in one text file and offers it through the Windows registry
 * calls. A handle holds only a key path and its access rights, so each call that touches keys or
 * values loads the file afresh through Load and Parse and looks the path up in a Hive. Changes go
 * through Mutate, which takes the file lock, loads, runs the caller's lambda and writes the text
 * from Serialize back. Lookups use folded names while the stored spelling is kept for output. The
 * sole state shared between threads in memory is the last syntax error, guarded by its own mutex.
 */
#include "platform/core/Registry.h"

#include <fcntl.h>
#include <pwd.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <vector>

#include "platform/core/TqFileReplacement.h"

namespace {

// Just one of text and number is meaningful, chosen by type; the other keeps its default.
struct Value {
  std::string name;
  DWORD type = REG_SZ;
  std::string text;  // REG_SZ, REG_EXPAND_SZ
  DWORD number = 0;  // REG_DWORD
};

struct Key {
  // The map is keyed by the folded form, so this is the one place where the spelling survives;
  // Serialize and new handles take it from here.
  std::string path;  // as created, with the root's name first
  std::vector<Value> values;
};

// Keys by folded full path; the map order puts a key before its subkeys.
typedef std::map<std::string, Key> Hive;

// An open key.
struct KeyHandle {
  // A path rather than a pointer to a Key, because each call builds its own Hive. A handle
  // therefore outlives its key, and calls that then miss the path answer ERROR_KEY_DELETED.
  std::string path;
  REGSAM access;
};

// The roots by their handle values; plain numbers, so the table is ready
// before any static initialiser of another file could use it.
const struct {
  // The casts must give the same number as the HKEY_ macros, since handles are compared with these
  // at full pointer width.
  ULONG_PTR key;
  const char* name;
} kRoots[] = {{(ULONG_PTR)(LONG_PTR)(LONG)0x80000000, "HKEY_CLASSES_ROOT"},
              {(ULONG_PTR)(LONG_PTR)(LONG)0x80000001, "HKEY_CURRENT_USER"},
              {(ULONG_PTR)(LONG_PTR)(LONG)0x80000002, "HKEY_LOCAL_MACHINE"},
              {(ULONG_PTR)(LONG_PTR)(LONG)0x80000003, "HKEY_USERS"}};

// Folds only A to Z, whatever the locale, so that the map order and the lookups agree between
// processes with different locales.
std::string Fold(const std::string& s) {
  std::string out(s);
  for (char& c : out) {
    if (c >= 'A' && c <= 'Z') c = (char)(c - 'A' + 'a');
  }
  return out;
}

// Works because JoinPath puts a '\' only in front of a non-empty component: a path without one is
// just the root's name.
bool IsRootPath(const std::string& path) { return path.find('\\') == std::string::npos; }

// The path of `key` (a root or a handle); false for an invalid handle.
bool BasePath(HKEY key, std::string& path, REGSAM& access) {
  // The roots are tested first because their handle values are plain numbers and must not be
  // dereferenced. Roots carry full access.
  for (const auto& root : kRoots) {
    if ((ULONG_PTR)key == root.key) {
      path = root.name;
      access = KEY_ALL_ACCESS;
      return true;
    }
  }
  if (!key) return false;
  // Any other non-null value is taken as a KeyHandle made by NewHandle, so the caller must not
  // have closed it yet.
  const KeyHandle* handle = reinterpret_cast<const KeyHandle*>(key);
  path = handle->path;
  access = handle->access;
  return true;
}

// Appends the components of `subKey` to `path`; empty components are skipped.
std::string JoinPath(const std::string& path, LPCSTR subKey) {
  std::string result = path;
  std::string part;
  // The loop also handles the final NUL as a separator, which flushes the last component before
  // leaving. With the path "HKEY_USERS", the subkey "\A\\B\" gives "HKEY_USERS\A\B"; a null subkey
  // gives the path itself.
  for (const char* p = subKey ? subKey : "";; ++p) {
    if (*p == '\\' || *p == '\0') {
      if (!part.empty()) result += "\\" + part;
      part.clear();
      if (*p == '\0') break;
    } else {
      part.push_back(*p);
    }
  }
  return result;
}

// "A\B\C" gives "A\B", and a root gives the empty string, which ends the upward walk in AddKey.
std::string ParentPath(const std::string& path) {
  size_t slash = path.rfind('\\');
  return slash == std::string::npos ? std::string() : path.substr(0, slash);
}

// ---------------------------------------------------------------- file format

std::string QuoteText(const std::string& s) {
  std::string out = "\"";
  // Read as unsigned, so that a byte such as 0xE9 formats as two digits and fits the buffer. Line
  // breaks become \x0A and \x0D, which keeps a value on one line as Parse needs.
  for (unsigned char c : s) {
    if (c == '"' || c == '\\') {
      out.push_back('\\');
      out.push_back((char)c);
    } else if (c >= 0x20 && c < 0x7F) {
      out.push_back((char)c);
    } else {
      char hex[5];
      snprintf(hex, sizeof hex, "\\x%02X", c);
      out += hex;
    }
  }
  return out + "\"";
}

std::string EscapeKeyPath(const std::string& path) {
  std::string out;
  for (unsigned char c : path) {
    // '%' has to be escaped because it starts an escape itself. '\' stays as it is, being the
    // separator between components.
    if (c < 0x20 || c >= 0x7F || c == '%' || c == '[' || c == ']') {
      char hex[4];
      snprintf(hex, sizeof hex, "%%%02X", c);
      out += hex;
    } else {
      out.push_back((char)c);
    }
  }
  return out;
}

int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// Reads a quoted text at line[pos]; pos moves past the closing quote.
bool ParseQuoted(const std::string& line, size_t& pos, std::string& out) {
  // On entry pos must be at the opening quote. A false result may leave pos and out half advanced,
  // so callers give up on the line.
  if (pos >= line.size() || line[pos] != '"') return false;
  out.clear();
  for (++pos; pos < line.size(); ++pos) {
    char c = line[pos];
    if (c == '"') {
      ++pos;
      return true;
    }
    if (c != '\\') {
      out.push_back(c);
      continue;
    }
    if (++pos >= line.size()) return false;
    c = line[pos];
    if (c == 'x') {
      // Both digits must lie inside the line: with pos at the 'x', they are at pos + 1 and pos +
      // 2. The loop's own ++pos then steps past the second digit.
      if (pos + 2 >= line.size()) return false;
      int hi = HexDigit(line[pos + 1]), lo = HexDigit(line[pos + 2]);
      if (hi < 0 || lo < 0) return false;
      out.push_back((char)(hi * 16 + lo));
      pos += 2;
    } else if (c == '"' || c == '\\') {
      out.push_back(c);
    } else {
      return false;
    }
  }
  return false;
}

bool UnescapeKeyPath(const std::string& s, std::string& out) {
  out.clear();
  for (size_t i = 0; i < s.size(); ++i) {
    if (s[i] != '%') {
      out.push_back(s[i]);
      continue;
    }
    // "%5B" at i needs i + 2 to be a valid index; a '%' with fewer than two characters after it is
    // an error and is not taken literally.
    if (i + 2 >= s.size()) return false;
    int hi = HexDigit(s[i + 1]), lo = HexDigit(s[i + 2]);
    if (hi < 0 || lo < 0) return false;
    out.push_back((char)(hi * 16 + lo));
    i += 2;
  }
  return true;
}

std::string Serialize(const Hive& hive) {
  std::string out = "# Registry of the Tq libraries. Written by the libraries; edit with care.\n";
  // Map order makes the output sorted by folded path. Only keys and values are written, so '#'
  // lines and blank lines added by hand disappear at the next change.
  for (const auto& [folded, key] : hive) {
    out += "\n[" + EscapeKeyPath(key.path) + "]\n";
    for (const Value& v : key.values) {
      out += QuoteText(v.name) + "=";
      if (v.type == REG_DWORD) {
        char hex[16];
        snprintf(hex, sizeof hex, "dword:%08x", (unsigned)v.number);
        out += hex;
      } else {
        out += (v.type == REG_EXPAND_SZ ? "expand:" : "sz:") + QuoteText(v.text);
      }
      out += "\n";
    }
  }
  return out;
}

// Adds `path` and every key above it that is missing.
void AddKey(Hive& hive, const std::string& path) {
  for (std::string p = path; !p.empty(); p = ParentPath(p)) {
    std::string folded = Fold(p);
    // Stopping at the first key found is enough because a key in the hive has all its ancestors
    // there too. Parse and the create call add keys through here, and deletion takes whole
    // subtrees, which keeps that rule. On an empty hive, "HKEY_USERS\A\B" adds three keys.
    if (hive.count(folded)) break;
    hive[folded].path = p;
  }
}

// Reads the text into the hive; on a syntax error, `error` says on which line
// (counted from 1) and what was expected.
bool Parse(const std::string& text, Hive& hive, std::string& error) {
  hive.clear();
  // Points into the map; it stays valid while AddKey inserts more keys because std::map does not
  // move its nodes.
  Key* current = nullptr;
  size_t start = 0;
  int lineNo = 0;
  const auto fail = [&](const char* cause) {
    error = "line " + std::to_string(lineNo) + ": " + cause;
    return false;
  };
  while (start < text.size()) {
    ++lineNo;
    size_t end = text.find('\n', start);
    if (end == std::string::npos) end = text.size();
    std::string line = text.substr(start, end - start);
    // When the last line has no '\n', end is the text size and start passes it, which ends the
    // loop.
    start = end + 1;
    // Accepts files saved with CRLF line ends.
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (line.empty() || line[0] == '#') continue;
    if (line[0] == '[') {
      std::string path;
      // The order of the tests matters: a lone "[" fails on its last character before size() - 2
      // is used as a length. "[]" unescapes to an empty path and is refused as well.
      if (line.back() != ']' || !UnescapeKeyPath(line.substr(1, line.size() - 2), path) || path.empty())
        return fail("expected a key path in brackets");
      AddKey(hive, path);
      // A key listed twice collects the values of both places. The path is set again because a
      // subkey listed earlier may have created this key with another spelling.
      current = &hive[Fold(path)];
      current->path = path;
      continue;
    }
    if (!current) return fail("a value before the first [key]");
    Value v;
    size_t pos = 0;
    if (!ParseQuoted(line, pos, v.name) || pos >= line.size() || line[pos] != '=')
      return fail("expected a quoted value name and '='");
    std::string rest = line.substr(pos + 1);
    // rfind with position 0 is a "starts with" test. "dword:0000002a" leaves the digits
    // "0000002a", which is 42.
    if (rest.rfind("dword:", 0) == 0) {
      std::string digits = rest.substr(6);
      // Eight hexadecimal digits are the most that 32 bits hold, so the conversion below cannot
      // overflow.
      if (digits.empty() || digits.size() > 8) return fail("expected 1 to 8 hexadecimal digits after dword:");
      for (char c : digits) {
        if (HexDigit(c) < 0) return fail("expected 1 to 8 hexadecimal digits after dword:");
      }
      v.type = REG_DWORD;
      v.number = (DWORD)strtoul(digits.c_str(), nullptr, 16);
    } else {
      size_t colon = rest.find(':');
      if (colon == std::string::npos) return fail("expected dword:, sz: or expand: after '='");
      std::string kind = rest.substr(0, colon);
      if (kind == "sz") {
        v.type = REG_SZ;
      } else if (kind == "expand") {
        v.type = REG_EXPAND_SZ;
      } else {
        return fail("expected dword:, sz: or expand: after '='");
      }
      size_t p = colon + 1;
      // The text must end exactly at the line's end; anything after the closing quote, even a
      // space, is a syntax error.
      if (!ParseQuoted(rest, p, v.text) || p != rest.size())
        return fail("expected one quoted text after the type");
    }
    current->values.push_back(v);
  }
  return true;
}

// ---------------------------------------------------------------- file access

std::string RegistryPath() {
  const char* file = getenv("TQ_REGISTRY_FILE");
  // An empty variable counts as not set. XDG_CONFIG_HOME is used only when it is an absolute path;
  // otherwise the home folder decides.
  if (file && *file) return file;
  const char* config = getenv("XDG_CONFIG_HOME");
  if (config && config[0] == '/') return std::string(config) + "/tq/registry.txt";
  const char* home = getenv("HOME");
  if (!home || !*home) {
    const struct passwd* pw = getpwuid(getuid());
    home = pw ? pw->pw_dir : "/tmp";
  }
  return std::string(home) + "/.config/tq/registry.txt";
}

std::mutex g_parseErrorLock;
std::string g_parseError;  // the last syntax error, "file:line: cause"

// Keeps the error for TqGetRegistryParseError and says it once on standard
// error, since every registry call reads the file again.
void ReportParseError(const std::string& message) {
  const std::lock_guard<std::mutex> lock(g_parseErrorLock);
  // Compared with the last message so that repeated calls on the same broken file print one line.
  // A later successful load leaves the text in place.
  if (message != g_parseError) std::fprintf(stderr, "registry: %s\n", message.c_str());
  g_parseError = message;
}

// Loads the hive; a missing file is an empty registry.
LONG Load(const std::string& file, Hive& hive) {
  // After a failure the hive may hold the part read before the error, so callers must look at the
  // status before using it.
  hive.clear();
  FILE* f = fopen(file.c_str(), "rb");
  // ENOTDIR means that a parent in the path is a plain file, which also counts as "no registry
  // yet". Other errors must not look like an empty registry, or the next change would replace the
  // real content.
  if (!f) return errno == ENOENT || errno == ENOTDIR ? ERROR_SUCCESS : ERROR_ACCESS_DENIED;
  std::string text;
  char buffer[65536];
  size_t n;
  while ((n = fread(buffer, 1, sizeof buffer, f)) > 0) text.append(buffer, n);
  bool failed = ferror(f) != 0;
  fclose(f);
  if (failed) return ERROR_ACCESS_DENIED;
  std::string error;
  if (Parse(text, hive, error)) return ERROR_SUCCESS;
  ReportParseError(file + ":" + error.substr(5));
  return ERROR_BADDB;
}

bool MakeFolders(const std::string& file) {
  // The search starts at 1 to skip the leading '/'. Each prefix that ends before a slash is
  // created in turn, so the file name itself is never made a folder. Folders that exist already
  // give EEXIST, which is fine.
  for (size_t slash = file.find('/', 1); slash != std::string::npos; slash = file.find('/', slash + 1)) {
    std::string folder = file.substr(0, slash);
    if (mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST) return false;
  }
  return true;
}

// Runs `change` on the hive under the file lock and writes the hive back when
// it reports a change and success.
LONG Mutate(const std::function<LONG(Hive&, bool& changed)>& change) {
  std::string file = RegistryPath();
  if (!MakeFolders(file)) return ERROR_ACCESS_DENIED;
  // A separate lock file is needed because saving replaces the registry file: a lock on the old
  // file would not stop someone who opens the new one.
  std::string lockPath = file + ".lock";
  // Each call opens the lock file anew, and flock belongs to that open file, so threads of one
  // process exclude each other too. For the same reason `change` must not call Mutate, which would
  // wait for itself.
  int lockFd = open(lockPath.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
  if (lockFd < 0) return ERROR_ACCESS_DENIED;
  // A signal can interrupt the wait; only that case is tried again.
  while (flock(lockFd, LOCK_EX) != 0) {
    if (errno != EINTR) {
      close(lockFd);
      return ERROR_ACCESS_DENIED;
    }
  }
  Hive hive;
  // Loaded after the lock is held, so the change is applied to what the previous writer left.
  // Loading earlier would lose that writer's values.
  LONG result = Load(file, hive);
  bool changed = false;
  if (result == ERROR_SUCCESS) result = change(hive, changed);
  // A lambda that succeeds without setting `changed`, such as creating a key that exists, leaves
  // the file untouched.
  if (result == ERROR_SUCCESS && changed) {
    // Settings are private: a new file is readable by its owner only.
    const std::string text = Serialize(hive);
    CTqFileReplacement save;
    const bool ok = save.Open(file.c_str(), 0600) &&
                    std::fwrite(text.data(), 1, text.size(), save.Stream()) == text.size();
    if (!save.Commit(ok)) result = ERROR_CANTWRITE;
  }
  flock(lockFd, LOCK_UN);
  close(lockFd);
  return result;
}

Value* FindValue(Key& key, LPCSTR name) {
  // A null name and "" both mean the key's unnamed value.
  std::string folded = Fold(name ? name : "");
  for (Value& v : key.values) {
    if (Fold(v.name) == folded) return &v;
  }
  return nullptr;
}

bool HasSubkeys(const Hive& hive, const std::string& path) {
  // The trailing '\' keeps "Soft" from matching "Software". Searching from the prefix is needed
  // because subkeys need not follow their key directly: "app 2" sorts between "app" and "app\x", a
  // space being less than '\'.
  std::string prefix = Fold(path) + "\\";
  auto it = hive.lower_bound(prefix);
  return it != hive.end() && it->first.compare(0, prefix.size(), prefix) == 0;
}

HKEY NewHandle(const std::string& path, REGSAM access) {
  // The caller owns the handle and frees it with RegCloseKey.
  return reinterpret_cast<HKEY>(new KeyHandle{path, access});
}

}  // namespace

std::string TqGetRegistryParseError() {
  // Returns a copy made under the lock, so another thread's report cannot change the text while it
  // is being read.
  const std::lock_guard<std::mutex> lock(g_parseErrorLock);
  return g_parseError;
}

const char* TqGetRegistryFilePath() {
  // The pointer stays good until the same thread calls this again; other threads have their own
  // string.
  static thread_local std::string path;
  path = RegistryPath();
  return path.c_str();
}

LONG RegOpenKeyExA(HKEY key, LPCSTR subKey, DWORD, REGSAM desired, PHKEY result) {
  if (!result) return ERROR_INVALID_PARAMETER;
  *result = nullptr;
  std::string base;
  REGSAM access;
  if (!BasePath(key, base, access)) return ERROR_INVALID_HANDLE;
  std::string path = JoinPath(base, subKey);
  // A root always opens, even when the file is missing or does not parse, because nothing is
  // loaded for it.
  if (!IsRootPath(path)) {
    Hive hive;
    LONG status = Load(RegistryPath(), hive);
    if (status != ERROR_SUCCESS) return status;
    auto it = hive.find(Fold(path));
    if (it == hive.end()) return ERROR_FILE_NOT_FOUND;
    // The handle takes the stored spelling, so subkeys created through it do not bring in the
    // caller's variant.
    path = it->second.path;
  }
  *result = NewHandle(path, desired);
  return ERROR_SUCCESS;
}

LONG RegCreateKeyExA(HKEY key, LPCSTR subKey, DWORD, LPSTR, DWORD, REGSAM desired, const void*, PHKEY result,
                     LPDWORD disposition) {
  if (!result) return ERROR_INVALID_PARAMETER;
  *result = nullptr;
  std::string base;
  REGSAM access;
  if (!BasePath(key, base, access)) return ERROR_INVALID_HANDLE;
  std::string path = JoinPath(base, subKey);
  bool created = false;
  if (!IsRootPath(path)) {
    // An existing key opens without the write lock, so a registry that
    // refuses changes still hands out the keys it has.
    Hive current;
    LONG status = Load(RegistryPath(), current);
    if (status != ERROR_SUCCESS) return status;
    auto existing = current.find(Fold(path));
    if (existing != current.end()) {
      if (disposition) *disposition = REG_OPENED_EXISTING_KEY;
      *result = NewHandle(existing->second.path, desired);
      return ERROR_SUCCESS;
    }
    status = Mutate([&](Hive& hive, bool& changed) {
      // Without this check AddKey would quietly bring back a parent that was deleted while its
      // handle was still open. Roots are exempt, since they are absent from the hive until
      // something is created below them.
      if (!IsRootPath(base) && !hive.count(Fold(base))) return ERROR_KEY_DELETED;
      // Looked up again because another process may have created the key between the first load
      // and the lock.
      auto it = hive.find(Fold(path));
      if (it != hive.end()) {
        path = it->second.path;  // keep the stored spelling
        return ERROR_SUCCESS;
      }
      AddKey(hive, path);
      created = changed = true;
      return ERROR_SUCCESS;
    });
    if (status != ERROR_SUCCESS) return status;
  }
  if (disposition) *disposition = created ? REG_CREATED_NEW_KEY : REG_OPENED_EXISTING_KEY;
  *result = NewHandle(path, desired);
  return ERROR_SUCCESS;
}

LONG RegOpenKeyA(HKEY key, LPCSTR subKey, PHKEY result) {
  return RegOpenKeyExA(key, subKey, 0, KEY_ALL_ACCESS, result);
}

LONG RegCreateKeyA(HKEY key, LPCSTR subKey, PHKEY result) {
  return RegCreateKeyExA(key, subKey, 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, result, nullptr);
}

LONG RegCloseKey(HKEY key) {
  // Root handles were never allocated, so closing one must not reach the delete.
  for (const auto& root : kRoots) {
    if ((ULONG_PTR)key == root.key) return ERROR_SUCCESS;
  }
  if (!key) return ERROR_INVALID_HANDLE;
  delete reinterpret_cast<KeyHandle*>(key);
  return ERROR_SUCCESS;
}

LONG RegQueryValueExA(HKEY key, LPCSTR valueName, LPDWORD, LPDWORD type, LPBYTE data, LPDWORD dataSize) {
  std::string path;
  REGSAM access;
  if (!BasePath(key, path, access)) return ERROR_INVALID_HANDLE;
  if (data && !dataSize) return ERROR_INVALID_PARAMETER;
  Hive hive;
  LONG status = Load(RegistryPath(), hive);
  if (status != ERROR_SUCCESS) return status;
  auto it = hive.find(Fold(path));
  // A root without an entry in the hive simply has no values; any other path missing here was
  // deleted after the handle was opened.
  if (it == hive.end()) return IsRootPath(path) ? ERROR_FILE_NOT_FOUND : ERROR_KEY_DELETED;
  const Value* v = FindValue(it->second, valueName);
  if (!v) return ERROR_FILE_NOT_FOUND;
  // Set before the size checks, so the type is also known when the answer is ERROR_MORE_DATA.
  if (type) *type = v->type;
  std::string bytes;
  if (v->type == REG_DWORD) {
    bytes.assign(reinterpret_cast<const char*>(&v->number), sizeof v->number);
  } else {
    bytes = v->text;
    // The NUL is not stored in the file but counts in the size: "abc" needs 4 bytes.
    bytes.push_back('\0');
  }
  if (!dataSize) return ERROR_SUCCESS;
  // The buffer size must be read before it is replaced with the size needed. With "abc" and a
  // buffer of 3, the caller gets ERROR_MORE_DATA and 4, and `data` is not touched.
  DWORD capacity = *dataSize;
  *dataSize = (DWORD)bytes.size();
  if (!data) return ERROR_SUCCESS;
  if (capacity < bytes.size()) return ERROR_MORE_DATA;
  memcpy(data, bytes.data(), bytes.size());
  return ERROR_SUCCESS;
}

LONG RegSetValueExA(HKEY key, LPCSTR valueName, DWORD, DWORD type, const BYTE* data, DWORD dataSize) {
  std::string path;
  REGSAM access;
  if (!BasePath(key, path, access)) return ERROR_INVALID_HANDLE;
  // The rights are those asked for when the handle was opened; they are checked before the lock is
  // taken.
  if (!(access & KEY_SET_VALUE)) return ERROR_ACCESS_DENIED;
  if (IsRootPath(path)) return ERROR_ACCESS_DENIED;  // roots hold keys only
  Value value;
  value.name = valueName ? valueName : "";
  value.type = type;
  if (type == REG_SZ || type == REG_EXPAND_SZ) {
    if (!data && dataSize) return ERROR_INVALID_PARAMETER;
    // Ends at dataSize or the first NUL, whichever comes first, so "abc" may be passed with size 3
    // or 4 and is stored the same way.
    value.text.assign(reinterpret_cast<const char*>(data), data ? strnlen((const char*)data, dataSize) : 0);
  } else if (type == REG_DWORD) {
    if (!data || dataSize != sizeof(DWORD)) return ERROR_INVALID_PARAMETER;
    memcpy(&value.number, data, sizeof(DWORD));
  } else {
    return ERROR_INVALID_PARAMETER;
  }
  return Mutate([&](Hive& hive, bool& changed) {
    auto it = hive.find(Fold(path));
    if (it == hive.end()) return ERROR_KEY_DELETED;
    Value* existing = FindValue(it->second, valueName);
    if (existing) {
      // Overwriting keeps the name's first spelling but takes the new type along with the new
      // content.
      value.name = existing->name;
      *existing = value;
    } else {
      it->second.values.push_back(value);
    }
    changed = true;
    return ERROR_SUCCESS;
  });
}

LONG RegDeleteValueA(HKEY key, LPCSTR valueName) {
  std::string path;
  REGSAM access;
  if (!BasePath(key, path, access)) return ERROR_INVALID_HANDLE;
  if (!(access & KEY_SET_VALUE)) return ERROR_ACCESS_DENIED;
  return Mutate([&](Hive& hive, bool& changed) {
    auto it = hive.find(Fold(path));
    if (it == hive.end()) return IsRootPath(path) ? ERROR_FILE_NOT_FOUND : ERROR_KEY_DELETED;
    std::vector<Value>& values = it->second.values;
    for (auto v = values.begin(); v != values.end(); ++v) {
      if (Fold(v->name) == Fold(valueName ? valueName : "")) {
        // erase makes the iterator invalid, so the lambda has to return right after it.
        values.erase(v);
        changed = true;
        return ERROR_SUCCESS;
      }
    }
    return ERROR_FILE_NOT_FOUND;
  });
}

namespace {

LONG DeleteKey(HKEY key, LPCSTR subKey, bool recursive) {
  std::string base;
  REGSAM access;
  if (!BasePath(key, base, access)) return ERROR_INVALID_HANDLE;
  // A handle's own key cannot be named with a null or empty subkey here; it is deleted through a
  // handle of a key above it.
  if (!subKey || !*subKey) return ERROR_INVALID_PARAMETER;
  std::string path = JoinPath(base, subKey);
  if (IsRootPath(path)) return ERROR_ACCESS_DENIED;
  return Mutate([&](Hive& hive, bool& changed) {
    auto it = hive.find(Fold(path));
    if (it == hive.end()) return ERROR_FILE_NOT_FOUND;
    if (HasSubkeys(hive, path)) {
      if (!recursive) return ERROR_ACCESS_DENIED;
      std::string prefix = Fold(path) + "\\";
      // Keys sharing the prefix are neighbours in the map, so the loop can stop at the first one
      // that differs. The key itself lacks the trailing '\' and is erased separately below.
      auto sub = hive.lower_bound(prefix);
      while (sub != hive.end() && sub->first.compare(0, prefix.size(), prefix) == 0) sub = hive.erase(sub);
    }
    hive.erase(Fold(path));
    changed = true;
    return ERROR_SUCCESS;
  });
}

}  // namespace

LONG RegDeleteKeyA(HKEY key, LPCSTR subKey) { return DeleteKey(key, subKey, false); }

LONG SHDeleteKeyA(HKEY key, LPCSTR subKey) { return DeleteKey(key, subKey, true); }
