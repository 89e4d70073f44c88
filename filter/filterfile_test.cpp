// Filter files: the text form written and read back (also under a comma-decimal locale),
// against a golden, the old binary form from its byte table, and what the readers make of
// files that are damaged or hold values outside the engine's ranges.
#include "filter/filterfile.h"

#include <gtest/gtest.h>

#include "base/error.h"
#include "filter/filtertest.h"
#include "testsupport/commalocale.h"
#include "testsupport/testsupport.h"

namespace {

const char kDate[] = "Thu Dec 17 12:00:00 2026\n";

// A filter of every stage kind.
FilterRecord Sample() {
    FilterRecord f = EmptyFilter();
    std::strcpy(f.name, "edges");
    f.stages[0] = MatrixStage(5, std::vector<float>(25, 0.04f));
    f.stages[0].MatrixInfo.Gain = 150;
    f.stages[0].MatrixInfo.ChrBypass = 1;
    f.stages[1] = ProcessStage(FILTER_PROC_SOBEL, 1, 1, 2);
    f.stages[2] = ProcessStage(FILTER_PROC_RECT, 7, 12);
    f.stages[3] = ProcessStage(FILTER_PROC_NONE);
    f.stages[4] = MatrixStage(3, {-1, -1, -1, -1, 9.5f, -1, -1, -1, -1});
    f.stages[4].MatrixInfo.Enable = 0;
    return f;
}

std::string Text(const FilterRecord& f, float effect = 75.5f) {
    return FilterFormatText(&f, effect, kDate);
}

FilterRecord Parsed(const std::string& text, float* effect = nullptr) {
    FilterRecord f = EmptyFilter();
    float e = 100;
    EXPECT_EQ(1, FilterParseText(text.data(), text.size(), &f, effect ? effect : &e)) << text;
    return f;
}

TEST(FilterText, WrittenReadAndWrittenAgainIsTheSame) {
    FilterFrameSize size(4, 4);
    const std::string golden =
        testsupport::ReadFile(testsupport::SourceDir() / "filter/testdata/edges.filter");
    const std::string first = Text(Sample());
    if (getenv("ZINTH_WRITE_GOLDEN"))
        testsupport::WriteFile(testsupport::SourceDir() / "filter/testdata/edges.filter", first);
    else
        EXPECT_EQ(first, golden);
    float effect = 0;
    const FilterRecord back = Parsed(first, &effect);
    EXPECT_EQ(effect, 75.5f);
    EXPECT_STREQ(back.name, "edges");
    EXPECT_EQ(back.stages[1].ProcessInfo.SobelEdgeType, 2);
    EXPECT_EQ(back.stages[2].ProcessInfo.RectHeight, 12);
    EXPECT_EQ(back.stages[0].MatrixInfo.Matrix[3][7], 0.04f);
    EXPECT_EQ(Text(back), first);
    testsupport::CommaLocale comma;
    ASSERT_TRUE(comma.Active());
    EXPECT_EQ(Text(Sample()), first);
    EXPECT_EQ(Text(Parsed(first)), first);
}

// A process stage set to None keeps its slot: the stages after it stay where they were.
TEST(FilterText, NoneStageKeepsTheLaterSlots) {
    FilterFrameSize size(4, 4);
    const FilterRecord back = Parsed(Text(Sample()));
    EXPECT_EQ(back.stages[3].ProcessInfo.Type, 1);
    EXPECT_EQ(back.stages[3].ProcessInfo.Process, FILTER_PROC_NONE);
    EXPECT_EQ(back.stages[4].MatrixInfo.Matrix[5][5], 9.5f);
    EXPECT_EQ(back.stages[4].MatrixInfo.Enable, 0);
}

// The effect comes from the file only when it says one.
TEST(FilterText, EffectOnlyWhenTheHeaderHasOne) {
    FilterFrameSize size(4, 4);
    std::string text = Text(Sample());
    text.erase(text.find("Effect"), text.find('\n', text.find("Effect")) - text.find("Effect") + 1);
    float effect = 42;
    Parsed(text, &effect);
    EXPECT_EQ(effect, 42);
}

struct Damage {
    const char* what;
    std::string from, to; // the first occurrence of from replaced
    void (*check)(const FilterRecord& f);
};

// Values outside the engine's ranges are brought within them; a value that cannot be read
// ends the reading and keeps what came before.
TEST(FilterText, ValuesAreKeptWithinRange) {
    FilterFrameSize size(4, 4);
    const std::string base = Text(Sample());
    const Damage cases[] = {
        {"size 99", "Size 5", "Size 99", [](const FilterRecord& f) { EXPECT_EQ(f.stages[0].MatrixInfo.Size, 11); }},
        {"size 4", "Size 5", "Size 4", [](const FilterRecord& f) { EXPECT_EQ(f.stages[0].MatrixInfo.Size, 5); }},
        {"size -1", "Size 5", "Size -1", [](const FilterRecord& f) { EXPECT_EQ(f.stages[0].MatrixInfo.Size, 3); }},
        {"unknown process", "Sobel 2", "Blur 2",
         [](const FilterRecord& f) { EXPECT_EQ(f.stages[1].ProcessInfo.Process, FILTER_PROC_NONE); }},
        {"box 0", "Rect  7 12", "Rect 0 1000",
         [](const FilterRecord& f) {
             EXPECT_EQ(f.stages[2].ProcessInfo.RectWidth, 1);
             EXPECT_EQ(f.stages[2].ProcessInfo.RectHeight, 255);
         }},
        {"edge type 7", "Sobel 2", "Sobel 7",
         [](const FilterRecord& f) { EXPECT_EQ(f.stages[1].ProcessInfo.SobelEdgeType, 2); }},
        {"unknown stage type", "FilterType 1", "FilterType 9",
         [](const FilterRecord& f) {
             EXPECT_EQ(f.stages[1].ProcessInfo.Type, 1);
             EXPECT_EQ(f.stages[1].ProcessInfo.Process, FILTER_PROC_NONE);
         }},
        {"non-finite cell", "0.040 0.040", "nan 0.040",
         [](const FilterRecord& f) {
             // Reading stopped inside stage 0: the later stages keep the target's defaults.
             EXPECT_EQ(f.stages[1].ProcessInfo.Type, 0);
             EXPECT_EQ(f.stages[0].MatrixInfo.Gain, 150.0f);
         }},
        {"infinite gain", "Gain 150", "Gain inf",
         [](const FilterRecord& f) { EXPECT_EQ(f.stages[0].MatrixInfo.Gain, 100.0f); }},
        {"a sixth block", "\nEnd\n", "\tFilterType 1\n\tEnable 1\n\tData\n\tInvert\n\tEndFilter\n\nEnd\n",
         [](const FilterRecord& f) { EXPECT_EQ(f.stages[4].ProcessInfo.Type, 0); }},
        {"a long name", "Filter edges", "Filter " + std::string(300, 'n'),
         [](const FilterRecord& f) { EXPECT_EQ(std::strlen(f.name), 199u); }},
    };
    for (const Damage& d : cases) {
        std::string text = base;
        // The sixth block goes after the last stage block, before the closing "End".
        const size_t at = d.from == "\nEnd\n" ? text.rfind(d.from) : text.find(d.from);
        ASSERT_NE(at, std::string::npos) << d.what;
        text.replace(at, d.from.size(), d.to);
        SCOPED_TRACE(d.what);
        d.check(Parsed(text));
    }
}

// Files that are not the text form are read as the binary form.
TEST(FilterText, NotTextWithoutHeaderEnd) {
    FilterFrameSize size(4, 4);
    FilterRecord f = EmptyFilter();
    float e = 1;
    const std::string noEnd = "Filter x\nVersion 3.6\nEffect 3\n";
    EXPECT_EQ(0, FilterParseText(noEnd.data(), noEnd.size(), &f, &e));
    const std::string other = "Filterx y\nEnd\n";
    EXPECT_EQ(0, FilterParseText(other.data(), other.size(), &f, &e));
    EXPECT_EQ(e, 1);
    // Cut anywhere, the text is read or refused, never read past its end.
    const std::string text = Text(Sample());
    for (size_t n = 0; n <= text.size(); n++) {
        std::vector<char> cut(text.begin(), text.begin() + n);
        FilterRecord t = EmptyFilter();
        FilterParseText(cut.data(), cut.size(), &t, &e);
    }
}

struct Binary {
    testsupport::TempDir dir;
    std::string path = (dir / "old.filter").string();
    bool Write(const std::vector<std::string>& args) {
        std::vector<std::string> argv = {"python3",
                                         (testsupport::SourceDir() / "filter/testdata/binfilter.py").string(),
                                         path};
        argv.insert(argv.end(), args.begin(), args.end());
        return testsupport::RunProgram(argv) == 0;
    }
};

// Records with the Invert flag give the next slot to an Invert stage; records beyond the
// fifth slot are not read; the effect becomes 100.
TEST(FilterBinary, InvertFlagsFillTheSlots) {
    FilterFrameSize size(4, 4);
    Binary b;
    ASSERT_TRUE(b.Write({"3.5", "old", "3:100:1:1", "5:50:0:2", "7:200:1:3", "9:100:0:4",
                         "11:100:0:5"}));
    FilterRecord f = EmptyFilter();
    float effect = 30;
    ASSERT_EQ(1, FilterReadFile(b.path.c_str(), &f, &effect, 0));
    EXPECT_EQ(effect, 100);
    EXPECT_STREQ(f.name, "old");
    struct Slot {
        int type, process, size;
        float marker; // cell [6][5]: the record's index + 1
    } want[] = {{0, 0, 3, 1}, {1, 1, -1, -1}, {0, 0, 5, 2}, {0, 0, 7, 3}, {1, 1, -1, -1}};
    for (int k = 0; k < 5; k++) {
        const FilterStage& s = f.stages[k];
        EXPECT_EQ(s.ProcessInfo.Type, want[k].type) << k;
        EXPECT_EQ(s.ProcessInfo.Process, want[k].process) << k;
        EXPECT_EQ(s.MatrixInfo.Enable, 1) << k;
        if (want[k].size > 0) {
            EXPECT_EQ(s.MatrixInfo.Size, want[k].size) << k;
            EXPECT_EQ(s.MatrixInfo.Matrix[6][5], want[k].marker) << k;
        }
    }
    EXPECT_EQ(f.stages[2].MatrixInfo.Gain, 50);
}

TEST(FilterBinary, RefusedFilesLeaveTheTargetAlone) {
    FilterFrameSize size(4, 4);
    Binary b;
    ASSERT_TRUE(b.Write({"3.6", "new", "3:100:0:1"}));
    FilterRecord f = EmptyFilter();
    std::strcpy(f.name, "kept");
    const FilterRecord before = f;
    float effect = 30;
    auto raised = [&](const std::string& path) {
        try {
            FilterReadFile(path.c_str(), &f, &effect, 0);
        } catch (const ErrorJump& j) {
            return j.number;
        }
        return -1;
    };
    EXPECT_EQ(raised(b.path), 421);
    EXPECT_EQ(0, FilterReadFile(b.path.c_str(), &f, &effect, 1));
    ASSERT_TRUE(b.Write({"3.5", "cut", "3:100:0:1", "5:100:0:1"}));
    std::string bytes = testsupport::ReadFile(b.path);
    bytes[0] = 0x12; // another magic
    testsupport::WriteFile(b.path, bytes);
    EXPECT_EQ(raised(b.path), 420);
    EXPECT_EQ(raised((b.dir / "missing.filter").string()), ENOENT);
    EXPECT_EQ(0, FilterReadFile((b.dir / "missing.filter").string().c_str(), &f, &effect, 1));
    EXPECT_EQ(0, std::memcmp(&f, &before, sizeof f));
    EXPECT_EQ(effect, 30);

    // Cut at every offset: a whole number of records reads, anything else is error 420.
    bytes[0] = (char)0xF9;
    for (size_t n = 0; n <= bytes.size(); n++) {
        FilterRecord t = EmptyFilter();
        const int r = FilterParseBinary((const uint8_t*)bytes.data(), n, &t);
        const bool whole = n >= FILTER_BINARY_HEADER && (n - FILTER_BINARY_HEADER) % FILTER_BINARY_RECORD == 0;
        ASSERT_EQ(r, whole ? 0 : 420) << n;
    }
}

} // namespace
