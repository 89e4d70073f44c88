/*
 * Checks the mapping from colour formats, channel depths and framestore depth codes to GL formats
 * and types, and that values without a mapping abort. The first test compares tables of expected
 * pairs and needs no GL context, since the functions it calls only translate numbers. The death
 * tests run each bad call in a child process and match the assertion text.
 */
#include "display/glformats.h"

#include "frame/colordepth.h"
#include "frame/framesdepth.h"

#include <gtest/gtest.h>

#include <functional>
#include <utility>
#include <vector>

namespace {

TEST(GlFormats, ColourFormatsDepthsAndStoredCodes) {
    const std::pair<int, GLenum> formats[] = {
        {CLR_FMT_MONO, GL_LUMINANCE}, {CLR_FMT_RGB, GL_RGB},   {CLR_FMT_HLS, GL_RGB},
        {CLR_FMT_YUV, GL_RGB},        {CLR_FMT_RGBA, GL_RGBA}, {CLR_FMT_HLSA, GL_RGBA},
        {CLR_FMT_YUVA, GL_RGBA},      {CLR_FMT_UYVY, GL_RGBA},
    };
    for (const auto& [fmt, gl] : formats) {
        SCOPED_TRACE(fmt);
        EXPECT_EQ(ClrGetOglFormat(fmt), gl);
    }
    EXPECT_EQ(ClrGetOglType(8), GLenum(GL_UNSIGNED_BYTE));
    EXPECT_EQ(ClrGetOglType(12), GLenum(GL_UNSIGNED_SHORT));
    // Setting 8 and then 12 shows that the current type follows the program-wide depth at each
    // call. The depth stays at 12 afterwards.
    ClrSetDepth(8, 720);
    EXPECT_EQ(ClrGetCurrentOglType(), GLenum(GL_UNSIGNED_BYTE));
    ClrSetDepth(12, 0);
    EXPECT_EQ(ClrGetCurrentOglType(), GLenum(GL_UNSIGNED_SHORT));

    struct Row {
        int code;
        GLenum format, type;
    };
    const Row codes[] = {
        {130, GL_RGB, GL_UNSIGNED_BYTE},   {131, GL_RGBA, GL_UNSIGNED_BYTE},
        {132, GL_RGBA, GL_UNSIGNED_SHORT}, {133, GL_RGB, GL_UNSIGNED_SHORT},
        {134, GL_RGB, GL_UNSIGNED_SHORT},
    };
    for (const Row& r : codes) {
        SCOPED_TRACE(r.code);
        EXPECT_EQ(FramesDepthToOglFormat(r.code), r.format);
        EXPECT_EQ(FramesDepthToOglType(r.code), r.type);
    }
}

TEST(GlFormatsDeathTest, CodesWithoutAGlLayoutStopTheProgram) {
    GTEST_FLAG_SET(death_test_style, "fast");
    const std::vector<std::pair<const char*, std::function<void()>>> cases = {
        {"GL format of 2", [] { ClrGetOglFormat(CLR_FMT_INT32); }},
        {"GL format of 10", [] { ClrGetOglFormat(10); }},
        {"GL type of 16", [] { ClrGetOglType(16); }},
        {"GL format of code 8", [] { FramesDepthToOglFormat(8); }},
        {"GL type of code 129", [] { FramesDepthToOglType(129); }},
    };
    for (const auto& [name, call] : cases) {
        SCOPED_TRACE(name);
        // The pattern asks for the source file as well as the word Assertion, so a crash or an
        // assertion in another file does not pass.
        EXPECT_DEATH(call(), "glformats\\.cpp.*Assertion");
    }
    // A code outside the depth table stops in the table's own lookup.
    EXPECT_DEATH(FramesDepthToOglFormat(200), "framesdepth\\.cpp.*Assertion");
}

} // namespace
