// Frame pages, recording and display against the simulated recorder: the checks before
// anything moves, the byte counts on the link, the recorder's page store in its own layout,
// and the disk ranges.
#include "devices/mjrtest.h"

#include <gtest/gtest.h>

#include <algorithm>

using mjrtest::HandlePtr;
using mjrtest::Recorder;

namespace {

constexpr int kW = 720, kH = 576;

TEST(RecorderFrames, PageChecks) {
    struct Case {
        std::vector<std::string> settings;
        int page, count, width, layout;
        int result;
    } cases[] = {
        {{}, 4, 1, kW, 0, 0}, // the page count itself is taken
        {{}, 5, 1, kW, 0, 25},
        {{}, -1, 1, kW, 0, 25},
        {{"pages=0"}, 0, 1, kW, 0, mjr::kNoDram},
        {{}, 0, 2, kW, 0, mjr::kParam},
        {{}, 0, 1, 640, 0, mjr::kWrongMode},
        {{}, 0, 1, 640, 0x01000001, mjr::kParam}, // a line is the recorder's line length
        {{"firmware=5"}, 0, 1, kW, 0, mjr::kOldFirmware},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.page << " " << c.count << " " << c.width << " "
                                        << (c.settings.empty() ? "" : c.settings[0]));
        Recorder r(c.settings);
        ASSERT_TRUE(r.ready());
        HandlePtr h(r.Open());
        ASSERT_TRUE(h);
        std::vector<uint8_t> frame(size_t(kW) * kH * 2);
        EXPECT_EQ(mjr::sv_sv2host(h.get(), frame.data(), int(frame.size()), c.width, kH, c.page,
                                  c.count, c.layout),
                  c.result);
    }
}

TEST(RecorderFrames, BytesOnTheLinkByDepth) {
    struct Case {
        int depth, layout;
        unsigned bytes;
    } cases[] = {{8, 0, kW * kH * 2}, {10, 0, kW * 2 * kH * 4 / 3}, {10, 1, kW * 2 * kH * 4 / 3}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.depth << " " << c.layout);
        Recorder r({"depth=" + std::to_string(c.depth)});
        ASSERT_TRUE(r.ready());
        HandlePtr h(r.Open());
        ASSERT_TRUE(h);
        const size_t mark = r.Mark();
        std::vector<uint8_t> frame(size_t(kW) * kH * 4);
        ASSERT_EQ(mjr::sv_sv2host(h.get(), frame.data(), kW * kH * 2, kW, kH, 1, 1, c.layout), 0);
        EXPECT_EQ(r.Since(mark, "page"),
                  std::vector<std::string>{"page in 1 " + std::to_string(c.bytes)});
        const size_t chunks = (c.bytes + mjr::kChunk - 1) / mjr::kChunk;
        EXPECT_EQ(r.Since(mark, "data in").size(), chunks);
    }
}

TEST(RecorderFrames, ADepthTenPageWrittenAndReadBackIsEqual) {
    Recorder r({"depth=10"});
    ASSERT_TRUE(r.ready());
    HandlePtr h(r.Open());
    ASSERT_TRUE(h);
    // Host layout 1: two bytes a component, the ten bits at the top.
    const size_t components = size_t(kW) * kH * 2;
    std::vector<uint8_t> frame(components * 2);
    for (size_t i = 0; i < components; ++i) {
        const unsigned v = unsigned(i * 37 + i / kW) & 0x3FF;
        frame[2 * i] = uint8_t(v >> 2);
        frame[2 * i + 1] = uint8_t((v & 3) << 6);
    }
    ASSERT_EQ(mjr::sv_host2sv(h.get(), frame.data(), int(frame.size()), kW, kH, 2, 1, 1), 0);
    std::vector<uint8_t> back(frame.size(), 0xEE);
    ASSERT_EQ(mjr::sv_sv2host(h.get(), back.data(), int(back.size()), kW, kH, 2, 1, 1), 0);
    EXPECT_TRUE(back == frame);
    // The store holds page 2 in the recorder's layout: three components in four bytes.
    const std::string store = r.Pages();
    const size_t pageBytes = components / 3 * 4;
    ASSERT_GE(store.size(), 3 * pageBytes);
    const auto* unit = reinterpret_cast<const uint8_t*>(store.data()) + 2 * pageBytes + 4 * 5;
    for (int k = 0; k < 3; ++k) {
        const size_t i = 15 + size_t(k);
        const unsigned v = unsigned(i * 37 + i / kW) & 0x3FF;
        EXPECT_EQ(unit[k], v >> 2);
        EXPECT_EQ((unit[3] >> (2 * k)) & 3, v & 3);
    }
    EXPECT_EQ(unit[3] >> 6, 0);
}

