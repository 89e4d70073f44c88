// Writing and reading the stroke blocks of geometry files. Numbers are C-form whatever the
// program's locale; the reader builds its list aside and hands it over only when the whole
// section was sound.
#include "strokes/strokeio.h"

#include "channel/channel.h"
#include "channel/token.h"
#include "paint/paintmem.h"
#include "paint/paintstate.h"
#include "strokes/paste.h"
#include "strokes/strokeedit.h"
#include "strokes/strokeshape.h"

#include <cerrno>
#include <climits>
#include <cmath>
#include <cstdlib>
#include <cstring>

namespace {

// Writes a stroke list as text blocks in braces and reads such text back into a new list. The
// first block states its fields without comparison; each later one gives the fields that differ
// from the stroke before it, plus its own points and shape keys. The reader mirrors this by
// starting each later block from a copy of the previous stroke, so the order of blocks carries
// meaning. Run splits the file into words, Open takes one block and Token passes each value to a
// typed parser. A failure disposes of the list being built and leaves the caller's pointer and the
// setup names as they were.
struct SetupName {
    const char* keyword;
    char* buffer;
};

// Shared by writer and reader: a new row here is written and understood without other changes.
// Each buffer needs room for STROKE_WORD_MAX characters and the terminator, the most that Run can
// copy into it.
const SetupName kSetup[] = {
    {"correct_front", paintCorrectFrontName},
    {"correct_back", paintCorrectBackName},
    {"correct_save", paintCorrectSaveName},
    {"correct_mask", paintCorrectMaskName},
    {"correct_destination", paintCorrectDestName},
    {"correct_save_mask", paintCorrectMaskSaveName},
    {"keyer", paintKeyName},
};

// Two null names count as equal and one null against a string as different, so strcmp is reached
// with two real strings only.
bool Differs(const char* a, const char* b) {
    if (!a || !b) return a != b;
    return strcmp(a, b) != 0;
}

void WriteName(FILE* f, const char* indent, const char* token, const char* value,
               const char* previous, bool first) {
    // Written when the stroke has one, and first, or the previous has none, or they differ.
    if (value && (first || !previous || strcmp(value, previous) != 0))
        fprintf(f, "%s%s %s\n", indent, token, value);
}

// The comparison is exact, with no tolerance, and covers all four slots: a change of 0.00001 in
// one of them is enough to have the colour written again.
bool ColourDiffers(const float a[4], const float b[4]) {
    for (int i = 0; i < 4; i++)
        if (a[i] != b[i]) return true;
    return false;
}

} // namespace

void p_writeDataPoints(FILE* f, int type, int count, int size, const void* values,
                       const char* indent) {
    // Ends the header line that the caller left open after the count. It comes before the checks,
    // so that the next token starts on a line of its own even when no values follow.
    fputc('\n', f);
    if (type != 0 && type != 1) {
        printf("p_writeDataPoints: Error -- unknown data type %d\n", type);
        return;
    }
    if (!values) return;
    for (int i = 0; i < count; i++) {
        fprintf(f, "%s  ", indent);
        for (int v = 0; v < size; v++) {
            // Values lie point after point in one flat array: with size 4, value 1 of point 2 is
            // at 2 * 4 + 1 = 9. The cast makes the product size_t, so that it cannot overflow an
            // int.
            const size_t at = static_cast<size_t>(i) * size + v;
            // Type 0 is float and type 1 is 16-bit integer. %g keeps six significant digits, so
            // 123.4567 is written as 123.457 and reads back as that.
            if (type == 0)
                fprintf(f, " %g", static_cast<double>(static_cast<const float*>(values)[at]));
            else
                fprintf(f, " %d", static_cast<const int16_t*>(values)[at]);
        }
        fputc('\n', f);
    }
}

