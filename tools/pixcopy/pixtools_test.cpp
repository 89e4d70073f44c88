// pixcopy and pixinfo as a user runs them: one table of command lines with their exit status and
// messages, then the geometry of crops and fits checked in the files written, and headers that
// claim sizes no reader can load.
#include "imageio/imageio.h"
#include "imageio/testimages.h"

#include "base/outsidefiletest.h"

#include "testsupport/testsupport.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

using testimages::Frame;
using testsupport::BinDir;
using testsupport::ReadFile;
using testsupport::RunProgram;
using testsupport::TempDir;
using testsupport::WriteFile;

namespace {

// A 100 x 100 RGB picture: rows 0-24 and 75-99 (from the bottom) white, the middle grey 100.
void WriteBands(const std::string& file, int type, int compress) {
    Frame f(100, 100, 8, IM_CHAN_RGB);
    for (int y = 0; y < 100; ++y)
        for (int x = 0; x < 100; ++x)
            for (int c = 0; c < 3; ++c)
                f.set(x, y, c, y < 25 || y >= 75 ? 255 : 100);
    f.rec.compress = compress;
    ASSERT_EQ(IM_Write(file.c_str(), type, &f.rec), 0);
}

Frame ReadBack(const std::string& file, int bits = 8) {
    int type = -1, w = 0, h = 0, c, m, o;
    EXPECT_EQ(IM_InfoGet(file.c_str(), &type, &w, &h, &c, &m, &o, 0), 0) << file;
    Frame f(w, h, bits, IM_CHAN_RGBA);
    EXPECT_EQ(IM_Read(file.c_str(), type, &f.rec, 0, 0), 0);
    return f;
}

} // namespace

