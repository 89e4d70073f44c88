// The volume and partition set-up page. It works on its own copy of the volume header and
// recomputes the selected or new partition's layout on every change, so that the frame count
// shows before anything is written; applying goes through the storage interface. Changes to the
// program's own partition reopen it (or make leaving the page end the program), so the program
// never keeps working on an entry that moved or vanished.
#include "frames/setup.h"

#include "base/config.h"
#include "base/error.h"
#include "base/message.h"
#include "base/programflags.h"
#include "base/settings.h"
#include "display/displayhooks.h"
#include "display/graphics.h"
#include "frames/frameidmap.h"
#include "frames/frameio.h"
#include "frames/framesinit.h"
#include "frames/framesmenus.h"
#include "frames/memory.h"
#include "framestore/framerefs.h"
#include "framestore/storage.h"
#include "menu/cursor.h"
#include "menu/depthpopup.h"
#include "menu/menu.h"
#include "menu/menudrawgl.h"

#include <sys/stat.h>

#include <GL/gl.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <strings.h>

using namespace libio;

// Shows, edits and applies the partition table of the open volume through menu items. Setup loads
// the header into Page, SetupMenuSC copies the picked row into the change fields, and
// SetupActionSC prepares the chosen action. Edits travel from the fields through ComputePartition
// into a row of Page; SetupPartitionApply takes the formats from there, has the storage write them
// and then rereads the header. Split and delete shift table indexes, so FrameStorePartition is
// kept in step with them. The checks are followed directly by the writes they guard, so the code
// depends on Error not returning.
int CurrentPartition = 0;
// Selects the branch in both SetupActionSC and SetupPartitionApply. ApplySplit sets it back to
// SETUP_CHANGE, and so does ApplyAdd once the volume is full.
int SetupPartitionAction = SETUP_CHANGE;
// Set when a change calls for a restart of the program and read by SetupExit. Nothing here clears
// it, so one such change holds until the page is left.
int QuitOnExit = 0;
// Both counts have been through Usable, so they are smaller than the frame counts in the partition
// entries.
int SetupFrames = 0, AddFrames = 0;
SetupNumeric ChangeFrameWidthNumeric = {720, 20, 2048, 1.0f};
SetupNumeric ChangeFrameHeightNumeric = {486, 20, 1744, 1.0f};
SetupFloatNumeric ChangeAspectRatioNumeric = {1.0f, 0.01f, 100.0f, 0.1f};
SetupFloatNumeric ChangeProxySizeNumeric = {1.0f, 0.01f, 1.0f, 0.1f};
int ChangeFrameDepth = 0, ChangeProxyDepth = 0;
SetupNumeric AddFrameWidthNumeric = {720, 20, 2048, 1.0f};
SetupNumeric AddFrameHeightNumeric = {486, 20, 1744, 1.0f};
SetupFloatNumeric AddAspectRatioNumeric = {1.0f, 0.01f, 100.0f, 0.1f};
SetupFloatNumeric AddProxySizeNumeric = {1.0f, 0.01f, 1.0f, 0.1f};
int AddFrameDepth = 0, AddProxyDepth = 0;
// This number and the one below are the two halves' percentages and add up to 100: DisplaySplit
// derives the second from the first, PartitionSplitSC the first from the second. ApplySplit reads
// only this one.
SetupNumeric PartitionSplitNumeric = {50, 1, 99, 1.0f};
SetupNumeric PartitionSplitNumericNew = {50, 1, 99, 1.0f};
// Its value is never read or set. Its address is the common key of the split items in the menu
// table, so one MenuUpdate on it reaches the halves' frames, sizes and bars together.
int SplitUpdate = 0;
// Each flag is worked out only when SetupActionSC runs with its own action chosen, so it may be
// out of date under another action.
int SetupPartitionSplitEnable = 0, SetupPartitionAddEnable = 0, SetupPartitionEnlargeEnable = 0;
char SetupPartitionAddNameText[128] = "Untitled";
char SetupPartitionSplitNameText[128] = "Untitled";
char SetupPartitionSelectedNameText[128] = "Untitled";

