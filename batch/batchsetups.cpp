// The batch page's setup rows, reset rows and clip rows (see batchsetups.h).
#include "batch/batchsetups.h"

#include "batch/batcheval.h"
#include "batch/batchnode.h"
#include "batch/batchparams.h"
#include "batch/batchrecords.h"
#include "batch/batchschematic.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <system_error>
#include <vector>

#include "base/error.h"
#include "base/library.h"
#include "base/log.h"
#include "base/message.h"
#include "colour/colourindirect.h"
#include "composite3d/action.h"
#include "filter/filterpage.h"
#include "keyer/keysetup.h"
#include "menu/keyboard.h"
#include "menu/menu.h"
#include "scene/coNode.h"

// Carries values between the page's row texts and the records of the graph's nodes. Row edits find
// their target through SetupsCurrentOwner, so the graph stays as it is while no node is current.
// BatchShowSetup and BatchShowClips go the other way, from record to rows, and so have to run
// after the record has changed. A picked setup name goes through a row's handler to BatchSetupLoad
// or BatchSetupSaveAs, is reduced to a bare library name and ends up in setupName. Loads, resets,
// offset changes and hide toggles also call BatchMarkConsumers for the nodes that use the result.
char BatchCCSetupText[BATCH_ROW_TEXT_SIZE] = "None",
     BatchKeyerSetupText[BATCH_ROW_TEXT_SIZE] = "None",
     BatchFilterSetupText[BATCH_ROW_TEXT_SIZE] = "None",
     BatchActionSetupText[BATCH_ROW_TEXT_SIZE] = "None",
     BatchSetupSaveAsText[BATCH_ROW_TEXT_SIZE] = "None";

// Clip rows are indexed by role - 1: role 1 uses element 0 and the input of kind BATCH_FRONT_CLIP,
// role 4 uses element 3 and BATCH_FRONT_CLIP + 3. The offsets below follow the same order.
char BatchClipName[4][BATCH_ROW_TEXT_SIZE] = {"None", "None", "None", "None"};
NumericRecord BatchClipOffset[4] = {{0, -1000000, 1000000, 1},
                                    {0, -1000000, 1000000, 1},
                                    {0, -1000000, 1000000, 1},
                                    {0, -1000000, 1000000, 1}};
// Mirror CO_SCHEMATIC_HIDDEN on the back and matte inputs of the BATCH_CC node last shown.
// BatchShowClips leaves them alone for other kinds, and BatchApplyHiddenRows puts them onto a
// BATCH_CC node it is given.
int32_t BatchClip2IsHidden = 0, BatchClip3IsHidden = 0;

