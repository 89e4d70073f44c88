// Compositing setups: the token file of settings, motion paths and channels with the colour
// corrections of the three inputs as companion files, the older fixed-layout setups with their
// path and channel companions, removal, and scaling to another frame size. A load reads all of
// it into scratch copies and changes the page only when everything was read; a save writes
// everything beside its place first and renames it in only when every write succeeded.
#include "composite/composite.h"
#include "composite/render.h"

#include "base/error.h"
#include "base/library.h"
#include "base/message.h"
#include "base/outsidefile.h"
#include "base/savefile.h"
#include "chanedit/editor.h"
#include "channel/channel.h"
#include "channel/channelfile.h"
#include "channel/path.h"
#include "channel/pathfile.h"
#include "channel/token.h"
#include "colour/colourindirect.h"
#include "colour/corr.h"
#include "display/graphics.h"
#include "edit/syspage.h"
#include "files/libraryproxy.h"
#include "frames/framesinit.h"
#include "menu/menu.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <string>
#include <unistd.h>

namespace {

constexpr int MSG_LOADING = 313, MSG_SAVING = 314;
// ERR_MAGIC and ERR_VERSION are raised by the fixed-layout loader, ERR_INCOMPLETE by both loaders
// once the leading settings were accepted, and ERR_SAVE when a save could not write its files.
constexpr int ERR_MAGIC = 470, ERR_VERSION = 471, ERR_INCOMPLETE = 472, ERR_SAVE = 473;
// Length in bytes of a fixed-layout setup. The fields read from it end at byte 67, yet a file with
// fewer than 148 bytes is refused.
constexpr int OLD_SIZE = 148;

// The position of a word in this table is its K_ number below, so a keyword added or moved here
// must be added or moved in the enum as well. The null entry ends the table for ChTokenParse.
const char* const Keywords[] = {"Module",
                                "Composite",
                                "Program",
                                "Version",
                                "CreationDate",
                                "FrameHeight",
                                "FrameWidth",
                                "FrameAspectRatio",
                                "CurrentFrame",
                                "MaxFrames",
                                "FrontMode",
                                "BackMode",
                                "MatteMode",
                                "FrontLockFrame",
                                "BackLockFrame",
                                "FieldRenderingMode",
                                "CropMode",
                                "BlendMode",
                                "LinetestMode",
                                "GridMode",
                                "ShadowMode",
                                "PlayLockMode",
                                "SafeActionMode",
                                "SafeTitleMode",
                                "QuickResolution",
                                "AntiAliasingLevel",
                                "AntiAliasingSoftness",
                                "TranslationConstraint",
                                "RotationConstraint",
                                "ScalingConstraint",
                                "InvertTranslationConstraint",
                                "InvertRotationConstraint",
                                "InvertScalingConstraint",
                                "ObjectPathMode",
                                "CameraPathMode",
                                "End",
                                nullptr};

// Must stay in the order of Keywords: "Module" is 0, "FrameHeight" 5 and "End" 35. One entry out
// of step would store the values of later keywords in the wrong settings.
enum {
    K_MODULE,
    K_COMPOSITE,
    K_PROGRAM,
    K_VERSION,
    K_DATE,
    K_FRAME_HEIGHT,
    K_FRAME_WIDTH,
    K_ASPECT,
    K_CURRENT,
    K_MAX,
    K_FRONT,
    K_BACK,
    K_MATTE,
    K_FRONT_LOCK,
    K_BACK_LOCK,
    K_FIELD,
    K_CROP,
    K_BLEND,
    K_LINETEST,
    K_GRID,
    K_SHADOW,
    K_PLAYLOCK,
    K_SAFE_ACTION,
    K_SAFE_TITLE,
    K_QUICK,
    K_AA,
    K_SOFTNESS,
    K_TRANSLATION,
    K_ROTATION,
    K_SCALING,
    K_INV_TRANSLATION,
    K_INV_ROTATION,
    K_INV_SCALING,
    K_OBJECT_PATH,
    K_CAMERA_PATH,
    K_END,
};

// Indexed by input: 0 front, 1 back, 2 matte. ReadCompanions and CompCorrection use the same
// order.
const char* const CompanionLetter[3] = {".f.", ".b.", ".m."};

std::string SetupPath(const char* name) {
    char p[LIBRARY_PATH_SIZE];
    LibraryMakePath(CompDirectory, CompExtension, name, p);
    return p;
}

// The suffix is appended to the whole setup path, extension included, so input 1 gives the path
// followed by ".b." and the colour extension. Saving, loading and removal build the name here and
// so agree on it.
std::string Companion(const std::string& path, int input) {
    return path + CompanionLetter[input] + ColourExtension;
}

// ---- Writing ----------------------------------------------------------------------------------

void Yes(FILE* f, const char* keyword, int flag) {
    // A flag is stored as a word, not a number, so its exact value is lost: a flag of 2 is written
    // as "yes" and ReadYes brings it back as 1.
    ChPutStringToken(f, keyword, flag ? "yes" : "no");
}

// Writes the block that ReadHeader takes back. "Module Composite" has to come first and "End"
// last, since the reader refuses a block without them; the lines between may come in another order
// because they are found by keyword.
void WriteHeader(FILE* f) {
    ChSetIndentLevel(0);
    ChSetIndentOffset(0);
    ChPutStringToken(f, "Module", "Composite");
    ChPutStringToken(f, "Program", "zinth");
    ChPutStringToken(f, "Version", "4.4.1I");
    const time_t now = time(nullptr);
    char date[64];
    ctime_r(&now, date);
    ChIOIndent(f);
    // The text from ctime_r already ends in a newline, so this leaves a blank line behind it. The
    // reader passes over the words of the date one by one, as none of them is a keyword.
    std::fprintf(f, "CreationDate %s\n", date);
    // The height keyword carries the width and the width keyword the height, as setups always
    // have.
    ChPutIntToken(f, "FrameHeight", FrameWidth);
    ChPutIntToken(f, "FrameWidth", FrameHeight);
    ChIOIndent(f);
    std::fprintf(f, "FrameAspectRatio %g\n", double(GraphicsScreenAspectRatio));
    std::fputc('\n', f);
    ChSetIndentLevel(1);
    const CompSettings& s = Comp;
    ChPutIntToken(f, "CurrentFrame", s.frame.value);
    ChPutIntToken(f, "MaxFrames", s.frames.value);
    ChPutIntToken(f, "FrontMode", s.frontMode);
    ChPutIntToken(f, "BackMode", s.backMode);
    ChPutIntToken(f, "MatteMode", s.matteMode);
    ChPutIntToken(f, "FrontLockFrame", s.frontLock);
    ChPutIntToken(f, "BackLockFrame", s.backLock);
    Yes(f, "FieldRenderingMode", s.fieldMode);
    ChPutIntToken(f, "CropMode", s.edgeMode);
    ChPutIntToken(f, "BlendMode", s.blendingMode);
    Yes(f, "GridMode", s.grid);
    Yes(f, "ShadowMode", s.shadow);
    Yes(f, "PlayLockMode", s.playLock);
    Yes(f, "SafeActionMode", s.safeActionMode);
    Yes(f, "SafeTitleMode", s.safeTitleMode);
    ChPutIntToken(f, "QuickResolution", s.quickResolution.value);
    ChPutIntToken(f, "AntiAliasingLevel", s.aaLevel.value);
    ChPutIntToken(f, "AntiAliasingSoftness", s.softnessLevel.value);
    Yes(f, "TranslationConstraint", s.translationMode);
    Yes(f, "RotationConstraint", s.rotationMode);
    Yes(f, "ScalingConstraint", s.scalingMode);
    Yes(f, "InvertTranslationConstraint", s.translationModeInvert);
    Yes(f, "InvertRotationConstraint", s.rotationModeInvert);
    Yes(f, "InvertScalingConstraint", s.scalingModeInvert);
    Yes(f, "ObjectPathMode", s.objectPathMode);
    Yes(f, "CameraPathMode", s.cameraPathMode);
    ChSetIndentLevel(0);
    // ReadHeader stops at this word, which leaves the stream at the start of the motion paths for
    // ReadBody.
    std::fputs("End\n", f);
}

// The object path, the camera path and then the channels: ReadBody reads the stream forward in
// this same order, so the two functions must be changed together.
void WriteBody(FILE* f) {
    ChSetIndentLevel(0);
    std::fputs("\n#\n# motion paths\n#\n", f);
    ChPathWriteHeader(f);
    ChPathSaveOneAscii(f, CompObjectPath);
    ChPathSaveOneAscii(f, CompCameraPath);
    std::fputs("\n#\n# animation channels\n#\n", f);
    ChWriteHeader(f);
    ChSaveGroupAscii(f, CompRoot);
    ChSetIndentLevel(0);
}

// ---- Reading ----------------------------------------------------------------------------------

Channel* Twin(Channel* tree, Channel* original) {
    // The full name is taken relative to CompRoot and looked up in the other tree, so it works for
    // a copy of the page's tree. Given CompRoot itself, as CompScaleSetup does, it leads back to
    // the page's own channel.
    char name[CH_FULL_NAME_SIZE];
    ChGetFullName(original, CompRoot, name);
    return ChGetFromFullName(tree, name);
}

// Holds a whole setup while it is being read. The settings start as a copy of the page's, so a
// setting that the file does not mention keeps its present value. The tree, paths and corrections
// belong to this object until Apply copies or takes them.
struct Scratch {
    CompSettings settings = Comp;
    // Stays -1 when the file names no frame size, which CompLoadSetup takes as a reason not to
    // scale.
    int storedWidth = -1, storedHeight = -1;
    Channel* tree = nullptr;
    // Index 0 is the object path and 1 the camera path, the numbering CompSelectedPath also uses.
    ChPathRecord* paths[2] = {nullptr, nullptr};
    CorrRecord* corr[3] = {nullptr, nullptr, nullptr};
    Scratch() {
        // The tree has to exist before the paths, because Twin looks up their speed channels in
        // it.
        tree = ChCopy(CompRoot);
        // The scratch paths are timed by the scratch tree's speed channels, so reading them
        // touches nothing of the page.
        paths[0] = ChPathAllocate("translation", 2, Twin(tree, CompCh.objectSpeed), nullptr);
        paths[1] = ChPathAllocate("camera_pos", 2, Twin(tree, CompCh.cameraSpeed), nullptr);
    }
    ~Scratch() {
        // The paths first: disposing one lets go of the tree's channels that time it.
        for (ChPathRecord*& p : paths)
            ChPathDispose(&p);
        ChDispose(&tree);
        for (CorrRecord*& c : corr)
            CorrDispose(&c);
    }
    // The destructor disposes raw pointers, so a copy would dispose the same tree, paths and
    // corrections a second time.
    Scratch(const Scratch&) = delete;
    Scratch& operator=(const Scratch&) = delete;
};

// Returns whether a word could be read, not what it said. "yes" gives 1 and another word, such as
// "no" or "1", gives 0 without being an error.
int ReadYes(FILE* f, int32_t* flag) {
    char word[CH_WORD_SIZE];
    if (!ChGetString(f, word)) return 0;
    *flag = std::strcmp(word, "yes") == 0;
    return 1;
}

// Reads through a local int, so the setting keeps its old value when no number can be read.
int ReadInt(FILE* f, int32_t* value) {
    int v;
    if (!ChGetInt(f, &v)) return 0;
    *value = v;
    return 1;
}

// The settings block into the scratch settings: 1 when it ended at "End".
int ReadHeader(FILE* f, Scratch* s) {
    char word[CH_WORD_SIZE];
    // These two words tell a token setup from a fixed-layout one. When they are missing the result
    // is 0 and CompLoadSetup tries the older layout.
    if (!ChGetString(f, word) || std::strcmp(word, "Module") != 0) return 0;
    if (!ChGetString(f, word) || std::strcmp(word, "Composite") != 0) return 0;
    CompSettings& c = s->settings;
    // Takes one word at a time rather than keyword and value together. For "Version 4.4.1I" the
    // keyword falls to the default case, and "4.4.1I" is then looked up as a word of its own,
    // matches nothing and is skipped too.
    while (ChGetString(f, word)) {
        const int k = ChTokenParse(Keywords, word);
        int ok = 1;
        int32_t v = 0;
        switch (k) {
        // The two sizes are crossed here just as WriteHeader crosses them. A page 1920 wide and
        // 1080 high is saved as "FrameHeight 1920" and "FrameWidth 1080", which comes back as
        // storedWidth 1920 and storedHeight 1080. Uncrossing one side alone would scale setups by
        // the wrong factors.
        case K_FRAME_HEIGHT:
            ok = ReadInt(f, &v), s->storedWidth = v;
            break;
        case K_FRAME_WIDTH:
            ok = ReadInt(f, &v), s->storedHeight = v;
            break;
        case K_CURRENT:
            ok = ReadInt(f, &c.frame.value);
            break;
        case K_MAX:
            ok = ReadInt(f, &c.frames.value);
            break;
        case K_FRONT:
            ok = ReadInt(f, &c.frontMode);
            break;
        case K_BACK:
            ok = ReadInt(f, &c.backMode);
            break;
        case K_MATTE:
            ok = ReadInt(f, &c.matteMode);
            break;
        case K_FRONT_LOCK:
            ok = ReadInt(f, &c.frontLock);
            break;
        case K_BACK_LOCK:
            ok = ReadInt(f, &c.backLock);
            break;
        case K_FIELD:
            ok = ReadYes(f, &c.fieldMode);
            break;
        case K_CROP:
            ok = ReadInt(f, &c.edgeMode);
            break;
        case K_BLEND:
            ok = ReadInt(f, &c.blendingMode);
            break;
        case K_GRID:
            ok = ReadYes(f, &c.grid);
            break;
        case K_SHADOW:
            ok = ReadYes(f, &c.shadow);
            break;
        case K_PLAYLOCK:
            ok = ReadYes(f, &c.playLock);
            break;
        case K_SAFE_ACTION:
            ok = ReadYes(f, &c.safeActionMode);
            break;
        case K_SAFE_TITLE:
            ok = ReadYes(f, &c.safeTitleMode);
            break;
        case K_QUICK:
            ok = ReadInt(f, &c.quickResolution.value);
            break;
        case K_AA:
            ok = ReadInt(f, &c.aaLevel.value);
            break;
        case K_SOFTNESS:
            ok = ReadInt(f, &c.softnessLevel.value);
            break;
        case K_TRANSLATION:
            ok = ReadYes(f, &c.translationMode);
            break;
        case K_ROTATION:
            ok = ReadYes(f, &c.rotationMode);
            break;
        case K_SCALING:
            ok = ReadYes(f, &c.scalingMode);
            break;
        case K_INV_TRANSLATION:
            ok = ReadYes(f, &c.translationModeInvert);
            break;
        case K_INV_ROTATION:
            ok = ReadYes(f, &c.rotationModeInvert);
            break;
        case K_INV_SCALING:
            ok = ReadYes(f, &c.scalingModeInvert);
            break;
        case K_OBJECT_PATH:
            ok = ReadYes(f, &c.objectPathMode);
            break;
        case K_CAMERA_PATH:
            ok = ReadYes(f, &c.cameraPathMode);
            break;
        case K_END:
            return 1;
        default: // words of no keyword, and keywords whose value is ignored, are skipped
            break;
        }
        if (!ok) return 0;
    }
    // The words ran out before "End", so the block is cut short and counts as unread even if its
    // settings were good.
    return 0;
}

// Skips the comment lines before a block's version line and reads that line.
int Version(FILE* f, const char* keyword) {
    char word[CH_WORD_SIZE];
    while (ChGetString(f, word))
        if (std::strcmp(word, keyword) == 0) {
            // The number has to be there but its value is not compared with anything; ChGetLine
            // then drops the rest of the line so that reading goes on at the next one.
            float version = 0;
            if (!ChGetFloat(f, &version)) return 0;
            ChGetLine(f);
            return 1;
        }
    return 0;
}

int ReadBody(FILE* f, Scratch* s) {
    // The scratch tree began as a copy of the page's channels, so it is reset before the file's
    // channels are read into it.
    ChReset(s->tree);
    if (!Version(f, "ChannelPathFileVersion")) return 0;
    if (!ChPathReadOneAscii(f, s->paths[0]) || !ChPathReadOneAscii(f, s->paths[1])) return 0;
    if (!Version(f, "ChannelFileVersion")) return 0;
    return ChReadGroupAscii(f, s->tree);
}

// The correction companions that can be read; 0 when one exists but is not a sound setup.
int ReadCompanions(const std::string& path, Scratch* s) {
    static const char* const names[3] = {"CompositorFront", "CompositorBack", "CompositorMatte"};
    for (int i = 0; i < 3; ++i) {
        const std::string c = Companion(path, i);
        // A companion that is absent or unreadable leaves its entry null, and Apply then leaves
        // that input without a correction. This is the normal case for a setup saved without one.
        if (access(c.c_str(), R_OK) != 0) continue;
        // Stored in the scratch before loading, so the scratch already owns the record if the load
        // fails.
        s->corr[i] = CorrAllocate(names[i]);
        if (!ColourIndirectLoadSetup(c.c_str(), s->corr[i])) return 0;
    }
    return 1;
}

// Horizontal channels take fx and vertical ones fy, on whichever tree is passed. Channels outside
// the two lists keep their values, so a new channel measured in frame units has to be added to one
// of them.
void ScaleTree(Channel* tree, ChPathRecord* paths[2], float fx, float fy) {
    const CompChannelSet& c = CompCh;
    for (Channel* ch : {c.cameraX, c.objectX, c.offsetX, c.shearX, c.shadowX, c.shadowShearX,
                        c.cropLeft, c.cropRight, c.tracker1X, c.tracker2X})
        ChScaleValues(Twin(tree, ch), 0, fx);
    for (Channel* ch : {c.cameraY, c.objectY, c.offsetY, c.shearY, c.shadowY, c.shadowShearY,
                        c.cropBottom, c.cropTop, c.tracker1Y, c.tracker2Y})
        ChScaleValues(Twin(tree, ch), 0, fy);
    // The third factor is 1, so scaling to another frame size leaves the third component of the
    // path keys as it is.
    const float f[3] = {fx, fy, 1};
    ChPathScale(paths[0], f);
    ChPathScale(paths[1], f);
}

// Everything read goes into the page at once.
void Apply(Scratch* s, bool body) {
    // Clamped while still in the scratch, so the page takes over settings that have already been
    // through the clamp.
    CompClampSettings(&s->settings);
    const int frontLock = s->settings.frontLock, backLock = s->settings.backLock;
    Comp = s->settings;
    Comp.frontLock = frontLock, Comp.backLock = backLock;
    // False for an old setup without a channel companion: the settings and corrections change,
    // while the page's channels and paths stay as they are.
    if (body) {
        // Has to come before the copy, which overwrites the channels the editor is to back up.
        CeBackupChannel(CompEditor);
        ChCopyInnarsNoCB(s->tree, CompRoot);
        // The keys and matrices only: each page path stays timed by the page's own speed
        // channel, not by the scratch tree's, which goes with the scratch.
        Channel* objectTiming = CompObjectPath ? CompObjectPath->timing : nullptr;
        Channel* cameraTiming = CompCameraPath ? CompCameraPath->timing : nullptr;
        ChPathCopyInnards(s->paths[0], CompObjectPath);
        ChPathCopyInnards(s->paths[1], CompCameraPath);
        ChPathSetTimingChannel(CompObjectPath, objectTiming);
        ChPathSetTimingChannel(CompCameraPath, cameraTiming);
        // The selection is set again from CompSelectedPath, so it follows the page and not the
        // scratch paths.
        ChPathSetSelected(CompObjectPath, CompSelectedPath == 0);
        ChPathSetSelected(CompCameraPath, CompSelectedPath == 1);
    }
    // The page's old records go before their places are filled, since the loop below overwrites
    // the pointers.
    CompDisposeCorrections();
    for (int i = 0; i < 3; ++i) {
        *CompCorrection(i) = s->corr[i];
        // Ownership has passed to the page; without this the scratch would dispose a record the
        // page now uses.
        s->corr[i] = nullptr;
    }
    // Cleared before CompSetFrame, so the frame numbers noted under the previous setup do not
    // carry over into the new one.
    CurrentFrontFrame = CurrentBackFrame = CurrentMatteFrame = -1;
    CompSetFrame(float(Comp.frame.value), 1);
    RenderTouchFront(CompositeRender);
    RenderTouchMatte(CompositeRender);
    RenderTouchPolygons(CompositeRender);
    CompInvalidate();
    CompRefresh();
    CompApplyEditMode();
    if (CompEditor) CeCallExposeCallback(CompEditor, 0, 1);
}

// Puts four bytes together with the first as the highest, whatever the byte order of the machine:
// 00 00 01 2C gives 300. The casts come before the shifts because a byte of 80 hex or more,
// shifted by 24 as a plain int, would not fit.
uint32_t Be32(const uint8_t* p) {
    return uint32_t(p[0]) << 24 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 8 | p[3];
}

} // namespace

