// The layer section of the setup file: a save, load and save again gives the same text (also
// under a comma-decimal locale), style runs and quotes come back as written, long runs split and
// join, and damaged sections read as far as they go without inventing layers.
#include "text/txedit.h"
#include "text/txfile.h"
#include "text/txgen.h"
#include "text/txtest.h"

#include "channel/channel.h"
#include "testsupport/commalocale.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

using txtest::Text;

namespace {

std::string Save() {
    char* buffer = nullptr;
    size_t size = 0;
    FILE* f = open_memstream(&buffer, &size);
    EXPECT_EQ(TxgSave(f), 1);
    std::fclose(f);
    std::string s(buffer, size);
    std::free(buffer);
    return s;
}

int Load(const std::string& text) {
    FILE* f = fmemopen(const_cast<char*>(text.data()), text.size(), "r");
    const int ok = TxgLoad(f);
    std::fclose(f);
    return ok;
}

std::vector<TxDocRec*> Layers() {
    std::vector<TxDocRec*> out;
    for (TxDocRec* d = theGen->bottom; d; d = d->next)
        out.push_back(d);
    return out;
}

class TxSetup : public ::testing::Test {
protected:
    void SetUp() override {
        txtest::Install();
        ASSERT_NE(TxgMake(0, 800, 0, 600), nullptr);
        const float fill[4] = {1, 0.5f, 0.25f, 1}, outline[4] = {0, 0, 0, 1},
                    drop[4] = {0, 0, 0, 0.5f};
        TxgSetDefaultFont("Helvetica", 60, 0, TX_FILL, fill, outline, drop);
    }
    void TearDown() override {
        TxgKill();
        EXPECT_EQ(txtest::LiveInstances(), 0);
    }
    // Two layers: attribute runs, a quote and a backslash, paragraphs with their own rulers, an
    // animated position and a centred layer.
    void Build() {
        TxDocRec* a = TxgNewLayerAt(-100, 50);
        txtest::Type(a, "Say \"hi\" \\ ok\nline two");
        TxdSelSet(a, a->firstTok, a->firstTok->next->next);
        TxdAddFontStyle(a, TX_UNDERLINE);
        TxdFontSize(a, 80);
        TxdFillColour(a, 0.1f, 0.2f, 0.3f, 0.4f);
        TxdUserKern(a, 4);
        TxdCurSet(a, nullptr);
        TxdJustification(a, Justify_Right);
        TxdLeading(a, 12);
        ChKey(a->xfm.transX, 1, 1);
        ChSetValue(a->xfm.transX, 300);
        ChKey(a->xfm.transX, 10, 1);
        TxDocRec* b = TxgNewLayerAt(0, 0);
        txtest::Type(b, "Top");
        TxdDocSetCentred(b, 0);
    }
};

TEST_F(TxSetup, SaveLoadSaveGivesTheSameText) {
    Build();
    const std::string first = Save();
    TxgDocWipeAll();
    ASSERT_EQ(Load(first), 1);
    ASSERT_EQ(Layers().size(), 2u);
    EXPECT_EQ(Text(Layers()[0]), "Say \"hi\" \\ ok\nline two\n");
    EXPECT_EQ(Text(Layers()[1]), "Top\n");
    TxDocRec* a = Layers()[0];
    EXPECT_EQ(a->firstTok->style, TX_FILL | TX_UNDERLINE);
    EXPECT_FLOAT_EQ(a->firstTok->fontSize, 80);
    EXPECT_FLOAT_EQ(a->firstTok->fill[2], 0.3f);
    EXPECT_EQ(a->lastPara->ruler.justification, Justify_Right);
    EXPECT_EQ(a->xfm.transX->keys.size(), 2u);
    EXPECT_EQ(Save(), first);
    {
        testsupport::CommaLocale comma;
        TxgDocWipeAll();
        ASSERT_EQ(Load(first), 1);
        EXPECT_EQ(Save(), first);
    }
    // Quotes are escaped in the text line.
    EXPECT_NE(first.find("Text \" \\\"hi\\\" \\\\ ok\""), std::string::npos) << first;
}

TEST_F(TxSetup, StyleRunsComeBackAsWritten) {
    TxDocRec* d = TxgNewLayerAt(0, 0);
    txtest::Type(d, "abcd");
    std::vector<int> styles = {TX_FILL | TX_UNDERLINE, TX_FILL, 0, TX_OUTLINE};
    int i = 0;
    for (TxTokRec* t = d->firstTok; t != d->lastTok; t = t->next)
        t->style = styles[size_t(i++)];
    const std::string text = Save();
    TxgDocWipeAll();
    ASSERT_EQ(Load(text), 1);
    i = 0;
    for (TxTokRec* t = Layers()[0]->firstTok; t != Layers()[0]->lastTok; t = t->next)
        EXPECT_EQ(t->style, styles[size_t(i++)]) << i;
}

TEST_F(TxSetup, LongTextSplitsOverTextLinesAndJoins) {
    TxDocRec* d = TxgNewLayerAt(0, 0);
    std::string text;
    for (int i = 0; i < 2500; ++i)
        text += char('a' + i % 26);
    txtest::Type(d, text);
    const std::string saved = Save();
    size_t lines = 0;
    for (size_t at = saved.find("Text \""); at != std::string::npos;
         at = saved.find("Text \"", at + 1))
        ++lines;
    EXPECT_EQ(lines, 3u);
    TxgDocWipeAll();
    ASSERT_EQ(Load(saved), 1);
    EXPECT_EQ(Text(Layers()[0]), text + "\n");
}

TEST_F(TxSetup, MultiByteLayersStoreCodes) {
    TxDocRec* d = TxgNewLayerAt(0, 0);
    d->interpType = 1;
    TxCharInsert(d, 0x2422);
    TxCharInsert(d, 0x41);
    const std::string saved = Save();
    EXPECT_NE(saved.find("Text 9250 65"), std::string::npos) << saved;
    TxgDocWipeAll();
    ASSERT_EQ(Load(saved), 1);
    EXPECT_EQ(Layers()[0]->firstTok->code, 0x2422);
}

TEST_F(TxSetup, DamagedSectionsReadAsFarAsTheyGo) {
    TxDocRec* d = TxgNewLayerAt(0, 0);
    txtest::Type(d, "one");
    TxDocRec* e = TxgNewLayerAt(0, 0);
    txtest::Type(e, "two");
    std::string saved = Save();
    const auto replace = [](std::string s, const std::string& from, const std::string& to) {
        const size_t at = s.find(from);
        EXPECT_NE(at, std::string::npos) << from;
        return at == std::string::npos ? s : s.replace(at, from.size(), to);
    };
    struct Case {
        std::string text;
        std::vector<std::string> layers;
    } cases[] = {
        // A count far larger than the layers held: only those are made.
        {replace(saved, "NumberOfLayer 2", "NumberOfLayer 2000000000"), {"one\n", "two\n"}},
        // Cut inside the second layer: it keeps what was read.
        {saved.substr(0, saved.rfind("Text")), {"one\n", "\n"}},
        // A negative text length ends the layer there.
        {replace(saved, "TextLength 3", "TextLength -4"), {"\n", "two\n"}},
        // An unknown style name reads as Fill; a word that is no number reads as 0.
        {replace(replace(saved, "NumberOfLayer 2", "NumberOfLayer 1"), "FontSize 60",
                 "FontSize big"),
         {"one\n"}},
        {"", {}},
    };
    for (const Case& c : cases) {
        TxgDocWipeAll();
        Load(c.text);
        std::vector<std::string> got;
        for (TxDocRec* l : Layers())
            got.push_back(Text(l));
        EXPECT_EQ(got, c.layers) << c.text.substr(0, 40);
    }
    TxgDocWipeAll();
    ASSERT_EQ(Load(replace(saved, "FontStyle Fill", "FontStyle Bold&Fill")), 1);
    EXPECT_EQ(Layers()[0]->firstTok->style, TX_FILL);
    // A quoted string far longer than any buffer is read whole.
    TxgDocWipeAll();
    const std::string big(10000, 'x');
    ASSERT_EQ(Load(replace(replace(saved, "TextLength 3\nText \"one\"",
                                   "TextLength 3\nText \"" + big + "\""),
                           "NumberOfLayer 2", "NumberOfLayer 1")),
              1);
    EXPECT_EQ(Text(Layers()[0]), big + "\n");
}

// A section with a layer whose paragraphs do not nest is refused whole: the layers read before it
// go again and the generator holds, and saves, what it held. The first case is the shipped
// two-layer sample with the space and quote after the second layer's "Text" turned into NUL
// bytes, so that its quoted run takes in a line end; saving what such a file left used to follow
// a paragraph end of no paragraph.
TEST_F(TxSetup, LayersThatDoNotNestAreRefusedAndTheGeneratorKeepsItsOwn) {
    std::ifstream in(ZINTH_TEXT_SOURCE "/fuzz/layers/two_layers.txt", std::ios::binary);
    std::string sample(std::istreambuf_iterator<char>(in), {});
    ASSERT_EQ(sample.substr(2045, 6), "Text \"");
    sample[2049] = sample[2050] = '\0';

    TxDocRec* plain = TxgNewLayerAt(0, 0);
    txtest::Type(plain, "ab\ncd");
    TxDocRec* codes = TxgNewLayerAt(0, 0);
    codes->interpType = 1;
    txtest::Type(codes, "xy");
    const std::string saved = Save();
    const auto replace = [](std::string s, const std::string& from, const std::string& to) {
        const size_t at = s.find(from);
        EXPECT_NE(at, std::string::npos) << from;
        return at == std::string::npos ? s : s.replace(at, from.size(), to);
    };
    struct Case {
        const char* what;
        std::string text;
    } cases[] = {
        {"NUL bytes before a text run", sample},
        {"a line end in a quoted run", replace(saved, "Text \"cd\"", "Text \"c\nd\"")},
        {"code 10 in a run of codes", replace(saved, "Text 120 121", "Text 120 10")},
    };
    TxgDocWipeAll();
    TxDocRec* keep = TxgNewLayerAt(0, 0);
    txtest::Type(keep, "Keep");
    const std::string before = Save();
    for (const Case& c : cases) {
        EXPECT_EQ(Load(c.text), -1) << c.what;
        ASSERT_EQ(Layers(), std::vector<TxDocRec*>{keep}) << c.what;
        EXPECT_EQ(theGen->count, 1) << c.what;
        EXPECT_EQ(theGen->current, keep) << c.what;
        EXPECT_EQ(Save(), before) << c.what;
    }
    // The same sections undamaged load every layer.
    EXPECT_EQ(Load(saved), 1);
    EXPECT_EQ(theGen->count, 3);
}

} // namespace
