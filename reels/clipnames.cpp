// Names of new clips and the words a process ends with (see clipnames.h).
#include "reels/clipnames.h"

#include "base/error.h"
#include "base/log.h"
#include "base/message.h"
#include "clip/cliphooks.h"
#include "reels/reels.h"

#include <cctype>
#include <cstdarg>
#include <cstdio>
#include <cstring>

namespace {

constexpr size_t kLongest = CLIP_NAME_SIZE - 1; // the name field keeps its terminator
constexpr int ERR_STOPPED = 786;
constexpr int MSG_PROCESSED = 786, MSG_ENDED = 787, MSG_PROCESSED_ONE = 789;
constexpr int MSG_PROCESSED_IN_PLACE = 792, MSG_PROCESSED_IN_PLACE_ONE = 793;

bool Separator(char c) {
    return c == '.' || c == '_' || c == '-' || std::isspace(static_cast<unsigned char>(c));
}

// The text cut to at most n bytes, never inside a character of several bytes.
std::string Cut(std::string s, size_t n) {
    if (s.size() <= n) return s;
    while (n > 0 && (static_cast<unsigned char>(s[n]) & 0xC0) == 0x80)
        --n;
    s.resize(n);
    return s;
}

// The name before it is made unique, as the part that may be cut and the page's suffix, which
// is kept whole.
struct Wanted {
    std::string stem, tail;
};

Wanted WantedName(const char* asked, const char* source, const char* suffix) {
    if (asked && *asked) return {Cut(asked, kLongest), ""};
    std::string stem = source ? source : "";
    while (!stem.empty() && Separator(stem.back()))
        stem.pop_back();
    std::string tail = suffix ? suffix : "";
    if (stem.empty()) {
        // Nothing to add the suffix to: the suffix is the name, without its separators.
        size_t from = 0;
        while (from < tail.size() && Separator(tail[from]))
            ++from;
        tail.erase(0, from);
        return {tail.empty() ? std::string("Untitled") : Cut(tail, kLongest), ""};
    }
    tail = Cut(tail, kLongest / 2);
    return {stem, tail};
}

// The stem cut so that it fits with what follows it.
std::string Fitted(const Wanted& w, const std::string& number) {
    return Cut(w.stem, kLongest - w.tail.size() - number.size()) + w.tail + number;
}

} // namespace

bool ClipNameTaken(const char* name, const ClipRecord* self) {
    if (!name) return false;
    for (int r = 0; r < REEL_SOFT_EDIT; ++r)
        for (const ClipRecord* c : Clip[r])
            if (c != self && std::strcmp(c->name, name) == 0) return true;
    return false;
}

std::string ClipNewName(const char* asked, const char* source, const char* suffix,
                        const ClipRecord* self) {
    const Wanted w = WantedName(asked, source, suffix);
    const std::string base = Fitted(w, "");
    if (!ClipNameTaken(base.c_str(), self)) return base;
    // A name ending in a digit keeps its number apart from the one added ("take1_2").
    const char* join = std::isdigit(static_cast<unsigned char>(base.back())) ? "_" : "";
    for (long n = 2;; ++n) {
        const std::string name = Fitted(w, join + std::to_string(n));
        if (!ClipNameTaken(name.c_str(), self)) return name;
    }
}

void ClipNameNew(ClipRecord* clip, const char* asked, const ClipRecord* source,
                 const char* suffix) {
    if (!clip) return;
    ClipSetName(clip, ClipNewName(asked, source ? source->name : nullptr, suffix, clip).c_str());
}

int ClipReelNumber(const ClipRecord* c) {
    short reel = -1, pos = -1;
    return c && ReelFindClip(c, &reel, &pos) ? reel + 1 : 0;
}

namespace {
std::string Formatted(int number, va_list ap) {
    char text[MESSAGE_BUFFER_SIZE];
    if (const char* format = MessageText(number))
        std::vsnprintf(text, sizeof text, format, ap);
    else
        std::snprintf(text, sizeof text, "Message : %d", number);
    return text;
}
} // namespace

std::string ClipMessageText(int number, ...) {
    va_list ap;
    va_start(ap, number);
    std::string text = Formatted(number, ap);
    va_end(ap);
    return text;
}

void ClipProcessSay(int number, ...) {
    va_list ap;
    va_start(ap, number);
    const std::string said = Formatted(number, ap);
    va_end(ap);
    const char* text = said.c_str();
    // What is told done stays done: the reels it changed are on disk before the words are on
    // the screen, so a crash right after them loses nothing.
    if (ClipHooks.keepDesktop && ErrorIsMainThread()) ClipHooks.keepDesktop();
    // Message 0 shows a text as it is.
    MessageDisplay(0, text);
    // The page the process ran from is usually drawn again once its button is done, and the
    // message line with it: the words come back at the next idle step, on whatever page is up,
    // and go into the logs once.
    MessageBackground(-1, 0, text);
}

void ClipProcessDone(const char* page, const ClipRecord* made, int frames) {
    if (!made) {
        // Frames handed back to the page that called: the progress line must not be left
        // saying none are done.
        if (frames >= 0)
            ClipProcessSay(frames == 1 ? MSG_PROCESSED_IN_PLACE_ONE : MSG_PROCESSED_IN_PLACE, page,
                           frames);
        return;
    }
    const int n = frames >= 0 ? frames : int(made->Frames);
    ClipProcessSay(n == 1 ? MSG_PROCESSED_ONE : MSG_PROCESSED, page, n, made->name,
                   ClipReelNumber(made));
}

void ClipProcessStopped(const char* page, int done, int total, const ClipRecord* made) {
    // The error tells that the clip keeps the frames made: they are on disk before it is told.
    if (ClipHooks.keepDesktop && ErrorIsMainThread()) ClipHooks.keepDesktop();
    Error(ERR_STOPPED, page, done, total, made ? made->name : "");
}

void ClipProcessEnded(const char* page, int done, int total, const ClipRecord* made) {
    MessageDisplay(MSG_ENDED, page, done, total, made ? made->name : "");
    Log("%s\n", MessageBuffer);
}
