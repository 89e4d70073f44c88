// Numbered messages: the texts, the message area, background messages and the message log.
#include "base/message.h"

#include "base/error.h"
#include "base/log.h"
#include "base/resfile.h"
#include "base/savefile.h"
#include "base/settings.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <string>

const char MessageUnknown[] = "SYSTEM : UNKNOWN MESSAGE";
const char MessageFileName[] = "/bin/res/message.res";
char MessageBuffer[MESSAGE_BUFFER_SIZE] = "";
char MessageLogFileName[1024] = "";
MessageArea MessagePlace;
MessageArea HelpPlace;
int HelpMode = 0;
int HelpSubject = 0;
MessageDrawHooks MessageHooks = {};
void (*MessageBeforeTold)(const char* text, bool repeated) = nullptr;

namespace {

ResTable MessageTable;
int MessageLogFd = -1;
// Lines posted before the log is started, written into it when it is (bounded: a trace).
std::string MessageLogPending;
constexpr size_t kPendingLimit = 65536;

// Background work posts from its own threads while the idle step reads: one lock for both.
std::mutex BackgroundLock;
char MessageBackgroundBuffer[MESSAGE_BUFFER_SIZE] = "";
int16_t MessageBackgroundMenu = -1;

void FormatMessage(char* out, int n, va_list ap) {
    const char* text = MessageText(n);
    if (text)
        std::vsnprintf(out, MESSAGE_BUFFER_SIZE, text, ap);
    else
        std::snprintf(out, MESSAGE_BUFFER_SIZE, "Message : %d", n);
}

void Draw(const char* text, int fullState) {
    if (MessageHooks.draw)
        MessageHooks.draw(MessagePlace, text, fullState);
    else
        std::printf("MESSAGE    : %s\n", text);
}

// One line into the message log (or kept for it until it starts); under BackgroundLock.
void LogLineLocked(const char* text) {
    std::string line = std::string(text) + "\n";
    if (MessageLogFd >= 0) {
        ssize_t ignored = write(MessageLogFd, line.data(), line.size());
        (void)ignored; // the message log is a trace; a full disk must not stop the work
    } else if (MessageLogPending.size() + line.size() <= kPendingLimit) {
        MessageLogPending += line;
    }
}

void PostBackground(int page, const char* text) {
    {
        std::lock_guard lock(BackgroundLock);
        std::snprintf(MessageBackgroundBuffer, sizeof MessageBackgroundBuffer, "%s", text);
        MessageBackgroundMenu = int16_t(page);
        LogLineLocked(text);
    }
    Log("%s\n", text);
}

// The words of the message told last on the main thread, its numbers left out: a message with
// the same words is a count moving on (a process's progress).
std::string ToldWords;
// Messages told on the main thread so far, and the count as the last MessageDoing left it (0:
// none waits for its MessageDone).
unsigned long ToldCount = 0, DoingAt = 0;
// The page the line's words were told on, the press they were told in, and the presses so far.
int ToldPage = -1;
unsigned long ToldPress = 0, PressCount = 0;

std::string Words(const char* text) {
    std::string w;
    for (const char* p = text; *p; ++p) {
        const bool digit = *p >= '0' && *p <= '9';
        if (!digit)
            w += *p;
        else if (w.empty() || w.back() != '#')
            w += '#';
    }
    return w;
}

// Before a message is told on the main thread.
void BeforeTold(const char* text) {
    std::string words = Words(text);
    const bool repeated = words == ToldWords;
    ToldWords = std::move(words);
    ++ToldCount;
    ToldPage = MessageHooks.currentPage ? MessageHooks.currentPage() : -1;
    ToldPress = PressCount;
    if (MessageBeforeTold) MessageBeforeTold(text, repeated);
}

} // namespace

void MessagePlaceArea(const MessageArea& item) {
    MessagePlace = item;
}
void HelpPlaceArea(const MessageArea& item) {
    HelpPlace = item;
}

void MessageInit() {
    std::string path = std::string(BaseDirectory) + MessageFileName;
    if (!SettingsJoin(MessageLogFileName, sizeof MessageLogFileName, BaseDirectory, "/.messagelog"))
        ErrorUnixCode(1, ENAMETOOLONG, "%s/.messagelog", BaseDirectory);
    ResLoad(path.c_str(), MESSAGE_MAX, MessageUnknown, "Message", &MessageTable,
            ResShippedMessages(), "Message : %d");
    std::lock_guard lock(BackgroundLock);
    if (MessageLogFd >= 0) close(MessageLogFd);
    MessageLogFd = -1;
    MessageLogPending.clear();
}