// Scales the live page in place, without a scratch copy, and does no redrawing of its own.
void CompScaleSetup(float xFactor, float yFactor) {
    ChPathRecord* paths[2] = {CompObjectPath, CompCameraPath};
    ScaleTree(CompRoot, paths, xFactor, yFactor);
}

// ---- Handlers ---------------------------------------------------------------------------------

void CompSaveSetup(const char* name) {
    const std::string path = SetupPath(name);
    if (!LibraryCheckOverwrite(path.c_str())) return;
    MessageDoing(MSG_SAVING, path.c_str());
    char* text = nullptr;
    size_t size = 0;
    // The whole text is built in memory first, so trouble while writing it out leaves the file on
    // disk untouched.
    FILE* f = open_memstream(&text, &size);
    if (!f) ErrorUnix("%s", path.c_str());
    {
        ChCNumbers c;
        WriteHeader(f);
        WriteBody(f);
    }
    // Asked before fclose, after which the stream may no longer be used. The buffer and its size
    // are only dependable once the stream is closed, so the string is made after that, and the
    // buffer is then freed here.
    const bool written = !std::ferror(f);
    std::fclose(f);
    std::string data(text ? text : "", size);
    std::free(text);
    // The companions first, each beside its place; nothing is replaced until all were written.
    std::string fresh[3];
    bool ok = written;
    for (int i = 0; i < 3 && ok; ++i) {
        CorrRecord* corr = *CompCorrection(i);
        if (!corr) continue;
        // The name is noted before the write, so a companion that failed halfway is also removed
        // in the error branch.
        fresh[i] = Companion(path, i) + ".new";
        ok = ColourIndirectSaveSetup(fresh[i].c_str(), corr) != 0;
    }
    // The setup itself is written last, after the new companions are ready beside their places.
    // EIO merely stands for a failure further up; below, the value is tested only for being
    // nonzero.
    const int error =
        ok ? SaveFileWhole(path.c_str(), data.data(), data.size(), LibraryPermissions) : EIO;
    if (error) {
        for (const std::string& s : fresh)
            if (!s.empty()) unlink(s.c_str());
        Error(ERR_SAVE, path.c_str());
    }
    // An input without a correction has its companion removed. One left over from an earlier save
    // under this name would otherwise be loaded with the new setup.
    for (int i = 0; i < 3; ++i) {
        const std::string c = Companion(path, i);
        if (!fresh[i].empty())
            rename(fresh[i].c_str(), c.c_str());
        else
            unlink(c.c_str());
    }
    LibrarySetPermissionsQuiet(path.c_str());
    // The proxy shows what was saved: the last full or final render while the channels still
    // match it, else the current frame rendered now with the final pass (the full render draws
    // only rows and gives way to the pen; the final pass draws either renderer to the end).
    if (GraphicsInitFlag && CompActive && CompBuf.result && !CompResultUpToDate()) {
        RenderTouchTexture(CompositeRender); // as the process does: the textures afresh
        CompRenderFinal(CompBuf.result, 3);
        CompSnapshot();
        MenuReDraw = 1;
    }
    // Outside the block above, so a result that was already up to date is saved as the proxy
    // without rendering again.
    if (CompFullResult && CompBuf.result) LibrarySaveProxy(path.c_str(), CompBuf.result);
}

