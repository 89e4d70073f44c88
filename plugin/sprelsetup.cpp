// Setup files of a plug-in: the values of its 64 controls and the channels of its animated
// ones, in token text with the channel blocks of the animation files, read back onto a
// framestore of another frame size by scaling the controls that follow the width or height.
#include "base/error.h"
#include "base/library.h"
#include "base/message.h"
#include "base/outsidefile.h"
#include "base/settings.h"
#include "channel/channel.h"
#include "channel/channelfile.h"
#include "channel/token.h"
#include "files/libraryproxy.h"
#include "frames/framesinit.h"
#include "plugin/sprel.h"

#include <sys/stat.h>

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>

namespace {

// The order matches the enum below, since the reader compares the index that ChTokenParse returns
// with the K_ values. A new word goes at the same place in both, ahead of the closing null.
const char* const Keywords[] = {"Name",       "frameHeight",   "frameWidth",  "SPREL_OFF",
                                "SPREL_PUP",  "SPREL_INT",     "SPREL_FLOAT", "SPREL_COLOR",
                                "SPREL_BOOL", "SPREL_CHANNEL", "End",         "SPREL_STRING",
                                nullptr};
enum {
    K_NAME,
    K_HEIGHT,
    K_WIDTH,
    K_OFF,
    K_PUP,
    K_INT,
    K_FLOAT,
    K_COLOR,
    K_BOOL,
    K_CHANNEL,
    K_END,
    K_STRING
};

// The first six controls count as having no keys whatever their channel entry holds, so a channel
// block is written from index 6 on. The null test comes before the size is asked for.
bool HasKeys(int i) {
    return i >= 6 && SprelChannels[i] && ChGetSize(SprelChannels[i]) > 0;
}

// The factor a control's flags ask for, 0 when none.
double Factor(int flags, double sx, double sy) {
    // Width is tested first, so a control that carries both flags follows the width alone.
    if (flags & SPREL_FLAG_SCALE_WIDTH) return sx;
    if (flags & SPREL_FLAG_SCALE_HEIGHT) return sy;
    return 0;
}

// Brings values stored at frame size fw by fh to the current one. An int control of 100 that
// follows the width, saved at 720 and read at 1920, gets 1920/720 * 100 = 266.67 and becomes 266;
// truncation goes toward zero, so -100 becomes -266.
void Rescale(int fw, int fh) {
    // A stored size of 0 cannot divide: nothing is scaled.
    if (fw <= 0 || fh <= 0) return;
    const double sx = double(FrameWidth) / fw, sy = double(FrameHeight) / fh;
    for (int i = 0; i < SPREL_MAX_CONTROLS; i++) {
        SprelControlState* r = SprelControlTable[i].record;
        const int kind = SprelControlTable[i].kind;
        if (!r || (kind != SPREL_INT && kind != SPREL_FLOAT)) continue;
        const double k = Factor(SprelControlTable[i].flags, sx, sy);
        if (k == 0) continue;
        if (kind == SPREL_INT)
            r->value = int(std::trunc(k * r->value));
        else
            r->fvalue = float(r->fvalue * k);
        // The control's own value is scaled by now; what remains is for animated controls, whose
        // keys need the same factor or the curve would disagree with the value.
        if (i < 6 || !SprelAnimatable[i] || !SprelChannels[i]) continue;
        Channel* c = SprelChannels[i];
        for (int n = 0; n < ChGetSize(c); n++) {
            ChannelKeyRecord* key = ChGetKeyFromIndex(c, n);
            double v = ChKeyGetValue(key) * k;
            // Keys of an int control are cut to whole numbers just as its value is.
            if (kind == SPREL_INT) v = std::trunc(v);
            ChKeySetValue(key, float(v));
        }
    }
}

} // namespace

// Builds the plug-in's setup directory and makes it if absent. A leading ~ stands for
// BaseDirectory, so "~/x" with the label "Blur" gives BaseDirectory, then "/x/setups/Blur". The
// caller's array must hold LIBRARY_PATH_SIZE bytes. The path is also left in SprelDirectory2, so a
// call matters even when the caller ignores the array, as the request handlers do.
void SprelSetupsDirectory(char* directory) {
    std::string d = SprelDirectory;
    if (!d.empty() && d[0] == '~') d = std::string(BaseDirectory) + d.substr(1);
    d += "/setups/";
    d += SprelLabels[SprelSlot];
    struct stat st;
    if (stat(d.c_str(), &st) != 0) {
        // Made for the operator's group, as the umask allows; never open to everybody.
        const size_t slash = d.find_last_of('/');
        // The parent "setups" comes first because mkdir makes one level only. Its result can be
        // ignored: if the parent is still missing, the next mkdir fails and reports it.
        mkdir(d.substr(0, slash).c_str(), 0775);
        // EEXIST is no error: another process may have made the directory since the stat.
        if (mkdir(d.c_str(), 0775) != 0 && errno != EEXIST) ErrorUnix("%s", d.c_str());
    }
    std::snprintf(directory, LIBRARY_PATH_SIZE, "%s", d.c_str());
    std::snprintf(SprelDirectory2, sizeof SprelDirectory2, "%s", d.c_str());
}

