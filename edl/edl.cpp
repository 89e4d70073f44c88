// The EDL event model: reading a file line by line into events, layering transitions, speed
// lines, the sorts and the walks.
#include "edl/edl.h"

#include "base/error.h"
#include "base/outsidefile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <tuple>

namespace {

// Fields are separated by runs of blanks; tabs belong to the fields.
std::vector<std::string> Fields(const std::string& line) {
    std::vector<std::string> out;
    size_t i = 0;
    while (i < line.size()) {
        while (i < line.size() && line[i] == ' ')
            ++i;
        size_t j = i;
        while (j < line.size() && line[j] != ' ')
            ++j;
        // Blanks at the end of the line leave j equal to i, and this test keeps them from adding
        // an empty last field.
        if (j > i) out.emplace_back(line, i, j - i);
        i = j;
    }
    return out;
}

bool IsTimecodeField(const std::string& f) {
    // Any field with a separator counts, so a damaged timecode such as 01:00:01:xx still marks its
    // place in the line and is refused later by TimecodeReads().
    return f.find(':') != std::string::npos || f.find(';') != std::string::npos;
}

bool StartsWithDigit(const std::string& f) {
    return !f.empty() && f[0] >= '0' && f[0] <= '9';
}

// A timecode text that the clip model reads, with fields in range for the mode it is read in.
bool TimecodeReads(const std::string& text, int mode) {
    int f[4];
    bool negative = false, drop = false;
    if (!TCstringParse(text.c_str(), f, &negative, &drop)) return false;
    // Text that reads as drop-frame is held to 30 frames whatever the mode. Otherwise the mode's
    // rate is the limit: at 25 frames a second 01:00:01:24 passes and 01:00:01:25 does not.
    const int rate = drop ? 30 : TCRate(ValidateFCM(mode));
    return f[0] < 24 && f[1] < 60 && f[2] < 60 && f[3] < rate;
}

// The frame-code mode an event line's mode field asks for, 0 for none: "DF" drop-frame,
// "NDF" and "ND" non-drop. Every rule is looked at and the last that matches decides, so a
// non-drop field never counts as drop-frame.
int ModeFieldFcm(const std::string& f) {
    int mode = 0;
    // For "NDF" this line picks drop-frame from the second letter, and the test of the first
    // letter below overrules it.
    if (f.size() > 1 && f[1] == 'D') mode = FCM_30_DROP;
    if (f.size() > 1 && f[1] == 'N') mode = FCM_30;
    if (!f.empty() && f[0] == 'D') mode = FCM_30_DROP;
    if (!f.empty() && f[0] == 'N') mode = FCM_30;
    return mode;
}

// A timecode's place in time, for comparing timecodes of one mode: -1 when it does not read
// or is negative.
long TcOrder(const std::string& text) {
    int f[4];
    bool negative = false, drop = false;
    if (!TCstringParse(text.c_str(), f, &negative, &drop) || negative) return -1;
    // A second weighs 1000, more than its highest frame number, so values compare field by field:
    // 01:00:01:05 gives 3601005. Differences between these values are not lengths in frames.
    return ((long(f[0]) * 60 + f[1]) * 60 + f[2]) * 1000 + f[3];
}

int Number(const std::string& text) {
    // Base 10 is named so that a leading zero does not mean octal: "030" is 30. Text that does not
    // start with a number gives 0.
    return int(std::strtol(text.c_str(), nullptr, 10));
}

std::string TcText(const Timecode& t) {
    char buffer[TC_STRING_SIZE];
    return t.to_string(buffer);
}

} // namespace

int strstart(const char* text, const char* prefix, const char** rest) {
    const size_t n = std::strlen(prefix);
    if (std::strncmp(text, prefix, n) == 0) {
        if (rest) *rest = text + n;
        return 1;
    }
    if (rest) *rest = nullptr;
    return 0;
}

std::string EdlNormaliseChannels(const std::string& text) {
    // "AA/V" gives "V" and then "12". "A2" is not exactly "A", so it reaches the digit loop and
    // gives "2". Text such as "V12" passes through unchanged, which lets an AUD line add digits to
    // an event's channels and normalise them again.
    std::string out;
    auto has = [&](const char* s) { return text.find(s) != std::string::npos; };
    if (has("V")) out += "V";
    if (has("AA"))
        out += "12";
    else if (text == "A")
        out += "1";
    else if (has("B1"))
        out += "V1";
    else if (has("B2"))
        out += "V2";
    else if (has("B"))
        out += "V1";
    else
        for (char d = '1'; d <= '8'; ++d)
            if (text.find(d) != std::string::npos) out += d;
    return out;
}