TEST(RecorderFrames, DisplayAndRecordChecks) {
    Recorder r({"mode=1"}); // 720 x 486
    ASSERT_TRUE(r.ready());
    HandlePtr h(r.Open());
    ASSERT_TRUE(h);
    EXPECT_EQ(mjr::sv_display(h.get(), nullptr, 0, 720, 576, 0, 5, 0), 0);
    EXPECT_EQ(mjr::sv_display(h.get(), nullptr, 0, 640, 480, 0, 5, 0), mjr::kWrongMode);
    struct Range {
        int speed;
        const char* shown;
    } ranges[] = {{-0x10000, "display 1 11"}, {0x10000, "display 10 20"}};
    for (const Range& g : ranges) {
        ASSERT_EQ(mjr::sv_option(h.get(), 7, g.speed), 0);
        const size_t mark = r.Mark();
        EXPECT_EQ(mjr::sv_display(h.get(), nullptr, 0, 720, 486, 10, 10, 0), 0);
        EXPECT_EQ(r.Since(mark, "display"), std::vector<std::string>{g.shown});
    }
    // A frame from the input into a buffer too small: refused after the live switch.
    std::vector<uint8_t> frame(size_t(720) * 486 * 2);
    int w = 0, ht = 0;
    const size_t mark = r.Mark();
    EXPECT_EQ(mjr::sv_record(h.get(), frame.data(), int(frame.size()) - 1, &w, &ht, 0, 1, 0),
              mjr::kBufferSmall);
    EXPECT_EQ(r.Since(mark, "atom 00000013 ").size(), 1u);
    EXPECT_EQ(w, 720);
    EXPECT_EQ(ht, 486);
    const size_t m2 = r.Mark();
    EXPECT_EQ(mjr::sv_record(h.get(), frame.data(), int(frame.size()), &w, &ht, 0, 1, 0), 0);
    EXPECT_EQ(r.Since(m2, "data in").size(), (frame.size() + mjr::kChunk - 1) / mjr::kChunk);
    EXPECT_EQ(frame[100], uint8_t(700));
    EXPECT_EQ(mjr::sv_record_setup(h.get(), 3, 1, 0, 0), mjr::kParam);
    // A recording that stays busy ends with 32 instead of waiting for ever.
    ASSERT_TRUE(r.Set("recordstate=1"));
    EXPECT_EQ(mjr::sv_record(h.get(), frame.data(), int(frame.size()), &w, &ht, 0, 1, 0), 32);
    // Recording onto the disk takes the range.
    const size_t m3 = r.Mark();
    ASSERT_TRUE(r.Set("recordstate=0"));
    EXPECT_EQ(mjr::sv_record(h.get(), nullptr, 0, &w, &ht, 5, 3, 0), 0);
    EXPECT_EQ(r.Since(m3, "record"), std::vector<std::string>{"record 5 8"});
}

} // namespace

namespace {

// Pages in a row: the geometry is asked once while nothing else comes between, so that a page
// costs one exchange; any other exchange makes the next page ask again. A page converted chunk
// by chunk whose set-up fails ends at once, with the helpers stopped.
TEST(RecorderFrames, PagesInARowAskTheirGeometryOnce) {
    Recorder r({"depth=10"});
    ASSERT_TRUE(r.ready());
    HandlePtr h(r.Open());
    ASSERT_TRUE(h);
    std::vector<uint8_t> frame(size_t(kW) * kH * 4, 0x40);
    auto page = [&](int p) {
        return mjr::sv_sv2host(h.get(), frame.data(), int(frame.size()), kW, kH, p, 1, 1);
    };
    ASSERT_EQ(page(0), 0);
    size_t mark = r.Mark();
    ASSERT_EQ(page(1), 0);
    EXPECT_EQ(r.Since(mark, "block").size(), 1u);
    EXPECT_EQ(r.Since(mark, "rewind").size(), 3u);
    ASSERT_EQ(mjr::sv_goto(h.get(), 3), 0);
    mark = r.Mark();
    ASSERT_EQ(page(2), 0);
    EXPECT_EQ(r.Since(mark, "block").size(), 2u) << "asked again after another exchange";
    ASSERT_TRUE(r.Set("wrongid=1"));
    testing::internal::CaptureStderr();
    EXPECT_EQ(page(3), mjr::kTransfer);
    EXPECT_EQ(mjr::sv_host2sv(h.get(), frame.data(), int(frame.size()), kW, kH, 3, 1, 1),
              mjr::kTransfer);
    testing::internal::GetCapturedStderr();
}

// Pages written in a row, the geometry asked only for the first, each land on their own page.
TEST(RecorderFrames, PagesWrittenInARowLandOnTheirPages) {
    Recorder r({"pages=8"});
    ASSERT_TRUE(r.ready());
    HandlePtr h(r.Open());
    ASSERT_TRUE(h);
    const size_t bytes = size_t(kW) * kH * 2;
    std::vector<uint8_t> frame(bytes);
    for (int p : {2, 3, 5}) {
        std::fill(frame.begin(), frame.end(), uint8_t(0x10 * p));
        ASSERT_EQ(mjr::sv_host2sv(h.get(), frame.data(), int(bytes), kW, kH, p, 1, 0), 0);
    }
    const std::string pages = r.Pages();
    for (int p : {2, 3, 5}) {
        ASSERT_GE(pages.size(), (p + 1) * bytes);
        EXPECT_EQ(pages.substr(p * bytes, bytes), std::string(bytes, char(0x10 * p))) << p;
    }
}

} // namespace
