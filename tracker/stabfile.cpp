// Setup files and the text files of one tracker. Numbers are written and read in the C form
// whatever the locale. A setup is read into a scratch engine of the same frame size and tracker
// count, which hands its settings and channels over only when the whole file was good.
#include "tracker/stabfile.h"

#include "base/outsidefile.h"
#include "base/savefile.h"
#include "channel/channel.h"
#include "channel/channelfile.h"
#include "channel/token.h"
#include "edit/syspage.h"
#include "frame/colordepth.h"
#include "frames/framesinit.h"
#include "tracker/stabanalysis.h"

#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <new>
#include <string>

namespace {

// Reason for the last refused load, shared by all engines. stabLoadASCII clears it on entry, so
// the pointer that stabFileError() gives out holds good until the next load.
std::string LoadError;
constexpr int kMaxTrackers = 256; // more than any page asks; a larger count is a damaged file

// ChTokenParse gives back the position of a word in this table and the enum below names those
// positions, so both lists must keep the same order: "Color" is entry 11 and K_COLOR is 11. The
// nullptr ends the table.
const char* const kKeywords4[] = {
    "Mode",           "NbTrackers", "CurrentTrack", "FrameWidth", "FrameHeight", "Tolerance",
    "MatchLuminance", "MatchEdges", "AutoKey",      "ShowPath",   "WrapAround",  "Color",
    "Oversampling",   "Average",    "Tracker",      "Active",     "FixedRef",    "FixedX",
    "FixedY",         "Anim",       "RefOffsetX",   "RefOffsetY", "End",         nullptr};
enum {
    K_MODE,
    K_NBTRACKERS,
    K_CURRENTTRACK,
    K_FRAMEWIDTH,
    K_FRAMEHEIGHT,
    K_TOLERANCE,
    K_MATCHLUMINANCE,
    K_MATCHEDGES,
    K_AUTOKEY,
    K_SHOWPATH,
    K_WRAPAROUND,
    K_COLOR,
    K_OVERSAMPLING,
    K_AVERAGE,
    K_TRACKER,
    K_ACTIVE,
    K_FIXEDREF,
    K_FIXEDX,
    K_FIXEDY,
    K_ANIM,
    K_REFOFFSETX,
    K_REFOFFSETY,
    K_END,
};

// Words of setups older than 4.0, paired by position with the O_ enum. CurrentTrack stands after
// End here, but in a file it must come before End, where reading stops.
const char* const kKeywordsOld[] = {
    "Stable",   "FrameWidth", "FrameHeight", "Precision",    "Filter",    "DiffDensity", "OffsetX",
    "OffsetY",  "Tracker",    "Active",      "RefWidth",     "RefHeight", "RefX",        "RefY",
    "RefFrame", "TrackWidth", "TrackHeight", "TrackX",       "TrackY",    "FixedRef",    "FixedX",
    "FixedY",   "Anim",       "End",         "CurrentTrack", nullptr};
enum {
    O_STABLE,
    O_FRAMEWIDTH,
    O_FRAMEHEIGHT,
    O_PRECISION,
    O_FILTER,
    O_DIFFDENSITY,
    O_OFFSETX,
    O_OFFSETY,
    O_TRACKER,
    O_ACTIVE,
    O_REFWIDTH,
    O_REFHEIGHT,
    O_REFX,
    O_REFY,
    O_REFFRAME,
    O_TRACKWIDTH,
    O_TRACKHEIGHT,
    O_TRACKX,
    O_TRACKY,
    O_FIXEDREF,
    O_FIXEDX,
    O_FIXEDY,
    O_ANIM,
    O_END,
    O_CURRENTTRACK,
};

int Fail(FILE* f, const char* why) {
    ChTokenFail(f, "%s", why);
    return 0;
}

// Rebuilds a scratch engine's channels with n trackers.
bool Rebuild(StabRecord* s, int n) {
    // Whatever the channels held is lost here and tracker pointers must be fetched again, so a
    // count has to come before the channel data it applies to.
    stDisposeHierarchy(s);
    if (!stAllocateHierarchy(s, n)) return false;
    return true;
}

bool FiniteInt(FILE* f, int* v) {
    return ChGetInt(f, v) != 0;
}

// Turns away nan and infinities, so the tolerances, offsets and colour percentages read through it
// stay finite.
bool FiniteFloat(FILE* f, float* v) {
    return ChGetFloat(f, v) && std::isfinite(*v);
}

bool SetFrameSize(FILE* f, int* dimension) {
    int v;
    if (!FiniteInt(f, &v)) return false;
    if (v < 1) return Fail(f, "frame size below 1");
    *dimension = v;
    return true;
}

// State carried from one keyword to the next: a Tracker word picks the tracker that the following
// flags belong to. It is kept as an index and not as a pointer, so it outlasts a Rebuild that
// replaces the tracker records.
struct Reader {
    StabRecord* s;
    int tracker = 0;
    StabTrackerRecord* Current(FILE* f) {
        if (tracker < 0 || tracker >= s->trackerCount) {
            Fail(f, "tracker index outside the engine");
            return nullptr;
        }
        return &s->trackers[tracker];
    }
};

bool ReadFlag(FILE* f, int* flag) {
    return ChGetBoolean(f, flag) != 0;
}

bool Parse4(Reader& r, FILE* f, int k) {
    StabRecord* s = r.s;
    int i = 0;
    float v = 0;
    switch (k) {
    case K_MODE:
        r.tracker = 0;
        return FiniteInt(f, &i);
    case K_NBTRACKERS:
        r.tracker = 0;
        if (!FiniteInt(f, &i)) return false;
        if (i < 1 || i > kMaxTrackers) return Fail(f, "tracker count outside 1 to 256");
        // The scratch engine grows but does not shrink: a file with 2 trackers read for an engine
        // of 4 leaves 4, while a file with 4 read for an engine of 2 rebuilds the channels. Fail
        // is reached when that rebuild finds no memory.
        return i <= s->trackerCount || Rebuild(s, i) || Fail(f, "no memory for the trackers");
    case K_CURRENTTRACK:
        if (!FiniteInt(f, &i)) return false;
        // Measured against the count so far, so NbTrackers has to come first: index 3 would be
        // refused while the scratch engine still has 2 trackers.
        if (i < 0 || i >= s->trackerCount) return Fail(f, "current tracker outside the engine");
        s->currentTracker = i;
        return true;
    case K_FRAMEWIDTH:
        return SetFrameSize(f, &s->frameWidth);
    case K_FRAMEHEIGHT:
        return SetFrameSize(f, &s->frameHeight);
    case K_TOLERANCE:
        if (!FiniteFloat(f, &v)) return false;
        s->tolerance = v;
        return true;
    case K_MATCHLUMINANCE:
        return ReadFlag(f, &s->matchLuminance);
    case K_MATCHEDGES:
        return ReadFlag(f, &s->matchEdges);
    case K_AUTOKEY:
        return ReadFlag(f, &s->autoKey);
    case K_SHOWPATH:
        return ReadFlag(f, &s->showPath);
    case K_OVERSAMPLING:
        return ReadFlag(f, &s->oversampling);
    case K_WRAPAROUND:
        if (!ReadFlag(f, &i)) return false;
        s->roll = i ? 1 : 0;
        return true;
    case K_COLOR:
        return stabGetColour(f, s->colour) != 0;
    case K_AVERAGE:
        if (!FiniteInt(f, &i)) return false;
        // Values out of range are pulled in, not refused: 0 becomes 1 and 250 becomes 100.
        s->over = i < 1 ? 1 : i > 100 ? 100 : i;
        return true;
    case K_TRACKER:
        if (!FiniteInt(f, &i)) return false;
        r.tracker = i;
        return r.Current(f) != nullptr;
    case K_ACTIVE:
    case K_FIXEDREF:
    case K_FIXEDX:
    case K_FIXEDY: {
        StabTrackerRecord* t = r.Current(f);
        if (!t) return false;
        int* flag = k == K_ACTIVE     ? &t->active
                    : k == K_FIXEDREF ? &t->fixedRef
                    : k == K_FIXEDX   ? &t->fixedX
                                      : &t->fixedY;
        return ReadFlag(f, flag);
    }
    case K_ANIM:
        return ChReadGroupAscii(f, s->root) || Fail(f, "bad channel block");
    case K_REFOFFSETX:
    case K_REFOFFSETY:
        return Fail(f, "reference offsets are not read");
    }
    return true;
}

// Old setups spread one reference over several words, so its values wait here until RefFrame keys
// them. The offsets wait likewise for CurrentTrack, which tells whose they are.
struct OldReader : Reader {
    float offsetX = 0, offsetY = 0;
    int refFrame = 1;
    float refX = 0, refY = 0;
    int refWidth = 10, refHeight = 10;
};

bool ParseOld(OldReader& r, FILE* f, int k) {
    StabRecord* s = r.s;
    int i = 0;
    float v = 0;
    auto valueOf = [&](Channel* StabTrackerRecord::*member, float value) {
        StabTrackerRecord* t = r.Current(f);
        if (!t) return false;
        ChSetValue(t->*member, value);
        return true;
    };
    switch (k) {
    case O_STABLE:
        r.tracker = 0;
        r.offsetX = r.offsetY = 0;
        return ReadFlag(f, &i);
    case O_FRAMEWIDTH:
        return SetFrameSize(f, &s->frameWidth);
    case O_FRAMEHEIGHT:
        return SetFrameSize(f, &s->frameHeight);
    case O_PRECISION:
        return FiniteInt(f, &i);
    case O_FILTER:
        if (!FiniteInt(f, &i)) return false;
        s->matchLuminance = 1;
        // Luminance matching is on for any filter number, and numbers up to 3 add edge matching: 3
        // gives edges 1, 4 gives edges 0.
        s->matchEdges = i <= 3 ? 1 : 0;
        return true;
    case O_DIFFDENSITY:
        return FiniteFloat(f, &v);
    case O_OFFSETX:
        return FiniteFloat(f, &r.offsetX);
    case O_OFFSETY:
        return FiniteFloat(f, &r.offsetY);
    case O_TRACKER:
        // Each tracker starts from default reference values, so those of the one before cannot
        // carry over. The centre uses the frame size read so far: 720 by 486 gives 360 and 243.
        r.refFrame = 1;
        r.refX = static_cast<float>(s->frameWidth) / 2;
        r.refY = static_cast<float>(s->frameHeight) / 2;
        r.refWidth = r.refHeight = 10;
        if (!FiniteInt(f, &i)) return false;
        r.tracker = i;
        return r.Current(f) != nullptr;
    case O_ACTIVE:
    case O_FIXEDREF:
    case O_FIXEDX:
    case O_FIXEDY: {
        StabTrackerRecord* t = r.Current(f);
        if (!t) return false;
        int* flag = k == O_ACTIVE     ? &t->active
                    : k == O_FIXEDREF ? &t->fixedRef
                    : k == O_FIXEDX   ? &t->fixedX
                                      : &t->fixedY;
        return ReadFlag(f, flag);
    }
    case O_REFWIDTH:
        return FiniteInt(f, &r.refWidth);
    case O_REFHEIGHT:
        return FiniteInt(f, &r.refHeight);
    case O_REFX:
        return FiniteFloat(f, &r.refX);
    case O_REFY:
        return FiniteFloat(f, &r.refY);
    // This word commits the reference: position and size gathered since the Tracker word are keyed
    // at its frame. RefX, RefY, RefWidth and RefHeight must therefore come before RefFrame; for
    // one that does not, the default is keyed.
    case O_REFFRAME: {
        if (!FiniteInt(f, &r.refFrame)) return false;
        StabTrackerRecord* t = r.Current(f);
        if (!t) return false;
        const float at = static_cast<float>(r.refFrame);
        const std::pair<Channel*, float> keys[4] = {
            {t->refX, r.refX},
            {t->refY, r.refY},
            {t->refWidth, static_cast<float>(r.refWidth)},
            {t->refHeight, static_cast<float>(r.refHeight)}};
        for (auto [c, value] : keys) {
            ChSetValue(c, value);
            ChKey(c, at, 1);
        }
        return true;
    }
    case O_TRACKWIDTH:
    case O_TRACKHEIGHT:
        if (!FiniteInt(f, &i)) return false;
        return valueOf(k == O_TRACKWIDTH ? &StabTrackerRecord::trackWidth
                                         : &StabTrackerRecord::trackHeight,
                       static_cast<float>(i));
    case O_TRACKX:
    case O_TRACKY:
        if (!FiniteFloat(f, &v)) return false;
        return valueOf(k == O_TRACKX ? &StabTrackerRecord::trackX : &StabTrackerRecord::trackY, v);
    case O_ANIM: {
        StabTrackerRecord* t = r.Current(f);
        if (!t) return false;
        return (ChReadOneAscii(f, t->shiftX) && ChReadOneAscii(f, t->shiftY)) ||
               Fail(f, "bad shift channel block");
    }
    case O_CURRENTTRACK:
        if (!FiniteInt(f, &i)) return false;
        if (i < 0 || i >= s->trackerCount) return Fail(f, "current tracker outside the engine");
        s->currentTracker = i;
        // The offsets become keys at frame 1 of the current tracker. When both are 0 no key is
        // made, and in a file without CurrentTrack this step is not reached, so they are dropped.
        if (r.offsetX != 0 || r.offsetY != 0) {
            StabTrackerRecord* t = &s->trackers[i];
            ChSetValue(t->offsetX, r.offsetX);
            ChSetValue(t->offsetY, r.offsetY);
            ChKey(t->offsetX, 1, 1);
            ChKey(t->offsetY, 1, 1);
        }
        return true;
    }
    return true;
}

// The words of the file until "End"; true when it was reached with every keyword good.
template <typename Parse>
bool ReadWords(FILE* f, const char* const* table, int end, Parse parse) {
    char word[CH_WORD_SIZE];
    while (ChGetString(f, word)) {
        const int k = ChTokenParse(table, word);
        if (k < 0) continue; // words of other versions are skipped
        // Whatever follows End stays unread. Running out of words before it refuses the file,
        // which catches one cut short between two keywords.
        if (k == end) return true;
        if (!parse(k)) return false;
    }
    return Fail(f, "no End");
}

bool ReadSetup(StabRecord* s, FILE* f, int minimumOld) {
    float version = 0;
    if (!ChGetFloatToken(f, "StabilizerFileVersion", &version))
        return Fail(f, "not a stabilizer setup");
    ChGetLine(f);
    ChGetLine(f);
    stabReset(s);
    if (version >= 4.0f) {
        Reader r{s};
        return ReadWords(f, kKeywords4, K_END, [&](int k) { return Parse4(r, f, k); });
    }
    // The old words include no tracker count, so the scratch engine is brought up to the minimum:
    // with 4 asked, an engine of 2 gets 4 and one of 6 keeps 6.
    if (s->trackerCount < minimumOld && !Rebuild(s, minimumOld))
        return Fail(f, "no memory for the trackers");
    OldReader r;
    r.s = s;
    return ReadWords(f, kKeywordsOld, O_END, [&](int k) { return ParseOld(r, f, k); });
}

// The engine takes over what a good read left in the scratch engine.
bool Adopt(StabRecord* e, StabRecord* s) {
    // True when the engine has its work buffers attached. The patch pointer sits in the first
    // tracker record, which goes when the hierarchy is disposed, so it is saved here for the
    // stabSetBuffers call below.
    const bool buffers = e->fftBuffer && e->trackers && e->trackers[0].patch;
    void* patches = buffers ? e->trackers[0].patch : nullptr;
    if (s->trackerCount != e->trackerCount) {
        // Tested before anything is disposed, so a refusal here leaves the engine as it was. The
        // scratch engine began with the engine's count and can only grow, so differing counts mean
        // added trackers.
        if (buffers && !stabBufferLimits(e, e->fftBytes, e->patchBytes, s->trackerCount, nullptr,
                                         nullptr, nullptr)) {
            LoadError =
                "the work buffers cannot hold " + std::to_string(s->trackerCount) + " trackers";
            return false;
        }
        stDisposeHierarchy(e);
        if (!stAllocateHierarchy(e, s->trackerCount)) return false;
    }
    ChCopyInnarsNoCB(s->root, e->root);
    for (int t = 0; t < e->trackerCount; ++t) {
        StabTrackerRecord* to = &e->trackers[t];
        const StabTrackerRecord* from = &s->trackers[t];
        to->active = from->active;
        to->fixedRef = from->fixedRef;
        to->fixedX = from->fixedX;
        to->fixedY = from->fixedY;
        to->fracX = to->fracY = 0;
        to->capX = to->capY = to->capHalfWidth = to->capHalfHeight = -1;
        to->defaultRefFrame = 1;
    }
    // The engine's state is not among the fields copied: Parse4 reads a file's Mode and drops it,
    // and the engine stays in the mode it had.
    e->currentTracker = s->currentTracker;
    e->frameWidth = s->frameWidth;
    e->frameHeight = s->frameHeight;
    e->tolerance = s->tolerance;
    e->matchLuminance = s->matchLuminance;
    e->matchEdges = s->matchEdges;
    e->autoKey = s->autoKey;
    e->showPath = s->showPath;
    e->roll = s->roll;
    e->oversampling = s->oversampling;
    e->over = s->over;
    e->setMenu = s->setMenu;
    e->editMode = s->editMode;
    for (int i = 0; i < 3; ++i)
        e->colour[i] = s->colour[i];
    if (buffers)
        stabSetBuffers(e, e->compositeBuffer, e->compositeWidth, e->trackedBuffer, e->trackedWidth,
                       e->matteBuffer, e->matteWidth, e->workBuffer, e->workWidth, e->frontBuffer,
                       e->frontWidth, e->displayBuffer, e->fftBuffer, e->fftBytes, patches,
                       e->patchBytes);
    stabFlush(e, STAB_FLUSH_ALL);
    return true;
}

// Frames from the first to the last key of the tracker's shift x; false when it has none.
bool ShiftRange(StabTrackerRecord* r, int* first, int* last) {
    // The range follows shift x alone, so shift y keys outside it are not exported. It relies on
    // keys in frame order, and frames between keys count too: keys at 2 and 5 give four frames.
    if (r->shiftX->keys.empty()) return false;
    *first = stabRound(r->shiftX->keys.front().frame);
    *last = stabRound(r->shiftX->keys.back().frame);
    return true;
}

} // namespace

