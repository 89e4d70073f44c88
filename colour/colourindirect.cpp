// The indirect interface: processing a buffer with a record, and the correction setup file.
//
// The setup file is token text: "CorrectFileVersion 1.0", "CreationDate", the plain settings
// ("Negative", "Monochrome", "Suppress" as sector names joined by "&", "Range" e h s, "CropOn",
// "CropBox" x1 y1 x2 y2, "InvertMatte", "Rewire" r g b), "FrameWidth", "FrameHeight", then
// "Animation" and the channel blocks relative to the record's root, "ChannelEnd" and "End".
// Histogram values and both axes of the curves are written as fractions of the depth's LMT, so
// a setup saved at 8 bits reads at 12 and back.
#include "colour/colourindirect.h"

#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>

#include "channel/channel.h"
#include "channel/channelfile.h"
#include "channel/token.h"
#include "colour/corrmath.h"
#include "frame/colordepth.h"
#include "ip/ipinit.h"

// The "Colour" configuration line overwrites both buffers and refuses a value that does not fit
// with its terminating null. Until then the directory is empty and the extension is "correct".
char ColourDirectory[LIBRARY_PATH_SIZE] = "";
char ColourExtension[32] = "correct";

namespace {

// Saving and loading share this table, so a name changed here makes setups already saved with the
// old name fail to load. The -1 entry ends it.
const ChMixRecord kSuppressNames[] = {
    {CORR_SUPPRESS_RED, "Red"},     {CORR_SUPPRESS_YELLOW, "Yellow"},
    {CORR_SUPPRESS_GREEN, "Green"}, {CORR_SUPPRESS_CYAN, "Cyan"},
    {CORR_SUPPRESS_BLUE, "Blue"},   {CORR_SUPPRESS_MAGENTA, "Magenta"},
    {-1, "END_OF_TABLE"},
};

// The parser hands the handler a word's position in kWords, so both lists must keep the same
// order: "Rewire" is entry 8 there and K_REWIRE is 8 here.
enum {
    K_VERSION,
    K_NEGATIVE,
    K_MONOCHROME,
    K_SUPPRESS,
    K_RANGE,
    K_CROPON,
    K_CROPBOX,
    K_INVERT,
    K_REWIRE,
    K_WIDTH,
    K_HEIGHT,
    K_ANIMATION,
    K_END,
};
const char* const kWords[] = {
    "CorrectFileVersion", "Negative", "Monochrome", "Suppress",    "Range",     "CropOn", "CropBox",
    "InvertMatte",        "Rewire",   "FrameWidth", "FrameHeight", "Animation", "End",    nullptr};

// Upper limit, itself accepted, for crop coordinates and frame sizes: 65536 passes and 65537 is
// refused.
constexpr int kMaxCoordinate = 1 << 16;

// Histogram channels hold levels and curves levels on both axes: fractions of LMT in the file.
// A block leaves out a value equal to its default, so while a file is read the histogram
// defaults are fractions too.
void FractionDefaults(CorrRecord* r, float lmt) {
    // Entries 1 and 3 of each histogram row default to the top of the scale, entries 0 and 2 to
    // zero. The top is 1 while a file is read and LMT afterwards.
    for (int c = 0; c < 4; c++)
        for (int k = 0; k < 4; k++)
            ChSetDefaultValue(r->hist[c][k], k & 1 ? lmt : 0);
}

// Turns the fractions just read into levels of the current depth, in place. It must run once per
// read, since a second pass would multiply by LMT again.
void ScaleLevels(CorrRecord* r, float factor) {
    for (int c = 0; c < 4; c++) {
        for (int k = 0; k < 4; k++) {
            Channel* h = r->hist[c][k];
            // Histogram levels are whole numbers: with an LMT of 255, 0.5 gives 127.5 and is
            // stored as 128. Curve values below stay unrounded.
            h->value = std::round(h->value * factor);
            for (ChannelKeyRecord& key : h->keys)
                key.value = std::round(key.value * factor);
            h->keysChanged = 1;
        }
        Channel* cv = r->curve[c];
        for (ChannelKeyRecord& key : cv->keys) {
            // A curve key's frame is an input level, not a time, so it scales with the value. The
            // histogram keys above keep their frames, which are real ones.
            key.frame *= factor;
            key.value *= factor;
        }
        cv->keysChanged = 1;
        ChUpdateSlopes(cv);
    }
    // The defaults go back to levels together with the values, or a later comparison with the
    // default would mix the two units.
    FractionDefaults(r, factor);
}

// A value outside its channel's range (NaN included) is refused rather than clipped in silence:
// the file was written by something else or damaged.
bool InRange(const Channel* c) {
    float lo, hi;
    // A channel without a clipping range accepts every value.
    if (!ChGetValueClipping(c, &lo, &hi)) return true;
    auto ok = [&](float v) { return v >= lo && v <= hi; };
    if (!ok(c->value)) return false;
    for (const ChannelKeyRecord& k : c->keys)
        if (!ok(k.value)) return false;
    return true;
}

// Returns the first offending channel so that the error can name it, or null when all those
// checked pass. It expects levels, so it runs after ScaleLevels.
const Channel* OutOfRange(const CorrRecord* r) {
    for (int g = 0; g < 4; g++) {
        for (int p = 0; p < 4; p++)
            for (int c = 0; c < 4; c++)
                if (!InRange(r->tone[g][p][c])) return r->tone[g][p][c];
        if (!InRange(r->saturation[g])) return r->saturation[g];
    }
    for (int c = 0; c < 4; c++)
        for (int k = 0; k < 4; k++)
            if (!InRange(r->hist[c][k])) return r->hist[c][k];
    return nullptr;
}

// The handler returns 0 to go on, 1 when "End" is reached and -1 on failure. A failure can leave r
// partly filled, which is why the caller passes a scratch record.
int ReadBody(FILE* f, CorrRecord* r) {
    bool versioned = false;
    auto handler = [&](FILE* s, int word) -> int {
        int n[4];
        float v[3];
        int flag;
        if (word != K_VERSION && !versioned)
            return ChTokenFail(s, "no \"CorrectFileVersion\" header"), -1;
        switch (word) {
        case K_VERSION: {
            float version;
            if (!ChGetFloat(s, &version)) return -1;
            // Any 1.x version is read, so 1.9 passes while 2.0 is refused.
            if (version >= 2) {
                ChTokenFail(s, "setup version %g is newer than this program reads",
                            (double)version);
                return -1;
            }
            versioned = true;
            ChGetLine(s); // the rest of the line
            return 0;
        }
        case K_NEGATIVE:
        case K_MONOCHROME:
        case K_CROPON:
        case K_INVERT:
            if (!ChGetBoolean(s, &flag)) return ChTokenFail(s, "yes or no expected"), -1;
            (word == K_NEGATIVE     ? r->plain.negative
             : word == K_MONOCHROME ? r->plain.monochrome
             : word == K_CROPON     ? r->plain.cropOn
                                    : r->plain.invertMatte) = flag;
            return 0;
        case K_SUPPRESS:
            r->plain.suppress = 0;
            if (!ChGetFlagsToken(s, nullptr, &r->plain.suppress, kSuppressNames))
                return ChTokenFail(s, "unknown colour in \"Suppress\""), -1;
            return 0;
        case K_RANGE:
            if (!ChGetGenVector(s, 3, v)) return ChTokenFail(s, "three numbers expected"), -1;
            // Written as a negated test so that NaN, for which both comparisons are false, is
            // refused too.
            for (float x : v)
                if (!(x >= 0 && x <= 1))
                    return ChTokenFail(s, "range %g out of 0..1", (double)x), -1;
            r->plain.range = CorrRange{v[0], v[1], v[2]};
            return 0;
        case K_CROPBOX:
            if (!ChGetIntVector(s, 4, n)) return ChTokenFail(s, "four numbers expected"), -1;
            for (int x : n)
                if (x < 0 || x > kMaxCoordinate)
                    return ChTokenFail(s, "crop coordinate %d out of range", x), -1;
            r->plain.cropX1 = n[0], r->plain.cropY1 = n[1], r->plain.cropX2 = n[2],
            r->plain.cropY2 = n[3];
            return 0;
        case K_REWIRE:
            if (!ChGetIntVector(s, 3, n)) return ChTokenFail(s, "three numbers expected"), -1;
            for (int i = 0; i < 3; i++) {
                // Each entry is a component index and is checked on its own, so repeats such as "0
                // 0 0" are accepted.
                if (n[i] < 0 || n[i] > 2)
                    return ChTokenFail(s, "rewire source %d out of 0..2", n[i]), -1;
                r->plain.rewire[i] = n[i];
            }
            return 0;
        case K_WIDTH:
        case K_HEIGHT:
            if (!ChGetInt(s, &n[0]) || n[0] < 0 || n[0] > kMaxCoordinate)
                return ChTokenFail(s, "bad frame size"), -1;
            (word == K_WIDTH ? r->frameWidth : r->frameHeight) = n[0];
            return 0;
        case K_ANIMATION: {
            // The order matters. A top level omitted from the file takes the default 1 and is then
            // scaled to LMT, say 255; with the default still at 255 it would come out as 65025.
            FractionDefaults(r, 1);
            const int ok = ChReadGroupAscii(s, r->root);
            ScaleLevels(r, ClrGetLmt());
            if (!ok) return ChTokenFail(s, "bad channel block"), -1;
            if (const Channel* bad = OutOfRange(r)) {
                char name[CH_FULL_NAME_SIZE];
                ChTokenFail(s, "channel \"%s\" holds a value out of its range",
                            ChGetFullName(bad, r->root, name));
                return -1;
            }
            return 0;
        }
        case K_END:
            return 1;
        }
        return 0;
    };
    if (ChTokenParseFile(f, kWords, handler)) return 1;
    // Running out of input is not a failure the handler sees, so its message is set here.
    if (feof(f)) ChTokenFail(f, "the setup ends before \"End\"");
    return 0;
}

} // namespace

