// The container over real descriptors: padding per alignment family, groups of unknown size on
// files and pipes, and the structural errors a reader must tell apart.
#include "tdi/iff.h"

#include "platform/byteorder.h"
#include "testsupport/testsupport.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <string>
#include <unistd.h>

using testsupport::TempDir;

namespace {

std::string Be32(uint32_t v) {
    char b[4];
    platform::PutBE32(b, v);
    return std::string(b, 4);
}
std::string Chunk(const char* id, uint32_t size, const std::string& data) {
    return std::string(id, 4) + Be32(size) + data;
}

// A reader context on a file holding bytes.
struct Reader {
    TempDir dir;
    IffContext top;
    explicit Reader(const std::string& bytes) {
        testsupport::WriteFile(dir / "f.iff", bytes);
        top.fd = ::open((dir / "f.iff").c_str(), O_RDONLY);
        EXPECT_EQ(_OpenRIff(&top), 0);
    }
    ~Reader() { ::close(top.fd); }
};

int OpenGroupHandler(IffContext*) {
    return 0;
}

} // namespace

TEST(IffContainer, PaddingFollowsTheGroupFamily) {
    struct Case {
        const char* group;
        size_t pad;
    } cases[] = {{"FOR4", 3}, {"FORM", 1}, {"FOR8", 3}};
    for (const auto& k : cases) {
        SCOPED_TRACE(k.group);
        TempDir dir;
        IffContext top, child;
        top.fd = ::open((dir / "p.iff").c_str(), O_RDWR | O_CREAT, 0644);
        ASSERT_EQ(_OpenWIff(&top), 0);
        top.ckId = IffId(reinterpret_cast<const char(&)[5]>(*k.group));
        top.ckSize = IFF_SIZE_UNKNOWN;
        top.subtype = IffId("TEST");
        ASSERT_EQ(_OpenWGrp(&top, &child), 0);
        ASSERT_EQ(_PutChunk(&child, IffId("DATA"), 5, "abcde"), 0);
        ASSERT_EQ(_CloseWGrp(&child), 0);
        ::close(top.fd);
        std::string f = testsupport::ReadFile(dir / "p.iff");
        // Group header, subtype, chunk header, 5 bytes, padding, end-of-group marker.
        std::string expect = std::string(k.group, 4) + Be32(uint32_t(4 + 8 + 5 + k.pad + 8)) +
                             "TEST" + Chunk("DATA", 5, "abcde") + std::string(k.pad, '\0') +
                             Chunk("GEND", IFF_SIZE_UNKNOWN, "");
        // The group itself is padded to its own family's unit.
        if (k.group[3] == '8') expect += std::string(4, '\0');
        EXPECT_EQ(f, expect);
    }
}

TEST(IffContainer, UnknownSizeGroupThroughAPipe) {
    int fds[2];
    ASSERT_EQ(::pipe(fds), 0);
    IffContext top, outer, inner;
    top.fd = fds[1];
    ASSERT_EQ(_OpenWIff(&top), 0);
    EXPECT_EQ(top.flags, uint32_t(IFF_WRITE | IFF_STREAM));
    top.ckId = IffId("FOR4");
    top.ckSize = IFF_SIZE_UNKNOWN;
    top.subtype = IffId("TEST");
    ASSERT_EQ(_OpenWGrp(&top, &outer), 0);
    outer.ckId = IffId("FOR4");
    outer.ckSize = IFF_SIZE_UNKNOWN;
    outer.subtype = IffId("INNR");
    ASSERT_EQ(_OpenWGrp(&outer, &inner), 0);
    ASSERT_EQ(_PutChunk(&inner, IffId("DATA"), 6, "abcdef"), 0);
    ASSERT_EQ(_CloseWGrp(&inner), 0);
    ASSERT_EQ(_CloseWGrp(&outer), 0);
    ::close(fds[1]);
    std::string bytes;
    char buf[256];
    for (ssize_t n; (n = ::read(fds[0], buf, sizeof buf)) > 0;)
        bytes.append(buf, size_t(n));
    ::close(fds[0]);
    const std::string end =
        Chunk("GEND", IFF_SIZE_UNKNOWN, "") + Chunk("EOVC", IFF_SIZE_UNKNOWN, "");
    EXPECT_EQ(bytes, "FOR4" + Be32(IFF_SIZE_STREAM) + "TEST" + "FOR4" + Be32(IFF_SIZE_STREAM) +
                         "INNR" + Chunk("DATA", 6, "abcdef") + std::string(2, '\0') + end + end);

    // Read back through a pipe: the inner group ends at its marker, then the end-of-chunk
    // marker must follow before the next chunk of the outer group.
    for (bool withEovc : {true, false}) {
        SCOPED_TRACE(withEovc);
        std::string in = bytes;
        if (!withEovc) in.replace(in.size() - 24, 4, "JUNK");
        ASSERT_EQ(::pipe(fds), 0);
        ASSERT_EQ(::write(fds[1], in.data(), in.size()), ssize_t(in.size()));
        ::close(fds[1]);
        IffContext r, c, cc;
        r.fd = fds[0];
        ASSERT_EQ(_OpenRIff(&r), 0);
        ASSERT_EQ(_GetChkHdr(&r), IffId("FOR4"));
        ASSERT_EQ(_OpenRGrp(&r, &c), 0);
        ASSERT_EQ(_GetChkHdr(&c), IffId("FOR4"));
        ASSERT_EQ(_OpenRGrp(&c, &cc), 0);
        EXPECT_EQ(_GetChkHdr(&cc), IffId("DATA"));
        EXPECT_EQ(_GetChkHdr(&cc), IFF_END);
        _CloseRGrp(&cc);
        EXPECT_EQ(_GetChkHdr(&c), withEovc ? IFF_END : IFF_ERR_NOEOVC);
        ::close(fds[0]);
    }
}