const char* stabFileError() {
    return LoadError.c_str();
}

// Components are written as percent of the current depth's limit, so a setup can move between
// depths: 128 of 255 becomes 50.1961. stabGetColour expects Red, Green and Blue in this order.
void stabPutColour(FILE* f, const char* name, const uint16_t colour[3]) {
    const float lmt = ClrGetLmt();
    ChPutString(f, name);
    ChIncrIndentLevel();
    ChPutFloatToken(f, "Red", static_cast<float>(colour[0]) / lmt * 100);
    ChPutFloatToken(f, "Green", static_cast<float>(colour[1]) / lmt * 100);
    ChPutFloatToken(f, "Blue", static_cast<float>(colour[2]) / lmt * 100);
    ChDecrIndentLevel();
}

int stabGetColour(FILE* f, uint16_t colour[3]) {
    const char* names[3] = {"Red", "Green", "Blue"};
    const float lmt = ClrGetLmt();
    uint16_t got[3];
    for (int i = 0; i < 3; ++i) {
        float pct;
        if (!ChGetToken(f, names[i]) || !FiniteFloat(f, &pct)) return Fail(f, "bad colour block");
        // Adding 0.5 rounds to the nearest value before the cast drops the fraction: 50 percent of
        // 255 gives 127.5 + 0.5 = 128. At 100 percent the sum is 255.5, which the clamp below
        // brings back to 255.
        const float v = lmt * pct * 0.01f + 0.5f;
        got[i] = static_cast<uint16_t>(v < 0 ? 0 : v > lmt ? lmt : v);
    }
    // Copied once all three were good, so a refused block leaves the caller's colour alone.
    for (int i = 0; i < 3; ++i)
        colour[i] = got[i];
    return 1;
}