void p_writeOneStroke(FILE* f, const PaintStroke* s, const PaintStroke* p, int firstFlag,
                      const char* in) {
    // A missing previous stroke forces the full form, whatever firstFlag says. Pointing p at s
    // then lets the comparisons below read it without a null test of their own.
    const bool first = firstFlag == 1 || !p;
    if (!p) p = s;
    // Both values widen to long, so one lambda serves byte, 16-bit and int fields. With a
    // start_frame of 10 in both strokes no line appears, and the reader's copy already holds the
    // 10.
    auto integer = [&](const char* token, long value, long previous) {
        if (first || value != previous) fprintf(f, "%s%s %ld\n", in, token, value);
    };
    fprintf(f, "%s\n", "{");
    integer("type", s->type, p->type);
    integer("alternate_define", s->alternateDefine, p->alternateDefine);
    if (s->name && (first || Differs(s->name, p->name)))
        fprintf(f, "%s%s %s\n", in, "name", s->name);
    WriteName(f, in, "paste_prefix_name", s->pastePrefixName, p->pastePrefixName, first);
    WriteName(f, in, "paste_name", s->pasteName, p->pasteName, first);
    // A written paste name carries the sequence range of that paste, so that a load knows which
    // numbered cut-outs to read.
    if (s->pasteName && (first || !p->pasteName || strcmp(s->pasteName, p->pasteName) != 0))
        if (const PasteRecord* paste = p_getPasteByName(s->pasteName)) {
            // Reached only when the paste is found by its name; otherwise the name stands in the
            // block without these three lines.
            fprintf(f, "%s%s %d\n", in, "paste_sequence", static_cast<int>(paste->sequence));
            fprintf(f, "%s%s %d\n", in, "paste_sequence_start", paste->sequenceStart);
            fprintf(f, "%s%s %d\n", in, "paste_sequence_end", paste->sequenceEnd);
        }
    WriteName(f, in, "colour_correct_name", s->colourCorrectName, p->colourCorrectName, first);
    integer("draw_type1", s->drawType, p->drawType);
    // Positions get a tolerance where the other numbers are compared exactly: a shift of 0.00005
    // is not written, and on reading the stroke takes the previous stroke's position. Either axis
    // over the limit writes both.
    if (first || std::fabs(s->transformPosition[0] - p->transformPosition[0]) > 0.0001f ||
        std::fabs(s->transformPosition[1] - p->transformPosition[1]) > 0.0001f)
        fprintf(f, "%s%s %g %g\n", in, "transform_position",
                static_cast<double>(s->transformPosition[0]),
                static_cast<double>(s->transformPosition[1]));
    integer("hide", s->hide, p->hide);
    integer("aux_draw_type", s->auxDrawType, p->auxDrawType);
    integer("paste_blend_type", s->pasteBlendType, p->pasteBlendType);
    integer("point_interp", s->pointInterp, p->pointInterp);
    integer("start_frame", s->startFrame, p->startFrame);
    integer("end_frame", s->endFrame, p->endFrame);
    integer("medium", s->medium, p->medium);
    integer("maskmode", s->maskmode, p->maskmode);
    integer("fill_colour_space", s->fillColourSpace, p->fillColourSpace);
    integer("fill_channel_select", s->fillChannelSelect, p->fillChannelSelect);
    integer("filter_on", s->filterOn, p->filterOn);
    // The quotes let a name contain spaces and let an empty one be written as '', which an
    // unquoted word could not express.
    if (first || strcmp(s->filterName, p->filterName) != 0)
        fprintf(f, "%s%s '%s'\n", in, "filter_name", s->filterName);
    // The length goes ahead of the text because the reader takes that many bytes and does not look
    // for the closing quote. A text such as it's is written as 4 'it's' and comes back whole.
    if (s->textString[0] && (first || !p->textString[0] || strcmp(s->textString, p->textString)))
        fprintf(f, "%s%s %d '%s'\n", in, "text_string", static_cast<int>(strlen(s->textString)),
                s->textString);
    if (first || strcmp(s->textFont, p->textFont) != 0)
        fprintf(f, "%s%s '%s'\n", in, "text_font", s->textFont);
    integer("gradient_type", s->gradientType, p->gradientType);
    integer("brush_type", s->brushType, p->brushType);
    integer("brush_size_source", s->brushSizeSource, p->brushSizeSource);
    integer("brush_rate_source", s->brushRateSource, p->brushRateSource);
    integer("brush_pressure_source", s->brushPressureSource, p->brushPressureSource);
    integer("brush_jitter_source", s->brushJitterSource, p->brushJitterSource);
    integer("brush_direction_source", s->brushDirectionSource, p->brushDirectionSource);
    integer("brush_roll_source", s->brushRollSource, p->brushRollSource);
    integer("brush_colour_source", s->brushColourSource, p->brushColourSource);
    using Getter = void (*)(const PaintStroke*, float[4]);
    using Values = void (*)(const PaintStroke*, float*, float*, float*);
    const struct {
        const char* token;
        Getter get;
        Values values;
    } colours[] = {{"colour_1", p_getColour1, p_getColour1Values},
                   {"colour_2", p_getColour2, p_getColour2Values},
                   {"colour_3", p_getColour3, p_getColour3Values}};
    // Two getters serve each colour: the four-slot one decides whether a line is due, and the
    // other supplies the three numbers to write, in the order the reader passes them to
    // p_setColourChannelValues.
    for (const auto& c : colours) {
        float a[4], b[4];
        c.get(s, a);
        c.get(p, b);
        if (first || ColourDiffers(a, b)) {
            float r, g, bl;
            c.values(s, &r, &g, &bl);
            fprintf(f, "%s%s %g %g %g\n", in, c.token, static_cast<double>(r),
                    static_cast<double>(g), static_cast<double>(bl));
        }
    }
    {
        float a[4], b[4];
        p_getMaskColour(s, a);
        p_getMaskColour(p, b);
        if (first || ColourDiffers(a, b))
            fprintf(f, "%s%s %g\n", in, "mask_colour",
                    static_cast<double>(p_getMaskColourValue(s)));
    }
    // memcmp compares bytes, so 0 and -0 count as different; that costs one extra line and changes
    // no value.
    if (s->medium == 1 && (first || memcmp(s->clone, p->clone, sizeof s->clone) != 0))
        fprintf(f, "%s%s %g %g %g %g\n", in, "clone", static_cast<double>(s->clone[0]),
                static_cast<double>(s->clone[1]), static_cast<double>(s->clone[2]),
                static_cast<double>(s->clone[3]));
    if (first || s->framebufferSize[0] != p->framebufferSize[0] ||
        s->framebufferSize[1] != p->framebufferSize[1])
        fprintf(f, "%s%s %d %d\n", in, "framebuffer_size", s->framebufferSize[0],
                s->framebufferSize[1]);
    if (first || s->framebufferCenter[0] != p->framebufferCenter[0] ||
        s->framebufferCenter[1] != p->framebufferCenter[1])
        fprintf(f, "%s%s %g %g\n", in, "framebuffer_center",
                static_cast<double>(s->framebufferCenter[0]),
                static_cast<double>(s->framebufferCenter[1]));
    if (first || s->origCxy[0] != p->origCxy[0] || s->origCxy[1] != p->origCxy[1])
        fprintf(f, "%s%s %g %g\n", in, "orig_cxy", static_cast<double>(s->origCxy[0]),
                static_cast<double>(s->origCxy[1]));
    // Size and type must come before any points: the reader allocates the arrays from the layout
    // it holds when the count arrives, and a later change of layout would make it drop them.
    integer("data_points_size", s->dataPointsSize, p->dataPointsSize);
    integer("data_points_type", s->dataPointsType, p->dataPointsType);
    // Points are written for each stroke that has them, without comparison with the previous
    // stroke.
    if (s->dataPointsCount > 0) {
        const int n = s->dataPointsCount, size = s->dataPointsSize;
        fprintf(f, "%s%s %d", in, "data_points", n);
        p_writeDataPoints(f, s->dataPointsType, n, size, s->dataPoints, in);
        // Recorded 16-bit strokes carry no tangents: the reader gives them zeroed arrays.
        const struct {
            const char* token;
            const float* values;
        } tangents[] = {
            {"left_tangent_data_points", s->leftTangentDataPoints},
            {"right_tangent_data_points", s->rightTangentDataPoints},
            {"auto_continuity_tangent_data_points", s->autoContinuityTangentDataPoints}};
        // These follow data_points because the reader checks their count against the points
        // already read. An array that is null is left out, and p_finishReadStroke makes it up on
        // reading.
        if (s->dataPointsType == 0)
            for (const auto& t : tangents)
                if (t.values) {
                    fprintf(f, "%s%s %d", in, t.token, n);
                    p_writeDataPoints(f, 0, n, size, t.values, in);
                }
    }
    // The keys are written only if p_checkShapeNum accepts the stroke's shapes, and shape_interp
    // appears only along with them.
    if (s->shapes && p_checkShapeNum(s)) {
        fprintf(f, "%s%s %d\n", in, "shape_interp", s->shapeInterp);
        for (const ShapeRecord* k = s->shapes; k; k = k->next) {
            // The name goes ahead of its key because the reader gives the name in hand to the key
            // that the next shape_data line creates.
            if (k->name) fprintf(f, "%s%s %s\n", in, "shape_name", k->name);
            // shape_data must stay the first row: it creates the key in the reader, and the three
            // tangent rows then fill that key.
            const struct {
                const char* token;
                const float* values;
            } rows[] = {{"shape_data", k->dataPoints},
                        {"shape_left_tangent_data", k->leftTangentDataPoints},
                        {"shape_right_tangent_data", k->rightTangentDataPoints},
                        {"shape_auto_continuity_tangent_data", k->autoContinuityTangentDataPoints}};
            for (const auto& r : rows) {
                // The frame is repeated on all four rows in the same format, and the reader
                // matches tangents to their key by exact comparison. A frame of 12.34567 becomes
                // 12.3457 on each row, so the rows still agree after rounding.
                fprintf(f, "%s%s %g %d ", in, r.token, static_cast<double>(k->frame),
                        k->dataPointsCount);
                p_writeDataPoints(f, 0, k->dataPointsCount, k->dataPointsSize, r.values, in);
            }
        }
    }
    fprintf(f, "%s\n", "}");
}

