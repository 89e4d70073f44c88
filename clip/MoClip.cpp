// The clip object and its video classes.
#include "clip/MoClip.h"

#include <ctime>
#include <string>

#include "clip/MoAudio.h"
#include "clip/cliphooks.h"
#include "clip/morecord.h"

namespace {

// A local static is built on first use, so the name is ready even for code that runs during static
// construction. It is one string for all clips.
std::string& DefaultName() {
    static std::string name = "Untitled";
    return name;
}

// Null becomes an empty string, and longer text is cut by bytes, not by characters.
std::string Cut(const char* text, unsigned max) {
    std::string s = text ? text : "";
    if (s.size() > max) s.resize(max);
    return s;
}

constexpr unsigned kNameMax = MO_NAME_SIZE - 1;
constexpr unsigned kDescriptionMax = 1023;
// More inputs or tracks than a record would ever hold is a forged count.
constexpr uint32_t kMaxEntries = 1u << 20;

} // namespace

MoClip::MoClip() : created_(int32_t(std::time(nullptr))) {}

// The copy gets its own creation time and refers to the same input clips, but its tracks are
// duplicated, so changing a track of one clip leaves the other alone.
MoClip::MoClip(const MoClip& other)
    : PoBase(other), name_(other.name_.text()), description_(other.description_.text()),
      created_(int32_t(std::time(nullptr))), inputs_(other.inputs_) {
    for (MoTrack* t : other.tracks_) {
        auto* copy = new MoTrack(*t);
        // The list owns one reference to each track, which the destructor gives back.
        copy->ref();
        tracks_.push_back(copy);
    }
}

MoClip::~MoClip() {
    for (MoTrack* t : tracks_)
        t->unref();
}

// An empty name is reported as null, which getDisplayName relies on to fall back to the default
// name.
const char* MoClip::getName(int) const {
    return name_.length() ? name_.text() : nullptr;
}

void MoClip::setDescription(const char* text) {
    description_ = Cut(text, kDescriptionMax).c_str();
    touch();
}

const char* MoClip::getDefaultName() {
    return DefaultName().c_str();
}

void MoClip::setDefaultName(const char* name) {
    DefaultName() = Cut(name, kNameMax);
}

void MoClip::rename(const char* name, int flag) {
    // Copied before name_ is assigned, since the caller may pass this clip's own name text.
    std::string n = Cut(name, kNameMax);
    name_ = n.c_str();
    if (flag == 1) setDefaultName(n.c_str());
    touch();
    // Called last, so the hook sees the clip with its new name.
    if (ClipHooks.renamed) ClipHooks.renamed(this);
}

const char* MoClip::getDisplayName(int flag) const {
    const char* n = getName(flag);
    return n ? n : getDefaultName();
}

ClipRecord* MoClip::getClipStructPtr(short& reel, short& pos) {
    // Set first, so the caller gets -1 for both even when no hook is installed.
    reel = pos = -1;
    return ClipHooks.clipStruct ? ClipHooks.clipStruct(this, &reel, &pos) : nullptr;
}

int MoClip::move(short reel, short pos) {
    return ClipHooks.move ? ClipHooks.move(this, reel, pos) : -1;
}

int MoClip::center(int frame) {
    return ClipHooks.center ? ClipHooks.center(this, frame) : 0;
}

int MoClip::unrefServer() {
    MoClipServer* s = server_;
    // A clip without a server, or one its server does not find under this id, is released like any
    // other object.
    if (!s || s->lookup(who()) != this) return unref();
    // The server still holds one reference, so this release never ends the clip by itself.
    int n = unref();
    // A count of 1 means only the server's reference is left, so the clip is taken off the server.
    // With one user and the server, the count goes from 2 to 1 and the clip is unregistered; with
    // two users it stays.
    return n == 1 ? s->unregisterObject(this) : n;
}

MoClipPointer MoClip::GetInputClip(int i) const {
    if (i < 0 || i >= int(inputs_.size())) return MoClipPointer();
    return inputs_[size_t(i)];
}

void MoClip::addInputClip(MoClip* clip) {
    inputs_.emplace_back(clip);
    touch();
}

void MoClip::setInputClip(int i, MoClip* clip) {
    // Replaces existing entries only; unlike setTrack, an index equal to the size does not append.
    if (i < 0 || i >= int(inputs_.size())) return;
    inputs_[size_t(i)] = clip;
    touch();
}

void MoClip::removeInputClips() {
    inputs_.clear();
    touch();
}

MoTrack* MoClip::getTrack(int i) const {
    return i >= 0 && i < int(tracks_.size()) ? tracks_[size_t(i)] : nullptr;
}

void MoClip::setTrack(int i, MoTrack* track) {
    // With two tracks, index 2 appends and index 3 is ignored, so the list never has gaps.
    if (!track || i < 0 || i > int(tracks_.size())) return;
    // Taken before the old track is released: if the same track is set again, releasing first
    // could destroy it.
    track->ref();
    if (i == int(tracks_.size())) {
        tracks_.push_back(track);
    } else {
        tracks_[size_t(i)]->unref();
        tracks_[size_t(i)] = track;
    }
    touch();
}