namespace {

// Recomputes write previews into its rows, so it can differ from the stored table until the next
// Refresh. Code that needs the stored entry asks GetPartitionParameters instead.
KQVolumeHeader Page; // the page copy
// The last used row SetupActionSC worked on, the place to return to when CurrentPartition turns
// out to be unused; -1 until there has been one.
int LastValid = -1;
// The row last pressed, which may be an unused one. CurrentPartition follows it only when the row
// is in use.
int SelectedRow = 0;
int SetupMenuValue = 1;
char VolumeNameText[128] = "";

// One format's fields: the change fields or the add fields.
struct Fields {
    SetupNumeric* width;
    SetupNumeric* height;
    SetupFloatNumeric* aspect;
    SetupFloatNumeric* proxy;
    int* depth;      // index into the frame-depth list
    int* proxyDepth; // index into the proxy-depth list
};
// The two sets point at the separate globals, so the same helpers load, preset and recompute
// either one without knowing which it is.
const Fields Change = {&ChangeFrameWidthNumeric,  &ChangeFrameHeightNumeric,
                       &ChangeAspectRatioNumeric, &ChangeProxySizeNumeric,
                       &ChangeFrameDepth,         &ChangeProxyDepth};
const Fields Add = {&AddFrameWidthNumeric, &AddFrameHeightNumeric, &AddAspectRatioNumeric,
                    &AddProxySizeNumeric,  &AddFrameDepth,         &AddProxyDepth};

// The depth codes of the choices; a choice outside the lists (a stored code they do not offer)
// keeps the code the entry has.
int FrameDepthOf(const Fields& f, int fallback) {
    const int code = FrameDepthGetCode(*f.depth);
    return code >= 0 ? code : fallback;
}
int ProxyDepthOf(const Fields& f, int fallback) {
    const int code = ProxyDepthGetCode(*f.proxyDepth);
    return code >= 0 ? code : fallback;
}

// The three partition names have no edit callback: a typed name is picked up from its buffer at
// the next recompute or apply. The 128 must match the size of the buffers.
TextFieldRecord SelectedNameField = {SetupPartitionSelectedNameText, 128, 0, nullptr};
TextFieldRecord SplitNameField = {SetupPartitionSplitNameText, 128, 0, nullptr};
TextFieldRecord AddNameField = {SetupPartitionAddNameText, 128, 0, nullptr};
// Unlike the partition names, an edited volume name is written at once, by SetupVolumeNameEdit.
TextFieldRecord VolumeNameField = {VolumeNameText, 128, 0, SetupVolumeNameEdit};

constexpr double kSetupMB = 1048576.0;

// Used as the number of the first block after the header, where the search for free space begins.
uint32_t HeaderBlocks() {
    return uint32_t(GetVolumeHeaderDiskBlockSize());
}

// Replaces the previews in Page with the volume's present values. The name is copied into its own
// buffer because the text field edits that buffer and not Page.
void Refresh() {
    GetVolumeParameters(&Page);
    std::snprintf(VolumeNameText, sizeof VolumeNameText, "%s", Page.name);
}

// Returns the lowest unused row, or -1 when the table is full. Preview and apply both use it, so
// as long as Page is unchanged they agree on the row.
int FreeEntry() {
    for (int i = 0; i < KQ_NPARTAB; ++i)
        if (Page.partitions[i].type == KQ_PTYPE_UNUSED) return i;
    return -1;
}

// The range test comes first, so indexes such as the initial -1 of LastValid can be passed without
// reading outside the table.
bool Used(int i) {
    return i >= 0 && i < KQ_NPARTAB && Page.partitions[i].type != KQ_PTYPE_UNUSED;
}

// Ten frames of every partition are left out of the counts shown: 250 gives 240, and 10 or fewer
// give 0. Testing before subtracting keeps the unsigned count from wrapping.
int Usable(uint32_t frames) {
    return frames > 10 ? int(frames) - 10 : 0;
}

// Turns stored depth codes into list positions, the reverse of FrameDepthOf and ProxyDepthOf.
void LoadDepths(const Fields& f, const KQPartitionTable& e) {
    *f.depth = FrameDepthGetIndex(e.depth);
    *f.proxyDepth = ProxyDepthGetIndex(e.proxydepth);
}

void LoadFields(const Fields& f, const KQPartitionTable& e) {
    f.width->value = e.width;
    f.height->value = e.height;
    f.aspect->value = e.aspect;
    f.proxy->value = e.proxyratio;
    LoadDepths(f, e);
}

void RedrawFields(const Fields& f) {
    MenuUpdate(f.width, 0);
    MenuUpdate(f.height, 0);
    MenuUpdate(f.aspect, 0);
    MenuUpdate(f.proxy, 0);
    MenuUpdate(f.depth, 0);
    MenuUpdate(f.proxyDepth, 0);
}

// Lays out the selected partition again with the fields' format in the blocks it already has. The
// result stays in Page, where ApplyChange finds it; nothing is written to the volume. The fields
// must already belong to CurrentPartition, or another partition's format would land in this row.
void ChangeRecompute() {
    if (!Used(CurrentPartition)) return;
    KQPartitionTable& e = Page.partitions[CurrentPartition];
    ComputePartition(&e, KQ_PTYPE_FRAMES, SetupPartitionSelectedNameText, e.nblks, e.firstlbn,
                     Change.width->value, Change.height->value, FrameDepthOf(Change, e.depth),
                     Change.aspect->value, Change.proxy->value, ProxyDepthOf(Change, e.proxydepth));
    // The fields show what would be stored (a proxy depth forced to the frame depth, say).
    LoadFields(Change, e);
    SetupFrames = Usable(e.frames);
    MenuUpdate(&SetupFrames, 0);
    RedrawFields(Change);
    MenuUpdate(&SplitUpdate, 0);
}

// Lays out a new partition in the first free region, using the lowest free row of Page as scratch
// space. AddFrames starts at 0 and stays there when no row or no region is free, and that is what
// makes ApplyAdd do nothing.
void AddRecompute() {
    AddFrames = 0;
    const int i = FreeEntry();
    uint32_t count = 0;
    const uint32_t first = VolumeFreeBlocksOf(Page, HeaderBlocks(), &count);
    if (i >= 0 && count) {
        KQPartitionTable& e = Page.partitions[i];
        // A free row has no depth code worth keeping, so the first choice of each list is the
        // fallback here, where ChangeRecompute falls back on the entry's own code.
        ComputePartition(&e, KQ_PTYPE_FRAMES, SetupPartitionAddNameText, count, first,
                         Add.width->value, Add.height->value,
                         FrameDepthOf(Add, FrameDepthGetCode(0)), Add.aspect->value,
                         Add.proxy->value, ProxyDepthOf(Add, ProxyDepthGetCode(0)));
        // Only the depths are read back, since the layout may settle on another depth than the one
        // chosen; width, height, aspect and proxy size stay as entered.
        LoadDepths(Add, e);
        AddFrames = Usable(e.frames);
        e.type = KQ_PTYPE_UNUSED; // a preview only: the row stays free
    }
    MenuUpdate(&AddFrames, 0);
    MenuUpdate(Add.depth, 0);
    MenuUpdate(Add.proxyDepth, 0);
}

// Fills in one set of fields for a 720 wide format but leaves the frame depth as chosen. It
// recomputes nothing, so the caller has to do that afterwards.
void Preset(const Fields& f, int height) {
    f.width->value = 720;
    f.height->value = height;
    f.aspect->value = 1.333f;
    f.proxy->value = 0.5f;
    *f.proxyDepth = ProxyDepthGetIndex(130);
}

// Names are compared without regard to case, so "Takes" and "TAKES" count as the same. Pass the
// entry's own index as except when it may keep its name, or -1 to test against every used row.
bool NameTaken(const char* name, int except) {
    for (int i = 0; i < KQ_NPARTAB; ++i)
        if (i != except && Used(i) && !strcasecmp(Page.partitions[i].name, name)) return true;
    return false;
}

// Asks the user and goes to Error when the answer is no. Callers place it before their first call
// to CreatePartition or CreatePartitionL, so a refusal leaves the partition table as it was.
void Confirm(int message, const char* name) {
    MessageDisplay(message, name);
    if (!MenuCheckConfirm(nullptr)) Error(10);
}

// Writes an entry with the type and format of e but with its own name and extent, which is how
// both halves of a split inherit the format.
void WriteEntry(int index, const KQPartitionTable& e, const char* name, uint32_t nblks,
                uint32_t first, int initialise) {
    CreatePartition(index, e.type, name, nblks, first, e.width, e.height, e.depth, e.aspect,
                    e.proxyratio, e.proxydepth, 0, initialise);
}

// Entry from moves to entry to (the source is cleared first, so the two never overlap).
void MoveEntry(int from, int to) {
    KQPartitionTable e;
    GetPartitionParameters(from, &e);
    CreatePartitionL(from, KQ_PTYPE_UNUSED, "", "", 0, 0, 0, 0, 0, 0, 0, 0, 0);
    // An unused source still has to clear the target, which would otherwise keep what it held
    // before the shift.
    if (e.type == KQ_PTYPE_UNUSED) {
        CreatePartitionL(to, KQ_PTYPE_UNUSED, "", "", 0, 0, 0, 0, 0, 0, 0, 0, 0);
        return;
    }
    // Path and proxyregen go along with the entry, so a moved partition differs from the old one
    // only in its index.
    if (CreatePartitionL(to, e.type, e.name, e.path, e.nblks, e.firstlbn, e.width, e.height,
                         e.depth, e.aspect, e.proxyratio, e.proxydepth, e.proxyregen) != 0)
        Error(114, "partition table");
}

// The program's own partition was re-created: open it again and follow its new format.
void ReopenOwn() {
    // The old map goes before the header is read again, and the new one is made last because it is
    // sized by FramesTotal, which has to describe the reopened partition by then.
    freeFrameIdMap();
    ReadVolumeHeader(FrameStorePartition);
    ReInitialise();
    initFrameIdMap(FramesTotal);
}

// Compares the previewed row n with the stored entry s to tell apart a format, a rename and a
// change of proxies. The extent is taken from s throughout, so a change never moves or resizes the
// partition.
void ApplyChange() {
    const KQPartitionTable& n = Page.partitions[CurrentPartition];
    // A layout that holds no frames is not applied.
    if (!n.frames) return;
    KQPartitionTable s;
    GetPartitionParameters(CurrentPartition, &s);
    const bool own = CurrentPartition == FrameStorePartition;
    // The typed name is compared from its buffer because the field has no callback and Page may
    // still hold the earlier name.
    bool format = n.width != s.width || n.height != s.height || n.depth != s.depth ||
                  std::strcmp(SetupPartitionSelectedNameText, s.name) != 0;
    // Without a format the partition keeps its frames, so a smaller count must not cut off any in
    // use. Going from 1000 frames to 900, frames 900 to 999 are checked, and the first one with a
    // reference turns the change into a format, which has to be confirmed.
    if (own && !format && n.frames < s.frames)
        for (uint32_t f = n.frames; f < s.frames && !format; ++f)
            format = getFrameRef(int(f)) != 0;
    // Only the name changed: the partition keeps its frames and its directory is renamed.
    const bool rename = strcasecmp(SetupPartitionSelectedNameText, s.name) != 0;
    if (n.width == s.width && n.height == s.height && n.depth == s.depth && rename) format = false;
    const bool proxyDiffers = n.proxyratio != s.proxyratio || n.proxydepth != s.proxydepth;
    if (proxyDiffers) QuitOnExit = 1;
    // At a proxy ratio of 1.0 no proxies are regenerated, even when the ratio or depth differs
    // from the stored one.
    const bool proxies = n.proxyratio != 1.0f && proxyDiffers;
    if (NameTaken(SetupPartitionSelectedNameText, CurrentPartition))
        Error(292, SetupPartitionSelectedNameText);
    if (!format && rename) {
        char device[FRAMES_NAME_SIZE], to[FRAMES_NAME_SIZE];
        FramesExpandHome(device, sizeof device, FrameStoreName);
        FramesPartitionDirectory(to, sizeof to, device, SetupPartitionSelectedNameText);
        // When the directory cannot be renamed, an empty one under the new name will do, and one
        // that already exists is accepted. Only when neither works is it an error.
        if (std::rename(s.path, to) != 0 && mkdir(to, 0775) != 0 && errno != EEXIST)
            ErrorUnix("Can't rename Partition.");
        // FrameStorePartitionName has to follow the new name, as it is the name by which the
        // program knows its own partition.
        if (own) {
            std::snprintf(FrameStorePartitionName, sizeof FrameStorePartitionName, "%s",
                          SetupPartitionSelectedNameText);
            QuitOnExit = 1;
        }
    }
    if (format) {
        Confirm(860, SetupPartitionSelectedNameText);
        if (own) QuitOnExit = 1;
    } else if (proxies) {
        Confirm(862, SetupPartitionSelectedNameText);
    }
    CursorBusy();
    // Has to come before CreatePartition, while the cached frames still match the partition's old
    // layout.
    if (own) FrameCacheFlush();
    // The next to last argument asks for proxies to be regenerated later. It is set only for
    // another partition that keeps its frames: the program's own is regenerated directly below,
    // and a formatted one has no frames to make proxies from.
    CreatePartition(CurrentPartition, s.type, SetupPartitionSelectedNameText, s.nblks, s.firstlbn,
                    n.width, n.height, n.depth, n.aspect, n.proxyratio, n.proxydepth,
                    proxies && !format && !own ? 1 : 0, format ? 1 : 0);
    WriteVolumeHeader();
    if (own) {
        ReopenOwn();
        if (proxies && !format) FramesRegenerateAllProxies();
        CreatePartitionDir(FrameStorePartition, 1);
    }
}

// Divides the selected partition into two neighbouring entries of the same format. Both halves are
// initialised, so its frames are lost and the user has to confirm.
void ApplySplit() {
    const int free = FreeEntry();
    if (free < 0) Error(291);
    // The source is not excepted, because the first half keeps its name and the second must have
    // another.
    if (NameTaken(SetupPartitionSplitNameText, -1)) Error(292, SetupPartitionSplitNameText);
    KQPartitionTable s;
    GetPartitionParameters(CurrentPartition, &s);
    const uint32_t first = SetupSplitFirstSize(s.nblks, PartitionSplitNumeric.value, GetNbDisk());
    // Rounding up to the disk count can use up the whole partition: 99 percent of 10 blocks is 9,
    // which 4 disks round up to 12. Neither half may be empty.
    if (first == 0 || first >= s.nblks) Error(293, PartitionSplitNumeric.value);
    Confirm(860, s.name);
    CursorBusy();
    const bool own = CurrentPartition == FrameStorePartition;
    if (own) FrameCacheFlush();
    // Works from the top down so that each entry has moved on before its place is filled. With row
    // 2 selected, the last step moves row 3 to row 4 and leaves row 3 for the second half.
    for (int i = KQ_NPARTAB - 1; i > CurrentPartition + 1; --i)
        MoveEntry(i - 1, i);
    WriteEntry(CurrentPartition, s, s.name, first, s.firstlbn, 1);
    // Starts where the first half ends and takes the rest. 1000 blocks at 100, split at 400, give
    // 400 blocks at 100 and 600 at 500, with no gap or overlap.
    WriteEntry(CurrentPartition + 1, s, SetupPartitionSplitNameText, s.nblks - first,
               s.firstlbn + first, 1);
    WriteVolumeHeader();
    if (own) {
        QuitOnExit = 1;
        ReopenOwn();
    } else if (CurrentPartition < FrameStorePartition) {
        // The shift moved the program's own entry up by one, so the index must follow before the
        // header is read again; otherwise the program would take up its neighbour's entry.
        ++FrameStorePartition;
        ReadVolumeHeader(FrameStorePartition);
    }
    SetupPartitionAction = SETUP_CHANGE;
}

void ApplyDelete() {
    // The program's own partition cannot go while the program works on it.
    if (CurrentPartition == FrameStorePartition) Error(294, FrameStorePartitionName);
    // Asked only after the program's own partition has been ruled out, and before the entry is
    // cleared.
    Confirm(861, Page.partitions[CurrentPartition].name);
    CursorBusy();
    CreatePartitionL(CurrentPartition, KQ_PTYPE_UNUSED, "", "", 0, 0, 0, 0, 0, 0, 0, 0, 0);
    // Runs upwards, the opposite of the split, so that each entry drops into a place already
    // emptied. Only table rows move: the blocks of the other partitions stay put, and the deleted
    // one's become a hole that an add can fill.
    for (int i = CurrentPartition; i < KQ_NPARTAB - 1; ++i)
        MoveEntry(i + 1, i);
    WriteVolumeHeader();
    if (CurrentPartition < FrameStorePartition) {
        --FrameStorePartition;
        ReadVolumeHeader(FrameStorePartition);
    }
    // The old index now names the following entry or an unused row, so the selection returns to a
    // partition that is sure to exist.
    CurrentPartition = FrameStorePartition;
}

// Creates the previewed partition in the first free region. It asks for no confirmation, since
// only free blocks are taken.
void ApplyAdd() {
    if (AddFrames <= 0) return;
    const int free = FreeEntry();
    if (free < 0) Error(291);
    if (NameTaken(SetupPartitionAddNameText, -1)) Error(292, SetupPartitionAddNameText);
    uint32_t count = 0;
    const uint32_t first = VolumeFreeBlocksOf(Page, HeaderBlocks(), &count);
    if (!count) return;
    // The entry as the preview computed it.
    AddRecompute();
    // A copy of the row that AddRecompute has just filled. Its type was set back to unused for the
    // preview, which is why KQ_PTYPE_FRAMES is passed explicitly below.
    const KQPartitionTable e = Page.partitions[free];
    CursorBusy();
    CreatePartition(free, KQ_PTYPE_FRAMES, SetupPartitionAddNameText, count, first, e.width,
                    e.height, e.depth, e.aspect, e.proxyratio, e.proxydepth, 0, 1);
    WriteVolumeHeader();
    CreatePartitionDir(free, 1);
    // The free space is measured on Page, which knows of the new entry only after this.
    Refresh();
    if (VolumeFreeOf(Page, HeaderBlocks()) == 0) SetupPartitionAction = SETUP_CHANGE;
}

int Row() {
    // Menu items that belong to a row carry its number in ownValue; clamping keeps a number beyond
    // the table from being used as an index.
    int row = MenuItem ? MenuItem->ownValue : 0;
    return std::clamp(row, 0, KQ_NPARTAB - 1);
}

// Rows of unused entries are drawn empty (every row in debug mode).
bool RowShown(int row) {
    if (Used(row) || Debug) return true;
    MenuDrawItemTitle("");
    return false;
}

void Title(const char* format, ...) __attribute__((format(printf, 1, 2)));
// Text longer than 255 characters is cut to fit the buffer.
void Title(const char* format, ...) {
    char text[256];
    va_list a;
    va_start(a, format);
    std::vsnprintf(text, sizeof text, format, a);
    va_end(a);
    MenuDrawItemTitle(text);
}

// Lets the item's label in the menu set the wording and precision. The label must take the same
// argument as the fallback it replaces, such as an int for the frame counts and a double for the
// sizes.
const char* Format(const char* fallback) {
    const char* label = MenuItem ? MenuCurrentLabel(MenuItem) : "";
    return label && label[0] ? label : fallback;
}

// The product is formed in double, as a byte count can exceed 32 bits. 2048 blocks of 512 bytes
// show as 1.0 MB.
void DisplayVolumeSize() {
    Refresh();
    Title(Format("%.1f MB"), double(GetDiskBlockSize()) * Page.datablks / kSetupMB);
}
// Adds up all free blocks, including scattered holes, so it can show more than a single new
// partition can take.
void DisplayVolumeFree() {
    Title(Format("%.1f MB"),
          double(GetDiskBlockSize()) * VolumeFreeOf(Page, HeaderBlocks()) / kSetupMB);
}
void DisplayRowName() {
    const int r = Row();
    if (RowShown(r)) Title(Format("%s"), Page.partitions[r].name);
}
void DisplayRowMB() {
    const int r = Row();
    if (RowShown(r))
        Title(Format("%.1f MB"), double(GetDiskBlockSize()) * Page.partitions[r].nblks / kSetupMB);
}
void DisplayRowPercent() {
    const int r = Row();
    // Without data blocks nothing is drawn, which also avoids dividing by zero. 250 blocks of 1000
    // show as 25.0 %.
    if (RowShown(r) && Page.datablks)
        Title(Format("%.1f %%"),
              double(float(Page.partitions[r].nblks) * 100.0f / float(Page.datablks)));
}
void DisplayRowFrames() {
    const int r = Row();
    if (RowShown(r)) Title(Format("%d"), Usable(Page.partitions[r].frames));
}
// Does not go through RowShown, so unused rows show their number too.
void DisplayRowNumber() {
    const int r = Row();
    char text[32];
    std::snprintf(text, sizeof text, "%d", r);
    // The program's own partition is highlighted.
    if (r == FrameStorePartition)
        MenuDrawItemTitleActive(text, 0);
    else
        MenuDrawItemTitle(text);
}
// The partition's share of the volume as a filled box from the item's left edge.
void FillBar(double part, double whole, bool background) {
    // GL calls need the graphics to be set up, and the box is placed by the item being drawn.
    if (!GraphicsInitFlag || !MenuItem) return;
    // A bar that gets shorter would leave its old end on the screen, so the split bars, which
    // follow the percentage, clear the item first.
    if (background) {
        const uint32_t c = MenuColorDisplayed(1);
        glColor3ub(GLubyte(c >> 24), GLubyte(c >> 16), GLubyte(c >> 8));
        glRecti(MenuItem->x, MenuItem->y, MenuItem->x + MenuItem->width,
                MenuItem->y + MenuItem->height);
    }
    const uint32_t c =
        MenuColorDisplayed(MenuItem->lit ? MenuItem->activeColor : MenuItem->inactiveColor);
    glColor3ub(GLubyte(c >> 24), GLubyte(c >> 16), GLubyte(c >> 8));
    glRecti(MenuItem->x, MenuItem->y, MenuItem->x + SetupBarWidth(MenuItem->width, part, whole),
            MenuItem->y + MenuItem->height);
}
void DisplayRowBar() {
    const int r = Row();
    if (!Used(r) && !Debug) return;
    // SetupBarWidth gives at least 10 pixels, so an empty entry has to be skipped here to show no
    // bar.
    if (!Page.partitions[r].nblks) return;
    FillBar(Page.partitions[r].nblks, Page.datablks, false);
}
// The split items: the first half's (parameter 0) or the second half's (parameter set).
bool SecondHalf() {
    return MenuItem && MenuItem->ownValue != 0;
}
double SplitShare() {
    const double x = PartitionSplitNumeric.value / 100.0;
    return SecondHalf() ? 1 - x : x;
}
// Draws either of the two percentage items and brings the second number into line with the first
// on the way. At 30, the first half shows 30 and the second 70.
void DisplaySplit() {
    PartitionSplitNumericNew.value = 100 - PartitionSplitNumeric.value;
    Title(Format("%d %%"),
          SecondHalf() ? 100 - PartitionSplitNumeric.value : PartitionSplitNumeric.value);
    // The halves' frames, sizes and bars follow the percentage.
    MenuPostDisplayFunction = [] { MenuUpdate(&SplitUpdate, 1); };
}
void DisplaySplitFrames() {
    Title(Format("%d frames"),
          SetupSplitFrames(SetupFrames, PartitionSplitNumeric.value, SecondHalf() ? 1 : 0));
}
void DisplaySplitMB() {
    // The plain percentage of the size; the split itself may differ by a few blocks, as
    // SetupSplitFirstSize rounds to the disk count.
    const double mb =
        double(GetDiskBlockSize()) * Page.partitions[CurrentPartition].nblks / kSetupMB;
    Title(Format("%.1f MB"), mb * SplitShare());
}
void DisplaySplitBar() {
    FillBar(SplitShare() * Page.partitions[CurrentPartition].nblks, Page.datablks, true);
}
void DisplayDevice() {
    Title(Format("%s"), Page.device);
}

void SelectAction() {
    SetupActionSC();
    MenuDisplay();
}
void ChangePal() {
    SetupChangePal();
}
void ChangeNtsc() {
    Preset(Change, 486);
    ChangeRecompute();
}
void AddNtsc() {
    Preset(Add, 486);
    Preset(Change, 486);
    AddRecompute();
}
void RowPicked() {
    // The pressed row (MenuItem is the item being drawn).
    SelectedRow = PickItem ? std::clamp(int(PickItem->ownValue), 0, KQ_NPARTAB - 1) : Row();
    SetupMenuSC();
    MenuDisplay();
}

// The choices recompute at once; the numbers recompute from the keypad's phases.
void ChangeChosen() {
    ChangeRecompute();
}
void AddChosen() {
    AddRecompute();
}
void SplitNewEdited(int phase) {
    if (phase >= 1 && phase <= 3) PartitionSplitSC();
}

// Lets a handler that takes a phase stand in the table's column of functions without arguments.
// The static_cast accepts only a void function of one int; whoever calls it must convert the
// pointer back to that type first.
#define PHASED(f) reinterpret_cast<void (*)()>(static_cast<void (*)(int)>(f))

constexpr uint32_t kSetupButton = MENU_FN_WAIT_RELEASE | MENU_FN_TITLE;
constexpr uint32_t kSetupNumber =
    MENU_FN_WAIT_RELEASE | MENU_FN_FORMAT | MENU_FN_EDIT | MENU_FN_TITLE;
constexpr uint32_t kDepth = MENU_FN_WAIT_RELEASE | MENU_FN_TITLE | MENU_FN_SET;
constexpr uint32_t kEnable = 0;
constexpr uint32_t kDisplay = MENU_FN_TITLE;
constexpr uint32_t kSetupChoice = MENU_FN_WAIT_RELEASE | MENU_FN_TITLE | MENU_FN_SET;
constexpr uint32_t kText = MENU_FN_TITLE | MENU_FN_EDIT;

} // namespace