void p_writeStrokes(FILE* f, const PaintStroke* list) {
    // An empty list writes nothing at all, not even the setup names.
    if (!f || !list) return;
    // Has to stay alive until the last number is written; with a decimal comma the words would not
    // parse on reading.
    ChCNumbers numbers;
    for (const SetupName& n : kSetup)
        fprintf(f, "%s %s\n", n.keyword, n.buffer);
    // The stroke to compare with is taken from prev, so the back links must match the order of the
    // walk. A wrong link would leave out fields against one stroke while the reader copies
    // another.
    for (const PaintStroke* s = list; s; s = s->next)
        p_writeOneStroke(f, s, s == list ? s : s->prev, s == list, "   ");
}

// Names are meant to stay inside the library directory, so a slash, a colon or two dots in a row
// anywhere are refused: brush.v2 passes and a..b does not. Null counts as acceptable, since there
// is no name to judge.
int p_strokeNameIsSafe(const char* name) {
    if (!name) return 1;
    if (strchr(name, '/') || strstr(name, "..") || strchr(name, ':')) return 0;
    // Read as unsigned so that bytes of 0x80 and above, as in UTF-8 names, are not taken as
    // negative and refused along with the control characters.
    for (const unsigned char* c = reinterpret_cast<const unsigned char*>(name); *c; c++)
        if (*c < 0x20 || *c == 0x7f) return 0;
    return 1;
}

