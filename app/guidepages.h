// The pages the operator's guide describes, read from the shipped menu files: the Main page, the
// pages its buttons open, the effect pages the Effects page's buttons open, and the pages the
// Editing and Clip library pages' buttons open (OMF, EDL, Audio; Tape, Video tape archives). For
// each, the button that opens it (its title and where it sits, origin bottom left), the picture of
// it under docs/pages/, and the file whose change means the picture may be out of date: the page's
// golden capture when a screen test keeps one, else the menu file that defines the page. Shared by
// the program that takes the guide's pictures and by the test that the guide covers every page.
#pragma once

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace guide {

struct Page {
    std::string name;   // the page as the menu files name it ("KeyEdit")
    std::string title;  // the title of the button that opens it ("Keyer"); "Main" for Main
    std::string parent; // the page that button is on ("" for Main)
    int x = 0, y = 0, width = 0, height = 0; // the button
    std::string menuFile;                    // home/menu/default.<ext> that defines the page
    // A page entered through a clip pick on its own reels (its destination): where that press
    // goes once the page is up; negative for none.
    int pickX = -1, pickY = -1;
    // The outside device the page is shown with, which the picture program simulates; "" for
    // none.
    std::string device;
};

// One item of a page: the lines of a menu file between blank lines that hold a Location.
// function: the item's last line of a single word (the row it runs).
struct Item {
    int x = 0, y = 0, width = 0, height = 0;
    std::string title, pushMenu, function;
};

// The items of every page of the menu files in folder, by page, with the file each page is in.
struct MenuSet {
    struct Defined {
        std::string file;
        std::vector<Item> items;
    };
    std::vector<std::pair<std::string, Defined>> pages;
    const Defined* Find(const std::string& name) const {
        for (const auto& p : pages)
            if (p.first == name) return &p.second;
        return nullptr;
    }
};

inline std::string TrimmedLine(std::string s) {
    const auto notSpace = [](unsigned char c) { return !std::isspace(c); };
    s.erase(s.begin(), std::find_if(s.begin(), s.end(), notSpace));
    s.erase(std::find_if(s.rbegin(), s.rend(), notSpace).base(), s.end());
    return s;
}

// Reads every default.* menu file of folder. The size of an item carries on to the items after
// it until another is given, as the menu engine reads it.
inline MenuSet ReadMenus(const std::filesystem::path& folder) {
    MenuSet set;
    std::vector<std::filesystem::path> files;
    std::error_code ec;
    for (const auto& e : std::filesystem::directory_iterator(folder, ec))
        if (e.path().filename().string().rfind("default.", 0) == 0 && e.is_regular_file())
            files.push_back(e.path());
    std::sort(files.begin(), files.end());
    for (const auto& file : files) {
        std::ifstream in(file);
        MenuSet::Defined* page = nullptr;
        int width = 0, height = 0;
        Item item;
        bool located = false;
        auto endItem = [&] {
            if (page && located) page->items.push_back(item);
            item = Item{};
            located = false;
        };
        for (std::string raw; std::getline(in, raw);) {
            const std::string line = TrimmedLine(raw.substr(0, raw.find('#')));
            if (line.empty()) {
                endItem();
                continue;
            }
            std::istringstream words(line);
            std::string key;
            words >> key;
            std::string rest = TrimmedLine(line.substr(key.size()));
            if (key == "Menu") {
                endItem();
                const std::string name = TrimmedLine(rest.substr(0, rest.find(',')));
                set.pages.push_back({name, {"home/menu/" + file.filename().string(), {}}});
                page = &set.pages.back().second;
                width = height = 0;
            } else if (key == "end") {
                endItem();
                page = nullptr;
            } else if (key == "Size") {
                std::sscanf(rest.c_str(), "%d , %d", &width, &height);
                item.width = width;
                item.height = height;
            } else if (key == "Location") {
                located = true;
                std::sscanf(rest.c_str(), "%d , %d", &item.x, &item.y);
                item.width = width;
                item.height = height;
            } else if (key == "Title" && item.title.empty()) {
                item.title = rest;
            } else if (key == "PushMenu") {
                item.pushMenu = rest;
            } else if (rest.empty()) {
                item.function = key;
            }
        }
        endItem();
    }
    return set;
}

// The pages whose row pushes the page itself before the pick it is entered through (its button
// has no PushMenu), with the press on the page's reels that makes the pick: a place after the
// clip centred there, for a destination.
struct EnteredThroughPick {
    const char* row;
    int x, y;
};
inline const EnteredThroughPick* PickEntry(const std::string& row) {
    static const EnteredThroughPick entries[] = {{"Batch", 1150, 105}};
    for (const EnteredThroughPick& e : entries)
        if (row == e.row) return &e;
    return nullptr;
}

// The pages whose row opens the page itself (its button has no PushMenu) only while a device
// answers: the row names the page.
inline bool OpensWithDevice(const std::string& row) {
    return row == "DiskRecorder";
}

// The outside device a page is shown with in the guide, which the picture program simulates: the
// VTR page with a deck playing its tape, the Disk recorder page (which opens only with one) with
// a recorder; "" for the others.
inline std::string DeviceOf(const std::string& page) {
    if (page == "Vtr") return "deck";
    if (page == "DiskRecorder") return "disk recorder";
    return "";
}

// The pages the guide describes, Main first, then the pages of the buttons of Main, Effects,
// Editing and Clip library, in the order the buttons are defined; each once.
inline std::vector<Page> GuidePages(const std::filesystem::path& menuFolder) {
    const MenuSet set = ReadMenus(menuFolder);
    std::vector<Page> pages;
    const MenuSet::Defined* main = set.Find("Main");
    if (!main) return pages;
    pages.push_back({"Main", "Main", "", 0, 0, 0, 0, main->file, -1, -1, ""});
    for (const std::string parent : {"Main", "Effects", "Editing", "ClipMgt"}) {
        const MenuSet::Defined* from = set.Find(parent);
        if (!from) continue;
        for (const Item& i : from->items) {
            const EnteredThroughPick* pick = i.pushMenu.empty() ? PickEntry(i.function) : nullptr;
            const std::string name = pick ? std::string(pick->row)
                                     : i.pushMenu.empty() && OpensWithDevice(i.function)
                                         ? i.function
                                         : i.pushMenu;
            if (name.empty()) continue;
            const bool seen = std::any_of(pages.begin(), pages.end(),
                                          [&](const Page& p) { return p.name == name; });
            if (seen) continue;
            const MenuSet::Defined* defined = set.Find(name);
            pages.push_back({name, i.title, parent, i.x, i.y, i.width, i.height,
                             defined ? defined->file : "", pick ? pick->x : -1, pick ? pick->y : -1,
                             DeviceOf(name)});
        }
    }
    return pages;
}

// The picture of a page under docs/pages/: its name in lower case.
inline std::string PictureName(const Page& page) {
    std::string n = page.name;
    for (char& c : n)
        c = char(std::tolower(static_cast<unsigned char>(c)));
    return n + ".png";
}

// The golden capture of a page that a screen test keeps, relative to the source tree; "" when
// none does (the page's menu file stands in).
inline std::string GoldenOf(const std::string& page) {
    static const std::pair<const char*, const char*> goldens[] = {
        {"Main", "app/testdata/main_page.png"},
        {"Setup", "app/testdata/setup_page.png"},
        {"Play", "app/testdata/day_play.png"},
        {"System", "app/testdata/reels_system_1280.png"},
        {"Effects", "app/testdata/day_keypad_effects.png"},
        {"ClipMgt", "app/testdata/clipmgt_page.png"},
        {"DissolveClips", "app/testdata/dissolve_page.png"},
        {"Timewarp", "app/testdata/processnames_timewarp.png"},
        {"Colour", "app/testdata/colour_page.png"},
        {"Glow", "app/testdata/glow_page.png"},
        {"KeyEdit", "app/testdata/processnames_keyer.png"},
        {"Compositing", "app/testdata/processnames_compositing.png"},
        {"Format", "app/testdata/format_page.png"},
        {"Processing", "app/testdata/processing_page.png"},
        {"Plugins", "app/testdata/plugin_page.png"},
        {"DeGrain", "app/testdata/degrain_page.png"},
        {"ReGrain", "app/testdata/regrain_page.png"},
        {"LibraryEthernet", "app/testdata/transfer.png"},
        {"Batch", "app/testdata/batch_page.png"},
    };
    for (const auto& [name, golden] : goldens)
        if (page == name) return golden;
    return "";
}

// What a page's picture is checked against: its golden, else its menu file.
inline std::string ReferenceOf(const Page& page) {
    const std::string golden = GoldenOf(page.name);
    return golden.empty() ? page.menuFile : golden;
}

// A file's content as a 64-bit FNV-1a hash in hexadecimal: the same on every clone, whatever the
// files' times.
inline std::string ContentHash(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    if (!in) return "missing";
    uint64_t h = 1469598103934665603ull;
    char buffer[65536];
    while (in.read(buffer, sizeof buffer) || in.gcount() > 0) {
        for (std::streamsize i = 0; i < in.gcount(); ++i)
            h = (h ^ uint8_t(buffer[i])) * 1099511628211ull;
        if (!in) break;
    }
    char text[17];
    std::snprintf(text, sizeof text, "%016llx", static_cast<unsigned long long>(h));
    return text;
}

// docs/pages/index.txt: a line a page, "<page> <picture> <picture's hash> <reference file>
// <reference's hash>", written by the picture program when it took the page's picture.
struct IndexLine {
    std::string page, picture, pictureHash, reference, referenceHash;
};

inline std::vector<IndexLine> ReadIndex(const std::filesystem::path& file) {
    std::vector<IndexLine> lines;
    std::ifstream in(file);
    for (std::string raw; std::getline(in, raw);) {
        if (raw.empty() || raw[0] == '#') continue;
        std::istringstream words(raw);
        IndexLine l;
        if (words >> l.page >> l.picture >> l.pictureHash >> l.reference >> l.referenceHash)
            lines.push_back(l);
    }
    return lines;
}

// The sections of a guide in Markdown: each heading's title (any level) and the text under it,
// up to the next heading.
inline std::vector<std::pair<std::string, std::string>> Sections(const std::string& markdown) {
    std::vector<std::pair<std::string, std::string>> sections;
    std::istringstream in(markdown);
    for (std::string line; std::getline(in, line);) {
        if (!line.empty() && line[0] == '#') {
            const size_t text = line.find_first_not_of('#');
            sections.push_back(
                {TrimmedLine(text == std::string::npos ? "" : line.substr(text)), ""});
        } else if (!sections.empty()) {
            sections.back().second += line + "\n";
        }
    }
    return sections;
}

// What is wrong with the guide of the source tree given: a page the menus reach without its
// section in docs/guide.md, without its picture there or under docs/pages/, or whose picture is
// older than its page (its golden or menu file changed since, by the hashes docs/pages/index.txt
// keeps), or was replaced by hand. Empty when the guide covers every page.
inline std::vector<std::string> GuideProblems(const std::filesystem::path& source) {
    namespace fs = std::filesystem;
    std::vector<std::string> problems;
    const std::vector<Page> pages = GuidePages(source / "home/menu");
    if (pages.empty()) return {"no Main page in home/menu"};
    std::ifstream in(source / "docs/guide.md");
    std::stringstream text;
    text << in.rdbuf();
    const auto sections = Sections(text.str());
    const std::vector<IndexLine> index = ReadIndex(source / "docs/pages/index.txt");
    const std::string rerun = ": run scripts/guide-pictures";
    for (const Page& page : pages) {
        const std::string picture = PictureName(page), name = page.name + " (" + page.title + "): ";
        auto section = std::find_if(sections.begin(), sections.end(),
                                    [&](const auto& s) { return s.first == page.title; });
        if (section == sections.end())
            problems.push_back(name + "no section \"" + page.title + "\" in docs/guide.md");
        else if (section->second.find("(pages/" + picture + ")") == std::string::npos)
            problems.push_back(name + "its section does not show pages/" + picture);
        const fs::path file = source / "docs/pages" / picture;
        if (!fs::exists(file)) {
            problems.push_back(name + "no picture docs/pages/" + picture + rerun);
            continue;
        }
        auto line = std::find_if(index.begin(), index.end(),
                                 [&](const IndexLine& l) { return l.page == page.name; });
        const std::string reference = ReferenceOf(page);
        if (line == index.end())
            problems.push_back(name + "not in docs/pages/index.txt" + rerun);
        else if (line->pictureHash != ContentHash(file))
            problems.push_back(name + "docs/pages/" + picture +
                               " is not the picture guide-pictures took" + rerun);
        else if (line->reference != reference)
            problems.push_back(name + "the picture was taken against " + line->reference +
                               ", the page's reference is now " + reference + rerun);
        else if (line->referenceHash != ContentHash(source / reference))
            problems.push_back(name + reference + " changed since the picture was taken" + rerun);
    }
    return problems;
}

} // namespace guide
