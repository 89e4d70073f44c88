// Message catalogs (the path template, stamps, message numbers) and the error stack (depth,
// the lost-entries mark, the report's lines and what a report answers).
#include "tdi/tdimsg.h"

#include "platform/byteorder.h"
#include "testsupport/testsupport.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

using testsupport::TempDir;
using testsupport::WriteFile;

namespace {

std::string Catalog(uint32_t stamp, const std::vector<std::string>& texts) {
    std::string area;
    std::vector<uint32_t> offsets;
    for (const std::string& t : texts) {
        offsets.push_back(uint32_t(area.size()));
        area += t;
        area += '\0';
    }
    std::string out(16 + 4 * texts.size(), '\0');
    auto put = [&](size_t at, uint32_t v) { platform::PutBE32(&out[at], v); };
    put(0, 0x4A020080u);
    put(4, stamp);
    put(8, uint32_t(texts.size()));
    put(12, uint32_t(area.size()));
    for (size_t i = 0; i < offsets.size(); ++i)
        put(16 + 4 * i, offsets[i]);
    return out + area;
}

TEST(TdiMessages, CatalogsFoundThroughThePathTemplate) {
    TempDir dir;
    std::filesystem::create_directories(dir / "a" / "fr");
    std::filesystem::create_directories(dir / "b");
    // The first candidate is missing for catalog 33; the second holds it.
    WriteFile(dir / "a" / "fr" / "TDI.cat", Catalog(TDI_STAMP_TDI, {"zero", "un", "deux"}));
    WriteFile(dir / "b" / "Image3_01", Catalog(999, {"x"}));
    const std::string path = (dir / "a/%L/%N.cat").string() + ":" + (dir / "b/%N").string();
    TDINlsSetPath(path.c_str());
    TDINlsSetLang("fr");
    TDINlsSetTranslateFlag(1);
    EXPECT_EQ(TDINlsGetTranslateFlag(), 1);
    EXPECT_STREQ(TDINlsTranslateChk(TDI_CAT_TDI, 1, TDI_STAMP_TDI, "one"), "un");
    EXPECT_STREQ(TDINlsTranslateChk(TDI_CAT_TDI, 3, TDI_STAMP_TDI, "three"), "three");
    EXPECT_STREQ(TDINlsTranslate(TDI_CAT_IMAGE3, 0, "dflt"), "x"); // any stamp
    // A stale catalog gives the built-in text and stays closed until everything is closed.
    EXPECT_STREQ(TDINlsTranslateChk(TDI_CAT_IMAGE3, 0, TDI_STAMP_IMAGE3, "dflt"), "dflt");
    EXPECT_STREQ(TDINlsTranslate(TDI_CAT_IMAGE3, 0, "dflt"), "dflt");
    TDINlsCloseAll();
    EXPECT_STREQ(TDINlsTranslate(TDI_CAT_IMAGE3, 0, "dflt"), "x");
    // Language "C" keeps translation off.
    TDINlsSetLang("C");
    TDINlsSetTranslateFlag(1);
    EXPECT_EQ(TDINlsGetTranslateFlag(), 0);
    EXPECT_STREQ(TDINlsTranslateChk(TDI_CAT_TDI, 1, TDI_STAMP_TDI, "one"), "one");
    TDINlsCloseAll();
    TDINlsSetPath(nullptr);
    TDINlsSetLang(nullptr);
    // Damaged catalogs are not available: short heads, wrong magic, texts cut short.
    const std::string good = Catalog(1, {"a", "b"});
    for (const std::string& bad :
         {good.substr(0, 10), "XXXX" + good.substr(4), good.substr(0, good.size() - 1)}) {
        WriteFile(dir / "bad", bad);
        EXPECT_EQ(TDIcatload((dir / "bad").c_str()), nullptr);
    }
}

std::vector<std::string> g_lines;

TEST(TdiMessages, ErrorStackAndReport) {
    TDIErrSetReport([](const char* line) { g_lines.push_back(line); }, [] {});
    TDIErrSetLine(3);
    for (int i = 1; i <= 4; ++i)
        TDIErrPushAll(TDI_ERR_KIND_WARNING, "f", i, ("push " + std::to_string(i)).c_str());
    int kind, line;
    const char *file, *message;
    ASSERT_EQ(TDIErrGet(&kind, &file, &line, &message), 0);
    EXPECT_EQ(kind, TDI_ERR_KIND_WARNING);
    EXPECT_STREQ(message, "push 4");
    g_lines.clear();
    EXPECT_EQ(TDIErrReport(0), 0);
    EXPECT_EQ(g_lines, (std::vector<std::string>{"> WARNING - push 4", "> ...",
                                                 "> WARNING - push 2", "> WARNING - push 1", ""}));
    EXPECT_EQ(TDIErrGet(&kind, &file, &line, &message), -1);

    // Labels line up; a fatal top entry is answered, never ends the process.
    static int exitStatus = 0;
    TDIErrSetExitHook([](int status) { exitStatus = status; });
    TDIErrPushAll(TDI_ERR_KIND_WARNING, "f", 1, "careful");
    TDIErrPushAll(TDI_ERR_KIND_FATAL, "f", 2, "broken");
    g_lines.clear();
    EXPECT_EQ(TDIErrReport(0), -5);
    EXPECT_EQ(exitStatus, -5);
    EXPECT_EQ(g_lines, (std::vector<std::string>{">   FATAL - broken", "> WARNING - careful", ""}));

    // Depth 1 keeps only the newest entry.
    TDIErrSetLine(1);
    TDIErrPushAll(TDI_ERR_KIND_USER, "f", 1, "first");
    TDIErrPushAll(TDI_ERR_KIND_USER, "f", 2, "second");
    ASSERT_EQ(TDIErrGet(&kind, &file, &line, &message), 0);
    EXPECT_STREQ(message, "second");
    EXPECT_EQ(TDIErrPop(), 0);
    EXPECT_EQ(TDIErrPop(), -1);
    TDIErrSetExitHook(nullptr);
    TDIErrSetReport(nullptr, nullptr);
}

} // namespace
