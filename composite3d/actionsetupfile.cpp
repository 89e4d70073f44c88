// The 3D page's setup files. A save builds the whole text in memory and replaces the file whole;
// the companions are written beside a temporary name first and renamed into place only once the
// setup itself is in place, so that a failed save leaves the previous setup and its companions
// as they were. A load changes nothing of the page until the file is open and its header was
// read whole; the settings it reads are kept within their controls' ranges.
#include "composite3d/actionsetupfile.h"
#include "composite3d/action.h"
#include "composite3d/actionattrs.h"
#include "composite3d/actionindirect.h"
#include "composite3d/actionpage.h"
#include "composite3d/layerfile.h"
#include "composite3d/layerprep.h"

#include "base/error.h"
#include "base/message.h"
#include "base/outsidefile.h"
#include "base/savefile.h"
#include "chanedit/editor.h"
#include "channel/channel.h"
#include "channel/channelfile.h"
#include "channel/token.h"
#include "display/graphics.h"
#include "edit/syspage.h"
#include "files/libraryproxy.h"
#include "frames/framesinit.h"
#include "menu/menu.h"
#include "platform/byteorder.h"
#include "scene/coEditor.h"
#include "scene/coEditorCommands.h"
#include "scene/coNode.h"
#include "scene/coNodeIO.h"
#include "scene/coTexture.h"

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

// Setups, raw keys and texts each keep their own last name, so switching the mode does not carry a
// name from one kind of file to another. ActionLibraryOpen chooses which buffer the library
// records use.
char ActionSetupName[LIBRARY_PATH_SIZE] = "Untitled";
char ActionRawKeysName[LIBRARY_PATH_SIZE] = "Untitled";
char ActionTextName[LIBRARY_PATH_SIZE] = "Untitled";
LibraryFileRecord ActionLoadRecord = {ActionSetupName,   LIBRARY_PATH_SIZE, 0,
                                      ActionLoadHandler, ActionDirectory,   ActionExtension};
LibraryFileRecord ActionSaveRecord = {ActionSetupName,   LIBRARY_PATH_SIZE, 0,
                                      ActionSaveHandler, ActionDirectory,   ActionExtension};
LibraryFileRecord ActionRemoveRecord = {ActionSetupName,     LIBRARY_PATH_SIZE, 0,
                                        ActionRemoveHandler, ActionDirectory,   ActionExtension};
// Both stay null until a text page installs its functions; SfSave and SfLoad test them and do
// nothing in text mode while they are null.
void (*ActionTextLoadFile)(const char* path) = nullptr;
void (*ActionTextSaveFile)(const char* path) = nullptr;