// The volume's data blocks follow its header: datablks counts them, so the usable blocks end at
// header + datablks and the header's own blocks are not part of the count.
uint32_t VolumeUsedOf(const KQVolumeHeader& h, uint32_t) {
    // Summed in 64 bits and capped at the 32-bit maximum, so a table with oversized entries reads
    // as full and does not wrap round to a small number.
    uint64_t used = 0;
    for (const KQPartitionTable& e : h.partitions)
        if (e.type != KQ_PTYPE_UNUSED) used += e.nblks;
    return uint32_t(std::min<uint64_t>(used, UINT32_MAX));
}

uint32_t VolumeFreeOf(const KQVolumeHeader& h, uint32_t header) {
    const uint32_t used = VolumeUsedOf(h, header);
    return used > h.datablks ? 0 : h.datablks - used;
}

// Finds the first free region after the chain of partitions that starts at the header. With a
// header of 100 blocks, 1000 data blocks and 300 used at 100, it returns 400 and a count of 700;
// another partition at 600 cuts the count to 200.
uint32_t VolumeFreeBlocksOf(const KQVolumeHeader& h, uint32_t header, uint32_t* count) {
    // Leaves count untouched, so the caller must set it to 0 beforehand.
    if (VolumeUsedOf(h, header) >= h.datablks) return 0;
    uint32_t candidate = header;
    // Table order need not be disk order, so the passes repeat until no entry starts at the
    // candidate. Entries of zero blocks must be skipped: one at the candidate would never move it
    // on, and the loop would not end.
    for (bool moved = true; moved;) {
        moved = false;
        for (const KQPartitionTable& e : h.partitions)
            if (e.type != KQ_PTYPE_UNUSED && e.nblks && e.firstlbn == candidate) {
                candidate = e.firstlbn + e.nblks;
                moved = true;
            }
    }
    uint32_t end = header + h.datablks;
    for (const KQPartitionTable& e : h.partitions)
        if (e.type != KQ_PTYPE_UNUSED && e.nblks && e.firstlbn > candidate)
            end = std::min(end, e.firstlbn);
    *count = end > candidate ? end - candidate : 0;
    return candidate;
}

