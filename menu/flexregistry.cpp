// The registry of menu functions: the page modules' tables in list order, looked up by
// lower-case name while the menu files are read; and menu icons read from SGI image files.
#include "menu/flex.h"
#include "menu/keyboard.h"

#include "platform/sgiimage.h"

#include <GL/gl.h>

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <unordered_map>

// Slot order decides which row wins when two tables share a name, since the build walks the slots
// upward and keeps the first. A null slot is skipped.
MenuFunctionRecord* FlexFunctionsList[FLEX_TABLES + 1] = {};

namespace {

// The engine's own tables are part of the program from the start.
struct OwnTables {
    OwnTables() {
        FlexFunctionsList[FLEX_MENU] = MenuMenuFunctions;
        FlexFunctionsList[FLEX_KEYBOARD] = KeyboardMenuFunctions;
        FlexFunctionsList[FLEX_MESSAGE] = MessageMenuFunctions;
        FlexFunctionsList[FLEX_HELP] = HelpMenuFunctions;
    }
} ownTables;

// Null before the first build and after a release. The map owns its keys but not the records: its
// values point into the tables, which must outlive it.
std::unordered_map<std::string, MenuFunctionRecord*>* Registry = nullptr;

// The name must not be null. Names that agree in their first 199 characters, ignoring case, give
// the same key.
std::string LowerName(const char* name) {
    std::string s = name;
    if (s.size() > 199) s.resize(199); // a name pool slot holds 199 characters
    // The cast matters: tolower is undefined for a negative char other than EOF.
    for (char& c : s)
        c = char(std::tolower(static_cast<unsigned char>(c)));
    return s;
}

} // namespace

// The registry does not see the change until the next FlexRegistryBuild. A slot out of range is
// ignored, and a null table empties the slot.
void FlexRegisterFunctions(FlexTableSlot slot, MenuFunctionRecord* table) {
    if (slot >= 0 && slot < FLEX_TABLES) FlexFunctionsList[slot] = table;
}

void FlexRegistryBuild() {
    FlexRegistryRelease();
    Registry = new std::unordered_map<std::string, MenuFunctionRecord*>();
    Registry->reserve(FLEX_REGISTRY_SIZE);
    for (int t = 0; t < FLEX_TABLES; ++t) {
        MenuFunctionRecord* table = FlexFunctionsList[t];
        if (!table) continue;
        for (MenuFunctionRecord* row = table; row->name && row->name[0]; ++row) {
            std::string key = LowerName(row->name);
            if (Registry->count(key)) {
                if (t == FLEX_PAINT_WAITING) continue; // the real row is registered
                std::fprintf(stderr, "Duplicate menu entry : %s\n", row->name);
                continue;
            }
            // Tested after the duplicate check, so duplicates are still reported once the registry
            // is full.
            if (Registry->size() >= size_t(FLEX_REGISTRY_SIZE)) continue; // full: not registered
            Registry->emplace(std::move(key), row);
        }
    }
}

// The name must be non-null and already lower-case; nothing is folded or cut here, so one longer
// than 199 characters finds nothing.
MenuFunctionRecord* FlexRegistryLookup(const char* lowerName) {
    if (!Registry) return nullptr;
    auto it = Registry->find(lowerName);
    return it == Registry->end() ? nullptr : it->second;
}

void FlexRegistryRelease() {
    delete Registry;
    Registry = nullptr;
}

// Walks the tables, not the registry, so duplicates and unregistered rows are printed too; an
// empty item closes each table.
void SpillGuts() {
    for (int t = 0; t < FLEX_TABLES; ++t) {
        const MenuFunctionRecord* row = FlexFunctionsList[t];
        if (!row) continue;
        for (; row->name && row->name[0]; ++row)
            std::printf("Item |%s|\n", row->name);
        std::printf("Item |%s|\n", "");
    }
}

// On success the caller owns the pixels and releases them with std::free. They take four bytes
// each even for a three-channel file. On failure the outputs stay untouched.
unsigned char* FlexLoadIcon(const char* path, uint16_t* width, uint16_t* height, int* format) {
    // A missing icon is the caller's to report: keep the image library quiet while trying.
    platform::i_seterror([](const char*) {});
    platform::SgiImage* image = platform::iopen(path, "r");
    platform::i_seterror(nullptr);
    if (!image) return nullptr;
    struct Closer {
        platform::SgiImage* image;
        ~Closer() { platform::iclose(image); }
    } closer{image};

    unsigned w = image->xsize, h = image->ysize, z = image->dim < 3 ? 1 : image->zsize;
    if (w == 0 || h == 0 || w > FLEX_ICON_MAX || h > FLEX_ICON_MAX) return nullptr;
    if (platform::SGI_BPP(image->type) != 1) return nullptr; // the gamma tables take 8-bit samples
    static const int formats[5] = {0, GL_LUMINANCE, GL_LUMINANCE_ALPHA, GL_RGB, GL_RGBA};
    if (z != 3 && z != 4) return nullptr;

    std::unique_ptr<unsigned char, void (*)(void*)> pixels(
        static_cast<unsigned char*>(std::malloc(size_t(w) * h * 4)), std::free);
    // Holds one image row, channel after channel. With w = 32, channel 2 of pixel 5 is read from
    // rows[69] and written to out[22].
    std::unique_ptr<uint16_t[]> rows(new (std::nothrow) uint16_t[size_t(w) * 4]);
    if (!pixels || !rows) return nullptr;
    for (unsigned y = 0; y < h; ++y) {
        for (unsigned c = 0; c < z; ++c)
            if (platform::getrow(image, rows.get() + c * w, y, c) < 0) return nullptr;
        unsigned char* out = pixels.get() + size_t(y) * w * 4;
        for (unsigned x = 0; x < w; ++x) {
            for (int c = 0; c < 3; ++c) {
                unsigned v = rows[c * w + x] & 0xff;
                const uint16_t* ramp = MenuHooks.gammaInverse[c];
                out[4 * x + c] = static_cast<unsigned char>(ramp ? ramp[v] & 0xff : v);
            }
            // Alpha bypasses the gamma ramps; a three-channel image becomes opaque.
            out[4 * x + 3] = z == 4 ? static_cast<unsigned char>(rows[3 * w + x] & 0xff) : 255;
        }
    }
    *width = uint16_t(w);
    *height = uint16_t(h);
    *format = formats[z];
    return pixels.release();
}
