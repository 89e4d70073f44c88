// Reading the program's list of what its page offers to a press; see drawnlist.h.
#include "testsupport/soak/drawnlist.h"

#include <cstdlib>
#include <sstream>

namespace soak {
namespace {

// Splits at each tab and keeps empty fields, so later fields hold their places: "a", tab, tab, "b"
// gives "a", "" and "b". An empty line still gives one empty field, which is why the parser may
// read f[0] unchecked.
std::vector<std::string> Fields(const std::string& line) {
    std::vector<std::string> f;
    size_t from = 0;
    for (;;) {
        const size_t tab = line.find('\t', from);
        f.push_back(line.substr(from, tab == std::string::npos ? std::string::npos : tab - from));
        if (tab == std::string::npos) return f;
        from = tab + 1;
    }
}

// Text that does not start with a number gives 0 rather than an error, so a malformed number reads
// the same as a real zero.
int Int(const std::string& s) {
    return int(std::strtol(s.c_str(), nullptr, 10));
}

// "word value" fields of the state line.
int Value(const std::string& field) {
    // The value is taken after the last space, so "word 3" gives 3 and a field without a space
    // gives 0.
    const size_t space = field.rfind(' ');
    return space == std::string::npos ? 0 : Int(field.substr(space + 1));
}

} // namespace

// An empty label matches whatever the item's label is; the first match in list order wins. The
// pointer is into items and holds only while that vector is unchanged.
const DrawnItem* DrawnList::Find(const std::string& function, const std::string& label) const {
    for (const DrawnItem& i : items)
        if (i.function == function && (label.empty() || i.label == label)) return &i;
    return nullptr;
}

// Here i is a position in items, not DrawnItem::index. Later items count as lying over earlier
// ones, so a point shared by two belongs to the later.
bool DrawnList::Reaches(size_t i, int x, int y) const {
    auto inside = [&](const DrawnItem& a) {
        // The right and bottom edges are outside: x 10 with width 20 takes 10 to 29, so adjoining
        // items never share a point.
        return x >= a.x && x < a.x + a.width && y >= a.y && y < a.y + a.height;
    };
    if (i >= items.size() || !inside(items[i])) return false;
    for (size_t j = i + 1; j < items.size(); ++j)
        if (inside(items[j])) return false;
    return true;
}

const DrawnClip* DrawnList::ClipAt(int reel, int index) const {
    for (const DrawnClip& c : clips)
        if (c.reel == reel && c.index == index) return &c;
    return nullptr;
}

const DrawnReel* DrawnList::ReelShown(int reel) const {
    for (const DrawnReel& r : reels)
        if (r.reel == reel) return &r;
    return nullptr;
}

// The list is cleared first, so a wrong header leaves it empty. Lines of an unknown kind or with
// too few fields are skipped.
bool ParseDrawnList(const std::string& text, DrawnList* list) {
    *list = DrawnList{};
    std::istringstream in(text);
    std::string line;
    if (!std::getline(in, line) || line != "zinth drawn items") return false;
    while (std::getline(in, line)) {
        const std::vector<std::string> f = Fields(line);
        const std::string& kind = f[0];
        if (kind == "end") {
            list->complete = true;
        } else if (kind == "page" && f.size() >= 4) {
            list->page = f[1];
            list->pageIndex = Int(f[2]);
            list->stack = Int(f[3]);
        } else if (kind == "state" && f.size() >= 8) {
            list->confirm = Value(f[1]);
            list->keypad = Value(f[2]);
            list->text = Value(f[3]);
            list->picker = Value(f[4]);
            list->edit = Value(f[5]);
            // This field holds two numbers, where Value would return only the last; reading starts
            // after the first space, and a number that is absent stays 0.
            std::istringstream swipe(f[6].substr(f[6].find(' ') + 1));
            int x = 0, y = 0;
            swipe >> x >> y;
            list->swipeX = x;
            list->swipeY = y;
            list->draws = Value(f[7]);
        } else if (kind == "message" && f.size() >= 2) {
            list->message = f[1];
        } else if (kind == "item" && f.size() >= 13) {
            DrawnItem i;
            i.index = Int(f[1]);
            i.function = f[2];
            i.type = f[3];
            i.x = Int(f[4]);
            i.y = Int(f[5]);
            i.width = Int(f[6]);
            i.height = Int(f[7]);
            i.shown = Int(f[8]);
            i.labels = Int(f[9]);
            i.own = Int(f[10]);
            // The flags are hexadecimal, unlike the other numbers: "1f" gives 31.
            i.flags = unsigned(std::strtoul(f[11].c_str(), nullptr, 16));
            i.label = f[12];
            list->items.push_back(i);
        } else if (kind == "title" && f.size() >= 5) {
            // A title joins items already read, matched by their index field, so it must come
            // after its item line; with no match it is dropped.
            for (DrawnItem& i : list->items)
                if (i.index == Int(f[1])) {
                    i.titleWidth = Int(f[2]);
                    i.titleRoom = Int(f[3]);
                    i.title = f[4];
                }
        } else if (kind == "shown" && f.size() >= 10) {
            DrawnItem i;
            i.index = Int(f[1]);
            i.function = f[2];
            i.x = Int(f[3]);
            i.y = Int(f[4]);
            i.width = Int(f[5]);
            i.height = Int(f[6]);
            i.shown = true;
            i.titleWidth = Int(f[7]);
            i.titleRoom = Int(f[8]);
            i.title = f[9];
            list->shown.push_back(i);
        } else if (kind == "logs" && f.size() >= 3) {
            for (DrawnItem& i : list->items)
                if (i.index == Int(f[1])) i.logs = f[2];
        } else if (kind == "popup" && f.size() >= 8) {
            list->popup.push_back(
                {Int(f[1]), Int(f[2]), Int(f[3]), Int(f[4]), Int(f[5]), Int(f[6]), f[7]});
        } else if (kind == "reel" && f.size() >= 8) {
            // The braces fill DrawnReel by position, so the fields of the line and the members of
            // the struct must keep the same order.
            list->reels.push_back({Int(f[1]), Int(f[2]), Int(f[3]), Int(f[4]), Int(f[5]),
                                   Int(f[6]) != 0, std::strtol(f[7].c_str(), nullptr, 10)});
        } else if (kind == "picture" && f.size() >= 8) {
            list->pictures.push_back(
                {Int(f[1]), Int(f[2]), Int(f[3]), Int(f[4]), Int(f[5]), Int(f[6]), Int(f[7])});
        } else if (kind == "clip" && f.size() >= 6) {
            list->clips.push_back({Int(f[1]), Int(f[2]), Int(f[3]), Int(f[4]), f[5], {}});
        } else if (kind == "frames" && f.size() >= 3 && !list->clips.empty()) {
            // Frame numbers go to the clip read last, and only if reel and index agree; further
            // frames lines for it append.
            DrawnClip& c = list->clips.back();
            if (c.reel == Int(f[1]) && c.index == Int(f[2]))
                for (size_t k = 3; k < f.size(); ++k)
                    c.frameNumbers.push_back(Int(f[k]));
        }
    }
    // False means no "end" line was met, as when the text is cut short; what was read until then
    // stays in the list.
    return list->complete;
}

} // namespace soak