// An estimate from the percentage, without a new layout. Fractions are dropped: 101 frames at 50
// percent give 50 for each half.
int SetupSplitFrames(int frames, int percent, int second) {
    const double x = percent / 100.0;
    return int(frames * (second ? 1 - x : x));
}

// The first 10 pixels are always filled and the rest in proportion, so small partitions stay
// visible. An item 110 wide with 25 of 100 gives 35.
int SetupBarWidth(int itemWidth, double part, double whole) {
    if (whole <= 0) return 10;
    return 10 + int((itemWidth - 10) * part / whole);
}

const KQVolumeHeader& SetupPageCopy() {
    return Page;
}

// Carries an edit of the second half's percentage back to the first, which the split uses:
// entering 30 makes the first 70.
void PartitionSplitSC() {
    PartitionSplitNumeric.value = 100 - PartitionSplitNumericNew.value;
    MenuUpdate(&PartitionSplitNumeric, 1);
}

// Phases outside 1 to 3 are ignored and leave the preview as it is.
void SetupChangeEdited(int phase) {
    if (phase >= 1 && phase <= 3) ChangeRecompute();
}

void SetupAddEdited(int phase) {
    if (phase >= 1 && phase <= 3) AddRecompute();
}

// Cuts the percentage to whole blocks, then rounds up to a multiple of the disk count so that the
// second half starts on a full row of disks. For 1010 blocks at 50 percent on 4 disks, 505 becomes
// 508. The result can reach nblks, which the caller has to check.
uint32_t SetupSplitFirstSize(uint32_t nblks, int percent, unsigned long disks) {
    uint32_t first = uint32_t(float(nblks) * float(percent) / 100.0f);
    if (disks > 1) first = uint32_t((first + disks - 1) / disks * disks);
    return first;
}