namespace {

constexpr int SfMSG_LOADING = 293, SfMSG_SAVING = 294;
// 450 and 451 are the image-file pages' texts: an old setup's magic and version take 465, 466.
constexpr int SfERR_RAW_READ = 432, SfERR_RAW_WRITE = 433, SfERR_OLD_MAGIC = 465,
              SfERR_OLD_VERSION = 466;

// The values are indices into SfHeaderWords: the parser hands over the index of the word found and
// the reader switches on it. A word added or moved here must be added or moved there at the same
// place, or a value lands in another setting. For instance "ZBufferMode" is entry 14 in both.
enum SfWord {
    SfW_MODULE,
    SfW_ACTION,
    SfW_PROGRAM,
    SfW_VERSION,
    SfW_CREATIONDATE,
    SfW_FRAMEHEIGHT,
    SfW_FRAMEWIDTH,
    SfW_FRAMEASPECTRATIO,
    SfW_CURRENTFRAME,
    SfW_MAXFRAMES,
    SfW_FIELDRENDERINGMODE,
    SfW_WIREFRAMEMODE,
    SfW_SHADINGMODE,
    SfW_TEXTUREMODE,
    SfW_ZBUFFERMODE,
    SfW_LINETESTMODE,
    SfW_BLENDMODE,
    SfW_CURRENTCAMERA,
    SfW_GRIDMODE,
    SfW_PLAYLOCKMODE,
    SfW_SAFEACTIONMODE,
    SfW_SAFETITLEMODE,
    SfW_QUICKRESOLUTION,
    SfW_ANTIALIASINGLEVEL,
    SfW_ANTIALIASINGSOFTNESS,
    SfW_MOTIONBLURMODE,
    SfW_MOTIONBLURSHUTTER,
    SfW_MOTIONBLURSAMPLES,
    SfW_END,
};
// The null entry ends the list for the parser. Only the match with SfWord matters here: the writer
// puts the words out in a different order, which the reader accepts because it goes by the word.
const char* const SfHeaderWords[] = {"Module",
                                     "Action",
                                     "Program",
                                     "Version",
                                     "CreationDate",
                                     "FrameHeight",
                                     "FrameWidth",
                                     "FrameAspectRatio",
                                     "CurrentFrame",
                                     "MaxFrames",
                                     "FieldRenderingMode",
                                     "WireframeMode",
                                     "ShadingMode",
                                     "TextureMode",
                                     "ZBufferMode",
                                     "LinetestMode",
                                     "BlendMode",
                                     "CurrentCamera",
                                     "GridMode",
                                     "PlayLockMode",
                                     "SafeActionMode",
                                     "SafeTitleMode",
                                     "QuickResolution",
                                     "AntiAliasingLevel",
                                     "AntiAliasingSoftness",
                                     "MotionBlurMode",
                                     "MotionBlurShutter",
                                     "MotionBlurSamples",
                                     "End",
                                     nullptr};
// The position is the value of the setting, in both directions: 1 is written as "yes", and
// "shadowMix" is read back as 2.
const char* const SfZBufferNames[] = {"no", "yes", "shadowMix"};
constexpr int SfZBUFFER_NAMES = 3;

// ---- Strict value words ------------------------------------------------------------------------

bool SfWord(FILE* f, char (&word)[CH_WORD_SIZE]) {
    return ChGetString(f, word) != 0;
}

// The whole word must be a decimal number that fits 32 bits. "12x" is refused because the
// conversion stops at the x, and a refusal leaves the caller's value as it was.
bool SfReadInt(FILE* f, int32_t* value) {
    char word[CH_WORD_SIZE];
    if (!SfWord(f, word)) return false;
    char* end = nullptr;
    // strtol sets errno on overflow but does not clear it on success, so an ERANGE left by an
    // earlier call would refuse a good number.
    errno = 0;
    const long v = std::strtol(word, &end, 10);
    if (end == word || *end || errno == ERANGE || v < INT32_MIN || v > INT32_MAX) return false;
    *value = int32_t(v);
    return true;
}

bool SfReadFloat(FILE* f, float* value) {
    char word[CH_WORD_SIZE];
    if (!SfWord(f, word)) return false;
    char* end = nullptr;
    // strtof takes the decimal point of the current locale, so a load holds ChCNumbers while the
    // header is read. An overflow such as "1e99" gives infinity and is refused by the isfinite
    // test, as are the words "inf" and "nan".
    const float v = std::strtof(word, &end);
    if (end == word || *end || !std::isfinite(v)) return false;
    *value = v;
    return true;
}

// Exactly "yes" or "no": a number or another spelling fails the read and leaves the value alone.
bool SfReadBool(FILE* f, int32_t* value) {
    char word[CH_WORD_SIZE];
    if (!SfWord(f, word)) return false;
    if (!std::strcmp(word, "yes"))
        *value = 1;
    else if (!std::strcmp(word, "no"))
        *value = 0;
    else
        return false;
    return true;
}

template <typename T>
T SfWithin(T v, T low, T high) {
    // Needs low <= high. A NaN would pass through, since both comparisons are false for it; the
    // values given here were already checked for that or come from integers.
    return v < low ? low : v > high ? high : v;
}

// The ranges of the controls that show the settings.
void SfKeepInRange(ActionSettingsRecord* s) {
    // MaxFrames comes first because it is the upper limit of the next line. With MaxFrames 0 and
    // CurrentFrame 7, the first becomes 1 and then the second 1 as well.
    s->MaxFrames = std::max(s->MaxFrames, 1);
    s->CurrentFrame = SfWithin(s->CurrentFrame, 1, s->MaxFrames);
    s->AntiAliasingLevel = SfWithin(s->AntiAliasingLevel, 0, 6);
    s->QuickResolution = SfWithin(s->QuickResolution, 2, 50);
    s->MotionBlurSamples = SfWithin(s->MotionBlurSamples, 1, 50);
    s->MotionBlurShutter = SfWithin(s->MotionBlurShutter, 0.05f, 5.0f);
    s->AntiAliasingSoftness = SfWithin(s->AntiAliasingSoftness, 0.5f, 1000.0f);
    // This value is also used as an index into SfZBufferNames when the header is written, so its
    // limit follows the table's size.
    s->ZBufferMode = SfWithin(s->ZBufferMode, 0, SfZBUFFER_NAMES - 1);
    s->CurrentCamera = SfWithin(s->CurrentCamera, 0, 4);
}

std::string SfPath(const char* name) {
    char path[LIBRARY_PATH_SIZE];
    LibraryMakePath(ActionDirectory, ActionExtension, name, path);
    return path;
}

std::string SfCompanion(const std::string& path, const char* suffix) {
    return path + suffix;
}

// Every companion name of a setup path: keyers (three files each), corrections, the back's.
std::vector<std::string> SfCompanionNames(const std::string& path) {
    // The order is fixed: the back first, then five names for each layer. ActionSaveAll builds
    // this list for two paths and pairs them index by index, so the order must depend on nothing
    // but the loop.
    std::vector<std::string> names;
    char name[ACTION_COMPANION_NAME_SIZE];
    ActionLayerCompanionName(name, path.c_str(), ActionCompanion::Back, 0);
    names.emplace_back(name);
    // Layers are numbered from 1 in the names; the back above is given 0.
    for (int n = 1; n <= ACTION_MAX_LAYERS; ++n)
        for (ActionCompanion kind :
             {ActionCompanion::Keyer, ActionCompanion::KeyerFront, ActionCompanion::KeyerMask,
              ActionCompanion::Front, ActionCompanion::Matte}) {
            ActionLayerCompanionName(name, path.c_str(), kind, n);
            names.emplace_back(name);
        }
    return names;
}

void SfRemoveCompanions(const std::string& path) {
    ActionLayerRemoveKeyer(path.c_str());
    ActionLayerRemoveCorrect(path.c_str());
}

// The proxy: the result when it is up to date, else a quick render of the view.
void SfSaveProxy(const std::string& path) {
    // A stale result calls for a render, and a render needs both the graphics and an entered page.
    // Without them the setup is saved with no new proxy, which is not an error.
    if (!ActionResultValid) {
        if (!GraphicsInitFlag || !ActionPageEntered) return;
        ActionRender(1, 0, 0, 0);
    }
    if (ActionResultBuffer) LibrarySaveProxy(path.c_str(), ActionResultBuffer);
}

} // namespace