// The reader depends on this order: the tracker count precedes CurrentTrack, the Tracker blocks
// and the channels, since they are checked against it or read into the channels made for it.
void stabSaveASCII(StabRecord* e, FILE* f) {
    ChCNumbers numbers;
    ChPutFileHeader(f, "StabilizerFileVersion", "4.0");
    ChPutIntToken(f, "Mode", e->state);
    ChPutIntToken(f, "NbTrackers", e->trackerCount);
    ChPutIntToken(f, "CurrentTrack", e->currentTracker);
    ChPutIntToken(f, "FrameWidth", e->frameWidth);
    ChPutIntToken(f, "FrameHeight", e->frameHeight);
    ChPutFloatToken(f, "Tolerance", e->tolerance);
    ChPutBooleanToken(f, "MatchLuminance", e->matchLuminance);
    ChPutBooleanToken(f, "MatchEdges", e->matchEdges);
    ChPutBooleanToken(f, "AutoKey", e->autoKey);
    ChPutBooleanToken(f, "ShowPath", e->showPath);
    ChPutBooleanToken(f, "WrapAround", e->roll);
    stabPutColour(f, "Color", e->colour);
    ChPutBooleanToken(f, "Oversampling", e->oversampling);
    ChPutIntToken(f, "Average", e->over);
    for (int t = 0; t < e->trackerCount; ++t) {
        const StabTrackerRecord* r = &e->trackers[t];
        ChPutIntToken(f, "Tracker", t);
        ChIncrIndentLevel();
        ChPutBooleanToken(f, "Active", r->active);
        ChPutBooleanToken(f, "FixedRef", r->fixedRef);
        ChPutBooleanToken(f, "FixedX", r->fixedX);
        ChPutBooleanToken(f, "FixedY", r->fixedY);
        ChDecrIndentLevel();
    }
    ChPutString(f, "Anim");
    ChUpdateSlopes(e->root);
    ChSaveGroupAscii(f, e->root);
    ChPutString(f, "End");
}