TEST(PixTools, CommandLines) {
    TempDir dir;
    const std::string pixcopy = (BinDir() / "pixcopy").string(),
                      pixinfo = (BinDir() / "pixinfo").string();
    const std::string in = (dir / "in.sgi").string(), out = (dir / "out").string();
    WriteBands(in, IM_FILE_SGI, 0);
    WriteFile(dir / "junk.img", std::string(600, 'j'));
    WriteFile(dir / "bad.lut", "LUT: 1 3\n1\n2\n3\n4\n");
    WriteFile(dir / "short.lut", "LUT: 2 256\n1\n");
    std::string sgi = ReadFile(in);
    WriteFile(dir / "cut.sgi", sgi.substr(0, sgi.size() * 2 / 3));
    const std::string J = (dir / "junk.img").string();

    const std::string usage =
        "usage:\n\tpixcopy\t[-f format] [-c chan] [-m compress] [-o x,y] [-s width,height]\n";
    struct Case {
        std::vector<std::string> args; // after the program
        int status;
        std::vector<std::string> says; // each must appear in the output
        bool pixinfo = false;
    } cases[] = {
        {{},
         1,
         {usage, "\tSupported formats (-f option):\n\tAlias\n", "\tWavefront\n\n",
          "\tCompression:            -m option:\n", "\tRunlength-encoded       rle\n",
          "\t-t\tuse 12 LSBs of 16 bit SGI files (default: use 12 MSBs)\n"}},
        {{in, out, "third"}, 1, {usage}},
        {{"-f", "jpeg", in, out}, 1, {"Error:  Missing or invalid -f file format.\n", usage}},
        {{"-c", "cmyk", in, out}, 1, {"Error:  Missing or invalid -c channel type.\n"}},
        {{"-m", "zip", in, out}, 1, {"Error:  Missing or invalid -m compression format.\n"}},
        {{"-o", "-1,0", in, out}, 1, {"Error:  invalid -o x,y offset.\n"}},
        {{"-s", "0,5", in, out}, 1, {"Error:  invalid -s width,height.\n"}},
        {{"-d", "5", in, out}, 1, {"Error:  invalid -d width,height.\n"}},
        {{"-b", "1,2,3", in, out},
         1,
         {"Error: Missing or invalid -b r,g,b,a background colour.\n"}},
        {{"-b", "256,0,0,0", in, out}, 1, {"Error: invalid -b r,g,b,a background colour.\n"}},
        {{"-i", "10", in, out},
         1,
         {"Error: Missing or invalid -i internal bit count,\n       Must be 8 or 12\n"}},
        {{"-e", "x", in, out}, 1, {"Error: Missing or invalid -e external bit count.\n"}},
        {{"-k", "squash", in, out}, 1, {"Error: Missing or invalid -k crop type.\n"}},
        {{"-q", "best", in, out}, 1, {"Error: Missing or invalid -q zoom quality.\n"}},
        {{"-Z", in, out}, 1, {usage}},
        {{"-s", "10,10", "-o", "95,0", in, out},
         1,
         {"Error: source region exceeds source image limits.\n"}},
        {{(dir / "none.sgi").string(), out},
         1,
         {"\"" + (dir / "none.sgi").string() + "\" does not seem to exist.\n"}},
        {{J, out}, 1, {"Cannot access input image file: File is not a recognized image format\n"}},
        {{"-l", (dir / "bad.lut").string(), in, out},
         1,
         {"Error:  Syntax error reading LUT file: line 5 in \"" + (dir / "bad.lut").string() +
          "\".\n"}},
        {{"-w", (dir / "short.lut").string(), in, out},
         1,
         {"Error:  Premature EOF reading LUT file: line 3 in"}},
        {{"-l", (dir / "no.lut").string(), in, out},
         1,
         {"Error:  Cannot open LUT file: \"" + (dir / "no.lut").string() + "\".\n"}},
        // A compression the output format cannot write: nothing is written, so it is a failure.
        {{"-m", "rle", "-f", "targa", in, out + ".tga"},
         1,
         {"Sorry, Runlength-encoded compression is not supported for Targa output file.\n"}},
        // A read that stopped early still writes what was read, and says so by its status.
        {{"-f", "tiff", (dir / "cut.sgi").string(), out + ".cut.tif"},
         2,
         {"Warning:  Error trying to read image: Error reading file.  Could not read line"}},
        {{"-b", "256,0,0,0", "-i", "12", "-f", "TIFF", "-m", "RLE", "-k", "FIT", "-q", "Coarse", in,
          out + ".tif"},
         0,
         {}},
        {{"-e", "12", "-f", "tiff", in, out + ".bits.tif"},
         1,
         {"Error trying to create image: Unsupported bits per sample\n"}},

        {{},
         1,
         {"usage:\n\tpixinfo [-f format] file\n",
          "\tIf no format is specified, all will be tried.\n",
          "\tSupported formats (-f option):\n"},
         true},
        {{"-f", "gif", in}, 1, {"usage:\n"}, true},
        {{in, in}, 1, {"usage:\n"}, true},
        {{in},
         0,
         {"\nFilename:\t" + in +
          "\nImage format:\tSgi\nWidth:\t\t100\nHeight:\t\t100\nChannels:\tRGB\n"
          "Compression:\tNone\nOrientation:\tbottom-to-top, left-to-right\n"},
         true},
        {{J}, 1, {pixinfo + ":  File is not a recognized image format\n"}, true},
        {{"-f", "SGI", J},
         1,
         {"Filename:\t" + J, pixinfo + ":  Cannot open file\nFile is not Sgi image format.\n"},
         true},
    };
    for (const auto& k : cases) {
        std::vector<std::string> argv{k.pixinfo ? pixinfo : pixcopy};
        argv.insert(argv.end(), k.args.begin(), k.args.end());
        std::string line;
        for (const auto& a : argv)
            line += a + " ";
        SCOPED_TRACE(line);
        std::string said;
        EXPECT_EQ(RunProgram(argv, &said), k.status) << said;
        for (const auto& s : k.says)
            EXPECT_NE(said.find(s), std::string::npos) << "missing: " << s << "\nin: " << said;
    }
    // The refused compression left no file; the short read left its partial picture.
    EXPECT_FALSE(std::filesystem::exists(out + ".tga"));
    EXPECT_TRUE(std::filesystem::exists(out + ".cut.tif"));
    EXPECT_FALSE(std::filesystem::exists(out + ".bits.tif"));
}