bool MessageLogStart() {
    std::lock_guard lock(BackgroundLock);
    if (MessageLogFd >= 0) return true;
    // A fresh log replaces the last run's whole (never emptied in place, never written through
    // a link planted in its place); the lines posted so far open it.
    SaveFile file;
    int code = SaveFileBegin(&file, MessageLogFileName, 0660);
    if (code == 0) code = SaveFileWrite(&file, MessageLogPending.data(), MessageLogPending.size());
    if (code == 0) {
        code = SaveFileCommit(&file);
    } else {
        SaveFileAbandon(&file);
    }
    if (code == 0) {
        MessageLogFd = SaveFileOpenAppend(MessageLogFileName, 0660);
        if (MessageLogFd < 0) code = errno;
    }
    if (code != 0) {
        std::fprintf(stderr, "MESSAGE    : the message log %s is not kept: %s\n",
                     MessageLogFileName, std::strerror(code));
        return false;
    }
    MessageLogPending.clear();
    return true;
}

const char* MessageText(int n) {
    // Before MessageInit every slot reads as undefined.
    if (n < 0 || n > MESSAGE_MAX) return nullptr;
    if (MessageTable.slots.empty()) return MessageUnknown;
    return MessageTable.slots[size_t(n)].text;
}

namespace {

// Tells a formatted message on the message line; false from a worker, whose message waits for
// the idle step like a background one (only the main thread draws).
bool Tell(const char* text) {
    if (!ErrorIsMainThread()) {
        PostBackground(-1, text);
        return false;
    }
    BeforeTold(text);
    std::memcpy(MessageBuffer, text, MESSAGE_BUFFER_SIZE);
    MessageReDisplay();
    return true;
}

} // namespace

void MessageDisplay(int number, ...) {
    char text[MESSAGE_BUFFER_SIZE];
    va_list ap;
    va_start(ap, number);
    FormatMessage(text, number, ap);
    va_end(ap);
    Tell(text);
}

void MessageDoing(int number, ...) {
    char text[MESSAGE_BUFFER_SIZE];
    va_list ap;
    va_start(ap, number);
    FormatMessage(text, number, ap);
    va_end(ap);
    if (Tell(text)) DoingAt = ToldCount;
}

void MessageDone() {
    if (!ErrorIsMainThread()) return;
    const bool still = DoingAt != 0 && DoingAt == ToldCount && MessageBuffer[0] != '\0';
    DoingAt = 0;
    if (!still) return;
    MessageBuffer[0] = '\0';
    if (MessageHooks.emptied) MessageHooks.emptied();
}

void MessagePressBegins() {
    ++PressCount;
}

bool MessageKeptOn(int page) {
    if (MessageBuffer[0] == '\0') return false;
    if (page == ToldPage) return true;
    if (ToldPress == PressCount) {
        // Told in the press that opened this page (or before the first press): its words.
        ToldPage = page;
        return true;
    }
    MessageBuffer[0] = '\0';
    return false;
}

void MessageLogNote(const char* text) {
    if (!text || !*text) return;
    std::lock_guard lock(BackgroundLock);
    LogLineLocked(text);
}

void MessageReDisplay() {
    if (MessageBuffer[0] == '\0') return;
    Draw(MessageBuffer, 1);
}

void MessageBackground(int page, int number, ...) {
    char text[MESSAGE_BUFFER_SIZE];
    va_list ap;
    va_start(ap, number);
    FormatMessage(text, number, ap);
    va_end(ap);
    if (ErrorIsMainThread()) BeforeTold(text);
    PostBackground(page, text);
}

bool MessagePending(char* text, int size, int* page) {
    std::lock_guard lock(BackgroundLock);
    if (text && size > 0) std::snprintf(text, size_t(size), "%s", MessageBackgroundBuffer);
    if (page) *page = MessageBackgroundMenu;
    return MessageBackgroundBuffer[0] != '\0';
}

void MessageCheck() {
    char text[MESSAGE_BUFFER_SIZE];
    {
        std::lock_guard lock(BackgroundLock);
        if (MessageBackgroundBuffer[0] == '\0') return;
        if (MessageBackgroundMenu != -1) {
            int current = MessageHooks.currentPage ? MessageHooks.currentPage() : -1;
            if (MessageBackgroundMenu != current) return;
        }
        std::memcpy(text, MessageBackgroundBuffer, sizeof text);
        MessageBackgroundBuffer[0] = '\0';
        MessageBackgroundMenu = -1;
    }
    // A worker's words are logged as it posts them; on the screen they are told now, and the
    // line keeps them as the last told.
    if (ErrorIsMainThread()) {
        BeforeTold(text);
        std::memcpy(MessageBuffer, text, sizeof text);
    }
    Draw(text, 0);
}

void HelpDisplay(int) {}
