// The binary readers against fixtures written by tests/make_binary.py from the byte tables: the
// documents they describe (tokens, attributes, paragraphs, transform and ruler channels with
// their keys), versions, and damaged files refused whole without leaks.
#include "text/txedit.h"
#include "text/txfile.h"
#include "text/txgen.h"
#include "text/txtest.h"

#include "channel/channel.h"
#include "testsupport/testsupport.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>
#include <vector>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// The files the reference script writes, in a scratch directory of the test's own.
std::string Dir() {
    static const testsupport::TempDir dir;
    static const bool made = [] {
        const std::string c =
            "/usr/bin/python3 " ZINTH_TEXT_SOURCE "/tests/make_binary.py " + dir.path().string();
        EXPECT_EQ(std::system(c.c_str()), 0);
        return true;
    }();
    (void)made;
    return dir.path().string();
}

std::string Bytes(const std::string& name) {
    std::ifstream in(Dir() + "/" + name, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

std::string Write(const std::string& name, const std::string& bytes) {
    const std::string path = Dir() + "/" + name;
    std::ofstream(path, std::ios::binary) << bytes;
    return path;
}

class TxBinary : public ::testing::Test {
protected:
    void SetUp() override {
        txtest::Install();
        pool = TxAttMake();
    }
    void TearDown() override {
        EXPECT_EQ(txtest::LiveInstances(), 0);
        EXPECT_EQ(pool->fontHead, nullptr) << "no name left referenced";
        TxAttKill(pool);
    }
    TxDocRec* FromBytes(const std::string& bytes) {
        FILE* f = fmemopen(const_cast<char*>(bytes.data()), bytes.size(), "rb");
        TxDocRec* d = TxReadF(f, nullptr, pool);
        std::fclose(f);
        return d;
    }
    TxAttPool* pool = nullptr;
};

TEST_F(TxBinary, PlainRecordWithItsAnimation) {
    TxDocRec* d = TxRead((Dir() + "/plain.txt").c_str(), (Dir() + "/plain.txa").c_str(), pool);
    ASSERT_NE(d, nullptr);
    std::vector<int> codes;
    for (TxTokRec* t = d->firstTok; t; t = t->next)
        codes.push_back(t->code);
    EXPECT_EQ(codes, (std::vector<int>{'H', 'i', 0xFF41, 10, 'y', 'o', 10}));
    TxTokRec* h = d->firstTok;
    ASSERT_NE(h->fontName, nullptr);
    EXPECT_STREQ(h->fontName->name, "Helvetica");
    EXPECT_FLOAT_EQ(h->fontSize, 40);
    EXPECT_EQ(h->style, TX_FILL) << "a style record of 0 gives Fill";
    EXPECT_FLOAT_EQ(h->fill[0], 1);
    EXPECT_FLOAT_EQ(h->drop[3], 0.5f);
    TxTokRec* y = d->lastPara->first;
    EXPECT_FLOAT_EQ(y->userKern, 3);
    EXPECT_FLOAT_EQ(y->italic, 12);
    EXPECT_FLOAT_EQ(h->userKern, 0);
    // Paragraphs: the first record made the first paragraph, the last described the last one.
    TxParaRec* p1 = d->firstPara;
    TxParaRec* p2 = d->lastPara;
    ASSERT_NE(p1, p2);
    EXPECT_EQ(p1->ruler.justification, Justify_Right);
    EXPECT_FLOAT_EQ(p1->ruler.leftMargin, 10);
    EXPECT_FLOAT_EQ(p1->ruler.leftIndent, 20);
    EXPECT_FLOAT_EQ(p1->ruler.rightMargin, 300);
    EXPECT_FLOAT_EQ(ChGetCurrentValue(p1->ruler.leading), 4);
    EXPECT_EQ(p1->ruler.leading->keys.size(), 2u);
    EXPECT_FLOAT_EQ(ChGetCurrentValue(p1->xfm.transX), 7);
    EXPECT_EQ(p2->ruler.justification, Justify_Just);
    EXPECT_FLOAT_EQ(ChGetCurrentValue(p2->ruler.separation), 9);
    EXPECT_FLOAT_EQ(ChGetCurrentValue(p2->xfm.rotation), 5);
    EXPECT_FLOAT_EQ(ChGetCurrentValue(p2->ruler.shadows.transY), -5);
    // The layer transform: values of the binary file over the animation's keys; centred.
    EXPECT_FLOAT_EQ(ChGetCurrentValue(d->xfm.rotation), 10);
    EXPECT_FLOAT_EQ(ChGetCurrentValue(d->xfm.transX), 100);
    EXPECT_EQ(d->xfm.transX->keys.size(), 2u);
    EXPECT_FLOAT_EQ(d->xfm.centre[0], 4);
    EXPECT_FLOAT_EQ(d->xfm.centre[1], 6);
    EXPECT_EQ(d->xfm.offset, d->centre);
    TxDocKill(d);
    // The same record without its animation file: values only.
    d = TxdReadNoAnim((Dir() + "/plain").c_str(), pool);
    ASSERT_NE(d, nullptr);
    EXPECT_TRUE(d->xfm.transX->keys.empty());
    EXPECT_FLOAT_EQ(ChGetCurrentValue(d->xfm.transX), 100);
    TxDocKill(d);
}

TEST_F(TxBinary, Versions) {
    const std::string plain = Bytes("plain.txt");
    const size_t at = 22 + 10; // the version after the magic and the kind
    struct Case {
        float version;
        bool read;
    } cases[] = {{1.0f, true}, {0.0f, true}, {0.5f, true}, {1.5f, false}, {-1.0f, false}};
    for (const Case& c : cases) {
        std::string b = plain;
        uint32_t u;
        std::memcpy(&u, &c.version, 4);
        for (int i = 0; i < 4; ++i)
            b[at + size_t(i)] = char(u >> (24 - 8 * i));
        TxDocRec* d = FromBytes(b);
        EXPECT_EQ(d != nullptr, c.read) << c.version;
        TxDocKill(d);
    }
    EXPECT_EQ(FromBytes("VANTREL SYSTEM'S STUFFTEXT GENERATOR" + plain.substr(at)), nullptr);
    EXPECT_EQ(FromBytes("VANTREL SYSTEM'S\nSTUFF"), nullptr);
}

TEST_F(TxBinary, DamagedRecordsAreRefusedWhole) {
    const std::string plain = Bytes("plain.txt");
    // Truncated at every offset.
    for (size_t n = 0; n < plain.size(); ++n) {
        TxDocRec* d = FromBytes(plain.substr(0, n));
        EXPECT_EQ(d, nullptr) << n;
        TxDocKill(d);
    }
    const std::string head = plain.substr(0, 22 + 10 + 4 + 48 + 1);
    const auto items = [&](int count, const std::string& body) {
        return head +
               std::string{char(count >> 24), char(count >> 16), char(count >> 8), char(count)} +
               body;
    };
    const std::string kind0 = std::string("\0\0\0\0\0", 5);
    const std::string longName =
        std::string("\0\0\0\0\2\0\1\x86\xa0", 9) + std::string(100000, 'x');
    struct Case {
        const char* what;
        std::string bytes;
        bool read;
    } cases[] = {
        {"kind 0", items(1, kind0), false},
        {"font name of 100000 bytes", items(1, longName), false},
        {"code FF FF 41", items(1, "\xff\xff\x41"), true},
        {"code of four 255 bytes", items(1, "\xff\xff\xff\xff\x41"), false},
        {"255 to the end", items(1, std::string(1000, '\xff')), false},
        {"count larger than the file", items(2000000000, "ab"), false},
        {"negative count", items(-5, ""), true},
        {"unknown kinds read as nothing", items(1, std::string("\0\0\0\0\x63", 5) + "A"), true},
        // Paragraph ends come from paragraph records: a character 10 would belong to none.
        {"character 10", items(3, "A\nB"), false},
    };
    for (const Case& c : cases) {
        TxDocRec* d = FromBytes(c.bytes);
        EXPECT_EQ(d != nullptr, c.read) << c.what;
        TxDocKill(d);
    }
    TxDocRec* d = FromBytes(items(1, "\xff\xff\x41"));
    ASSERT_NE(d, nullptr);
    EXPECT_EQ(d->firstTok->code, 0xFFFF41);
    TxDocKill(d);
}

TEST_F(TxBinary, GeneratorFileAddsEveryLayer) {
    TxAttKill(pool);
    ASSERT_NE(TxgMake(0, 800, 0, 600), nullptr);
    pool = TxAttMake();
    EXPECT_EQ(TxgRead((Dir() + "/gen.ttg").c_str()), 1);
    EXPECT_EQ(theGen->count, 2);
    EXPECT_EQ(theGen->bottom->xfm.transX->keys.size(), 2u);
    EXPECT_TRUE(theGen->top->xfm.transX->keys.empty());
    EXPECT_EQ(txtest::Text(theGen->top).size(), 7u);
    // Without its companion nothing is read; cut short, the layers before the cut stay.
    std::remove((Dir() + "/lonely.atg").c_str());
    Write("lonely.ttg", Bytes("gen.ttg"));
    EXPECT_EQ(TxgRead((Dir() + "/lonely.ttg").c_str()), 0);
    EXPECT_EQ(theGen->count, 2);
    const std::string gen = Bytes("gen.ttg");
    Write("cut.ttg", gen.substr(0, gen.size() - 10));
    Write("cut.atg", Bytes("gen.atg"));
    EXPECT_EQ(TxgRead((Dir() + "/cut.ttg").c_str()), 0);
    EXPECT_EQ(theGen->count, 3);
    TxgKill();
}

// A FIFO, a folder or a device where a document or its animation is named is refused at once:
// nothing is read and no reader waits for a writer (one that does is let go after a while, so
// the test fails rather than hangs).
TEST_F(TxBinary, WhatIsNoRegularFileIsRefusedAtOnce) {
    const testsupport::TempDir dir;
    const std::string fifo = (dir.path() / "pipe.txt").string(),
                      device = (dir.path() / "device.txt").string();
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    ASSERT_EQ(::symlink("/dev/null", device.c_str()), 0);
    testsupport::FifoWatch watch(fifo);
    const std::string plain = Dir() + "/plain.txt", animation = Dir() + "/plain.txa";
    for (const std::string& bad : {fifo, dir.path().string(), device}) {
        SCOPED_TRACE(bad);
        EXPECT_EQ(TxRead(bad.c_str(), animation.c_str(), pool), nullptr);
        EXPECT_EQ(TxRead(plain.c_str(), bad.c_str(), pool), nullptr);
    }
    EXPECT_FALSE(watch.Waited()) << "a reader waited for a writer on the FIFO";
    // The same document from regular files still reads.
    TxDocRec* d = TxRead(plain.c_str(), animation.c_str(), pool);
    ASSERT_NE(d, nullptr);
    TxDocKill(d);
}

TEST_F(TxBinary, CharacterFiles) {
    TxDocRec* d = txtest::MakeDoc(pool);
    // An empty document exports its final end token alone.
    const std::string empty = Dir() + "/empty.out";
    ASSERT_EQ(TxExportAscii(empty.c_str(), d), 1);
    EXPECT_EQ(Bytes("empty.out"), "\n");
    // CR LF makes two breaks; two-byte codes in multi-byte mode; a lone starting byte at the end
    // is ignored.
    const std::string in = Write("in.txt", "ab\r\nc\xa4\xa2\xb0");
    ASSERT_EQ(TxImportAscii(in.c_str(), d, 1), 1);
    std::vector<int> codes;
    for (TxTokRec* t = d->firstTok; t; t = t->next)
        codes.push_back(t->code);
    EXPECT_EQ(codes, (std::vector<int>{'a', 'b', 10, 10, 'c', 0x2422, 10}));
    ASSERT_EQ(TxExportAscii((Dir() + "/round.out").c_str(), d), 1);
    EXPECT_EQ(Bytes("round.out"), std::string("ab\n\nc\x22\n"));
    EXPECT_EQ(TxImportAscii((Dir() + "/missing").c_str(), d, 0), 0);
    EXPECT_EQ(TxImportAsciiF(nullptr, d, 0), 0);
    TxDocKill(d);
}

} // namespace
