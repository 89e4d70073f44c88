// Files written by tools we did not write (ImageMagick, netpbm, OpenImageIO) read pixel for
// pixel as those tools read them, and files we write read back by them. The pictures are made
// at test time; a missing tool fails the test (scripts/deps/imageio.txt installs them).
#include "imageio/imageio.h"
#include "imageio/testimages.h"

#include "testsupport/testsupport.h"

#include <gtest/gtest.h>

#include <cctype>
#include <cmath>
#include <fcntl.h>
#include <spawn.h>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

extern char** environ;

using testimages::Frame;
using testimages::Pattern;
using testimages::Picture;
using testsupport::TempDir;

namespace {

const char* const kConvert = "/usr/bin/convert";
const char* const kOiio = "/usr/bin/oiiotool";
const char* const kPnmtosgi = "/usr/bin/pnmtosgi";
const char* const kSgitopnm = "/usr/bin/sgitopnm";
const char* const kTiffinfo = "/usr/bin/tiffinfo";

// Runs a tool with an argument vector; its standard output goes to stdoutFile when given.
int RunTool(const std::vector<std::string>& argv, const std::string& stdoutFile = "") {
    if (access(argv[0].c_str(), X_OK) != 0) {
        ADD_FAILURE() << argv[0] << " is not installed (scripts/install-deps)";
        return -1;
    }
    if (stdoutFile.empty()) {
        std::string out;
        int r = testsupport::RunProgram(argv, &out);
        if (r != 0) ADD_FAILURE() << argv[0] << " failed: " << out;
        return r;
    }
    std::vector<char*> args;
    for (const auto& a : argv)
        args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    posix_spawn_file_actions_t fa;
    posix_spawn_file_actions_init(&fa);
    posix_spawn_file_actions_addopen(&fa, 1, stdoutFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                     0644);
    posix_spawn_file_actions_addopen(&fa, 2, "/dev/null", O_WRONLY, 0);
    pid_t pid;
    int r = posix_spawn(&pid, args[0], &fa, nullptr, args.data(), environ);
    posix_spawn_file_actions_destroy(&fa);
    if (r != 0) return -1;
    int status = 0;
    waitpid(pid, &status, 0);
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) ADD_FAILURE() << argv[0] << " failed";
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// How a sample of ours compares with the tool's reference.
enum class Scale {
    Same8,  // 8-bit frame against an 8-bit reference
    Same16, // 12-bit frame word against a 16-bit reference
    Ten,    // 12-bit frame against a 16-bit reference of 10-bit data
};

// Reads file with our library into a frame and compares it with the reference picture.
void ExpectSamePicture(const std::string& file, int type, const Picture& ref, Scale scale,
                       int channels) {
    SCOPED_TRACE(file);
    int t = -1, w, h, c, m, o;
    ASSERT_EQ(IM_InfoGet(file.c_str(), &t, &w, &h, &c, &m, &o, 0), 0);
    EXPECT_EQ(t, type);
    ASSERT_EQ(w, ref.width);
    ASSERT_EQ(h, ref.height);
    Frame f(w, h, scale == Scale::Same8 ? 8 : 12, -1);
    ASSERT_EQ(IM_Read(file.c_str(), type, &f.rec, 0, 0), 0)
        << IM_ErrorStr(IM_Read(file.c_str(), type, &f.rec, 0, 0));
    ASSERT_EQ(IM_NumChans(f.rec.channels), channels);
    ASSERT_GE(ref.channels, channels == 4 ? 4 : channels == 3 ? 3 : 1);
    int bad = 0;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            for (int k = 0; k < channels; ++k) {
                unsigned want = ref.at(x, y, k), got = f.get(x, h - 1 - y, k);
                if (scale == Scale::Ten) {
                    want = unsigned(std::lround(want * 1023.0 / 65535.0));
                    got >>= 6;
                }
                if (got != want && bad++ < 4)
                    ADD_FAILURE() << "pixel " << x << "," << y << " channel " << k << ": ours "
                                  << got << ", tool " << want;
            }
}

Picture ReadRef(const std::string& file) {
    Picture p;
    EXPECT_TRUE(testimages::ReadPnm(file, &p)) << file;
    return p;
}

// OpenImageIO's reading of a file: the stored samples, with the picture outside the data window
// filled with black. Its PNM writer is not trusted at 16 bits and writes no alpha, so the
// channels go out as TIFF files (colour and alpha apart, so that nothing multiplies or divides
// by alpha) that ImageMagick turns into PAM files. OiioReadArgs gives the arguments that read
// the file and write those TIFF files, to be appended to an oiiotool command (one start of
// oiiotool costs about a second); OiioCollected reads them back.
std::vector<std::string> OiioReadArgs(const std::string& file, int channels, bool wide) {
    std::vector<std::string> a{"-i",           file, "--croptofull",
                               "--autoorient", "-d", wide ? "uint16" : "uint8"};
    if (channels == 4) {
        a.insert(a.end(), {"--dup", "--ch", "R,G,B", "-o", file + ".colour.tif", "--pop", "--ch",
                           "A", "-o", file + ".alpha.tif"});
    } else {
        a.insert(a.end(), {"--ch", channels == 1 ? "0" : "R,G,B", "-o", file + ".colour.tif"});
    }
    return a;
}

Picture OiioCollected(const std::string& file, int channels, bool wide) {
    auto part = [&](const std::string& name) {
        std::string pam = file + name + ".pam";
        EXPECT_EQ(RunTool({kConvert, file + name + ".tif", "-depth", wide ? "16" : "8", pam}), 0);
        return ReadRef(pam);
    };
    Picture p = part(".colour");
    if (channels != 4) return p;
    Picture alpha = part(".alpha");
    Picture rgba{p.width, p.height, 4, p.maxval, {}};
    for (size_t i = 0; i < size_t(p.width) * size_t(p.height); ++i) {
        for (size_t c = 0; c < 3; ++c)
            rgba.samples.push_back(p.samples[i * 3 + c]);
        rgba.samples.push_back(alpha.samples[i * size_t(alpha.channels)]);
    }
    return rgba;
}

// The source pictures, made on demand in a test's own directory.
struct Sources {
    TempDir dir;
    Picture prgb8 = Pattern(61, 37, 3, 255, 3), prgb16 = Pattern(61, 37, 3, 65535, 4),
            pgrey8 = Pattern(61, 37, 1, 255, 5), prgba8 = Pattern(61, 37, 4, 255, 6);
    std::string path(const std::string& name) const { return (dir / name).string(); }
    // "rgb8", "rgb16", "grey8", "rgba8" as PNM files; "rgba8.tif", "rgb16.tif" for OpenImageIO,
    // which reads no PAM and no 16-bit PNM reliably.
    std::string file(const std::string& key) {
        std::string f = path(key + (key.find('.') == std::string::npos ? ".pnm" : ""));
        if (std::filesystem::exists(f)) return f;
        if (key == "rgba8.tif" || key == "rgb16.tif") {
            RunTool({kConvert, file(key.substr(0, key.size() - 4)), f});
        } else {
            testimages::WritePnm(f, key == "rgb8"    ? prgb8
                                    : key == "rgb16" ? prgb16
                                    : key == "grey8" ? pgrey8
                                                     : prgba8);
        }
        return f;
    }
};

struct ToolCase {
    const char* name;   // the file the tool writes
    const char* source; // key of Sources::file
    std::vector<std::string> options;
    int type, channels;
    bool wide;
};
std::string CaseName(const testing::TestParamInfo<ToolCase>& i) {
    std::string n = i.param.name;
    for (char& ch : n)
        if (!isalnum(static_cast<unsigned char>(ch))) ch = '_';
    return n;
}

const ToolCase kImageMagick[] = {
    {"v.sgi", "rgb8", {"-compress", "None"}, IM_FILE_SGI, 3, false},
    {"r.sgi", "rgb8", {"-compress", "RLE"}, IM_FILE_SGI, 3, false},
    {"ra.sgi", "rgba8", {"-compress", "RLE"}, IM_FILE_SGI, 4, false},
    {"n.tif", "rgb8", {"-compress", "None"}, IM_FILE_TIFF, 3, false},
    {"p.tif", "rgb8", {"-compress", "RLE"}, IM_FILE_TIFF, 3, false},
    {"l.tif", "rgba8", {"-compress", "LZW"}, IM_FILE_TIFF, 4, false},
    {"g.tif", "grey8", {"-compress", "LZW"}, IM_FILE_TIFF, 1, false},
    {"o4.tif", "rgb8", {"-orient", "BottomLeft", "-compress", "None"}, IM_FILE_TIFF, 3, false},
    {"t2.tga", "rgb8", {}, IM_FILE_TARGA, 3, false},
    {"t2top.tga", "rgb8", {"-orient", "TopLeft"}, IM_FILE_TARGA, 3, false},
    {"t3.tga", "grey8", {}, IM_FILE_TARGA, 1, false},
    {"t10.tga", "rgb8", {"-compress", "RLE"}, IM_FILE_TARGA, 3, false},
    {"t32.tga", "rgba8", {}, IM_FILE_TARGA, 4, false},
    {"t32top.tga", "rgba8", {"-orient", "TopLeft", "-compress", "RLE"}, IM_FILE_TARGA, 4, false},
    {"f.cin", "rgb16", {"-set", "colorspace", "Log", "-depth", "10"}, IM_FILE_CINEON, 3, true},
};

const ToolCase kOpenImageIO[] = {
    {"o.rla", "rgb8", {}, IM_FILE_WAVEFRONT, 3, false},
    {"o16.rla", "rgb16.tif", {"-d", "uint16"}, IM_FILE_WAVEFRONT, 3, true},
    {"oa.rla", "rgba8.tif", {}, IM_FILE_WAVEFRONT, 4, false},
    // Active windows narrower than the picture. (OpenImageIO places the rows of a window lower
    // than the picture by its own rule, so the rows stay whole here; rows outside an active
    // window are covered by the driver tests.)
    {"crop.rla", "rgb8", {"--crop", "40x37+5+0"}, IM_FILE_WAVEFRONT, 3, false},
    {"crop16.rla",
     "rgb16.tif",
     {"--crop", "30x37+20+0", "-d", "uint16"},
     IM_FILE_WAVEFRONT,
     3,
     true},
    {"o.sgi", "rgb8", {}, IM_FILE_SGI, 3, false},
    {"o.tga", "rgba8.tif", {}, IM_FILE_TARGA, 4, false},
    {"o.tif", "rgb8", {}, IM_FILE_TIFF, 3, false},
};

} // namespace