void CompLoadSetup(const char* name) {
    const std::string path = SetupPath(name);
    MessageDoing(MSG_LOADING, path.c_str());
    FILE* f = ChReadOpenFileAscii(path.c_str());
    if (!f) ErrorUnix("%s", path.c_str());
    // Made after the file was opened and before anything is parsed; the functions below fill this
    // copy and leave the page alone until Apply.
    Scratch s;
    bool header, body = false;
    {
        ChCNumbers c;
        header = ReadHeader(f, &s);
        if (header) body = ReadBody(f, &s);
    }
    ChCloseFileAscii(f);
    // A header that fails for whatever reason goes to the older loader, which opens the file again
    // from its start and uses a scratch of its own, so nothing parsed here is carried over.
    if (!header) {
        CompLoadOldSetup(name);
        return;
    }
    if (!body) Error(ERR_INCOMPLETE, path.c_str());
    if (!ReadCompanions(path, &s)) Error(ERR_INCOMPLETE, path.c_str());
    // The sizes must be above 0 because they are divisors. A setup stored at 960 by 540 and loaded
    // at 1920 by 1080 gets the factors 2 and 2. The scaling is done on the scratch, so the page
    // receives the channels already fitted to its frame.
    if (SystemScaleSetups && s.storedWidth > 0 && s.storedHeight > 0 &&
        (s.storedWidth != FrameWidth || s.storedHeight != FrameHeight))
        ScaleTree(s.tree, s.paths, float(FrameWidth) / float(s.storedWidth),
                  float(FrameHeight) / float(s.storedHeight));
    Apply(&s, true);
}

