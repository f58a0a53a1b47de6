// What a reader of the user's guide builds when a page tells them to copy a
// demonstration helper: for each page whose code calls one of the helpers
// below, a source file of the #include lines the page names (in its code
// blocks, and header paths in backquotes in its text) followed by the
// helpers' definitions from DemoScene.h and DemoScene.cpp, with the
// constants they use. The installed-tree check compiles each file against
// the installed headers alone, so a page that leaves out a header its
// helpers need fails there.
//   guide-copies <source folder> <output folder>
#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

// The helpers a page may tell its reader to copy.
const char* const kHelpers[] = {"OpenTopClass", "AddIsolineOverlay", "SetAxisTitles", "Render",
                                "RecordLegendSample"};

std::vector<std::string> Lines(const fs::path& path) {
  std::ifstream in(path);
  std::vector<std::string> lines;
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

// The definition of a top-level function (a template's line included) of
// the file: from its first line, which begins in the first column and names
// it, to the next line that is "}" alone.
std::string Definition(const std::vector<std::string>& lines, const std::string& name) {
  const std::regex head("^[A-Za-z].*[ *&]" + name + "\\(.*\\{$");
  for (size_t i = 0; i < lines.size(); ++i) {
    if (!std::regex_match(lines[i], head)) continue;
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
  int written = 0;
  for (const auto& entry : fs::directory_iterator(root / "docs")) {
    if (entry.path().extension() != ".md") continue;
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
      static const std::regex named("`(<[a-z_]+>|[A-Za-z]+/[A-Za-z/]+\\.h)`");
      for (std::sregex_iterator m(line.begin(), line.end(), named), end; m != end; ++m) {
        const std::string h = (*m)[1];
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
      static const std::regex constant("\\bk[A-Z][A-Za-z]+\\b");
      for (std::sregex_iterator m(definition.begin(), definition.end(), constant), end; m != end; ++m)
        for (const std::string& line : header)
          if (line.rfind("constexpr int " + m->str() + " = ", 0) == 0) constants.insert(line);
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