TEST(PixTools, CropFitAndFitAll) {
    TempDir dir;
    const std::string pixcopy = (BinDir() / "pixcopy").string();
    const std::string in = (dir / "in.sgi").string();
    WriteBands(in, IM_FILE_SGI, 1);
    auto run = [&](std::vector<std::string> args, const std::string& out) {
        args.insert(args.begin(), pixcopy);
        args.push_back(in);
        args.push_back(out);
        std::string said;
        EXPECT_EQ(RunProgram(args, &said), 0) << said;
    };
    // Fit into a wider frame: 50 background columns each side.
    std::string wide = (dir / "wide.sgi").string();
    run({"-k", "fit", "-d", "200,100", "-b", "7,8,9,0"}, wide);
    Frame f = ReadBack(wide);
    ASSERT_EQ(f.rec.width, 200);
    for (int y : {0, 50, 99}) {
        EXPECT_EQ(f.get(0, y, 0), 7u);
        EXPECT_EQ(f.get(49, y, 2), 9u);
        EXPECT_EQ(f.get(150, y, 1), 8u);
        EXPECT_EQ(f.get(100, y, 0), y == 50 ? 100u : 255u);
    }
    // Fit into a taller frame: 50 background rows at the top and the bottom.
    std::string tall = (dir / "tall.sgi").string();
    run({"-k", "fit", "-d", "100,200", "-b", "7,8,9,0", "-q", "medium"}, tall);
    f = ReadBack(tall);
    ASSERT_EQ(f.rec.height, 200);
    EXPECT_EQ(f.get(50, 0, 0), 7u);
    EXPECT_EQ(f.get(50, 49, 0), 7u);
    EXPECT_EQ(f.get(50, 199, 0), 7u);
    EXPECT_EQ(f.get(50, 100, 0), 100u);
    // Fill the frame: the source is trimmed to rows 25-74, so only the grey band remains.
    std::string all = (dir / "all.sgi").string();
    run({"-k", "fitall", "-d", "200,100", "-b", "7,8,9,0", "-q", "coarse"}, all);
    f = ReadBack(all);
    ASSERT_EQ(f.rec.width, 200);
    int off = 0;
    for (int y = 0; y < 100; ++y)
        for (int x = 0; x < 200; ++x)
            off += f.get(x, y, 0) != 100u;
    EXPECT_EQ(off, 0);
    // Crop into a larger frame centres the source; at 12 bits the background 4095 is 65520.
    std::string crop = (dir / "crop.sgi").string();
    run({"-d", "120,110", "-i", "12", "-e", "16", "-b", "4095,0,0,0"}, crop);
    f = ReadBack(crop, 12);
    ASSERT_EQ(f.rec.width, 120);
    EXPECT_EQ(f.get(9, 50, 0), 65520u);
    EXPECT_EQ(f.get(10, 50, 0), 100u * 257u);
    EXPECT_EQ(f.get(109, 50, 0), 100u * 257u);
    EXPECT_EQ(f.get(110, 50, 0), 65520u);
    EXPECT_EQ(f.get(50, 4, 0), 65520u);
    EXPECT_EQ(f.get(50, 5, 0), 255u * 257u);
}