// ---- Header ------------------------------------------------------------------------------------

void ActionSetupWriteHeader(FILE* f) {
    // A reference, not a copy: the values taken from the controls, and the depth mode once
    // limited, stay in the page's own settings after the save.
    ActionSettingsRecord& s = ActionSettings;
    ActionSettingsFromMenu(&s);
    // A mode outside the name table would be written as a name the reader refuses.
    s.ZBufferMode = SfWithin(s.ZBufferMode, 0, SfZBUFFER_NAMES - 1);
    // The offset and level are state kept between calls, so they are set back before the first
    // word is written.
    ChSetIndentOffset(0);
    ChSetIndentLevel(0);
    ChPutStringToken(f, "Module", ACTION_MODULE_WORD);
    ChPutStringToken(f, "Program", ACTION_PROGRAM_WORD);
    ChPutStringToken(f, "Version", ACTION_VERSION_WORD);
    time_t now = time(nullptr);
    // ctime_r needs 26 bytes, and its text holds spaces and ends in a newline. This is why the
    // reader passes over the date as a line and not as one word.
    char date[64];
    ctime_r(&now, date);
    ChPutStringToken(f, "CreationDate", date);
    // Stored files carry the width under "FrameHeight" and the height under "FrameWidth".
    ChPutIntToken(f, "FrameHeight", FrameWidth);
    ChPutIntToken(f, "FrameWidth", FrameHeight);
    ChPutFloatToken(f, "FrameAspectRatio", GraphicsScreenAspectRatio);
    ChPutCR(f);
    ChSetIndentLevel(1);
    ChPutIntToken(f, "CurrentFrame", s.CurrentFrame);
    ChPutIntToken(f, "MaxFrames", s.MaxFrames);
    ChPutBooleanToken(f, "FieldRenderingMode", s.FieldRenderingMode);
    ChPutBooleanToken(f, "ShadingMode", s.ShadingMode);
    ChPutBooleanToken(f, "TextureMode", s.TextureMode);
    ChPutBooleanToken(f, "WireframeMode", s.WireframeMode);
    // The index is within the table only because the mode was limited at the top of this function.
    ChPutStringToken(f, "ZBufferMode", SfZBufferNames[s.ZBufferMode]);
    ChPutBooleanToken(f, "LinetestMode", s.LinetestMode);
    ChPutIntToken(f, "CurrentCamera", s.CurrentCamera);
    ChPutIntToken(f, "GridMode", s.GridMode);
    ChPutBooleanToken(f, "PlayLockMode", s.PlayLockMode);
    ChPutBooleanToken(f, "SafeActionMode", s.SafeActionMode);
    ChPutBooleanToken(f, "SafeTitleMode", s.SafeTitleMode);
    ChPutIntToken(f, "QuickResolution", s.QuickResolution);
    ChPutIntToken(f, "AntiAliasingLevel", s.AntiAliasingLevel);
    ChPutFloatToken(f, "AntiAliasingSoftness", s.AntiAliasingSoftness);
    ChPutBooleanToken(f, "MotionBlurMode", s.MotionBlurMode);
    ChPutFloatToken(f, "MotionBlurShutter", s.MotionBlurShutter);
    ChPutIntToken(f, "MotionBlurSamples", s.MotionBlurSamples);
    ChSetIndentLevel(0);
    // On this word the reader's handler ends the parse with success; the node section follows it
    // in the same file.
    ChPutString(f, "End");
}

