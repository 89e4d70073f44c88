// The pass-through's In data placed as rows of a picture: a field's parts read straight into
// every other row of its frame, whichever end moves them.
#include "platform/scsipass.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

namespace {

using platform::ScsiRows;

// Where byte k of a run of rows lands, one byte at a time: the rows' meaning spelled out.
std::vector<uint8_t> Expected(const ScsiRows& rows, size_t bytes, const std::vector<uint8_t>& in,
                              std::vector<uint8_t> out) {
    for (size_t k = 0; k < in.size(); ++k) {
        const size_t at = rows.offset + k;
        if (at >= rows.limit) break;
        out[(at / rows.rowBytes) * rows.stride + at % rows.rowBytes] = in[k];
    }
    out.resize(bytes);
    return out;
}

std::vector<uint8_t> Pattern(size_t n, int seed) {
    std::vector<uint8_t> v(n);
    for (size_t i = 0; i < n; ++i)
        v[i] = uint8_t(i * 7 + size_t(seed) * 13 + 1);
    return v;
}

TEST(ScsiRows, BytesLandInTheirRowsAndNothingPastTheLimit) {
    struct Case {
        const char* what;
        ScsiRows rows;
        uint32_t bytes;
    } const cases[] = {
        {"whole rows from the first", {16, 32, 0, 160}, 64},
        {"a part that begins and ends inside rows", {16, 32, 21, 160}, 50},
        {"a tail past the limit dropped", {16, 32, 150, 160}, 32},
        {"rows side by side", {10, 10, 3, 100}, 40},
        {"one byte", {16, 32, 47, 160}, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::vector<uint8_t> in = Pattern(c.bytes, int(c.bytes));
        std::vector<uint8_t> out(400, 0xEE);
        const std::vector<uint8_t> want = Expected(c.rows, out.size(), in, out);
        platform::ScsiPlaceRows(c.rows, out.data(), in.data(), c.bytes);
        EXPECT_EQ(out, want);
    }
}

// An end that cannot place rows itself (as SG_IO cannot): it fills the request's data with a
// pattern, all of it or the short count given.
class FillingEnd final : public platform::ScsiPass {
public:
    uint32_t moves = 0; // 0: the whole length
    const void* seen = nullptr;
    platform::ScsiConfig Config() const override { return {}; }
    int fd() const override { return -1; }

protected:
    int Transport(platform::ScsiRequest& r) override {
        seen = r.data;
        const uint32_t n = moves ? moves : r.length;
        const std::vector<uint8_t> p = Pattern(n, 3);
        std::memcpy(r.data, p.data(), n);
        r.transferred = n;
        if (n < r.length) r.ret = platform::kScsiShort;
        return 0;
    }
};

TEST(ScsiRows, AnEndThatCannotPlaceRowsHasThemPlacedForIt) {
    for (const uint32_t moves : {0u, 37u}) {
        SCOPED_TRACE(moves);
        FillingEnd end;
        end.moves = moves;
        std::vector<uint8_t> out(400, 0xEE);
        platform::ScsiRequest r;
        r.cdb[0] = 0x28;
        r.cdbLength = 10;
        r.dir = platform::ScsiDir::In;
        r.data = out.data() + 16;
        r.length = 90;
        r.rows = {16, 32, 5, 96};
        const std::vector<uint8_t> want =
            Expected(r.rows, out.size() - 16, Pattern(moves ? moves : 90, 3),
                     std::vector<uint8_t>(out.begin() + 16, out.end()));
        ASSERT_EQ(end.Issue(r), 0);
        EXPECT_NE(end.seen, out.data() + 16) << "the end got the rows' place as one piece";
        EXPECT_EQ(r.data, out.data() + 16);
        EXPECT_EQ(r.transferred, moves ? moves : 90u);
        EXPECT_EQ(std::vector<uint8_t>(out.begin(), out.begin() + 16),
                  std::vector<uint8_t>(16, 0xEE));
        EXPECT_EQ(std::vector<uint8_t>(out.begin() + 16, out.end()), want);
    }
}

} // namespace
