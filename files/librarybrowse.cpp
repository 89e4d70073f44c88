// The file browser: the directory scan into the entry table, its iterators and pages, and the
// browser items' draw, pick and select functions.
#include "files/librarybrowse.h"

#include "base/error.h"
#include "base/message.h"
#include "base/outsidefile.h"
#include "base/settings.h"
#include "display/graphics.h"
#include "display/kqgl.h"
#include "files/libraryproxy.h"
#include "menu/keyboard.h"
#include "menu/menu.h"
#include "menu/menudrawgl.h"

#include <dirent.h>
#include <strings.h>
#include <sys/stat.h>
#include <unistd.h>

#include <GL/gl.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <string>
#include <vector>

LibraryFileEntry FileNames[LIBRARY_MAX_FILES];
int16_t LibraryTotalFiles = 0, LibraryTotalDirectories = 0;
int LibraryCurrentFile = -1, LibraryCurrentDirectory = -1;
char CurrentDirectory[1024] = "", PreviousDirectory[1024] = "";
char LibraryFilter[1024] = "";
int32_t LibraryFilterActive = 0;
int16_t LibraryPageNumber = 0;
int16_t MaxDisplayedFiles = -1;
int16_t LibraryFileNumber = 0;
int32_t LibraryDisplayMode = 0;
int LibraryActive = 0;

namespace {

char ScanDirPath[1024] = "";
char ScanDirExtension[24] = "";
int16_t ExtensionLength = 0;
char CurrentLibraryFilter[1024] = "";

int Files() {
    return LibraryTotalFiles - LibraryTotalDirectories;
}

// "~" at the start of a directory stands for the installation directory.
std::string Expand(const char* directory) {
    if (directory[0] == '~') return std::string(BaseDirectory) + (directory + 1);
    return directory;
}

std::string StripExtension(const char* name) {
    size_t n = std::strlen(name);
    return std::string(name, n > size_t(ExtensionLength) ? n - size_t(ExtensionLength) : n);
}

const char* Label(const char* fallback) {
    const char* label = MenuItem ? MenuCurrentLabel(MenuItem) : "";
    return label && label[0] ? label : fallback;
}

// The entry a slot shows: its slot number on the current page.
int SlotEntry(const MenuItemRecord* item, bool learn) {
    int k = item ? item->ownValue : 0;
    if (learn && k + 1 > MaxDisplayedFiles) MaxDisplayedFiles = int16_t(k + 1);
    return k + LibraryPageNumber * std::max<int>(MaxDisplayedFiles, 1);
}

bool Named(const MenuItemRecord* item, const char* name) {
    return item->function && item->function->name && std::strcmp(item->function->name, name) == 0;
}

// Whether the list the slot belongs to lays a folder slot over a file slot (one place shows a
// folder or a file, as the Images page does) rather than in a column of its own beside the
// files (the plug-in browser).
bool FoldersShareTheFilesPlaces(const MenuItemRecord* item) {
    if (!item || !MenuItems || item < MenuItems || item >= MenuItems + MENU_ITEMS_SIZE) return true;
    const MenuItemRecord* first = item;
    while (first > MenuItems && first[-1].function && first[-1].function->type != MENU_TYPE_END)
        --first;
    const MenuItemRecord* end = MenuItems + MENU_ITEMS_SIZE;
    for (const MenuItemRecord* d = first;
         d < end && d->function && d->function->type != MENU_TYPE_END; ++d) {
        if (!Named(d, "DirTitle")) continue;
        for (const MenuItemRecord* f = first;
             f < end && f->function && f->function->type != MENU_TYPE_END; ++f)
            if (Named(f, "FileTitle") && f->x == d->x && f->y == d->y) return true;
    }
    return false;
}

// The entry a slot of the list shows. Where folders have a column of their own, the folder
// column (match value 1) counts the folders from its first slot and the file column and the
// columns beside it count the files from theirs, so that no file slot stands blank beside a
// folder; where one place shows a folder or a file, every slot counts the entries from the first.
int ColumnEntry(const MenuItemRecord* item, const MenuFunctionRecord* f, bool learn) {
    const int n = SlotEntry(item, learn);
    if (FoldersShareTheFilesPlaces(item)) return n;
    return f && f->matchValue == 1 ? n : n + LibraryTotalDirectories;
}

} // namespace