// Gives a stroke with points the tangent arrays that its block did not bring. Arrays already there
// are kept, so a second call changes nothing once all three exist, and a stroke without points
// gets none.
void p_finishReadStroke(PaintStroke* s) {
    if (!s) return;
    const int n = s->dataPointsCount, size = s->dataPointsSize;
    bool fresh = false;
    for (float** a : {&s->leftTangentDataPoints, &s->rightTangentDataPoints,
                      &s->autoContinuityTangentDataPoints})
        if (!*a && n > 0) {
            *a = static_cast<float*>(p_newStrokeData(n, size, 0));
            if (a == &s->autoContinuityTangentDataPoints) fresh = true;
        }
    // Continuity values the block carried survive; a new array starts automatic.
    if (fresh) p_initStrokeAutoContinuity(s, n);
}

// ---- Reading ----

namespace {

// One reader serves one pass over one file. Its parsers share word_, which each read overwrites,
// and return false once something has failed, so that callers can simply pass the false upward to
// Run.
class Reader {
public:
    Reader(FILE* f) : f_(f) {}

    int Run(PaintStroke** out);

private:
    FILE* f_;
    char word_[STROKE_WORD_MAX + 2];
    // Filled by shape_name and handed to p_allocateShape with each shape_data; it stays until
    // another shape_name replaces it.
    char shapeName_[STROKE_WORD_MAX + 1] = "";
    // Owned by the reader until Run hands it over or disposes of it; there is no destructor that
    // would do so.
    PaintStroke* list_ = nullptr;
    // The stroke that tokens are applied to. It belongs to list_ and is null until the first block
    // opens, which is how Open recognises that block.
    PaintStroke* s_ = nullptr;
    // The key that tangent rows go to. It belongs to the current stroke, and Open clears it so
    // that a row cannot reach a key of the stroke before.
    ShapeRecord* lastShape_ = nullptr;
    bool failed_ = false;

    // Only the first message is printed, since it is the most precise one: an over-long word is
    // reported by Word, and the "number missing" that Long then raises stays silent. It returns
    // false so that callers can write it as their return value.
    bool Fail(const char* what) {
        if (!failed_) fprintf(stderr, "readStrokes: Error, %s\n", what);
        failed_ = true;
        return false;
    }

    // 1 a word, 0 end of file, -1 a word over the limit.
    int Word() {
        // An int, so that end of file stays distinct from a byte of 0xff. The unlocked reads take
        // no lock on the stream, so no other thread may use the file meanwhile.
        int c;
        do
            c = getc_unlocked(f_);
        while (c != EOF && isspace(c));
        if (c == EOF) return 0;
        int n = 0;
        while (c != EOF && !isspace(c)) {
            // Tested before storing, so word_ still has room for the terminator when a word of
            // exactly the limit ends.
            if (n >= STROKE_WORD_MAX) {
                Fail("word longer than 199 characters");
                return -1;
            }
            word_[n++] = static_cast<char>(c);
            c = getc_unlocked(f_);
        }
        word_[n] = 0;
        return 1;
    }

