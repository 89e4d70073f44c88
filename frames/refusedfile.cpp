// The choice offered on the refusal screen for a file that keeps the partition closed.
#include "frames/refusedfile.h"

#include "archive/clipfiles.h"
#include "archive/setaside.h"
#include "base/error.h"
#include "base/log.h"
#include "display/pointer.h"
#include "display/xgraphics_events.h"
#include "framestore/storage.h"
#include "framestore/volumemanager.h"
#include "menu/menumessagedraw.h"

#include <unistd.h>

#include <cstdio>
#include <cstring>

namespace {

// The key devices of 1, 2 and 3 on the main keyboard.
constexpr int KEY_1 = 8, KEY_2 = 14, KEY_3 = 15;

// The one offer on the refusal screen: FramesRefusedFileOffer fills it, Choices words it and
// FramesRefusedFileTryChoice acts on it. backup is indexed by the choice's own number, so entry 0
// is unused. pending is set last, once the file and its partition are known.
struct Offer {
    bool pending = false;
    std::string directory, file, refusal;
    int partition = -1;
    bool backup[3] = {false, false, false};
} gOffer;

// FramesRefusedFileTryChoice recognises a pen press by the text "Hold " and the digit after it, so
// a change to the start of these lines must be made there too. Backups that do not hold the file
// get no line; choice 3 is there regardless.
std::string Choices() {
    std::string keys;
    const std::string name = gOffer.file;
    for (int b = 1; b <= 2; ++b)
        if (gOffer.backup[b])
            keys += "\nHold " + std::to_string(b) + " to restore " + name + " from \"" +
                    gOffer.directory + ".bak" + std::to_string(b) + ".tar\"" +
                    (b == 2 ? " (the older backup)." : ".");
    keys += "\nHold 3 to start without " + name +
            ": it is kept aside, renamed, and every frame it may hold stays taken.";
    return keys;
}

} // namespace

// Starts from an empty offer, so that each early return of an empty string also leaves nothing
// pending.
std::string FramesRefusedFileOffer(const char* refusal) {
    gOffer = Offer();
    gOffer.refusal = refusal ? refusal : "";
    const std::string path = partitionRefusedFile();
    const size_t slash = path.rfind('/');
    if (path.empty() || slash == std::string::npos) return "";
    gOffer.directory = path.substr(0, slash);
    gOffer.file = path.substr(slash + 1);
    for (int i = 0; i < libio::KQ_NPARTAB; ++i) {
        libio::KQPartitionTable e = {};
        if (GetPartitionParameters(i, &e) != 0 || e.type == libio::KQ_PTYPE_UNUSED) continue;
        // The path may fill its whole field without a terminator, hence the bounded length.
        if (gOffer.directory == std::string(e.path, strnlen(e.path, sizeof e.path)))
            gOffer.partition = i;
    }
    if (gOffer.partition < 0) return "";
    for (int b = 1; b <= 2; ++b)
        gOffer.backup[b] = partitionBackupHolds(gOffer.directory.c_str(), gOffer.file.c_str(), b);
    gOffer.pending = true;
    return "The partition is not opened, so that no frame of its clips is given away." + Choices();
}

bool FramesRefusedFilePending() {
    return gOffer.pending;
}

// Returns 0 when nothing valid was chosen, -1 when the choice was tried and failed, leaving the
// offer open, and 1 when it succeeded and the offer is closed.
int FramesRefusedFileTryChoice() {
    if (!gOffer.pending) return 0;
    // A held key, or a press of the pen on the choice's line.
    int choice = 0;
    // The pen is read only when none of the three keys is held, and the lowest key wins.
    if (getbutton(KEY_1))
        choice = 1;
    else if (getbutton(KEY_2))
        choice = 2;
    else if (getbutton(KEY_3))
        choice = 3;
    else if (PointerRead() && PointerPressureOn) {
        const char* line = MenuFatalLineAt(PointerX, PointerY);
        if (line && std::strncmp(line, "Hold ", 5) == 0 && line[5] >= '1' && line[5] <= '3')
            choice = line[5] - '0';
        PointerWaitOff();
    }
    // A held key for a backup that was not offered counts as no choice.
    if (choice == 0 || (choice < 3 && !gOffer.backup[choice])) return 0;
    // From here on 0 stands for setting the file aside.
    const int backup = choice < 3 ? choice : 0;
    // Reading every frame's identity takes a while on a large partition: say what is going on.
    MenuFatalDraw(gOffer.refusal.c_str(), (std::string(backup ? "Restoring " : "Setting aside ") +
                                           gOffer.file + ": looking for the frames it may hold...")
                                              .c_str());
    libio::KQPartitionTable entry = {};
    libio::VolumeManager* vm = getCurrentVolumeManager();
    std::string said;
    int rc = -1;
    if (vm && GetPartitionParameters(gOffer.partition, &entry) == 0) {
        libio::FSDevice* device = vm->GetDevice();
        // Gives the time in a frame's identity, or -1 for a frame without one. It captures device
        // and entry by reference and must not be used after this block.
        const SlotWriteTime slotTime = [&](int frame) -> int64_t {
            const libio::FrameId id = libio::PartitionManager::readFrameId(device, &entry, frame);
            return id.IsNull() ? -1 : int64_t(id.Seconds());
        };
        const char* dir = gOffer.directory.c_str();
        const char* file = gOffer.file.c_str();
        rc = backup ? restorePartitionFile(dir, file, backup, int(entry.frames), slotTime, &said)
                    : setAsidePartitionFile(dir, file, int(entry.frames), slotTime, &said);
    } else {
        said = "The volume is no longer open";
    }
    Log("%s\n", said.c_str());
    std::fprintf(stderr, "%s\n", said.c_str());
    // The reason is drawn together with the choices, so that another one can be tried.
    if (rc != 0) MenuFatalDraw(gOffer.refusal.c_str(), (said + "." + Choices()).c_str());
    // One try per press; a key still held must not reach the program started again.
    while (getbutton(KEY_1) || getbutton(KEY_2) || getbutton(KEY_3))
        usleep(10000);
    if (rc != 0) return -1;
    gOffer.pending = false;
    return 1;
}