void MoClip::removeTrack(int i) {
    if (i < 0 || i >= int(tracks_.size())) return;
    MoTrack* t = tracks_[size_t(i)];
    // Removed from the list before the release, which may destroy the track, so the list never
    // holds a dead pointer.
    tracks_.erase(tracks_.begin() + i);
    t->unref();
    touch();
}

int* MoClip::getFramesToSave(int& count) {
    count = 0;
    if (!ClipHooks.framesToSave) return nullptr;
    int* frames = ClipHooks.framesToSave(this, &count);
    // Keeps the count in step with the pointer: no frames means 0, whatever the hook stored.
    if (!frames) count = 0;
    return frames;
}

int MoClip::render(int) {
    return 0;
}

int MoClip::restoreFromSavedFrames(short reel, short pos, const int* frames, int count) {
    // A null frame list is accepted only together with a count of 0.
    if (!ClipHooks.restoreFrames || count < 0 || (count > 0 && !frames)) return -1;
    return ClipHooks.restoreFrames(this, reel, pos, frames, count);
}

PbError MoClip::write(PoOutput& out) {
    moWriteBase<PoBase>(out, *this, kVersion);
    // The cast selects the stream operator for persistent objects, so the string is written as a
    // record of its own.
    out << static_cast<PoBase&>(name_);
    out << static_cast<PoBase&>(description_);
    out << int32_t(created_);
    // Each list is preceded by its length, which read() checks before it takes any entry.
    out << uint32_t(inputs_.size());
    for (MoClipPointer& p : inputs_)
        p.save(out, 1);
    out << uint32_t(tracks_.size());
    for (MoTrack* t : tracks_)
        out.put(t);
    return 0;
}

PbError MoClip::read(PoInput& in) {
    MoRecordReader r(in, *this, "MoClip", kVersion);
    if (!r.started()) return 1;
    r.string(name_, kNameMax);
    r.string(description_, kDescriptionMax);
    r >> created_;
    uint32_t n = 0;
    if (!r.count(n, kMaxEntries)) return 1;
    inputs_.clear();
    for (uint32_t i = 0; i < n; ++i) {
        MoClipPointer p;
        if (!r.pointer(p)) return 1;
        inputs_.push_back(p);
    }
    if (!r.count(n, kMaxEntries)) return 1;
    // The old tracks are released only after the new count has been accepted.
    for (MoTrack* t : tracks_)
        t->unref();
    tracks_.clear();
    for (uint32_t i = 0; i < n; ++i) {
        MoTrack* t = nullptr;
        // The track arrives with a reference already held: on failure it is given back, and on
        // success the list keeps it without another ref().
        if (!r.objectPointer(t)) {
            if (t) t->unref();
            return 1;
        }
        // Null entries are dropped, because the destructor and the copy constructor use each track
        // without a check. Tracks after a dropped one move down by one index.
        if (t) tracks_.push_back(t);
    }
    return r.finish() ? 0 : 1;
}

// ---- MoVideo, MoVEdit: no fields of their own ---------------------------------------------

PbError MoVideo::write(PoOutput& out) {
    moWriteBase<MoClip>(out, *this, kVersion);
    return 0;
}

PbError MoVideo::read(PoInput& in) {
    // Without fields of its own, the class only reads its base record and checks the end.
    return MoRecordReader(in, *this, "MoVideo", kVersion).finish() ? 0 : 1;
}

PbError MoVEdit::write(PoOutput& out) {
    moWriteBase<MoVideo>(out, *this, kVersion);
    return 0;
}

PbError MoVEdit::read(PoInput& in) {
    return MoRecordReader(in, *this, "MoVEdit", kVersion).finish() ? 0 : 1;
}

// ---- MoVSource ----------------------------------------------------------------------------

void MoVSource::setTimecodeAt(int frame, const Timecode& code) {
    // Stores the code of frame 0: if frame 10 is to show a code of 100 frames, the start becomes
    // 90. The result can be negative when frame is greater than the code's count.
    start_ = Timecode(code.get_frames() - frame, code.get_fcm());
    touch();
}

PbError MoVSource::write(PoOutput& out) {
    moWriteBase<MoVideo>(out, *this, kVersion);
    out << static_cast<PoBase&>(start_);
    out << int16_t(fps_);
    return 0;
}

PbError MoVSource::read(PoInput& in) {
    MoRecordReader r(in, *this, "MoVSource", kVersion);
    if (!r.started()) return 1;
    r.object(start_);
    r >> fps_;
    return r.finish() ? 0 : 1;
}

// ---- MoVSrcVirtual ------------------------------------------------------------------------

PbError MoVSrcVirtual::write(PoOutput& out) {
    moWriteBase<MoVSource>(out, *this, kVersion);
    out << frameNumber_ << length_;
    return 0;
}

PbError MoVSrcVirtual::read(PoInput& in) {
    MoRecordReader r(in, *this, "MoVSrcVirtual", kVersion);
    if (!r.started()) return 1;
    // Read into locals, so a record that fails or holds a negative number leaves the members
    // unchanged.
    int32_t frame = frameNumber_, length = length_;
    r >> frame >> length;
    if (!r.finish()) return 1;
    if (frame < 0 || length < 0) {
        in.fault(false, "MoVSrcVirtual record of frame %d, length %d", frame, length);
        return 1;
    }
    frameNumber_ = frame;
    length_ = length;
    return 0;
}
