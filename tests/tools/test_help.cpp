// Every tool explains itself with --help, and takes no option it does not
// know for the name of a folder to fill.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

namespace fs = std::filesystem;

namespace {

const std::string kBuild = KORVANI_BUILD_DIR;

TEST(Tools, HelpExplainsAndUnknownOptionsAreRefused) {
  const fs::path dir =
      fs::temp_directory_path() / ("korvani-tools-help-" + std::to_string(::getpid()));
  fs::remove_all(dir);
  fs::create_directories(dir);
  struct Case {
    const char* tool;
    const char* args;
    int status;
    const char* said;  // on standard output for --help, on standard error otherwise
  };
  const Case cases[] = {
      {"korvani-samples", "--help", 0, "usage: korvani-samples [DIR]"},
      {"korvani-samples", "-h", 0, "usage: korvani-samples [DIR]"},
      {"korvani-samples", "--into", 2, "unknown option --into"},
      {"korvani-icon", "--help", 0, "usage: korvani-icon DIR"},
      {"korvani-icon", "-x", 2, "unknown option -x"},
      {"korvani-frames", "--help", 0, "usage: korvani-frames"},
      {"korvani-frames", "--help", 0, "JPEG, PNG, WebP, GIF, TIFF, HEIF, AVIF, BMP"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.tool) + " " + c.args);
    const std::string tool = kBuild + "/" + c.tool;
    if (!fs::exists(tool)) {
      ADD_FAILURE() << "not built: " << tool;
      continue;
    }
    const std::string command =
        "cd '" + dir.string() + "' && '" + tool + "' " + c.args + " >out.txt 2>err.txt";
    const int raw = std::system(command.c_str());
    EXPECT_EQ(WIFEXITED(raw) ? WEXITSTATUS(raw) : -1, c.status);
    std::ifstream in(dir / (c.status == 0 ? "out.txt" : "err.txt"));
    std::stringstream text;
    text << in.rdbuf();
    EXPECT_NE(text.str().find(c.said), std::string::npos) << text.str();
    // Nothing was made but the two captured outputs.
    size_t entries = 0;
    for ([[maybe_unused]] const auto& e : fs::directory_iterator(dir)) ++entries;
    EXPECT_EQ(entries, 2u);
    fs::remove(dir / "out.txt");
    fs::remove(dir / "err.txt");
  }
  fs::remove_all(dir);
}

}  // namespace