int CompareFileNames(const LibraryFileEntry* a, const LibraryFileEntry* b) {
    if (a->directory != b->directory) return a->directory ? -1 : 1;
    return std::strcmp(a->name, b->name);
}

int ScanDir(const char* path, const char* extension, const char* filter) {
    std::snprintf(CurrentLibraryFilter, sizeof CurrentLibraryFilter, "%s", filter ? filter : "");
    if (extension && extension[0])
        std::snprintf(ScanDirExtension, sizeof ScanDirExtension, ".%s", extension);
    else
        ScanDirExtension[0] = '\0';
    ExtensionLength = int16_t(std::strlen(ScanDirExtension));
    std::snprintf(ScanDirPath, sizeof ScanDirPath, "%s", path);
    LibraryTotalFiles = LibraryTotalDirectories = 0;
    LibraryRewind();

    dirent** list = nullptr;
    int n = scandir(path, &list, nullptr, alphasort);
    if (n < 0) ErrorUnix("%s", path);
    for (int i = 0; i < n; ++i) {
        const char* name = list[i]->d_name;
        if (LibraryTotalFiles < LIBRARY_MAX_FILES) {
            std::string full = std::string(path) + "/" + name;
            struct stat st;
            LibraryFileEntry& e = FileNames[LibraryTotalFiles];
            if (stat(full.c_str(), &st) == 0 && S_ISDIR(st.st_mode)) {
                if (strcasecmp(name, ".") != 0 && std::strlen(name) + 2 <= sizeof e.name) {
                    std::snprintf(e.name, sizeof e.name, "%s/", name);
                    e.directory = 1;
                    ++LibraryTotalFiles;
                    ++LibraryTotalDirectories;
                }
            } else if (name[0] == '.') {
                // Hidden files (the placeholders that keep the shipped folders) are not listed.
            } else if (std::strlen(name) > size_t(ExtensionLength) &&
                       std::strlen(name) < sizeof e.name) {
                std::string base = StripExtension(name);
                bool take = true;
                if (CurrentLibraryFilter[0] && base.find(CurrentLibraryFilter) == std::string::npos)
                    take = false;
                if (ExtensionLength &&
                    std::strcmp(name + std::strlen(name) - ExtensionLength, ScanDirExtension) != 0)
                    take = false;
                if (take) {
                    std::snprintf(e.name, sizeof e.name, "%s", name);
                    e.directory = 0;
                    ++LibraryTotalFiles;
                }
            }
        }
        std::free(list[i]);
    }
    std::free(list);
    std::sort(FileNames, FileNames + LibraryTotalFiles,
              [](const LibraryFileEntry& a, const LibraryFileEntry& b) {
                  return CompareFileNames(&a, &b) < 0;
              });
    if (LibraryTotalFiles == 0) {
        std::snprintf(FileNames[0].name, sizeof FileNames[0].name, "../");
        FileNames[0].directory = 1;
        LibraryTotalFiles = LibraryTotalDirectories = 1;
    }
    return Files();
}

int LibraryScanFiles(const char* directory, const char* extension) {
    std::string path = Expand(directory);
    // A folder that is not there is said so; the record keeps the page's folder, so that the
    // next list opens there again once it is made (sending it to the root made the next save
    // write into "/").
    if (chdir(path.c_str()) != 0) ErrorUnix("%s", path.c_str());
    std::snprintf(CurrentDirectory, sizeof CurrentDirectory, "%s", path.c_str());
    if (std::strcmp(CurrentDirectory, PreviousDirectory) != 0) {
        std::snprintf(PreviousDirectory, sizeof PreviousDirectory, "%s", CurrentDirectory);
        LibraryPageNumber = 0;
        MaxDisplayedFiles = -1;
    }
    return ScanDir(path.c_str(), extension, LibraryFilterActive ? LibraryFilter : "");
}