// Opens the page on the program's own partition. The volume is checked first, since everything
// after that reads its header.
void Setup() {
    if (!getCurrentVolumeManager()) Error(114, "No framestore volume is open");
    Refresh();
    CurrentPartition = FrameStorePartition;
    SelectedRow = CurrentPartition;
    SetupMenuSC();
}

void SetupExit() {
    // Declining ends in Error, before the exit hook is called.
    if (QuitOnExit) {
        MessageDisplay(1);
        if (!MenuCheckConfirm(nullptr)) Error(10);
        if (displayHooks.programExit) displayHooks.programExit();
    }
    if (displayHooks.reelReDraw) *displayHooks.reelReDraw = 1;
}

void SetupSelectRow(int row) {
    SelectedRow = row;
    SetupMenuSC();
}

// The fields must be loaded before SetupActionSC, whose recompute writes them into the selected
// row; in the other order the previous partition's format would go there. Pressing an unused row
// keeps the current partition and its fields.
void SetupMenuSC() {
    if (Used(SelectedRow)) {
        CurrentPartition = SelectedRow;
        LoadFields(Change, Page.partitions[CurrentPartition]);
    }
    SetupActionSC();
}

void SetupActionSC() {
    if (!Used(CurrentPartition)) {
        // Falls back on the last used row and shows its format, but leaves the action's enable
        // flags and previews as they are.
        if (LastValid >= 0 && Used(LastValid)) {
            CurrentPartition = LastValid;
            LoadFields(Change, Page.partitions[CurrentPartition]);
        }
        return;
    }
    LastValid = CurrentPartition;
    // Comes before the switch because ChangeRecompute passes this text on as the partition's name.
    std::snprintf(SetupPartitionSelectedNameText, sizeof SetupPartitionSelectedNameText, "%s",
                  Page.partitions[CurrentPartition].name);
    switch (SetupPartitionAction) {
    case SETUP_CHANGE:
        ChangeRecompute();
        break;
    case SETUP_SPLIT:
        SetupPartitionSplitEnable = FreeEntry() >= 0;
        // The halves are shown of what the partition holds now.
        SetupFrames = Usable(Page.partitions[CurrentPartition].frames);
        break;
    case SETUP_ADD:
        // Must run before the enable flag below, which tests the AddFrames it sets.
        AddRecompute();
        // Nothing to add into without a free entry and a free region that holds a frame.
        SetupPartitionAddEnable = FreeEntry() >= 0 &&
                                  VolumeUsedOf(Page, HeaderBlocks()) != Page.datablks &&
                                  AddFrames > 0;
        break;
    case SETUP_ENLARGE:
        SetupPartitionEnlargeEnable = VolumeUsedOf(Page, HeaderBlocks()) != Page.datablks;
        break;
    default:
        break;
    }
}