class ReadsImageMagick : public testing::TestWithParam<ToolCase> {};
TEST_P(ReadsImageMagick, PixelForPixel) {
    const ToolCase& k = GetParam();
    Sources s;
    std::vector<std::string> argv{kConvert, s.file(k.source)};
    argv.insert(argv.end(), k.options.begin(), k.options.end());
    argv.push_back(s.path(k.name));
    ASSERT_EQ(RunTool(argv), 0);
    // The reference is ImageMagick's own reading of its file, turned upright; Cineon samples as
    // stored (without "-set colorspace sRGB" it turns the logarithmic samples of some files
    // linear).
    std::string ref = s.path(std::string(k.name) + ".pam");
    if (k.type == IM_FILE_CINEON)
        ASSERT_EQ(
            RunTool({kConvert, s.path(k.name), "-set", "colorspace", "sRGB", "-depth", "16", ref}),
            0);
    else
        ASSERT_EQ(RunTool({kConvert, s.path(k.name), "-auto-orient", "-depth", "8", ref}), 0);
    ExpectSamePicture(s.path(k.name), k.type, ReadRef(ref),
                      k.type == IM_FILE_CINEON ? Scale::Ten : Scale::Same8, k.channels);
}
INSTANTIATE_TEST_SUITE_P(Peers, ReadsImageMagick, testing::ValuesIn(kImageMagick), CaseName);