TEST(IffContainer, StructuralErrors) {
    const std::string data = Chunk("DATA", 4, "abcd");
    struct Case {
        const char* name;
        std::string bytes;
        int first, second; // results of the first header read, then of one inside the group
    } cases[] = {
        {"data chunk at the top", Chunk("AUTH", 4, "abcd"), IFF_ERR_NOTIFF, 0},
        {"PATH at the top", Chunk("PATH", 4, "abcd"), IFF_ERR_PATH, 0},
        {"id with the top bit", "\x80OR4" + Be32(4) + "TEST", IFF_ERR_BADID, 0},
        {"invalid size mark", "FOR4" + Be32(0x80000007u) + "TEST", IFF_ERR_SIZE, 0},
        {"group past the end of the file", "FOR4" + Be32(100) + "TEST", IffId("FOR4"), IFF_ERR_EOF},
        {"PROP inside a form", "FOR4" + Be32(4 + 12) + "TEST" + Chunk("PROP", 4, "PRPS"),
         IffId("FOR4"), IFF_ERR_PROP},
        {"PROP inside a list", "LIST" + Be32(4 + 12) + "TEST" + Chunk("PROP", 4, "PRPS"),
         IffId("LIST"), IffId("PROP")},
        {"chunk over its group by 8", "FOR4" + Be32(4 + 12) + "TEST" + Chunk("DATA", 12, "ab"),
         IffId("FOR4"), IffId("DATA")},
        {"chunk over its group by 9", "FOR4" + Be32(4 + 12) + "TEST" + Chunk("DATA", 13, "ab"),
         IffId("FOR4"), IFF_ERR_BOUND},
        {"end marker with a size", "FOR4" + Be32(IFF_SIZE_PATCH) + "TEST" + Chunk("GEND", 0, ""),
         IffId("FOR4"), IFF_ERR_GEND},
        {"truncated header", "FOR4" + Be32(4 + 12) + "TEST" + "DATA", IffId("FOR4"),
         IFF_ERR_EOFPART},
        {"bad group length", "FOR4" + Be32(4 + 16) + "TEST" + Chunk("GEND", 0x80000000u, ""),
         IffId("FOR4"), IFF_ERR_GEND},
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(k.name);
        Reader r(k.bytes);
        int first = _GetChkHdr(&r.top);
        EXPECT_EQ(first, k.first);
        if (first <= 0) continue;
        IffContext c;
        ASSERT_EQ(_OpenRGrp(&r.top, &c), 0);
        EXPECT_EQ(_GetChkHdr(&c), k.second);
    }
}

TEST(IffContainer, UnfinishedFilesAndUnknownDataSizes) {
    // A group whose size was never patched ends at its marker, which repairs the size.
    {
        Reader r("FOR4" + Be32(IFF_SIZE_PATCH) + "TEST" + Chunk("DATA", 4, "abcd") +
                 Chunk("GEND", IFF_SIZE_UNKNOWN, ""));
        ASSERT_EQ(_GetChkHdr(&r.top), IffId("FOR4"));
        IffContext c;
        ASSERT_EQ(_OpenRGrp(&r.top, &c), 0);
        EXPECT_EQ(_GetChkHdr(&c), IffId("DATA"));
        EXPECT_EQ(_GetChkHdr(&c), IFF_END);
        EXPECT_EQ(r.top.ckSize, 4u + 12 + 8);
        // Reading on past the end of the file fails at once without a wait count.
        _CloseRGrp(&c);
        EXPECT_EQ(_GetChkHdr(&r.top), IFF_ERR_EOF);
    }
    // A data chunk of unknown size can be read, but not passed over on a file.
    {
        Reader r("FOR4" + Be32(4 + 16) + "TEST" + Chunk("DATA", IFF_SIZE_PATCH, "abcd") +
                 Chunk("NEXT", 0, ""));
        ASSERT_EQ(_GetChkHdr(&r.top), IffId("FOR4"));
        IffContext c;
        ASSERT_EQ(_OpenRGrp(&r.top, &c), 0);
        ASSERT_EQ(_GetChkHdr(&c), IffId("DATA"));
        char b[4];
        EXPECT_EQ(_ReadBytes(&c, b, 4), 0);
        EXPECT_EQ(_GetChkHdr(&c), IFF_ERR_FILESKIP);
    }
}

TEST(IffContainer, GroupsNestOnlySoDeep) {
    // Groups of unknown size inherit their parent's bound: a file of nothing but group headers
    // must not take the reader down one stack frame per header.
    std::string bytes;
    for (int i = 0; i < 1000; ++i)
        bytes += "FOR4" + Be32(IFF_SIZE_STREAM) + "TEST";
    Reader r(bytes);
    r.top.formHandler = _SkipGrp;
    EXPECT_EQ(_GetFChkHdr(&r.top), IFF_ERR_STRUCTURE);
    (void)OpenGroupHandler;
}