// Writes one line for each control in table order, because the reader finds a control by counting
// lines, not by a stored index.
void SprelSetupWrite(const char* path) {
    FILE* f = std::fopen(path, "w");
    if (!f) ErrorUnix("%s", path);
    {
        ChCNumbers c;
        ChPutFileHeader(f, "SprelFileVersion", "1");
        std::fprintf(f, "Name %s \n", SprelLabels[SprelSlot]);
        std::fprintf(f, "frameHeight %i \n", int(FrameHeight));
        std::fprintf(f, "frameWidth %i \n", int(FrameWidth));
        for (int i = 0; i < SPREL_MAX_CONTROLS; i++) {
            const SprelControlState* r = SprelControlTable[i].record;
            // A control without a record is written as SPREL_OFF, so it still takes up its
            // position and the ones after it keep theirs.
            switch (r ? SprelControlTable[i].kind : SPREL_OFF) {
            case SPREL_PUP:
                std::fprintf(f, "SPREL_PUP  %i \n", r->value);
                break;
            case SPREL_INT:
                std::fprintf(f, "SPREL_INT  %i \n", r->value);
                if (HasKeys(i)) {
                    // The channel block must come straight after its control's line: the reader
                    // gives it to the last control it counted.
                    std::fprintf(f, "SPREL_CHANNEL  %i \n", i);
                    ChSaveOneAscii(f, SprelChannels[i]);
                }
                break;
            case SPREL_FLOAT:
                std::fprintf(f, "SPREL_FLOAT  %.3g \n", double(r->fvalue));
                if (HasKeys(i)) {
                    std::fprintf(f, "SPREL_CHANNEL  %i \n", i);
                    ChSaveOneAscii(f, SprelChannels[i]);
                }
                break;
            case SPREL_COLOR:
                std::fprintf(f, "SPREL_COLOR  %u \n", r->color);
                break;
            case SPREL_BOOL:
                std::fprintf(f, "SPREL_BOOL  %d \n", r->flag ? 1 : 0);
                break;
            case SPREL_STRING:
                // An empty text is written as the word <null>, which the reader turns back into an
                // empty one.
                std::fprintf(f, "SPREL_STRING %s\n", r->text[0] ? r->text : "<null>");
                break;
            default:
                std::fprintf(f, "SPREL_OFF \n");
                break;
            }
        }
        std::fprintf(f, "End\n");
    }
    // Buffered text may reach the disk only here, so a full disk can first show up as a failed
    // close.
    if (std::fclose(f) != 0) ErrorUnix("%s", path);
    LibrarySetPermissionsQuiet(path);
    // The picture is saved only when there is a result; a save asked for by the plug-in clears
    // SprelResultBuffer first and so gets none.
    if (SprelResultBuffer) LibrarySaveProxy(path, SprelResultBuffer);
}