class ReadsOpenImageIO : public testing::TestWithParam<ToolCase> {};
TEST_P(ReadsOpenImageIO, PixelForPixel) {
    const ToolCase& k = GetParam();
    Sources s;
    std::vector<std::string> argv{kOiio, "--no-autopremult", s.file(k.source)};
    argv.insert(argv.end(), k.options.begin(), k.options.end());
    argv.push_back("-o");
    argv.push_back(s.path(k.name));
    auto read = OiioReadArgs(s.path(k.name), k.channels, k.wide);
    argv.insert(argv.end(), read.begin(), read.end());
    ASSERT_EQ(RunTool(argv), 0);
    ExpectSamePicture(s.path(k.name), k.type, OiioCollected(s.path(k.name), k.channels, k.wide),
                      k.wide ? Scale::Same16 : Scale::Same8, k.channels);
}
INSTANTIATE_TEST_SUITE_P(Peers, ReadsOpenImageIO, testing::ValuesIn(kOpenImageIO), CaseName);

TEST(Peers, ReadsNetpbmSixteenBitRunLength) {
    Sources s;
    std::string sgi = s.path("n16.sgi");
    ASSERT_EQ(RunTool({kPnmtosgi, "-rle", s.file("rgb16")}, sgi), 0);
    ASSERT_EQ(RunTool({kSgitopnm, sgi}, s.path("n16.ppm")), 0);
    ExpectSamePicture(sgi, IM_FILE_SGI, ReadRef(s.path("n16.ppm")), Scale::Same16, 3);
    ExpectSamePicture(sgi, IM_FILE_SGI, s.prgb16, Scale::Same16, 3);
}