// pixcopy on every processor writes what it writes on one: a table of jobs over the formats
// read in bands and written on the pool, and those that are not, each run pinned to one
// processor and free, the two files and exit statuses compared.
TEST(PixTools, EveryProcessorWritesWhatOneWrites) {
    if (access("/usr/bin/taskset", X_OK) != 0) GTEST_SKIP() << "no taskset";
    TempDir dir;
    const std::string pixcopy = (BinDir() / "pixcopy").string();
    auto picture = [&](const std::string& name, int type, int channels, int bits, int fileBits,
                       int compress) {
        Frame f(301, 257, bits, channels);
        f.put(testimages::Pattern(301, 257, IM_NumChans(channels), bits == 8 ? 255 : 65535,
                                  uint32_t(type + channels)));
        f.rec.compress = compress;
        f.rec.fileBits = fileBits;
        const std::string file = (dir / name).string();
        EXPECT_EQ(IM_Write(file.c_str(), type, &f.rec), 0) << name;
        return file;
    };
    const std::string tif8 = picture("rgb8.tif", IM_FILE_TIFF, IM_CHAN_RGB, 8, 0, 0),
                      tif16 = picture("rgb16.tif", IM_FILE_TIFF, IM_CHAN_RGB, 12, 16, 0),
                      rgba = picture("rgba.tif", IM_FILE_TIFF, IM_CHAN_RGBA, 8, 0, 0),
                      lzw = picture("lzw.tif", IM_FILE_TIFF, IM_CHAN_RGB, 8, 0, 2),
                      sgi16 = picture("rgba16.sgi", IM_FILE_SGI, IM_CHAN_RGBA, 12, 16, 0),
                      rle = picture("rle.sgi", IM_FILE_SGI, IM_CHAN_RGB, 8, 8, 1);
    // A tall picture, read in several chunks of rows while it is written.
    const std::string tall = [&] {
        Frame f(97, 700, 12, IM_CHAN_RGB);
        f.put(testimages::Pattern(97, 700, 3, 65535, 7));
        f.rec.fileBits = 16;
        const std::string file = (dir / "tall16.tif").string();
        EXPECT_EQ(IM_Write(file.c_str(), IM_FILE_TIFF, &f.rec), 0);
        return file;
    }();
    // Run-length SGI files whose red row 100 or 200 points past the end: the read stops there
    // and what was read is written, while the rows after it are sound (a band of them read on
    // its own would succeed). Row 200 fails after the write has begun.
    auto damage = [&](int row) {
        std::string bytes = ReadFile(rle);
        for (int i = 0; i < 4; ++i)
            bytes[size_t(512 + 4 * row + i)] = char(0x7f);
        const auto file = dir / ("damaged" + std::to_string(row) + ".sgi");
        WriteFile(file, bytes);
        return file.string();
    };
    const std::string damaged = damage(100), damagedLate = damage(200);

    struct Job {
        std::vector<std::string> args; // before the files
        std::string in, ext;
        int status;
    } jobs[] = {
        {{"-f", "sgi"}, tif8, "sgi", 0},
        {{"-f", "sgi", "-i", "12", "-e", "16"}, tif16, "sgi", 0},
        {{"-f", "sgi"}, tif16, "sgi", 0},
        {{"-f", "sgi", "-c", "bw"}, rgba, "sgi", 0},
        {{"-f", "sgi", "-c", "rgba", "-d", "340,290", "-b", "1,2,3,4"}, rgba, "sgi", 0},
        {{"-f", "tiff", "-o", "7,9", "-s", "250,230", "-d", "200,240"}, sgi16, "tif", 0},
        {{"-k", "fit", "-d", "150,120", "-q", "quality", "-f", "tiff"}, tif8, "tif", 0},
        {{"-k", "fitall", "-d", "640,300", "-i", "12", "-e", "16", "-f", "sgi"}, sgi16, "sgi", 0},
        {{"-k", "fit", "-d", "120,200", "-b", "9,8,7,0", "-f", "sgi", "-m", "none"}, lzw, "sgi", 0},
        {{"-f", "tiff"}, rle, "tif", 0},
        {{"-f", "tiff"}, damaged, "tif", 2},
        {{"-f", "tiff"}, damagedLate, "tif", 2},
        {{"-f", "sgi", "-m", "none"}, damagedLate, "sgi", 2},
        {{"-f", "sgi"}, tall, "sgi", 0},
        {{"-f", "sgi", "-i", "12", "-e", "16"}, tall, "sgi", 0},
        {{"-f", "sgi", "-o", "5,3", "-s", "90,690"}, tall, "sgi", 0},
        {{"-f", "sgi"}, rgba, "sgi", 0},
        {{"-f", "sgi", "-t", "-i", "12", "-e", "16"}, sgi16, "sgi", 0},
        {{"-f", "sgi", "-c", "rgba", "-m", "def", "-o", "3,1", "-s", "280,250"}, tif16, "sgi", 0},
        // Written as the rows are read: outputs not copied in bands, a destination larger than
        // the picture (background rows and columns), a read that fails part of the way.
        {{"-f", "targa"}, tif8, "tga", 0},
        {{"-f", "targa", "-i", "12"}, tall, "tga", 0},
        {{"-f", "tiff", "-d", "340,290", "-b", "1,2,3,4"}, tif8, "tif", 0},
        {{"-f", "wavefront", "-c", "rgba"}, sgi16, "rla", 0},
        {{"-f", "targa", "-m", "none"}, damagedLate, "tga", 2},
    };
    int n = 0;
    for (const Job& job : jobs) {
        SCOPED_TRACE(job.in + " " + testing::PrintToString(job.args));
        std::string outs[2];
        for (int pinned = 0; pinned < 2; ++pinned) {
            std::vector<std::string> args;
            if (pinned) args = {"/usr/bin/taskset", "-c", "0"};
            args.push_back(pixcopy);
            args.insert(args.end(), job.args.begin(), job.args.end());
            outs[pinned] = (dir / ("out" + std::to_string(n++) + "." + job.ext)).string();
            args.push_back(job.in);
            args.push_back(outs[pinned]);
            std::string said;
            EXPECT_EQ(RunProgram(args, &said), job.status) << said;
        }
        EXPECT_TRUE(ReadFile(outs[0]) == ReadFile(outs[1])) << "the outputs differ";
    }
}