int Event::insert_comment(const std::string& text) {
    comments.push_back(text);
    return 0;
}

EDL::EDL() = default;
EDL::~EDL() = default;

void EDL::warn(const std::string& line, const char* why) {
    if (!warnings++) first_warning = why;
    std::fprintf(stderr, "EDL: line kept as a comment (%s): %.200s\n", why,
                 ErrorPrintable(line.c_str()).c_str());
}

int EDL::parse(const char* path) {
    // Not blocking on a FIFO or a device, and an EDL of megabytes at most (a list never holds
    // more), however large the file says it is or grows while it is read.
    std::string text;
    OutsideFileStatus status;
    constexpr size_t kListBound = size_t(8) << 20; // some hundred thousand events
    if (!OutsideFileRead(path, kListBound, &text, &status)) {
        failure = OutsideFileText(path, status);
        return 1;
    }
    failure.clear();
    // Cleared ahead of the lines, so that the first mode met in this file sets the record mode.
    record_fcm_fixed_ = false;
    size_t start = 0;
    while (start < text.size()) {
        size_t end = text.find('\n', start);
        // A last line without a line end runs to the end of the text; start then lands past it and
        // the loop stops.
        if (end == std::string::npos) end = text.size();
        std::string line(text, start, end - start);
        if (!line.empty() && line.back() == '\r') line.pop_back();
        parse_line(line);
        start = end + 1;
    }
    // Sorting waits for the last line, because each event may still relink the chain that sort()
    // walks. by_order() answers from these tables.
    sort();
    return 0;
}

void EDL::parse_line(const std::string& raw) {
    std::string line = raw;
    if (!line.empty() && line.back() == '\n') line.pop_back();
    // Binary bytes: the line cannot be an event; it is kept readable as a comment.
    bool junk = false;
    for (char& c : line) {
        const unsigned char u = static_cast<unsigned char>(c);
        // Tabs, carriage returns inside the line and bytes from 0x80 up pass, so accented text
        // does not count as binary.
        if ((u < 0x20 && c != '\t' && c != '\r') || u == 0x7f) {
            c = '?';
            junk = true;
        }
    }
    if (junk) {
        warn(line, "binary bytes");
        insert_comment(line + "\n");
        return;
    }
    const char* rest = nullptr;
    // TITLE: and FCM: are looked for anywhere in the line and before the other kinds, so a line
    // holding either does not reach the event reader. The title keeps the blank after its colon.
    if (size_t at = line.find("TITLE:"); at != std::string::npos) {
        set_title(line.substr(at + 6) + "\n");
        return;
    }
    if (size_t at = line.find("FCM:"); at != std::string::npos) {
        set_fcm(line.substr(at + 4));
        return;
    }
    if (strstart(line.c_str(), "M2", &rest)) {
        const auto f = Fields(line);
        char* end = nullptr;
        const double speed = f.size() >= 3 ? std::strtod(f[2].c_str(), &end) : 0;
        // end stays null with fewer than three fields, and *end is non-zero when no number was
        // read or text follows it. strtod also accepts "inf" and "nan", which could not be turned
        // into a frame count later.
        if (f.size() < 3 || f[0] != "M2" || !end || *end || !std::isfinite(speed)) {
            warn(line, "speed line without reel and speed");
            insert_comment(line + "\n");
            return;
        }
        ChangeSpeed(speed, f[1]);
        return;
    }
    if (strstart(line.c_str(), "AUD ", &rest)) {
        if (!current) return;
        std::string channels = current->channels;
        for (char c : line)
            if (c >= '3' && c <= '8') channels += c;
        set_channels(channels);
        return;
    }
    if (line.empty()) return;
    // An event line that starts with a blank also lands here and becomes a comment without a
    // warning.
    if (!StartsWithDigit(line)) {
        const size_t at = line.find("*000");
        insert_comment((at == std::string::npos ? line : line.substr(at + 4)) + "\n");
        return;
    }
    if (!parse_event_line(line)) insert_comment(line + "\n");
}

