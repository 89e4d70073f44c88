// The paint page's screen-test fixture, shared by the paint screen tests: the rows of the shipped
// paint menu and their places, entering the page on a clip pushed by framepush, the rows still
// waiting for their module, and the stored frames of the clips the page logs.
#pragma once

#include "app/modules.h"
#include "app/screentest.h"
#include "menu/flex.h"
#include "paint/paintmenu.h"
#include "testsupport/screencapture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <map>
#include <regex>
#include <set>
#include <sstream>

namespace painttest {

using namespace screentest;

// The framestore frames of the clip a log line names ("PAINT      : destination clip of ...").
inline std::vector<int> ClipFrames(const std::string& log, const std::string& role) {
    const std::regex line("PAINT      : " + role + " clip of [0-9]+ frames:([ 0-9]+)");
    std::vector<int> frames;
    std::smatch m;
    if (!std::regex_search(log, m, line)) return frames;
    std::istringstream in(m[1].str());
    for (int f; in >> f;)
        frames.push_back(f);
    return frames;
}

// The items of the paint menu file's pages: page, function name, title and place.
struct Row {
    std::string page, name, title;
    int x, y, w, h;
};

inline std::vector<Row> MenuRows() {
    std::ifstream in(testsupport::HomeSourceDir() / "menu" / "default.paint");
    std::vector<Row> rows;
    Row r{};
    static const std::set<std::string> keywords = {"Button",   "InActive", "Active", "end",
                                                   "PushMenu", "PopMenu",  "TextAt"};
    for (std::string line; std::getline(in, line);) {
        if (line.rfind("Menu ", 0) == 0) {
            r.page = line.substr(5, line.find(',') - 5);
            continue;
        }
        if (line.empty() || line[0] != '\t') continue;
        std::istringstream words(line.substr(1));
        std::string first;
        words >> first;
        if (first == "Size") {
            char comma;
            words >> r.w >> comma >> r.h;
        } else if (first == "Location") {
            char comma;
            words >> r.x >> comma >> r.y;
        } else if (first == "Title") {
            if (r.title.empty()) r.title = line.substr(line.find("Title ") + 6);
        } else if (!keywords.count(first)) {
            r.name = first;
            rows.push_back(r);
            r.title.clear();
        }
    }
    return rows;
}

// The first row of a sub-menu page (any page when empty) calling a function.
inline Row MenuRow(const std::string& name, const std::string& page = "") {
    for (const Row& r : MenuRows())
        if (r.name == name && (page.empty() || r.page == page)) return r;
    return Row{page, name, "", -1, -1, 0, 0};
}

class PaintOnScreen : public screentest::ProgramOnScreen {
protected:
    // The screen is 1280x1024 unless a size is given ("1920x1200"): on a wider screen the pages
    // stand centred across it and the reels span it.
    explicit PaintOnScreen(const std::string& size = "1280x1024")
        : ProgramOnScreen(size), left((std::atoi(size.c_str()) - 1280) / 2),
          reel(std::atoi(size.c_str()) / 2) {}
    const int left; // the pages' first column
    const int reel; // the reels' middle column
    // From the Main page: pictures (five or the number given) pushed into clip "shot" by
    // framepush, taken in by the default library and loaded onto the first reel; back on the Main
    // page. `over` is drawn over each picture (ImageMagick options, "" for none).
    void PushClipOntoReel(int frames = 5, const std::string& over = "") {
        const fs::path images = home / "images";
        fs::create_directories(images);
        std::vector<std::pair<std::string, fs::path>> pictures;
        for (int i = 1; i <= frames; ++i)
            pictures.push_back({"-size 720x576 -seed " + std::to_string(i) + " plasma: " + over +
                                    " -depth 8 -type TrueColor",
                                images / ("shot_" + Four(i) + ".sgi")});
        ASSERT_EQ(ReusePictures(pictures), "");
        int status = 0;
        Shell("cd " + home.path().string() + " && " + EnvLine() + " " +
                  (testsupport::BinDir() / "framepush").string() + " shot images/shot_%04d.sgi 1 " +
                  std::to_string(frames),
              &status);
        ASSERT_EQ(status, 0);
        PressLogged(left + 330, 842, "[Clip library]");
        PressLogged(left + 100, 930, "ClipMgt : library Default");
        PressLogged(left + 100, 792, "[Load from library]");
        PressLogged(reel, 432, "load onto reel 1");
        PressLogged(left + 290, 930, "[Select all]");
        PressLogged(left + 100, 746, "loaded onto reel 1");
        PressLogged(left + ExitX, ButtonY, "[Return]");
    }
    // From the Main page: five pictures (or the number given) pushed into a clip by framepush,
    // taken in by the default library and loaded onto the first reel; then Effects, Paint, Select
    // with that clip as the front and the reel after it as the destination. The PaintEdit page is
    // then up. `over` is drawn over each picture (ImageMagick options, "" for none).
    void EnterPaintOnAPushedClip(int frames = 5, const std::string& over = "") {
        PushClipOntoReel(frames, over);
        PressLogged(left + 330, 892, "[Effects]");
        ASSERT_TRUE(Drawn(left + 330, 390, 300, 44));
        PressLogged(left + 480, 412, "[Paint]");
        Settle();
        ASSERT_TRUE(Drawn(left + 10, 900, 140, 44));
        // Front: the imported clip, centred on the first reel; the destination after it.
        PressLogged(left + 80, 922, "[Select]");
        Press(reel, 265);
        Press(reel + 510, 265);
        Settle();
        const Shot entered = Capture();
        ASSERT_TRUE(Drawn(entered, left + 10, 265, 110, 44));   // Undo
        ASSERT_TRUE(Drawn(entered, reel - 360, 340, 720, 576)); // the picture on the canvas
    }
    // A frame number as the pushed files name it (four digits).
    static std::string Four(int i) {
        char s[16];
        std::snprintf(s, sizeof s, "%04d", i);
        return s;
    }
    // The rows that the program offers only as waiting rows ("not available").
    static std::set<std::string> WaitingNames() {
        ModulesRegister();
        FlexRegistryBuild();
        const MenuFunctionRecord* waiting = PaintMenuWaitingFunctions();
        std::set<std::string> names;
        for (const MenuFunctionRecord* w = waiting; w->name && w->name[0]; ++w) {
            std::string lower = w->name;
            for (char& c : lower)
                c = char(std::tolower(static_cast<unsigned char>(c)));
            if (FlexRegistryLookup(lower.c_str()) == w) names.insert(w->name);
        }
        FlexRegistryRelease();
        return names;
    }
    std::string EnvLine() {
        std::string line = "env";
        for (const std::string& e : env)
            line += " '" + e + "'";
        return line;
    }
    // The framestore frames of the clip a log line names ("PAINT      : destination clip of ...").
    // One stroke across the picture with the right button held (pressure 40 of 50); the pen
    // rests over the canvas first, so that a preparation the hover runs is done before it starts.
    void StrokeAcrossTheCanvas() {
        Xdotool(Move(450, 560));
        Settle();
        // Each move is its own action, taken once the program has read the pointer since the one
        // before: a burst of moves sent at once reaches a loaded program as fewer points, and the
        // release before it has followed them ends the stroke short.
        Xdotool(Move(450, 560) + " mousedown 3");
        session.AwaitPointerReads(3);
        for (int i = 1; i <= 30; ++i)
            Xdotool(Move(450 + 12 * i, 560 + 4 * i));
        session.AwaitPointerReads(3);
        Xdotool(" mouseup 3" + Move(1240, 700));
        Settle();
    }
    std::vector<int> ClipFrames(const std::string& role) {
        return painttest::ClipFrames(Log(), role);
    }
    // Pixels that differ between two pictures of one size (ImageMagick's count).
    static long DifferentPixels(const fs::path& a, const fs::path& b) {
        const std::string n =
            Shell("/usr/bin/compare -metric AE " + a.string() + " " + b.string() + " null: 2>&1");
        return n.empty() ? -1 : std::atol(n.c_str());
    }
    // Picks an entry of a row's pop-up list: the pen held on the row, moved from the current
    // entry to the one wanted once the list is drawn, let go there; the log names the entry.
    void ChooseFromList(const std::string& page, const std::string& row, int entry, int current) {
        const Row r = MenuRow(row, page);
        ASSERT_TRUE(Drawn(r.x, r.y, r.w, r.h)) << row << " is not drawn";
        const int x = r.x + r.w / 2, y = r.y + r.h / 2;
        const std::string chosen = row + "(" + std::to_string(entry) + ")";
        const size_t before = Count(chosen);
        const Shot closed = Capture();
        Xdotool(Move(x, y) + " mousedown 1");
        // The list opens below the row (captures are stored bottom row first).
        const std::string below = std::to_string(r.w) + "x" + std::to_string(3 * r.h) + "+" +
                                  std::to_string(r.x) + "+" +
                                  std::to_string(1023 - (r.y + 4 * r.h));
        WaitUntil([&] { return Differ(Capture(), closed, below); });
        Xdotool(Move(x, y + (entry - current) * r.h));
        Xdotool(Move(x, y + (entry - current) * r.h) + " mouseup 1" + Move(1240, 700));
        ASSERT_TRUE(WaitForCount(chosen, 10, before + 1)) << Log();
        Settle();
    }
    // One stored frame as a PNG (720 x 576, three channels of 8 bits; none when fsvol cannot read
    // it). Its rows as fsvol reads them run from the bottom up, the file's from the top down.
    fs::path ReadFrame(int frame) {
        const fs::path raw = home / ("frame" + std::to_string(frame) + ".rgb");
        const fs::path png = home / ("frame" + std::to_string(frame) + ".png");
        Shell("cd " + home.path().string() + " && " + EnvLine() + " " +
              (testsupport::BinDir() / "fsvol").string() + " read " +
              (home / "framestore.vol").string() + " 0 " + std::to_string(frame) + " " +
              raw.string() + " > /dev/null 2>&1");
        const std::string bytes = testsupport::ReadFile(raw);
        testsupport::Picture p;
        p.width = 720;
        p.height = 576;
        const size_t row = size_t(p.width) * 3;
        if (bytes.size() < row * p.height) return png;
        p.rgb.resize(row * p.height);
        for (int y = 0; y < p.height; ++y)
            std::memcpy(p.rgb.data() + row * y, bytes.data() + row * (p.height - 1 - y), row);
        EXPECT_TRUE(testsupport::WritePicture(p, png)) << png;
        return png;
    }
};

} // namespace painttest
