// The 3D page's solid text controls, bevel curve and profile, outline offsetting and text files.
#include "composite3d/actiontext.h"
#include "base/error.h"
#include "base/library.h"
#include "base/message.h"
#include "base/outsidefile.h"
#include "base/savefile.h"
#include "chanedit/editor.h"
#include "channel/channel.h"
#include "channel/channelfile.h"
#include "channel/token.h"
#include "clip/timecode.h"
#include "composite3d/action.h"
#include "composite3d/actionpage.h"
#include "composite3d/actionsetupfile.h"
#include "fonts/fontlist.h"
#include "geometry/polygon.h"
#include "menu/menu.h"
#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <string>
#include <vector>

// These variables are the text page's whole state besides the bevel curve. The menu rows, the file
// reader and writer and the profile code all work on them directly, and ActionTextKeepInRange
// brings them back within their limits before a write and after a read.
char ActionTextSetString[ACTION_TEXT_STRING_SIZE] = "";
NumericRecord ActionTextSizeRow = {50, ACTION_TEXT_SIZE_MIN, ACTION_TEXT_SIZE_MAX, 1.0f};
NumericRecord ActionTextKerningRow = {0, -ACTION_TEXT_KERN_LIMIT, ACTION_TEXT_KERN_LIMIT, 1.0f};
NumericRecord ActionTextItalicRow = {0, -ACTION_TEXT_ITALIC_LIMIT, ACTION_TEXT_ITALIC_LIMIT, 1.0f};
NumericRecord ActionTextDepthRow = {0, 0, ACTION_TEXT_DEPTH_MAX, 1.0f};
// The four names are references into the rows, not copies: a value read from a file goes straight
// into the menu control, and a change in the menu is what the next save writes.
int& ActionTextSetSize = ActionTextSizeRow.value;
int& ActionTextSetKerning = ActionTextKerningRow.value;
int& ActionTextSetItalic = ActionTextItalicRow.value;
int& ActionTextSetDepth = ActionTextDepthRow.value;
char ActionTextFontName[ACTION_TEXT_FONT_SIZE] = "Times-Roman";

namespace {

constexpr int TxMSG_LOADING = 293, TxMSG_SAVING = 294;
constexpr const char* TxEXTENSION = "atext";
constexpr const char* TxMODULE = "ActionText";

// Null until ActionTextBevelChannel is first called. Code that needs the curve goes through that
// function, not through this pointer.
Channel* txBevel = nullptr;

// The reader's keywords, in the file's order.
enum {
    TxW_MODULE,
    TxW_ACTIONTEXT,
    TxW_PROGRAM,
    TxW_VERSION,
    TxW_CREATIONDATE,
    TxW_TEXT,
    TxW_SIZE,
    TxW_KERN,
    TxW_ITALIC,
    TxW_DEPTH,
    TxW_FONT,
    TxW_BEVEL,
    TxW_END
};
// The parser hands back a word's position in this list, which the reader's switch compares with
// the enum above, so the two must stay in step: "CreationDate" is entry 4, as TxW_CREATIONDATE is.
// A new word goes into both at the same place, before the closing null.
const char* const TxWords[] = {"Module", "ActionText", "Program", "Version", "CreationDate",
                               "Text",   "Size",       "Kern",    "Italic",  "Depth",
                               "Font",   "Bevel",      "End",     nullptr};

std::string txPath(const char* name) {
    char path[LIBRARY_PATH_SIZE];
    LibraryMakePath(ActionDirectory, TxEXTENSION, name, path);
    return path;
}

} // namespace

// The clamps also change what the page shows, not just what is written: a depth of -5 becomes 0 in
// the control. Ending both strings at their last byte keeps them terminated whatever was put into
// them.
void ActionTextKeepInRange() {
    ActionTextSetSize = std::clamp(ActionTextSetSize, ACTION_TEXT_SIZE_MIN, ACTION_TEXT_SIZE_MAX);
    ActionTextSetKerning =
        std::clamp(ActionTextSetKerning, -ACTION_TEXT_KERN_LIMIT, ACTION_TEXT_KERN_LIMIT);
    ActionTextSetItalic =
        std::clamp(ActionTextSetItalic, -ACTION_TEXT_ITALIC_LIMIT, ACTION_TEXT_ITALIC_LIMIT);
    ActionTextSetDepth = std::clamp(ActionTextSetDepth, 0, ACTION_TEXT_DEPTH_MAX);
    ActionTextSetString[ACTION_TEXT_STRING_SIZE - 1] = 0;
    ActionTextFontName[ACTION_TEXT_FONT_SIZE - 1] = 0;
}

