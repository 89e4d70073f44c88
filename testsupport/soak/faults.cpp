// What a soak counts as a fault; see faults.h.
#include "testsupport/soak/faults.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <fstream>
#include <set>
#include <sstream>
#include <tuple>

namespace soak {
namespace {

// The cast keeps a byte above 127, which is negative in a signed char, from reaching isdigit out
// of the range it accepts.
bool Digit(char c) {
    return std::isdigit(uint8_t(c)) != 0;
}

// The length of a number of the conversion's kind at the start of s (0: none).
size_t NumberAt(const std::string& s, size_t at, char conversion) {
    // The result counts from at, blanks included, so the caller can add it to its own place in the
    // text: "  42" read from 0 gives 4.
    size_t i = at;
    while (i < s.size() && s[i] == ' ')
        ++i; // a width pads with blanks
    const size_t start = i;
    if (i < s.size() && (s[i] == '-' || s[i] == '+')) ++i;
    // Moves i past a run of digits and tells whether there was at least one.
    auto digits = [&](int (*is)(int)) {
        const size_t from = i;
        while (i < s.size() && is(uint8_t(s[i])))
            ++i;
        return i > from;
    };
    // The 0x is optional but needs digits after it: "0x1f" gives 4, while "0x" alone gives 0.
    if (conversion == 'x' || conversion == 'X' || conversion == 'p') {
        if (s.compare(i, 2, "0x") == 0) i += 2;
        return digits(isxdigit) ? i - at : 0;
    }
    if (std::string("diuoc").find(conversion) != std::string::npos)
        return digits(isdigit) ? i - at : 0;
    // Floating point: digits with a point and an exponent, or inf and nan.
    for (const char* word : {"inf", "nan"})
        if (s.compare(i, 3, word) == 0) return i + 3 - at;
    // Digits on one side of the point are enough, so "5." and ".5" both pass and a lone "." does
    // not.
    const bool whole = digits(isdigit);
    bool fraction = false;
    if (i < s.size() && s[i] == '.') {
        ++i;
        fraction = digits(isdigit);
    }
    if (!whole && !fraction) return 0;
    if (i < s.size() && (s[i] == 'e' || s[i] == 'E')) {
        // An e without digits after it belongs to the text that follows. For "%gem" against "2em",
        // i goes back to the e, the number is "2", and the format's own "em" can still match.
        const size_t mark = i++;
        if (i < s.size() && (s[i] == '-' || s[i] == '+')) ++i;
        if (!digits(isdigit)) i = mark;
    }
    return i > start ? i - at : 0;
}

// Walks format and text side by side and calls itself for the part after a %s. Both must be used
// up together: "Reel %d" matches "Reel 12" but not "Reel 12 full".
bool Match(const std::string& f, size_t fi, const std::string& s, size_t si) {
    while (fi < f.size()) {
        if (f[fi] != '%') {
            if (si >= s.size() || s[si] != f[fi]) return false;
            ++fi, ++si;
            continue;
        }
        ++fi;
        if (fi < f.size() && f[fi] == '%') {
            if (si >= s.size() || s[si] != '%') return false;
            ++fi, ++si;
            continue;
        }
        // Flags, width, precision and length say nothing about which values match.
        while (fi < f.size() &&
               std::string("-+ #0123456789.*hlLqjzt").find(f[fi]) != std::string::npos)
            ++fi;
        // A format that ends in the middle of a conversion matches nothing.
        if (fi >= f.size()) return false;
        const char conversion = f[fi++];
        if (conversion == 's') {
            // Tries the longest string first, down to the empty one. The test comes before the
            // decrement, so with si 3 and a text of 5 characters end runs 5, 4, 3, and the loop
            // also ends properly when si is 0.
            for (size_t end = s.size() + 1; end-- > si;)
                if (Match(f, fi, s, end)) return true;
            return false;
        }
        if (conversion == 'c') {
            if (si >= s.size()) return false;
            ++si;
            continue;
        }
        // A length of 0 means no number stands here; going on would let a conversion match nothing
        // at all.
        const size_t n = NumberAt(s, si, conversion);
        if (n == 0) return false;
        si += n;
    }
    return si == s.size();
}

} // namespace

bool MatchesFormat(const std::string& format, const std::string& text) {
    return Match(format, 0, text, 0);
}

bool ErrorTexts::Load(const std::string& file) {
    std::ifstream in(file);
    if (!in) return false;
    for (std::string line; std::getline(in, line);) {
        int number = 0, help = 0, used = 0;
        if (std::sscanf(line.c_str(), "=%d /*%d: %n", &number, &help, &used) < 2 || used == 0)
            continue;
        const size_t end = line.rfind("*/");
        if (end == std::string::npos || end < size_t(used)) continue;
        Add(number, line.substr(size_t(used), end - size_t(used)));
    }
    return !texts_.empty();
}

void ErrorTexts::Add(int number, const std::string& text) {
    texts_.emplace_back(number, text);
}

// The texts are tried in the order they were added, so a broad one, such as a bare "%s", hides the
// texts after it.
int ErrorTexts::Number(const std::string& line) const {
    for (const auto& [number, text] : texts_)
        if (MatchesFormat(text, line)) return number;
    return -1;
}

// Opens the file anew at each call and goes on from offset_. A log that cannot be opened gives no
// lines and leaves the place kept, so a later call can pick it up.
std::vector<std::string> LogReader::NewLines() {
    std::vector<std::string> lines;
    std::ifstream in(file_, std::ios::binary);
    if (!in) return lines;
    in.seekg(0, std::ios::end);
    const long size = long(in.tellg());
    // A shorter file is a new log: the unfinished line held from the old one must go too, or it
    // would be joined to the new log's first line.
    if (size < offset_) {
        offset_ = 0;
        partial_.clear();
    }
    if (size == offset_) return lines;
    in.seekg(offset_);
    std::string chunk(size_t(size - offset_), '\0');
    in.read(chunk.data(), std::streamsize(chunk.size()));
    // The read may return fewer bytes than asked for; offset_ must advance by what was really
    // read.
    chunk.resize(size_t(in.gcount()));
    offset_ += long(chunk.size());
    // A line still being written waits in partial_ for its end: after "a\nb" the call returns "a",
    // and when "c\n" follows the next one returns "bc".
    partial_ += chunk;
    size_t from = 0;
    for (size_t nl; (nl = partial_.find('\n', from)) != std::string::npos; from = nl + 1)
        lines.push_back(LogText(partial_.substr(from, nl - from)));
    partial_.erase(0, from);
    return lines;
}

std::string LogText(const std::string& line) {
    // "12 27 12:07:11<tab>": two-digit month and day, the time, a tab.
    if (line.size() > 15 && Digit(line[0]) && Digit(line[1]) && line[2] == ' ' && line[5] == ' ' &&
        line[8] == ':' && line[11] == ':' && line[14] == '\t')
        return line.substr(15);
    return line;
}

// Expects the line with its time stamp already taken off, as LogReader gives it.
bool IsPickLine(const std::string& text) {
    return text.size() > 2 && text[0] == '\t' && text[1] == '[';
}

bool IsRepeatLine(const std::string& text, int* count) {
    int n = 0;
    char tail[8] = "";
    // Both conversions must succeed: "Last line repeated 3 times" gives 3 and the tail "s". The
    // width of 7 leaves room for the terminator in tail, and count is left alone when the answer
    // is false.
    if (std::sscanf(text.c_str(), "\tLast line repeated %d time%7s", &n, tail) == 2) {
        *count = n;
        return true;
    }
    return false;
}

// Follows one row of the same error number. Another number starts a new row, a press ends the row,
// and other lines without a number leave it as it is. The number is what counts: the texts in a
// row may differ, and the fault quotes the first.
std::optional<Fault> ErrorLoopWatch::Line(const std::string& text, int number, long action) {
    int repeats = 0;
    if (IsRepeatLine(text, &repeats)) {
        // A repeat count means something only while a row of errors is open.
        if (number_ < 0) return std::nullopt;
        // The count is taken to include the line already counted: one error followed by "repeated
        // 5 times" makes 1 + 4 = 5.
        count_ += repeats - 1;
    } else if (number >= 0 && number == number_) {
        ++count_;
    } else if (number >= 0) {
        number_ = number;
        count_ = 1;
        firstAction_ = action;
        text_ = text;
        return std::nullopt;
    } else {
        if (IsPickLine(text)) number_ = -1; // the walker pressed something: a new row
        return std::nullopt;
    }
    // With the limit at 20 and no action since the row began, the 21st error is the fault; with 5
    // actions since, it is the 26th.
    if (count_ - (action - firstAction_) > limit_) {
        Fault f{"error-loop", "error " + std::to_string(number_) + " \"" + text_ + "\" came " +
                                  std::to_string(count_) + " times in a row over " +
                                  std::to_string(action - firstAction_ + 1) + " action(s)"};
        // Closes the row so that it is reported once; if the error goes on, counting starts again
        // from 1.
        number_ = -1;
        return f;
    }
    return std::nullopt;
}

bool IsProgressMessage(const std::string& m) {
    // Leaving out the first letter finds both "Processing" and "processing", while "5 frames
    // processed" does not match and so counts as a final message.
    size_t at = m.find("rocessing");
    if (at == std::string::npos) at = m.find("Rendering");
    if (at == std::string::npos) return false;
    // A count of frames after it: "Processing, 5 frames", "Processing 5 frames : frame 2".
    for (size_t i = m.find_first_of("0123456789", at); i != std::string::npos;
         i = m.find_first_of("0123456789", i)) {
        // A number not followed by the word frame is passed over and the search goes on behind it:
        // "Processing clip 12, 5 frames" fails at 12 and succeeds at 5.
        size_t j = i;
        while (j < m.size() && Digit(m[j]))
            ++j;
        if (m.compare(j, 7, " frames") == 0 || m.compare(j, 6, " frame") == 0) return true;
        i = j;
    }
    return false;
}

void ProcessWatch::Message(const std::string& message, const std::string& page, long action) {
    if (IsProgressMessage(message)) {
        // The action stays that of the first progress message, while message_ follows the latest,
        // which is the one Resting compares with the screen.
        if (!open_) action_ = action;
        open_ = true;
        message_ = message;
        page_ = page;
    } else {
        open_ = false;
    }
}

// The new log lines must have gone through Word before this is asked, or a process that ended with
// a line in the log would be reported as silent.
std::optional<Fault> ProcessWatch::Resting(const std::string& message) {
    if (!open_ || message != message_) return std::nullopt;
    // One silent end gives one fault, however often the program is seen resting on the same
    // message.
    open_ = false;
    return Fault{"silent-process", "the process begun on page " + page_ + " at action " +
                                       std::to_string(action_) +
                                       " ended without a word: its last message is \"" + message_ +
                                       "\" and the log holds nothing after it"};
}

std::optional<Fault> CheckClipNames(const std::vector<DrawnClip>& clips, const std::string& page) {
    std::map<std::string, const DrawnClip*> seen;
    const bool transferring = page == "ClipMgtVtrDevice";
    for (const DrawnClip& c : clips) {
        if (c.reel < 0 || c.reel >= 18) continue;
        if (transferring && c.reel == 17 && c.name.find_first_not_of(' ') == std::string::npos)
            continue;
        // Indexes and reels count from 0 in the list and from 1 in the fault: index 0 on reel 2
        // reads "clip 1 of reel 3".
        const auto where = [](const DrawnClip& d) {
            return "clip " + std::to_string(d.index + 1) + " of reel " +
                   std::to_string(d.reel + 1) + " (" + std::to_string(d.frames) + " frames)";
        };
        if (c.name.find_first_not_of(' ') == std::string::npos)
            return Fault{"clip-name", where(c) + " has no name"};
        // Names are compared over all the desktop's reels together. emplace keeps the earlier clip
        // when the name is taken, so the fault can name both holders.
        const auto [it, fresh] = seen.emplace(c.name, &c);
        if (!fresh)
            return Fault{"clip-name", where(c) + " is named \"" + c.name + "\" as " +
                                          where(*it->second) + " is"};
    }
    return std::nullopt;
}

std::map<int, int> ParseHeldFrames(const std::string& info) {
    std::map<int, int> held;
    for (size_t at = info.find("held:"); at != std::string::npos; at = info.find("held:", at + 1)) {
        // When "held:" is on the last line and no newline follows, the length becomes huge and
        // substr cuts it at the end of the text.
        std::istringstream line(info.substr(at + 5, info.find('\n', at) - at - 5));
        for (std::string entry; line >> entry;) {
            int frame = 0, refs = 0;
            // A letter after the count is ignored, so "12:2s" reads as frame 12 with 2 references.
            // Counts for a frame listed more than once add up.
            if (std::sscanf(entry.c_str(), "%d:%d", &frame, &refs) == 2) held[frame] += refs;
        }
    }
    return held;
}

std::optional<Fault> CheckHeldFrames(const std::vector<DrawnClip>& clips,
                                     const std::map<int, int>& held) {
    // A clip is entered once for every time it names the frame, so one that uses a frame twice
    // needs two references.
    std::map<int, std::vector<const DrawnClip*>> holders;
    for (const DrawnClip& c : clips)
        for (int frame : c.frameNumbers)
            if (frame >= 10) holders[frame].push_back(&c);
    for (const auto& [frame, by] : holders) {
        const auto it = held.find(frame);
        // A frame missing from held counts as 0 references. More references than names is no
        // fault; two names against one reference is.
        const int refs = it == held.end() ? 0 : it->second;
        if (refs >= int(by.size())) continue;
        std::string names;
        // The set names a clip once in the fault even when it holds the frame several times.
        std::set<const DrawnClip*> distinct(by.begin(), by.end());
        for (const DrawnClip* c : distinct)
            names += (names.empty() ? "" : ", ") +
                     ("\"" + c->name + "\" on reel " + std::to_string(c->reel + 1));
        return Fault{"frames", "frame " + std::to_string(frame) + " is named " +
                                   std::to_string(by.size()) + " time(s) by " + names +
                                   " but the framestore holds it " + std::to_string(refs) +
                                   " time(s)"};
    }
    return std::nullopt;
}

std::optional<Fault> CheckClipsKept(const std::vector<DrawnClip>& before,
                                    const std::vector<DrawnClip>& after) {
    // A multiset, since clips may be alike in reel, name and frame count and each must find its
    // own match.
    std::multiset<std::tuple<int, std::string, int>> kept;
    for (const DrawnClip& c : after)
        kept.insert({c.reel, c.name, c.frames});
    for (const DrawnClip& c : before) {
        if (c.reel >= 18) continue; // the soft-edit and restore reels are not the desktop
        const auto it = kept.find({c.reel, c.name, c.frames});
        if (it == kept.end())
            return Fault{"clip-lost", "clip \"" + c.name + "\" of " + std::to_string(c.frames) +
                                          " frames on reel " + std::to_string(c.reel + 1) +
                                          " is not there after the restart"};
        // Erasing through the iterator takes out a single match. Of two equal clips before and one
        // after, the second is then reported; erasing by key would remove all the equal ones at
        // once.
        kept.erase(it);
    }
    return std::nullopt;
}

bool AnnouncedClip(const std::string& text, std::string* name, int* reel) {
    static const std::string into = " into clip ", on = " on reel ";
    const size_t at = text.find(into);
    if (at == std::string::npos) return false;
    // The last " on reel " is the one that counts, so "into clip A on reel B on reel 3" names "A
    // on reel B". In "into clip on reel 3" the two phrases share a blank, end falls before from,
    // and the line is refused.
    const size_t from = at + into.size(), end = text.rfind(on);
    if (end == std::string::npos || end < from) return false;
    const std::string number = text.substr(end + on.size());
    // At most two digits and nothing after them, so stoi can neither throw nor overflow.
    if (number.empty() || number.size() > 2 ||
        number.find_first_not_of("0123456789") != std::string::npos)
        return false;
    *name = text.substr(from, end - from);
    *reel = std::stoi(number) - 1;
    // Name and reel are already written when this last test fails, as for "reel 0", so callers may
    // use them only when the answer is true.
    return !name->empty() && *reel >= 0;
}

bool AnnouncesUnnamedClip(const std::string& text) {
    const auto ends = [&](const std::string& tail) {
        return text.size() >= tail.size() &&
               text.compare(text.size() - tail.size(), tail.size(), tail) == 0;
    };
    std::string name;
    int reel = 0;
    if (AnnouncedClip(text, &name, &reel)) return false;            // named, reel and all
    if (text.find(" into clip ") != std::string::npos) return true; // named without its reel
    // rfind from position 0 can match only at the start of the text.
    if (text.rfind("VTR : Capture finished", 0) == 0) return true;
    if (text.rfind("TAPE : ", 0) == 0 && (ends(" loaded") || ends("Load finished"))) return true;
    return ends(" frames processed") || ends(" frame processed") || ends(" keeps the frames made");
}

std::vector<DrawnClip> NewClips(const std::vector<DrawnClip>& before,
                                const std::vector<DrawnClip>& after) {
    // Frame counts play no part: a clip that grew under its old name and reel is not new.
    std::vector<DrawnClip> made;
    for (const DrawnClip& c : after)
        if (c.reel < 18 && std::none_of(before.begin(), before.end(), [&](const DrawnClip& b) {
                return b.reel == c.reel && b.name == c.name;
            }))
            made.push_back(c);
    return made;
}

std::optional<Fault> CheckAnnouncedKept(const std::vector<ClipAnnounced>& announced,
                                        const std::vector<DrawnClip>& beforeKill,
                                        const std::vector<DrawnClip>& after) {
    const auto on = [](const std::vector<DrawnClip>& clips, const ClipAnnounced& a) {
        return std::any_of(clips.begin(), clips.end(), [&](const DrawnClip& c) {
            return c.reel == a.reel && c.name == a.name;
        });
    };
    // Needs the list taken just before the kill as well as the one after the restart. The reel is
    // part of the match, so a clip that comes back on another reel is reported as lost.
    for (const ClipAnnounced& a : announced) {
        // One the walk itself removed or moved before the kill is not the program's to keep.
        if (!on(beforeKill, a) || on(after, a)) continue;
        return Fault{"kill-lost-clip", "clip \"" + a.name + "\" on reel " +
                                           std::to_string(a.reel + 1) + ", announced at action " +
                                           std::to_string(a.action) +
                                           ", is not there after the kill and restart"};
    }
    return std::nullopt;
}

std::optional<std::string> CompareFrames(const std::string& result, const std::string& source) {
    if (result.size() != source.size())
        return "the frame has " + std::to_string(result.size()) + " bytes, its source " +
               std::to_string(source.size());
    size_t first = std::string::npos, differ = 0;
    for (size_t i = 0; i < result.size(); ++i)
        if (result[i] != source[i]) {
            if (first == std::string::npos) first = i;
            ++differ;
        }
    if (!differ) return std::nullopt;
    // Reads like "3 of 4096 bytes differ, the first at byte 17 (200 for 0)", the result's value
    // before the source's. The casts print such a byte as 200 and not as -56.
    return std::to_string(differ) + " of " + std::to_string(result.size()) +
           " bytes differ, the first at byte " + std::to_string(first) + " (" +
           std::to_string(int(uint8_t(result[first]))) + " for " +
           std::to_string(int(uint8_t(source[first]))) + ")";
}

std::optional<Fault> SanitizerReport(const std::string& err, bool cleanEnd) {
    // The marks are tried in this order, not in the order of the text, so an AddressSanitizer
    // error is reported ahead of a runtime error printed before it.
    for (const char* mark : {"ERROR: AddressSanitizer", "ERROR: LeakSanitizer",
                             "WARNING: AddressSanitizer", "runtime error:"}) {
        const size_t at = err.find(mark);
        if (at == std::string::npos) continue;
        // A program ended by a crash or a fatal error leaves what it held: not a leak.
        if (!cleanEnd && std::string(mark) == "ERROR: LeakSanitizer") continue;
        // The report without its process number, so that the same report is the same fault.
        return Fault{"sanitizer", err.substr(at, 4000)};
    }
    return std::nullopt;
}

bool TapeSilences::Waiting(const std::function<long(int)>& commandsSeen, Clock::time_point now) {
    // Keeps the count for each operation code, so that several silences on one code ask for it
    // once per call.
    std::map<int, long> seen;
    bool waiting = false;
    for (Silence& s : pending_) {
        if (!s.since) {
            if (!seen.count(s.op)) seen[s.op] = commandsSeen(s.op);
            // The silence's command has not come yet: armed at the 3rd, it stays pending without a
            // time limit while the trace shows 2.
            if (seen[s.op] < s.at) continue;
            // The time runs from the call that first sees the command in the trace, so this must
            // be called regularly for the time-out to be measured closely.
            s.since = now;
        }
        if (now - *s.since < timeOut_) waiting = true;
    }
    // Removal waits until the loop over pending_ is done. At exactly the time-out a silence no
    // longer counts as waiting and is dropped here, so the two tests leave no gap.
    std::erase_if(pending_,
                  [&](const Silence& s) { return s.since && now - *s.since >= timeOut_; });
    return waiting;
}

} // namespace soak
