// Persistent strings: capacity rules, indexing and their records.
#include <gtest/gtest.h>

#include "persist/PoString.h"
#include "persist/potest.h"

namespace {

PoString* RoundTrip(PoString& s) {
    PoDeviceMemory m(64, 64);
    {
        PoOutput out(m);
        PoString* p = &s;
        out << p;
    }
    PoMemoryStream in(m.data(), m.size());
    PoString* back = nullptr;
    PoInput r(in);
    r >> back;
    return back;
}

TEST(PoStringTest, CapacityIndexingAndAppending) {
    PoString empty;
    EXPECT_EQ(empty.capacity(), 0u);
    EXPECT_STREQ(empty.text(), "");
    PoString one('q');
    EXPECT_EQ(one.capacity(), 1u);
    EXPECT_STREQ(one, "q");
    PoString ten(10u);
    EXPECT_EQ(ten.capacity(), 10u);
    ten = "abc";
    EXPECT_EQ(ten.capacity(), 10u) << "a large enough buffer is reused";
    EXPECT_EQ(ten[3], 0) << "the terminator inside the buffer";
    EXPECT_EQ(ten[10], 0);
    ten[10] = 'z'; // writes the shared zero character, never the buffer
    EXPECT_EQ(ten[11], 0);
    EXPECT_STREQ(ten, "abc");
    PoString ab("ab");
    ab += PoString("cd");
    EXPECT_STREQ(ab, "abcd");
    EXPECT_EQ(ab.capacity(), 4u);
    ab = static_cast<const char*>(nullptr);
    EXPECT_EQ(ab.capacity(), 0u);
    EXPECT_STREQ(ab, "");
    PoString copy(ten);
    EXPECT_EQ(copy.capacity(), 3u);
    EXPECT_NE(copy.who(), ten.who());
    PbUId id = copy.who();
    copy = "much longer text";
    EXPECT_EQ(copy.who(), id) << "assignment keeps the id";
    copy = copy.text() + 5; // its own text
    EXPECT_STREQ(copy, "longer text");
}

TEST(PoStringTest, RecordsRoundTrip) {
    PoString ten(10u);
    ten = "abc";
    PoString* back = RoundTrip(ten);
    ASSERT_NE(back, nullptr);
    EXPECT_EQ(back->capacity(), 3u) << "the stored length becomes the capacity";
    EXPECT_STREQ(*back, "abc");
    EXPECT_EQ(back->who(), ten.who());
    back->unref();

    PoString empty("");
    back = RoundTrip(empty);
    ASSERT_NE(back, nullptr);
    EXPECT_EQ(back->capacity(), 0u);
    EXPECT_STREQ(*back, "");
    back->unref();
}

TEST(PoStringTest, TextLongerThanItsStoredLengthIsCut) {
    // Stored length 2 with the text "abcdef" after it: two characters, terminated.
    PoString s("x");
    PoDeviceMemory m(64, 64);
    {
        PoOutput out(m);
        PoOutput rec(out, PO_CLASS_STRING);
        {
            PoOutput base(rec, PO_CLASS_BASE);
            base << s.who();
        }
        rec << 2u << "abcdef";
    }
    PoMemoryStream in(m.data(), m.size());
    PoString* back = nullptr;
    {
        PoInput r(in);
        r >> back;
        EXPECT_TRUE(r.ok());
    }
    ASSERT_NE(back, nullptr);
    EXPECT_STREQ(*back, "ab");
    EXPECT_EQ(back->capacity(), 2u);
    back->unref();
}

} // namespace
