// The image module's settings, configuration keywords, LUT sets, library error mapping and the
// unpacking of compressed files.
#include "imagefiles/imagemodule.h"

#include "base/config.h"
#include "base/error.h"
#include "base/eval.h"
#include "base/library.h"
#include "base/log.h"
#include "base/message.h"
#include "base/outsidefile.h"
#include "base/tools.h"
#include "display/graphics.h"
#include "files/apple.h"
#include "frames/framesinit.h"
#include "menu/menu.h"
#include "platform/sgiimage.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

extern char** environ;

int ImageFileType = IM_FILE_SGI;
char ImageDirectory[IMAGE_NAME_SIZE] = "";
char ImageExtension[IMAGE_EXT_SIZE] = "sgi";
char ImageFileName[IMAGE_NAME_SIZE] = "";
char ImageInLutName[IMAGE_NAME_SIZE] = "", ImageOutLutName[IMAGE_NAME_SIZE] = "";
IMLutSet *ImageInLutSet = nullptr, *ImageOutLutSet = nullptr;
int UseInLut = 0, UseOutLut = 0;
int ImageCompression = 0;
int ImageImportMode = 0, ImageExportMode = 0, ImageRemoveMode = 0, ImageSaveSelectMode = 0;
int ImportOperation = 0, ImageResizeFilter = 0;
int ImageAlpha = 0, ImageAlphaInvert = 0, Image12LSB = 0;
int Image12LSBEnable = 0, CineonLutEditorEnable = 0;
int ImageStepMode = 0, ImageSegmentClip = 0;
char ImageSequenceName[IMAGE_PATTERN_SIZE] = "Auto";
char ImageExportFormat[IMAGE_PATTERN_SIZE] = ".%04d";
NumericRecord PanStartX = {0, -32767, 32767, 1}, PanStartY = {0, -32767, 32767, 1};
NumericRecord SequenceStart = {1, 0, 9999999, 1}, SequenceStop = {1, 0, 9999999, 1};
NumericRecord SequenceStep = {1, 1, 9999999, 1};
int ImageLoading = 1;
char ImageInLutTitle[16] = "", ImageOutLutTitle[16] = "";
int (*ImagePenPressed)() = nullptr;

namespace {

constexpr int ERR_ABANDON = 10;
constexpr int ERR_NOT_NUMBERED = 541;
constexpr int ERR_EXPORT_PATTERN = 450, ERR_EXPORT_OUTSIDE = 456;
constexpr int ERR_LUT_EOF = 650, ERR_LUT_MEMORY = 651, ERR_LUT_SYNTAX = 652, ERR_LUT_OTHER = 653;
constexpr int ERR_LIBRARY = 451; // library codes the page otherwise ignored
constexpr int ERR_UNPACK = 452;
constexpr int MSG_LUT_WARNING = 576, MSG_UNPACK = 575;

char UnpackFile[IMAGE_NAME_SIZE] = "";

void Copy(char* to, size_t size, const char* from) {
    std::snprintf(to, size, "%s", from ? from : "");
}

// The keyword's one parameter. A comma after the keyword reaches the evaluator as an empty
// first parameter ("Tiff, tiff"), so the rows take two and the second stands in for an empty one.
const char* Parameter() {
    if (EvalChar[1] && EvalChar[1][0]) return EvalChar[1];
    return EvalChar[2] ? EvalChar[2] : "";
}

void ConfigImage() {
    Copy(ImageDirectory, sizeof ImageDirectory, Parameter());
}
void ConfigInLut() {
    Copy(ImageInLutName, sizeof ImageInLutName, Parameter());
}
void ConfigOutLut() {
    Copy(ImageOutLutName, sizeof ImageOutLutName, Parameter());
}
template <int Type>
void ConfigExtension() {
    char* ext = IM_TypeExt(Type);
    if (ext) std::snprintf(ext, IMAGE_EXT_SIZE, "%s", Parameter());
    if (Type == ImageFileType && ext) Copy(ImageExtension, sizeof ImageExtension, ext);
}

const FlexCommand ImageConfigCommands[] = {
    {"Image", 2, 0, ConfigImage},
    {"ImageInLut", 2, 0, ConfigInLut},
    {"ImageOutLut", 2, 0, ConfigOutLut},
    {nullptr, 0, 0, nullptr},
};

// The format names come from the library's table, in its order.
FlexCommand FormatCommands[IM_FILE_MAX + 1];
void (*const FormatHandlers[IM_FILE_MAX])() = {
    ConfigExtension<0>, ConfigExtension<1>, ConfigExtension<2>,
    ConfigExtension<3>, ConfigExtension<4>, ConfigExtension<5>,
    ConfigExtension<6>, ConfigExtension<7>, ConfigExtension<8>,
};

// Loads one LUT file for either direction: the new set, or none for an empty name.
IMLutSet* LoadLut(const char* name, char* storedName, char* title) {
    char chosen[IMAGE_NAME_SIZE];
    Copy(chosen, sizeof chosen, name);
    ToolsStripBlank(chosen);
    IMLutSet* set = nullptr;
    if (chosen[0]) {
        char path[LIBRARY_PATH_SIZE];
        LibraryMakePath(GraphicsLutDirectory(), GraphicsLutExtension(), chosen, path);
        set = ImageLutRead(path);
    }
    if (storedName != chosen) Copy(storedName, IMAGE_NAME_SIZE, chosen);
    ImageLutTitleOf(storedName, title);
    return set;
}

void Rescan() {
    if (Library && LibraryHooks.scanFiles)
        LibraryHooks.scanFiles(Library->directory, Library->extension);
}

} // namespace