namespace {

// The position in this list is the index shared by the texts in SetupsSetupText, the handlers'
// template argument and both record arrays below. Reordering one without the others would send a
// row's name to a node of another kind.
constexpr int kSetupsKinds[4] = {BATCH_CC, BATCH_KEYER, BATCH_FILTER, BATCH_ACTION};

int SetupsSetupIndex(int kind) {
    for (int i = 0; i < 4; i++)
        if (kSetupsKinds[i] == kind) return i;
    // A kind without a setup library, such as BATCH_FLIP, gives -1, which SetupsSetupText turns
    // into null.
    return -1;
}

char* SetupsSetupText(int kind) {
    static char* const texts[4] = {BatchCCSetupText, BatchKeyerSetupText, BatchFilterSetupText,
                                   BatchActionSetupText};
    const int i = SetupsSetupIndex(kind);
    return i < 0 ? nullptr : texts[i];
}

// The current node may be an input, so the owner is looked up instead of using the node itself.
// The record is written only on success; callers therefore start theirs at null. A null record
// pointer means the caller wants just the node.
CoNode* SetupsCurrentOwner(BNode** record) {
    CoNode* owner = nullptr;
    BNode* b = nullptr;
    if (!BatchCurrentNode || !BatchOwner(BatchCurrentNode, &owner, &b)) return nullptr;
    if (record) *record = b;
    return owner;
}

// The current node's owner when it keeps its setups in the kind's library.
CoNode* SetupsSetupOwner(int kind, BNode** record) {
    // Unlike SetupsCurrentOwner, this needs a non-null record pointer, since the kind is read
    // through it. A current node of another kind counts as no owner, so a row cannot give it a
    // foreign setup.
    CoNode* owner = SetupsCurrentOwner(record);
    return owner && *record && (*record)->kind == kind ? owner : nullptr;
}

// Copies as much of the text as the field holds.
void SetupsCopy(char* to, size_t size, const std::string& text) {
    // One byte is kept for the terminator, so size must be at least 1: with 0, size - 1 would wrap
    // to a huge value. Longer text is cut without notice.
    const size_t n = std::min(text.size(), size - 1);
    std::memcpy(to, text.data(), n);
    to[n] = 0;
}

// The entered name (a bare name, or the path of a file picked in the library's list) as the
// bare name of a file of the kind's library; false, with a message, for a name that would leave
// it.
bool SetupsBareName(const char* dir, const char* ext, const char* name, std::string& bare) {
    char path[LIBRARY_PATH_SIZE], inside[LIBRARY_PATH_SIZE];
    // Any ".." is refused, wherever it stands, so a name like "a..b" fails too.
    if (!std::strstr(name, "..")) {
        LibraryMakePath(dir, ext, name, path);
        // LibraryMakePath leaves the file part in Library_File. It is copied before the second
        // call below can change it.
        bare = Library_File;
        // The path rebuilt from the bare name has to equal the path made from the entry. An entry
        // pointing into another directory yields a different path here and is refused, instead of
        // quietly becoming a library file of the same name.
        if (BatchSetupNameSafe(bare.c_str()) &&
            std::strcmp(LibraryMakePath(dir, ext, bare.c_str(), inside), path) == 0)
            return true;
    }
    MessageDisplay(660, "A setup name stays inside its library");
    return false;
}

// A fresh installation has no library of the kind yet: browsing a missing directory would
// leave the row's library at the root.
void SetupsMakeLibrary(const LibraryFileRecord* record) {
    char path[LIBRARY_PATH_SIZE];
    if (!record || !record->directory) return;
    // The "x" is a placeholder file name: cutting the path at its last slash leaves the library's
    // directory. An existing directory is no error for create_directories, and a failure lands in
    // ec without an exception.
    LibraryMakePath(record->directory, record->extension, "x", path);
    if (char* slash = std::strrchr(path, '/')) *slash = 0;
    std::error_code ec;
    std::filesystem::create_directories(path, ec);
}

// The record holds a plain function that receives just the name, so the kind is supplied by the
// template index into kSetupsKinds.
template <int I>
void SetupsLoadHandler(const char* name) {
    BatchSetupLoad(kSetupsKinds[I], name);
    MenuReDraw = 1;
}
template <int I>
void SetupsSaveAsHandler(const char* name) {
    BatchSetupSaveAs(kSetupsKinds[I], name);
    MenuReDraw = 1;
}

// Returns the suffix with its leading dot: for base "warm.cc", the file "warm.cc.lut" gives
// ".lut". The file itself, a name ending right after the dot and unrelated names give an empty
// string.
std::string SetupsCompanionSuffix(const std::filesystem::path& file, const std::string& base) {
    const std::string name = file.filename().string();
    if (name.size() <= base.size() + 1 || name.compare(0, base.size() + 1, base + ".") != 0)
        return {};
    return name.substr(base.size());
}

// The files beside a setup file named after it ("<file>.<rest>"), as their suffixes.
std::vector<std::string> SetupsCompanions(const std::filesystem::path& file,
                                          const std::string& not_) {
    std::vector<std::string> out;
    std::error_code ec;
    const std::string base = file.filename().string();
    const std::filesystem::path dir = file.has_parent_path() ? file.parent_path() : ".";
    // With the error code given, a directory that cannot be opened yields no entries, so the list
    // comes back empty.
    for (const auto& e : std::filesystem::directory_iterator(dir, ec)) {
        if (!e.is_regular_file(ec)) continue;
        const std::string name = e.path().filename().string();
        // A file of the destination's own family is never one of the source's companions.
        if (!not_.empty() && (name == not_ || name.rfind(not_ + ".", 0) == 0)) continue;
        const std::string suffix = SetupsCompanionSuffix(e.path(), base);
        if (!suffix.empty()) out.push_back(suffix);
    }
    return out;
}

} // namespace

