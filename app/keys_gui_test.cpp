// Typed keys on the Clip library page: a name typed into a field of the page itself and ended with
// the Return key is taken and the page stays, as with the page's own Enter (the key never reaches
// the page behind it); a name typed on a typing page the page opens is taken and Return goes back
// to the Clip library page, one page and no further.
//
// The golden pictures testdata/keys_*.png are this test's own captures, made with
// ZINTH_WRITE_GOLDEN=1 and checked by eye.
#include "app/screentest.h"

namespace {

using namespace screentest;

class KeysOnScreen : public ProgramOnScreen {};

TEST_F(KeysOnScreen, ReturnEndsTheNameAndStaysOnTheClipLibraryPage) {
    ZinthProcess z({"-m"}, env);
    ASSERT_TRUE(StartedUp()) << z.out() << z.err();
    PressLogged(330, 842, "[Clip library]");
    // Fields of the page itself (the page's own row shows the text and its Enter): the archive
    // file, the name of the next archive.
    struct Field {
        const char* what;
        int x, y;
        const char* pressed; // the press's line
        const char* text;
        const char* taken; // the line the name logs once taken, if it logs one
        const char* golden;
    } fields[] = {
        {"archive file", 522, 551, "ClipMgtFileDeviceName", "/tmp/zinth-keys.arc",
         "ClipMgt : archive /tmp/zinth-keys.arc", "keys_archive_file.png"},
        {"archive name", 782, 990, "ClipMgtArchiveName", "reels", nullptr, "keys_archive_name.png"},
    };
    for (const Field& f : fields) {
        SCOPED_TRACE(f.what);
        ASSERT_TRUE(Drawn(f.x - 60, f.y - 10, 120, 20)) << "the field is not drawn";
        PressLogged(f.x, f.y, f.pressed);
        Settle();         // the entry runs before the keys come
        TypeName(f.text); // rubbed out, typed, then the Return key
        if (f.taken) {
            EXPECT_TRUE(WaitFor(home / ".log", f.taken, 10)) << Log();
        }
        Settle();
        // The name shows in its field and the page is still the Clip library with its own row.
        ExpectPage("app", f.golden);
    }

    // A typing page the page opens (the name of the desktop being saved): Return takes the name
    // and goes back to the Clip library page, not on to the Main page.
    PressLogged(100, 838, "[Save desktop]");
    Settle();
    TypeName("keys");
    EXPECT_TRUE(WaitFor(home / ".log", "Desktop keys successfully saved.", 10)) << Log();
    Settle();
    PressLogged(ExitX, ButtonY, "ClipMgtExit"); // the Clip library's Return is there, not Exit
    PressLogged(ExitX, ButtonY, "[Exit]");
    Press(ConfirmX, ButtonY);
    EXPECT_EQ(z.wait(20), 0) << z.out() << z.err() << Log();
}

} // namespace
