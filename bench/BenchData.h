// The data every benchmark case reads: photo-like JPEGs and BMPs of the
// usual camera sizes and folders of many empty picture files, generated into
// a temporary folder at the start of a run and removed at its end.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

struct TBenchData {
  std::string Root;  // the temporary folder
  std::string Jpeg2, Jpeg12, Jpeg24, Jpeg24Progressive;
  std::string Bmp2, Bmp24;
  std::string Folder1k, Folder10k, Folder100k;
  std::string Tree100k;    // 100,000 files in 2,000 folders, two levels deep
  std::string ShowFolder;  // the 24 MP JPEGs the memory show cycles through
  std::string EmptyFolder;
};

// A photo-like RGB picture, 3 bytes a pixel, rows top down: smooth light and
// colour gradients, a fine texture and sensor-like noise, so a JPEG of it
// has the entropy of a real photo rather than of a flat test card.
std::vector<uint8_t> MakePhotoRgb(int32_t width, int32_t height, uint32_t seed);

void WriteJpegFile(const std::string& path, const std::vector<uint8_t>& rgb, int32_t width,
                   int32_t height, int quality, bool progressive);
void WriteBmp24File(const std::string& path, const std::vector<uint8_t>& rgb, int32_t width,
                    int32_t height);
// count empty files with mixed-case .jpg / .bmp names, in a shuffled order.
void MakeNameFolder(const std::string& folder, int count);
// folders folders of filesPerFolder such files: a tree of top folders (years)
// holding the rest (events), as photo collections are kept.
void MakeNameTree(const std::string& root, int folders, int filesPerFolder);

// Makes everything under a fresh folder in $TMPDIR (or /tmp); prints progress.
TBenchData GenerateBenchData();
void RemoveBenchData(const TBenchData& data);
