// The tape page: up to 20 devices declared by "Tape" lines (a drive path under /dev, or a plain
// file), each with a save task and a load task of its own that copy a clip's frames out as one
// stream (header, then a record a frame) and read such a stream back into a new clip while the
// operator goes on working. The main loop's idle check finishes a transfer; an abort waits for
// its task to be gone. Records of the framestore's own size and depth load as they are; records
// of another size or depth (8-bit RGB rows, slots of three or four bytes a pixel, 12-bit slots
// packed or not) are converted to the 8-bit framestore and placed by the resize mode (centre,
// fit, fill).
#pragma once

#include "clip/timecode.h"

#include <atomic>
#include <cstdint>

struct ClipRecord;
struct MenuFunctionRecord;
struct MpTaskHandle;

constexpr int TAPE_MAX_DEVICES = 20;
constexpr uint32_t CLIP_FRAME_PENDING = 0x800; // a frame the load has not written yet
// Records in flight between a transfer's task (the stream's side) and its helper thread (the
// framestore's side): one is moved on one side while the next is moved on the other.
constexpr int TAPE_RELAY_SLOTS = 2;

struct TapeDeviceRecord {
    int configured = 0;
    int format = 0, fileFormat = 0;
    char path[255] = {};
    char label[255] = {};
    int blockSize = 131072;
    // Load slot.
    MpTaskHandle* loadTask = nullptr;
    int loadFd = -1;
    int loadStart = 0, loadFrames = 0, loadCount = 0;
    int tapeWidth = 0, tapeHeight = 0, tapeDepth = 0, tapeRecordSize = 0;
    int tapeFrames = 0; // the header's 32-bit count
    std::atomic<int> loadFinished{0};
    int loadFailed = 0; // a read failed: the idle check keeps the frames read, as an abort does
    int resizeMode = 0, resizeFilter = 0;
    ClipRecord* loadClip = nullptr;
    void* readBuffers[TAPE_RELAY_SLOTS] = {};
    void* proxyBuffer = nullptr;
    // Save slot.
    MpTaskHandle* saveTask = nullptr;
    int saveFd = -1;
    int saveRecordSize = 0, saveIOSize = 0, saveFrames = 0;
    std::atomic<int> saveFinished{0};
    int savedState = 0;
    ClipRecord* saveClip = nullptr;
    void* saveBuffers[TAPE_RELAY_SLOTS] = {};
    void* saveFrameBuffer = nullptr; // unpacked frames, for records of 8-bit RGB rows
    void* loadFrameBuffer = nullptr;
    void* loadRgb[3] = {}; // a load's conversion: the tape's picture, its region resized, the frame
    void* loadWide = nullptr; // a 12-bit record unpacked into 16-bit words
    int loadConvert = 0;      // records are converted (another depth) or placed (another size)
    int saveCompat = 0;       // the 8-bit RGB switch as it was when the save started
};

extern TapeDeviceRecord Tape[TAPE_MAX_DEVICES];
extern int TapeTotalDevices;
extern int32_t tapeCurDev;
extern const char* const TapeFormats[2];
extern int32_t TapeFormat, TapeFileFormat, TapeResize, TapeResizeFilter, Tape40Compat;
extern NumericRecord TapeBlockSizeNumeric, TapeLoadStartFrameNumeric, TapeLoadFramesNumeric;
extern char TapeName[1024];
extern int32_t TapeLoadActive, TapeSaveActive;
extern int16_t TapeMenu;
extern MenuFunctionRecord TapeMenuFunctions[];

int TapeConfig(const char* line);
void TapeInit();
void TapeUnInit();
int TapeCheckActive();
void TapeCheckUnInit();
void TapeCheckIdle();

void TapeDeviceChanged();
void TapeSettingsChanged();
void TapeDeviceNameChanged(const char* text);
// The start actions once their clip or destination is picked (TapeSave and TapeLoad pick it).
void TapeSaveClip(ClipRecord* clip);
void TapeLoadAt(int reel, int position);
void TapeSave();
void TapeLoad();
void TapeSaveAbort();
void TapeLoadAbort();
// The title of the frames item: "Frames All" for 0, else "Frames %d".
void TapeLoadFramesTitle(int frames, char* title, int size);
// Where a tape picture of w x h goes in a frame of W x H by the resize mode: the source and the
// destination rectangles (inclusive corners: x1, y1, x2, y2).
void TapePlacement(int mode, int w, int h, int W, int H, int source[4], int destination[4]);
// Forgets every device (tests).
void TapeResetDevices();
