// The edited clips: timewarps (MoVTW), montages (MoMontage) of shots (MoShot) joined by
// transitions (MoTransition, MoDissolve). This unit holds their data and records; building their
// frame tables belongs to the reels (which keep the tables) and rendering new frames to the
// editing module, both reached through the hook table. Without them, render answers -1 (not
// available) and leaves the frames as they are.
//
// A montage lays its shots end to end; a transition of n frames joins two adjacent shots by
// overlapping the last n frames of the earlier with the first n of the later, so the montage is
// n frames shorter than its shots. A transition's frames are the frame numbers of its rendered
// frames, kept so that the next assembly reuses them; the montage's frame table holds their
// references.
//
// Records (after the base class's nested record, all big-endian; see morecord.h):
//   MoVTW (110), version 1: float mix factor, int32 render mode, int32 length (negative runs
//     backwards), int32 offset, text setup name (zero-terminated, at most 127 characters).
//     Its source is input 0.
//   MoMontage (121), version 1: uint32 shot count, then each MoShot by pointer; uint32
//     transition count, then each MoTransition (or MoDissolve) by pointer.
//   MoShot (122), version 1: PoPointer<MoClip> record of the shot's clip (saved with the clip),
//     int32 first frame, int32 last frame (inclusive).
//   MoTransition (125), version 1: int32 position (montage frame of its first frame), int32
//     length, int32 type (0 dissolve, 1 non-additive mix, 2 non-additive mix of negatives),
//     int32 render mode (0 frames, 1 fields), text curve name (at most 127 characters),
//     uint32 frame count, then that many int32 framestore frame numbers (its rendered frames).
//   MoDissolve (126), version 1: no fields.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "clip/MoClip.h"

class MoVTW : public MoVEdit {
public:
    static constexpr int kClassId = MB_CLASS_VTW;
    static constexpr int kVersion = 1;

    float getMixFactor() const { return mix_; }
    void setMixFactor(float mix) { mix_ = mix; }
    int getRenderMode() const { return renderMode_; }
    void setRenderMode(int mode) { renderMode_ = mode; }
    int getLength() const { return length_; }
    void setLength(int length) { length_ = length; }
    int getOffset() const { return offset_; }
    void setOffset(int offset) { offset_ = offset; }
    const char* getSetupName() const { return setup_.c_str(); }
    void setSetupName(const char* name);

    int render(int computeMode) override;
    MO_PERSISTENT_CLASS(MoVEdit);

private:
    float mix_ = 0.0f;
    int32_t renderMode_ = 0;
    int32_t length_ = 0;
    int32_t offset_ = 0;
    std::string setup_;
};

class MoShot : public PoBase {
public:
    static constexpr int kClassId = MB_CLASS_SHOT;
    static constexpr int kVersion = 1;
    MoShot() = default;
    MoShot(MoClip* clip, int first, int last) : clip_(clip), first_(first), last_(last) {}

    MoClipPointer& clip() { return clip_; }
    int getFirst() const { return first_; }
    int getLast() const { return last_; }
    void setRange(int first, int last) {
        first_ = first;
        last_ = last;
    }
    // Frames in the shot (0 for an empty range).
    int length() const { return last_ >= first_ ? last_ - first_ + 1 : 0; }

    MO_PERSISTENT_CLASS(PoBase);

private:
    MoClipPointer clip_;
    int32_t first_ = 0;
    int32_t last_ = -1;
};

class MoTransition : public PoBase {
public:
    static constexpr int kClassId = MB_CLASS_TRANSITION;
    static constexpr int kVersion = 1;

    int position = 0;
    int length = 0;
    int type = 0;
    int renderMode = 0;
    std::string curveName;
    std::vector<int32_t> frames;

    // Recomputes the frames in the montage that holds it; -1 when that is not reachable.
    virtual int recompute(int mode);

    MO_PERSISTENT_CLASS(PoBase);
};

class MoDissolve : public MoTransition {
public:
    static constexpr int kClassId = MB_CLASS_DISSOLVE;
    static constexpr int kVersion = 1;
    MO_PERSISTENT_CLASS(MoTransition);
};

class MoMontage : public MoVEdit {
public:
    static constexpr int kClassId = MB_CLASS_MONTAGE;
    static constexpr int kVersion = 1;
    MoMontage() = default;
    MoMontage(const MoMontage&) = delete;
    ~MoMontage() override;

    int getNumberShots() const { return int(shots_.size()); }
    MoShot* getShot(int i) const;
    // Takes a reference to the shot and appends it.
    void addShot(MoShot* shot);
    // Takes a reference to the shot and puts it in place of shot i.
    void setShot(int i, MoShot* shot);
    int getNumberTransitions() const { return int(transitions_.size()); }
    MoTransition* getTransition(int i) const;
    void addTransition(MoTransition* trx);
    void removeTransition(int i);
    // Lets go of every shot and transition.
    void clear();

    int render(int computeMode) override;
    MO_PERSISTENT_CLASS(MoVEdit);

private:
    std::vector<MoShot*> shots_;
    std::vector<MoTransition*> transitions_;
};

inline constexpr PoCreateFunction createMoVTW = moCreate<MoVTW>;
inline constexpr PoReadFunction readMoVTW = moRead<MoVTW>;
inline constexpr PoCreateFunction createMoShot = moCreate<MoShot>;
inline constexpr PoReadFunction readMoShot = moRead<MoShot>;
inline constexpr PoCreateFunction createMoTransition = moCreate<MoTransition>;
inline constexpr PoReadFunction readMoTransition = moRead<MoTransition>;
inline constexpr PoCreateFunction createMoDissolve = moCreate<MoDissolve>;
inline constexpr PoReadFunction readMoDissolve = moRead<MoDissolve>;
inline constexpr PoCreateFunction createMoMontage = moCreate<MoMontage>;
inline constexpr PoReadFunction readMoMontage = moRead<MoMontage>;