// Returns 1 with everything filled in, or 0 with the caller's settings untouched. The size and
// aspect are set to -1 in either case first, and stay so for words the header does not hold.
int ActionSetupReadHeader(FILE* f, ActionSettingsRecord* out, int* width, int* height,
                          float* aspect) {
    *width = *height = -1;
    *aspect = -1;
    char word[CH_WORD_SIZE];
    // The first two words decide whether this is a setup of this format at all. On any other
    // beginning the answer is 0, and ActionLoadAll goes on to try the old binary format.
    if (!SfWord(f, word) || std::strcmp(word, "Module")) return 0;
    if (!SfWord(f, word) || std::strcmp(word, ACTION_MODULE_WORD)) return 0;
    // The words are read into a copy that begins with the caller's values. A setting the file does
    // not mention therefore keeps its present value, and a header that breaks off halfway changes
    // nothing.
    ActionSettingsRecord s = *out;
    // The exception to that: without its word in the file, the line test is off and does not keep
    // its present value.
    s.LinetestMode = 0;
    int w = -1, h = -1;
    float a = -1;
    // The handler answers 0 when a word was dealt with, 1 at "End" and -1 when a value could not
    // be read. It works on the locals s, w, h and a, which are handed out only after the parse
    // succeeded.
    const int done = ChTokenParseFile(f, SfHeaderWords, [&](FILE* file, int k) -> int {
        int32_t i = 0;
        float v = 0;
        switch (k) {
        // The values of these words are read and dropped. They still have to be consumed, or the
        // parser would take the value for the next word.
        case SfW_MODULE:
        case SfW_ACTION:
        case SfW_PROGRAM:
        case SfW_VERSION:
        case SfW_BLENDMODE:
            return SfWord(file, word) ? 0 : -1;
        case SfW_CREATIONDATE:
            ChGetLine(file);
            return 0;
        // The exchange made by the writer is undone here: a 720 by 576 page is stored as
        // "FrameHeight" 720 and "FrameWidth" 576, and 720 goes to w. The comma expression yields
        // the 0 that tells the parser to go on.
        case SfW_FRAMEHEIGHT:
            return SfReadInt(file, &i) ? (w = i, 0) : -1;
        case SfW_FRAMEWIDTH:
            return SfReadInt(file, &i) ? (h = i, 0) : -1;
        case SfW_FRAMEASPECTRATIO:
            return SfReadFloat(file, &v) ? (a = v, 0) : -1;
        case SfW_CURRENTFRAME:
            return SfReadInt(file, &s.CurrentFrame) ? 0 : -1;
        case SfW_MAXFRAMES:
            return SfReadInt(file, &s.MaxFrames) ? 0 : -1;
        case SfW_FIELDRENDERINGMODE:
            return SfReadBool(file, &s.FieldRenderingMode) ? 0 : -1;
        case SfW_WIREFRAMEMODE:
            return SfReadBool(file, &s.WireframeMode) ? 0 : -1;
        case SfW_SHADINGMODE:
            return SfReadBool(file, &s.ShadingMode) ? 0 : -1;
        case SfW_TEXTUREMODE:
            return SfReadBool(file, &s.TextureMode) ? 0 : -1;
        case SfW_ZBUFFERMODE:
            if (!SfWord(file, word)) return -1;
            // A name outside the table fails the read; it is not replaced by a default.
            for (int z = 0; z < SfZBUFFER_NAMES; ++z)
                if (!std::strcmp(word, SfZBufferNames[z])) {
                    s.ZBufferMode = z;
                    return 0;
                }
            return -1;
        case SfW_LINETESTMODE:
            return SfReadBool(file, &s.LinetestMode) ? 0 : -1;
        case SfW_CURRENTCAMERA:
            return SfReadInt(file, &s.CurrentCamera) ? 0 : -1;
        case SfW_GRIDMODE:
            return SfReadInt(file, &s.GridMode) ? 0 : -1;
        case SfW_PLAYLOCKMODE:
            return SfReadBool(file, &s.PlayLockMode) ? 0 : -1;
        case SfW_SAFEACTIONMODE:
            return SfReadBool(file, &s.SafeActionMode) ? 0 : -1;
        case SfW_SAFETITLEMODE:
            return SfReadBool(file, &s.SafeTitleMode) ? 0 : -1;
        case SfW_QUICKRESOLUTION:
            return SfReadInt(file, &s.QuickResolution) ? 0 : -1;
        case SfW_ANTIALIASINGLEVEL:
            return SfReadInt(file, &s.AntiAliasingLevel) ? 0 : -1;
        case SfW_ANTIALIASINGSOFTNESS:
            return SfReadFloat(file, &s.AntiAliasingSoftness) ? 0 : -1;
        case SfW_MOTIONBLURMODE:
            return SfReadBool(file, &s.MotionBlurMode) ? 0 : -1;
        case SfW_MOTIONBLURSHUTTER:
            return SfReadFloat(file, &s.MotionBlurShutter) ? 0 : -1;
        case SfW_MOTIONBLURSAMPLES:
            return SfReadInt(file, &s.MotionBlurSamples) ? 0 : -1;
        case SfW_END:
            return 1;
        default:
            return 0;
        }
    });
    if (!done) return 0;
    // Done after the parse and not word by word, since CurrentFrame is limited by MaxFrames and
    // the file may give the two in either order.
    SfKeepInRange(&s);
    // Indirect tells how the page is being used and has no word in the file, so the caller's value
    // stands.
    s.Indirect = out->Indirect;
    *out = s;
    *width = w, *height = h, *aspect = a;
    return 1;
}

// ---- Save --------------------------------------------------------------------------------------

