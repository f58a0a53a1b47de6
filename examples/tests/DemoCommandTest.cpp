// The demonstration's command: asked for a scene it does not know, tqdemo says
// so, names every scene it has and fails.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <regex>
#include <set>
#include <sstream>
#include <string>

#include "platform/core/tests/TestScratch.h"

namespace fs = std::filesystem;

namespace {

// The names the scene files register with TQ_DEMO_SCENE("name", ...).
std::set<std::string> RegisteredScenes() {
  std::set<std::string> names;
  // The backslash before the last quote keeps the raw string from ending at the capture's bracket;
  // from TQ_DEMO_SCENE("world-image", 27, ...) the capture is world-image.
  const std::regex registration(R"(TQ_DEMO_SCENE\("([^"]+)\")");
  for (const auto& entry : fs::directory_iterator(fs::path(TQ_SOURCE_DIR) / "examples")) {
    // Position 0 makes rfind a prefix test. The iterator does not descend, so examples/tests is
    // not searched.
    if (entry.path().filename().string().rfind("Scene", 0) != 0) continue;
    std::ifstream in(entry.path());
    std::stringstream text;
    text << in.rdbuf();
    // The regex iterators point into this string, so it must outlive the loop; a temporary would
    // leave them dangling.
    const std::string content = text.str();
    for (std::sregex_iterator it(content.begin(), content.end(), registration), end; it != end; ++it)
      names.insert((*it)[1]);
  }
  return names;
}

}  // namespace

#ifdef TQ_DEMO

TEST(DemoCommand, UnknownSceneListsTheScenes) {
  const fs::path folder = tqtest::FreshFolder("demo-command");
  const std::string command =
      std::string("\"") + TQ_DEMO + "\" \"" + folder.string() + "\" no-such-scene 2>&1";
  FILE* pipe = popen(command.c_str(), "r");
  ASSERT_TRUE(pipe);
  std::string output;
  char buffer[512];
  for (size_t n; (n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0;) output.append(buffer, n);
  // Reading to the end first keeps the child from blocking on a full pipe while pclose waits for
  // it.
  const int status = pclose(pipe);
  EXPECT_NE(status, 0) << "an unknown scene is a failure";
  EXPECT_NE(output.find("no scene named no-such-scene"), std::string::npos) << output;

  const std::string heading = "the scenes are:";
  const size_t at = output.find(heading);
  ASSERT_NE(at, std::string::npos) << output;
  // The names must follow the heading on its own line; without a newline the count stays huge and
  // substr takes the rest.
  std::istringstream list(output.substr(at + heading.size(), output.find('\n', at) - at - heading.size()));
  std::set<std::string> listed;
  for (std::string name; list >> name;) listed.insert(name);
  const std::set<std::string> registered = RegisteredScenes();
  // Guards the comparison below, which two empty sets would pass.
  EXPECT_GE(registered.size(), 10u);
  EXPECT_EQ(listed, registered);
}

#endif  // TQ_DEMO