int ImageConfig(const char* line) {
    if (ConfigParseCommands(line, ImageConfigCommands)) return 1;
    for (int t = 0; t < IM_FILE_MAX; ++t)
        FormatCommands[t] = FlexCommand{IM_TypeName(t), 2, 0, FormatHandlers[t]};
    FormatCommands[IM_FILE_MAX] = FlexCommand{nullptr, 0, 0, nullptr};
    return ConfigParseCommands(line, FormatCommands);
}

const char* ImageErrorFileName() {
    return ImageFileName;
}

void ImageSetErrorHandler() {
    platform::i_seterror(ErrorImage);
}

void ImageInit() {
    ImageUnpackDone();
    // The configured image directory is made when it is missing, so the page can list it.
    if (ImageDirectory[0]) {
        char dir[IMAGE_NAME_SIZE];
        FramesExpandHome(dir, sizeof dir, ImageDirectory);
        mkdir(dir, 0775);
    }
    PanStartX.value = PanStartY.value = 0;
    if (const char* ext = IM_TypeExt(ImageFileType))
        Copy(ImageExtension, sizeof ImageExtension, ext);
    ImageInLUTLoad(ImageInLutName);
    ImageOutLUTLoad(ImageOutLutName);
    UseInLut = ImageInLutSet != nullptr;
    UseOutLut = ImageOutLutSet != nullptr;
}

void ImageUnInit() {
    ImageUnpackDone();
    IM_Read_LUT(nullptr);
    IM_Write_LUT(nullptr);
    IMLutFree(&ImageInLutSet);
    IMLutFree(&ImageOutLutSet);
}

void ImageLutTitleOf(const char* name, char title[16]) {
    if (std::strlen(name) > 13)
        std::snprintf(title, 16, "%.10s...", name);
    else
        std::snprintf(title, 16, "%s", name);
}

IMLutSet* ImageLutRead(const char* path) {
    IMLutSet* set = nullptr;
    int lines = 0;
    OutsideFileStatus refusal;
    switch (IMLutGet(path, &set, &lines, &refusal)) {
    case IMLUT_OK:
        return set;
    case IMLUT_REFUSED:
        OutsideFileRaise(path, refusal);
        Error(ERR_LUT_OTHER, path);
    case IMLUT_EOF:
        Error(ERR_LUT_EOF, path);
    case IMLUT_OPEN:
        ErrorUnix("%s", path);
    case IMLUT_MEMORY:
        Error(ERR_LUT_MEMORY, path);
    case IMLUT_SYNTAX:
        Error(ERR_LUT_SYNTAX, lines, path);
    default:
        Error(ERR_LUT_OTHER, path);
    }
}

void ImageInLUTLoad(const char* name) {
    IMLutSet* set = LoadLut(name, ImageInLutName, ImageInLutTitle);
    IMLutFree(&ImageInLutSet);
    ImageInLutSet = set;
    IM_Read_LUT(set);
    Rescan();
}

void ImageOutLUTLoad(const char* name) {
    IMLutSet* set = LoadLut(name, ImageOutLutName, ImageOutLutTitle);
    IMLutFree(&ImageOutLutSet);
    ImageOutLutSet = set;
    IM_Write_LUT(set);
    Rescan();
}

void InLutTitle() {
    ImageLutTitleOf(ImageInLutName, ImageInLutTitle);
    MenuUpdate(ImageInLutTitle, 0);
    if (UseInLut) MenuUpdate(&UseInLut, 0);
}