// Source and destination are required; back and matte may be null here and are handed on as they
// are. On 0 the destination has not been touched.
int ColourIndirectProcessBuffer(CorrRecord* record, const void* source, const void* back,
                                const void* matte, void* destination, int frame) {
    if (!record || !source || !destination) return 0;
    CorrApply(CorrTablesAt(record, (float)frame), source, back, matte, destination);
    return 1;
}

int ColourIndirectLoadSetup(const char* path, CorrRecord* record) {
    if (!path || !record) return 0;
    FILE* f = ChReadOpenFileAscii(path);
    if (!f) {
        // A file that cannot be opened leaves no error text, so a caller can tell it from a
        // damaged setup.
        ChTokenClearError();
        return 0;
    }
    CorrRecord* scratch = CorrAllocate(record->name);
    if (!scratch) {
        ChCloseFileAscii(f);
        return 0;
    }
    const int ok = ReadBody(f, scratch);
    ChCloseFileAscii(f);
    // The caller's record changes only after the whole file has been accepted; any failure leaves
    // it as it was.
    if (ok) CorrCopyAll(scratch, record);
    CorrDispose(&scratch);
    return ok;
}

int ColourIndirectSaveSetup(const char* path, CorrRecord* r) {
    if (!path || !r || !path[0]) return 0;
    // The setup is written beside its target and renamed over it at the end, so a failed write
    // leaves an existing setup intact.
    const std::string temp = std::string(path) + ".tmp";
    FILE* f = ChSaveOpenFileAscii(temp.c_str());
    if (!f) return 0;
    ChPutFileHeader(f, "CorrectFileVersion", "1.0");
    ChPutBooleanToken(f, "Negative", r->plain.negative);
    ChPutBooleanToken(f, "Monochrome", r->plain.monochrome);
    ChPutFlagsToken(f, "Suppress", r->plain.suppress, kSuppressNames);
    const float range[3] = {r->plain.range.e, r->plain.range.h, r->plain.range.s};
    ChPutGenVectorToken(f, "Range", 3, range);
    ChPutBooleanToken(f, "CropOn", r->plain.cropOn);
    const int box[4] = {r->plain.cropX1, r->plain.cropY1, r->plain.cropX2, r->plain.cropY2};
    ChPutIntVectorToken(f, "CropBox", 4, box);
    ChPutBooleanToken(f, "InvertMatte", r->plain.invertMatte);
    ChPutIntVectorToken(f, "Rewire", 3, r->plain.rewire);
    // The size written is the program's current frame size, not the one held in the record.
    ChPutIntToken(f, "FrameWidth", IP_FrameWidth);
    ChPutIntToken(f, "FrameHeight", IP_FrameHeight);
    ChPutString(f, "Animation");
    const float lmt = ClrGetLmt();
    ChUpdateSlopes(r->root); // automatic slopes as they are evaluated, so a reload writes the same
    int ok = 1;
    for (Channel* group = r->root->child; group; group = group->brother) {
        // The groups are recognised by name. Under another name their levels would be saved with
        // the plain groups' argument 0, yet ScaleLevels would still multiply them on loading.
        const bool levels = group->name == "Histogram", curves = group->name == "Curves";
        ok &= ChScaleSaveGroupAscii(f, group, r->root, curves ? 6 : levels ? 2 : 0, lmt);
    }
    ChPutString(f, "ChannelEnd");
    ChPutString(f, "End");
    // The stream's error flag must be read before fclose, which ends the stream. fclose itself can
    // fail while flushing the last data, for example on a full disk.
    if (ferror(f)) ok = 0;
    if (fclose(f) != 0) ok = 0;
    if (ok && std::rename(temp.c_str(), path) != 0) ok = 0;
    if (!ok) {
        std::remove(temp.c_str());
        return 0;
    }
    LibrarySetPermissionsQuiet(path);
    return 1;
}

void ColourIndirectResetSetup(CorrRecord* record) {
    CorrReset(record);
}

// The text belongs to the token reader, and a later load can clear or replace it, so fetch it
// straight after the failure.
const char* CorrSetupErrorText() {
    return ChTokenErrorText();
}
