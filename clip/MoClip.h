// MoClip, the persistent clip object, and its video classes: MoVideo, source clips (MoVSource),
// virtual sources (MoVSrcVirtual) and the edited clips' base (MoVEdit). The derived edits
// (timewarps, montages, shots, transitions) are in MoEdit.h, the audio classes in MoAudio.h.
//
// A clip object owns no frames: its frames live in the core clip record that the reels keep,
// which the object reaches through the hook table (cliphooks.h). Without the reels, the core
// record is "none" and moving or centring is not available.
//
// Records (after the base class's nested record, all big-endian; see morecord.h):
//   MoClip (101), version 1:
//     PoString name (at most 127 characters kept), PoString description (at most 1023),
//     int32 creation time (seconds since the epoch),
//     uint32 input count, then per input a PoPointer<MoClip> record (class 120) holding the
//       clip's id and, when the clip was saved with it, the clip's own record,
//     uint32 track count, then per track a MoTrack by pointer.
//   MoVideo (102), version 1: no fields.
//   MoVSource (103), version 1: Timecode start (nested record), int16 frames per second
//     (0 = unknown).
//   MoVSrcVirtual (118), version 1: int32 framestore frame number, int32 length.
//   MoVEdit (105), version 1: no fields (its inputs are MoClip's).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "clip/moclasses.h"
#include "clip/timecode.h"
#include "persist/PoPointer.h"
#include "persist/PoString.h"

struct ClipRecord; // the core record of a clip on a reel, kept by the reels

class MoClip;
class MoTrack;

// The persistent clip pointer saves itself as a record of class 120.
template <>
struct PoPointerClassId<MoClip> {
    static constexpr int value = 120;
};
using MoClipPointer = PoPointer<MoClip>;
using MoClipServer = PoServer<MoClip>;

constexpr int MO_NAME_SIZE = 128; // names hold at most 127 characters and their zero

class MoClip : public PoBase {
public:
    static constexpr int kClassId = MB_CLASS_CLIP;
    static constexpr int kVersion = 1;

    // Unnamed, created now, no inputs, no tracks.
    MoClip();
    // A copy is a new clip (fresh id, created now) with the same name, description, inputs and
    // copies of the tracks.
    MoClip(const MoClip& other);
    MoClip& operator=(const MoClip&) = delete;
    ~MoClip() override;

    // The name, or null when the clip is unnamed (flag is kept for callers and unused).
    const char* getName(int flag = 0) const;
    const char* getDescription() const { return description_.text(); }
    void setDescription(const char* text);
    int32_t getCreationTime() const { return created_; }
    void setCreationTime(int32_t seconds) { created_ = seconds; }
    // The name given to clips that have none ("Untitled" until set).
    static const char* getDefaultName();
    static void setDefaultName(const char* name);
    // Renames the clip (cut to 127 characters; null is the empty name) and lets the reels
    // update the core record's names and display; flag 1 also makes it the default name.
    void rename(const char* name, int flag);
    // The name to show: the name, or the default name for an unnamed clip.
    const char* getDisplayName(int flag = 0) const;

    // The core record and its place; null (reel and position -1) when the clip is not in the
    // framestore or the reels are not there.
    ClipRecord* getClipStructPtr(short& reel, short& pos);
    // Moves the core record to a reel position (18 takes it off the desktop); -1 when the
    // reels are not there or refuse.
    int move(short reel, short pos);
    // Centres the clip's reel on it at a frame; 0 when not available.
    int center(int frame);

    // Gives back a reference; when the clip server is then the only holder, unregisters it,
    // which ends it. Answers the count left. The clip server is set here and, for resolving
    // clip pointers, with MoClipPointer::setServer; clip management installs one server as both.
    int unrefServer();
    static void setServer(MoClipServer* server) { server_ = server; }
    static MoClipServer* getServer() { return server_; }