void ActionSaveAll(const char* name, int confirm) {
    if (!name) return;
    const std::string path = SfPath(name);
    LibraryPrepareSave(ActionDirectory, path.c_str());
    // With confirm at 0 an existing file is replaced without a question. A refusal by the operator
    // leaves before anything has been written.
    if (confirm && !LibraryCheckOverwrite(path.c_str())) return;
    MessageDoing(SfMSG_SAVING, path.c_str());
    if (ActionCalledIndirect && ActionIndirectHeld) ActionSetupSetName(ActionIndirectHeld, name);

    // The whole text first, in memory, in C numbers whatever the locale.
    char* text = nullptr;
    size_t size = 0;
    // The stream sets text and size at a flush or at the close, so neither may be read before
    // that. The buffer belongs to this function and is freed below, after the close.
    FILE* f = open_memstream(&text, &size);
    if (!f) ErrorUnix("%s", path.c_str());
    {
        // The inner block limits the life of this object to the writing itself.
        ChCNumbers numbers;
        ActionSetupWriteHeader(f);
        std::fprintf(f, "\n#\n# node database\n#\n");
        // ActionLoadAll reads one section after the other in a single pass: header, nodes, layers,
        // camera channels. The sections written here have to keep that same order.
        ChSetIndentOffset(0);
        CoNodeSaveHeader(f);
        if (ActionEditor) CoNodeSaveFileOne(f, CoEditorGetRoot(ActionEditor));
        ActionLayerSave(f);
        std::fprintf(f, "\n#\n# camera channels\n#\n");
        ChSetIndentOffset(0);
        ChSetIndentLevel(0);
        ChWriteHeader(f);
        if (ActionEditor) ChSaveGroupAscii(f, CoEditorCameraGetChannel(ActionEditor));
    }
    // ferror catches a write that failed earlier, and fflush one that fails now. Both must be
    // asked before fclose, after which f may not be used.
    const bool written = std::fflush(f) == 0 && !std::ferror(f);
    std::fclose(f);
    // The buffer can still be null when the stream failed, and a string must not be built from a
    // null pointer. Copying and freeing before the test below keeps the error path from leaking
    // it.
    std::string whole(text ? text : "", size);
    std::free(text);
    if (!written) ErrorUnixCode(0, ENOMEM, "%s", path.c_str());

    // Companions beside a temporary name, the setup replaced whole, then the companions renamed
    // into place and those of layers without a keyer or correction any more removed.
    const std::string temp = path + ".saving";
    // Companions left under the temporary name by an interrupted save would otherwise be found
    // below and renamed into place as if they belonged to this one. For "shot.action" that name is
    // "shot.action.saving".
    SfRemoveCompanions(temp);
    try {
        ActionLayerSaveKeyer(temp.c_str());
        ActionLayerSaveCorrect(temp.c_str());
    } catch (const ErrorJump&) {
        // Up to here only files under the temporary name were written, so removing them and
        // passing the error on leaves the previous setup complete.
        SfRemoveCompanions(temp);
        throw;
    }
    // The result is 0 on success, otherwise an error number in the manner of errno, which goes
    // straight into the message.
    if (const int e = SaveFileWhole(path.c_str(), whole.data(), whole.size(), LibraryPermissions)) {
        SfRemoveCompanions(temp);
        ErrorUnixCode(0, e, "%s", path.c_str());
    }
    // Both lists come from the same loop, so entry k is the same companion of the same layer under
    // the two paths.
    const std::vector<std::string> finals = SfCompanionNames(path), temps = SfCompanionNames(temp);
    for (size_t k = 0; k < finals.size(); ++k) {
        // Whether the temporary file exists tells whether the layer still has that part. If it
        // does not, the companion of an earlier save is deleted, because a later load looks
        // companions up by path and would bring back a keyer the layer no longer has.
        if (access(temps[k].c_str(), F_OK) == 0) {
            if (std::rename(temps[k].c_str(), finals[k].c_str()) != 0) {
                // errno is kept first: the removals that follow make system calls of their own and
                // could change it.
                const int e = errno;
                SfRemoveCompanions(temp);
                ErrorUnixCode(0, e, "%s", finals[k].c_str());
            }
        } else {
            unlink(finals[k].c_str());
        }
    }
    // In this format the nodes and the camera are inside the setup. Separate files of these names
    // are read by ActionLoadAllOld alone and are out of date once the setup was saved anew.
    unlink(SfCompanion(path, ".nodes").c_str());
    unlink(SfCompanion(path, ".camera").c_str());
    LibrarySetPermissions(path.c_str());
    SfSaveProxy(path);
}

// ---- Load --------------------------------------------------------------------------------------

void ActionSetupRefresh() {
    CoTextureTouchDefinition();
    // Some graphics cannot do multisampling together with textures. When the loaded setup turns
    // textures on there, multisampling gives way.
    if (GraphicsInitFlag && GraphicsMultiSampleEnable && ActionSettings.TextureMode &&
        !GraphicsMSandTexture()) {
        GraphicsMultiSampleEnable = 0;
        GraphicsMultiSampleState();
    }
    // The nodes are brought up to date before the frame is set and its images are loaded, so that
    // both work on the layers just read.
    ActionLayerUpdateNodes(ActionDatabase(), -1);
    ActionApplyEditorSettings();
    ActionSetFrame(float(ActionFrame.value), 1);
    ActionLoadFrame(ActionFrame.value, 1);
    // Marks the picture as out of date. A save made after this renders again for its proxy and
    // does not store the picture of the setup that was there before.
    ActionResultInvalidate();
    MenuReDraw = 1;
}

