// The saved user state ".status" in the partition's clip directory: a handful of the operator's
// settings, owned by several modules, kept from one run to the next in a 72-byte big-endian file.
#pragma once

#include <cstddef>
#include <cstdint>

constexpr uint16_t STATUS_MAGIC = 0xFAF8;
constexpr int STATUS_FILE_SIZE = 72; // a 68-byte file (no background field) is accepted
// The largest file taken for the state: anything larger is no state file of this program.
constexpr size_t STATUS_FILE_BOUND = 65536;
extern char StatusDirectory[1024];
extern const char StatusFileName[]; // ".status"

// The settings, in file order from offset 8.
enum StatusField {
    STATUS_CLIP_DISPLAY_MODE,
    STATUS_REEL_MENU,
    STATUS_IMAGE_FILE_TYPE,
    STATUS_IMAGE_COMPRESSION,
    STATUS_HELP_MODE,
    STATUS_PROXY_TYPE,
    STATUS_PROXY_ASPECT_ENABLE,
    STATUS_AUTO_SAVE_DELAY,
    STATUS_VIDEO_FIELD_DOMINANCE,
    STATUS_FRAMES_PER_SECOND,
    STATUS_POINTER_RATE,
    STATUS_POINTER_THRESHOLD,
    STATUS_MULTISAMPLE_ENABLE,
    STATUS_SCALE_SETUPS,
    // The word at offset 64, written as 0 by programs that keep nothing there (and so read back
    // as every page's first mode): the image page's import mode in its low byte, its export mode
    // in the next; the two high bytes stay 0 for other pages' modes.
    STATUS_PAGE_MODES,
    STATUS_FIELDS
};

struct StatusValues {
    int32_t field[STATUS_FIELDS];
    float backgroundIntensity; // percent
};
// The program's defaults (the auto-save delay's default is its module's; 0 here).
StatusValues StatusDefaults();

// How each module's setting is read and applied; start-up binds the modules that exist. A field
// without a binding keeps the value last loaded (or its default), so saving never loses it.
struct StatusBinding {
    int32_t (*get)();
    void (*set)(int32_t value);
};
void StatusBind(StatusField field, StatusBinding binding);
void StatusBindBackground(float (*get)(), void (*set)(float));
// The partition's clip directory (where the state lives) and the display-layout restore run
// right after the layout is applied.
extern const char* (*StatusClipDirectory)();
extern void (*StatusRestoreDisplay)(int32_t clipDisplayMode);

// Never raises an error; with Debug, reports what it did on standard output. A name that is no
// plain file (a FIFO, a device, a folder) or past STATUS_FILE_BOUND is ignored at once, and said
// on standard output also without Debug.
void StatusLoad();
void StatusSave(); // an operating-system error on failure

// The file image: encode the 72 bytes; decode reports which part was readable.
enum class StatusDecode { Ok, NoBackground, Short, BadMagic, BadVersion };
void StatusEncode(const StatusValues& v, uint8_t out[STATUS_FILE_SIZE]);
StatusDecode StatusDecodeBytes(const uint8_t* bytes, size_t size, StatusValues* v);