// Reads one event line; false (after its warning) when it does not read.
bool EDL::parse_event_line(const std::string& line) {
    const auto f = Fields(line);
    size_t tc = 3;
    while (tc < f.size() && !IsTimecodeField(f[tc]))
        ++tc;
    // tc is the place of the source in, and the other three timecodes are taken by position. "001
    // A V C" with three timecodes has 7 fields and tc 4, so 8 > 7 refuses it.
    if (f.size() < 3 || tc + 4 > f.size()) {
        warn(line, "an event needs four timecodes");
        return false;
    }
    std::string channels = f[2], type, param;
    bool typed = false, hasParam = false;
    for (size_t i = 3; i < tc; ++i) {
        if (typed) continue; // further fields before the timecodes
        // Digit fields before the type belong to the channels: "A" followed by "2" becomes "A2".
        if (StartsWithDigit(f[i])) {
            channels += f[i];
            continue;
        }
        type = f[i];
        typed = true;
        // A cut takes no parameter. The bound on i + 1 keeps the source in from being taken for
        // the parameter of a transition that gives none.
        if (type[0] != 'C' && i + 1 < tc) {
            param = f[++i];
            hasParam = true;
        }
    }
    const int modeField = tc + 4 < f.size() ? ModeFieldFcm(f[tc + 4]) : 0;
    // The modes the timecodes will be read in, to check their fields before anything changes.
    int sourceMode = source_fcm_, recordMode = record_fcm;
    // These branches work out what set_fcm() and new_event() will do below, so that a refused line
    // leaves the modes and the list untouched. A change to the mode rules there has to be repeated
    // here.
    if (modeField) {
        sourceMode = modeField;
        if (!record_fcm_fixed_) recordMode = modeField;
    } else if (!record_fcm_fixed_ && count == 0) {
        sourceMode = recordMode = GetDefaultFCM();
    }
    for (int k = 0; k < 4; ++k)
        if (!TimecodeReads(f[tc + k], k < 2 ? sourceMode : recordMode)) {
            warn(line, "a timecode does not read");
            return false;
        }
    // Times that read but make no event: a negative timecode, a source out before its in, record
    // times going backwards, a negative transition length. (Events out of record order are
    // fine: the list is sorted.)
    long order[4];
    for (int k = 0; k < 4; ++k)
        if ((order[k] = TcOrder(f[tc + k])) < 0) {
            warn(line, "a timecode is negative");
            return false;
        }
    // Equal times pass, since the cut line of a two-line dissolve has no length.
    if (order[1] < order[0]) {
        warn(line, "the source out comes before its in");
        return false;
    }
    if (order[3] < order[2]) {
        warn(line, "the record times go backwards");
        return false;
    }
    // An empty type must be ruled out first: its type[0] is the zero character, which strchr would
    // find at the end of "DWK".
    const bool transition = !type.empty() && std::strchr("DWK", type[0]) != nullptr;
    if (transition && hasParam && param.size() > 1 && param[0] == '-') {
        warn(line, "a transition length is negative");
        return false;
    }
    // No refusal comes after this point. The mode is set before new_event(), which would otherwise
    // fix the default mode for a first event.
    if (modeField) set_fcm(modeField);

    Event* e = new_event();
    e->number = Number(f[0]);
    e->source = set_reel(f[1]);
    set_channels(channels);
    e->effect_type = type;
    Event* before = e->before;
    if (!type.empty() && type[0] == 'C') {
        // A cut after a stack goes back to the main chain. With a cut 0, a dissolve 1 on layer 2
        // and a wipe 2 on layer 3, a new cut 3 arrives on layer 4 behind the wipe; it is unlinked
        // there, the walk goes down to 0, and 3 becomes its successor on layer 1.
        if (e->layer != 1 && before) {
            before->after = nullptr;
            Event* base = before;
            while (base->layer > 1 && base->before)
                base = base->before;
            e->before = base;
            base->after = e;
            e->layer = 1;
        }
    } else {
        // Untyped events come here as well. The event leaves the main chain and hangs on the one
        // before it; with none before it, it stays first on layer 1.
        e->effect_param = param;
        e->has_param = hasParam;
        if (before) {
            before->after = nullptr;
            e->layer = before->layer + 1;
            before->layer_above = e;
        }
    }
    e->sin.set_string(f[tc].c_str(), source_fcm_);
    e->sout.set_string(f[tc + 1].c_str(), source_fcm_);
    e->rin.set_string(f[tc + 2].c_str(), record_fcm);
    e->rout.set_string(f[tc + 3].c_str(), record_fcm);
    return true;
}

int EDL::set_fcm(const std::string& text) {
    // Drop-frame is what remains when none of the words below is found, so "DROP FRAME" needs no
    // test.
    int mode = FCM_30_DROP;
    if (text.find("NON") != std::string::npos)
        mode = FCM_30;
    else if (text.find("PAL") != std::string::npos)
        mode = FCM_25;
    else if (text.find("24") != std::string::npos)
        mode = FCM_24;
    return set_fcm(mode);
}