void OutLutTitle() {
    ImageLutTitleOf(ImageOutLutName, ImageOutLutTitle);
    MenuUpdate(ImageOutLutTitle, 0);
    if (UseOutLut) MenuUpdate(&UseOutLut, 0);
}

void UseInLutSet() {
    if (!UseInLut) {
        IM_Read_LUT(nullptr);
        return;
    }
    InLutTitle();
    IM_Read_LUT(ImageInLutSet);
}

void UseOutLutSet() {
    if (!UseOutLut) {
        IM_Write_LUT(nullptr);
        return;
    }
    OutLutTitle();
    IM_Write_LUT(ImageOutLutSet);
}

void ImageIMError(int code, const char* routine, const char* function, const char* file) {
    const char* name = file ? file : "";
    switch (code) {
    case IM_OK:
        return;
    case IM_ERR_EMPTY:
        Error(553, name);
    case IM_ERR_FORMAT:
        Error(558, name);
    case IM_ERR_CHANNELS:
        Error(550, 4);
    case IM_ERR_MEMORY:
        Error(546, name);
    case IM_ERR_OPEN:
        Error(554, name);
    case IM_ERR_CLOSE:
        Error(555, name);
    case IM_ERR_READ:
        Error(556, name);
    case IM_ERR_WRITE:
        Error(557, name);
    case IM_WARN_LUTSHORT:
    case IM_WARN_LUTCOUNT:
        MessageDisplay(MSG_LUT_WARNING, IM_ErrorStr(code), name);
        if (!LibraryHooks.confirm || !LibraryHooks.confirm()) Error(ERR_ABANDON);
        return;
    default:
        // The library failed without writing the frame (bad arguments, an unsupported
        // compression, depth or orientation, a damaged file): the frame is not used.
        Log("%s : %s failed (%d)\n", routine ? routine : "", function ? function : "", code);
        Error(ERR_LIBRARY, IM_ErrorStr(code), name);
    }
}

// ---- Numbered names -----------------------------------------------------------------------------

bool ImageParseNumberedName(const char* name, const char* extension, ImageNumberedName* out) {
    const int n = int(std::strlen(name));
    int last = n - 1;
    while (last >= 0 && !(name[last] >= '0' && name[last] <= '9'))
        --last;
    if (last < 0) return false;
    int start = last;
    while (start > 0 && name[start - 1] >= '0' && name[start - 1] <= '9')
        --start;
    const int digits = last - start + 1;
    long value = 0;
    for (int i = start; i <= last; ++i) {
        value = value * 10 + (name[i] - '0');
        if (value > 1000000000L) return false;
    }
    std::string pattern;
    auto literal = [&](int from, int to) {
        for (int i = from; i < to; ++i) {
            if (name[i] == '%') pattern += '%';
            pattern += name[i];
        }
    };
    literal(0, start);
    if (name[start] == '0' && digits >= 2)
        pattern += "%0" + std::to_string(digits) + "d";
    else
        pattern += "%d";
    literal(last + 1, n);
    if (extension && extension[0]) {
        pattern += '.';
        for (const char* e = extension; *e; ++e) {
            if (*e == '%') pattern += '%';
            pattern += *e;
        }
    }
    if (pattern.size() >= sizeof out->pattern) return false;
    std::memcpy(out->pattern, pattern.c_str(), pattern.size() + 1);
    out->first = int(value);
    out->prefix = start;
    out->lastDigit = last;
    return true;
}

void ImageParseNumberedNameOrError(const char* name, const char* extension,
                                   ImageNumberedName* out) {
    if (!ImageParseNumberedName(name, extension, out)) Error(ERR_NOT_NUMBERED, name);
}

bool ImageNamesContinue(const char* a, const char* b) {
    ImageNumberedName x, y;
    if (!ImageParseNumberedName(a, "", &x) || !ImageParseNumberedName(b, "", &y)) return false;
    return x.prefix == y.prefix && std::strncmp(a, b, size_t(x.prefix)) == 0 &&
           y.first == x.first + 1 && std::strcmp(a + x.lastDigit + 1, b + y.lastDigit + 1) == 0;
}

int ImagePatternCheck(const char* pattern) {
    int conversions = 0;
    for (const char* p = pattern; *p; ++p) {
        if (*p != '%') continue;
        ++p;
        if (*p == '%') continue;
        while (*p == '0' || *p == '-' || *p == '+' || *p == ' ')
            ++p;
        int width = 0;
        while (*p >= '0' && *p <= '9') {
            width = width * 10 + (*p - '0');
            if (width > 64) return 2;
            ++p;
        }
        if (*p != 'd' && *p != 'i' && *p != 'u') return 2;
        ++conversions;
    }
    return conversions == 0 ? 1 : conversions == 1 ? 0 : 2;
}