// ---- Bevel curve and profile ------------------------------------------------------------------

void ActionTextBevelDefault() {
    // Uses txBevel itself, since ActionTextBevelChannel calls this while creating the curve. With
    // no channel yet there is nothing to reset.
    Channel* c = txBevel;
    if (!c) return;
    ChClear(c);
    ChSetInterpType(c, CH_INTERP_HERMITE);
    ChSetEaseInOut(c, 0);
    ChSetFrameClipping(c, 1, 0.0f, 100.0f);
    // The value is set before the keys are made, so the three keys hold 0 and the curve starts
    // flat.
    ChSetValue(c, 0.0f);
    for (float frame : {0.0f, 50.0f, 100.0f})
        ChKey(c, frame, 1);
    // The two end keys can be neither moved in time nor deleted, so the curve keeps spanning the 0
    // to 100 that ActionTextBevelProfile samples. The key at 50 stays free to edit.
    for (float frame : {0.0f, 100.0f})
        if (ChannelKeyRecord* k = ChGetKeyFromFrame(c, frame)) {
            ChKeySetFrameLock(k, 1);
            ChKeySetDeleteLock(k, 1);
        }
}

// Creates the curve on first use. The result can be null if the allocation fails, which is why the
// callers check it, and the next call then tries again.
Channel* ActionTextBevelChannel() {
    if (!txBevel) {
        txBevel = ChAllocate("BevelCurve");
        ActionTextBevelDefault();
    }
    return txBevel;
}

// Samples the curve into (depth, offset) pairs and returns how many were kept. Each sample adds at
// most one point, so the array cannot overflow, and entries from the returned count on do not
// belong to the profile. With the flat default curve and a depth of 40 only (0, 0) and (40, 0)
// remain.
int ActionTextBevelProfile(float points[ACTION_TEXT_PROFILE_SAMPLES][2]) {
    Channel* c = ActionTextBevelChannel();
    int kept = 0;
    for (int j = 0; j < ACTION_TEXT_PROFILE_SAMPLES; ++j) {
        // Dividing by one less than the count makes the last t exactly 1, so the profile reaches
        // the full depth. At t = 0.5 and depth 40 the point is 20 deep with the curve's value at
        // frame 50.
        const float t = float(j) / float(ACTION_TEXT_PROFILE_SAMPLES - 1);
        const float p[2] = {float(ActionTextSetDepth) * t,
                            c ? ChGetInterpolatedValue(c, 100.0f * t) : 0.0f};
        // When the new point continues the line of the last two, it replaces the later one instead
        // of being added, so a straight run keeps only its ends.
        if (kept >= 2 && gePolygonColinear(points[kept - 2], points[kept - 1], p, 0.25f)) {
            points[kept - 1][0] = p[0], points[kept - 1][1] = p[1];
        } else {
            points[kept][0] = p[0], points[kept][1] = p[1];
            ++kept;
        }
    }
    return kept;
}

// ---- Offsetting --------------------------------------------------------------------------------