int EDL::set_fcm(int mode) {
    // The first mode holds for the record side of the whole list, and later ones change the source
    // side. After NON-DROP and then DROP, record_fcm is still FCM_30 while new source times are
    // read as FCM_30_DROP.
    if (!record_fcm_fixed_) {
        record_fcm = mode;
        record_fcm_fixed_ = true;
    }
    source_fcm_ = mode;
    return mode;
}

int EDL::detect_fcm() {
    return set_fcm(GetDefaultFCM());
}

Source* EDL::set_reel(const std::string& name) {
    // Events of one reel share a Source. Each is allocated separately, so the pointers held by
    // events survive growth of the vector.
    for (auto& s : sources)
        if (s->name == name) return s.get();
    sources.push_back(std::make_unique<Source>(Source{name}));
    return sources.back().get();
}

void EDL::set_channels(const std::string& text) {
    if (current) current->set_channels(EdlNormaliseChannels(text));
}

Event* EDL::new_event() {
    if (count == 0 && !record_fcm_fixed_) detect_fcm();
    events_.push_back(std::make_unique<Event>());
    Event* e = events_.back().get();
    e->index = count++;
    if (current) {
        current->after = e;
        e->before = current;
        // Provisional: a layer above 1 tells parse_event_line() that the event before is layered,
        // and a cut then resets it to 1.
        if (current->layer > 1) e->layer = current->layer + 1;
    } else {
        first = e;
    }
    current = e;
    comment_list_ = &e->comments;
    comment_cursor_ = 0;
    return e;
}

int EDL::insert_comment(const std::string& text) {
    if (current) return current->insert_comment(text);
    comments.push_back(text);
    return 0;
}

void EDL::ChangeSpeed(double speed, const std::string& reel) {
    if (!current) return;
    // On a transition that names another reel, the speed belongs to the outgoing side, which is
    // the event underneath, reached through before.
    Event* target =
        current->effect_type == "C" || current->reel() == reel ? current : current->before;
    if (!target) return;
    const double ratio = speed / TCRate(current->sin.get_fcm());
    target->speed = float(ratio);
    // Speed 0 is a freeze: the source shrinks to one frame, keeping its direction.
    if (ratio == 0) {
        const bool backwards = target->sout.get_frames() < target->sin.get_frames();
        target->sout = target->sin + (backwards ? -1 : 1);
    } else {
        const double span = double(target->rout.get_frames()) - target->rin.get_frames();
        // The source length follows from the record length: 12.5 at 25 frames a second is a ratio
        // of 0.5, so 100 record frames use 50 source frames. The fraction is cut towards zero.
        target->sout = target->sin + int(std::trunc(ratio * span));
    }
}

void EDL::sort() {
    // Record order: the main chain by record in, record out, then by creation order.
    using Key = std::tuple<std::string, std::string, int, Event*>;
    std::vector<Key> keys;
    keys.reserve(size_t(count));
    // The bound by count ends the walk even if the links formed a loop. The index in the key
    // differs for each event, so the pointers are not what decides the order.
    for (Event* e = first; e && int(keys.size()) < count; e = e->after)
        keys.emplace_back(TcText(e->rin), TcText(e->rout), e->index, e);
    std::sort(keys.begin(), keys.end());
    by_record_.clear();
    for (auto& k : keys)
        for (Event* e = std::get<3>(k); e && int(by_record_.size()) < count; e = e->layer_above) {
            e->record_order = int(by_record_.size());
            by_record_.push_back(e);
        }
    // Source order: every event by reel name, source in, then creation order.
    keys.clear();
    Event* e = first;
    for (int i = 0; e && i < count; ++i) {
        keys.emplace_back(e->reel(), TcText(e->sin), e->index, e);
        Event* next = e->layer_above;
        if (!next) {
            // At the top of a stack, the walk goes down through before to the base, whose after is
            // the next main event.
            Event* base = e;
            while (base->layer > 1 && base->before)
                base = base->before;
            next = base->after;
        }
        e = next;
    }
    std::sort(keys.begin(), keys.end());
    by_source_.clear();
    for (auto& k : keys) {
        std::get<3>(k)->source_order = int(by_source_.size());
        by_source_.push_back(std::get<3>(k));
    }
}