namespace {

// Closes the file on every way out, including an error thrown in the middle of a read. Code that
// closes it earlier must set f to null, or it would be closed twice.
struct SfOpenFile {
    FILE* f = nullptr;
    ~SfOpenFile() {
        if (f) std::fclose(f);
    }
};

// What every load does once the file was recognised: an undo copy, the layers' keyers and
// corrections reset, no current channel.
void SfPrepareLoad() {
    // The undo copy has to come first: the steps after it, and then the load itself, replace what
    // it is to keep.
    ActionBackupChannels();
    ActionLayerResetSetup(-1);
    // The current channel may be one of those the load is about to delete, and the editor must not
    // be left pointing at it.
    if (ActionChannelEditor) CeSetCurrentChannel(ActionChannelEditor, nullptr);
}

void SfLoadLayersAtFrame() {
    ActionLoadFrame(ActionFrame.value, 1);
    // The modes go through local integers because ActionLayerSetCurrent takes pointers and may
    // change them for the current layer. What comes back is then stored in the page's values.
    int front = ActionFrontModeValue, matte = ActionMatteModeValue, crop = ActionCropModeValue;
    ActionLayerSetCurrent(ActionLayerGetCurrent(), &front, &matte, &crop);
    ActionFrontModeValue = front, ActionMatteModeValue = matte, ActionCropModeValue = crop;
}

void SfResetCamera() {
    // The camera's distance follows from the frame's height; 576 stands in as long as there is
    // none.
    if (ActionEditor)
        CoEditorCameraReset(ActionEditor, ActionCameraDistance(FrameHeight > 0 ? FrameHeight : 576),
                            40.0f, 1.0f, 10000.0f);
}

} // namespace

int ActionLoadAll(const char* name, int silent) {
    if (!name) return 0;
    // A silent load ignores the mode picked on the page and takes the whole setup, layers
    // included.
    const int mode = silent ? ACTION_SETUP_ALL : ActionSetupMode;
    const std::string path = SfPath(name);
    if (!silent) MessageDoing(SfMSG_LOADING, path.c_str());
    SfOpenFile file;
    file.f = OutsideFileStreamChecked(path.c_str(), OUTSIDE_LIST_BOUND);
    if (!file.f) {
        // Silent callers learn of a missing file from the 0; for the others ErrorUnix raises the
        // error.
        if (silent) return 0;
        ErrorUnix("%s", path.c_str());
    }
    ChCNumbers numbers;
    ChTokenBegin(file.f);
    ActionSettingsRecord s = ActionSettings;
    // Refreshed from the controls, so that settings the file does not name keep what the operator
    // sees. This is a local copy: ActionSettings itself is assigned only after the header was
    // read.
    ActionSettingsFromMenu(&s);
    int w, h;
    float aspect;
    if (!ActionSetupReadHeader(file.f, &s, &w, &h, &aspect)) {
        // ActionLoadAllOld opens the file again by its name, so this stream is closed first.
        // Clearing the pointer keeps SfOpenFile from closing it a second time.
        std::fclose(file.f);
        file.f = nullptr;
        return ActionLoadAllOld(name, !silent);
    }
    // From here on the page is changed. The controls are set right after the record, because the
    // steps below take the frame from ActionFrame.
    ActionSettings = s;
    ActionSettingsToMenu(&ActionSettings);
    ActionSetupFrameWidth = w, ActionSetupFrameHeight = h, ActionSetupFrameAspect = aspect;
    // The editors follow the frame read: their redraws copy their frame back into the page's.
    ActionSetFrame(float(ActionFrame.value), 0);
    SfPrepareLoad();

    float version = 0;
    if (CoNodeReadHeader(file.f, &version) && ActionEditor) {
        // The existing nodes go first, so the file's tree replaces them and is not added to them.
        CoEditorDoDeleteAll(ActionEditor, !silent);
        CoNodeReadFileOne(file.f, ActionDatabase());
    }
    if (mode == ACTION_SETUP_ALL) {
        // Clips are looked up only when layers were really read. The keyers and corrections come
        // after the layers they belong to, and from companion files found by the setup's path.
        if (ActionLayerRead(file.f)) ActionLayerClipFindAll();
        ActionLayerLoadKeyer(path.c_str());
        ActionLayerLoadCorrect(path.c_str());
        SfLoadLayersAtFrame();
    } else {
        // The layers are not wanted in this mode but still lie between the nodes and the camera.
        // They must be read past for the camera's header to be found next.
        ActionLayerSkipRead(file.f);
    }
    if (ChReadHeader(file.f, &version) && ActionEditor) {
        // Reset before reading, so the file's channels are laid over a default camera and not over
        // the one of the previous setup.
        SfResetCamera();
        ChReadGroupAscii(file.f, CoEditorCameraGetChannel(ActionEditor));
    }
    std::fclose(file.f);
    file.f = nullptr;
    ActionCameraTypeAction();
    if (SystemScaleSetups) ActionAdaptToFrameFormat();
    return 1;
}

