// The setup-file library: paths, confirmations, file operations and ownership.
#include "base/library.h"

#include "base/error.h"
#include "base/message.h"
#include "base/savefile.h"
#include "base/settings.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>

// Builds setup-file paths and guards the operations on them. LibraryMakePath splits a name into
// the shared Library_Host, Library_Dir, Library_File and Library_Extn and joins them into a path;
// several checks and messages call it again, so those parts describe the latest call. Removal
// works on the record that LibraryFileSelect last stored, runs the folder check and the
// confirmation before it unlinks, and then rescans. User questions, the Alt key and the scan go
// through LibraryHooks, where a null entry is allowed.
char Library_Host[1024] = "";
char Library_Dir[1025] = "";
char Library_File[1025] = "";
char Library_Extn[21] = "";
char Library_Temp[LIBRARY_PATH_SIZE] = "";
// Points at the caller's record, which must outlive its use by the remove functions.
LibraryFileRecord* Library = nullptr;
const mode_t LibraryPermissions = 0660;
const char ProxyFileExtension[] = ".p";
int LibraryOverwriteConfirmAborted = 0;
LibraryHookTable LibraryHooks = {};

namespace {

void Store(char* dst, size_t size, const std::string& s) {
    std::snprintf(dst, size, "%s", s.c_str());
}

bool AltHeld() {
    return LibraryHooks.altHeld && LibraryHooks.altHeld();
}

} // namespace

// A folder in n replaces d, and an extension other than e becomes part of the file name: with d
// /setups and e cfg, a/b.v2 gives a/b.v2.cfg and plain b gives /setups/b.cfg. The checks come
// before the stores, so an error leaves the Library_ parts and p unchanged.
char* LibraryMakePath(const char* d, const char* e, const char* n, char* p) {
    std::string name = n;
    std::string host;
    if (size_t colon = name.find(':'); colon != std::string::npos) {
        host = name.substr(0, colon);
        if (host.size() > 1023) Error(370, n);
        name.erase(0, colon + 1);
    }
    std::string dir, file;
    if (size_t slash = name.rfind('/'); slash != std::string::npos) {
        dir = name.substr(0, slash + 1);
        file = name.substr(slash + 1);
    } else {
        file = name;
    }
    if (dir.size() > 1024) Error(371, n);
    if (file.size() > 1024) Error(372, n);

    std::string extn;
    // A dot in first place belongs to the name and starts no extension, hence dot >= 1.
    if (size_t dot = file.rfind('.'); dot != std::string::npos && dot >= 1) {
        extn = file.substr(dot + 1);
        if (extn.size() > 20) Error(373, extn.c_str());
        file.erase(dot);
    }
    if (dir.empty()) {
        if (d[0] == '~')
            dir = std::string(BaseDirectory) + (d + 1);
        else
            dir = d;
        dir += '/';
        if (dir.size() > 1024) Error(371, d);
    }
    if (extn.empty()) {
        extn = e;
    } else if (e[0] && extn != e) {
        file += "." + extn;
        extn = e;
    }
    if (extn.size() > 20) Error(373, extn.c_str());

    std::string path = host;
    if (!host.empty()) path += ':';
    path += dir + file;
    if (!extn.empty()) path += "." + extn;
    // The parts are bounded, their sum is not: every caller's destination holds 1,024 bytes.
    if (path.size() >= size_t(LIBRARY_PATH_SIZE)) Error(374, n);

    Store(Library_Host, sizeof Library_Host, host);
    Store(Library_Dir, sizeof Library_Dir, dir);
    Store(Library_File, sizeof Library_File, file);
    Store(Library_Extn, sizeof Library_Extn, extn);
    std::memcpy(p, path.c_str(), path.size() + 1);
    return p;
}

// True for /a and //a, false for /a/b, a bare name and null.
bool LibraryPathInRoot(const char* path) {
    const char* slash = path ? std::strrchr(path, '/') : nullptr;
    if (!slash || path[0] != '/') return false;
    for (const char* c = path; c < slash; ++c)
        if (*c != '/') return false;
    return true;
}

void LibraryPrepareSave(const char* directory, const char* path) {
    // An unset folder would put the page's names in the filesystem's root.
    if (!directory || !directory[0] || LibraryPathInRoot(path)) Error(367, path ? path : "");
    const char* slash = path ? std::strrchr(path, '/') : nullptr;
    if (!slash || slash == path) return;
    const std::string folder(path, slash);
    std::error_code ec;
    if (std::filesystem::is_directory(folder, ec)) return;
    std::filesystem::create_directories(folder, ec);
    if (ec) {
        // create_directories reports through ec, so its code goes into errno before ErrorUnix is
        // called.
        errno = ec.value();
        ErrorUnix("%s", folder.c_str());
    }
}

// Builds the path twice, from the name as typed and from its file part alone; a host or another
// folder in the name makes the two differ. With /setups and cfg, x passes and sub/x fails. Two
// dots in a row are refused even inside a name such as a..b. The Library_ parts are overwritten.
bool LibraryNameInFolder(const char* directory, const char* extension, const char* name) {
    if (!directory || !name || !name[0] || std::strstr(name, "..")) return false;
    char path[LIBRARY_PATH_SIZE], inside[LIBRARY_PATH_SIZE];
    LibraryMakePath(directory, extension ? extension : "", name, path);
    const std::string file = Library_File;
    if (file.empty()) return false;
    LibraryMakePath(directory, extension ? extension : "", file.c_str(), inside);
    return std::strcmp(path, inside) == 0;
}