LibraryFileRecord BatchSetupLoadRecord[4] = {
    {BatchCCSetupText, BATCH_ROW_TEXT_SIZE, 0, SetupsLoadHandler<0>, ColourDirectory,
     ColourExtension},
    {BatchKeyerSetupText, BATCH_ROW_TEXT_SIZE, 0, SetupsLoadHandler<1>, KeyDirectory, KeyExtension},
    {BatchFilterSetupText, BATCH_ROW_TEXT_SIZE, 0, SetupsLoadHandler<2>, FilterDirectory,
     FilterExtension},
    {BatchActionSetupText, BATCH_ROW_TEXT_SIZE, 0, SetupsLoadHandler<3>, ActionDirectory,
     ActionExtension},
};
// All four rows share one text, which BatchSetupSaveAsBrowse fills from the current node; the load
// rows above have one text per kind.
LibraryFileRecord BatchSetupSaveAsRecord[4] = {
    {BatchSetupSaveAsText, BATCH_ROW_TEXT_SIZE, 0, SetupsSaveAsHandler<0>, ColourDirectory,
     ColourExtension},
    {BatchSetupSaveAsText, BATCH_ROW_TEXT_SIZE, 0, SetupsSaveAsHandler<1>, KeyDirectory,
     KeyExtension},
    {BatchSetupSaveAsText, BATCH_ROW_TEXT_SIZE, 0, SetupsSaveAsHandler<2>, FilterDirectory,
     FilterExtension},
    {BatchSetupSaveAsText, BATCH_ROW_TEXT_SIZE, 0, SetupsSaveAsHandler<3>, ActionDirectory,
     ActionExtension},
};

void BatchShowSetup(CoNode* owner) {
    BNode* b = BatchRecord(owner);
    char* text = b ? SetupsSetupText(b->kind) : nullptr;
    if (!text) return;
    // Any non-zero setupNamed means a file is named and its name is shown as it is. With zero, the
    // default name is put in brackets, as in "None (cc1)".
    if (b->setupNamed)
        std::snprintf(text, BATCH_ROW_TEXT_SIZE, "%s", b->setupName);
    else
        SetupsCopy(text, BATCH_ROW_TEXT_SIZE, std::string("None (") + b->setupName + ")");
}

// The name comes from BatchNodeNameText, the current node's row, so that text must already belong
// to the node being reset. Kinds without a setup row are ignored.
void BatchResetSetupRows(int kind) {
    if (char* text = SetupsSetupText(kind))
        std::snprintf(text, BATCH_ROW_TEXT_SIZE, "None (%s)", BatchNodeNameText);
}

void BatchSetupLoad(int kind, const char* name) {
    const char *dir, *ext;
    std::string bare;
    if (!name || !*name || !BatchSetupLibrary(kind, &dir, &ext) ||
        !SetupsBareName(dir, ext, name, bare))
        return;
    // A name no node takes is not shown as if one had.
    BNode* b = nullptr;
    CoNode* owner = SetupsSetupOwner(kind, &b);
    if (!owner) return;
    char* text = SetupsSetupText(kind);
    // The row text is filled first and the record is taken from it, so the name is cut to the
    // row's size before it is fitted into setupName.
    SetupsCopy(text, BATCH_ROW_TEXT_SIZE, bare);
    // The file is read when the node is processed or opened on its page.
    std::snprintf(b->setupName, sizeof b->setupName, "%s", text);
    b->setupNamed = 2;
    // A failure belonged to the earlier setup; as stale, the node can be tried again with the new
    // one.
    if (b->state == BATCH_FAILED) b->state = BATCH_STALE;
    BatchMarkConsumers(owner);
    KeyboardClear();
    Log("BATCH : %s takes setup %s\n", CoNodeGetName(owner), b->setupName);
}

