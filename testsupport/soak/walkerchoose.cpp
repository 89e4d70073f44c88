// The random-press soak: what it does next, chosen among what the page shows; see walker.h.
#include "testsupport/soak/walker.h"

#include "testsupport/screensession.h"
#include "testsupport/soak/walkerparts.h"
#include "testsupport/testsupport.h"

#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <deque>
#include <filesystem>
#include <fstream>
#include <thread>

namespace fs = std::filesystem;

namespace soak {
namespace {

// Keys pressed now and then on any page. The function keys are left out: F9 and F10 enter the
// menu editor, which moves the pages' buttons rather than pressing them.
const char* const kKeys[] = {"Return", "BackSpace", "Escape", "space",  "Tab",    "Left",
                             "Right",  "Up",        "Down",   "Delete", "Home",   "End",
                             "plus",   "minus",     "a",      "n",      "y",      "z",
                             "0",      "1",         "5",      "9",      "ctrl+z", "shift+Tab"};

// Actions off the way to the unreached pages before the walk makes for the way back.
constexpr long kAwayActions = 10;

// --pages: actions in one named page (and the pages it opens) before the walk makes for another.
constexpr long kTurnActions = 150;

// The menu file's PushMenu on an item: a press enters another page.
constexpr unsigned kPushesPage = 0x1;

// Labels of items that leave a page, preferred when the walk has stayed long on one page.
bool LeavesPage(const DrawnItem& i) {
    for (const char* l :
         {"Return", "End", "Exit", "Done", "Cancel", "Back", "Close", "Main", "Controls"})
        if (i.label == l) return true;
    return false;
}

// What the walk leaves alone: the framestore's set-up re-partitions and initialises the volume
// (the day's clips go, by design) and the disk test writes over every free frame for minutes.
bool LeftAlone(const std::string& page, const DrawnItem& i) {
    return page == "Main" && (i.label == "Framestore" || i.label == "Disk test");
}

std::string Key(const std::string& page, const DrawnItem& i) {
    return page + "\t" + i.function + "\t" + i.label;
}

// A pick on the reels is being asked for (a clip for a role, or where a new clip goes).
bool AsksForPick(const std::string& message) {
    return message.find("Pick the ") != std::string::npos &&
           message.find(" on a reel") != std::string::npos;
}

} // namespace

// The way to the pages of Main and Effects: on the page, the item of the label leads to the
// target. A step to a page the walk has not reached yet, or on the way to one, is taken far more
// often than any other press: without it the walk, which presses what each page shows, spends
// its time deep in the few pages it found first and reaches most of Effects' pages never.
const PageStep kPageSteps[] = {
    {"Main", "Menus", "Menus"},
    {"Main", "Fonts", "Fonts"},
    {"Main", "Play", "Play"},
    {"Main", "System", "System"},
    {"Main", "Images", "Image"},
    {"Main", "Effects", "Effects"},
    {"Main", "Clip library", "ClipMgt"},
    {"Main", "VTR", "Vtr"},
    {"Main", "Transfer", "LibraryEthernet"},
    {"Main", "Disk recorder", "DiskRecorder"},
    {"Main", "Record", "Record"},
    {"Effects", "Mix", "Mix"},
    {"Effects", "Dissolve", "DissolveClips"},
    {"Effects", "Timewarp", "Timewarp"},
    {"Effects", "Editing", "Editing"},
    {"Effects", "Colour", "Colour"},
    {"Effects", "Glow", "Glow"},
    {"Effects", "Keyer", "KeyEdit"},
    {"Effects", "Difference", "Difference"},
    {"Effects", "Compositing", "Compositing"},
    {"Effects", "Text", "TextClips"},
    {"Effects", "Filter", "Filter"},
    {"Effects", "Composite", "Composite"},
    {"Effects", "Format", "Format"},
    {"Effects", "Processing", "Processing"},
    {"Effects", "Stabilizer", "Stabilizer"},
    {"Effects", "Plug-ins", "Plugins"},
    {"Effects", "Paint", "Paint"},
    {"Effects", "Grain removal", "DeGrain"},
    {"Effects", "Grain", "ReGrain"},
    {"Effects", "3D", "Action"},
    {"Effects", "Warp and morph", "Morf"},
    {"Effects", "Batch", "Batch"},
    {"TextClips", "Select", "Text"},
    {"Editing", "OMF", "OMF"},
    {"Editing", "EDL", "EDL"},
    {"Editing", "Audio", "Audio"},
    {"Plugins", "Load", "SprelFiles"},
    // A plug-in's page opens from its slot (the clips picked) once Load has filled it.
    {"SprelFiles", "@FileTitle", "SprelModule"},
    {"Plugins", "@SprelSelect", "SprelModule"},
    {"Plugins", "Edit", "SprelModule"},
    // The LUT editor's button shows on the Images page once an import of the Cineon type began.
    {"Image", "Cineon", "LutEditor"},
    {"Image", "Import", "LutEditor"},
    {"Image", "LUT editor", "LutEditor"},
};
const size_t kPageStepCount = std::size(kPageSteps);

// A step's label names the item by its label (its drawn title when it has none), or, after an
// "@", by its function where it shows a title of its own (a file's name, a slot's plug-in): an
// empty row of a list leads nowhere.
bool StepMatches(const PageStep& s, const DrawnItem& item) {
    if (s.label[0] != '@') return (item.label.empty() ? item.title : item.label) == s.label;
    return item.function == s.label + 1 && !item.title.empty() && item.title != item.label;
}

// ---- Acting -------------------------------------------------------------------------------------

// A point that a press reaches the item at: its middle, else one of a few others inside it.
bool Walker::PointOf(const DrawnItem& item, int* x, int* y) {
    size_t at = 0;
    while (at < list_.items.size() && list_.items[at].index != item.index)
        ++at;
    for (int attempt = 0; attempt < 8; ++attempt) {
        *x = attempt == 0 ? item.x + item.width / 2
                          : item.x + 1 + random_.Index(std::max(1, item.width - 2));
        *y = attempt == 0 ? item.y + item.height / 2
                          : item.y + 1 + random_.Index(std::max(1, item.height - 2));
        if (list_.Reaches(at, *x, *y)) return true;
    }
    return false;
}

Action Walker::PressOn(const DrawnItem& item) {
    Action a;
    a.kind = Action::Press;
    PointOf(item, &a.x, &a.y);
    a.ms = random_.Between(80, 200);
    a.note =
        list_.page + ": " + item.function + (item.label.empty() ? "" : " \"" + item.label + "\"");
    return a;
}

Action Walker::Choose() {
    std::vector<const DrawnItem*> items;
    std::vector<double> weights;
    // On the page stay names and its sub-pages (whose names begin with it) the walk keeps going
    // on; from the page itself it leaves only now and then.
    const bool staying = !config_.stay.empty() && list_.page.rfind(config_.stay, 0) == 0;
    const bool home = staying && list_.page == config_.stay;
    const bool stuck = samePage_ > (home ? 400 : 25);
    // A question only the keyboard answers: Y or N, held long enough for the program's look at
    // the key (never Y to losing the framestore's clips).
    if (AsksYesOrNo(list_.message) && answers_ < 2) {
        ++answers_;
        const bool losing = list_.message.find("Initialise") != std::string::npos ||
                            list_.message.find("will be lost") != std::string::npos;
        return {Action::Key,
                0,
                0,
                0,
                0,
                150,
                !losing && random_.Chance(0.5) ? "y" : "n",
                list_.page + ": the question's answer"};
    }
    // A pick the page asks for is made on the reels most of the time: a page behind a pick (the
    // destination above all) is reached only when the walk completes the pick.
    // A few tries for the same message: a page that goes on asking is walked as any other.
    if (AsksForPick(list_.message) && picksAsked_ < 4 && random_.Chance(0.85)) {
        if (const std::optional<Action> pick = PickAsked()) {
            ++picksAsked_;
            return *pick;
        }
    }
    // Unreached pages: the steps towards them, and on any other page the way back.
    const bool seeking = !config_.replay.empty() ? false : !PagesMissing().empty();
    bool onRoute = false;
    for (const PageStep& s : kPageSteps)
        if (list_.page == s.page) onRoute = true;
    // Some ten actions off the way (on a page reached and the pages below it) are enough while
    // pages remain unreached: then the walk makes for the way back. (At a sanitizer build's pace
    // a ten-minute walk has some 400 actions for the forty pages.)
    if (onRoute) lastOnRoute_ = actions_;
    const bool away = seeking && config_.stay.empty() && actions_ - lastOnRoute_ > kAwayActions;
    // A step pressed on this visit of the page that left the walk on it (a file chosen in a
    // browser that stays open, a slot whose plug-in has no page) is pressed as any other item
    // from then on, and the way out is preferred: the walk goes on from the page it leads back to.
    if (list_.page != triedPage_) {
        triedPage_ = list_.page;
        triedHere_.clear();
    }
    // --pages: off the pages named the way out comes first; on Main and Effects the ways to the
    // other pages are seldom taken.
    const bool within = Within(list_.page);
    const bool route = list_.page == "Main" || list_.page == "Effects";
    for (const DrawnItem& i : list_.items) {
        int x, y;
        if (!i.shown || i.width < 4 || i.height < 4 || LeftAlone(list_.page, i) ||
            !PointOf(i, &x, &y))
            continue;
        double w = 1;
        if (!config_.pages.empty()) {
            if (!within && LeavesPage(i)) w *= 40;
            // Some hundred and fifty actions in one named page are enough for a turn.
            if (!withinRoot_.empty() && treeActions_ > kTurnActions && LeavesPage(i)) w *= 15;
            if (route)
                for (const PageStep& s : kPageSteps) {
                    if (list_.page != s.page || !StepMatches(s, i)) continue;
                    if (!Named(s.target))
                        w *= 0.02;
                    else if (NamedRoot(s.target) == LeastWalked())
                        w *= 20;
                }
        }
        const std::string key = Key(list_.page, i);
        if (seeking && config_.stay.empty()) {
            if (!triedHere_.count(key) && StepTries(i) < 2) w *= StepWeight(list_.page, i);
            if ((away || !triedHere_.empty()) && LeavesPage(i)) w *= 15;
        }
        if (navigation_.count(key)) w *= stuck ? 12 : 2;
        if (stuck && LeavesPage(i)) w *= 12;
        if (!pressed_.count(key)) w *= 2;
        if (i.flags & kPushesPage) w *= 3;            // another page: the walk goes on to it
        if (i.function == "Exit" && !stuck) w *= 0.2; // the exits come on their own schedule
        for (const std::string& f : config_.favour)
            if (!staying && (i.label == f || i.title == f)) w *= 40;
        if (home && !stuck && (LeavesPage(i) || i.function == "Exit")) w *= 0.05;
        items.push_back(&i);
        weights.push_back(w);
    }
    const DrawnItem* confirm = list_.Find("Confirm");
    if (pendingConfirm_ && list_.confirm && confirm) {
        pendingConfirm_ = false;
        CheckFrames("before the exit");
        Action a = PressOn(*confirm);
        a.note += " (to leave)";
        return a;
    }
    pendingConfirm_ = false;
    // Now and then the program is left and started again: more likely the longer it has run.
    const DrawnItem* exitItem = list_.Find("Exit");
    const long since = actions_ - lastRestart_;
    if (exitItem && !list_.confirm && random_.Chance(since > 120 ? 0.25 : 0.01)) {
        pendingConfirm_ = true;
        Action a = PressOn(*exitItem);
        a.note += " (to leave, then Confirm)";
        return a;
    }
    if (list_.confirm && confirm && random_.Chance(0.4)) return PressOn(*confirm);
    // Keys go where the program sends them; a field that stays open whatever is typed gets a
    // few and then the pen again.
    const bool typing = typed_ < 4;
    if (list_.keypad && typing && random_.Chance(0.45)) {
        ++typed_;
        Action a{Action::Type, 0, 0, 0, 0, 0, std::to_string(random_.Index(2000)), "keypad digits"};
        if (random_.Chance(0.5)) a = {Action::Key, 0, 0, 0, 0, 0, "Return", "keypad Enter"};
        return a;
    }
    if (list_.text && typing && random_.Chance(0.5)) {
        ++typed_;
        if (random_.Chance(0.4)) return {Action::Key, 0, 0, 0, 0, 0, "Return", "text entry ends"};
        if (random_.Chance(0.2)) return {Action::Key, 0, 0, 0, 0, 0, "BackSpace", "text entry"};
        static const char letters[] = "abcdefghijklmnopqrstuvwxyz0123456789_";
        std::string name;
        // Sometimes a name of the walk's own pictures, so that an entry finds a file.
        if (random_.Chance(0.3)) {
            const ClipPlan& c = kClips[random_.Index(int(std::size(kClips)))];
            name = std::string(c.prefix) + "0001";
        } else {
            for (int n = random_.Between(1, 8); n > 0; --n)
                name += letters[random_.Index(int(sizeof letters) - 1)];
        }
        return {Action::Type, 0, 0, 0, 0, 0, name, "text entry"};
    }
    if ((list_.swipeX || list_.swipeY) && random_.Chance(0.04)) {
        if (list_.swipeX && (!list_.swipeY || random_.Chance(0.5)))
            return {Action::Move,
                    width_ - 1,
                    random_.Between(100, height_ - 100),
                    0,
                    0,
                    0,
                    "",
                    list_.page + ": swipe at the right edge"};
        return {Action::Move, random_.Between(100, width_ - 100), 1, 0, 0, 0,
                "",           list_.page + ": swipe at the edge"};
    }
    // Picks on the reels the page places (a press on a clip's picture).
    std::vector<const DrawnPicture*> pictures;
    for (const DrawnPicture& p : list_.pictures)
        for (size_t at = 0; at < list_.items.size(); ++at)
            if (list_.items[at].function == "Reel" && list_.items[at].own == p.reel &&
                list_.Reaches(at, p.x, p.y))
                pictures.push_back(&p);
    if (!pictures.empty() && random_.Chance(0.12)) {
        const DrawnPicture& p = *pictures[size_t(random_.Index(int(pictures.size())))];
        const DrawnClip* c = list_.ClipAt(p.reel, p.clip);
        return {Action::Press,
                p.x,
                p.y,
                0,
                0,
                random_.Between(80, 200),
                "",
                list_.page + ": reel " + std::to_string(p.reel + 1) + " clip \"" +
                    (c ? c->name : "?") + "\" frame " + std::to_string(p.frame + 1)};
    }
    if (random_.Chance(0.05)) {
        const char* k = kKeys[random_.Index(int(sizeof kKeys / sizeof kKeys[0]))];
        return {Action::Key, 0, 0, 0, 0, 0, k, list_.page + ": key"};
    }
    // Long away on pages that offer no way out the walk knows: Escape now and then.
    if (away && actions_ - lastOnRoute_ > 3 * kAwayActions && random_.Chance(0.15))
        return {Action::Key, 0, 0, 0, 0, 0, "Escape", list_.page + ": Escape, on the way back"};
    if (items.empty())
        return {Action::Key, 0, 0, 0, 0, 0, "Escape", list_.page + ": nothing to press"};
    double total = 0;
    for (double w : weights)
        total += w;
    double pick = double(random_.Next() % 1000000) / 1000000.0 * total;
    size_t chosen = 0;
    while (chosen + 1 < items.size() && pick >= weights[chosen])
        pick -= weights[chosen++];
    const DrawnItem& item = *items[chosen];
    pressed_.insert(Key(list_.page, item));
    if (seeking && StepWeight(list_.page, item) > 1) {
        triedHere_.insert(Key(list_.page, item));
        ++stepTries_[list_.page + "\t" + item.function + "\t" + item.title];
    }
    chosenKey_ = Key(list_.page, item);
    Action a = PressOn(item);
    // A drag from the item: a value stepped, a reel scrolled, a viewer panned, a pop-up list's
    // other label chosen.
    const bool popup = item.labels > 1 && !item.Cycles();
    if (random_.Chance(popup ? 0.6 : 0.08)) {
        a.kind = Action::Drag;
        if (popup) {
            a.x2 = a.x;
            a.y2 = a.y + item.height * random_.Between(-(item.labels - 1), item.labels - 1);
            a.note += " (pop-up list)";
        } else {
            a.x2 = a.x + random_.Between(-300, 300);
            a.y2 = a.y + random_.Between(-150, 150);
            a.note += " (drag)";
        }
        a.x2 = std::clamp(a.x2, 0, width_ - 1);
        a.y2 = std::clamp(a.y2, 0, height_ - 1);
    }
    return a;
}

void Walker::Note(const Action& a) {
    char number[16];
    std::snprintf(number, sizeof number, "%6ld ", actions_);
    record_.push_back(number + FormatAction(a));
    // The record grows as the walk goes: a soak stopped from outside can be played back too.
    if (!recordFile_) {
        recordFile_ = std::fopen(config_.record.c_str(), "w");
        if (recordFile_) std::fputs(FormatHeader(header_).c_str(), recordFile_);
    }
    if (recordFile_) {
        std::fprintf(recordFile_, "%s\n", record_.back().c_str());
        std::fflush(recordFile_);
    }
}

void Walker::Perform(const Action& a) {
    ++actions_;
    if (a.kind == Action::Press || a.kind == Action::Drag) typed_ = 0;
    Note(a);
    switch (a.kind) {
    case Action::Press:
        session_->Xdotool(Screen(a.x, a.y) + " mousedown 1 sleep " + std::to_string(a.ms / 1000.0) +
                          " mouseup 1");
        break;
    case Action::Drag: {
        std::string line = Screen(a.x, a.y) + " mousedown 1";
        for (int step = 1; step <= 4; ++step)
            line += " seen" + Screen(a.x + (a.x2 - a.x) * step / 4, a.y + (a.y2 - a.y) * step / 4);
        session_->Xdotool(line + " seen mouseup 1");
        break;
    }
    case Action::Key:
        if (a.ms > 0)
            session_->Xdotool(" keydown " + a.text + " sleep " + std::to_string(a.ms / 1000.0) +
                              " keyup " + a.text);
        else
            session_->Xdotool(" key --delay 10 " + a.text);
        break;
    case Action::Type:
        session_->Xdotool(" type --delay 15 " + a.text);
        break;
    case Action::Move:
        session_->Xdotool(Screen(a.x, a.y));
        break;
    case Action::Restart:
    case Action::Fault: // the walk's own, done where the walk goes on (walker.cpp)
    case Action::Kill:
        break;
    }
}

// A press that makes the pick the message asks for: a clip's picture for a role, for a
// destination the end of a reel (after its last clip) or now and then a picture; nullopt when the
// page places no reel.
std::optional<Action> Walker::PickAsked() {
    const bool destination = list_.message.find("destination") != std::string::npos;
    std::vector<const DrawnReel*> reels;
    for (const DrawnReel& r : list_.reels)
        if (r.reel < kFollowingReels && r.width > 2 * kReelTabWidth) reels.push_back(&r);
    if (destination && !reels.empty() && random_.Chance(0.8)) {
        const DrawnReel& r = *reels[size_t(random_.Index(int(reels.size())))];
        // Inside the pictures' part, clear of the scroll arrows: past a short reel's last clip.
        const int x = r.horizontal ? r.x + r.width - kReelArrowWidth - 8 : r.x + r.width / 2;
        const int y = r.horizontal ? r.y + r.height / 2 : r.y + 12;
        return Action{Action::Press,
                      x,
                      y,
                      0,
                      0,
                      random_.Between(80, 200),
                      "",
                      list_.page + ": the destination at the end of reel " +
                          std::to_string(r.reel + 1)};
    }
    std::vector<const DrawnPicture*> pictures;
    for (const DrawnPicture& p : list_.pictures)
        if (p.reel < kFollowingReels) pictures.push_back(&p);
    if (pictures.empty()) return std::nullopt;
    const DrawnPicture& p = *pictures[size_t(random_.Index(int(pictures.size())))];
    const DrawnClip* c = list_.ClipAt(p.reel, p.clip);
    return Action{Action::Press,
                  p.x,
                  p.y,
                  0,
                  0,
                  random_.Between(80, 200),
                  "",
                  list_.page + ": the pick asked for, reel " + std::to_string(p.reel + 1) +
                      " clip \"" + (c ? c->name : "?") + "\" frame " + std::to_string(p.frame + 1)};
}

// How often the item, shown with its title, was pressed as a step of the way by its function
// ("@"): a browser's file, a slot's plug-in. Tried twice, it is pressed as any other item, so
// that the walk goes on to the others (a plug-in without controls opens no page of its own).
int Walker::StepTries(const DrawnItem& item) const {
    bool byFunction = false;
    for (const PageStep& s : kPageSteps)
        if (list_.page == s.page && s.label[0] == '@' && StepMatches(s, item)) byFunction = true;
    if (!byFunction) return 0;
    const auto it = stepTries_.find(list_.page + "\t" + item.function + "\t" + item.title);
    return it == stepTries_.end() ? 0 : it->second;
}

// How much more often the item labelled so is pressed on the page while pages remain
// unreached: a step to one of them, or to a page from which one is a step away.
std::string Walker::LeastWalked() const {
    std::string least;
    long fewest = -1;
    for (const std::string& p : config_.pages) {
        const auto at = namedActions_.find(p);
        const long n = at == namedActions_.end() ? 0 : at->second;
        if (fewest < 0 || n < fewest) least = p, fewest = n;
    }
    return least;
}

int Walker::StepWeight(const std::string& page, const DrawnItem& item) const {
    for (const PageStep& s : kPageSteps) {
        if (page != s.page || !StepMatches(s, item)) continue;
        // Strong enough that a page of twenty reached items rarely keeps the walk from the one
        // step left to take.
        if (!pages_.count(s.target)) return 200;
        for (const PageStep& next : kPageSteps)
            if (next.page == std::string(s.target) && !pages_.count(next.target)) return 40;
        for (const PageStep& next : kPageSteps)
            if (next.page == std::string(s.target))
                for (const PageStep& third : kPageSteps)
                    if (third.page == std::string(next.target) && !pages_.count(third.target))
                        return 12;
    }
    return 1;
}

bool Walker::GoToMain(int presses, const std::string& why) {
    for (int i = 0; i < presses && !Stopped(); ++i) {
        ReadList();
        if (list_.page == "Main" && !list_.confirm) return true;
        if (!program_->Running()) return false;
        const DrawnItem* leave = nullptr;
        for (const DrawnItem& item : list_.items)
            if (item.shown && LeavesPage(item) && item.label != "Exit") leave = &item;
        if (!leave || (i % 3 == 2 && (list_.text || list_.keypad))) {
            Perform({Action::Key, 0, 0, 0, 0, 0, i % 2 ? "Escape" : "Return", why});
        } else {
            Action a = PressOn(*leave);
            a.note = why + " (" + a.note + ")";
            Perform(a);
        }
        Observe(5 * config_.slow);
    }
    return list_.page == "Main";
}

} // namespace soak