void LibraryCheckSaveName(const char* directory, const char* extension, const char* name) {
    constexpr int ERR_NAME_LEAVES_FOLDER = 369;
    if (!LibraryNameInFolder(directory, extension, name)) Error(ERR_NAME_LEAVES_FOLDER, name);
}

int LibraryFileSelect(LibraryFileRecord* record) {
    Library = record;
    if (!record || !LibraryHooks.scanFiles) return 0;
    return LibraryHooks.scanFiles(record->directory, record->extension);
}

int CheckFileExists(const char* path) {
    // Never waiting on a FIFO without a writer, nor making a terminal ours.
    int fd = open(path, O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd >= 0) {
        close(fd);
        return 1;
    }
    // ENOENT alone means absent; a file that exists but cannot be opened for reading ends in
    // ErrorUnix.
    if (errno == ENOENT) return 0;
    ErrorUnix("%s", path);
}

// Returns 1 when the save may go on. Alt skips the existence test and the question, but not the
// root check; a null confirm hook counts as a refusal. The abort flag is set here and not cleared.
int LibraryCheckOverwrite(const char* path) {
    // Every page's save asks here first: none writes a setup into the root.
    if (LibraryPathInRoot(path)) Error(367, path);
    if (AltHeld() || !CheckFileExists(path)) return 1;
    char parts[LIBRARY_PATH_SIZE];
    // Called just for its split, which leaves the name without folder and extension in
    // Library_File for the message.
    LibraryMakePath("", "", path, parts);
    MessageDisplay(621, Library_File);
    if (LibraryHooks.confirm && LibraryHooks.confirm()) return 1;
    LibraryOverwriteConfirmAborted = 1;
    return 0;
}

// Returning means go ahead. A file that does not exist passes without a question, and the caller's
// unlink then reports it.
void LibraryCheckRemove(const char* path) {
    if (AltHeld() || !CheckFileExists(path)) return;
    char parts[LIBRARY_PATH_SIZE];
    LibraryMakePath("", "", path, parts);
    MessageDisplay(622, Library_File);
    if (LibraryHooks.confirmOnly && LibraryHooks.confirmOnly()) return;
    Error(10);
}

int LibraryCopyFile(const char* source, const char* destination) {
    int in = open(source, O_RDONLY | O_CLOEXEC);
    if (in < 0) return errno;
    // The copy replaces the destination whole: a failed read or write (a full disk) keeps the
    // old destination and is reported, and a link planted there is refused.
    SaveFile out;
    int code = SaveFileBegin(&out, destination, LibraryPermissions);
    char buffer[65536];
    while (code == 0) {
        ssize_t n = read(in, buffer, sizeof buffer);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) code = errno;
        if (n <= 0) break;
        code = SaveFileWrite(&out, buffer, size_t(n));
    }
    close(in);
    if (code != 0) {
        SaveFileAbandon(&out);
        return code;
    }
    return SaveFileCommit(&out);
}

namespace {

// Whether the file a removal made its path for (LibraryMakePath's parts) lies right in the page's
// folder: a name typed with "..", or another folder's path, names a file the page never listed.
bool RemovalInFolder(const char* directory, const char* name) {
    if (std::strstr(name, "..") || Library_Host[0]) return false;
    std::string folder = directory[0] == '~' ? std::string(BaseDirectory) + (directory + 1) : directory;
    folder += '/';
    const auto normal = [](const std::string& d) {
        // Normalising is textual: /setups/ and /setups// compare equal, but links are not
        // followed.
        return std::filesystem::path(d).lexically_normal().string();
    };
    return normal(Library_Dir) == normal(folder);
}

void RemoveLibraryFile(const char* name, bool withProxy) {
    if (!Library) return;
    constexpr int ERR_REMOVE_LEAVES_FOLDER = 376;
    char path[LIBRARY_PATH_SIZE];
    LibraryMakePath(Library->directory, Library->extension, name, path);
    // Has to run before LibraryCheckRemove, whose own LibraryMakePath call rewrites the parts
    // compared here.
    if (!RemovalInFolder(Library->directory, name)) Error(ERR_REMOVE_LEAVES_FOLDER, name);
    LibraryCheckRemove(path);
    // A failed unlink raises here, so the proxy file is not touched while its setup file remains.
    if (unlink(path) != 0) ErrorUnix("%s", path);
    if (withProxy) {
        std::string proxy = std::string(path) + ProxyFileExtension;
        unlink(proxy.c_str()); // a setup file without a proxy picture is normal
    }
    if (LibraryHooks.scanFiles) LibraryHooks.scanFiles(Library->directory, Library->extension);
}

} // namespace

void LibraryRemoveFile(const char* name) {
    RemoveLibraryFile(name, false);
}
void LibraryRemoveAll(const char* name) {
    RemoveLibraryFile(name, true);
}

// chmod is tried even after chown fails, and either failure gives 1; LibrarySetPermissions raises
// at the first instead.
int LibrarySetPermissionsQuiet(const char* path) {
    int failed = 0;
    // Only a privileged program can give a file away; an ordinary user's files are already theirs.
    if (geteuid() == 0 && chown(path, RealUserID, RealGroupID) != 0) failed = 1;
    if (chmod(path, LibraryPermissions) != 0) failed = 1;
    return failed;
}

void LibrarySetPermissions(const char* path) {
    if (geteuid() == 0 && chown(path, RealUserID, RealGroupID) != 0) ErrorUnix("%s", path);
    if (chmod(path, LibraryPermissions) != 0) ErrorUnix("%s", path);
}