// Returns 1 when the node took the name and 0 when nothing was changed, which covers an empty
// name, a current node of another kind, a missing source file and a declined overwrite.
int BatchSetupSaveAs(int kind, const char* name) {
    const char *dir, *ext;
    if (!name || !*name || !BatchSetupLibrary(kind, &dir, &ext)) return 0;
    BNode* b = nullptr;
    CoNode* owner = SetupsSetupOwner(kind, &b);
    std::string bare;
    if (!owner || !SetupsBareName(dir, ext, name, bare)) return 0;
    char to[LIBRARY_PATH_SIZE], from[LIBRARY_PATH_SIZE];
    LibraryMakePath(dir, ext, bare.c_str(), to);
    // This branch touches no file and leaves setupNamed at 0, so the row goes on showing the name
    // in brackets, for example "None (grade)".
    if (b->setupNamed == 0) {
        // No file yet: the name becomes one when the node's page saves the setup.
        SetupsCopy(b->setupName, sizeof b->setupName, bare);
        BatchShowSetup(owner);
        Log("BATCH : %s setup renamed %s\n", CoNodeGetName(owner), b->setupName);
        return 1;
    }
    // From here a real file is copied, so the source must exist. Saving under the node's own name
    // is refused, as it would copy the file onto itself.
    if (!BatchSetupPath(b, from) || CheckFileExists(from) != 1 || std::strcmp(from, to) == 0)
        return 0;
    if (CheckFileExists(to) == 1 && !LibraryCheckOverwrite(to)) return 0;
    if (const int code = BatchCopySetupFiles(from, to)) {
        errno = code;
        ErrorUnix("%s", to);
    }
    LibrarySetPermissions(to);
    SetupsCopy(b->setupName, sizeof b->setupName, bare);
    b->setupNamed = 2;
    BatchShowSetup(owner);
    KeyboardClear();
    Log("BATCH : %s setup saved as %s\n", CoNodeGetName(owner), b->setupName);
    return 1;
}

// The shared text has to be filled before browsing starts, or it would still hold the name left by
// an earlier node.
void BatchSetupSaveAsBrowse() {
    BNode* b = nullptr;
    if (!SetupsCurrentOwner(&b) || !b) return;
    std::snprintf(BatchSetupSaveAsText, sizeof BatchSetupSaveAsText, "%s", b->setupName);
    BatchSetupBrowse();
}

// Returns 0, or the code of the first copy that failed; companions after that one are not copied.
int BatchCopySetupFiles(const char* from, const char* to) {
    namespace fs = std::filesystem;
    const fs::path source(from), destination(to);
    const std::string toBase = destination.filename().string();
    // Listed before anything is removed. Within one directory, the destination's family is left
    // out: copying "a" to "a.b" beside "a.b.c" and "a.d" lists just ".d", while "a.b.c" would
    // otherwise be listed and then deleted below. In different directories the names cannot clash,
    // so nothing is left out.
    const std::vector<std::string> companions =
        SetupsCompanions(source, source.parent_path() == destination.parent_path() ? toBase : "");
    // The old name's companions would pair with the new setup: they go first.
    for (const std::string& old : SetupsCompanions(destination, "")) {
        std::error_code ec;
        fs::remove(destination.string() + old, ec);
    }
    if (const int code = LibraryCopyFile(from, to)) return code;
    for (const std::string& suffix : companions) {
        const std::string target = destination.string() + suffix;
        if (const int code = LibraryCopyFile((source.string() + suffix).c_str(), target.c_str()))
            return code;
        LibrarySetPermissionsQuiet(target.c_str());
    }
    return 0;
}

// Common end of every reset: the kind's own reset runs if it has one, then the node becomes stale
// and its consumers are marked. A node without a record is skipped.
void BatchResetOne(CoNode* node) {
    BNode* b = BatchRecord(node);
    if (!b) return;
    if (b->fn.reset) b->fn.reset(b, node);
    b->state = BATCH_STALE;
    BatchMarkConsumers(node);
}