void SetupPartitionApply() {
    CursorBusy();
    // The destructor restores the cursor whichever way the function is left, by its end or by an
    // exception from one of the actions.
    struct Ready {
        ~Ready() { CursorChange(1); }
    } ready;
    switch (SetupPartitionAction) {
    case SETUP_CHANGE:
        ApplyChange();
        break;
    case SETUP_SPLIT:
        ApplySplit();
        break;
    case SETUP_DELETE:
        ApplyDelete();
        break;
    case SETUP_ADD:
        ApplyAdd();
        break;
    case SETUP_ENLARGE:
        // Partitions keep their size: a larger one is made by deleting and adding.
        MessageDisplay(0, "Enlarging a partition is not offered: nothing was changed");
        break;
    default:
        break;
    }
    // Drops the previews and takes up what was really stored before the action is prepared again
    // and the page redrawn.
    Refresh();
    SetupActionSC();
    MenuDisplay();
}

// Without a text the name is taken from the field's buffer. The final Refresh puts the name the
// volume now reports back into that buffer.
void SetupVolumeNameEdit(const char* text) {
    SetVolumeName(text ? text : VolumeNameText);
    WriteVolumeHeader();
    Refresh();
}

// Presets the change fields as well, but recomputes only the new partition.
void SetupAddPal() {
    Preset(Add, 576);
    Preset(Change, 576);
    AddRecompute();
}

