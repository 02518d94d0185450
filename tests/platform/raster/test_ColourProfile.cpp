// Colour conversion as the show loads pictures: every container that carries
// a profile, with the profile that swaps red and green (a conversion left out
// or done backwards is plain to see) and a wide-gamut one, against
// ImageMagick's conversion of the same pixels through lcms, within a colour
// difference (CIEDE2000) of 2. Profiles come from the ones Debian ships.
#include <gtest/gtest.h>
#include <lcms2.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "platform/os/Errors.h"
#include "platform/raster/ColourProfile.h"
#include "platform/raster/PictureLoader.h"
#include "support/PhotoTools.h"

namespace {

const std::string kIcc = "/usr/share/color/icc/colord/";
const std::string kSwapped = kIcc + "SwappedRedAndGreen.icc";
const std::string kProPhoto = kIcc + "ProPhotoRGB.icc";
const std::string kSrgb = kIcc + "sRGB.icc";
const std::string kAdobe = "/usr/share/color/icc/compatibleWithAdobeRGB1998.icc";

constexpr int kW = 48, kH = 32;

// Saturated and pale colours, dark and light, so that gamut and curves show.
void WriteGrid(const std::string& path) {
  std::ofstream out(path, std::ios::binary);
  out << "P6\n" << kW << " " << kH << "\n255\n";
  for (int y = 0; y < kH; ++y)
    for (int x = 0; x < kW; ++x) {
      const int cell = (x / 6) + (y / 8) * 8;
      const unsigned char rgb[3] = {static_cast<unsigned char>((cell * 37 + x * 3) % 256),
                                    static_cast<unsigned char>((cell * 91 + y * 5) % 256),
                                    static_cast<unsigned char>((cell * 53 + 255 - x * 4) % 256)};
      out.write(reinterpret_cast<const char*>(rgb), 3);
    }
}

// The largest CIEDE2000 difference between a bitmap and sRGB bytes.
double WorstDeltaE(const TBitmap& b, const std::vector<uint8_t>& rgb) {
  const size_t n = static_cast<size_t>(b.Width()) * static_cast<size_t>(b.Height());
  if (rgb.size() != n * 3) return 1e9;
  cmsHPROFILE srgb = cmsCreate_sRGBProfile();
  cmsHPROFILE lab = cmsCreateLab4Profile(nullptr);
  cmsHTRANSFORM toLab = cmsCreateTransform(srgb, TYPE_RGB_8, lab, TYPE_Lab_DBL,
                                           INTENT_RELATIVE_COLORIMETRIC, cmsFLAGS_NOCACHE);
  double worst = 0;
  for (size_t i = 0; i < n; ++i) {
    const TPixel p = b.Bits()[i];
    const uint8_t got[3] = {static_cast<uint8_t>(p >> 16), static_cast<uint8_t>(p >> 8),
                            static_cast<uint8_t>(p)};
    cmsCIELab a, e;
    cmsDoTransform(toLab, got, &a, 1);
    cmsDoTransform(toLab, &rgb[i * 3], &e, 1);
    worst = std::max(worst, cmsCIE2000DeltaE(&a, &e, 1, 1, 1));
  }
  cmsDeleteTransform(toLab);
  cmsCloseProfile(lab);
  cmsCloseProfile(srgb);
  return worst;
}

TBitmap Load(const std::string& file, bool profiles) {
  TBitmap picture, spare;
  TShowLoadOptions options;
  options.ColourProfiles = profiles;
  LoadShowPicture(file, options, picture, spare);
  return picture;
}

// ImageMagick's conversion of `file` (whose embedded profile it reads) to the
// `to` profile, as RGB bytes.
std::vector<uint8_t> Converted(const std::string& file, const std::string& to) {
  const std::string raw = file + ".conv.rgb";
  if (!photo::Sh("convert '" + file + "' -profile '" + to + "' -depth 8 rgb:'" + raw + "'"))
    return {};
  return photo::ReadAll(raw);
}

std::string Expand(std::string s, const std::string& in, const std::string& out,
                   const std::string& icc, const std::string& ref) {
  for (auto [key, value] : {std::pair<std::string, std::string>{"$IN", in},
                            {"$OUT", out},
                            {"$ICC", icc},
                            {"$REF", ref}}) {
    for (size_t at; (at = s.find(key)) != std::string::npos;)
      s.replace(at, key.size(), "'" + value + "'");
  }
  return s;
}

struct ContainerCase {
  const char* name;
  const char* file;
  // Writes $OUT with the profile $ICC embedded; $IN is the grid as PNG with
  // that profile assigned (not converted).
  const char* make;
  // For what ImageMagick cannot read with its profile: the format's own
  // tool decodes $OUT to $REF, a PNG with the profile, which ImageMagick
  // converts.
  const char* decode;
};

const ContainerCase kContainers[] = {
    {"jpeg_app2", "a.jpg", "convert $IN -quality 100 -sampling-factor 1x1 $OUT", ""},
    {"png_iccp", "a.png", "cp $IN $OUT", ""},
    {"webp_iccp", "a.webp", "convert $IN -define webp:lossless=true $OUT", ""},
    {"tiff", "a.tif", "convert $IN -compress zip $OUT", ""},
    {"heic_prof", "a.heic", "heif-enc -L -p chroma=444 --matrix_coefficients=0 $IN -o $OUT",
     "heif-convert $OUT $REF"},
    {"avif_prof", "a.avif", "avifenc -l --icc $ICC $IN $OUT", "avifdec $OUT $REF"},
};

void PrintTo(const ContainerCase& c, std::ostream* os) { *os << c.name; }

class ColourContainers : public ::testing::TestWithParam<ContainerCase> {};

TEST_P(ColourContainers, ConvertAsLcmsDoesAndShowStoredValuesWhenOff) {
  const ContainerCase& c = GetParam();
  photo::TempDir dir;
  WriteGrid(dir / "grid.ppm");
  for (const std::string& icc : {kSwapped, kProPhoto}) {
    SCOPED_TRACE(icc);
    const std::string in = dir / "in.png", out = dir / c.file;
    ASSERT_TRUE(
        photo::Sh("convert '" + (dir / "grid.ppm") + "' -profile '" + icc + "' '" + in + "'"));
    const std::string decoded = *c.decode ? dir / "ref.png" : out;
    ASSERT_TRUE(photo::Sh(Expand(c.make, in, out, icc, decoded)));
    if (*c.decode) {
      ASSERT_TRUE(photo::Sh(Expand(c.decode, in, out, icc, decoded)));
    }
    try {
      // The profile is what changes the colours: the file's pixels decoded
      // without it are the grid's (within what a lossy container changes).
      const std::vector<uint8_t> stored = photo::ReferenceRgb(dir / "grid.ppm", "#000000");
      EXPECT_LE(WorstDeltaE(Load(out, false), stored), 2.0);
      EXPECT_LE(WorstDeltaE(Load(out, true), Converted(decoded, kSrgb)), 2.0);
      // Far from the stored values: the swap and the wide gamut are no
      // small corrections.
      EXPECT_GT(WorstDeltaE(Load(out, true), stored), 10.0);
    } catch (const EKorvani& e) {
      FAIL() << e.what();
    }
  }
}

INSTANTIATE_TEST_SUITE_P(All, ColourContainers, ::testing::ValuesIn(kContainers),
                         [](const auto& param) { return std::string(param.param.name); });

std::vector<uint8_t> ProfileBytes(cmsHPROFILE p) {
  cmsUInt32Number n = 0;
  cmsSaveProfileToMem(p, nullptr, &n);
  std::vector<uint8_t> bytes(n);
  cmsSaveProfileToMem(p, bytes.data(), &n);
  cmsCloseProfile(p);
  return bytes;
}

void WriteFile(const std::string& path, const std::vector<uint8_t>& bytes) {
  std::ofstream(path, std::ios::binary)
      .write(reinterpret_cast<const char*>(bytes.data()),
             static_cast<std::streamsize>(bytes.size()));
}

// HEIF and AVIF may name their space by code points instead: Display P3
// (primaries 12, the sRGB curve) converts as a Display P3 profile does; code
// points of sRGB itself leave the stored values.
TEST(ColourNclx, CodePointsConvertAsTheProfileTheyName) {
  photo::TempDir dir;
  WriteGrid(dir / "grid.ppm");
  ASSERT_TRUE(photo::Sh("convert '" + (dir / "grid.ppm") + "' '" + (dir / "grid.png") + "'"));
  const cmsCIExyY d65{0.3127, 0.3290, 1.0};
  const cmsCIExyYTRIPLE p3{{0.680, 0.320, 1.0}, {0.265, 0.690, 1.0}, {0.150, 0.060, 1.0}};
  const double srgbCurve[5] = {2.4, 1 / 1.055, 0.055 / 1.055, 1 / 12.92, 0.04045};
  cmsToneCurve* curve = cmsBuildParametricToneCurve(nullptr, 4, srgbCurve);
  cmsToneCurve* curves[3] = {curve, curve, curve};
  WriteFile(dir / "p3.icc", ProfileBytes(cmsCreateRGBProfile(&d65, &p3, curves)));
  cmsFreeToneCurve(curve);
  ASSERT_TRUE(photo::Sh("convert '" + (dir / "grid.png") + "' -profile '" + (dir / "p3.icc") +
                        "' '" + (dir / "p3.png") + "'"));
  const std::vector<uint8_t> stored = photo::ReferenceRgb(dir / "grid.ppm", "#000000");
  const struct {
    const char* cicp;
    std::vector<uint8_t> expected;
  } kCases[] = {
      {"12/13/0", Converted(dir / "p3.png", kSrgb)},
      {"1/13/0", stored},
      {"2/2/0", stored},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.cicp);
    const std::string avif = dir / "n.avif";
    ASSERT_TRUE(photo::Sh("avifenc -l --cicp " + std::string(c.cicp) + " '" + (dir / "grid.png") +
                          "' '" + avif + "'"));
    EXPECT_LE(WorstDeltaE(Load(avif, true), c.expected), 2.0);
  }
}

