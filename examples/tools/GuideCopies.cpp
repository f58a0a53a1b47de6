// What a reader of the user's guide builds when a page tells them to copy a
// demonstration helper: for each page whose code calls one of the helpers
// below, a source file of the #include lines the page names (in its code
// blocks, and header paths in backquotes in its text) followed by the
// helpers' definitions from DemoScene.h and DemoScene.cpp, with the
// constants they use. The installed-tree check compiles each file against
// the installed headers alone, so a page that leaves out a header its
// helpers need fails there.
// Beside them, for each page of kPastedPages, what a reader gets who pastes
// the page's blocks in order into one file: the #include lines the page
// names, less the demonstration's own headers, which are not installed (and
// less the line that brings the demonstration's namespace in), then the
// blocks that stand at the top level of the files they quote (its classes and
// functions), in the page's order. The blocks quoted from inside a function are the steps
// of a scene's own code and are not pasted. (The other pages' definitions
// call the demonstration's window and helpers, which a reader copies as
// above.) A header of the demonstration that a page's blocks #include, other
// than DemoScene.h, is not installed either: the page quotes it from its
// first #include line to its end, or the tool fails.
//   guide-copies <source folder> <output folder>
#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

// The pages whose blocks, pasted in order into one file, build on their own.
const char* const kPastedPages[] = {"isoline-export.md",   "item-and-unit-codes.md", "map-decorations.md",
                                    "points.md",           "particle-tracks.md",     "river-profiles.md",
                                    "shapefile-layers.md", "time-series.md"};

// The helpers a page may tell its reader to copy.
const char* const kHelpers[] = {"OpenTopClass", "AddIsolineOverlay", "SetAxisTitles", "Render",
                                "RecordLegendSample"};