    bool Long(long* v, long lo, long hi) {
        if (Word() != 1) return Fail("number missing");
        char* end;
        // strtol reports overflow through errno and does not clear it on success, so an old error
        // would otherwise condemn a good number.
        errno = 0;
        const long x = strtol(word_, &end, 10);
        // The whole word must be a number: 12abc and 3.5 stop before their end and are refused.
        if (end == word_ || *end || errno) return Fail("not a number where one is due");
        if (x < lo || x > hi) return Fail("number out of range");
        *v = x;
        return true;
    }
    // The range is checked on the long before the cast narrows it: 300 for a field limited to 0 to
    // 255 fails here and does not turn into 44. The default limits are those of int, so a narrower
    // field must be given its own.
    template <class T>
    bool Int(T* field, long lo = INT_MIN, long hi = INT_MAX) {
        long v;
        if (!Long(&v, lo, hi)) return false;
        *field = static_cast<T>(v);
        return true;
    }
    bool Float(float* v) {
        if (Word() != 1) return Fail("number missing");
        char* end;
        const float x = strtof(word_, &end);
        if (end == word_ || *end) return Fail("not a number where one is due");
        // strtof accepts the words nan and inf and turns 1e99 into infinity; none of them may
        // reach a stroke.
        if (!std::isfinite(x)) return Fail("a value that is not finite");
        *v = x;
        return true;
    }
    bool Name(char** field) {
        if (Word() != 1) return Fail("name missing");
        if (!p_strokeNameIsSafe(word_)) return Fail("a name that leaves the library directory");
        // The copy is made before the old name is freed, so the field keeps a valid string if
        // memory runs out.
        char* copy = p_strdup(word_);
        if (!copy) return Fail("out of memory");
        p_free(field);
        *field = copy;
        return true;
    }
    bool Quoted(char* field, size_t size) {
        int c;
        do
            c = getc_unlocked(f_);
        while (c != EOF && c != '\'');
        if (c == EOF) return Fail("quoted name cut by the end of the file");
        // Collected here first, so a name that is cut, too long or refused leaves the field
        // unchanged. The size passed in must not exceed this array's.
        char text[STROKE_TEXT_SIZE + 1];
        size_t n = 0;
        while ((c = getc_unlocked(f_)) != EOF && c != '\'') {
            // Keeps one byte for the terminator: a field of 32 bytes takes 31 characters.
            if (n + 1 >= size) return Fail("quoted name longer than its field");
            text[n++] = static_cast<char>(c);
        }
        if (c == EOF) return Fail("quoted name cut by the end of the file");
        text[n] = 0;
        if (!p_strokeNameIsSafe(text)) return Fail("a name that leaves the library directory");
        memcpy(field, text, n + 1);
        return true;
    }
    // Renames the current stroke until no other stroke in list_ has its name. A stroke without a
    // name clashes with nothing. Each new name is tested again on the next pass, because a block
    // read earlier may already be called, say, stroke7. False means that memory ran out.
    bool FreshName() {
        for (int tries = 0; tries < 100000; tries++) {
            bool used = false;
            for (const PaintStroke* o = list_; o && !used; o = o->next)
                used = o != s_ && o->name && s_->name && strcmp(o->name, s_->name) == 0;
            if (!used) return true;
            p_nextStrokeNameCount();
            p_setUniqueStrokeNameCount(nullptr);
            char name[32];
            snprintf(name, sizeof name, "%s%d", "stroke", p_getStrokeNameCount());
            char* copy = p_strdup(name);
            if (!copy) return false;
            p_free(&s_->name);
            s_->name = copy;
            // The root channel carries the stroke's name, so both change together, as they do for
            // the name token.
            ChSetName(s_->rootChannel, copy);
        }
        return true;
    }
    bool Text();
    bool Points(int token);
    bool Shape(int which);
    bool Token();
    bool Open();
};

bool Reader::Text() {
    long length;
    if (!Long(&length, 0, INT_MAX)) return false;
    long take = length;
    // An over-long text is shortened with a message and does not fail the file; length keeps the
    // stated figure, which is needed below to skip the remainder.
    if (take > STROKE_TEXT_MAX) {
        fprintf(stderr, "readStrokes: text string too long %ld > %d\n", length, STROKE_TEXT_MAX);
        take = STROKE_TEXT_MAX;
    }
    int c;
    do
        c = getc_unlocked(f_);
    while (c != EOF && c != '\'');
    if (c == EOF) return Fail("text cut by the end of the file");
    char text[STROKE_TEXT_SIZE];
    // Exactly take bytes are read, line breaks and quotes included, since the count and not a
    // quote marks the end.
    for (long i = 0; i < take; i++) {
        if ((c = getc_unlocked(f_)) == EOF) return Fail("text cut by the end of the file");
        text[i] = static_cast<char>(c);
    }
    text[take] = 0;
    // The rest of an over-long text is passed over, so its characters are not read as tokens.
    for (long i = take; i < length; i++)
        if (getc_unlocked(f_) == EOF) return Fail("text cut by the end of the file");
    getc_unlocked(f_); // the closing quote
    memcpy(s_->textString, text, static_cast<size_t>(take) + 1);
    return true;
}

// token 0 data_points, 1 left, 2 right, 3 continuity
bool Reader::Points(int token) {
    long count;
    if (!Long(&count, 0, STROKE_READ_MAX_POINTS)) return false;
    if (count == 0) return true;
    const int size = s_->dataPointsSize, type = s_->dataPointsType;
    if (size <= 0) return Fail("points of no values");
    // The limit holds for values as well as for points: a count that passed above can exceed it
    // once multiplied by the size.
    if (count * size > STROKE_READ_MAX_POINTS) return Fail("more values than a stroke holds");
    if (token > 0 && count != s_->dataPointsCount)
        return Fail("a tangent count unlike the point count");
    if (token == 0 && type != 0 && type != 1) return Fail("unknown point type");
    // Tangents are floats whatever the type of the points; only data_points follows the stroke's
    // own type.
    const int arrayType = token == 0 ? type : 0;
    void* array = p_newStrokeData(static_cast<int>(count), size, arrayType);
    if (!array) return Fail("out of memory");
    for (long i = 0; i < count * size; i++) {
        if (arrayType == 0) {
            // Until the last value is read the array belongs to this method alone, so a bad number
            // frees it here and the stroke keeps its old arrays.
            if (!Float(static_cast<float*>(array) + i)) return p_free(&array), false;
        } else {
            int16_t v;
            if (!Int(&v, INT16_MIN, INT16_MAX)) return p_free(&array), false;
            static_cast<int16_t*>(array)[i] = v;
        }
    }
    if (token == 0) {
        // New points: tangent arrays of another count cannot stay.
        if (count != s_->dataPointsCount) {
            p_free(&s_->leftTangentDataPoints);
            p_free(&s_->rightTangentDataPoints);
            p_free(&s_->autoContinuityTangentDataPoints);
        }
        // With an unchanged count, the tangents copied from the previous stroke stay beside the
        // new points until tangent lines of this block replace them.
        p_free(&s_->dataPoints);
        s_->dataPoints = array;
        s_->dataPointsCount = static_cast<int>(count);
        return true;
    }
    float** target = token == 1   ? &s_->leftTangentDataPoints
                     : token == 2 ? &s_->rightTangentDataPoints
                                  : &s_->autoContinuityTangentDataPoints;
    p_free(target);
    *target = static_cast<float*>(array);
    return true;
}

// which 0 data, 1 left, 2 right, 3 continuity
bool Reader::Shape(int which) {
    float frame;
    long count;
    if (!Float(&frame) || !Long(&count, 0, STROKE_READ_MAX_POINTS)) return false;
    if (s_->dataPointsType != 0) return Fail("shape keys on a stroke of 16-bit points");
    const int size = s_->dataPointsSize;
    if (size <= 0) return Fail("shape points of no values");
    if (count * size > STROKE_READ_MAX_POINTS) return Fail("more values than a stroke holds");
    // Leaves before a key is made, as a count of zero has no values after it to read.
    if (count == 0) return true;
    float* target = nullptr;
    if (which == 0) {
        ShapeRecord* k = p_allocateShape(static_cast<int>(count), size, 0, frame, shapeName_);
        if (!k) return Fail("out of memory");
        if (!s_->shapes) {
            s_->shapes = k;
        } else {
            // Keys are appended at the tail, so the list keeps the order of the file.
            ShapeRecord* last = s_->shapes;
            while (last->next)
                last = last->next;
            last->next = k;
            k->prev = last;
        }
        s_->shapeCount++;
        lastShape_ = k;
        target = k->dataPoints;
    } else if (lastShape_ && lastShape_->dataPointsCount == count && lastShape_->frame == frame) {
        target = which == 1   ? lastShape_->leftTangentDataPoints
                 : which == 2 ? lastShape_->rightTangentDataPoints
                              : lastShape_->autoContinuityTangentDataPoints;
    }
    // The values are read even when there is no key to put them in. Left in the file, they would
    // come up one by one as unknown tokens.
    for (long i = 0; i < count * size; i++) {
        float v;
        if (!Float(&v)) return false;
        if (target) target[i] = v;
    }
    return true;
}

// Applies one token to the current stroke and reads exactly the values that belong to it, so that
// the next word is a token again. False ends the whole read.
bool Reader::Token() {
    PaintStroke* s = s_;
    char w[STROKE_WORD_MAX + 1]; // the token: reading its values reuses the word buffer
    memcpy(w, word_, strlen(word_) + 1);
    auto is = [w](const char* t) { return strcmp(w, t) == 0; };
    long v;
    if (is("type")) return Int(&s->type, 0, 255);
    if (is("alternate_define")) return Int(&s->alternateDefine, 0, 255);
    if (is("name")) {
        if (Word() != 1) return Fail("name missing");
        char* copy = p_strdup(word_);
        if (!copy) return Fail("out of memory");
        p_free(&s->name);
        s->name = copy;
        ChSetName(s->rootChannel, copy);
        return true;
    }
    if (is("paste_prefix_name")) return Name(&s->pastePrefixName);
    if (is("paste_name")) return Name(&s->pasteName);
    if (is("colour_correct_name")) return Name(&s->colourCorrectName);
    if (is("paste_sequence")) {
        if (!Long(&v, INT_MIN, INT_MAX)) return false;
        // Any value but 0 is stored as 1.
        s->pasteSequence = v != 0;
        return true;
    }
    if (is("paste_sequence_start")) return Int(&s->pasteSequenceStart, INT16_MIN, INT16_MAX);
    if (is("paste_sequence_end")) return Int(&s->pasteSequenceEnd, INT16_MIN, INT16_MAX);
    if (is("draw_type1")) return Int(&s->drawType, 0, 255);
    if (is("draw_type")) {
        if (!Long(&v, INT_MIN, INT_MAX)) return false;
        // This token numbers the types differently from draw_type1, which is stored as it comes: 1
        // becomes 2, 2 becomes 3, 3 becomes 1, and other values become 0.
        s->drawType = v == 1 ? 2 : v == 2 ? 3 : v == 3 ? 1 : 0;
        return true;
    }
    if (is("transform_position"))
        return Float(&s->transformPosition[0]) && Float(&s->transformPosition[1]);
    if (is("hide")) return Int(&s->hide, 0, 255);
    if (is("aux_draw_type")) return Int(&s->auxDrawType, 0, 255);
    if (is("paste_blend_type")) return Int(&s->pasteBlendType, 0, 255);
    if (is("point_interp")) return Int(&s->pointInterp, 0, 255);
    if (is("start_frame")) return Int(&s->startFrame);
    if (is("end_frame")) return Int(&s->endFrame);
    if (is("medium")) return Int(&s->medium, INT16_MIN, INT16_MAX);
    if (is("maskmode")) return Int(&s->maskmode, INT16_MIN, INT16_MAX);
    if (is("fill_colour_space")) return Int(&s->fillColourSpace, 0, 255);
    if (is("fill_channel_select")) return Int(&s->fillChannelSelect, 0, 255);
    if (is("filter_on")) return Int(&s->filterOn, INT16_MIN, INT16_MAX);
    if (is("filter")) {
        if (!Long(&v, INT_MIN, INT_MAX)) return false;
        // Only the low 16 bits count: 65537 turns the filter on, and 65536 leaves it off.
        s->filterOn = (v & 0xffff) != 0;
        return true;
    }
    if (is("filter_name")) return Quoted(s->filterName, sizeof s->filterName);
    if (is("text_string")) return Text();
    if (is("text_font")) return Quoted(s->textFont, sizeof s->textFont);
    if (is("gradient_type")) return Int(&s->gradientType);
    if (is("brush_type")) return Int(&s->brushType);
    if (is("brush_size_source")) return Int(&s->brushSizeSource);
    if (is("brush_rate_source")) return Int(&s->brushRateSource);
    if (is("brush_pressure_source")) return Int(&s->brushPressureSource);
    if (is("brush_jitter_source")) return Int(&s->brushJitterSource);
    if (is("brush_direction_source")) return Int(&s->brushDirectionSource);
    if (is("brush_roll_source")) return Int(&s->brushRollSource);
    if (is("brush_colour_source")) {
        if (!Long(&v, INT_MIN, INT_MAX)) return false;
        // Only 4, 5 and 6 are kept; anything else becomes 7, so a 2 in the file is read as 7.
        s->brushColourSource = v == 4 || v == 5 || v == 6 ? static_cast<int32_t>(v) : 7;
        return true;
    }
    if (is("colour_1") || is("colour_2") || is("colour_3")) {
        float r, g, b;
        // All three numbers are read before a channel is touched, so a bad one does not leave a
        // colour half changed.
        if (!Float(&r) || !Float(&g) || !Float(&b)) return false;
        if (is("colour_1"))
            p_setColourChannelValues(s->colour1R, s->colour1G, s->colour1B, r, g, b);
        if (is("colour_2"))
            p_setColourChannelValues(s->colour2R, s->colour2G, s->colour2B, r, g, b);
        if (is("colour_3"))
            p_setColourChannelValues(s->colour3R, s->colour3G, s->colour3B, r, g, b);
        return true;
    }
    if (is("mask_colour")) {
        float m;
        if (!Float(&m)) return false;
        p_setChannelAtGeometryFrame(s->maskColour, m);
        return true;
    }
    if (is("clone"))
        return Float(&s->clone[0]) && Float(&s->clone[1]) && Float(&s->clone[2]) &&
               Float(&s->clone[3]);
    if (is("framebuffer_size"))
        return Int(&s->framebufferSize[0], INT16_MIN, INT16_MAX) &&
               Int(&s->framebufferSize[1], INT16_MIN, INT16_MAX);
    if (is("framebuffer_center"))
        return Float(&s->framebufferCenter[0]) && Float(&s->framebufferCenter[1]);
    if (is("orig_cxy")) return Float(&s->origCxy[0]) && Float(&s->origCxy[1]);
    if (is("data_points_size") || is("data_points_type")) {
        const bool size = is("data_points_size");
        if (!Long(&v, 0, 255)) return false;
        // Compared with the value in hand because a token that repeats the present layout must not
        // cost the stroke the points it has, which may be copied from the previous stroke.
        const long old = size ? s->dataPointsSize : s->dataPointsType;
        // The arrays in hand were made for the old layout: a change without new points of its
        // own would leave them wrongly sized.
        if (v != old && s->dataPointsCount > 0) {
            p_free(&s->dataPoints);
            p_free(&s->leftTangentDataPoints);
            p_free(&s->rightTangentDataPoints);
            p_free(&s->autoContinuityTangentDataPoints);
            s->dataPointsCount = 0;
        }
        (size ? s->dataPointsSize : s->dataPointsType) = static_cast<uint8_t>(v);
        if (s->dataPointsType == 1 && s->dataPointsSize < 4 && s->dataPointsSize != 0 && !size)
            return Fail("16-bit points of fewer than 4 values");
        return true;
    }
    if (is("data_points")) return Points(0);
    if (is("left_tangent_data_points")) return Points(1);
    if (is("right_tangent_data_points")) return Points(2);
    if (is("auto_continuity_tangent_data_points")) return Points(3);
    if (is("shape_interp")) return Int(&s->shapeInterp, 0, 255);
    if (is("shape_name")) {
        if (Word() != 1) return Fail("shape name missing");
        memcpy(shapeName_, word_, strlen(word_) + 1);
        return true;
    }
    if (is("shape_data")) return Shape(0);
    if (is("shape_left_tangent_data")) return Shape(1);
    if (is("shape_right_tangent_data")) return Shape(2);
    if (is("shape_auto_continuity_tangent_data")) return Shape(3);
    if (is("selected")) return Int(&s->selected, -128, 127);
    if (is("opacity")) {
        // The number is read only to get past it and is not stored; the same goes for
        // brush_noise_source below.
        float ignored;
        return Float(&ignored);
    }
    if (is("brush_noise_source")) return Long(&v, INT_MIN, INT_MAX);
    // An unknown token does not fail the file. How many values it has is not known, so each of
    // them comes back as a token: foo 3 prints two messages and reading goes on.
    fprintf(stderr, "readStrokes: Error, unknown stroke token %s\n", w);
    return true;
}

bool Reader::Open() {
    if (!s_) {
        const StrokeColour none{0, 0, 0, 0};
        s_ = p_newStroke(STROKE_RECTANGLE, 0, 0, none, none, none, nullptr, nullptr, nullptr,
                         nullptr, 2, 0);
        if (!s_) return Fail("out of memory");
        p_free(&s_->colourCorrectName); // the settings gave it the page's; a block names its own
        p_appendStroke(&list_, s_);
    } else {
        // The previous stroke is completed before it is copied, so the copy starts with its
        // tangent arrays as well.
        p_finishReadStroke(s_);
        PaintStroke* copy = p_appendStrokeCopy(&list_, s_, nullptr, 0);
        if (!copy) return Fail("out of memory");
        s_ = copy;
        // Fresh among the strokes read so far too, which are in no page list yet.
        if (!FreshName()) return Fail("out of memory");
    }
    lastShape_ = nullptr;
    for (;;) {
        const int got = Word();
        if (got < 0) return false;
        if (got == 0) return Fail("block cut before its closing brace");
        // The brace must be a word of its own, with white space or the end of the file after it.
        if (strcmp(word_, "}") == 0) break;
        if (!Token()) return false;
    }
    // Keys and points must agree before anything reads the stroke.
    if (s_->dataPointsType == 0)
        for (float* a : {s_->leftTangentDataPoints, s_->rightTangentDataPoints,
                         s_->autoContinuityTangentDataPoints})
            if (a && !s_->dataPoints) return Fail("tangents without points");
    p_setStrokeChannelClipping(s_);
    return true;
}

// Reads up to the end of the file, the only place where it succeeds. Each failure breaks out of
// the loop to the disposal at the bottom.
int Reader::Run(PaintStroke** out) {
    ChCNumbers numbers;
    // Setup names wait here so that a failure further on leaves the program's buffers untouched.
    // The flags mark which keywords appeared, and the others keep their current names.
    char setup[std::size(kSetup)][STROKE_WORD_MAX + 1];
    bool setupSeen[std::size(kSetup)] = {};
    for (;;) {
        const int got = Word();
        if (got < 0) break;
        if (got == 0) {
            // Open completes a stroke when the next block begins; the last stroke has no next
            // block, so it is done here.
            if (s_) p_finishReadStroke(s_);
            // Sound to the end: the setup names and the list are handed over together.
            for (size_t i = 0; i < std::size(kSetup); i++)
                if (setupSeen[i]) memcpy(kSetup[i].buffer, setup[i], strlen(setup[i]) + 1);
            // A file without strokes still returns 1 and leaves *out as it was. Otherwise the
            // pointer is overwritten without freeing or joining what it held, and the new list
            // belongs to the caller.
            if (list_) *out = list_;
            return 1;
        }
        if (strcmp(word_, "{") == 0) {
            if (!Open()) break;
            continue;
        }
        size_t i = 0;
        while (i < std::size(kSetup) && strcmp(word_, kSetup[i].keyword) != 0)
            i++;
        if (i < std::size(kSetup)) {
            if (Word() != 1) {
                Fail("setup name missing");
                break;
            }
            if (!p_strokeNameIsSafe(word_)) {
                Fail("a name that leaves the library directory");
                break;
            }
            // A keyword that appears twice keeps its last name.
            memcpy(setup[i], word_, strlen(word_) + 1);
            setupSeen[i] = true;
            continue;
        }
        // Unknown words between blocks are reported and passed over one at a time.
        fprintf(stderr, "readStrokes: Error, unknown token %s\n", word_);
    }
    // Reached only after a failure. It frees all strokes read so far, the unfinished one included,
    // since Open puts each stroke into list_ before it reads the tokens.
    p_disposeAllStrokes(&list_, 0);
    return 0;
}

} // namespace

// Returns 1 for a sound file and 0 for a failure or a null argument. Reading starts at the file's
// current position, and the file is left open for the caller to close.
int p_readStrokes(FILE* file, PaintStroke** head) {
    if (!file || !head) return 0;
    Reader reader(file);
    return reader.Run(head);
}