// An APP2 segment holding part `seq` of `count` of a profile.
std::vector<uint8_t> IccSegment(uint8_t seq, uint8_t count, const uint8_t* body, size_t n) {
  std::string s("\xFF\xE2\0\0ICC_PROFILE\0", 16);
  s += static_cast<char>(seq);
  s += static_cast<char>(count);
  s.append(reinterpret_cast<const char*>(body), n);
  const size_t length = s.size() - 2;
  s[2] = static_cast<char>(length >> 8);
  s[3] = static_cast<char>(length & 0xFF);
  return std::vector<uint8_t>(s.begin(), s.end());
}

// A profile lcms cannot use shows the stored values and raises nothing:
// bytes that are no profile, a profile cut short, a profile of another
// colour model (CMYK on RGB pixels).
TEST(ColourBroken, ShowsTheStoredValuesWithoutAWord) {
  photo::TempDir dir;
  WriteGrid(dir / "grid.ppm");
  ASSERT_TRUE(
      photo::Sh("convert '" + (dir / "grid.ppm") + "' -quality 95 '" + (dir / "plain.jpg") + "'"));
  const std::vector<uint8_t> plain = photo::ReadAll(dir / "plain.jpg");
  std::vector<uint8_t> cut = photo::ReadAll(kProPhoto);
  cut.resize(300);  // the header and the tag table, without the tags
  std::vector<uint8_t> garbage(600);
  for (size_t i = 0; i < garbage.size(); ++i) garbage[i] = static_cast<uint8_t>(i * 7 + 3);
  std::vector<uint8_t> lab = ProfileBytes(cmsCreateLab4Profile(nullptr));
  const TBitmap expected = Load(dir / "plain.jpg", false);
  for (const std::vector<uint8_t>* icc : {&garbage, &cut, &lab}) {
    // One APP2 segment right after the start of image.
    const size_t room = std::min<size_t>(icc->size(), 65000);
    const std::vector<uint8_t> segment = IccSegment(1, 1, icc->data(), room);
    std::vector<uint8_t> file(plain.begin(), plain.begin() + 2);
    file.insert(file.end(), segment.begin(), segment.end());
    file.insert(file.end(), plain.begin() + 2, plain.end());
    ASSERT_EQ(FindJpegIccProfile(file.data(), file.size()).size(), room);
    WriteFile(dir / "broken.jpg", file);
    TBitmap got;
    ASSERT_NO_THROW(got = Load(dir / "broken.jpg", true));
    ASSERT_EQ(got.Width(), expected.Width());
    EXPECT_EQ(std::memcmp(got.Bits(), expected.Bits(), size_t{kW} * kH * 4), 0);
  }
}