void ImageCheckExportName(const char* name) {
    if (std::strchr(name, '/') || std::strstr(name, "..")) Error(ERR_EXPORT_OUTSIDE, name);
}

ImageExportNames ImageExportPattern(const char* typed, const char* extension, const char* format) {
    ImageCheckExportName(typed);
    ImageCheckExportName(format);
    ImageExportNames out{};
    out.first = 1;
    std::string base = typed;
    const std::string dotted = std::string(".") + (extension ? extension : "");
    if (dotted.size() > 1 && base.size() > dotted.size() &&
        base.compare(base.size() - dotted.size(), dotted.size(), dotted) == 0)
        base.resize(base.size() - dotted.size());
    std::string pattern;
    const size_t dot = base.rfind('.');
    const bool numbered = dot != std::string::npos && dot + 1 < base.size() && dot > 0 &&
                          base.find_first_not_of("0123456789", dot + 1) == std::string::npos;
    if (std::strchr(typed, '%')) {
        pattern = base;
    } else if (numbered) {
        ImageNumberedName parsed;
        if (!ImageParseNumberedName(base.c_str(), "", &parsed)) Error(ERR_EXPORT_PATTERN, typed);
        pattern = parsed.pattern;
        out.first = parsed.first;
    } else {
        for (char c : base) {
            if (c == '%') pattern += '%';
            pattern += c;
        }
        pattern += format;
    }
    if (pattern.size() >= sizeof out.pattern || ImagePatternCheck(pattern.c_str()) != 0)
        Error(ERR_EXPORT_PATTERN, pattern.c_str());
    std::memcpy(out.pattern, pattern.c_str(), pattern.size() + 1);
    return out;
}

void ImagePatternFill(const char* pattern, int number, char* out, int size) {
    // The pattern was checked: one integer conversion and literal text.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wformat-nonliteral"
    std::snprintf(out, size_t(size), pattern, number);
#pragma GCC diagnostic pop
}

// ---- Compressed files ---------------------------------------------------------------------------

bool ImageIsCompressed(const char* path) {
    const size_t n = std::strlen(path);
    return n >= 3 && path[n - 2] == '.' && (path[n - 1] == 'Z' || path[n - 1] == 'z');
}

void ImageUnpackDone() {
    if (UnpackFile[0]) unlink(UnpackFile);
    UnpackFile[0] = '\0';
}

const char* ImageUnpack(const char* path) {
    if (!ImageIsCompressed(path)) return Apple(path);
    // gzip reads the file this process opened and checked: a FIFO or a device in the name's place
    // is refused at once, never handed on to be waited on.
    const int in = OutsideFileOpenChecked(path, APPLE_FILE_BOUND);
    if (in < 0) ErrorUnix("%s", path);
    struct Input {
        int fd;
        ~Input() { close(fd); }
    } input{in};
    ImageUnpackDone();
    const char* slash = std::strrchr(path, '/');
    MessageDisplay(MSG_UNPACK, slash ? slash + 1 : path);
    const char* tmp = std::getenv("TMPDIR");
    std::snprintf(UnpackFile, sizeof UnpackFile, "%s/zinth-unpack.XXXXXX",
                  tmp && tmp[0] ? tmp : "/tmp");
    const int fd = mkstemp(UnpackFile); // mode 0600, a name nobody else can have chosen
    if (fd < 0) {
        UnpackFile[0] = '\0';
        ErrorUnix("%s", "mkstemp");
    }
    // gzip reads the compress format from its input, the file opened above; no name reaches its
    // command line, and no shell is involved.
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, in, 0);
    posix_spawn_file_actions_adddup2(&actions, fd, 1);
    posix_spawn_file_actions_addclose(&actions, fd);
    char* argv[] = {const_cast<char*>("gzip"), const_cast<char*>("-dcq"), nullptr};
    pid_t pid = 0;
    int r = posix_spawnp(&pid, "gzip", &actions, nullptr, argv, environ);
    posix_spawn_file_actions_destroy(&actions);
    close(fd);
    int status = 0;
    if (r == 0) {
        while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
        }
    }
    // Status 2 is a warning (such as trailing garbage) after complete output.
    if (r != 0 || !WIFEXITED(status) || (WEXITSTATUS(status) != 0 && WEXITSTATUS(status) != 2)) {
        ImageUnpackDone();
        if (r != 0) errno = r;
        Error(ERR_UNPACK, path);
    }
    return UnpackFile;
}