// With raising at 0 each refusal is a plain 0; otherwise the same refusals raise an error. Both
// checks on the header are made before any setting changes.
int ActionLoadAllOld(const char* name, int raising) {
    const std::string path = SfPath(name);
    if (raising) MessageDoing(SfMSG_LOADING, path.c_str());
    SfOpenFile file;
    file.f = OutsideFileStreamChecked(path.c_str(), OUTSIDE_LIST_BOUND);
    if (!file.f) {
        if (!raising) return 0;
        ErrorUnix("%s", path.c_str());
    }
    uint8_t h[ACTION_OLD_HEADER_SIZE] = {};
    const size_t got = std::fread(h, 1, sizeof h, file.f);
    std::fclose(file.f);
    file.f = nullptr;
    // A file shorter than the header is no old setup either.
    if (got < 2 || platform::GetBE16(h) != ACTION_OLD_MAGIC) {
        if (!raising) return 0;
        Error(SfERR_OLD_MAGIC, path.c_str());
    }
    // A file with the right magic that is shorter than the whole header ends here, as a wrong
    // version. The float is compared exactly, which works because it is a stored constant and not
    // a computed value.
    if (got < sizeof h || platform::GetBEFloat(h + 4) != ACTION_OLD_VERSION) {
        if (!raising) return 0;
        Error(SfERR_OLD_VERSION, path.c_str());
    }
    // Offsets count bytes from the start of the header, and each value is a big-endian 32-bit
    // integer, made signed so that a negative one stays negative until it is limited.
    auto word = [&](int offset) { return int32_t(platform::GetBE32(h + offset)); };
    ActionSettingsRecord& s = ActionSettings;
    ActionSettingsFromMenu(&s);
    s.CurrentFrame = word(8);
    s.MaxFrames = word(12);
    s.AntiAliasingLevel = word(16);
    // Softness is an integer in this format: 2 becomes 2.0, and 0 is raised to 0.5 by
    // SfKeepInRange.
    s.AntiAliasingSoftness = float(word(20));
    s.QuickResolution = word(24);
    s.PlayLockMode = word(28) != 0;
    // For the blur settings a value out of range is ignored and the control's present value stays,
    // whereas the others are pulled to the nearest limit. A sample count of 60 leaves the count as
    // it was, but a QuickResolution of 60 becomes 50.
    if (word(32) == 0 || word(32) == 1) s.MotionBlurMode = word(32);
    if (word(36) >= 1 && word(36) <= 50) s.MotionBlurSamples = word(36);
    const float shutter = platform::GetBEFloat(h + 40);
    // A NaN fails both comparisons, so it is ignored like any other value out of range.
    if (shutter >= 0.05f && shutter <= 5.0f) s.MotionBlurShutter = shutter;
    SfKeepInRange(&s);
    ActionSettingsToMenu(&s);
    // No frame format is taken from this header; -1 marks it as unknown, as ActionSetupReadHeader
    // does for missing words.
    ActionSetupFrameWidth = ActionSetupFrameHeight = -1, ActionSetupFrameAspect = -1;
    ActionSetFrame(float(ActionFrame.value), 0);

    SfPrepareLoad();
    // The old format keeps its layers outside the header read above. They are read only when the
    // whole setup is wanted; in the other modes the page's layers stay.
    if (ActionSetupMode == ACTION_SETUP_ALL && ActionLayerReadOld(path.c_str())) {
        ActionLayerClipFindAll();
        ActionLoadFrame(ActionFrame.value, 1);
    }
    if (ActionEditor) {
        CoEditorDoDeleteAll(ActionEditor, raising);
        // Nodes and camera lie in two files beside the setup, "shot.action.nodes" and
        // "shot.action.camera" for "shot.action". The camera is again reset before its channels
        // are read.
        CoNodeReadFile(SfCompanion(path, ".nodes").c_str(), ActionDatabase());
        ActionLayerUpdateNodes(ActionDatabase(), -1);
        ActionSetFrame(float(ActionFrame.value), 0);
        SfResetCamera();
        Channel* group = CoEditorCameraGetChannel(ActionEditor);
        ChReadAscii(SfCompanion(path, ".camera").c_str(), group);
        // The channels were read behind the editor's back, so the camera is told to take up their
        // values at the current frame.
        if (group) ChCallUpdateCallback(group, float(ActionFrame.value));
    }
    // The page is finished here, even for a caller that does not run ActionSetupRefresh
    // afterwards.
    ActionApplyEditorSettings();
    ActionSetFrame(float(ActionFrame.value), 1);
    ActionLoadFrame(ActionFrame.value, 1);
    ActionResultInvalidate();
    MenuReDraw = 1;
    return 1;
}

// ---- Library items -----------------------------------------------------------------------------

