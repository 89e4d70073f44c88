// Records of the edited clips: timewarps, montages, shots and transitions.
#include "clip/MoEdit.h"

#include "clip/cliphooks.h"
#include "clip/morecord.h"

namespace {
// Saves and restores edited clips, and keeps the montage's counted lists of shots and transitions.
// Each write nests the base class's record, then puts the version and its own fields; the matching
// read takes them back in the same order through a MoRecordReader, whose constructor has already
// consumed the base part and the version. A field added to one side must therefore be added at the
// same place on the other. Rendering goes out through ClipHooks and answers -1 while the entry is
// empty.
constexpr unsigned kEditNameMax = MO_NAME_SIZE - 1;
// Caps a list at 1048576 entries; MoRecordReader::count also refuses more entries than there are
// bytes left, so the smaller limit decides.
constexpr uint32_t kMaxShots = 1u << 20;
} // namespace

// ---- MoVTW --------------------------------------------------------------------------------

void MoVTW::setSetupName(const char* name) {
    // Null becomes an empty name. The cut below uses the same limit that read passes to text(), so
    // a stored name comes back whole.
    setup_ = name ? name : "";
    if (setup_.size() > kEditNameMax) setup_.resize(kEditNameMax);
    touch();
}

// Rendering needs the frame tables of the reels (and, for the frames themselves, the editing
// module's timewarp); without the reels there is nothing this can do.
int MoVTW::render(int computeMode) {
    return ClipHooks.renderEdit ? ClipHooks.renderEdit(this, computeMode) : -1;
}

PbError MoVTW::write(PoOutput& out) {
    moWriteBase<MoVEdit>(out, *this, kVersion);
    out << mix_ << renderMode_ << length_ << offset_ << setup_.c_str();
    return 0;
}

PbError MoVTW::read(PoInput& in) {
    MoRecordReader r(in, *this, "MoVTW", kVersion);
    if (!r.started()) return 1;
    r >> mix_ >> renderMode_ >> length_ >> offset_;
    r.text(setup_, kEditNameMax);
    // finish() also answers false once a field was refused for want of room, so the reads above
    // need no checks of their own.
    return r.finish() ? 0 : 1;
}

// ---- MoShot -------------------------------------------------------------------------------

PbError MoShot::write(PoOutput& out) {
    moWriteBase<PoBase>(out, *this, kVersion);
    clip_.save(out, 1);
    out << first_ << last_;
    return 0;
}

PbError MoShot::read(PoInput& in) {
    MoRecordReader r(in, *this, "MoShot", kVersion);
    if (!r.started()) return 1;
    // Lets go of any clip held before: pointer() leaves its argument alone when the record is too
    // short, and a reused shot would keep the old clip.
    clip_ = static_cast<MoClip*>(nullptr);
    r.pointer(clip_);
    r >> first_ >> last_;
    return r.finish() ? 0 : 1;
}

// ---- MoTransition, MoDissolve -------------------------------------------------------------

// Recomputing needs the frame tables of the reels and the editing module's dissolve rendering;
// without them the transition's frames stay as they are.
int MoTransition::recompute(int mode) {
    return ClipHooks.recomputeTransition ? ClipHooks.recomputeTransition(this, mode) : -1;
}

PbError MoTransition::write(PoOutput& out) {
    moWriteBase<PoBase>(out, *this, kVersion);
    // These fields are plain int; the casts pin each one to the 32 bits that read takes back.
    out << int32_t(position) << int32_t(length) << int32_t(type) << int32_t(renderMode)
        << curveName.c_str();
    out << uint32_t(frames.size());
    for (int32_t f : frames)
        out << f;
    return 0;
}

PbError MoTransition::read(PoInput& in) {
    MoRecordReader r(in, *this, "MoTransition", kVersion);
    if (!r.started()) return 1;
    // If the record ends early, the locals not reached stay 0, and those zeros replace the
    // object's former values.
    int32_t p = 0, l = 0, t = 0, m = 0;
    r >> p >> l >> t >> m;
    position = p;
    length = l;
    type = t;
    renderMode = m;
    r.text(curveName, kEditNameMax);
    uint32_t n = 0;
    // Bounds the allocation below by the data at hand. The size is taken before the count itself
    // is read: with 44 bytes left the limit is 11, though 10 frames fit after the count. An
    // eleventh is refused by the reader in the loop, and finish() then fails.
    if (!r.count(n, uint32_t(in.size()) / 4)) return 1;
    // Frame 8 marks a frame still to be rendered, so an entry the record fails to supply counts as
    // unrendered.
    frames.assign(n, 8);
    for (uint32_t i = 0; i < n; ++i)
        r >> frames[i];
    return r.finish() ? 0 : 1;
}