int stabLoadASCII(StabRecord* e, FILE* f) {
    if (!e || !f) return 0;
    ChCNumbers numbers;
    LoadError.clear();
    ChTokenClearError();
    ChTokenBegin(f);
    auto* s = new (std::nothrow) StabRecord;
    if (!s) return 0;
    int ok = 0;
    if (stAllocateHierarchy(s, e->trackerCount)) {
        s->frameWidth = e->frameWidth;
        s->frameHeight = e->frameHeight;
        s->state = e->state;
        if (ReadSetup(s, f, 4)) {
            // Scaling is done on the scratch engine before the handover, so a refusal in Adopt
            // cannot leave the engine with values half fitted to the frame.
            if (SystemScaleSetups) stabScaleToFrame(s);
            ok = Adopt(e, s);
        } else {
            LoadError = ChTokenErrorText();
        }
    }
    stabClose(s);
    // A refusal always says something, if only that the file does not read.
    if (!ok && LoadError.empty()) LoadError = "the file is no stabilizer setup, or is damaged";
    return ok;
}

void stabScaleTracker(StabRecord* e, int t, float fx, float fy) {
    StabTrackerRecord* r = stabTracker(e, t);
    if (!r) return;
    // Keyed values and the current value are scaled in separate steps, so a channel without keys
    // is scaled too.
    auto scale = [](Channel* c, float k) {
        ChScaleValues(c, 0, k);
        ChSetValue(c, ChGetCurrentValue(c) * k);
    };
    // Box widths and heights both take the x factor, so a square box stays square. From 720 by 486
    // to 720 by 576 the factors are 1 and 1.185: refY 243 becomes 288, but a refHeight of 10 stays
    // 10.
    for (Channel* c : {r->refX, r->trackX, r->shiftX, r->offsetX, r->dx, r->refWidth, r->refHeight,
                       r->trackWidth, r->trackHeight})
        scale(c, fx);
    for (Channel* c : {r->refY, r->trackY, r->shiftY, r->offsetY, r->dy})
        scale(c, fy);
}