// A profile too large for one segment is spread over several, numbered from
// 1; they are joined in their numbers' order, whatever the file's order.
TEST(ColourJpegSegments, JoinedByTheirNumbers) {
  auto segment = [](uint8_t seq, uint8_t count, std::vector<uint8_t> body) {
    return IccSegment(seq, count, body.data(), body.size());
  };
  using Bytes = std::vector<uint8_t>;
  const struct {
    const char* name;
    std::vector<Bytes> segments;
    Bytes expected;
  } kCases[] = {
      {"one", {segment(1, 1, {1, 2, 3})}, {1, 2, 3}},
      {"two in reverse", {segment(2, 2, {3, 4}), segment(1, 2, {1, 2})}, {1, 2, 3, 4}},
      {"a part missing", {segment(1, 3, {1}), segment(3, 3, {3})}, {}},
      {"a number twice", {segment(1, 2, {1}), segment(1, 2, {1})}, {}},
      {"counts disagree", {segment(1, 2, {1}), segment(2, 3, {2})}, {}},
      {"number zero", {segment(0, 1, {1})}, {}},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    Bytes file = {0xFF, 0xD8};
    for (const Bytes& s : c.segments) file.insert(file.end(), s.begin(), s.end());
    for (uint8_t b : {0xFF, 0xDA, 0x00, 0x02}) file.push_back(b);
    EXPECT_EQ(FindJpegIccProfile(file.data(), file.size()), c.expected);
  }
}

