// The soak's actions and their record; see record.h.
#include "testsupport/soak/record.h"

#include <sstream>

namespace soak {

// Turns actions into one-line text and back, and reads a whole record into its header and action
// list. Writing and parsing share one grammar: a word for the kind, its arguments, then an
// optional note after "#", so a change to one side needs the same change in the other. ReadRecord
// takes the seed and size lines itself and hands every other line after the first to ParseAction.
// The random generator stands apart and touches none of this.
std::string FormatAction(const Action& a) {
    std::ostringstream s;
    switch (a.kind) {
    case Action::Press:
        s << "press " << a.x << " " << a.y << " " << a.ms;
        break;
    case Action::Drag:
        s << "drag " << a.x << " " << a.y << " " << a.x2 << " " << a.y2 << " " << a.ms;
        break;
    case Action::Key:
        s << "key " << a.text;
        // A hold of 0 is left out and reads back as 0, the default.
        if (a.ms > 0) s << " " << a.ms;
        break;
    case Action::Type:
        s << "type " << a.text;
        break;
    case Action::Move:
        s << "move " << a.x << " " << a.y;
        break;
    case Action::Restart:
        s << "restart";
        break;
    case Action::Fault:
        s << "fault " << a.text;
        break;
    case Action::Kill:
        s << "kill";
        break;
    }
    if (!a.note.empty()) s << "  # " << a.note;
    return s.str();
}

bool ParseAction(const std::string& line, Action* a) {
    *a = Action{};
    // The note is split off first, so its words and digits cannot be taken for arguments.
    const size_t hash = line.find('#');
    if (hash != std::string::npos) {
        a->note = line.substr(hash + 1);
        while (!a->note.empty() && a->note[0] == ' ')
            a->note.erase(0, 1);
    }
    std::istringstream in(line.substr(0, hash));
    std::string word;
    if (!(in >> word)) return false;
    // The record numbers its actions; a line may start with its number.
    if (word.find_first_not_of("0123456789") == std::string::npos && !(in >> word)) return false;
    if (word == "press") {
        a->kind = Action::Press;
        // A missing or non-numeric field fails the stream and gives false, with *a perhaps partly
        // filled.
        return bool(in >> a->x >> a->y >> a->ms);
    }
    if (word == "drag") {
        a->kind = Action::Drag;
        return bool(in >> a->x >> a->y >> a->x2 >> a->y2 >> a->ms);
    }
    if (word == "key" || word == "type") {
        a->kind = word == "key" ? Action::Key : Action::Type;
        std::vector<std::string> words;
        for (std::string w; in >> w;)
            words.push_back(w);
        if (words.empty()) return false;
        // Keys one after another; a key held for a time has its milliseconds after it.
        if (a->kind == Action::Key && words.size() > 1 &&
            words.back().find_first_not_of("0123456789") == std::string::npos) {
            // "key Return 500" gives text "Return" and ms 500; "key 5" has one word, so 5 stays
            // the key.
            a->ms = std::stoi(words.back());
            words.pop_back();
        }
        for (const std::string& w : words)
            a->text += (a->text.empty() ? "" : " ") + w;
        return true;
    }
    if (word == "move") {
        a->kind = Action::Move;
        return bool(in >> a->x >> a->y);
    }
    if (word == "restart" || word == "kill") {
        a->kind = word == "kill" ? Action::Kill : Action::Restart;
        return true;
    }
    if (word == "fault") {
        a->kind = Action::Fault;
        std::string device, kind, seed;
        if (!(in >> device >> kind)) return false;
        a->text = device + " " + kind;
        // The seed is optional and stays text here.
        if (in >> seed) a->text += " " + seed;
        return true;
    }
    return false;
}

std::string FormatHeader(const RecordHeader& h) {
    return "# zinth soak record\nseed " + std::to_string(h.seed) + "\nsize " + h.size + "\n";
}

bool ReadRecord(const std::string& text, RecordHeader* header, std::vector<Action>* actions) {
    std::istringstream in(text);
    std::string line;
    // The first line must match FormatHeader's exactly, or nothing is read.
    if (!std::getline(in, line) || line != "# zinth soak record") return false;
    while (std::getline(in, line)) {
        std::istringstream words(line);
        std::string word;
        words >> word;
        if (word == "seed") {
            words >> header->seed;
        } else if (word == "size") {
            words >> header->size;
        } else {
            Action a;
            // Lines that don't parse are skipped silently; the others are appended to what the
            // list already holds.
            if (ParseAction(line, &a)) actions->push_back(a);
        }
    }
    return true;
}

unsigned long long Random::Next() {
    // Only this addition changes the state, wrapping at 64 bits; the mixing below works on the
    // copy. Altering a constant or shift would change the walk a seed gives.
    unsigned long long z = (state_ += 0x9e3779b97f4a7c15ull);
    z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9ull;
    z = (z ^ (z >> 27)) * 0x94d049bb133111ebull;
    return z ^ (z >> 31);
}

} // namespace soak