void stabScaleToFrame(StabRecord* e) {
    if (!e || e->frameWidth < 1 || e->frameHeight < 1) return;
    const float fx = static_cast<float>(FrameWidth) / static_cast<float>(e->frameWidth);
    const float fy = static_cast<float>(FrameHeight) / static_cast<float>(e->frameHeight);
    for (int t = 0; t < e->trackerCount; ++t)
        stabScaleTracker(e, t, fx, fy);
    // With the new size recorded, a second call finds both factors at 1 and leaves the values as
    // they are.
    e->frameWidth = FrameWidth;
    e->frameHeight = FrameHeight;
}

void stabSaveShiftASCII(StabRecord* e, int t, FILE* f) {
    StabTrackerRecord* r = stabTracker(e, t);
    int first, last;
    if (!r || !ShiftRange(r, &first, &last)) return;
    ChCNumbers numbers;
    for (int k = first; k <= last; ++k) {
        // The file holds the negated shift: 1.234 is written as -1.23, and stabLoadShiftASCII
        // negates it back. A fixed axis is written as 0 whatever its keys hold.
        const double x = r->fixedX ? 0.0 : -static_cast<double>(stabShiftX(e, t, k));
        const double y = r->fixedY ? 0.0 : -static_cast<double>(stabShiftY(e, t, k));
        // Negating a zero shift gives negative zero; adding 0.0 makes it plain zero, which prints
        // as +0.00 and not as -0.00.
        std::fprintf(f, "%5d : %+7.2f, %+7.2f\n", k, x + 0.0, y + 0.0);
    }
}

