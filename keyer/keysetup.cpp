// Keyer setup files. Writing: the main file, then the correction and mask companions, each
// through a temporary file renamed into place. Reading: into a scratch record that replaces the
// caller's only when the whole setup was read, so a refused file changes nothing. Numbers are
// written and read in the C locale.
//
// Key colours, histogram levels, matte curves, spill-curve input levels and the comp colour are
// stored as fractions of the depth's limit (independent of the depth); tolerances, softness,
// gain, lift and widths in the units of the depth they were saved at.
#include "keyer/keysetup.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "base/config.h"
#include "base/eval.h"
#include "base/outsidefile.h"
#include "chanedit/editor.h"
#include "channel/channel.h"
#include "channel/channelfile.h"
#include "channel/token.h"
#include "colour/colourindirect.h"
#include "edit/syspage.h"
#include "frame/colordepth.h"
#include "ip/ipinit.h"
#include "keyer/keycurves.h"
#include "keyer/keyrecord.h"
#include "keyer/keystate.h"
#include "keyer/keytext.h"
#include "keyer/keyvalues.h"

// Both strings keep these values until the "Key" configuration command replaces them through
// KeyKeyword.
char KeyDirectory[LIBRARY_PATH_SIZE] = "";
char KeyExtension[32] = "key";
// The frame size given in the setup last read successfully; a refused file leaves both numbers as
// they were.
int KeyStoredWidth = 0, KeyStoredHeight = 0;