namespace {

// A closed outline whose vertices move while some of them merge. Entry i of ex, ey and len
// describes the edge from vertex i to the next live one, bx and by how far the vertex moves per
// unit of distance, and rate how much that edge grows per unit. Vertices are marked dead, never
// erased, so the indexes keep matching the caller's points.
struct OffsetRing {
    int n;
    std::vector<double> x, y, ex, ey, len, bx, by, rate;
    std::vector<char> dead;
    std::vector<int> target;
    explicit OffsetRing(int count)
        : n(count), x(count), y(count), ex(count), ey(count), len(count), bx(count), by(count),
          rate(count), dead(count, 0), target(count) {
        for (int i = 0; i < n; ++i)
            target[i] = i;
    }
    // Gives i back when no other vertex is live, which callers use as the sign that the ring has
    // shrunk to one point. previous() does the same in the other direction.
    int next(int i) const {
        for (int s = 1; s <= n; ++s) {
            const int k = (i + s) % n;
            if (!dead[k]) return k;
        }
        return i;
    }
    int previous(int i) const {
        for (int s = 1; s <= n; ++s) {
            const int k = (i - s + n) % n;
            if (!dead[k]) return k;
        }
        return i;
    }
    // Only marks the vertex and notes where it went. The edges of its neighbours are out of date
    // until edges() runs again.
    void collapse(int i, int into) { dead[i] = 1, target[i] = into; }
    // Edges of the live vertices; false when the ring has shrunk to nothing.
    bool edges() {
        int i = 0;
        while (i < n) {
            if (dead[i]) {
                ++i;
                continue;
            }
            const int j = next(i);
            if (j == i) return false;
            ex[i] = x[j] - x[i], ey[i] = y[j] - y[i];
            len[i] = std::hypot(ex[i], ey[i]);
            // Very short edges are merged before the division below, which would otherwise turn
            // them into meaningless directions or divide by zero.
            if (len[i] < 0.012) {
                collapse(i, j);
                const int k = previous(j);
                if (k == j) return false;
                // The previous vertex's edge changed: walk back to it unless it comes later.
                i = k < i ? k : i + 1;
                continue;
            }
            ex[i] /= len[i], ey[i] /= len[i];
            ++i;
        }
        return true;
    }
    // Bisectors; 1 done, 0 a spike collapsed (edges again), -1 nothing left.
    int bisectors() {
        // Finds the move that shifts both edges at a vertex sideways by one unit, to the right of
        // the direction of travel. For a counter-clockwise square with y upwards, a corner between
        // (1, 0) and (0, 1) gets (1, -1), which points outwards.
        for (int i = 0; i < n; ++i) {
            if (dead[i]) continue;
            const int k = previous(i), j = next(i);
            double dx = ex[k] - ex[i], dy = ey[k] - ey[i];
            const double d = std::hypot(dx, dy);
            // The two edges run in almost the same direction, so their difference is too small to
            // give a direction. The right-hand normal of the edge is used instead.
            if (d < 0.01) {
                bx[i] = ey[i], by[i] = -ex[i];
            } else {
                dx /= d, dy /= d;
                // At a corner that turns the other way the difference points to the left, so it is
                // flipped to keep every vertex moving to the same side.
                if (ex[k] * ey[i] - ey[k] * ex[i] < 0) dx = -dx, dy = -dy;
                bx[i] = dx, by[i] = dy;
            }
            // This is the cosine of half the turning angle, and dividing by it lengthens the move
            // at sharp corners: at a right angle 0.707 turns a unit vector into (1, -1). The max()
            // keeps rounding from putting a negative number under the root. Below 0.01 the move
            // would be over 100 times the distance, so the vertex is folded away instead.
            const double s = std::sqrt(std::max(0.0, 1.0 + ex[k] * ex[i] + ey[k] * ey[i]) / 2.0);
            if (s >= 0.01) {
                bx[i] /= s, by[i] /= s;
                continue;
            }
            // A spike: it folds into the neighbour across the shorter edge.
            collapse(i, len[i] < len[k] ? j : k);
            // If both neighbours are the same vertex, folding this one leaves that vertex alone
            // and there is no outline left to move.
            return j == k ? -1 : 0;
        }
        return 1;
    }
    void move(double by_) {
        for (int i = 0; i < n; ++i)
            if (!dead[i]) x[i] += by_ * bx[i], y[i] += by_ * by[i];
    }
};

} // namespace

