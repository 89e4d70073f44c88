// The Text page's setup files without a screen: the header written and read back (the width in
// "FrameHeight"), the layers after it, rescaling only when asked and when the saved size is
// known, and a save that fails leaving the previous setup whole.
#include "text/textpage.h"
#include "text/txedit.h"
#include "text/txfile.h"
#include "text/txgen.h"
#include "text/txtest.h"

#include "base/error.h"
#include "base/library.h"
#include "base/message.h"
#include "base/testhome.h"
#include "chanedit/editor.h"
#include "channel/channel.h"
#include "display/graphics.h"
#include "display/pointer.h"
#include "edit/effect.h"
#include "edit/keypad.h"
#include "edit/syspage.h"
#include "frames/framesinit.h"
#include "menu/menu.h"
#include "reels/clipselect.h"
#include "reels/reels.h"
#include "reels/reelstest.h"
#include "testsupport/testsupport.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

std::string Slurp(const std::string& path) {
    std::ifstream in(path);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

class TextSetup : public ::testing::Test {
protected:
    void SetUp() override {
        txtest::Install();
        ASSERT_NE(TxgMake(0, 720, 0, 486), nullptr);
        char made[] = "/tmp/zinth-textsetup-XXXXXX";
        ASSERT_NE(mkdtemp(made), nullptr);
        dir = made;
    }
    void TearDown() override {
        TxgKill();
        chmod(dir.c_str(), 0700);
        fs::remove_all(dir);
        SystemScaleSetups = 0;
    }
    std::string dir;
};

TEST_F(TextSetup, HeaderThenLayers) {
    TxDocRec* d = TxgNewLayerAt(0, 0);
    txtest::Type(d, "Hi");
    const std::string path = dir + "/one.ttg";
    ASSERT_EQ(TextSaveSetupFile(path.c_str(), 720, 486, 1.333f), 0);
    EXPECT_FALSE(fs::exists(path + ".tmp"));
    const std::string text = Slurp(path);
    EXPECT_EQ(text.rfind("Module Text\n", 0), 0u) << text;
    EXPECT_NE(text.find("FrameHeight 720\n"), std::string::npos)
        << "the width, as stored setups have it";
    EXPECT_NE(text.find("FrameWidth 486\n"), std::string::npos);
    EXPECT_NE(text.find("NumberOfLayer 1"), std::string::npos);
    FILE* f = std::fopen(path.c_str(), "r");
    TextSetupHeader h;
    ASSERT_EQ(TextReadSetupHeader(f, &h), 1);
    EXPECT_EQ(h.width, 720);
    EXPECT_EQ(h.height, 486);
    EXPECT_FLOAT_EQ(h.aspect, 1.333f);
    TxgDocWipeAll();
    EXPECT_EQ(TxgLoad(f), 1);
    std::fclose(f);
    ASSERT_NE(theGen->top, nullptr);
    EXPECT_EQ(txtest::Text(theGen->top), "Hi\n");
    // A file without the header is told apart.
    const std::string other = dir + "/other.ttg";
    std::ofstream(other) << "NumberOfLayer 0\nEndGen\n";
    f = std::fopen(other.c_str(), "r");
    TextSetupHeader none;
    EXPECT_EQ(TextReadSetupHeader(f, &none), 0);
    std::fclose(f);
}

TEST_F(TextSetup, RescaledOnlyWhenAskedAndKnown) {
    struct Case {
        int scale;
        int width, height;
        float aspect;
        bool rescaled;
        float x, y;
    } cases[] = {
        {1, 720, 486, 1.333f, false, 0, 0},                      // the same size and aspect
        {0, 720, 576, 1.333f, false, 0, 0},                      // the setting off
        {1, 720, 576, 1.333f, true, 486.0f / 576, 486.0f / 576}, // another height
        {1, -1, -1, -1, false, 0, 0},                            // header without the size
        {1, 720, 0, 1.333f, false, 0, 0},                        // a height of 0
    };
    for (const Case& c : cases) {
        SystemScaleSetups = c.scale;
        TextSetupHeader h;
        h.width = c.width;
        h.height = c.height;
        h.aspect = c.aspect;
        float f[2] = {0, 0};
        EXPECT_EQ(TextRescaleFactors(h, 720, 486, 1.333f, f) != 0, c.rescaled) << c.height;
        if (c.rescaled) {
            EXPECT_NEAR(f[0], c.x, 1e-5);
            EXPECT_NEAR(f[1], c.y, 1e-5);
        }
    }
}

TEST_F(TextSetup, AFailedSaveLeavesThePreviousSetup) {
    TxDocRec* d = TxgNewLayerAt(0, 0);
    txtest::Type(d, "First");
    const std::string path = dir + "/keep.ttg";
    ASSERT_EQ(TextSaveSetupFile(path.c_str(), 720, 486, 1.333f), 0);
    const std::string before = Slurp(path);
    txtest::Type(d, " and more");
    if (geteuid() != 0) {
        chmod(dir.c_str(), 0500);
        EXPECT_NE(TextSaveSetupFile(path.c_str(), 720, 486, 1.333f), 0);
        chmod(dir.c_str(), 0700);
        EXPECT_EQ(Slurp(path), before);
    }
    // A link where the setup belongs is refused; its target stays untouched.
    const std::string target = dir + "/target", link = dir + "/link.ttg";
    std::ofstream(target) << "mine";
    fs::create_symlink(target, link);
    EXPECT_NE(TextSaveSetupFile(link.c_str(), 720, 486, 1.333f), 0);
    EXPECT_EQ(Slurp(target), "mine");
}

// The page's rows as the menus call them.
const MenuFunctionRecord* PageRow(const char* name) {
    for (const MenuFunctionRecord* r = TextMenuFunctions; r->type != MENU_TYPE_END; ++r)
        if (std::strcmp(r->name, name) == 0) return r;
    return nullptr;
}

class TextPageRows : public TextSetup {
protected:
    void SetUp() override {
        TextSetup::SetUp();
        ErrorInit();
        MessageInit();
        std::snprintf(TextSetupDirectory, sizeof TextSetupDirectory, "%s", dir.c_str());
    }
    TestHome installation; // the numbered texts
    MenuDeviceTable device{};
};

// A setup's "MaxFrames" raises the page's frame count, never lowers it.
TEST_F(TextPageRows, LoadingKeepsTheLargerFrameCount) {
    struct Case {
        double saved, now, after;
    } cases[] = {{50, 100, 100}, {150, 100, 150}};
    const auto* load = static_cast<LibraryFileRecord*>(PageRow("LoadText")->value);
    TxgNewLayerAt(0, 0);
    for (const Case& c : cases) {
        ModuleFramesNumeric.value = c.saved;
        ASSERT_EQ(TextSaveSetupFile((dir + "/frames.ttg").c_str(), 720, 486, 1.333f), 0);
        ModuleFramesNumeric.value = c.now;
        load->handler("frames");
        EXPECT_EQ(ModuleFramesNumeric.value, c.after) << c.saved;
        EXPECT_EQ(theGen->count, 1) << "the current layers replaced";
    }
}

// Kerning from the page: without a layer nothing changes; with a caret after a character that
// character is kerned and the default stays; with the caret on the first token the value
// becomes the default for new text.
TEST_F(TextPageRows, KerningGoesToTheLayerOrTheDefault) {
    const MenuFunctionRecord* row = PageRow("TextKerning");
    auto* value = static_cast<NumericFloatRecord*>(row->value);
    auto kern = [&](float v) {
        value->value = v;
        reinterpret_cast<void (*)(int)>(row->action)(3);
    };
    theGen->kern = 0;
    kern(40);
    EXPECT_EQ(theGen->kern, 0) << "no layer";
    TxDocRec* d = TxgNewLayerAt(0, 0);
    txtest::Type(d, "AV");
    kern(-30);
    EXPECT_EQ(d->lastTok->previous->previous->userKern, 0);
    EXPECT_EQ(d->lastTok->previous->userKern, -30) << "the character before the caret";
    EXPECT_EQ(theGen->kern, 0);
    TxdCurSet(d, d->firstTok);
    kern(25);
    EXPECT_EQ(theGen->kern, 25) << "nothing before the caret: the default";
}

// Removing a setup from the library takes its proxy picture and its "atg" companion with it,
// once the operator confirms; a refusal leaves all three, and other setups' files stay.
TEST_F(TextPageRows, RemovingASetupTakesItsPictureAndCompanionOnceConfirmed) {
    const LibraryHookTable hooks = LibraryHooks;
    LibraryFileRecord* const saved = Library;
    Library = static_cast<LibraryFileRecord*>(PageRow("RemoveText")->value);
    ASSERT_EQ(TextSaveSetupFile((dir + "/gone.ttg").c_str(), 720, 486, 1.333f), 0);
    const std::vector<std::string> files = {dir + "/gone.ttg", dir + "/gone.ttg.p",
                                            dir + "/gone.atg"};
    std::ofstream(files[1]) << "picture";
    std::ofstream(files[2]) << "companion";
    std::ofstream(dir + "/kept.atg") << "another setup's";
    static int answer;
    LibraryHooks.confirmOnly = [] { return answer; };
    answer = 0;
    EXPECT_EQ(Raised([&] { Library->handler("gone"); }), 10) << "refused: the removal stops";
    for (const std::string& f : files)
        EXPECT_TRUE(fs::exists(f)) << f;
    answer = 1;
    EXPECT_EQ(Raised([&] { Library->handler("gone"); }), -1) << "nothing raised";
    for (const std::string& f : files)
        EXPECT_FALSE(fs::exists(f)) << f;
    EXPECT_TRUE(fs::exists(dir + "/kept.atg"));
    LibraryHooks = hooks;
    Library = saved;
}

// A setup saved at another frame size is scaled to this one only when the system setting asks
// for it: the layer's type size follows the height.
TEST_F(TextPageRows, ASetupOfAnotherSizeIsScaledOnlyWhenAsked) {
    const int16_t width = FrameWidth, height = FrameHeight;
    const float aspect = GraphicsScreenAspectRatio;
    FrameWidth = 720;
    FrameHeight = 486;
    GraphicsScreenAspectRatio = 1.333f;
    TxDocRec* d = TxgNewLayerAt(0, 0);
    txtest::Type(d, "Hi");
    const float size = d->firstTok->fontSize;
    ASSERT_EQ(TextSaveSetupFile((dir + "/pal.ttg").c_str(), 720, 576, 1.333f), 0);
    ASSERT_EQ(TextSaveSetupFile((dir + "/ntsc.ttg").c_str(), 720, 486, 1.333f), 0);
    const auto* load = static_cast<LibraryFileRecord*>(PageRow("LoadText")->value);
    struct Case {
        int setting;
        const char* name;
        float factor;
    } cases[] = {{0, "pal", 1}, {1, "pal", 486.0f / 576}, {1, "ntsc", 1}};
    for (const Case& c : cases) {
        SystemScaleSetups = c.setting;
        load->handler(c.name);
        ASSERT_NE(theGen->top, nullptr);
        EXPECT_NEAR(theGen->top->firstTok->fontSize, size * c.factor, 1e-3)
            << c.name << " with the setting " << c.setting;
    }
    FrameWidth = width;
    FrameHeight = height;
    GraphicsScreenAspectRatio = aspect;
}

// The timeline of the page over a clip of ten frames: on the clip's last frame, played forward
// it starts again at 1; played back from 1 it starts at the last; a press
// stops the play where it is; the timeline dragged past either end shows the first or the last
// frame.
class TextTimeline : public TextPageRows {
protected:
    void SetUp() override {
        TextPageRows::SetUp();
        device = MenuDevice;
        clip.Frames = 10;
        TextInfo.Clip[0] = &clip;
        TextInfo.FrontFrame = 9;
        ModuleSetup(&TextInfo);
        ModuleUpdateSetup(&TextInfo);
        Seen().clear();
    }
    void TearDown() override {
        MenuDevice = device;
        TextInfo.Clip[0] = nullptr;
        ModuleInfo = nullptr;
        PickItem = nullptr;
        TextPageRows::TearDown();
    }
    static std::vector<int>& Seen() {
        static std::vector<int> seen;
        return seen;
    }
    static void Run(const char* row) { PageRow(row)->action(); }
    MenuDeviceTable device{};
    ClipRecord clip{};
};

TEST_F(TextTimeline, PlayingWrapsAtEitherEndAndStopsOnAPress) {
    ASSERT_EQ(ModuleFrameNumeric.value, 10) << "at the clip's last frame";
    EXPECT_EQ(ModuleFramesNumeric.value, 10);
    static int stopAt;
    // The play looks at the pen after showing each frame.
    MenuDevice.penRead = [] {
        Seen().push_back(ModuleFrameNumeric.value);
        return ModuleFrameNumeric.value == stopAt ? 1 : 0;
    };
    stopAt = 0;
    Run("TextForward");
    EXPECT_EQ(Seen(), (std::vector<int>{1, 2, 3, 4, 5, 6, 7, 8, 9, 10}));
    EXPECT_EQ(ModuleFrameNumeric.value, 10);
    Seen().clear();
    Run("TextFirst");
    Run("TextBackward");
    EXPECT_EQ(Seen(), (std::vector<int>{10, 9, 8, 7, 6, 5, 4, 3, 2, 1}));
    EXPECT_EQ(ModuleFrameNumeric.value, 1);
    Seen().clear();
    stopAt = 4;
    Run("TextForward");
    EXPECT_EQ(Seen(), (std::vector<int>{1, 2, 3, 4}));
    EXPECT_EQ(ModuleFrameNumeric.value, 4) << "stopped by the press";
}

TEST_F(TextTimeline, TheTimelineDraggedPastEitherEndShowsTheFirstOrLastFrame) {
    MenuItemRecord item{};
    item.x = 100;
    item.width = 200;
    PickItem = &item;
    // The pen moves to each x in turn, then lifts; the frame shown at each is kept.
    static const int xs[] = {150, 20, 500, 199, -400};
    static size_t next;
    next = 0;
    MenuDevice.penRead = [] {
        if (next > 0) Seen().push_back(ModuleFrameNumeric.value);
        if (next == std::size(xs)) return 0;
        PointerX = short(xs[next++]);
        return 1;
    };
    Run("TextTimeLine");
    EXPECT_EQ(Seen(), (std::vector<int>{3, 1, 10, 5, 1}));
    EXPECT_EQ(ModuleFrameNumeric.value, 1);
}

// Setups that cannot be read are refused with a numbered error naming the path, and the layers
// on the page stay as they were: an empty file, words without the header and without the
// companion a binary layer file needs, a directory, a missing file, and a setup whose second
// layer has NUL bytes before its text, so that its text run takes in a paragraph end (its first
// layer, read whole, goes again).
TEST_F(TextPageRows, UnreadableSetupsLeaveTheLayers) {
    const auto* load = static_cast<LibraryFileRecord*>(PageRow("LoadText")->value);
    TxDocRec* d = TxgNewLayerAt(0, 0);
    txtest::Type(d, "Keep");
    std::ofstream(dir + "/empty.ttg");
    std::ofstream(dir + "/words.ttg") << "Module Texture\nNumberOfLayer 3\n";
    fs::create_directory(dir + "/folder.ttg");
    std::string layers = testsupport::ReadFile(ZINTH_TEXT_SOURCE "/fuzz/layers/two_layers.txt");
    layers[2049] = layers[2050] = '\0';
    std::ofstream(dir + "/damaged.ttg", std::ios::binary) << "Module Text\nEnd\n" << layers;
    struct Case {
        const char* name;
        int error; // 0: the system's error for the file
    } cases[] = {{"empty", TEXT_ERR_NOT_SETUP},
                 {"words", TEXT_ERR_NOT_SETUP},
                 {"folder", 365}, // no file at all: refused before it is opened
                 {"absent", 0},
                 {"damaged", TEXT_ERR_DAMAGED}};
    for (const Case& c : cases) {
        const int raised = Raised([&] { load->handler(c.name); });
        if (c.error)
            EXPECT_EQ(raised, c.error) << c.name;
        else
            EXPECT_GT(raised, 0) << c.name;
        EXPECT_NE(std::string(ErrorLastText()).find(dir + "/" + c.name + ".ttg"), std::string::npos)
            << ErrorLastText();
        ASSERT_EQ(theGen->count, 1) << c.name;
        EXPECT_EQ(txtest::Text(theGen->top), "Keep\n") << c.name;
    }
    // The damaged setup, refused last, says what is wrong with it.
    EXPECT_NE(std::string(ErrorLastText()).find("is damaged (paragraph end inside text)"),
              std::string::npos)
        << ErrorLastText();
}

// A grid size read from a setup is kept within the menu's limits (drawing the grid divides by
// it); the keys after it are still read.
TEST_F(TextSetup, TheGridSizeOfASetupStaysWithinItsLimits) {
    struct Case {
        const char* size;
        int kept;
    } cases[] = {{"0", 2}, {"-7", 2}, {"5000", 1000}, {"120", 120}};
    for (const Case& c : cases) {
        const std::string path = dir + "/grid.ttg";
        std::ofstream(path) << "Module Text\nFrameHeight 720\nGridSize " << c.size
                            << "\nMaxFrames 40\nEnd\n";
        FILE* f = std::fopen(path.c_str(), "r");
        TextSetupHeader h;
        ASSERT_EQ(TextReadSetupHeader(f, &h), 1);
        std::fclose(f);
        EXPECT_EQ(h.gridSize, c.kept) << c.size;
        EXPECT_EQ(h.maxFrames, 40) << c.size;
        EXPECT_EQ(h.width, 720);
        EXPECT_EQ(h.height, -1) << "not in the file";
    }
}

// Entering the page: the front clip and the destination picked on the reels, the page on the
// picked frame. Picked on the last frame of a clip of ten, the page stands at frame 10 of 10.
class TextEntry : public TextPageRows {
protected:
    void SetUp() override {
        TextPageRows::SetUp();
        device = MenuDevice;
        savedItems = MenuItems;
        for (auto& it : items)
            it = MenuItemRecord{};
        // Reel 0 across the screen and reel 5 below it; each picture step is 105 pixels.
        Item(0, 0, 100);
        Item(1, 5, 300);
        MenuItems = items.data();
        for (int i : {0, 1}) {
            MenuItem = &items[i];
            ReelDisplayInit();
        }
        ReelDragPen = [] { return 0; };
        MenuDevice.waitOn = [] {
            PointerX = short(Presses().at(Next()).x);
            PointerY = short(Presses().at(Next()).y);
        };
        MenuDevice.waitOff = [] {};
        MenuDevice.pick = [] { return Presses().at(Next()++).item; };
        Next() = 0;
    }
    void TearDown() override {
        MenuItems = savedItems;
        MenuDevice = device;
        ReelDragPen = nullptr;
        ModuleInfo = nullptr;
        TextInfo.Clip[0] = nullptr;
        Presses().clear();
        TextPageRows::TearDown();
    }
    void Item(int i, int reel, int y) {
        items[i].function = &ReelMenuFunctions[0];
        items[i].stateCount = 1;
        items[i].ownValue = reel;
        items[i].x = 10;
        items[i].y = int16_t(y);
        items[i].width = 1000;
        items[i].height = 100;
    }
    struct Press {
        int item, x, y;
    };
    static std::vector<Press>& Presses() {
        static std::vector<Press> p;
        return p;
    }
    static size_t& Next() {
        static size_t n;
        return n;
    }
    MenuDeviceTable device{};
    MenuItemRecord* savedItems = nullptr;
    std::vector<MenuItemRecord> items = std::vector<MenuItemRecord>(MENU_ITEMS_SIZE);
    ReelsForTest reels;
};

TEST_F(TextEntry, EnteredOnTheLastFrameOfAClipOfTen) {
    ClipRecord* front = ReelAllocateClip(0, 10, -1);
    ReelAllocateClip(5, 4, -1);
    ReelCenterClip(0, 0, 9); // the clip's last frame in the middle of reel 0 (x 510)
    ReelCenterClip(5, 0, 0);
    Presses() = {{0, 510, 150}, {1, 510, 350}}; // the front frame, then the destination
    PageRow("Text")->action();
    EXPECT_EQ(Next(), 2u);
    EXPECT_EQ(TextInfo.Clip[0], front);
    EXPECT_EQ(ModuleFrameNumeric.value, 10);
    EXPECT_EQ(ModuleFramesNumeric.value, 10);
}

// A loaded setup shows its layers as they are at the page's current frame, not as they were at
// the frame it was saved on.
TEST_F(TextPageRows, LoadedLayersStandAtTheCurrentFrame) {
    TxDocRec* d = TxgNewLayerAt(0, 0);
    txtest::Type(d, "ab");
    const float plain = d->firstTok->next->x; // the second letter without kerning
    // The paragraph's kerning keyed 0 at frame 1 and 10 at frame 11; saved at frame 11.
    Channel* kern = d->firstPara->ruler.kern;
    ChSetValue(kern, 0);
    ChKey(kern, 1, 1);
    ChSetValue(kern, 10);
    ChKey(kern, 11, 1);
    ASSERT_EQ(TextSaveSetupFile((dir + "/kerned.ttg").c_str(), 720, 486, 1.333f), 0);
    ModuleFramesNumeric.value = 20;
    ModuleFrameNumeric.maximum = 20;
    ModuleFrameNumeric.value = 1;
    static_cast<LibraryFileRecord*>(PageRow("LoadText")->value)->handler("kerned");
    ASSERT_NE(theGen->top, nullptr);
    EXPECT_FLOAT_EQ(theGen->top->firstTok->next->x, plain) << "the kern of frame 1";
}

// Importing a plain text file into the current layer: its characters come in; without a layer,
// or without the file, a numbered error names what was asked for and the layers stay.
TEST_F(TextPageRows, ImportingPlainTextGoesIntoTheCurrentLayer) {
    const auto* import = static_cast<LibraryFileRecord*>(PageRow("LoadTextAscii")->value);
    std::ofstream(dir + "/words.txt") << "Hi";
    EXPECT_GT(Raised([&] { import->handler("words"); }), 0) << "no layer";
    EXPECT_NE(std::string(ErrorLastText()).find("words"), std::string::npos) << ErrorLastText();
    EXPECT_EQ(theGen->count, 0);
    TxDocRec* d = TxgNewLayerAt(0, 0);
    txtest::Type(d, "Ok ");
    EXPECT_GT(Raised([&] { import->handler("absent"); }), 0);
    EXPECT_NE(std::string(ErrorLastText()).find(dir + "/absent.txt"), std::string::npos)
        << ErrorLastText();
    EXPECT_EQ(txtest::Text(d), "Ok \n");
    EXPECT_EQ(Raised([&] { import->handler("words"); }), -1);
    EXPECT_NE(txtest::Text(d).find("Hi"), std::string::npos) << txtest::Text(d);
}

// Start-up readies the channel editor: whatever it held goes back to its defaults at frame 1,
// that state is the undo's backup, the tree is folded to its first level, and a copy of it is
// kept.
TEST_F(TextPageRows, StartUpResetsBacksUpAndFoldsTheEditor) {
    device = MenuDevice;
    ChannelEditorRecord* e = CeAllocate();
    ASSERT_NE(e, nullptr);
    Channel* group = ChAllocate("group");
    Channel* inner = ChAllocate("inner");
    Channel* leaf = ChAllocate("leaf");
    ChSetFather(inner, group);
    ChSetFather(leaf, inner);
    ChSetValue(leaf, 5);
    ChKey(leaf, 3, 1);
    CeAddChannel(e, group);
    CeSetCurrentFrame(e, 7);
    TextInfo.Editor = e;
    TextPageInit();
    EXPECT_EQ(ChGetSize(leaf), 0) << "reset to its defaults";
    EXPECT_EQ(CeGetCurrentFrame(e), 1);
    ASSERT_NE(e->backup, nullptr);
    EXPECT_TRUE(ChCompareChannels(e->backup, e->root));
    EXPECT_EQ(ChGetCollapsed(e->root), 0);
    EXPECT_EQ(ChGetCollapsed(group), 1);
    EXPECT_EQ(ChGetCollapsed(inner), 1);
    EXPECT_FALSE(ChIsCollapsed(group)) << "the first level shows";
    EXPECT_TRUE(ChIsCollapsed(leaf));
    ASSERT_NE(TextPageStartChannels(), nullptr);
    EXPECT_NE(TextPageStartChannels(), e->root);
    EXPECT_TRUE(ChCompareChannels(TextPageStartChannels(), e->root));
    TxgSetChannelEditor(nullptr);
    CeDispose(&TextInfo.Editor);
    MenuDevice = device;
}

// The page after start-up, with its channel editor showing the current layer's channels;
// confirmations answered by the test.
class TextPageStarted : public TextPageRows {
protected:
    void SetUp() override {
        TextPageRows::SetUp();
        device = MenuDevice;
        TextPageInit();
        ASSERT_NE(TextInfo.Editor, nullptr);
        ModuleInfo = &TextInfo; // the frame's rows act on the page
    }
    void TearDown() override {
        ModuleInfo = nullptr;
        MenuDevice = device;
        TxgSetChannelEditor(nullptr);
        CeDispose(&TextInfo.Editor);
        TextPageRows::TearDown();
    }
    static void Confirming(bool yes) {
        MenuDevice.waitOn =
            yes ? [] { MenuConfirmPressedFlag = 1; } : static_cast<void (*)()>(nullptr);
    }
    static void Phase(const char* row, int phase) {
        reinterpret_cast<void (*)(int)>(PageRow(row)->action)(phase);
    }
    static float& Value(const char* row) {
        return static_cast<NumericFloatRecord*>(PageRow(row)->value)->value;
    }
};

// The page's reset, once confirmed, returns the page's values and the shown channels to their
// defaults, keeping the layers and their text; an undo brings the keys back. Refused, nothing
// changes.
TEST_F(TextPageStarted, ThePageResetAlsoResetsTheChannels) {
    TxDocRec* d = TxgNewLayerAt(100, 50);
    txtest::Type(d, "Title");
    ChSetValue(d->xfm.transX, 10);
    ChKey(d->xfm.transX, 1, 1);
    ChSetValue(d->xfm.transX, 300);
    ChKey(d->xfm.transX, 10, 1);
    Value("TextFontSize") = 80;

    Confirming(false);
    PageRow("TextSetupResetAll")->action();
    EXPECT_EQ(ChGetSize(d->xfm.transX), 2) << "refused";
    EXPECT_EQ(Value("TextFontSize"), 80);

    Confirming(true);
    PageRow("TextSetupResetAll")->action();
    EXPECT_EQ(ChGetSize(d->xfm.transX), 0) << "the keys gone";
    EXPECT_EQ(ChGetCurrentValue(d->xfm.transX), ChGetDefaultValue(d->xfm.transX));
    EXPECT_EQ(Value("TextFontSize"), 50);
    ASSERT_EQ(theGen->count, 1);
    EXPECT_EQ(txtest::Text(d), "Title\n");

    PageRow("TextUndo")->action();
    EXPECT_EQ(ChGetSize(d->xfm.transX), 2) << "the reset undone";
}

// Deleting layers (the current one or all) and loading a setup leave the undo's backup holding
// the channels as they now stand, taken twice; an undo right after changes nothing.
TEST_F(TextPageStarted, LayersGoneOrLoadedBecomeTheUndosBackup) {
    static int backups;
    ChSetPrivateCallback(
        TextInfo.Editor->root,
        [](Channel*, int reason, int, float) {
            if (reason == CH_REASON_BACKUP) ++backups;
            return 0;
        },
        nullptr);
    for (const char* row : {"TextDeleteCur", "TextDeleteAll", "LoadText"}) {
        SCOPED_TRACE(row);
        TxgDocWipeAll();
        TxgNewLayerAt(0, 0);
        TxDocRec* d = TxgNewLayerAt(50, 50);
        txtest::Type(d, "Two");
        ChSetValue(d->xfm.transY, 80);
        ChKey(d->xfm.transY, 1, 1);
        ASSERT_EQ(TextSaveSetupFile((dir + "/two.ttg").c_str(), 720, 486, 1.333f), 0);
        ModuleBackup(&TextInfo, 1); // a backup of the channels before
        Confirming(true);
        backups = 0;
        if (std::strcmp(row, "LoadText") == 0)
            static_cast<LibraryFileRecord*>(PageRow(row)->value)->handler("two");
        else
            PageRow(row)->action();
        EXPECT_EQ(backups, 2);
        ASSERT_NE(TextInfo.Editor->backup, nullptr);
        EXPECT_TRUE(ChCompareChannels(TextInfo.Editor->backup, TextInfo.Editor->root));
        const int count = theGen->count;
        const int shown =
            TextInfo.Editor->root->child ? ChGetSize(TextInfo.Editor->root->child) : -1;
        PageRow("TextUndo")->action();
        EXPECT_EQ(theGen->count, count);
        EXPECT_EQ(TextInfo.Editor->root->child ? ChGetSize(TextInfo.Editor->root->child) : -1,
                  shown);
    }
}

// A new document width lays the layer out again (a narrower one clamps the right margin for the
// layout only); the text width the page shows is read back from the layer, whatever the page
// showed before.
TEST_F(TextPageStarted, TheDocumentWidthReadsTheTextWidthBack) {
    TxDocRec* d = TxgNewLayerAt(0, 0);
    txtest::Type(d, "Wide words");
    TxdJustification(d, Justify_Left); // a centred paragraph spans the document
    TxdLeftMargin(d, 40);
    TxdRightMargin(d, 340);
    struct {
        float width, textWidth;
    } cases[] = {{500, 300}, {200, 300}};
    for (const auto& c : cases) {
        Value("TextRightMargin") = 720; // what the page showed
        Value("TextDocWidth") = c.width;
        Phase("TextDocWidth", 3);
        EXPECT_EQ(TxdGetCurDocWidth(d), c.width);
        EXPECT_EQ(theGen->width, c.width) << "the default for new layers";
        EXPECT_EQ(Value("TextRightMargin"), c.textWidth)
            << "the layer's right margin less its left";
    }
}

// Centring a layer or its paragraph, or centring it in the frame, evaluates every layer's
// channels at the current frame again: a value left off its animation goes back onto it, on
// the layers the editor does not show as well.
TEST_F(TextPageStarted, CentringEvaluatesTheLayersAtTheCurrentFrame) {
    TxDocRec* other = TxgNewLayerAt(-100, 0);
    txtest::Type(other, "Other");
    ChSetValue(other->xfm.transX, 0);
    ChKey(other->xfm.transX, 1, 1);
    ChSetValue(other->xfm.transX, 100);
    ChKey(other->xfm.transX, 11, 1);
    TxDocRec* d = TxgNewLayerAt(100, 50);
    txtest::Type(d, "Title");
    ASSERT_EQ(theGen->current, d);
    ModuleFrameNumeric.value = 6;
    ChUpdateMotion(other->xfm.transX, 6);
    const float atSix = ChGetCurrentValue(other->xfm.transX);
    ASSERT_GT(atSix, 0);
    ASSERT_LT(atSix, 100);
    for (const char* row : {"TextDocCentre", "TextParaCentre", "TextDocFrameCentre"}) {
        SCOPED_TRACE(row);
        CeSetCurrentFrame(TextInfo.Editor, 2);
        ChSetValue(other->xfm.transX, 999);
        PageRow(row)->action();
        EXPECT_EQ(ChGetCurrentValue(other->xfm.transX), atSix);
        EXPECT_EQ(CeGetCurrentFrame(TextInfo.Editor), 6);
    }
}

// Both resets of the channels (the page's reset and "Reset all") take every layer's animation
// back to its defaults, not only the current layer's the editor shows; the layers and their
// text stay, and an undo brings every layer's animation back.
TEST_F(TextPageStarted, ResetsCoverEveryLayer) {
    for (const char* row : {"TextSetupResetAll", "TextResetAll"}) {
        SCOPED_TRACE(row);
        TxgDocWipeAll();
        TxDocRec* below = TxgNewLayerAt(-100, 0);
        txtest::Type(below, "Below");
        TxDocRec* above = TxgNewLayerAt(100, 50);
        txtest::Type(above, "Above");
        ASSERT_EQ(theGen->current, above);
        for (TxDocRec* d : {below, above}) {
            ChSetValue(d->xfm.transY, 10);
            ChKey(d->xfm.transY, 1, 1);
            ChSetValue(d->xfm.transY, 80);
            ChKey(d->xfm.transY, 10, 1);
            ChSetValue(d->curPara->ruler.leading, 30);
            ChKey(d->curPara->ruler.leading, 5, 1);
        }
        Confirming(true);
        PageRow(row)->action();
        for (TxDocRec* d : {below, above}) {
            SCOPED_TRACE(d == above ? "current layer" : "other layer");
            EXPECT_EQ(ChGetSize(d->xfm.transY), 0);
            EXPECT_EQ(ChGetCurrentValue(d->xfm.transY), ChGetDefaultValue(d->xfm.transY));
            EXPECT_EQ(ChGetSize(d->curPara->ruler.leading), 0);
            EXPECT_EQ(ChGetCurrentValue(d->curPara->ruler.leading), 0);
        }
        EXPECT_EQ(theGen->count, 2);
        EXPECT_EQ(txtest::Text(below), "Below\n");

        PageRow("TextUndo")->action();
        for (TxDocRec* d : {below, above}) {
            SCOPED_TRACE(d == above ? "current layer undone" : "other layer undone");
            EXPECT_EQ(ChGetSize(d->xfm.transY), 2);
            EXPECT_EQ(ChGetSize(d->curPara->ruler.leading), 1);
        }
        // Showing another layer drops the editor's backup: an undo then changes no layer.
        TxgDocSetCur(below);
        TxgDocSetCur(above);
        PageRow("TextUndo")->action();
        EXPECT_EQ(ChGetSize(below->xfm.transY), 2) << "nothing to undo";
    }
}

} // namespace