namespace {

// Emptied on entry to KeyLoadSetup and filled where that load fails, so after a successful load it
// is an empty string.
char errorText[300];

void Fail(const char* text) {
    std::snprintf(errorText, sizeof errorText, "%s", text);
}

// The suffix goes after the whole path, extension included: "a.key" gives "a.key.Front." followed
// by ColourExtension, and the mask goes to "a.key.Mask".
std::string CorrectionCompanion(const char* path) {
    return std::string(path) + ".Front." + ColourExtension;
}
std::string MaskCompanion(const char* path) {
    return std::string(path) + ".Mask";
}

// The channels stored as fractions of the limit (besides the matte curves).
std::vector<Channel*> FractionChannels(KeyRecord* r) {
    // Nine key colour channels and four histogram levels. WriteBody writes these same channels
    // with mode 2 and the limit as scale, so a channel added here must be written that way too, or
    // Convert multiplies a number that was never divided.
    std::vector<Channel*> v;
    for (KeySpaceChannels* s : {&r->rgb, &r->yuv, &r->hls})
        for (Channel* k : s->key)
            v.push_back(k);
    for (Channel* h : {r->histoMinIn, r->histoMaxIn, r->histoMinOut, r->histoMaxOut})
        v.push_back(h);
    return v;
}

// While a file is read, a value left out of a block is its default: for the channels stored as
// fractions the default must be a fraction too.
void FractionDefaults(KeyRecord* r, bool fractions) {
    // KeyLoadSetup asks for fractions before the body is read; Convert calls again with false at
    // its end, so that a later reset to default gives the depth's limit and not 1.
    const float top = fractions ? 1.0f : (float)ClrGetLmt();
    for (Channel* c : FractionChannels(r))
        ChSetDefaultValue(c, 0);
    // The loop has just set every default to 0, so the two upper histogram levels have to come
    // after it.
    ChSetDefaultValue(r->histoMaxIn, top);
    ChSetDefaultValue(r->histoMaxOut, top);
}

// Each name written here must be spelt as in kWords, since ReadBody finds its way by those words.
// The order is free for the plain fields, but "End" must follow "MatteCurves", because the reader
// does not accept it earlier.
void WriteBody(FILE* f, KeyRecord* r) {
    const int lmt = ClrGetLmt();
    ChPutIntToken(f, "KeyRange", r->keyRange);
    ChPutBooleanToken(f, "KeyInFilter", r->keyInFilter);
    ChPutBooleanToken(f, "MatteFilter", r->matteFilter);
    ChPutBooleanToken(f, "MaskFilter", r->maskFilter);
    ChPutIntToken(f, "FrontSlip", r->frontSlip);
    ChPutIntToken(f, "BackSlip", r->backSlip);
    ChPutIntToken(f, "KeyInSlip", r->keyInSlip);
    ChPutIntToken(f, "Punch", r->punch);
    ChPutBooleanToken(f, "CropOn", r->cropOn);
    ChPutIntToken(f, "CropX1", r->cropX1);
    ChPutIntToken(f, "CropY1", r->cropY1);
    ChPutIntToken(f, "CropX2", r->cropX2);
    ChPutIntToken(f, "CropY2", r->cropY2);
    ChPutIntToken(f, "DisplayMode", r->displayMode);
    // The cast to float comes before the division by the integer limit; without it every level
    // below the limit would be written as 0.
    std::fprintf(f, "%s %f %f %f %f\n", "CompColor", (double)((float)r->compColor[0] / lmt),
                 (double)((float)r->compColor[1] / lmt), (double)((float)r->compColor[2] / lmt),
                 (double)((float)r->compColor[3] / lmt));
    const char* spaces[3] = {"RGB", "YUV", "HLS"};
    const char* letters[3][3] = {{"R", "G", "B"}, {"Y", "U", "V"}, {"H", "L", "S"}};
    for (int s = 0; s < 3; s++) {
        const KeySpaceFlags* fl = KeyFlags(r, s);
        // The names are put together from space and letter, as in "RGBKeySet" or "HLSHFlag", and
        // have to match the literal entries of kWords.
        ChPutBooleanToken(f, (std::string(spaces[s]) + "KeySet").c_str(), fl->keySet);
        for (int l = 0; l < 3; l++)
            ChPutBooleanToken(f, (std::string(spaces[s]) + letters[s][l] + "Flag").c_str(),
                              fl->flag[l]);
    }
    ChPutIntToken(f, "CHANChannel", r->chanChannel);
    ChPutBooleanToken(f, "CHANMore", r->chanMore);
    ChPutBooleanToken(f, "ShrinkOn", r->shrinkOn);
    ChPutBooleanToken(f, "ErodeOn", r->erodeOn);
    ChPutBooleanToken(f, "InvertOn", r->invertOn);
    ChPutBooleanToken(f, "CCFrontOn", r->ccFrontOn);
    ChPutBooleanToken(f, "CurvesOn", r->curvesOn);
    // The spill curve block has no keyword of its own: the reader expects it directly after the
    // "CurvesOn" flag, so nothing may be written between the two.
    Channel* adjust = r->suppCurves[KEY_ADJUST];
    ChUpdateSlopes(adjust);
    // Input levels are divided by the limit plus one, 256 for a limit of 255, and Convert
    // multiplies by the same number. The matte curves below use the limit itself.
    ChScaleSaveGroupAscii(f, adjust, adjust, 5, (float)(lmt + 1));
    ChPutString(f, "ChannelEnd");
    ChPutIntToken(f, "CurvesSupp", r->curvesSupp);
    ChPutBooleanToken(f, "MaskOn", r->maskOn);
    ChPutIntToken(f, "MaskMode", r->maskMode);
    // The reader compares this size with its own frame size to scale widths, crop and mask shape
    // when SystemScaleSetups is on.
    ChPutIntToken(f, "FrameWidth", IP_FrameWidth);
    ChPutIntToken(f, "FrameHeight", IP_FrameHeight);
    ChPutString(f, "Animation");
    Channel* root = r->keyerRoot;
    ChUpdateSlopes(root);
    auto one = [&](Channel* c, int mode, float scale) {
        ChScaleOneAsciiName(f, c, root, mode, scale);
    };
    // Writes the direct children of the group; it does not go down to their children.
    auto group = [&](Channel* g, int mode, float scale) {
        for (Channel* c = g->child; c; c = c->brother)
            one(c, mode, scale);
    };
    group(r->setupGroup, 7, 1);
    // The key colours go out as fractions, while the channels in the letter groups keep the
    // numbers of the present depth with a scale of 1.
    for (KeySpaceChannels* s : {&r->rgb, &r->yuv, &r->hls}) {
        for (Channel* k : s->key)
            one(k, 2, (float)lmt);
        for (Channel* g : s->letterGroup)
            group(g, 7, 1);
    }
    one(r->chanSoftness, 7, 1);
    for (Channel* c : {r->gain, r->lift, r->erodeWidth, r->shrinkWidth})
        one(c, 7, 1);
    for (Channel* c : {r->histoMinIn, r->histoMaxIn, r->histoMinOut, r->histoMaxOut})
        one(c, 2, (float)lmt);
    one(r->matteBlurWidth, 7, 1);
    one(r->matteBlurHeight, 7, 1);
    group(r->keyMaskGroup, 7, 1);
    ChPutString(f, "ChannelEnd");
    ChPutString(f, "MatteCurves");
    Channel* matte = r->matteCurves[KEY_MATTE_CURVES];
    ChUpdateSlopes(matte);
    ChScaleSaveGroupAscii(f, matte, matte, 6, (float)lmt);
    ChPutString(f, "ChannelEnd");
    ChPutString(f, "End");
}

// The order carries meaning. A value is the index of its word in kWords, the words up to
// W_MASKMODE take a whole number, and those from there up to W_MASKFILTER take a flag. A new word
// must go into the right stretch here, at the same place in kWords, and into IntField if it fills
// a field.
enum {
    W_KEYRANGE,
    W_FRONTSLIP,
    W_BACKSLIP,
    W_KEYINSLIP,
    W_PUNCH,
    W_CROPX1,
    W_CROPY1,
    W_CROPX2,
    W_CROPY2,
    W_DISPLAYMODE,
    W_CHANCHANNEL,
    W_CURVESSUPP,
    W_MASKMODE,
    W_KEYINFILTER,
    W_CROPON,
    W_RGBKEYSET,
    W_RGBR,
    W_RGBG,
    W_RGBB,
    W_YUVKEYSET,
    W_YUVY,
    W_YUVU,
    W_YUVV,
    W_HLSKEYSET,
    W_HLSH,
    W_HLSL,
    W_HLSS,
    W_CHANMORE,
    W_SHRINKON,
    W_ERODEON,
    W_INVERTON,
    W_CCFRONTON,
    W_MASKON,
    W_MATTEFILTER,
    W_MASKFILTER,
    W_COMPCOLOR,
    W_FRAMES,
    W_CURVESON,
    W_ANIMATION,
    W_MATTECURVES,
    W_FRAMEWIDTH,
    W_FRAMEHEIGHT,
    W_CHANNELEND,
    W_END,
};
const char* const kWords[] = {
    "KeyRange",   "FrontSlip",   "BackSlip",  "KeyInSlip",   "Punch",       "CropX1",
    "CropY1",     "CropX2",      "CropY2",    "DisplayMode", "CHANChannel", "CurvesSupp",
    "MaskMode",   "KeyInFilter", "CropOn",    "RGBKeySet",   "RGBRFlag",    "RGBGFlag",
    "RGBBFlag",   "YUVKeySet",   "YUVYFlag",  "YUVUFlag",    "YUVVFlag",    "HLSKeySet",
    "HLSHFlag",   "HLSLFlag",    "HLSSFlag",  "CHANMore",    "ShrinkOn",    "ErodeOn",
    "InvertOn",   "CCFrontOn",   "MaskOn",    "MatteFilter", "MaskFilter",  "CompColor",
    "Frames",     "CurvesOn",    "Animation", "MatteCurves", "FrameWidth",  "FrameHeight",
    "ChannelEnd", "End",         nullptr};
// The 45 entries are 44 words and the closing null. The check catches a missing word, but not two
// words in the wrong order.
static_assert(sizeof kWords / sizeof kWords[0] == 45, "44 keywords");

// Flags are stored as int32_t as well, so one function serves both kinds. ReadBody writes through
// the result without testing it, so every word in the whole-number and flag stretches that reaches
// it needs a case here.
int32_t* IntField(KeyRecord* r, int w) {
    switch (w) {
    case W_KEYRANGE:
        return &r->keyRange;
    case W_FRONTSLIP:
        return &r->frontSlip;
    case W_BACKSLIP:
        return &r->backSlip;
    case W_KEYINSLIP:
        return &r->keyInSlip;
    case W_PUNCH:
        return &r->punch;
    case W_CROPX1:
        return &r->cropX1;
    case W_CROPY1:
        return &r->cropY1;
    case W_CROPX2:
        return &r->cropX2;
    case W_CROPY2:
        return &r->cropY2;
    case W_DISPLAYMODE:
        return &r->displayMode;
    case W_CHANCHANNEL:
        return &r->chanChannel;
    case W_CURVESSUPP:
        return &r->curvesSupp;
    case W_MASKMODE:
        return &r->maskMode;
    case W_KEYINFILTER:
        return &r->keyInFilter;
    case W_CROPON:
        return &r->cropOn;
    case W_RGBKEYSET:
        return &r->rgbFlags.keySet;
    case W_RGBR:
        return &r->rgbFlags.flag[0];
    case W_RGBG:
        return &r->rgbFlags.flag[1];
    case W_RGBB:
        return &r->rgbFlags.flag[2];
    case W_YUVKEYSET:
        return &r->yuvFlags.keySet;
    case W_YUVY:
        return &r->yuvFlags.flag[0];
    case W_YUVU:
        return &r->yuvFlags.flag[1];
    case W_YUVV:
        return &r->yuvFlags.flag[2];
    case W_HLSKEYSET:
        return &r->hlsFlags.keySet;
    case W_HLSH:
        return &r->hlsFlags.flag[0];
    case W_HLSL:
        return &r->hlsFlags.flag[1];
    case W_HLSS:
        return &r->hlsFlags.flag[2];
    case W_CHANMORE:
        return &r->chanMore;
    case W_SHRINKON:
        return &r->shrinkOn;
    case W_ERODEON:
        return &r->erodeOn;
    case W_INVERTON:
        return &r->invertOn;
    case W_CCFRONTON:
        return &r->ccFrontOn;
    case W_MASKON:
        return &r->maskOn;
    case W_MATTEFILTER:
        return &r->matteFilter;
    case W_MASKFILTER:
        return &r->maskFilter;
    }
    return nullptr;
}

// The enumerations a file may hold, so no later step meets a method or mode it does not know.
bool InRange(int w, int v) {
    switch (w) {
    case W_KEYRANGE:
        return v >= 0 && v <= 3;
    case W_DISPLAYMODE:
        return v >= 0 && v <= 6;
    case W_CHANCHANNEL:
        return v >= 0 && v <= 2;
    case W_CURVESSUPP:
        return v == 0 || v == 1;
    case W_PUNCH:
        return v == 0 || v == 1;
    case W_MASKMODE:
        return v >= 0 && v <= 3;
    case W_FRONTSLIP:
    case W_BACKSLIP:
    case W_KEYINSLIP:
        return v >= -10000 && v <= 10000;
    }
    // Crop corners pass with any value, and so do the frame sizes, which ReadBody checks itself.
    return true;
}

// ChTokenParseFile hands each keyword's index to the handler, which reads the values that follow.
// The handler answers 0 to go on, 1 when the setup is complete and -1 after noting an error.
// Fields whose word does not occur in the file keep what the scratch record held before.
bool ReadBody(FILE* f, KeyRecord* r, int* storedW, int* storedH) {
    bool matteSeen = false;
    char word[64];
    auto handler = [&](FILE* s, int w) -> int {
        if (w <= W_MASKMODE || w == W_FRAMES || w == W_FRAMEWIDTH || w == W_FRAMEHEIGHT) {
            int v;
            if (!ChGetString(s, word) || !KeyParseInt(word, &v))
                return ChTokenFail(s, "a whole number expected after \"%s\"", kWords[w]), -1;
            if (!InRange(w, v))
                return ChTokenFail(s, "\"%s\" %d is out of range", kWords[w], v), -1;
            // "Frames" is accepted, and its number must parse, but the number is dropped.
            if (w == W_FRAMES) return 0;
            if (w == W_FRAMEWIDTH || w == W_FRAMEHEIGHT) {
                // Zero is let through on purpose of the later step: ScaleToFrame takes it as no
                // known size and scales nothing.
                if (v < 0 || v > 32767) return ChTokenFail(s, "bad frame size %d", v), -1;
                *(w == W_FRAMEWIDTH ? storedW : storedH) = v;
                return 0;
            }
            *IntField(r, w) = v;
            return 0;
        }
        // The whole-number words have already returned, so this comparison selects the flag
        // stretch. "CurvesOn" lies outside that stretch and is named separately because a curve
        // block follows its flag.
        if (w <= W_MASKFILTER || w == W_CURVESON) {
            // Exactly "yes" sets the flag; any other word, "Yes" or "1" included, clears it
            // without an error.
            if (!ChGetString(s, word)) return ChTokenFail(s, "a flag expected"), -1;
            *(w == W_CURVESON ? &r->curvesOn : IntField(r, w)) = std::strcmp(word, "yes") == 0;
            if (w == W_CURVESON && !ChReadGroupAscii(s, r->suppCurves[KEY_ADJUST]))
                return ChTokenFail(s, "bad spill curve block"), -1;
            return 0;
        }
        switch (w) {
        case W_COMPCOLOR:
            // The numbers are kept as read; Convert turns them into levels once the whole body has
            // been accepted.
            for (float& c : r->compColorRead)
                if (!ChGetString(s, word) || !KeyParseFloat(word, &c))
                    return ChTokenFail(s, "four numbers expected after \"CompColor\""), -1;
            return 0;
        case W_ANIMATION:
            if (!ChReadGroupAscii(s, r->keyerRoot)) return ChTokenFail(s, "bad channel block"), -1;
            return 0;
        case W_MATTECURVES:
            if (!ChReadGroupAscii(s, r->matteCurves[KEY_MATTE_CURVES]))
                return ChTokenFail(s, "bad matte curve block"), -1;
            matteSeen = true;
            return 0;
        // An "End" met before the matte curves is passed over and reading goes on. If the curves
        // never come, the file runs out and the load fails with the message below.
        case W_END:
            return matteSeen ? 1 : 0;
        }
        // "ChannelEnd" arrives here when the parser meets it between blocks, and needs no action.
        return 0;
    };
    if (ChTokenParseFile(f, kWords, handler)) return true;
    if (std::feof(f)) ChTokenFail(f, "the setup ends before \"End\" after \"MatteCurves\"");
    return false;
}

// Scales the values over time but not the times: key frames stay, and slopes, being value per
// frame, take the same factor. With a factor of 0.5 a key of 10 with slope 2 becomes 5 with slope
// 1. Automatic slopes are left out, and keysChanged marks the channel as altered.
void ScaleAboutZero(Channel* c, float s) {
    c->value = ChClipValue(c, c->value * s);
    for (ChannelKeyRecord& k : c->keys) {
        k.value = ChClipValue(c, k.value * s);
        if (!k.rightAutomatic) k.rightSlope *= s;
        if (!k.leftAutomatic) k.leftSlope *= s;
    }
    c->keysChanged = 1;
}

// What was read, converted to the program's depth and frame size.
void Convert(KeyRecord* r, float scale, int storedW, int storedH) {
    const int lmt = ClrGetLmt();
    for (int c = 0; c < 4; c++) {
        // Clamping before the cast keeps a number outside 0 to 1 from overflowing the integer.
        // With a scale of 255, 0.5 gives 127.5 and is rounded to 128.
        const float v = std::clamp(r->compColorRead[c], 0.0f, 1.0f);
        r->compColor[c] = (uint16_t)std::min((int)(v * scale + 0.5f), lmt);
    }
    for (Channel* c : FractionChannels(r)) {
        // Rounding matters because the file holds six digits: level 32 of 255 is stored as
        // 0.125490, which comes back as 31.99995 and would truncate to 31. The result is worked
        // out before ChScaleTruncateValues touches the channel and put in afterwards, so it does
        // not depend on what that call leaves in value.
        const float v = ChClipValue(c, (float)(int)(c->value * scale + 0.5f));
        ChScaleTruncateValues(c, scale);
        c->value = v;
    }
    // A scale equal to the limit means a version 1.2 file, whose input levels are fractions of the
    // limit plus one. Otherwise they are on a 256-level scale, and the factor is 1 when the limit
    // is 255.
    const float factor =
        std::fabs(scale - (float)lmt) < 0.0001f ? (float)(lmt + 1) : (float)(lmt + 1) / 256.0f;
    for (int i = 0; i < 6; i++) {
        Channel* c = r->suppCurves[i];
        // Only the input axis is stretched, so slopes are divided by the factor and key values
        // stay. For a factor of 256, a key at 42 2/3 is stored as 0.166667 and comes back as
        // 42.66675; rounding to sixths restores 42 2/3.
        for (ChannelKeyRecord& k : c->keys) {
            // Keys sit on sixths of a hue level (where the default keys are), so the six digits
            // of the file give back the very curve that was saved.
            k.frame = ChClipFrame(c, std::round(k.frame * factor * 6.0f) / 6.0f);
            k.rightSlope /= factor;
            k.leftSlope /= factor;
        }
        // Clipping and rounding can move keys, so the channel is marked as changed and its keys
        // are put in order again.
        c->keysChanged = 1;
        ChSortKeys(c);
    }
    // Both axes of a matte curve are levels and grow by the same scale, so the slopes stay right
    // without a change.
    for (int i = 0; i < 2; i++) {
        Channel* c = r->matteCurves[i];
        c->value = ChClipValue(c, (float)(int)(c->value * scale + 0.5f));
        for (ChannelKeyRecord& k : c->keys) {
            k.value = ChClipValue(c, (float)(int)(k.value * scale + 0.5f));
            k.frame = ChClipFrame(c, (float)(int)(k.frame * scale + 0.5f));
        }
        c->keysChanged = 1;
        ChSortKeys(c);
    }
    FractionDefaults(r, false);
    (void)storedW, (void)storedH;
}

// Runs after the mask companion has been loaded, so that the mask shape is scaled together with
// the numbers in the record.
void ScaleToFrame(KeyRecord* r, int storedW, int storedH) {
    // A stored size of 0 gives no factor: the setup is taken at its numbers.
    if (!SystemScaleSetups || storedW <= 0 || storedH <= 0) return;
    // A setup saved at a width of 1920 and read at 960 gives 0.5: a blur width of 10 becomes 5.
    // The erode and shrink widths have no vertical partner and follow the horizontal factor.
    const float sx = (float)IP_FrameWidth / (float)storedW;
    const float sy = (float)IP_FrameHeight / (float)storedH;
    ScaleAboutZero(r->erodeWidth, sx);
    ScaleAboutZero(r->shrinkWidth, sx);
    ScaleAboutZero(r->keyInBlurWidth, sx);
    ScaleAboutZero(r->keyInBlurHeight, sy);
    ScaleAboutZero(r->matteBlurWidth, sx);
    ScaleAboutZero(r->matteBlurHeight, sy);
    ScaleAboutZero(r->maskBlurWidth, sx);
    ScaleAboutZero(r->maskBlurHeight, sy);
    // LassoScaleValues names no lasso and works on the current one, so the mask must be selected
    // first. KeyLoadSetup puts CL back.
    LassoSet(r->maskLasso);
    LassoScaleValues(sx, sy);
    // The cast drops the fraction: a corner at 301 with a factor of 0.5 lands on 150.
    r->cropX1 = (int32_t)((float)r->cropX1 * sx);
    r->cropX2 = (int32_t)((float)r->cropX2 * sx);
    r->cropY1 = (int32_t)((float)r->cropY1 * sy);
    r->cropY2 = (int32_t)((float)r->cropY2 * sy);
}

// Every number the channels hold is finite (the token reader refuses the others; this keeps a
// damaged tree from reaching the tables).
bool Finite(Channel* root) {
    // Visits the root and everything below it, and stops at the first number that fails.
    for (Channel* c = root; c; c = ChGetNext(root, c, nullptr)) {
        if (!std::isfinite(c->value)) return false;
        for (const ChannelKeyRecord& k : c->keys)
            if (!std::isfinite(k.frame) || !std::isfinite(k.value) || !std::isfinite(k.leftSlope) ||
                !std::isfinite(k.rightSlope))
                return false;
    }
    return true;
}

} // namespace