void SetupChangePal() {
    Preset(Change, 576);
    ChangeRecompute();
}

// Ties the item names used in the menus to their values, handlers and draw functions. The address
// of a value is also what MenuUpdate is given, so an item is refreshed through the variable it
// points at. The entry with the empty name and MENU_TYPE_END closes the table and must stay last.
MenuFunctionRecord ConfigMenuFunctions[] = {
    {"Setup", MENU_TYPE_BUTTON, kSetupButton, nullptr, Setup, nullptr, 0, nullptr, MenuPickRect,
     nullptr},
    {"SetupExit", MENU_TYPE_BUTTON, kSetupButton, nullptr, SetupExit, nullptr, 0, nullptr,
     MenuPickRect, nullptr},
    {"SetupMenu", MENU_TYPE_INT, kSetupChoice, &SetupMenuValue, SetupMenuSC, nullptr, 1, nullptr,
     MenuPickRect, nullptr},
    {"SetupVolumeSize", MENU_TYPE_DISPLAY, kDisplay, nullptr, nullptr, nullptr, 0,
     DisplayVolumeSize, MenuPickRect, nullptr},
    {"SetupVolumeFree", MENU_TYPE_DISPLAY, kDisplay, nullptr, nullptr, nullptr, 0,
     DisplayVolumeFree, MenuPickRect, nullptr},
    {"SetupVolumeName", MENU_TYPE_TEXT, kText, &VolumeNameField, nullptr, nullptr, 0, nullptr,
     MenuPickRect, nullptr},
    {"SetupPartitionName", MENU_TYPE_BUTTON, kSetupButton, nullptr, RowPicked, nullptr, 0,
     DisplayRowName, MenuPickRect, nullptr},
    {"SetupPartitionSizeMB", MENU_TYPE_BUTTON, kSetupButton, nullptr, RowPicked, nullptr, 0,
     DisplayRowMB, MenuPickRect, nullptr},
    {"SetupPartitionSizePercent", MENU_TYPE_BUTTON, kSetupButton, nullptr, RowPicked, nullptr, 0,
     DisplayRowPercent, MenuPickRect, nullptr},
    {"SetupPartitionSizeFrames", MENU_TYPE_BUTTON, kSetupButton, nullptr, RowPicked, nullptr, 0,
     DisplayRowFrames, MenuPickRect, nullptr},
    {"SetupPartitionSizeBar", MENU_TYPE_BUTTON, kSetupButton, nullptr, RowPicked, nullptr, 0,
     DisplayRowBar, MenuPickRect, nullptr},
    {"SetupFrameStoreDevice", MENU_TYPE_DISPLAY, kDisplay, nullptr, nullptr, nullptr, 0,
     DisplayDevice, MenuPickRect, nullptr},
    {"SetupPartitionWidth", MENU_TYPE_INT, kSetupNumber, &ChangeFrameWidthNumeric,
     PHASED(SetupChangeEdited), nullptr, 0, nullptr, MenuPickRect, nullptr},
    {"SetupPartitionHeight", MENU_TYPE_INT, kSetupNumber, &ChangeFrameHeightNumeric,
     PHASED(SetupChangeEdited), nullptr, 0, nullptr, MenuPickRect, nullptr},
    {"SetupPartitionAspectRatio", MENU_TYPE_FLOAT, kSetupNumber, &ChangeAspectRatioNumeric,
     PHASED(SetupChangeEdited), nullptr, 0, nullptr, MenuPickRect, nullptr},
    {"SetupPartitionProxySize", MENU_TYPE_FLOAT, kSetupNumber, &ChangeProxySizeNumeric,
     PHASED(SetupChangeEdited), nullptr, 0, nullptr, MenuPickRect, nullptr},
    {"SetupPartitionFrameDepth", MENU_TYPE_INT, kDepth, &ChangeFrameDepth, ChangeChosen, nullptr, 0,
     FrameDepthPopupDraw, MenuPickRect, nullptr},
    {"SetupPartitionProxyDepth", MENU_TYPE_INT, kDepth, &ChangeProxyDepth, ChangeChosen, nullptr, 0,
     ProxyDepthPopupDraw, MenuPickRect, nullptr},
    {"SetupPartitionAddWidth", MENU_TYPE_INT, kSetupNumber, &AddFrameWidthNumeric,
     PHASED(SetupAddEdited), nullptr, 0, nullptr, MenuPickRect, nullptr},
    {"SetupPartitionAddHeight", MENU_TYPE_INT, kSetupNumber, &AddFrameHeightNumeric,
     PHASED(SetupAddEdited), nullptr, 0, nullptr, MenuPickRect, nullptr},
    {"SetupPartitionAddAspectRatio", MENU_TYPE_FLOAT, kSetupNumber, &AddAspectRatioNumeric,
     PHASED(SetupAddEdited), nullptr, 0, nullptr, MenuPickRect, nullptr},
    {"SetupPartitionAddProxySize", MENU_TYPE_FLOAT, kSetupNumber, &AddProxySizeNumeric,
     PHASED(SetupAddEdited), nullptr, 0, nullptr, MenuPickRect, nullptr},
    {"SetupPartitionAddFrameDepth", MENU_TYPE_INT, kDepth, &AddFrameDepth, AddChosen, nullptr, 0,
     FrameDepthPopupDraw, MenuPickRect, nullptr},
    {"SetupPartitionAddProxyDepth", MENU_TYPE_INT, kDepth, &AddProxyDepth, AddChosen, nullptr, 0,
     ProxyDepthPopupDraw, MenuPickRect, nullptr},
    {"SetupPartitionSplit", MENU_TYPE_INT, kSetupNumber, &PartitionSplitNumeric, nullptr, nullptr,
     0, DisplaySplit, MenuPickRect, nullptr},
    {"SetupPartitionSplitNew", MENU_TYPE_INT, kSetupNumber, &PartitionSplitNumericNew,
     PHASED(SplitNewEdited), nullptr, 0, DisplaySplit, MenuPickRect, nullptr},
    {"SetupPartitionSplitMB", MENU_TYPE_DISPLAY, kDisplay, &SplitUpdate, nullptr, nullptr, 0,
     DisplaySplitMB, MenuPickRect, nullptr},
    {"SetupPartitionSplitSizeBar", MENU_TYPE_DISPLAY, kDisplay, &SplitUpdate, nullptr, nullptr, 0,
     DisplaySplitBar, MenuPickRect, nullptr},
    {"SetupPartitionSplitBox", MENU_TYPE_DISPLAY, kDisplay, &SplitUpdate, nullptr, nullptr, 0,
     nullptr, MenuPickRect, nullptr},
    {"SetupPartitionSplitEnable", MENU_TYPE_BITS, kEnable, &SetupPartitionSplitEnable, nullptr,
     nullptr, 1, nullptr, nullptr, nullptr},
    {"SetupPartitionAddEnable", MENU_TYPE_BITS, kEnable, &SetupPartitionAddEnable, nullptr, nullptr,
     1, nullptr, nullptr, nullptr},
    {"SetupPartitionEnlargeEnable", MENU_TYPE_BITS, kEnable, &SetupPartitionEnlargeEnable, nullptr,
     nullptr, 1, nullptr, nullptr, nullptr},
    {"SetupPartitionNumber", MENU_TYPE_DISPLAY, kDisplay, nullptr, nullptr, nullptr, 0,
     DisplayRowNumber, MenuPickRect, nullptr},
    {"SetupPartitionApply", MENU_TYPE_BUTTON, kSetupButton, nullptr, SetupPartitionApply, nullptr,
     0, nullptr, MenuPickRect, nullptr},
    {"SetupPartitionAction", MENU_TYPE_INT, kSetupChoice, &SetupPartitionAction, SelectAction,
     nullptr, 0, nullptr, MenuPickRect, nullptr},
    {"SetupPartitionSelectedName", MENU_TYPE_TEXT, kText, &SelectedNameField, nullptr, nullptr, 0,
     nullptr, MenuPickRect, nullptr},
    {"SetupPartitionFrames", MENU_TYPE_INT, kDisplay | MENU_FN_FORMAT, &SetupFrames, nullptr,
     nullptr, 0, nullptr, MenuPickRect, nullptr},
    {"SetupPartitionChangeNTSC", MENU_TYPE_BUTTON, kSetupButton, nullptr, ChangeNtsc, nullptr, 0,
     nullptr, MenuPickRect, nullptr},
    {"SetupPartitionChangePAL", MENU_TYPE_BUTTON, kSetupButton, nullptr, ChangePal, nullptr, 0,
     nullptr, MenuPickRect, nullptr},
    {"SetupPartitionSplitName", MENU_TYPE_TEXT, kText, &SplitNameField, nullptr, nullptr, 0,
     nullptr, MenuPickRect, nullptr},
    {"SetupPartitionSplitFrames", MENU_TYPE_DISPLAY, kDisplay, &SplitUpdate, nullptr, nullptr, 0,
     DisplaySplitFrames, MenuPickRect, nullptr},
    {"SetupPartitionAddName", MENU_TYPE_TEXT, kText, &AddNameField, nullptr, nullptr, 0, nullptr,
     MenuPickRect, nullptr},
    {"SetupPartitionAddFrames", MENU_TYPE_INT, kDisplay | MENU_FN_FORMAT, &AddFrames, nullptr,
     nullptr, 0, nullptr, MenuPickRect, nullptr},
    {"SetupPartitionAddNTSC", MENU_TYPE_BUTTON, kSetupButton, nullptr, AddNtsc, nullptr, 0, nullptr,
     MenuPickRect, nullptr},
    {"SetupPartitionAddPAL", MENU_TYPE_BUTTON, kSetupButton, nullptr, SetupAddPal, nullptr, 0,
     nullptr, MenuPickRect, nullptr},
    {"", MENU_TYPE_END, 0, nullptr, nullptr, nullptr, 0, nullptr, nullptr, nullptr},
};

#undef PHASED