// Values go into the controls as their lines are read, so a file that fails halfway has already
// changed the earlier ones. With strict set, such a file ends in an error; otherwise a message is
// shown and the values read so far stay. A wrong header or version is an error either way.
void SprelSetupRead(const char* path, int strict) {
    FILE* f = strict ? OutsideFileStreamChecked(path, OUTSIDE_SETUP_BOUND)
                     : OutsideFileStream(path, OUTSIDE_SETUP_BOUND, nullptr);
    if (!f) return;
    ChCNumbers numbers;
    ChTokenBegin(f);
    // The file holds channel blocks only for controls with keys, so the others must lose their old
    // keys before reading starts.
    SprelResetChannels();
    float version = 0;
    const bool header = ChGetFloatToken(f, "SprelFileVersion", &version);
    if (header) {
        ChGetLine(f); // the rest of the version line
        ChGetLine(f); // the date
    } else {
        char text[LIBRARY_PATH_SIZE + 64];
        std::snprintf(text, sizeof text, "Sprel loading file:  Error reading file header %s\n",
                      path);
        MessageDisplay(MSG_SPREL, SprelLabels[SprelSlot], text);
    }
    if (!header || version != 1.0f) {
        std::fclose(f);
        // Set after fclose, which may change errno, and before ErrorUnix reports it.
        errno = EINVAL;
        ErrorUnix("%s", path);
    }
    int position = 0, fw = 0, fh = 0;
    bool sized = false, ok = false;
    char word[CH_WORD_SIZE];
    // Only the End word makes the setup complete. An unknown word, a bad value or the end of the
    // file leaves ok false.
    while (ChGetString(f, word)) {
        const int k = ChTokenParse(Keywords, word);
        if (k < 0) break;
        if (k == K_END) {
            ok = true;
            break;
        }
        bool good = true;
        const int at = position;
        // Null once the file has more control lines than the table, which makes a further value
        // line fail.
        const SprelControlEntry* c = at < SPREL_MAX_CONTROLS ? &SprelControlTable[at] : nullptr;
        switch (k) {
        case K_NAME: {
            char name[CH_WORD_SIZE];
            good = ChGetString(f, name);
            position = 0;
            break;
        }
        case K_HEIGHT:
            good = ChGetInt(f, &fh);
            sized = true;
            break;
        case K_WIDTH:
            good = ChGetInt(f, &fw);
            sized = true;
            break;
        // Accepted whatever kind the control has now; it just keeps its value.
        case K_OFF:
            position++;
            break;
        case K_PUP:
        case K_INT:
        case K_BOOL: {
            int v = 0;
            good = ChGetInt(f, &v);
            const int kind = k == K_PUP ? SPREL_PUP : k == K_INT ? SPREL_INT : SPREL_BOOL;
            // The kind in the file must be the kind the plug-in has at this position, or the setup
            // counts as incompatible.
            if (good && c && c->kind == kind && c->record) {
                if (kind == SPREL_BOOL)
                    c->record->flag = v & 0xff;
                else
                    c->record->value = v;
            } else {
                good = false;
            }
            position++;
            break;
        }
        case K_FLOAT: {
            float v = 0;
            good = ChGetFloat(f, &v);
            if (good && c && c->kind == SPREL_FLOAT && c->record)
                c->record->fvalue = v;
            else
                good = false;
            position++;
            break;
        }
        case K_COLOR: {
            // The writer prints an unsigned 32-bit number, up to 4294967295, which is more than an
            // int can hold.
            long v = 0;
            good = ChGetLong(f, &v);
            if (good && c && c->kind == SPREL_COLOR && c->record)
                c->record->color = uint32_t(v);
            else
                good = false;
            position++;
            break;
        }
        case K_STRING: {
            const char* line = ChGetLine(f);
            good = line != nullptr;
            if (good && c && c->kind == SPREL_STRING && c->record) {
                std::string text = line;
                while (!text.empty() && (text.back() == '\n' || text.back() == '\r'))
                    text.pop_back();
                // Only the one space that separates keyword and text is dropped; further leading
                // spaces belong to the text.
                if (!text.empty() && text[0] == ' ') text.erase(0, 1);
                if (text == "<null>") text.clear();
                // The control holds 199 characters; a longer text is cut.
                std::snprintf(c->record->text, SPREL_TEXT_SIZE, "%s", text.c_str());
            } else {
                good = false;
            }
            position++;
            break;
        }
        case K_CHANNEL: {
            int index = 0;
            ChGetInt(f, &index); // written for the reader's eye; the position decides
            // The control's line has already moved position on: after the seventh control it is 7
            // and the channel is number 6. A block ahead of any control gives -1 and is refused.
            const int i = position - 1;
            Channel* ch = i >= 0 && i < SPREL_MAX_CONTROLS ? SprelChannels[i] : nullptr;
            if (!ch) {
                good = false;
                break;
            }
            ChClear(ch);
            good = (ChReadOneAscii(f, ch) & 1) != 0;
            break;
        }
        default:
            good = false;
        }
        // The breaks inside the switch leave only the switch; this one ends the reading.
        if (!good) break;
    }
    if (ok && !sized) ok = false; // a setup without its frame size cannot be scaled right
    if (!ok) {
        if (strict) {
            std::fclose(f);
            Error(ERR_SPREL_SETUP, path);
        }
        MessageDisplay(MSG_SPREL, SprelLabels[SprelSlot],
                       "Incompatible Sprel setup file: initial values not set properly.\n");
    }
    std::fclose(f);
    // Scaling waits until the whole file is read, since it needs both sizes, the values and the
    // keys. At the same frame size nothing is touched.
    if (sized && (fw != FrameWidth || fh != FrameHeight)) Rescale(fw, fh);
    if (SprelPage.menusRedraw) SprelPage.menusRedraw();
}