// An uncompressed 8-bit TIFF is resized from its rows seen in place in the file; the same
// picture stored coded is read into memory first. Both give one file, through fits, fills, a
// source rectangle and every quality, on one processor and on all.
TEST(PixTools, ResizeInPlaceWritesWhatTheReadCopyWrites) {
    if (access("/usr/bin/taskset", X_OK) != 0) GTEST_SKIP() << "no taskset";
    TempDir dir;
    const std::string pixcopy = (BinDir() / "pixcopy").string();
    Frame f(333, 211, 8, IM_CHAN_RGB);
    f.put(testimages::Pattern(333, 211, 3, 255, 7));
    const std::string plain = (dir / "plain.tif").string(), coded = (dir / "coded.tif").string();
    f.rec.compress = IM_COMPRESS_NONE;
    ASSERT_EQ(IM_Write(plain.c_str(), IM_FILE_TIFF, &f.rec), 0);
    f.rec.compress = IM_COMPRESS_LZW;
    ASSERT_EQ(IM_Write(coded.c_str(), IM_FILE_TIFF, &f.rec), 0);
    const std::vector<std::string> jobs[] = {
        {"-k", "fit", "-d", "160,120", "-q", "quality", "-m", "none"},
        {"-k", "fit", "-d", "700,300", "-q", "medium", "-b", "3,4,5,0", "-m", "none"},
        {"-k", "fitall", "-d", "100,100", "-q", "coarse", "-m", "none"},
        {"-k", "fit", "-o", "20,31", "-s", "200,150", "-d", "90,90", "-m", "none", "-f", "sgi"},
    };
    int n = 0;
    for (const auto& job : jobs)
        for (const char* cpus : {"0", "0-63"}) {
            SCOPED_TRACE(testing::PrintToString(job) + " on processors " + cpus);
            std::string outs[2];
            for (int k = 0; k < 2; ++k) {
                std::vector<std::string> args = {"/usr/bin/taskset", "-c", cpus, pixcopy};
                args.insert(args.end(), job.begin(), job.end());
                outs[k] = (dir / ("out" + std::to_string(n++))).string();
                args.push_back(k == 0 ? plain : coded);
                args.push_back(outs[k]);
                std::string said;
                EXPECT_EQ(RunProgram(args, &said), 0) << said;
            }
            EXPECT_TRUE(ReadFile(outs[0]) == ReadFile(outs[1])) << "the outputs differ";
        }
    // Resized onto itself: the rows still seen in the file are the old file's, which the new
    // one replaces only once it is whole.
    const std::string self = (dir / "self.tif").string(), want = (dir / "want.tif").string();
    WriteFile(self, ReadFile(plain));
    std::string said;
    const std::vector<std::string> fit = {pixcopy, "-k", "fit", "-d", "160,120"};
    std::vector<std::string> args = fit;
    args.insert(args.end(), {self, self});
    EXPECT_EQ(RunProgram(args, &said), 0) << said;
    args = fit;
    args.insert(args.end(), {"-m", "none", coded, want});
    EXPECT_EQ(RunProgram(args, &said), 0) << said;
    EXPECT_TRUE(ReadFile(self) == ReadFile(want)) << "the file resized onto itself differs";
}