// Returns 1 when the main file and both companions were written. A companion that fails gives 0
// although the main file has already been replaced, and libraryName then keeps its old name.
int KeySaveSetup(KeyRecord* r, const char* path) {
    if (!r || !path || !path[0] || std::strlen(path) >= KEY_NAME_SIZE) return 0;
    KeyBusy busy;
    // Lives until the function returns, so the companions are written under it as well.
    ChCNumbers c;
    // The indent settings are shared with other writers: they are zeroed for this file and put
    // back before the result is tested, so a failed write restores them too.
    const int level = ChGetIndentLevel(), offset = ChGetIndentOffset();
    ChSetIndentLevel(0);
    ChSetIndentOffset(0);
    const int ok = KeyWriteReplacing(path, [&](FILE* f) {
        // KeyLoadSetup chooses the scale of the stored numbers by this version, so a change in how
        // they are stored needs a new number here and a matching case there.
        ChPutFileHeader(f, "KeyFileVersion", "1.2");
        WriteBody(f, r);
        return true;
    });
    ChSetIndentLevel(level);
    ChSetIndentOffset(offset);
    if (!ok) return 0;
    LibrarySetPermissionsQuiet(path);
    if (!ColourIndirectSaveSetup(CorrectionCompanion(path).c_str(), r->frontCorr)) return 0;
    // LassoSave works on the current lasso. The one selected before is restored ahead of the test,
    // so both outcomes leave CL unchanged.
    LassoRecord* before = CL;
    LassoSet(r->maskLasso);
    const std::string mask = MaskCompanion(path);
    const int maskOk = LassoSave(mask.c_str());
    CL = before;
    if (!maskOk) return 0;
    LibrarySetPermissionsQuiet(mask.c_str());
    std::snprintf(r->libraryName, sizeof r->libraryName, "%s", path);
    return 1;
}