void LibraryRewind() {
    LibraryCurrentFile = LibraryCurrentDirectory = -1;
}

const LibraryFileEntry* LibraryFirstFile() {
    LibraryCurrentFile = 0;
    return Files() > 0 ? &FileNames[LibraryTotalDirectories] : nullptr;
}

const LibraryFileEntry* LibraryNextFile() {
    if (LibraryCurrentFile + 1 >= Files()) return nullptr;
    ++LibraryCurrentFile;
    return &FileNames[LibraryTotalDirectories + LibraryCurrentFile];
}

const LibraryFileEntry* LibraryNextEntry() {
    return LibraryNextFile();
}

const LibraryFileEntry* LibraryFirstDirectory() {
    LibraryCurrentDirectory = 0;
    return LibraryTotalDirectories > 0 ? &FileNames[0] : nullptr;
}

const LibraryFileEntry* LibraryNextDirectory() {
    if (LibraryCurrentDirectory + 1 >= LibraryTotalDirectories) return nullptr;
    return &FileNames[++LibraryCurrentDirectory];
}

void LibraryPage(int step) {
    const int perPage = std::max<int>(MaxDisplayedFiles, 1);
    const int last = std::max(0, (LibraryTotalFiles - 1) / perPage);
    switch (step) {
    case 0:
        LibraryPageNumber = 0;
        break;
    case 1:
        LibraryPageNumber = int16_t(last);
        break;
    case 2:
        if (LibraryPageNumber > 0) --LibraryPageNumber;
        break;
    case 3:
        if (LibraryPageNumber < last) ++LibraryPageNumber;
        break;
    default:
        break;
    }
}

void InitBrowseTitle() {
    MaxDisplayedFiles = -1;
    LibraryPageNumber = 0;
}

void LibraryFilterActivate() {
    if (Library) LibraryScanFiles(Library->directory, Library->extension);
    MenuDisplay();
}

void LibraryFilterEdit(const char*) {
    if (Library) LibraryScanFiles(Library->directory, Library->extension);
}

namespace {

constexpr int MSG_NO_FILES = 577;

} // namespace

std::string LibraryResolve(const char* typed) {
    if (typed[0] == '/') return typed;
    if (typed[0] == '~' && (typed[1] == '\0' || typed[1] == '/')) return Expand(typed);
    const std::string here = Library ? Expand(Library->directory) : std::string(CurrentDirectory);
    return here + "/" + typed;
}

void LibraryEnterFolder(const char* path) {
    if (!Library) return;
    if (chdir(path) != 0) ErrorUnix("%s", path);
    char here[1024];
    if (!getcwd(here, sizeof here)) ErrorUnix("%s", path);
    // The record's directory is the page's own buffer (LIBRARY_PATH_SIZE bytes).
    std::memcpy(const_cast<char*>(Library->directory), here, std::strlen(here) + 1);
    const int files = LibraryScanFiles(Library->directory, Library->extension);
    MenuDisplay();
    // Over the page drawn; the folder's whole path shows above the list.
    const char* last = std::strrchr(here, '/');
    if (files == 0)
        MessageDisplay(MSG_NO_FILES, last && last[1] ? last + 1 : here, Library->extension);
}