namespace {

Channel* SfCurrentChannel() {
    // Null without a channel editor as well as without a selected channel. In both cases saving
    // and loading raw keys do nothing.
    return ActionChannelEditor ? CeGetCurrentChannel(ActionChannelEditor) : nullptr;
}

std::string SfRawPath(const char* name) {
    char path[LIBRARY_PATH_SIZE];
    LibraryMakePath(ActionDirectory, "raw", name, path);
    return path;
}

void SfRemoveOldCompanions(const std::string& path) {
    // Covers both formats: the old format's own files, the nodes and camera files, and the keyers
    // and corrections. Files that do not exist are no obstacle.
    ActionLayerRemoveFileOld(path.c_str());
    unlink(SfCompanion(path, ".nodes").c_str());
    unlink(SfCompanion(path, ".camera").c_str());
    SfRemoveCompanions(path);
}

// After a load or a save the row shows the setup by its name, as the setup folder lists it
// (its folder below the setup folder kept, when it lies in one), not by the path the browser
// handed over: a path is cut to the row's width and names nothing an operator reads. A setup
// from outside the setup folder keeps its whole path, so that the next save goes back there.
void SfShowName(const char* name) {
    // The pointers are compared, not the texts: the row is rewritten only when the handler was
    // given the row's own buffer. A name from elsewhere leaves it alone.
    if (!Library || !Library->fileName || name != Library->fileName) return;
    char probe[LIBRARY_PATH_SIZE];
    // The path in probe is not used. What counts is Library_Dir, which is read right after the
    // call as the folder that setups lie in.
    LibraryMakePath(Library->directory, Library->extension, "x", probe);
    const std::string folder = Library_Dir;
    // A copy is needed because name is the very buffer that is written at the end; printing a
    // buffer into itself is undefined.
    std::string shown = name;
    if (folder.empty() || shown.compare(0, folder.size(), folder) != 0) return;
    // With the folder "/scenes/" and the extension "action", "/scenes/day/shot.action" first
    // becomes "day/shot.action" and then "day/shot".
    shown.erase(0, folder.size());
    const std::string extension = std::string(".") + (Library->extension ? Library->extension : "");
    // A bare dot is not taken for an extension, and a name made of nothing but the extension keeps
    // it, so the row does not end up empty.
    if (extension.size() > 1 && shown.size() > extension.size() &&
        shown.compare(shown.size() - extension.size(), extension.size(), extension) == 0)
        shown.erase(shown.size() - extension.size());
    if (shown.empty()) return;
    std::snprintf(Library->fileName, size_t(Library->size), "%s", shown.c_str());
}

void SfSave(const char* name) {
    switch (ActionSetupMode) {
    case ACTION_SETUP_RAW_KEYS: {
        Channel* c = SfCurrentChannel();
        if (!c) return;
        const std::string path = SfRawPath(name);
        if (!LibraryCheckOverwrite(path.c_str())) return;
        MessageDoing(SfMSG_SAVING, path.c_str());
        if (!ChWriteRawKeys(path.c_str(), c, 1, float(ActionFrames.value), 1))
            Error(SfERR_RAW_WRITE, "action", path.c_str());
        LibrarySetPermissions(path.c_str());
        return;
    }
    case ACTION_SETUP_TEXT:
        if (ActionTextSaveFile) ActionTextSaveFile(name);
        return;
    default:
        // Every other mode saves the whole setup, layers included: keeping the page's layers makes
        // a difference to loading, not to saving.
        ActionSaveAll(name, 1);
    }
}

void SfLoad(const char* name) {
    switch (ActionSetupMode) {
    case ACTION_SETUP_RAW_KEYS: {
        Channel* c = SfCurrentChannel();
        if (!c) return;
        const std::string path = SfRawPath(name);
        MessageDoing(SfMSG_LOADING, path.c_str());
        // The undo copy comes before the read, so the channel's former keys can still be brought
        // back if the file turns out to be bad.
        ActionBackupChannels();
        if (!ChReadRawKeys(path.c_str(), c)) Error(SfERR_RAW_READ, "action", path.c_str());
        ActionSetFrame(float(ActionFrame.value), 1);
        MenuReDraw = 1;
        return;
    }
    case ACTION_SETUP_TEXT:
        if (ActionTextLoadFile) ActionTextLoadFile(name);
        return;
    default:
        ActionLoadAll(name, 0);
        // Runs after either format, since ActionLoadAll may have handed over to the old loader.
        // The page is drawn again only once the graphics are up.
        ActionSetupRefresh();
        if (GraphicsInitFlag) ActionRedisplay();
    }
}

} // namespace

void ActionSaveHandler(const char* name) {
    // No name, no file (not a hidden ".action"); a typed name stays in the setup folder: no
    // "..", no folder of its own (error 369).
    if (!name || !name[0]) return;
    // Checked ahead of the mode, so raw keys and texts are held to the same rule as setups.
    LibraryCheckSaveName(ActionDirectory, ActionExtension, name);
    SfSave(name);
    // Comes after the save because it can overwrite the buffer that name points to. An error
    // thrown by the save skips it, and the row then keeps what it had.
    SfShowName(name);
    // Saved: "Saving" is not left on the line as if it still went on.
    MessageDone();
}

void ActionLoadHandler(const char* name) {
    SfLoad(name);
    SfShowName(name);
    // Loaded (the page drawn again shows it): "Loading" is not left on the line.
    MessageDone();
}

void ActionRemoveHandler(const char* name) {
    LibraryRemoveAll(name);
    // Raw keys and texts are single files. Removing companions in those modes would strip a setup
    // that happens to have the same name.
    if (ActionSetupMode == ACTION_SETUP_ALL || ActionSetupMode == ACTION_SETUP_KEEP_LAYERS)
        SfRemoveOldCompanions(SfPath(name));
}

void ActionLibraryOpen() {
    const char* extension = ActionExtension;
    char* buffer = ActionSetupName;
    if (ActionSetupMode == ACTION_SETUP_RAW_KEYS) {
        extension = "raw";
        buffer = ActionRawKeysName;
    } else if (ActionSetupMode == ACTION_SETUP_TEXT) {
        extension = "atext";
        buffer = ActionTextName;
    }
    // The three records change together, so a name picked for loading is also the one offered for
    // saving and removing in the same mode.
    for (LibraryFileRecord* r : {&ActionLoadRecord, &ActionSaveRecord, &ActionRemoveRecord}) {
        r->extension = extension;
        r->fileName = buffer;
    }
    // Last, so that the library starts with the extension and the buffer just chosen.
    LibraryFileInit();
}