Event* EDL::by_order(int mode, int order) const {
    const auto& table = mode == EDL_ORDER_RECORD ? by_record_ : by_source_;
    // Stepping past either end gives null here, which becomes current and so ends a walk.
    if (order < 0 || order >= int(table.size())) return nullptr;
    return table[size_t(order)];
}

float EDL::get_speed() const {
    return current ? current->speed : 0.0f;
}

void EDL::set_speed(float ratio) {
    // Unlike ChangeSpeed(), this leaves the source out as it was.
    if (current) current->speed = ratio;
}

int EDL::get_effect_length() const {
    return current && current->has_param ? Number(current->effect_param) : 0;
}

int EDL::get_effect_layer_length() const {
    // Read from the cut, this is the length of the transition directly on top of it.
    const Event* above = current ? current->layer_above : nullptr;
    return above && above->has_param ? Number(above->effect_param) : 0;
}

void EDL::goto_top_event(int mode) {
    if (mode == EDL_ORDER_RECORD || mode == EDL_ORDER_SOURCE)
        current = by_order(mode, 0);
    else
        current = first;
}

void EDL::goto_next_event(int mode) {
    if (!current) return;
    switch (mode) {
    case EDL_ORDER_MAIN:
        current = current->after;
        break;
    case EDL_ORDER_RECORD:
        current = by_order(mode, current->record_order + 1);
        break;
    case EDL_ORDER_SOURCE:
        current = by_order(mode, current->source_order + 1);
        break;
    default: {
        if (current->layer_above) {
            current = current->layer_above;
            break;
        }
        Event* base = current;
        while (base->layer > 1 && base->before)
            base = base->before;
        current = base->after;
    }
    }
}

void EDL::goto_previous_event(int mode) {
    if (!current) return;
    if (mode == EDL_ORDER_RECORD)
        current = by_order(mode, current->record_order - 1);
    else if (mode == EDL_ORDER_SOURCE)
        current = by_order(mode, current->source_order - 1);
    else if (current->before)
        current = current->before;
}

void EDL::goto_page(int page, int perPage) {
    goto_top_event(sort_mode);
    // Pages count from 0: page 1 of 2 starts at place 2.
    const int target = page * perPage;
    if ((sort_mode == EDL_ORDER_RECORD || sort_mode == EDL_ORDER_SOURCE) && current) {
        current = by_order(sort_mode, target);
        return;
    }
    for (int i = 0; i < target && current; ++i)
        goto_next_event(sort_mode);
}

bool EDL::multi_layered() const {
    return current && current->layer_above;
}

bool EDL::next_multi_layered() const {
    return current && current->after && current->after->layer_above;
}

void EDL::goto_top_comment() {
    // Moving to another event does not move the comment walk, so this has to be called after each
    // such move.
    comment_list_ = current ? &current->comments : &comments;
    comment_cursor_ = 0;
}

void EDL::goto_next_comment() {
    if (comment_list_ && comment_cursor_ < comment_list_->size()) ++comment_cursor_;
}

bool EDL::end_of_list_comment() const {
    return !comment_list_ || comment_cursor_ >= comment_list_->size();
}

const std::string* EDL::current_comment() const {
    return end_of_list_comment() ? nullptr : &(*comment_list_)[comment_cursor_];
}

std::string EDL::show_comments() const {
    std::string out;
    for (const auto& c : current ? current->comments : comments)
        out += "> " + c + (c.empty() || c.back() != '\n' ? "\n" : "");
    return out;
}

std::string EDL::show_events() {
    std::string out;
    // The walk uses current itself, because show_comments() reads it; the caller's place is put
    // back at the end.
    Event* keep = current;
    char line[512];
    for (goto_top_event(sort_mode); current; goto_next_event(sort_mode)) {
        const Event& e = *current;
        std::snprintf(line, sizeof line, "%d %d %d %-.4d ", e.index, e.record_order, e.source_order,
                      e.number);
        out += line;
        out += e.reel();
        std::snprintf(line, sizeof line, " %-5s ", e.channels.c_str());
        out += line;
        out += e.effect_type + " ";
        if (e.has_param) {
            std::snprintf(line, sizeof line, "%-3s ", e.effect_param.c_str());
            out += line;
        } else {
            // Four blanks match the width of a three-character parameter and its blank, keeping
            // the timecodes in column.
            out += "    ";
        }
        for (const Timecode* t : {&e.sin, &e.sout, &e.rin, &e.rout})
            out += TcText(*t) + " ";
        out += " " + TcText(e.rout - e.rin) + "\n";
        out += show_comments();
    }
    current = keep;
    return out;
}