bool LibraryOpenTypedFolder(const char* typed) {
    if (!Library || !typed[0]) return false;
    const std::string path = LibraryResolve(typed);
    struct stat st;
    if (stat(path.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) return false;
    LibraryEnterFolder(path.c_str());
    // The name is typed next, in the folder now shown.
    Library->fileName[0] = '\0';
    KeyboardKeepEntry = 1;
    return true;
}

namespace {

// ---- Drawing ------------------------------------------------------------------------------------

void DisplayFileTitle() {
    LibraryActive = 1;
    const int n = ColumnEntry(MenuItem, MenuFunction, true);
    LibraryFileNumber = int16_t(n);
    const bool dirItem = MenuFunction && MenuFunction->matchValue == 1;
    char text[1200];
    if (n >= LibraryTotalFiles) {
        if (dirItem) return;
        text[0] = '\0';
    } else if (dirItem) {
        if (!FileNames[n].directory) return;
        std::snprintf(text, sizeof text, Label("%s"), FileNames[n].name);
    } else {
        if (FileNames[n].directory) return;
        std::snprintf(text, sizeof text, Label("%s"), StripExtension(FileNames[n].name).c_str());
    }
    MenuDrawItemTitle(text);
}

// The time code, duration and creation items: counted like the list.
const LibraryFileEntry* ListEntry() {
    LibraryActive = 1;
    const int n = ColumnEntry(MenuItem, MenuFunction, true);
    LibraryFileNumber = int16_t(n);
    if (n >= LibraryTotalFiles || FileNames[n].directory) return nullptr;
    return &FileNames[n];
}

void DisplayTimeCode() {
    const LibraryFileEntry* e = ListEntry();
    char text[200] = "";
    if (e)
        std::snprintf(text, sizeof text, Label("%02d:%02d:%02d:%02d"), e->timeCode[0],
                      e->timeCode[1], e->timeCode[2], e->timeCode[3]);
    MenuDrawItemTitle(text);
}

void DisplayDuration() {
    const LibraryFileEntry* e = ListEntry();
    char text[200] = "";
    if (e) std::snprintf(text, sizeof text, Label("%5d"), e->duration);
    MenuDrawItemTitle(text);
}

void DisplayCreated() {
    const LibraryFileEntry* e = ListEntry();
    char text[200] = "";
    if (e) {
        std::time_t t = e->created;
        std::tm local{};
        localtime_r(&t, &local);
        std::strftime(text, sizeof text, "%H:%M %a %d %b %y", &local);
    }
    MenuDrawItemTitle(text);
}

void DisplayFileBrowse() {
    LibraryActive = 1;
    const int n = SlotEntry(MenuItem, true);
    LibraryFileNumber = int16_t(n);
    if (n >= Files() || !MenuItem) return;
    const LibraryFileEntry& e = FileNames[n + LibraryTotalDirectories];
    char text[1200];
    std::snprintf(text, sizeof text, Label("%s"), StripExtension(e.name).c_str());
    int pw = LibraryProxyWidth,
        ph = LibraryProxyHeight > 0 ? LibraryProxyHeight : LibraryProxyWidth * 3 / 4;
    if (GraphicsZoomMin) {
        pw = std::min(pw, 180);
        ph = std::min(ph, 121);
    }
    const MenuItemRecord& item = *MenuItem;
    const int h = item.width * ph / std::max(pw, 1);
    const int y = item.y + item.height / 2 - (h + 30) / 2;
    MenuDrawItemSize(item.x, y, item.width, h + 30, text);

    // The picture: the proxy saved beside the file, 8-bit RGB rows (LibraryLoadProxy adds the
    // proxy extension to the file's path).
    std::string path = std::string(CurrentDirectory) + "/" + e.name;
    int w = 0, hh = 0, depth = 0;
    std::vector<unsigned char> pixels(size_t(LibraryProxyWidth) * 1024 * 4);
    if (!LibraryLoadProxy(path.c_str(), pixels.data(), pixels.size(), &w, &hh, &depth)) return;
    if (depth != LibraryProxyDepth || !GraphicsInitFlag || w <= 0 || hh <= 0) return;
    const int canvasWidth = ButtonCanvasRight - ButtonCanvasLeft + 1;
    const float z = float(canvasWidth) / float(pw);
    glEnable(GL_SCISSOR_TEST);
    glScissor(ButtonCanvasLeft, ButtonCanvasBottom, canvasWidth,
              ButtonCanvasTop - ButtonCanvasBottom + 1);
    glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_FALSE);
    glPixelZoom(float(pw) * z / float(w), float(ph) * z / float(hh));
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    glRasterPos2i(ButtonCanvasLeft, ButtonCanvasBottom);
    glDrawPixels(w, hh, GL_RGB, GL_UNSIGNED_BYTE, pixels.data());
    glPixelZoom(1.0f, 1.0f);
    glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
    const uint32_t c = MenuColors[1].displayed;
    glColor4ub(GLubyte(c >> 24), GLubyte(c >> 16), GLubyte(c >> 8), 255);
    kqOutRecti(ButtonCanvasLeft, ButtonCanvasBottom, ButtonCanvasRight,
               ButtonCanvasBottom + int(float(ph) * z) - 1);
    GraphicsScreenMask();
    // The name in the strip above the picture, which covers where the box put it.
    MenuDrawItemSize(item.x, y + h, item.width, 30, text);
}

// ---- Picking ------------------------------------------------------------------------------------

// The pick pass names the item it tries in PickItem and PickFunction (MenuItem and MenuFunction
// are the drawing pass's and name whichever item was drawn last).
void PickFileTitle() {
    if (!PickItem) return;
    const int n = ColumnEntry(PickItem, PickFunction, false);
    if (n >= LibraryTotalFiles) return;
    const bool dirItem = PickFunction && PickFunction->matchValue == 1;
    if (bool(FileNames[n].directory) != dirItem) return;
    MenuPickRect();
}

void PickFileBrowse() {
    if (!PickItem) return;
    const int n = SlotEntry(PickItem, false);
    if (n >= Files()) return;
    int pw = LibraryProxyWidth, ph = LibraryProxyHeight;
    if (LibraryHooks.partitionProxy) {
        int depth = 0;
        float aspect = 1;
        LibraryHooks.partitionProxy(&pw, &ph, &depth, &aspect);
    }
    const MenuItemRecord& item = *PickItem;
    const int h = item.width * ph / std::max(pw, 1);
    const int y = item.y + item.height / 2 - (h + 30) / 2;
    if (GraphicsInitFlag) glRecti(item.x, y, item.x + item.width, y + h + 30);
}

// ---- Selecting ----------------------------------------------------------------------------------

// Hands the entry's path to the pressed record's handler; a refused overwrite offers the name
// again for editing.
void SelectFile(int entry) {
    if (!Library || FileNames[entry].directory) return;
    LibraryMakePath(Library->directory, Library->extension, FileNames[entry].name,
                    Library->fileName);
    // A name the list shows may be no file at all (a FIFO, a device, a link to a folder): it is
    // refused in the words a reader uses, before any page opens it.
    if (const char* words = OutsideFileKindWords(Library->fileName))
        Error(365, Library->fileName, words);
    if (Library->handler) Library->handler(Library->fileName);
    if (LibraryOverwriteConfirmAborted) {
        LibraryOverwriteConfirmAborted = 0;
        MenuConditionalFlag = 0;
        const size_t n = std::min(std::strlen(Library_File), sizeof Library_Temp - 1);
        std::memcpy(Library_Temp, Library_File, n);
        Library_Temp[n] = '\0';
        if (KeyboardString) {
            std::snprintf(KeyboardString, size_t(Library->size), "%s", Library_Temp);
            KeyboardPointer = int16_t(std::strlen(KeyboardString));
            MenuUpdate(&KeyboardString, 1);
        }
        MenuUpdate(Library, 1);
    }
}

void LibraryBrowseSelect() {
    if (!PickItem) return;
    const int entry = SlotEntry(PickItem, false) + LibraryTotalDirectories;
    MenuUpdateItem(PickItem, 1);
    if (entry >= LibraryTotalFiles) return;
    SelectFile(entry);
}

void LibraryListSelect() {
    if (!PickItem) return;
    // The list acts on the entry it shows, in both modes: a folder pressed (the parent "../"
    // among them) is entered, a file is chosen.
    const int n = ColumnEntry(PickItem, PickFunction, false);
    if (n >= LibraryTotalFiles) return;
    if (FileNames[n].directory && Library) {
        PickItem->lit = 0;
        LibraryEnterFolder((Expand(Library->directory) + "/" + FileNames[n].name).c_str());
        return;
    }
    SelectFile(n);
    PickItem->lit = 0;
}

void LibraryHomeFolder() {
    const char* home = std::getenv("HOME");
    if (home && home[0]) LibraryEnterFolder(home);
}

void LibraryInstallationFolder() {
    LibraryEnterFolder(BaseDirectory);
}

void LibraryPageItem() {
    if (PickFunction) LibraryPage(PickFunction->matchValue);
}

TextFieldRecord LibraryFilterString = {LibraryFilter, sizeof LibraryFilter, 0, LibraryFilterEdit};

} // namespace