// Moves the outline by distance in stages, stopping wherever an edge shrinks to nothing, merging
// its ends and going on with the rest. A counter-clockwise outline, y upwards, grows with a
// positive distance. Out gets n triples, one for each input point, so merged points repeat a
// position and callers can still pair the two outlines by index. The input is read before out is
// written. With no points or a null pointer nothing is written.
void ActionGeomOffsetContour(const float* points, int n, int stride, float* out, float distance,
                             float z) {
    if (n <= 0 || !points || !out) return;
    OffsetRing ring(n);
    std::vector<float> zs(size_t(n), z);
    for (int i = 0; i < n; ++i) {
        ring.x[i] = points[i * stride], ring.y[i] = points[i * stride + 1];
        // The points' own z is added to the given one only when the stride leaves room for a third
        // value.
        if (stride >= 3) zs[i] += points[i * stride + 2];
    }
    // What is left of the distance, with its sign. When it is 0 from the start the loop is skipped
    // and the points are copied out unmoved.
    double r = distance;
    // Each round collapses a vertex or ends the walk, so a ring of n points needs few rounds.
    for (int round = 0; r != 0 && round < 4 * n + 16; ++round) {
        if (!ring.edges()) break;
        const int b = ring.bisectors();
        if (b < 0) break;
        if (b == 0) continue;
        for (int i = 0; i < n; ++i) {
            if (ring.dead[i]) continue;
            const int j = ring.next(i);
            // The growth of an edge is measured along its larger component. The direction has unit
            // length, so if ex is at most 0.5, ey is at least 0.86 and the division is well
            // behaved. The bottom edge of a square has moves of (-1, -1) and (1, -1) at its ends,
            // a rate of 2.
            ring.rate[i] = std::fabs(ring.ex[i]) > 0.5 ? (ring.bx[j] - ring.bx[i]) / ring.ex[i]
                                                       : (ring.by[j] - ring.by[i]) / ring.ey[i];
        }
        // Starts one unit beyond the remaining distance, so if no edge closes earlier the test
        // below finds r the shorter and makes the whole move at once. An edge closes after -len /
        // rate: for a square of side 10 and r = -8 that is -10 / 2 = -5, which replaces the
        // starting -9.
        double step = r > 0 ? r + 1 : r - 1;
        for (int i = 0; i < n; ++i) {
            if (ring.dead[i]) continue;
            const double rate = ring.rate[i];
            if (r > 0 && rate < 0) step = std::min(step, -ring.len[i] / rate);
            if (r < 0 && rate > 0) step = std::max(step, -ring.len[i] / rate);
        }
        if (std::fabs(r) < std::fabs(step)) {
            ring.move(r);
            break;
        }
        ring.move(step);
        bool ended = false;
        for (int i = 0; i < n && !ended; ++i) {
            // The lengths and rates are those from before the move, so this predicts the new
            // length: 10 + 2 * -5 = 0 for the square. There 0 merges into 1, 1 into 2 and 2 into
            // 3, which is then alone and ends the walk at the centre.
            if (ring.dead[i] || ring.len[i] + ring.rate[i] * step > 0.01) continue;
            const int j = ring.next(i);
            ring.collapse(i, j);
            ended = ring.previous(j) == j;
        }
        r -= step;
        if (ended) break;
    }
    for (int i = 0; i < n; ++i) {
        // A vertex may have merged into one that merged later, as 0 to 1 to 2 to 3 in a square, so
        // the chain is followed to the vertex that lived on. The count of hops bounds the walk at
        // n. The z is taken from that last vertex too.
        int k = i;
        for (int hops = 0; ring.dead[k] && ring.target[k] != k && hops < n; ++hops)
            k = ring.target[k];
        out[i * 3] = float(ring.x[k]), out[i * 3 + 1] = float(ring.y[k]), out[i * 3 + 2] = zs[k];
    }
}

// ---- Text files --------------------------------------------------------------------------------

bool ActionTextFontNameSafe(const char* name) {
    // Refuses null, an empty name, a slash or two dots in a row: "Times-Roman" passes, "fonts/x"
    // does not. ActionTextLoad asks this before it gives a name from a file to the font loader.
    return name && *name && !std::strchr(name, '/') && !std::strstr(name, "..");
}

void ActionTextWrite(FILE* file) {
    // Lives to the end of the function, so the numbers below and those of the bevel curve are
    // written in C form whatever the locale. The reader holds one for the same reason.
    ChCNumbers numbers;
    ActionTextKeepInRange();
    ChSetIndentLevel(0);
    ChPutStringToken(file, "Module", TxMODULE);
    ChPutStringToken(file, "Program", ACTION_PROGRAM_WORD);
    ChPutStringToken(file, "Version", ACTION_VERSION_WORD);
    const time_t now = time(nullptr);
    char date[64];
    ctime_r(&now, date); // ends with its own line end: an empty line follows
    ChPutStringToken(file, "CreationDate", date);
    ChPutComplexStringToken(file, "Text", ActionTextSetString);
    ChPutIntToken(file, "Size", ActionTextSetSize);
    ChPutIntToken(file, "Kern", ActionTextSetKerning);
    ChPutIntToken(file, "Italic", ActionTextSetItalic);
    ChPutIntToken(file, "Depth", ActionTextSetDepth);
    ChPutComplexStringToken(file, "Font", ActionTextFontName);
    ChPutStringToken(file, "Bevel", "");
    if (Channel* c = ActionTextBevelChannel()) ChSaveOneAscii(file, c);
    ChPutStringToken(file, "End", "");
}