void BatchSetupReset() {
    BNode* b = nullptr;
    CoNode* owner = SetupsCurrentOwner(&b);
    if (!owner || !b) return;
    // Resets the page rows of the kind, while BatchResetOne resets the node's record.
    // BatchShowNode comes last so that the rows show the record as it now is.
    BatchResetRows(b->kind);
    BatchResetOne(owner);
    BatchShowNode();
    MenuReDraw = 1;
    Log("BATCH : %s reset\n", CoNodeGetName(owner));
}

void BatchResetSelected() {
    CoDatabase* db = BatchDatabase();
    const int count = CoSelectionGetNum(db);
    // The nodes are gathered first, so the resets below do not depend on walking the selection
    // paths.
    std::vector<CoNode*> picked;
    for (int i = 0; i < count; i++)
        if (CoSelectionPath* path = CoSelectionGetPath(db, i))
            if (CoNode* n = CoSelectionGetLastNodeFromPath(path)) picked.push_back(n);
    for (CoNode* n : picked) {
        if (!BatchRecord(n)) continue;
        if (BatchIsClipInput(n)) {
            // An input a node feeds passes that node's result on: nothing of its own to reset.
            if (CoNodeGetNumChildren(n) == 0) BatchResetOne(n);
            continue;
        }
        BatchResetOne(n);
        // A node can feed several inputs, each of them a parent. Those inputs pass its result on,
        // so they are reset along with it.
        for (int p = 0; p < CoNodeGetNumParents(n); p++)
            if (CoNode* up = CoNodeGetParent(n, p); BatchIsClipInput(up)) BatchResetOne(up);
    }
    if (count == 0) return;
    BatchViewerRedraw();
    BatchShowNode();
    MenuReDraw = 1;
    Log("BATCH : %d nodes reset\n", int(picked.size()));
}

// The rows are cleared even when there is no current node or it has no input of this role; the
// record is reset only when the input is found.
void BatchClipReset(int role) {
    if (role < 1 || role > 4) return;
    BatchResetClipRows(role);
    CoNode* owner = SetupsCurrentOwner(nullptr);
    CoNode* input = nullptr;
    BNode* b = nullptr;
    if (owner && BatchFindInput(owner, BATCH_FRONT_CLIP + role - 1, &input, &b)) {
        BatchResetOne(input);
        Log("BATCH : %s input %s reset\n", CoNodeGetName(owner), CoNodeGetName(input));
    }
    BatchShowNode();
    BatchViewerRedraw();
    MenuReDraw = 1;
}

void BatchResetClipRows(int role) {
    if (role < 1 || role > 4) return;
    std::snprintf(BatchClipName[role - 1], BATCH_ROW_TEXT_SIZE, "None");
    BatchClipOffset[role - 1].value = 0;
    BatchClipHasInput[role - 1] = 0;
}

// Each role ends in one of three ways: no such input shows "None" and 0, an input fed by a node
// shows that node's name and offset 0, and a free input shows its own clip and stored offset.
void BatchShowClips(CoNode* owner) {
    BNode* ob = BatchRecord(owner);
    for (int role = 1; role <= 4; role++) {
        CoNode* input = nullptr;
        BNode* b = nullptr;
        if (!owner || !BatchFindInput(owner, BATCH_FRONT_CLIP + role - 1, &input, &b)) {
            std::snprintf(BatchClipName[role - 1], BATCH_ROW_TEXT_SIZE, "None");
            BatchClipOffset[role - 1].value = 0;
            continue;
        }
        if (CoNodeGetNumChildren(input) > 0) {
            CoNode* c = CoNodeGetChild(input, 0);
            if (BatchRecord(c) && !BatchIsClipInput(c)) {
                std::snprintf(BatchClipName[role - 1], BATCH_ROW_TEXT_SIZE, "%s", CoNodeGetName(c));
                BatchClipOffset[role - 1].value = 0;
            }
            continue;
        }
        std::snprintf(BatchClipName[role - 1], BATCH_ROW_TEXT_SIZE, "%s",
                      b->u.clip.clipName[0] ? b->u.clip.clipName : "None");
        BatchClipOffset[role - 1].value = b->clipOffset;
    }
    if (ob && ob->kind == BATCH_CC) {
        CoNode* input = nullptr;
        BNode* b = nullptr;
        // The flag is read only when the input was found, because input is null otherwise; a
        // missing input counts as not hidden.
        BatchClip2IsHidden = BatchFindInput(owner, BATCH_BACK_CLIP, &input, &b) &&
                             (input->flags & CO_SCHEMATIC_HIDDEN);
        BatchClip3IsHidden = BatchFindInput(owner, BATCH_MATTE_CLIP, &input, &b) &&
                             (input->flags & CO_SCHEMATIC_HIDDEN);
    }
}