void CompLoadOldSetup(const char* name) {
    const std::string path = SetupPath(name);
    MessageDoing(MSG_LOADING, path.c_str());
    FILE* f = OutsideFileStreamChecked(path.c_str(), OUTSIDE_SETUP_BOUND);
    if (!f) ErrorUnix("%s", path.c_str());
    uint8_t b[OLD_SIZE];
    const size_t n = std::fread(b, 1, sizeof b, f);
    std::fclose(f);
    // The length is tested first because bytes beyond n were never filled in. The file has to
    // begin with FB F0.
    if (n < 4 || (uint32_t(b[0]) << 8 | b[1]) != 0xFBF0) Error(ERR_MAGIC, path.c_str());
    uint32_t bits = n >= 8 ? Be32(b + 4) : 0;
    float version;
    // The four bytes are the bit pattern of a float, so they are copied over and not converted. 40
    // 60 00 00 gives 3.5, which a float holds exactly, so the plain comparison is enough.
    std::memcpy(&version, &bits, 4);
    if (n < 8 || version != 3.5f) Error(ERR_VERSION, path.c_str());
    // A setup shorter than its layout is not one.
    if (n < OLD_SIZE) Error(ERR_MAGIC, path.c_str());
    Scratch s;
    CompSettings& c = s.settings;
    // Offsets are in bytes and each field is four bytes long. The cast keeps negative values: FF
    // FF FF FF becomes -1.
    auto word = [&](int offset) { return int32_t(Be32(b + offset)); };
    // Settings without a field here, such as the frame locks, the grid and the safe areas, keep
    // the page's present values. No frame size is read either, so this loader does not scale.
    c.frame.value = word(8);
    c.frames.value = word(12);
    c.fieldMode = word(16);
    c.aaLevel.value = word(20);
    c.softnessLevel.value = word(24);
    c.quickResolution.value = word(28);
    c.frontMode = word(32);
    c.backMode = word(36);
    c.matteMode = word(40);
    c.shadow = word(44);
    c.edgeMode = word(48);
    c.playLock = word(52);
    c.blendingMode = word(56);
    c.rotationMode = word(60);
    c.scalingMode = word(64);
    bool body = false;
    float v = 0;
    const std::string channels = path + ".channel", paths = path + ".motionpath";
    // Finding a version in the channel companion decides whether there is a body at all; the
    // number itself is not used. Without one the settings still load. With one, both the paths and
    // the channels must be readable or the load is given up.
    if (ChReadVersionAscii(channels.c_str(), &v)) {
        ChReset(s.tree);
        body = ChPathArrayReadAscii(paths.c_str(), s.paths, 2) &&
               ChReadAscii(channels.c_str(), s.tree);
        if (!body) Error(ERR_INCOMPLETE, path.c_str());
    }
    if (!ReadCompanions(path, &s)) Error(ERR_INCOMPLETE, path.c_str());
    Apply(&s, body);
}

void CompRemoveSetup(const char* name) {
    const std::string path = SetupPath(name);
    // Asked first: a refused removal leaves the companions too.
    LibraryCheckRemove(path.c_str());
    // A setup file that is already gone is accepted, so companions left behind by it are still
    // cleared away below.
    if (unlink(path.c_str()) != 0 && errno != ENOENT) ErrorUnix("%s", path.c_str());
    // Results are not looked at here, since a setup need not have these files: the first two
    // belong to the older layout and the proxy is saved only when there was a full result.
    for (const char* extra : {".channel", ".motionpath", ProxyFileExtension})
        unlink((path + extra).c_str());
    for (int i = 0; i < 3; ++i)
        unlink(Companion(path, i).c_str());
    // Comes after the last unlink, so the scan sees the directory without the removed files. The
    // hook may be unset.
    if (LibraryHooks.scanFiles) LibraryHooks.scanFiles(CompDirectory, CompExtension);
}