std::vector<std::string> Lines(const fs::path& path) {
  std::ifstream in(path);
  std::vector<std::string> lines;
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

bool IsLetter(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }

// Whether the line opens the definition of the function: it begins with a
// letter in the first column, names the function after a blank, '*' or '&'
// and ends with "{".
bool OpensDefinition(const std::string& line, const std::string& name) {
  if (line.empty() || !IsLetter(line[0]) || line.back() != '{') return false;
  for (size_t at = line.find(name + "("); at != std::string::npos; at = line.find(name + "(", at + 1))
    if (at > 1 && (line[at - 1] == ' ' || line[at - 1] == '*' || line[at - 1] == '&')) return true;
  return false;
}

// The names of the form kName (a 'k', a capital, letters) that the text uses.
std::vector<std::string> ConstantNames(const std::string& text) {
  std::vector<std::string> names;
  auto isWord = [](char c) { return IsLetter(c) || (c >= '0' && c <= '9') || c == '_'; };
  for (size_t i = 0; i + 2 < text.size(); ++i) {
    if (text[i] != 'k' || (i > 0 && isWord(text[i - 1])) || !(text[i + 1] >= 'A' && text[i + 1] <= 'Z'))
      continue;
    size_t end = i + 2;
    while (end < text.size() && IsLetter(text[end])) ++end;
    if (end < i + 3 || (end < text.size() && isWord(text[end]))) continue;
    names.push_back(text.substr(i, end - i));
    i = end;
  }
  return names;
}

// The headers a line of text names in backquotes: `<functional>`,
// `TqChart/foundation/TqPalette.h`.
std::vector<std::string> NamedHeaders(const std::string& line) {
  std::vector<std::string> headers;
  for (size_t open = line.find('`'); open != std::string::npos;) {
    const size_t close = line.find('`', open + 1);
    if (close == std::string::npos) break;
    const std::string h = line.substr(open + 1, close - open - 1);
    const bool system =
        h.size() > 2 && h.front() == '<' && h.back() == '>' &&
        std::all_of(h.begin() + 1, h.end() - 1, [](char c) { return (c >= 'a' && c <= 'z') || c == '_'; });
    const size_t slash = h.find('/');
    const bool project =
        h.size() > 2 && h.compare(h.size() - 2, 2, ".h") == 0 && slash != std::string::npos && slash > 0 &&
        std::all_of(h.begin(), h.begin() + slash, IsLetter) &&
        std::all_of(h.begin() + slash + 1, h.end() - 2, [](char c) { return IsLetter(c) || c == '/'; });
    if (system || project) {
      headers.push_back(h);
      open = line.find('`', close + 1);
    } else {
      open = close;
    }
  }
  return headers;
}

// The definition of a top-level function (a template's line included) of
// the file: from its first line, which begins in the first column and names
// it, to the next line that is "}" alone.
std::string Definition(const std::vector<std::string>& lines, const std::string& name) {
  for (size_t i = 0; i < lines.size(); ++i) {
    if (!OpensDefinition(lines[i], name)) continue;
    size_t first = i;
    if (i > 0 && lines[i - 1].rfind("template", 0) == 0) first = i - 1;
    std::string text;
    for (size_t j = first; j < lines.size(); ++j) {
      text += lines[j] + "\n";
      if (lines[j] == "}") return text;
    }
  }
  return "";
}

std::string Trim(const std::string& line) {
  const size_t first = line.find_first_not_of(" \t");
  if (first == std::string::npos) return "";
  const size_t last = line.find_last_not_of(" \t\r");
  return line.substr(first, last - first + 1);
}

// Whether the block, a run of the file's lines compared without their blanks, begins at the file's
// top level: its first line stands unindented in the file, as a definition or declaration there
// does and a statement inside a function does not.
bool AtTopLevel(const fs::path& file, const std::vector<std::string>& block) {
  const std::vector<std::string> raw = Lines(file);
  std::vector<std::string> lines;
  for (const std::string& line : raw) lines.push_back(Trim(line));
  if (block.empty() || block.size() > lines.size()) return false;
  for (size_t start = 0; start + block.size() <= lines.size(); ++start)
    if (std::equal(block.begin(), block.end(), lines.begin() + start))
      return !raw[start].empty() && raw[start][0] != ' ' && raw[start][0] != '\t' && raw[start][0] != '}';
  return false;
}

// The line that brings the demonstration's own names in: a reader who leaves
// its headers out drops it with them.
const char kDemoNamespace[] = "using namespace tqdemo;";

// Whether a line #includes a header of the demonstration's own folder.
bool IncludesDemoHeader(const fs::path& root, const std::string& line) {
  const size_t open = line.find('"'), close = line.rfind('"');
  if (open == std::string::npos || close <= open) return false;
  const std::string name = line.substr(open + 1, close - open - 1);
  return fs::exists(root / "examples" / name) || (name.rfind("examples/", 0) == 0 && fs::exists(root / name));
}

// A header of the demonstration other than DemoScene.h (whose helpers a page tells its reader to
// copy) that a page's blocks #include is not installed: the page quotes it from its first #include
// line to its end, so that a reader can make it. Returns what the page misses, or an empty text.
std::string UnquotedDemoHeader(const fs::path& root, const fs::path& page) {
  const std::vector<std::string> lines = Lines(page);
  std::set<std::string> included;
  std::vector<std::vector<std::string>> quotes;  // the blocks quoted from each demonstration header
  std::vector<std::string> quoted;
  for (size_t i = 0; i < lines.size(); ++i) {
    if (lines[i].rfind("```cpp ", 0) != 0) continue;
    const std::string file = Trim(lines[i].substr(7));
    std::vector<std::string> block;
    for (++i; i < lines.size() && Trim(lines[i]) != "```"; ++i) {
      const std::string line = Trim(lines[i]);
      block.push_back(line);
      const size_t open = line.find('"'), close = line.rfind('"');
      if (line.rfind("#include", 0) == 0 && open != std::string::npos && close > open &&
          IncludesDemoHeader(root, line) && line.find("DemoScene.h") == std::string::npos)
        included.insert("examples/" + line.substr(open + 1, close - open - 1));
    }
    quotes.push_back(block);
    quoted.push_back(file);
  }
  for (const std::string& header : included) {
    std::vector<std::string> whole;
    for (const std::string& line : Lines(root / header))
      if (!whole.empty() || Trim(line).rfind("#include", 0) == 0) whole.push_back(Trim(line));
    while (!whole.empty() && whole.back().empty()) whole.pop_back();
    bool found = false;
    for (size_t q = 0; q < quotes.size(); ++q) found = found || (quoted[q] == header && quotes[q] == whole);
    if (!found)
      return page.filename().string() + " includes " + header + ", which is not installed, " +
             "and does not quote it from its first #include line to its end";
  }
  return "";
}

// The page's blocks pasted in order into one file, as the file header says; empty when the page
// quotes no definition from a file's top level.
std::string PastedPage(const fs::path& root, const fs::path& page) {
  std::vector<std::string> includes;
  std::string pasted;
  bool definitions = false;
  const std::vector<std::string> lines = Lines(page);
  for (size_t i = 0; i < lines.size(); ++i) {
    if (lines[i].rfind("```cpp ", 0) != 0) {
      for (const std::string& h : NamedHeaders(lines[i])) {
        const std::string include = h[0] == '<' ? "#include " + h : "#include \"" + h + "\"";
        if (!IncludesDemoHeader(root, include) &&
            std::find(includes.begin(), includes.end(), include) == includes.end())
          includes.push_back(include);
      }
      continue;
    }
    const fs::path file = root / Trim(lines[i].substr(7));
    std::vector<std::string> block, code;
    for (++i; i < lines.size() && Trim(lines[i]) != "```"; ++i) {
      block.push_back(Trim(lines[i]));
      const std::string line = Trim(lines[i]);
      if (line.rfind("#include", 0) == 0) {
        if (!IncludesDemoHeader(root, line) &&
            std::find(includes.begin(), includes.end(), line) == includes.end())
          includes.push_back(line);
      } else if (line != kDemoNamespace) {
        code.push_back(lines[i]);
      }
    }
    if (!AtTopLevel(file, block)) continue;
    bool definition = false;
    for (const std::string& line : code) {
      pasted += line + "\n";
      definition = definition || (!Trim(line).empty() && Trim(line).rfind("//", 0) != 0);
    }
    definitions = definitions || definition;
  }
  if (!definitions) return "";
  std::string text =
      "// " + page.filename().string() + "'s blocks pasted in order, with the headers it names.\n";
  for (const std::string& line : includes) text += line + "\n";
  return text + "\n" + pasted;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: %s <source folder> <output folder>\n", argv[0]);
    return 2;
  }
  const fs::path root = argv[1], out = argv[2];
  fs::create_directories(out);
  const std::vector<std::string> header = Lines(root / "examples" / "DemoScene.h");
  const std::vector<std::string> source = Lines(root / "examples" / "DemoScene.cpp");
  for (const char* page : kPastedPages) {
    const std::string pasted = PastedPage(root, root / "docs" / page);
    if (pasted.empty()) {
      std::fprintf(stderr, "%s quotes no definition to paste\n", page);
      return 1;
    }
    std::ofstream(out / (fs::path(page).stem().string() + "-pasted.cpp")) << pasted;
  }
  int written = 0;
  for (const auto& entry : fs::directory_iterator(root / "docs")) {
    if (entry.path().extension() != ".md") continue;
    const std::string unquoted = UnquotedDemoHeader(root, entry.path());
    if (!unquoted.empty()) {
      std::fprintf(stderr, "%s\n", unquoted.c_str());
      return 1;
    }
    std::set<std::string> includes;
    std::string code;
    bool inCode = false;
    for (const std::string& line : Lines(entry.path())) {
      if (line.rfind("```", 0) == 0) {
        inCode = line.rfind("```cpp", 0) == 0 && !inCode;
        continue;
      }
      if (inCode) {
        const size_t at = line.find_first_not_of(" \t");
        if (at != std::string::npos && line.compare(at, 8, "#include") == 0) {
          if (line.find("DemoScene.h") == std::string::npos) includes.insert(line.substr(at));
        } else {
          code += line + "\n";
        }
        continue;
      }
      // Headers the text names: `TqChart/foundation/TqPalette.h`, `<functional>`.
      for (const std::string& h : NamedHeaders(line)) {
        if (h.find("DemoScene") != std::string::npos) continue;
        includes.insert(h[0] == '<' ? "#include " + h : "#include \"" + h + "\"");
      }
    }
    std::string helpers;
    std::set<std::string> constants;
    for (const char* name : kHelpers) {
      if (code.find(std::string(name) + "(") == std::string::npos) continue;
      std::string definition = Definition(header, name);
      if (definition.empty()) definition = Definition(source, name);
      if (definition.empty()) {
        std::fprintf(stderr, "no definition of %s in examples/DemoScene.*\n", name);
        return 1;
      }
      // The demonstration's constants that the helper uses.
      for (const std::string& constant : ConstantNames(definition))
        for (const std::string& line : header)
          if (line.rfind("constexpr int " + constant + " = ", 0) == 0) constants.insert(line);
      helpers += definition;
    }
    if (helpers.empty()) continue;
    std::ofstream file(out / (entry.path().stem().string() + ".cpp"));
    file << "// The helpers " << entry.path().filename().string() << " tells its reader to copy, "
         << "with the headers it names.\n";
    for (const std::string& line : includes) file << line << "\n";
    file << "\n";
    for (const std::string& line : constants) file << line << "\n";
    file << helpers;
    ++written;
  }
  std::printf("%d pages\n", written);
  return written > 0 ? 0 : 1;
}