// Version-4 TDI files ("iff") against OpenImageIO, both ways: what pixcopy writes OpenImageIO
// reads as the source, and what OpenImageIO writes pixcopy turns back into the same TIFF.
TEST(PixTools, TdiFilesAgreeWithOpenImageIO) {
    const std::string oiio = "/usr/bin/oiiotool", convert = "/usr/bin/convert";
    if (access(oiio.c_str(), X_OK) != 0 || access(convert.c_str(), X_OK) != 0)
        GTEST_SKIP() << "oiiotool or ImageMagick is not installed (scripts/install-deps)";
    TempDir dir;
    const std::string pixcopy = (BinDir() / "pixcopy").string();
    for (bool alpha : {false, true}) {
        SCOPED_TRACE(alpha ? "RGBA" : "RGB");
        const std::string src = (dir / (alpha ? "b.tif" : "a.tif")).string();
        std::vector<std::string> make{convert, "-seed", "7", "-size", "333x211", "plasma:"};
        if (alpha)
            make.insert(make.end(), {"-alpha", "set", "-channel", "A", "-fx", "i/w", "+channel"});
        make.insert(make.end(), {"-depth", "8", src});
        ASSERT_EQ(RunProgram(make), 0);

        const std::string ours = src + ".iff", out = src + ".out.tif", theirs = src + ".oiio.iff";
        std::string said;
        ASSERT_EQ(RunProgram({pixcopy, "-f", "Tdi", src, ours}, &said), 0) << said;
        EXPECT_EQ(RunProgram({oiio, "--no-autopremult", "--diff", src, ours}, &said), 0) << said;
        EXPECT_NE(said.find("PASS"), std::string::npos) << said;

        ASSERT_EQ(RunProgram({oiio, "--no-autopremult", src, "-o", theirs}, &said), 0) << said;
        ASSERT_EQ(RunProgram({pixcopy, "-f", "Tiff", theirs, out}, &said), 0) << said;
        EXPECT_EQ(RunProgram({oiio, "--no-autopremult", "-i", src, "--autoorient", "-i", out,
                              "--autoorient", "--diff"},
                             &said),
                  0)
            << said;
        Frame a = ReadBack(src), b = ReadBack(out);
        ASSERT_EQ(b.rec.width, 333);
        ASSERT_EQ(b.rec.height, 211);
        EXPECT_TRUE(a.colour == b.colour);
        if (alpha) {
            EXPECT_TRUE(a.alpha == b.alpha);
        }
    }
}

TEST(PixTools, InputsThatAreNoFiles) {
    TempDir dir;
    const std::string fifo = (dir / "in.tdi").string();
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    std::string said;
    EXPECT_EQ(RunProgram({(BinDir() / "pixcopy").string(), fifo, (dir / "o.tif").string()}, &said),
              1);
    EXPECT_NE(said.find("\"" + fifo + "\" is not a regular file."), std::string::npos) << said;
    EXPECT_EQ(RunProgram({(BinDir() / "pixinfo").string(), dir.path().string()}, &said), 1);
    EXPECT_NE(said.find("is not a regular file"), std::string::npos) << said;
}

// A LUT option naming no plain file: pixcopy says so of the file and fails at once, for the
// input and the output LUT alike, before anything is read or written.
TEST(PixTools, LutsThatAreNoFiles) {
    TempDir dir;
    const std::string in = (dir / "in.sgi").string();
    WriteBands(in, IM_FILE_SGI, 0);
    OutsideMakeKinds(dir / "luts", "lut");
    for (const char* option : {"-l", "-w"})
        for (const OutsideKind& k : OutsideKinds()) {
            const std::string lut = (dir / "luts" / (std::string(k.name) + ".lut")).string();
            const std::string out = (dir / (std::string(k.name) + option + ".sgi")).string();
            SCOPED_TRACE(std::string(option) + " " + k.kind);
            std::unique_ptr<OutsideGrower> grower;
            if (std::string(k.name) == "growing") grower = std::make_unique<OutsideGrower>(lut);
            std::string said;
            const auto start = std::chrono::steady_clock::now();
            // A pixcopy that waits on the LUT is ended after ten seconds (status 124).
            EXPECT_EQ(RunProgram({"/usr/bin/timeout", "10", (BinDir() / "pixcopy").string(), option,
                                  lut, in, out},
                                 &said),
                      1)
                << said;
            EXPECT_LT(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count(),
                      1.0);
            if (k.words[0])
                EXPECT_NE(said.find("Error:  Not a plain LUT file: \"" + lut + "\": " + k.words),
                          std::string::npos)
                    << said;
            else // read to where it is no LUT, or past the bound by now
                EXPECT_NE(said.find("Error:  "), std::string::npos) << said;
            EXPECT_NE(said.find("\"" + lut + "\""), std::string::npos) << said;
            EXPECT_FALSE(std::filesystem::exists(out));
        }
}