PbError MoDissolve::write(PoOutput& out) {
    moWriteBase<MoTransition>(out, *this, kVersion);
    return 0;
}

PbError MoDissolve::read(PoInput& in) {
    // The temporary does all the work: its constructor reads the transition part and the version.
    // An unknown version makes finish() false too, so started() need not be asked.
    return MoRecordReader(in, *this, "MoDissolve", kVersion).finish() ? 0 : 1;
}

// ---- MoMontage ----------------------------------------------------------------------------

MoMontage::~MoMontage() {
    clear();
}

// Gives back one reference per entry, so a shot listed twice is released twice. Unlike the adding
// and removing methods it does not call touch().
void MoMontage::clear() {
    for (MoShot* s : shots_)
        s->unref();
    for (MoTransition* t : transitions_)
        t->unref();
    shots_.clear();
    transitions_.clear();
}

// The pointer is lent without a reference; a caller that keeps it beyond the shot's stay in the
// montage must ref() it.
MoShot* MoMontage::getShot(int i) const {
    return i >= 0 && i < int(shots_.size()) ? shots_[size_t(i)] : nullptr;
}

void MoMontage::addShot(MoShot* shot) {
    if (!shot) return;
    shot->ref();
    shots_.push_back(shot);
    touch();
}

MoTransition* MoMontage::getTransition(int i) const {
    return i >= 0 && i < int(transitions_.size()) ? transitions_[size_t(i)] : nullptr;
}

void MoMontage::addTransition(MoTransition* trx) {
    if (!trx) return;
    trx->ref();
    transitions_.push_back(trx);
    touch();
}

// Assembling a montage's frame table is the reels' work, its transitions the editing module's.
int MoMontage::render(int computeMode) {
    return ClipHooks.renderEdit ? ClipHooks.renderEdit(this, computeMode) : -1;
}

void MoMontage::setShot(int i, MoShot* shot) {
    if (!shot || i < 0 || i >= int(shots_.size())) return;
    // The new reference comes first: if the shot is already the one at i and the list holds its
    // last reference, releasing first would free it.
    shot->ref();
    shots_[size_t(i)]->unref();
    shots_[size_t(i)] = shot;
    touch();
}

void MoMontage::removeTransition(int i) {
    if (i < 0 || i >= int(transitions_.size())) return;
    MoTransition* t = transitions_[size_t(i)];
    // The entry leaves the list before unref(), which may free the transition, so the list does
    // not point at a dead object.
    transitions_.erase(transitions_.begin() + i);
    t->unref();
    touch();
}

PbError MoMontage::write(PoOutput& out) {
    moWriteBase<MoVEdit>(out, *this, kVersion);
    out << uint32_t(shots_.size());
    for (MoShot* s : shots_)
        out.put(s);
    out << uint32_t(transitions_.size());
    for (MoTransition* t : transitions_)
        out.put(t);
    return 0;
}

PbError MoMontage::read(PoInput& in) {
    MoRecordReader r(in, *this, "MoMontage", kVersion);
    if (!r.started()) return 1;
    // Reached only with a known version, so a record refused before this keeps the old lists.
    // After a later failure the entries read so far stay and are released by the next clear().
    clear();
    uint32_t n = 0;
    if (!r.count(n, kMaxShots)) return 1;
    for (uint32_t i = 0; i < n; ++i) {
        MoShot* s = nullptr;
        if (!r.objectPointer(s)) {
            // A failed read may still have delivered an object; its reference is not yet in the
            // list, so it has to be given back here.
            if (s) s->unref();
            return 1;
        }
        // Null pointers are skipped, so the list can be shorter than the count. As addShot and
        // setShot refuse null too, clear() can unref entries unchecked.
        if (s) shots_.push_back(s); // the reference the read took is the montage's
    }
    if (!r.count(n, kMaxShots)) return 1;
    for (uint32_t i = 0; i < n; ++i) {
        MoTransition* t = nullptr;
        if (!r.objectPointer(t)) {
            if (t) t->unref();
            return 1;
        }
        if (t) transitions_.push_back(t);
    }
    return r.finish() ? 0 : 1;
}