// With the display's profile set, pictures convert to it: a tagged one from
// its own profile, an untagged one from sRGB. An unusable display profile
// counts as sRGB.
TEST(ColourDisplay, ConvertsToTheDisplaysProfile) {
  photo::TempDir dir;
  WriteGrid(dir / "grid.ppm");
  ASSERT_TRUE(photo::Sh("convert '" + (dir / "grid.ppm") + "' '" + (dir / "plain.png") + "'"));
  ASSERT_TRUE(photo::Sh("convert '" + (dir / "grid.ppm") + "' -profile '" + kSrgb + "' '" +
                        (dir / "srgb.png") + "'"));
  ASSERT_TRUE(photo::Sh("convert '" + (dir / "grid.ppm") + "' -profile '" + kSwapped + "' '" +
                        (dir / "swapped.png") + "'"));
  // A picture converted before a change of display is known by the count.
  const uint32_t generation = DisplayColourGeneration();
  SetDisplayColourProfile(photo::ReadAll(kAdobe));
  SetDisplayColourProfile(photo::ReadAll(kAdobe));
  EXPECT_EQ(DisplayColourGeneration(), generation + 1);
  EXPECT_LE(WorstDeltaE(Load(dir / "plain.png", true), Converted(dir / "srgb.png", kAdobe)), 2.0);
  EXPECT_LE(WorstDeltaE(Load(dir / "swapped.png", true), Converted(dir / "swapped.png", kAdobe)),
            2.0);
  SetDisplayColourProfile({1, 2, 3});
  EXPECT_LE(WorstDeltaE(Load(dir / "swapped.png", true), Converted(dir / "swapped.png", kSrgb)),
            2.0);
  SetDisplayColourProfile({});
  const std::vector<uint8_t> stored = photo::ReferenceRgb(dir / "grid.ppm", "#000000");
  EXPECT_EQ(photo::MaxDifference(Load(dir / "plain.png", true), stored), 0);
}

// A file the formats' tools write: $OUT from $IN, with $ICC where named;
// where ImageMagick cannot read it, `decode` writes it as $REF, a PNG.
struct TMadeFile {
  const char* file;
  const char* make;
  const char* decode = "";
};

// Grey pictures with a grey profile convert through it, in every container
// that stores grey; the same profile on colour samples cannot be used and
// leaves the stored values.
TEST(ColourGrey, GreyProfilesConvertGreyPicturesAsLcmsDoes) {
  photo::TempDir dir;
  WriteGrid(dir / "grid.ppm");
  // Grey in linear light: every shade but black and white far from sRGB's.
  cmsToneCurve* linear = cmsBuildGamma(nullptr, 1.0);
  WriteFile(dir / "grey.icc", ProfileBytes(cmsCreateGrayProfile(cmsD50_xyY(), linear)));
  cmsFreeToneCurve(linear);
  const std::string greyIcc = dir / "grey.icc";
  ASSERT_TRUE(photo::Sh("convert '" + (dir / "grid.ppm") + "' -colorspace gray -type Grayscale '" +
                        (dir / "grey.png") + "'"));
  ASSERT_TRUE(photo::Sh("convert '" + (dir / "grey.png") + "' -profile '" + greyIcc + "' '" +
                        (dir / "in.png") + "'"));
  const TMadeFile kCases[] = {
      {"g.jpg", "convert $IN -type Grayscale -quality 100 $OUT"},
      {"g.png", "cp $IN $OUT"},
      {"g.tif", "convert $IN -type Grayscale -compress zip $OUT"},
  };
  const std::vector<uint8_t> stored = photo::ReferenceRgb(dir / "grey.png", "#000000");
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.file);
    const std::string out = dir / c.file;
    ASSERT_TRUE(photo::Sh(Expand(c.make, dir / "in.png", out, greyIcc, out)));
    EXPECT_LE(WorstDeltaE(Load(out, true), Converted(out, kSrgb)), 2.0);
    EXPECT_GT(WorstDeltaE(Load(out, true), stored), 10.0);
    EXPECT_LE(WorstDeltaE(Load(out, false), stored), 2.0);
  }
  // The grey profile put on a colour JPEG.
  ASSERT_TRUE(
      photo::Sh("convert '" + (dir / "grid.ppm") + "' -quality 95 '" + (dir / "plain.jpg") + "'"));
  const std::vector<uint8_t> plain = photo::ReadAll(dir / "plain.jpg");
  const std::vector<uint8_t> grey = photo::ReadAll(greyIcc);
  const std::vector<uint8_t> segment = IccSegment(1, 1, grey.data(), grey.size());
  std::vector<uint8_t> file(plain.begin(), plain.begin() + 2);
  file.insert(file.end(), segment.begin(), segment.end());
  file.insert(file.end(), plain.begin() + 2, plain.end());
  WriteFile(dir / "colour.jpg", file);
  const TBitmap expected = Load(dir / "plain.jpg", false);
  const TBitmap got = Load(dir / "colour.jpg", true);
  ASSERT_EQ(got.Width(), expected.Width());
  EXPECT_EQ(std::memcmp(got.Bits(), expected.Bits(), size_t{kW} * kH * 4), 0);
}

