/*
 * Makes a test its own folder by drawing random names until one is new, giving up after 100 tries.
 */
#include "support/TestFolders.h"

#include <filesystem>
#include <random>

std::string MakeTestFolder(const std::string& prefix) {
  std::error_code ec;
  const std::filesystem::path base = std::filesystem::temp_directory_path(ec);
  if (ec) return std::string();
  std::random_device device;
  std::mt19937_64 draw((uint64_t{device()} << 32) ^ device());
  for (int tries = 0; tries < 100; ++tries) {
    const std::filesystem::path dir = base / (prefix + "-" + std::to_string(draw() % 1000000000));
    // False when the name is taken, so an existing folder is never handed out.
    if (std::filesystem::create_directory(dir, ec)) return Utf8Of(dir);
  }
  return std::string();
}