void BatchClipOffsetChanged(int role) {
    if (role < 1 || role > 4) return;
    CoNode* owner = SetupsCurrentOwner(nullptr);
    CoNode* input = nullptr;
    BNode* b = nullptr;
    if (!owner || !BatchFindInput(owner, BATCH_FRONT_CLIP + role - 1, &input, &b)) return;
    if (CoNodeGetNumChildren(input) > 0) {
        BatchClipOffset[role - 1].value = 0; // a node's result has no offset
        return;
    }
    // An unchanged value stops here, which spares marking consumers and refreshing the clip's
    // frames.
    if (b->clipOffset == BatchClipOffset[role - 1].value) return;
    b->clipOffset = BatchClipOffset[role - 1].value;
    BatchMarkConsumers(input);
    BatchRefreshClipFrames(input, BatchFrame, 1);
    BatchViewerRedraw();
    Log("BATCH : %s offset %d\n", CoNodeGetName(input), int(b->clipOffset));
}

// The kind is that of the input to flip, such as BATCH_BACK_CLIP. Even when no such input is
// found, the node is selected again and the rows refreshed.
void BatchToggleHide(int kind) {
    BNode* ob = nullptr;
    CoNode* cc = SetupsCurrentOwner(&ob);
    if (!cc || !ob || ob->kind != BATCH_CC) return;
    CoNode* input = nullptr;
    BNode* b = nullptr;
    if (BatchFindInput(cc, kind, &input, &b)) {
        input->flags ^= CO_SCHEMATIC_HIDDEN;
        BatchMarkConsumers(cc);
        Log("BATCH : %s input %s %s\n", CoNodeGetName(cc), CoNodeGetName(input),
            (input->flags & CO_SCHEMATIC_HIDDEN) ? "hidden" : "shown");
    }
    // Selecting makes the owner the current node, in case one of its inputs was current before.
    BatchSelectNode(cc, BatchSelectType);
    BatchShowNode();
    BatchViewerRedraw();
    MenuReDraw = 1;
}

// Only sets the flag: a row that is off does not reveal an input already hidden.
void BatchApplyHiddenRows(CoNode* node) {
    BNode* b = BatchRecord(node);
    if (!b || b->kind != BATCH_CC) return;
    CoNode* input = nullptr;
    BNode* in = nullptr;
    if (BatchClip2IsHidden && BatchFindInput(node, BATCH_BACK_CLIP, &input, &in))
        input->flags |= CO_SCHEMATIC_HIDDEN;
    if (BatchClip3IsHidden && BatchFindInput(node, BATCH_MATTE_CLIP, &input, &in))
        input->flags |= CO_SCHEMATIC_HIDDEN;
}

void BatchSetupBrowse() {
    // The value of PickFunction is cast unchecked, so this must be called from a row whose value
    // is a LibraryFileRecord. The directory is made before LibraryFileInit starts the browsing.
    if (PickFunction) SetupsMakeLibrary(static_cast<const LibraryFileRecord*>(PickFunction->value));
    KeyboardClear();
    LibraryFileInit();
}