// Checks the header, reads the body into the scratch record s, converts it, adds the companions,
// and swaps the contents with the caller's record as the last step. Returns 1 on success; on 0 the
// reason is in KeySetupErrorText.
int KeyLoadSetup(KeyRecord* record, const char* path) {
    errorText[0] = '\0';
    if (!record || !path || !path[0] || std::strlen(path) >= KEY_NAME_SIZE) {
        Fail("no record or no usable path");
        return 0;
    }
    KeyBusy busy;
    FILE* f = OutsideFileStreamChecked(path, OUTSIDE_SETUP_BOUND);
    if (!f) {
        Fail("the setup cannot be opened");
        return 0;
    }
    ChCNumbers locale;
    LassoRecord* lassoBefore = CL;
    // Opening a scratch record disturbs the shared page values, so a copy is taken here and put
    // back both after KeyOpen and at the end.
    const KeyPageValues valuesBefore = KeyValues;
    KeyRecord* s = KeyOpen();
    KeyValues = valuesBefore;
    if (!s) {
        std::fclose(f);
        KeyCurrent = record;
        CL = lassoBefore;
        Fail("out of memory");
        return 0;
    }
    // What KeyClear leaves alone comes from the caller's record.
    s->setMenu = record->setMenu, s->matteMenu = record->matteMenu;
    // These also serve as fallbacks: a file without "KeyRange" or "DisplayMode" leaves the
    // caller's choice in place.
    s->keyRange = record->keyRange, s->displayMode = record->displayMode;
    s->displayProcess = record->displayProcess;
    std::memcpy(s->compColor, record->compColor, sizeof s->compColor);
    std::memcpy(s->compColorRead, record->compColorRead, sizeof s->compColorRead);
    s->updateMode = record->updateMode, s->autoKey = record->autoKey;
    s->curvesSetMenu = record->curvesSetMenu, s->matteCurvesSetMenu = record->matteCurvesSetMenu;
    for (int sp = 0; sp < 3; sp++)
        std::memcpy(KeyFlags(s, sp)->plot, KeyFlags(record, sp)->plot, sizeof(int32_t) * 3);
    std::memcpy(s->suppPlot, record->suppPlot, sizeof s->suppPlot);
    std::memcpy(s->matteCurvesPlot, record->matteCurvesPlot, sizeof s->matteCurvesPlot);
    std::memcpy(s->libraryName, record->libraryName, sizeof s->libraryName);

    bool ok = false;
    float version = 0;
    // Starting from the present frame size makes both factors 1 for a file that gives no size.
    int storedW = IP_FrameWidth, storedH = IP_FrameHeight;
    // Clears any message left by an earlier read, since the text is used below to explain a
    // failure of this one.
    ChTokenClearError();
    ChTokenBegin(f);
    char word[64];
    if (!ChGetString(f, word) || std::strcmp(word, "KeyFileVersion") != 0 ||
        !ChGetString(f, word) || !KeyParseFloat(word, &version)) {
        Fail("not a keyer setup (no \"KeyFileVersion\")");
    } else if (version > 1.2001f) {
        std::snprintf(errorText, sizeof errorText,
                      "setup version %g is newer than this program reads", (double)version);
    } else {
        ChGetLine(f);
        ChGetLine(f);
        const int lmt = ClrGetLmt();
        // A version 1.2 number is a fraction and is multiplied by the limit. Older files are on a
        // scale of 255, so with a limit of 1023 their 255 becomes 1023.
        const float scale = std::fabs(version - 1.2f) > 0.0001f ? (float)lmt / 255.0f : (float)lmt;
        // The defaults must be fractions before the reset, so that a channel the file leaves out
        // starts at 0 or 1 and Convert brings it to 0 or the limit. Left at the limit, it would be
        // multiplied by the limit once more.
        FractionDefaults(s, true);
        for (Channel* c : FractionChannels(s))
            ChResetToDefault(c);
        if (!ReadBody(f, s, &storedW, &storedH)) {
            Fail(ChTokenErrorText()[0] ? ChTokenErrorText() : "the setup cannot be read");
        } else if (!Finite(s->keyerRoot) || !Finite(s->suppCurves[KEY_ADJUST]) ||
                   !Finite(s->matteCurves[KEY_MATTE_CURVES])) {
            Fail("a channel holds a number that is not finite");
        } else {
            // Convert casts channel numbers to int, which is undefined for a NaN or an infinity,
            // so it has to come after the Finite tests.
            Convert(s, scale, storedW, storedH);
            ok = true;
        }
    }
    std::fclose(f);
    if (ok) {
        ColourIndirectLoadSetup(CorrectionCompanion(path).c_str(), s->frontCorr);
        // The calls that follow, from LassoKeyRemoveAll to LassoGetFeather, take no lasso and act
        // on the one selected here.
        LassoSet(s->maskLasso);
        LassoKeyRemoveAll();
        LassoLoad(MaskCompanion(path).c_str());
        // The record keeps its own copies of the mask's interpolation and feather, taken from the
        // lasso just loaded. The width loses its fraction: 2.7 is kept as 2.
        s->maskInterp = LassoGetKeyInterp();
        int on = 0;
        float width = 0;
        LassoGetFeather(&on, &width);
        s->featherOn = on;
        s->featherWidth = (int32_t)width;
        ScaleToFrame(s, storedW, storedH);
        KeyCurrent = s; // the crop lasso reports its box into the record being read
        LassoSet(s->cropLasso);
        // Built after ScaleToFrame, so the box has the corners that fit the present frame.
        const RectF box{(float)s->cropX1, (float)s->cropY1, (float)s->cropX2, (float)s->cropY2};
        LassoSetBox(&box);
        // Exchanges contents, not pointers: the caller's pointer stays valid and now holds the new
        // setup, while s holds the old one for KeyClose to release.
        std::swap(*record, *s);
        KeyMatteCurvesChanged(record);
        KeyStoredWidth = storedW, KeyStoredHeight = storedH;
    }
    // Releases the half-read scratch record after a failure, or the caller's former contents after
    // a success.
    KeyClose(&s);
    KeyCurrent = record;
    CL = lassoBefore;
    // The page values are those from before the load, so the caller has to reload them from the
    // record to show the new setup.
    KeyValues = valuesBefore;
    return ok ? 1 : 0;
}