MenuFunctionRecord LibraryMenuFunctions[] = {
    {"TimeCode", MENU_TYPE_BUTTON, 0x200, nullptr, nullptr, nullptr, 0, DisplayTimeCode,
     PickFileTitle, nullptr},
    {"Duration", MENU_TYPE_BUTTON, 0x200, nullptr, nullptr, nullptr, 0, DisplayDuration,
     PickFileTitle, nullptr},
    {"Created", MENU_TYPE_BUTTON, 0x200, nullptr, nullptr, nullptr, 0, DisplayCreated,
     PickFileTitle, nullptr},
    {"Browse", MENU_TYPE_INT, 0x213, &LibraryDisplayMode, InitBrowseTitle, nullptr, 0, nullptr,
     MenuPickRect, nullptr},
    {"Titles", MENU_TYPE_INT, 0x213, &LibraryDisplayMode, InitBrowseTitle, nullptr, 1, nullptr,
     MenuPickRect, nullptr},
    {"LibraryHome", MENU_TYPE_BUTTON, 0x21a, nullptr, LibraryHomeFolder, nullptr, 0, nullptr,
     MenuPickRect, nullptr},
    {"LibraryInstallation", MENU_TYPE_BUTTON, 0x21a, nullptr, LibraryInstallationFolder, nullptr, 0,
     nullptr, MenuPickRect, nullptr},
    {"FirstPage", MENU_TYPE_BUTTON, 0x21a, nullptr, LibraryPageItem, nullptr, 0, nullptr,
     MenuPickRect, nullptr},
    {"LastPage", MENU_TYPE_BUTTON, 0x21a, nullptr, LibraryPageItem, nullptr, 1, nullptr,
     MenuPickRect, nullptr},
    {"UpPage", MENU_TYPE_BUTTON, 0x21a, nullptr, LibraryPageItem, nullptr, 2, nullptr, MenuPickRect,
     nullptr},
    {"DownPage", MENU_TYPE_BUTTON, 0x21a, nullptr, LibraryPageItem, nullptr, 3, nullptr,
     MenuPickRect, nullptr},
    {"FileTitle", MENU_TYPE_BUTTON, 0x208, nullptr, LibraryListSelect, nullptr, 0, DisplayFileTitle,
     PickFileTitle, nullptr},
    {"DirTitle", MENU_TYPE_BUTTON, 0x208, nullptr, LibraryListSelect, nullptr, 1, DisplayFileTitle,
     PickFileTitle, nullptr},
    {"FileBrowse", MENU_TYPE_BUTTON, 0x200, nullptr, LibraryBrowseSelect, nullptr, 0,
     DisplayFileBrowse, PickFileBrowse, nullptr},
    {"CurrentDirectory", MENU_TYPE_DISPLAY, 0x2, CurrentDirectory, nullptr, nullptr, 0, nullptr,
     MenuPickRect, nullptr},
    {"LibraryFilter", MENU_TYPE_TEXT, 0x606, &LibraryFilterString, KeyboardSave, nullptr, 0,
     nullptr, MenuPickRect, nullptr},
    {"LibraryFilterActive", MENU_TYPE_BOOLEAN, 0x213, &LibraryFilterActive, LibraryFilterActivate,
     nullptr, 1, nullptr, MenuPickRect, nullptr},
    {"", MENU_TYPE_END, 0, nullptr, nullptr, nullptr, 0, nullptr, nullptr, nullptr},
};