    // The clips this one is built from.
    int GetNumberInputClips() const { return int(inputs_.size()); }
    MoClipPointer GetInputClip(int i) const;
    void addInputClip(MoClip* clip);
    void setInputClip(int i, MoClip* clip);
    void removeInputClips();

    // Audio tracks (a video clip has at most one in use).
    int getNumberTracks() const { return int(tracks_.size()); }
    MoTrack* getTrack(int i) const;
    // Takes a reference to the track; replaces track i, or appends when i is the count.
    void setTrack(int i, MoTrack* track);
    void removeTrack(int i);

    // A new array of the core record's frame numbers and their count; null and 0 without one.
    virtual int* getFramesToSave(int& count);
    // Renders the clip's frames as its class needs; the base has nothing to render (0).
    virtual int render(int computeMode);
    // Puts the clip back on a reel with these frames; -1 when the reels are not there.
    virtual int restoreFromSavedFrames(short reel, short pos, const int* frames, int count);

    MO_PERSISTENT_CLASS(PoBase);

private:
    PoString name_;
    PoString description_;
    int32_t created_;
    std::vector<MoClipPointer> inputs_;
    std::vector<MoTrack*> tracks_;
    static inline MoClipServer* server_ = nullptr;
};

class MoVideo : public MoClip {
public:
    static constexpr int kClassId = MB_CLASS_VIDEO;
    static constexpr int kVersion = 1;
    MO_PERSISTENT_CLASS(MoClip);
};

class MoVSource : public MoVideo {
public:
    static constexpr int kClassId = MB_CLASS_VSOURCE;
    static constexpr int kVersion = 1;

    // The label of frame 0 and the frame rate last shown (0: unknown).
    const Timecode& getStartTimecode() const { return start_; }
    void setStartTimecode(const Timecode& t) { start_ = t; }
    // Gives frame `frame` the label `code`: the start becomes code - frame, in code's mode.
    void setTimecodeAt(int frame, const Timecode& code);
    Timecode getTimecodeAt(int frame) const { return start_ + frame; }
    int getFps() const { return fps_; }
    void setFps(int fps) { fps_ = int16_t(fps); }

    MO_PERSISTENT_CLASS(MoVideo);

private:
    Timecode start_;
    int16_t fps_ = 0;
};

class MoVSrcVirtual : public MoVSource {
public:
    static constexpr int kClassId = MB_CLASS_VSRC_VIRTUAL;
    static constexpr int kVersion = 1;
    MoVSrcVirtual() = default;
    MoVSrcVirtual(int frameNumber, int length) : frameNumber_(frameNumber), length_(length) {}

    int getFrameNumber() const { return frameNumber_; }
    int getLength() const { return length_; }

    MO_PERSISTENT_CLASS(MoVSource);

private:
    int32_t frameNumber_ = 8;
    int32_t length_ = 0;
};

class MoVEdit : public MoVideo {
public:
    static constexpr int kClassId = MB_CLASS_VEDIT;
    static constexpr int kVersion = 1;
    MO_PERSISTENT_CLASS(MoVideo);
};

inline constexpr PoCreateFunction createMoClip = moCreate<MoClip>;
inline constexpr PoReadFunction readMoClip = moRead<MoClip>;
inline constexpr PoCreateFunction createMoVideo = moCreate<MoVideo>;
inline constexpr PoReadFunction readMoVideo = moRead<MoVideo>;
inline constexpr PoCreateFunction createMoVSource = moCreate<MoVSource>;
inline constexpr PoReadFunction readMoVSource = moRead<MoVSource>;
inline constexpr PoCreateFunction createMoVSrcVirtual = moCreate<MoVSrcVirtual>;
inline constexpr PoReadFunction readMoVSrcVirtual = moRead<MoVSrcVirtual>;
inline constexpr PoCreateFunction createMoVEdit = moCreate<MoVEdit>;
inline constexpr PoReadFunction readMoVEdit = moRead<MoVEdit>;