void stabSaveTrackASCII(StabRecord* e, int t, FILE* f) {
    StabTrackerRecord* r = stabTracker(e, t);
    int first, last;
    if (!r || !ShiftRange(r, &first, &last)) return;
    ChCNumbers numbers;
    for (int k = first; k <= last; ++k)
        std::fprintf(f, "%5d : %+7.2f, %+7.2f\n", k, static_cast<double>(stabTrackedX(e, t, k)),
                     static_cast<double>(stabTrackedY(e, t, k)));
}

namespace {
// Replaces the tracker's shift by what the file gives: the old shift is reset before the first
// line is read, and key decides how the two numbers of a line become shift keys.
template <typename Key>
int LoadText(StabRecord* e, int t, FILE* f, Key key) {
    StabTrackerRecord* r = stabTracker(e, t);
    if (!r || !f) return 0;
    ChCNumbers numbers;
    stabResetShift(e, t);
    int frame, lines = 0;
    float x, y;
    // The blank at the end of the format eats the newline and the next line's leading spaces. A
    // line such as "2 : 2.5" converts two values, not three, and so ends the loop.
    while (std::fscanf(f, "%d : %f, %f ", &frame, &x, &y) == 3) {
        if (!std::isfinite(x) || !std::isfinite(y)) break; // never keyed, never rendered
        key(r, frame, x, y);
        ++lines;
    }
    return lines;
}
} // namespace

