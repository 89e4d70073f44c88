// The chunk's one pass against the plain definitions of its three parts (reverse the pairs,
// the peaks of what was read, the level as the integer quotient), in every form the processor
// has, and the port's scaling that goes through it.
#include "audio/audiochunk.h"
#include "audio/audioport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <vector>

namespace {

struct Expected {
    std::vector<int16_t> out;
    int peaks[2] = {0, 0};
};

Expected ByDefinition(const std::vector<int16_t>& in, long n, long channels, long left, long right,
                      bool reversed) {
    Expected e;
    const long gains[2] = {left, channels == 2 ? right : left};
    const long pairs = n / 2;
    e.out.assign(in.begin(), in.begin() + n);
    if (reversed)
        for (long p = 0; p < pairs; ++p) {
            e.out[size_t(2 * p)] = in[size_t(2 * (pairs - 1 - p))];
            e.out[size_t(2 * p + 1)] = in[size_t(2 * (pairs - 1 - p) + 1)];
        }
    for (long i = 0; i + 1 < n; i += 2)
        for (int c = 0; c < 2; ++c)
            e.peaks[c] = std::max(e.peaks[c], std::abs(int(in[size_t(i + c)])));
    const long levelled = reversed ? 2 * pairs : n;
    for (long i = 0; i < levelled; ++i)
        e.out[size_t(i)] = int16_t(long(e.out[size_t(i)]) * gains[i & 1] / 255);
    return e;
}

// Gains of both channels: none, full, one full beside one lowered (the full one must come
// through whole), and the values between.
const long Gains[][2] = {{0, 0},     {1, 254},   {200, 200}, {255, 200},
                         {200, 255}, {254, 255}, {255, 255}, {128, 37}};

TEST(AudioChunkPass, EveryFormGivesTheDefinitionsForEverySampleGainAndOrder) {
    // Each channel takes every value from -32768 to 32767; three more samples, so that the
    // vector forms leave a tail and the count is odd.
    std::vector<int16_t> in(2 * 65536 + 3);
    for (size_t i = 0; i < in.size(); ++i)
        in[i] = int16_t(int((i >> 1) + (i & 1) * 12345) % 65536 - 32768);
    const long n = long(in.size());
    int first = AL_CHUNK_FORMS;
    for (int form = 0; form < AL_CHUNK_FORMS; ++form) {
        if (!ALchunkformsupported(form)) continue;
        first = std::min(first, form);
        for (const auto& g : Gains)
            for (const long channels : {1L, 2L})
                for (const bool reversed : {false, true}) {
                    const Expected e = ByDefinition(in, n, channels, g[0], g[1], reversed);
                    std::vector<int16_t> out(in.size(), 7);
                    int peaks[2] = {-1, -1};
                    ALlevelchunkform(form, in.data(), out.data(), n, channels, g[0], g[1], reversed,
                                     peaks);
                    const long written = reversed ? n & ~1L : n;
                    for (long i = 0; i < written; ++i)
                        ASSERT_EQ(out[size_t(i)], e.out[size_t(i)])
                            << "form " << form << " gains " << g[0] << "," << g[1] << " channels "
                            << channels << (reversed ? " reversed" : "") << " sample " << i;
                    EXPECT_EQ(peaks[0], e.peaks[0]) << form;
                    EXPECT_EQ(peaks[1], e.peaks[1]) << form;
                    if (reversed) {
                        EXPECT_EQ(out.back(), 7) << "the odd last sample is not written";
                    }
                    if (!reversed && form == first) {
                        // The port's own scaling in place, as the output and input ports apply
                        // their levels.
                        std::vector<int16_t> s = in;
                        ALscalesamps(s.data(), n, channels, g[0], g[1]);
                        ASSERT_EQ(s, e.out) << "gains " << g[0] << "," << g[1];
                    }
                }
    }
}

// Short chunks around each form's vector width, with the extremes in either channel: the tail
// is done as the vectors are, nothing is written past the chunk and the peaks count -32768 as
// 32768 and ignore an odd last sample.
TEST(AudioChunkPass, EveryFormHandlesEveryShortCount) {
    std::vector<int16_t> in(100);
    for (size_t i = 0; i < in.size(); ++i)
        in[i] = int16_t(int((i * 2654435761u) >> 20) - 2048);
    for (const int extreme : {0, 5, 33, 66, 99}) {
        std::vector<int16_t> t = in;
        t[size_t(extreme)] = extreme % 2 ? 32767 : -32768;
        for (int form = 0; form < AL_CHUNK_FORMS; ++form) {
            if (!ALchunkformsupported(form)) continue;
            for (long n = 0; n <= long(t.size()); ++n)
                for (const bool reversed : {false, true}) {
                    const Expected e = ByDefinition(t, n, 2, 200, 255, reversed);
                    std::vector<int16_t> out(t.size() + 1, 7);
                    int peaks[2] = {-1, -1};
                    ALlevelchunkform(form, t.data(), out.data(), n, 2, 200, 255, reversed, peaks);
                    const long written = reversed ? n & ~1L : n;
                    for (long i = 0; i < written; ++i)
                        ASSERT_EQ(out[size_t(i)], e.out[size_t(i)])
                            << "form " << form << " count " << n << " sample " << i;
                    ASSERT_EQ(out[size_t(written)], 7) << "form " << form << " count " << n;
                    ASSERT_EQ(peaks[0], e.peaks[0]) << "form " << form << " count " << n;
                    ASSERT_EQ(peaks[1], e.peaks[1]) << "form " << form << " count " << n;
                }
        }
    }
}

} // namespace