namespace {

void Put16(std::string& b, size_t at, unsigned v, bool big) {
    b[at + (big ? 0 : 1)] = char(v >> 8);
    b[at + (big ? 1 : 0)] = char(v);
}

void Put32(std::string& b, size_t at, uint32_t v, bool big) {
    for (int i = 0; i < 4; ++i)
        b[at + size_t(big ? 3 - i : i)] = char(v >> (8 * i));
}

// Sets the picture size a header claims, where the format's fields can hold it; false where they
// cannot. The pixels stay as they were written: only the tools' reading of the header is tried.
bool Claim(std::string& b, int type, int w, int h) {
    // Formats with the two sizes in fixed places: where, in how many bytes, which end first.
    struct Fields {
        int type;
        size_t width, height;
        int bytes;
        bool big;
    } const fixed[] = {
        {IM_FILE_ALIAS, 0, 2, 2, true},       {IM_FILE_CINEON, 200, 204, 4, true},
        {IM_FILE_PIXAR, 418, 416, 2, false},  {IM_FILE_SGI, 6, 8, 2, true},
        {IM_FILE_SOFTIMAGE, 92, 94, 2, true}, {IM_FILE_TARGA, 12, 14, 2, false},
    };
    const bool fits16 = w <= 65535 && h <= 65535;
    for (const Fields& f : fixed) {
        if (f.type != type) continue;
        if (f.bytes == 2 && !fits16) return false;
        for (auto [at, v] : {std::pair{f.width, w}, std::pair{f.height, h}})
            f.bytes == 2 ? Put16(b, at, unsigned(v), f.big) : Put32(b, at, uint32_t(v), f.big);
        return true;
    }
    switch (type) {
    case IM_FILE_TDI: {
        const size_t at = b.find("TBHD") + 8;
        Put32(b, at, uint32_t(w), true);
        Put32(b, at + 4, uint32_t(h), true);
        return true;
    }
    case IM_FILE_TIFF: { // the two entries of the little-endian first directory, made longs
        EXPECT_EQ(b.substr(0, 2), "II");
        auto get = [&](size_t at, int n) {
            uint32_t v = 0;
            for (int i = n - 1; i >= 0; --i)
                v = v << 8 | uint8_t(b[at + size_t(i)]);
            return v;
        };
        const size_t ifd = get(4, 4);
        for (uint32_t i = 0, n = get(ifd, 2); i < n; ++i) {
            const size_t e = ifd + 2 + 12 * i;
            const uint32_t tag = get(e, 2);
            if (tag != 256 && tag != 257) continue;
            Put16(b, e + 2, 4, false); // LONG
            Put32(b, e + 8, uint32_t(tag == 256 ? w : h), false);
        }
        return true;
    }
    case IM_FILE_WAVEFRONT: { // a window of signed 16-bit edges, left right bottom top
        if (!fits16) return false;
        auto span = [&](size_t at, int n) {
            const int low = n - 1 > 32767 ? -32768 : 0;
            Put16(b, at, unsigned(low) & 0xffff, true);
            Put16(b, at + 2, unsigned(low + n - 1) & 0xffff, true);
        };
        span(0, w); // left, right
        span(4, h); // bottom, top
        return true;
    }
    }
    return false;
}

} // namespace