// Stores the values straight into the controls as the words arrive, so a word the file lacks
// leaves its control as it was. In the callback 0 goes on, 1 ends at "End" and -1 reports a value
// that could not be read.
int ActionTextRead(FILE* file) {
    ChCNumbers numbers;
    ChTokenBegin(file);
    char word[CH_WORD_SIZE];
    int done = 0;
    // The file must open with "Module ActionText" before anything is parsed, so the file of
    // another module, such as one with "Module Action", changes no text control.
    if (ChGetToken(file, "Module") && ChGetString(file, word) && std::strcmp(word, TxMODULE) == 0) {
        done = ChTokenParseFile(file, TxWords, [&](FILE* f, int k) -> int {
            switch (k) {
            case TxW_PROGRAM:
            case TxW_VERSION:
                return ChGetString(f, word) ? 0 : -1;
            case TxW_CREATIONDATE:
                ChGetLine(f);
                return 0;
            case TxW_TEXT:
                return ChGetComplexStringCut(f, ActionTextSetString, sizeof ActionTextSetString)
                           ? 0
                           : -1;
            case TxW_FONT:
                return ChGetComplexStringCut(f, ActionTextFontName, sizeof ActionTextFontName) ? 0
                                                                                               : -1;
            case TxW_SIZE:
                return ChGetInt(f, &ActionTextSetSize) ? 0 : -1;
            case TxW_KERN:
                return ChGetInt(f, &ActionTextSetKerning) ? 0 : -1;
            case TxW_ITALIC:
                return ChGetInt(f, &ActionTextSetItalic) ? 0 : -1;
            case TxW_DEPTH:
                return ChGetInt(f, &ActionTextSetDepth) ? 0 : -1;
            case TxW_BEVEL: {
                Channel* c = ActionTextBevelChannel();
                return c && ChReadOneAscii(f, c) ? 0 : -1;
            }
            case TxW_END:
                return 1;
            default:
                return 0;
            }
        });
    }
    // Whatever the file says, the outline code only ever sees values within the controls.
    ActionTextKeepInRange();
    return done;
}

// A null name is ignored, and a refused overwrite returns before anything has been written.
void ActionTextSave(const char* name) {
    if (!name) return;
    const std::string path = txPath(name);
    if (!LibraryCheckOverwrite(path.c_str())) return;
    MessageDoing(TxMSG_SAVING, path.c_str());
    // The text made whole in memory, then the file replaced whole: a save that fails part way
    // (a full disk, a crash) leaves the previous file as it was.
    char* text = nullptr;
    size_t size = 0;
    FILE* f = open_memstream(&text, &size);
    if (!f) ErrorUnix("%s", path.c_str());
    ActionTextWrite(f);
    // The state of the stream is asked before fclose, after which it may no longer be used. The
    // flush matters because text and size are only brought up to date by a flush or a close.
    const bool written = std::fflush(f) == 0 && !std::ferror(f);
    std::fclose(f);
    // The text is copied and the stream's buffer freed before any error is raised, so that an
    // error cannot leave the buffer behind.
    const std::string whole(text ? text : "", size);
    std::free(text);
    if (!written) ErrorUnixCode(0, ENOMEM, "%s", path.c_str());
    if (const int e = SaveFileWhole(path.c_str(), whole.data(), whole.size(), LibraryPermissions))
        ErrorUnixCode(0, e, "%s", path.c_str());
    LibrarySetPermissions(path.c_str());
}

void ActionTextLoad(const char* name) {
    if (!name) return;
    const std::string path = txPath(name);
    MessageDoing(TxMSG_LOADING, path.c_str());
    // The curve as it was stays one undo away.
    if (ChannelEditorRecord* e = ActionTextBevelEditor()) CeBackupChannel(e);
    FILE* f = OutsideFileStreamChecked(path.c_str(), OUTSIDE_SETUP_BOUND);
    if (!f) ErrorUnix("%s", path.c_str());
    ActionTextRead(f);
    std::fclose(f);
    // The font the file names, through the font loader (which reports a font it cannot load);
    // a name that could reach outside the font list is not looked up.
    if (ActionTextFontNameSafe(ActionTextFontName)) {
        FontLoad(ActionTextFontName);
        // The control takes the name the loader reports, not the one from the file, and becomes
        // empty when the loader reports none.
        std::snprintf(ActionTextFontName, sizeof ActionTextFontName, "%s",
                      fontLastNameRead ? fontLastNameRead : "");
    } else {
        ActionTextFontName[0] = 0;
    }
    // The picture made with the old text, font or curve no longer fits, so it is dropped and the
    // menu is drawn again with the new values.
    ActionResultInvalidate();
    MenuReDraw = 1;
}

void ActionTextInstall() {
    // Until this runs the two pointers are null, so it has to be called before the setup page's
    // text mode can load or save.
    ActionTextLoadFile = ActionTextLoad;
    ActionTextSaveFile = ActionTextSave;
    ActionTextBevelEditor();
}