struct WriteCase {
    const char* name;
    int type, channels, compress, fileBits;
    bool oiio; // read back by OpenImageIO, else by ImageMagick
};
std::string WriteCaseName(const testing::TestParamInfo<WriteCase>& i) {
    std::string n = i.param.name;
    for (char& ch : n)
        if (!isalnum(static_cast<unsigned char>(ch))) ch = '_';
    return n;
}
const WriteCase kWrites[] = {
    {"w.sgi", IM_FILE_SGI, 1, 0, 8, false},         {"wr.sgi", IM_FILE_SGI, 2, 1, 8, false},
    {"w16.sgi", IM_FILE_SGI, 1, 1, 16, false},      {"w.tif", IM_FILE_TIFF, 1, 0, 8, false},
    {"wp.tif", IM_FILE_TIFF, 0, 1, 8, false},       {"wl.tif", IM_FILE_TIFF, 2, 2, 8, false},
    {"w.tga", IM_FILE_TARGA, 1, 0, 8, true},        {"wa.tga", IM_FILE_TARGA, 2, 0, 8, false},
    {"wg.tga", IM_FILE_TARGA, 0, 0, 8, false},      {"w.cin", IM_FILE_CINEON, 1, 0, 10, false},
    {"w.pic", IM_FILE_SOFTIMAGE, 1, 1, 8, true},    {"wa.pic", IM_FILE_SOFTIMAGE, 2, 1, 8, true},
    {"w.rla", IM_FILE_WAVEFRONT, 1, 1, 8, true},    {"wa.rla", IM_FILE_WAVEFRONT, 2, 1, 8, true},
    {"w16.rla", IM_FILE_WAVEFRONT, 1, 1, 16, true},
};

class ToolsRead : public testing::TestWithParam<WriteCase> {};
TEST_P(ToolsRead, FilesWeWrite) {
    const WriteCase& k = GetParam();
    Sources s;
    int n = IM_NumChans(k.channels);
    const bool wide = k.fileBits == 16;
    const Picture& src = wide ? s.prgb16 : n == 4 ? s.prgba8 : n == 1 ? s.pgrey8 : s.prgb8;
    Frame f(src.width, src.height, wide ? 12 : 8, k.channels);
    f.put(src);
    f.rec.compress = k.compress;
    f.rec.fileBits = k.fileBits;
    std::string file = s.path(k.name);
    ASSERT_EQ(IM_Write(file.c_str(), k.type, &f.rec), 0);
    Picture got;
    if (k.oiio) {
        std::vector<std::string> argv{kOiio, "--no-autopremult"};
        auto read = OiioReadArgs(file, n, wide);
        argv.insert(argv.end(), read.begin(), read.end());
        ASSERT_EQ(RunTool(argv), 0);
        got = OiioCollected(file, n, wide);
    } else {
        std::string ref = file + ".pam";
        std::vector<std::string> argv{
            kConvert, file, "-auto-orient", "-depth", k.fileBits > 8 ? "16" : "8", ref};
        if (k.type == IM_FILE_CINEON)
            argv = {kConvert, file, "-set", "colorspace", "sRGB", "-depth", "16", ref};
        ASSERT_EQ(RunTool(argv), 0);
        got = ReadRef(ref);
    }
    ASSERT_EQ(got.width, src.width);
    ASSERT_EQ(got.height, src.height);
    ASSERT_GE(got.channels, n);
    int bad = 0;
    for (int y = 0; y < src.height; ++y)
        for (int x = 0; x < src.width; ++x)
            for (int c = 0; c < n; ++c) {
                unsigned want = src.at(x, y, c), have = got.at(x, y, c);
                if (k.fileBits == 10) {
                    want *= 4; // an 8-bit frame is written as its value x 4
                    have = unsigned(std::lround(have * 1023.0 / 65535.0));
                }
                if (have != want && bad++ < 4)
                    ADD_FAILURE() << "pixel " << x << "," << y << " channel " << c << ": tool "
                                  << have << ", ours " << want;
            }
    if (k.type == IM_FILE_TIFF && k.compress == 2) {
        // The tags we write, as tiffinfo lists them.
        std::string listing;
        ASSERT_EQ(testsupport::RunProgram({kTiffinfo, file}, &listing), 0);
        EXPECT_NE(listing.find("Orientation: row 0 bottom, col 0 lhs"), std::string::npos)
            << listing;
        EXPECT_NE(listing.find("Rows/Strip: 1"), std::string::npos);
        EXPECT_NE(listing.find("LZW"), std::string::npos);
        EXPECT_NE(listing.find("Samples/Pixel: 4"), std::string::npos);
    }
}
INSTANTIATE_TEST_SUITE_P(Peers, ToolsRead, testing::ValuesIn(kWrites), WriteCaseName);