int stabLoadShiftASCII(StabRecord* e, int t, FILE* f) {
    return LoadText(e, t, f, [](StabTrackerRecord* r, int frame, float x, float y) {
        ChSetValue(r->shiftX, -x);
        ChKey(r->shiftX, static_cast<float>(frame), 1);
        ChSetValue(r->shiftY, -y);
        ChKey(r->shiftY, static_cast<float>(frame), 1);
    });
}

int stabLoadTrackASCII(StabRecord* e, int t, FILE* f) {
    // stabKeyShift turns a tracked position into a shift from the reference, so the reference must
    // be set before the import: with a reference x of 200, position 198.77 gives shift 1.23.
    return LoadText(e, t, f, [e, t](StabTrackerRecord*, int frame, float x, float y) {
        stabKeyShift(e, t, frame, x, y);
    });
}

namespace {
// Writes what fill writes into memory, then replaces the file whole.
template <typename Fill>
int SaveWhole(const char* path, Fill fill) {
    char* data = nullptr;
    size_t size = 0;
    FILE* m = open_memstream(&data, &size);
    if (!m) return errno ? errno : ENOMEM;
    fill(m);
    // The buffer and its size are final once the stream is closed, so the close comes before the
    // save. The buffer is freed here on both outcomes.
    if (std::fclose(m) != 0) {
        std::free(data);
        return ENOMEM;
    }
    const int err = SaveFileWhole(path, data, size, 0666);
    std::free(data);
    return err;
}
} // namespace

int stabSaveSetupFile(StabRecord* e, const char* path) {
    return SaveWhole(path, [e](FILE* m) { stabSaveASCII(e, m); });
}

int stabLoadSetupFile(StabRecord* e, const char* path) {
    FILE* f = OutsideFileStreamChecked(path, OUTSIDE_LIST_BOUND);
    if (!f) return errno;
    const int ok = stabLoadASCII(e, f);
    std::fclose(f);
    return ok ? 0 : EINVAL;
}

int stabExportText(StabRecord* e, int t, const char* path, int track) {
    // Checked before saving, because the text writers write nothing for a bad tracker and the file
    // on disk would be replaced by an empty one.
    if (!stabTracker(e, t)) return EINVAL;
    return SaveWhole(path, [e, t, track](FILE* m) {
        if (track)
            stabSaveTrackASCII(e, t, m);
        else
            stabSaveShiftASCII(e, t, m);
    });
}

int stabImportText(StabRecord* e, int t, const char* path, int track) {
    if (!stabTracker(e, t)) return EINVAL;
    FILE* f = OutsideFileStreamChecked(path, OUTSIDE_LIST_BOUND);
    if (!f) return errno;
    // The line count is dropped: once the file is open the result is 0, even when the first line
    // ended the reading and no shift was keyed.
    if (track)
        stabLoadTrackASCII(e, t, f);
    else
        stabLoadShiftASCII(e, t, f);
    std::fclose(f);
    return 0;
}