// A header whose size no reader can load, in every format: pixinfo lists it and then fails with
// the reason, as pixcopy refuses the same file; sizes at the bounds are still listed as valid.
TEST(PixTools, HeadersOfImpossibleSizes) {
    TempDir dir;
    const std::string pixcopy = (BinDir() / "pixcopy").string(),
                      pixinfo = (BinDir() / "pixinfo").string();
    const std::string sizeText = IM_ErrorStr(IM_ERR_FEATURE);
    struct Size {
        int w, h;
        bool readable;
    } const sizes[] = {
        {0, 211, false},     {333, 0, false},     {0, 0, false},       {32768, 211, false},
        {333, 32768, false}, {65535, 211, false}, {333, 65535, false}, {70000, 211, false},
        {333, 65536, false}, {32767, 211, true},  {333, 32767, true},  {1, 1, true},
    };
    // A reader that takes the header lists it as it stands, then gives the reason it cannot be
    // read, naming the size as listed (signed fields list 32768 as -32768); a header that no
    // reader takes (every format tried, and sizes no file of a format holds) is not listed.
    auto reason = [&](const std::string& said, int type, const Size& s) {
        const size_t at = said.find("Image format:\t" + std::string(IM_TypeName(type)) + "\n");
        if (at == std::string::npos) return std::string();
        int lw = 0, lh = 0;
        EXPECT_EQ(std::sscanf(said.c_str() + said.find("Width:", at), "Width:\t\t%d\nHeight:\t\t%d",
                              &lw, &lh),
                  2);
        EXPECT_TRUE(lw == s.w || lw == int16_t(s.w)) << lw;
        EXPECT_TRUE(lh == s.h || lh == int16_t(s.h)) << lh;
        return sizeText + "\nThe image is " + std::to_string(lw) + " x " + std::to_string(lh) +
               " pixels";
    };
    int refused = 0;
    for (int type = 0; type < IM_FILE_MAX; ++type) {
        const std::string ext = IM_TypeExt(type);
        const std::string valid = (dir / ("valid." + ext)).string();
        Frame f(333, 211, 8, IM_CHAN_RGB);
        ASSERT_EQ(IM_Write(valid.c_str(), type, &f.rec), 0) << IM_TypeName(type);
        std::string said;
        EXPECT_EQ(RunProgram({pixinfo, valid}, &said), 0) << said;
        EXPECT_NE(said.find("Width:\t\t333\nHeight:\t\t211\n"), std::string::npos) << said;
        const std::string bits = type == IM_FILE_CINEON ? "10" : "8"; // what Cineon writes
        EXPECT_EQ(RunProgram({pixcopy, "-e", bits, valid, (dir / ("copy." + ext)).string()}, &said),
                  0)
            << said;
        const std::string bytes = ReadFile(valid);
        for (const Size& s : sizes) {
            std::string b = bytes;
            if (!Claim(b, type, s.w, s.h)) continue;
            const std::string name = std::to_string(s.w) + "x" + std::to_string(s.h);
            SCOPED_TRACE(std::string(IM_TypeName(type)) + " " + name);
            const std::string file = (dir / (name + "." + ext)).string();
            WriteFile(file, b);
            const int info = RunProgram({pixinfo, "-f", IM_TypeName(type), file}, &said);
            if (s.readable) {
                EXPECT_EQ(info, 0) << said;
                EXPECT_NE(said.find("Width:\t\t" + std::to_string(s.w) + "\nHeight:\t\t" +
                                    std::to_string(s.h) + "\n"),
                          std::string::npos)
                    << said;
                continue;
            }
            ++refused;
            EXPECT_EQ(info, 1) << said;
            EXPECT_NE(said.find(pixinfo + ":  " + reason(said, type, s)), std::string::npos)
                << said;
            // Without a named format both tools try every reader and refuse alike.
            EXPECT_EQ(RunProgram({pixinfo, file}, &said), 1) << said;
            const std::string why = reason(said, type, s);
            EXPECT_NE(said.find(pixinfo + ":  " + why), std::string::npos) << said;
            const std::string out = (dir / ("refused." + ext)).string();
            EXPECT_EQ(RunProgram({pixcopy, file, out}, &said), 1) << said;
            EXPECT_NE(said.find("Cannot access input image file: " + why), std::string::npos)
                << said;
            EXPECT_FALSE(std::filesystem::exists(out));
        }
    }
    EXPECT_GE(refused, 60);
}
