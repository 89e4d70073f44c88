// The Fonts page in the running program from a fresh installation, driven with XTest as an
// operator would: the page opens from the Main page, Install builds the font list again, Proxies
// draws a picture per font (and none the second time), the CID load type lists the font
// library's fonts, Helvetica is loaded by name, an entry is removed, and the list of pictures is
// compared with its golden picture (testdata/fonts_browser.png, this test's own capture, made
// with ZINTH_WRITE_GOLDEN=1 and checked by eye).
#include "app/screentest.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <set>
#include <string>

namespace {

namespace fs = std::filesystem;

constexpr int FontsX = 460, FontsY = 892;
constexpr int LoadX = 260, LoadY = 882, RemoveX = 260, RemoveY = 832;
constexpr int InstallX = 85, InstallY = 762, ProxiesX = 245, ProxiesY = 762;
constexpr int Type1X = 85, CidX = 245, TypeY = 692;

class FontsOnScreen : public screentest::ProgramOnScreen {
protected:
    fs::path List() { return home / "fonts/list"; }
    std::set<std::string> Entries(const std::string& extension) {
        std::set<std::string> names;
        for (const auto& e : fs::directory_iterator(List())) {
            const std::string n = e.path().filename().string();
            if (n.size() > extension.size() &&
                n.compare(n.size() - extension.size(), extension.size(), extension) == 0)
                names.insert(n);
        }
        return names;
    }
};

TEST_F(FontsOnScreen, InstallProxiesLoadAndRemoveFromTheFontsPage) {
    if (!fs::exists(home / "fonts/outline")) GTEST_SKIP() << "the URW base fonts are not installed";
    ZinthProcess z({"-m", "-d"}, env);
    ASSERT_TRUE(StartedUp()) << z.out() << z.err();
    Settle(); // the Main page is drawn
    // The first start built the list and found the recording font.
    EXPECT_TRUE(screentest::WaitFor(home / ".log", "Recording font NimbusSans-Regular", 5))
        << Log();
    ASSERT_FALSE(Entries(".font").empty()) << Log();
    ASSERT_TRUE(Drawn(400, 870, 120, 44));
    PressLogged(FontsX, FontsY, "[Fonts]");
    Settle();

    // Install: the old entries removed and made again, with their messages in the log.
    ASSERT_TRUE(Drawn(10, 740, 150, 44));
    PressLogged(InstallX, InstallY, "[Install]");
    Settle();
    for (const char* line :
         {"Font entry Helvetica.font removed", "Font metrics entry Helvetica.afm removed",
          "Font Helvetica installed", "Font metrics Helvetica installed"})
        EXPECT_TRUE(screentest::WaitFor(home / ".log", line, 10)) << line;
    size_t outlines = 0;
    for (const auto& e : fs::directory_iterator(home / "fonts/outline"))
        outlines += !e.is_directory();
    EXPECT_EQ(Entries(".font").size(), outlines);
    EXPECT_EQ(Entries(".afm").size(), outlines);
    EXPECT_FALSE(Entries(".cid").empty());

    // Proxies: one picture per font entry, its header checked; a second press draws none.
    const auto fonts = Entries(".font");
    // One press: a second one while the pictures are drawn would stop the drawing, as the pen
    // does; the program takes the press from the server's events however busy it is.
    Press(ProxiesX, ProxiesY);
    ASSERT_TRUE(WaitForCount("[Proxies]", 60)) << Log();
    // A busy machine can make the program look idle while it draws: wait for what it writes.
    ASSERT_TRUE(WaitForCount("Drawing the proxy of font", 240, fonts.size())) << Log();
    for (int i = 0; i < 2000 && !fs::exists(List() / (*fonts.rbegin() + ".p")); ++i)
        screentest::Pause(5);
    Settle(120);
    for (const std::string& f : fonts) {
        std::ifstream in(List() / (f + ".p"), std::ios::binary);
        char header[40] = {};
        ASSERT_TRUE(in.read(header, 40)) << f;
        EXPECT_EQ(static_cast<unsigned char>(header[0]), 0xFA) << f;
        EXPECT_EQ(static_cast<unsigned char>(header[1]), 0xF0) << f;
    }
    const size_t drawn = Count("Drawing the proxy of font");
    EXPECT_EQ(drawn, fonts.size());
    Press(ProxiesX, ProxiesY);
    ASSERT_TRUE(WaitForCount("[Proxies]", 60, 2)) << Log();
    Settle(60);
    EXPECT_EQ(Count("Drawing the proxy of font"), drawn);

    // The CID load type lists the markers of the font library's fonts: one of them, named in
    // the list, is loaded (the name field takes twelve characters).
    std::string cid;
    for (const std::string& n : Entries(".cid")) {
        const std::string stem = n.substr(0, n.size() - 4);
        if (stem.size() <= 12 && (cid.empty() || stem == "IPAGothic")) cid = stem;
    }
    PressLogged(CidX, TypeY, "[CID]");
    PressLogged(LoadX, LoadY, "FontLoad");
    Settle();
    EXPECT_TRUE(Drawn(10, 680, 240, 230));
    if (!cid.empty()) {
        TypeName(cid);
        EXPECT_TRUE(screentest::WaitFor(home / ".log", "Loading font " + cid, 10)) << Log();
    } else {
        screentest::Pause(50);
        PressLogged(screentest::ExitX, screentest::ButtonY, "[Return]");
    }
    Settle();
    PressLogged(Type1X, TypeY, "[Type 1]");

    // The pictures of the list.
    PressLogged(LoadX, LoadY, "FontLoad");
    Settle();
    ExpectPage("app", "fonts_browser.png");
    // Helvetica by name: message 501, and the name in the item.
    TypeName("Helvetica");
    EXPECT_TRUE(screentest::WaitFor(home / ".log", "Loading font Helvetica", 10)) << Log();
    Settle();
    EXPECT_TRUE(Drawn(10, 860, 500, 44));

    // Remove: the entry and its proxy go, the file it linked to stays.
    const fs::path target = fs::read_symlink(List() / "Courier.font");
    PressLogged(RemoveX, RemoveY, "FontRemove");
    Settle();
    TypeName("Courier");
    Press(screentest::ConfirmX, screentest::ButtonY); // the removal asks to be confirmed
    for (int i = 0; i < 400 && fs::exists(fs::symlink_status(List() / "Courier.font")); ++i)
        screentest::Pause(5);
    Settle();
    EXPECT_FALSE(fs::exists(fs::symlink_status(List() / "Courier.font"))) << Log();
    EXPECT_FALSE(fs::exists(List() / "Courier.font.p"));
    EXPECT_TRUE(fs::exists(target));

    PressLogged(screentest::ExitX, screentest::ButtonY, "[Return]");
    ExitFromMain(z);
    // -d lists the steps skipped: neither the fonts' nor the text module's any more.
    EXPECT_EQ(z.out().find("TextInit (module not built)"), std::string::npos) << z.out();
    EXPECT_EQ(z.out().find("FontInit (module not built)"), std::string::npos);
}

} // namespace
