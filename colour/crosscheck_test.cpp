// The corrections that have a twin in ImageMagick against it, on 8-bit and 12-bit PPM images:
// levels (-level), gamma (-gamma), negative (-negate), monochrome (grey by Rec. 601 luma) and
// saturation (scaling the colour differences of YCbCr, which keeps the Rec. 601 luma, as ours
// does; -modulate scales HSL saturation, which moves the luma, so it is no twin of it).
#include <gtest/gtest.h>

#include <functional>

#include "channel/channel.h"
#include "colour/colourindirect.h"
#include "ip/iptest.h"
#include "testsupport/testsupport.h"

namespace {

using testsupport::ReadFile;
using testsupport::RunProgram;
using testsupport::TempDir;
using testsupport::WriteFile;

constexpr int kCheckW = 32, kCheckH = 24;
const char* const kConvert = "/usr/bin/convert";

std::string Ppm(const std::vector<int>& v, int maxval) {
    std::string s = "P6\n" + std::to_string(kCheckW) + " " + std::to_string(kCheckH) + "\n" +
                    std::to_string(maxval) + "\n";
    for (int x : v) {
        if (maxval > 255) s += (char)(x >> 8);
        s += (char)(x & 255);
    }
    return s;
}

// The samples of a binary PPM, scaled to 0..lmt.
std::vector<int> ReadPpm(const std::string& s, int lmt) {
    size_t pos = 0;
    std::vector<long> header;
    while (header.size() < 4) { // magic, width, height, maxval
        while (pos < s.size() && isspace((unsigned char)s[pos]))
            pos++;
        size_t end = pos;
        while (end < s.size() && !isspace((unsigned char)s[end]))
            end++;
        header.push_back(header.empty() ? 0 : std::stol(s.substr(pos, end - pos)));
        pos = end;
    }
    pos++;
    const long maxval = header[3];
    std::vector<int> v;
    for (int i = 0; i < 3 * kCheckW * kCheckH; i++) {
        long x = maxval > 255 ? ((unsigned char)s[pos] << 8 | (unsigned char)s[pos + 1])
                              : (unsigned char)s[pos];
        pos += maxval > 255 ? 2 : 1;
        v.push_back((int)((x * lmt * 2 + maxval) / (2 * maxval)));
    }
    return v;
}

struct Twin {
    const char* name;
    std::vector<std::string> args;
    std::function<void(CorrRecord*, float lmt)> set;
    // ImageMagick's Rec. 601 weights (0.298839, 0.586811, 0.114350) differ from ours (0.299,
    // 0.587, 0.114) by up to 1.4 levels of a 12-bit white: the luma twins get one more level
    // there.
    bool luma = false;
};

TEST(ColourCrossCheck, ImageMagickTwins) {
    if (access(kConvert, X_OK) != 0) GTEST_SKIP() << "ImageMagick is not installed";
    const Twin twins[] = {
        {"level",
         {"-level", "20%,80%"},
         [](CorrRecord* r, float l) {
             ChSetValue(r->hist[0][CORR_MIN_IN], l * 0.2f);
             ChSetValue(r->hist[0][CORR_MAX_IN], l * 0.8f);
         }},
        {"gamma",
         {"-gamma", "2.2"},
         [](CorrRecord* r, float) { ChSetValue(r->tone[0][CORR_GAMMA][0], 2.2f); }},
        {"negate", {"-negate"}, [](CorrRecord* r, float) { r->plain.negative = 1; }},
        {"grey",
         {"-grayscale", "Rec601Luma"},
         [](CorrRecord* r, float) { r->plain.monochrome = 1; },
         true},
        {"saturation",
         {"-colorspace", "YCbCr", "-channel", "GB", "-fx", "0.5+(u-0.5)*0.6", "+channel",
          "-colorspace", "sRGB"},
         [](CorrRecord* r, float) { ChSetValue(r->saturation[0], 60); },
         true},
    };
    TempDir dir;
    for (int bits : {8, 12}) {
        ProgramDepth depth(bits);
        InitFrame(kCheckW, kCheckH);
        const int lmt = bits == 8 ? 255 : 4095;
        std::vector<uint8_t> bytes(3 * kCheckW * kCheckH);
        FillRandom(bytes, 77);
        std::vector<int> in(bytes.size());
        for (size_t i = 0; i < in.size(); i++)
            in[i] = bits == 8 ? bytes[i] : bytes[i] * 16 + (int)(i % 16);
        WriteFile(dir / "in.ppm", Ppm(in, lmt));
        std::vector<uint8_t> src(in.size() * (bits / 8 + (bits == 12)));
        for (size_t i = 0; i < in.size(); i++) {
            if (bits == 8)
                src[i] = (uint8_t)in[i];
            else
                reinterpret_cast<uint16_t*>(src.data())[i] = (uint16_t)(in[i] << 4);
        }
        for (const Twin& twin : twins) {
            CorrRecord* r = CorrAllocate("Twin");
            twin.set(r, (float)lmt);
            std::vector<uint8_t> dst(src.size());
            ASSERT_EQ(ColourIndirectProcessBuffer(r, src.data(), nullptr, nullptr, dst.data(), 1),
                      1);
            CorrDispose(&r);
            std::vector<std::string> argv = {kConvert, (dir / "in.ppm").string()};
            argv.insert(argv.end(), twin.args.begin(), twin.args.end());
            argv.insert(argv.end(), {"-depth", "16", (dir / "out.ppm").string()});
            std::string log;
            ASSERT_EQ(RunProgram(argv, &log), 0) << twin.name << ": " << log;
            const std::vector<int> want = ReadPpm(ReadFile(dir / "out.ppm"), lmt);
            int worst = 0;
            for (size_t i = 0; i < want.size(); i++) {
                const int got =
                    bits == 8 ? dst[i] : reinterpret_cast<uint16_t*>(dst.data())[i] >> 4;
                worst = std::max(worst, std::abs(got - want[i]));
            }
            EXPECT_LE(worst, twin.luma && bits == 12 ? 2 : 1)
                << twin.name << " at " << bits << " bits";
        }
    }
}

} // namespace