// A 16-bit picture (PNG, TIFF) or one of 10 or 12 bits (HEIF, AVIF) is
// converted before its samples are narrowed: a dark ramp
// in steps far below one 8-bit level, in a linear-light space, where each
// 8-bit level of the stored values is several levels of sRGB. Narrowed first,
// neighbouring shades would fall together and jump by those levels.
TEST(ColourDeep, SixteenBitSamplesConvertBeforeTheyAreNarrowed) {
  photo::TempDir dir;
  const cmsCIExyY d65{0.3127, 0.3290, 1.0};
  const cmsCIExyYTRIPLE rec709{{0.640, 0.330, 1.0}, {0.300, 0.600, 1.0}, {0.150, 0.060, 1.0}};
  cmsToneCurve* linear = cmsBuildGamma(nullptr, 1.0);
  cmsToneCurve* curves[3] = {linear, linear, linear};
  WriteFile(dir / "linear.icc", ProfileBytes(cmsCreateRGBProfile(&d65, &rec709, curves)));
  cmsFreeToneCurve(linear);
  constexpr int kRampW = 256, kRampH = 8;
  {
    std::ofstream out(dir / "ramp.ppm", std::ios::binary);
    out << "P6\n" << kRampW << " " << kRampH << "\n65535\n";
    for (int y = 0; y < kRampH; ++y)
      for (int x = 0; x < kRampW; ++x) {
        // 0 .. 1/64 of full scale: the first four 8-bit levels, in 256 steps.
        const int v[3] = {x * 4 + y, x * 4, x * 3 + 2 * y};
        for (int c : v) {
          const char be[2] = {static_cast<char>(c >> 8), static_cast<char>(c & 0xFF)};
          out.write(be, 2);
        }
      }
  }
  const TMadeFile kCases[] = {
      {"r.png", "convert $IN -profile $ICC -depth 16 $OUT"},
      {"ra.png", "convert $IN -profile $ICC -depth 16 -alpha on -channel A -fx 1 $OUT"},
      {"r.tif", "convert $IN -profile $ICC -depth 16 -compress zip $OUT"},
      {"ra.tif", "convert $IN -profile $ICC -depth 16 -alpha on -channel A -fx 1 $OUT"},
      {"r.avif", "convert $IN -profile $ICC -depth 16 $OUT.png && avifenc -l -d 12 $OUT.png $OUT",
       "avifdec -d 16 $OUT $REF"},
      {"ra.heic",
       "convert $IN -profile $ICC -depth 16 -alpha on -channel A -fx 1 $OUT.png && "
       "heif-enc -L -b 10 -p chroma=444 --matrix_coefficients=0 $OUT.png -o $OUT",
       "heif-convert $OUT $REF"},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.file);
    const std::string out = dir / c.file;
    const std::string ref = *c.decode ? dir / "ref.png" : out;
    ASSERT_TRUE(photo::Sh(Expand(c.make, dir / "ramp.ppm", out, dir / "linear.icc", ref)));
    if (*c.decode) {
      ASSERT_TRUE(photo::Sh(Expand(c.decode, dir / "ramp.ppm", out, dir / "linear.icc", ref)));
    }
    const std::vector<uint8_t> expected = Converted(ref, kSrgb);
    const TBitmap got = Load(out, true);
    ASSERT_EQ(got.Width(), kRampW);
    EXPECT_LE(photo::MaxDifference(got, expected), 1);
  }
}

}  // namespace