// The buffer must hold KEY_NAME_SIZE bytes. It is left untouched when either pointer is null.
void KeyGetLibraryName(KeyRecord* record, char* buffer) {
    if (!record || !buffer) return;
    std::snprintf(buffer, KEY_NAME_SIZE, "%s", record->libraryName);
}

// Points at the shared buffer, so the text is valid until the next load overwrites it.
const char* KeySetupErrorText() {
    return errorText;
}

namespace {

// An empty value keeps the present setting. One that does not fit is reported and ignored as a
// whole instead of being cut: the 32 bytes of KeyExtension take up to 31 characters.
void Set(char* destination, size_t size, const char* value, const char* what) {
    if (!value || !value[0]) return;
    if (std::strlen(value) >= size) {
        std::fprintf(stderr, "Key: the %s \"%.40s...\" is too long; ignored.\n", what, value);
        return;
    }
    std::snprintf(destination, size, "%s", value);
}

void KeyKeyword() {
    Set(KeyDirectory, sizeof KeyDirectory, EvalChar[1], "directory");
    Set(KeyExtension, sizeof KeyExtension, EvalChar[2], "extension");
}

// The entry with the empty name ends the table, so new commands go before it.
const FlexCommand kCommands[] = {
    {"Key", 2, 0, KeyKeyword},
    {"", 0, 0, nullptr},
};

} // namespace

int KeyConfig(const char* line) {
    return ConfigParseCommands(line, kCommands);
}
