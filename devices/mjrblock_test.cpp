// The recorder's block layer and transport against the simulated recorder: batching of atoms
// into blocks, answers delivered to the caller's words, the device string, the size rules of
// the two paths, retries with their rewinds, and bulk data in chunks.
#include "devices/mjrtest.h"

#include <gtest/gtest.h>

#include <chrono>

#include <cstdlib>

using mjrtest::HandlePtr;
using mjrtest::Recorder;

namespace {

TEST(RecorderBlocks, AnExchangeWithNoAtomSendsNothing) {
    Recorder r;
    ASSERT_TRUE(r.ready());
    HandlePtr h(r.Open());
    ASSERT_TRUE(h);
    const size_t mark = r.Mark();
    EXPECT_EQ(mjr::isp_flush(h.get()), 0);
    EXPECT_TRUE(r.Since(mark).empty());
}

TEST(RecorderBlocks, AFullBlockGoesAtOnceAndTheNextCarriesTheNextId) {
    Recorder r;
    ASSERT_TRUE(r.ready());
    HandlePtr h(r.Open());
    ASSERT_TRUE(h);
    const size_t mark = r.Mark();
    // Queries among the first atoms: their words are kept apart from the block that goes out,
    // so every one receives its answer when the block fills up.
    uint32_t widths[10];
    for (uint32_t& w : widths) {
        w = 0xDEAD;
        ASSERT_EQ(mjr::isp_command(h.get(), 0x80020012u, 0, &w), 0);
    }
    uint32_t unknown = 0xDEAD;
    ASSERT_EQ(mjr::isp_command(h.get(), 0x80000100u, 0, &unknown), 0); // not a recorder atom
    for (int i = 11; i < 247; ++i)
        ASSERT_EQ(mjr::isp_command(h.get(), 0x6, uint32_t(i)), 0);
    EXPECT_TRUE(r.Since(mark, "block").empty()) << "sent before the block was full";
    ASSERT_EQ(mjr::isp_command(h.get(), 0x6, 247), 0);
    const std::vector<std::string> first = r.Since(mark, "block");
    ASSERT_EQ(first.size(), 1u);
    for (uint32_t w : widths)
        EXPECT_EQ(w, 720u);
    EXPECT_EQ(unknown, 0u) << "a failed query leaves 0";

    unsigned id = 0, atoms = 0;
    ASSERT_EQ(std::sscanf(first[0].c_str(), "block %u %u", &id, &atoms), 2);
    EXPECT_EQ(atoms, 248u);
    ASSERT_EQ(mjr::isp_command(h.get(), 0x6, 248), 0);
    EXPECT_EQ(r.Since(mark, "block").size(), 1u);
    ASSERT_EQ(mjr::isp_flush(h.get()), 0);
    const std::vector<std::string> both = r.Since(mark, "block");
    ASSERT_EQ(both.size(), 2u);
    EXPECT_EQ(both[1], "block " + std::to_string(id + 1) + " 1");
}

TEST(RecorderBlocks, AStatusReadIsOneWriteAndOneRead) {
    Recorder r;
    ASSERT_TRUE(r.ready());
    HandlePtr h(r.Open());
    ASSERT_TRUE(h);
    const size_t mark = r.Mark();
    mjr::Status s{};
    ASSERT_EQ(mjr::sv_status(h.get(), &s), 0);
    EXPECT_EQ(r.Since(mark, "block").size(), 1u);
    EXPECT_EQ(r.Since(mark, "reply").size(), 1u);
    // The command path rewinds at each change of direction: before the write and the read.
    EXPECT_EQ(r.Since(mark, "rewind").size(), 2u);
    EXPECT_EQ(s.word[0], 720);
    EXPECT_EQ(s.word[1], 576);
}

TEST(RecorderTransport, DeviceStringOptions) {
    struct Case {
        const char* options;
        const char* device;
        int divider, retries, dirchange;
        bool help;
    } cases[] = {
        {nullptr, "/dev/tapens", 2048, 5, 1, false},
        {"dev=/dev/nrst1,retries=2,dirchange=0", "/dev/nrst1", 2048, 2, 0, false},
        {"retr=3", "/dev/tapens", 2048, 3, 1, false},
        {"level=4096,dirchange=1", "/dev/tapens", 4096, 5, 1, false},
        {"dev=,retries=", "/dev/tapens", 2048, 5, 1, false}, // no value: nothing changes
        {"speed=2", "/dev/tapens", 2048, 5, 1, true},
    };
    for (const Case& c : cases) {
        mjr::Path p;
        testing::internal::CaptureStderr();
        mjr::dtm_setup(&p, c.options);
        const std::string said = testing::internal::GetCapturedStderr();
        SCOPED_TRACE(c.options ? c.options : "(none)");
        EXPECT_STREQ(p.device_name, c.device);
        EXPECT_EQ(p.divider, c.divider);
        EXPECT_EQ(p.retries, c.retries);
        EXPECT_EQ(p.dirchange, c.dirchange);
        if (c.help) {
            EXPECT_NE(said.find("dtm_scsi_open: Error in setup string: speed=2 speed=2\n\n"
                                "Available options for SCSI are:\n"),
                      std::string::npos);
            EXPECT_NE(said.find("level=N           : Set cmd/data divider\n"), std::string::npos);
        } else {
            EXPECT_EQ(said, "");
        }
    }
}

TEST(RecorderTransport, SizesAgainstTheDivider) {
    Recorder r;
    ASSERT_TRUE(r.ready());
    HandlePtr h(r.Open("retries=0"));
    ASSERT_TRUE(h);
    std::vector<uint8_t> buf(mjr::kChunk, 0);
    testing::internal::CaptureStderr();
    EXPECT_EQ(mjr::dtm_host2isp(h->cmdPath, buf.data(), 2049), -1);
    EXPECT_EQ(mjr::dtm_host2isp(h->dataPath, buf.data(), 2048), -1);
    const std::string said = testing::internal::GetCapturedStderr();
    EXPECT_NE(said.find("Size for SCSI cmd illegal 2049"), std::string::npos);
    EXPECT_NE(said.find("Size for SCSI data illegal 2048"), std::string::npos);
    EXPECT_FALSE(h->dead);

    // A command block of 2048 bytes and a data chunk of 0xFC00 pass: start a transfer towards
    // the recorder so that it takes the chunk.
    const size_t mark = r.Mark();
    ASSERT_EQ(mjr::isp_command(h.get(), 0x40000, 0), 0);
    ASSERT_EQ(mjr::isp_command(h.get(), 0x40003, 0), 0);
    ASSERT_EQ(mjr::isp_command(h.get(), 0x5, 0), 0);
    ASSERT_EQ(mjr::isp_flush(h.get()), 0);
    EXPECT_EQ(mjr::dtm_host2isp(h->dataPath, buf.data(), int(mjr::kChunk)), int(mjr::kChunk));
    EXPECT_EQ(r.Since(mark, "data out"), std::vector<std::string>{"data out 64512"});
    // The first data transfer after an exchange rewinds once.
    const std::vector<std::string> log = r.Since(mark);
    ASSERT_GE(log.size(), 2u);
    EXPECT_EQ(log[log.size() - 2], "rewind");
}

TEST(RecorderTransport, TransientWritesAreRetriedWithARewindBeforeEach) {
    struct Case {
        int transient;
        int result;
        size_t attempts;
    } cases[] = {{5, 0, 6}, {6, mjr::kTransfer, 6}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.transient);
        Recorder r;
        ASSERT_TRUE(r.ready());
        HandlePtr h(r.Open());
        ASSERT_TRUE(h);
        ASSERT_TRUE(r.Set("transient=" + std::to_string(c.transient)));
        const size_t mark = r.Mark();
        testing::internal::CaptureStderr();
        EXPECT_EQ(mjr::sv_inpoint(h.get(), 3), c.result);
        const std::string said = testing::internal::GetCapturedStderr();
        const std::vector<std::string> log = r.Since(mark);
        size_t attempts = 0, rewinds = 0;
        for (const std::string& l : log) {
            if (l == "transient" || l.rfind("block", 0) == 0) ++attempts;
            if (l == "rewind" && attempts) ++rewinds;
            if (l.rfind("block", 0) == 0) break;
        }
        EXPECT_EQ(attempts, c.attempts);
        EXPECT_EQ(rewinds, c.attempts - 1) << "a rewind before each repetition";
        if (c.result == 0) {
            EXPECT_EQ(r.Since(mark, "atom 00010002 00000003").size(), 1u);
            continue;
        }
        EXPECT_NE(said.find("Could not send"), std::string::npos);
        // The handle is dead: every later call gives 20 and nothing more is sent.
        const size_t after = r.Mark();
        mjr::Status s{};
        EXPECT_EQ(mjr::sv_status(h.get(), &s), mjr::kTransfer);
        EXPECT_EQ(mjr::sv_goto(h.get(), 1), mjr::kTransfer);
        EXPECT_TRUE(r.Since(after).empty());
        // Opened again, it works.
        HandlePtr again(r.Open());
        ASSERT_TRUE(again);
        EXPECT_EQ(mjr::sv_goto(again.get(), 1), 0);
    }
}

TEST(RecorderTransport, BadRepliesGiveTransferErrors) {
    struct Case {
        const char* fault;
        const char* said;
    } cases[] = {
        {"wrongid=1", "block id missmatch"},
        {"datareply=1", "Not data block"},
        // A recorder that stops answering: each of the six tries waits out the tape device's
        // time-out of 180 s on the device clock, which this row runs 10,000 times faster.
        {"silence=6", "Could not send"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.fault);
        Recorder r;
        ASSERT_TRUE(r.ready());
        HandlePtr h(r.Open());
        ASSERT_TRUE(h);
        ASSERT_TRUE(r.Set(c.fault));
        const bool silence = c.fault[0] == 's';
        if (silence) DevClockSetSpeed(10000);
        const auto t0 = std::chrono::steady_clock::now();
        testing::internal::CaptureStderr();
        EXPECT_EQ(mjr::sv_goto(h.get(), 4), mjr::kTransfer);
        const std::string said = testing::internal::GetCapturedStderr();
        DevClockSetSpeed(100); // the fixture's speed again
        EXPECT_LT(std::chrono::steady_clock::now() - t0, std::chrono::seconds(20));
        EXPECT_NE(said.find(c.said), std::string::npos) << said;
        EXPECT_EQ(mjr::sv_goto(h.get(), 4), mjr::kTransfer);
        if (silence) {
            EXPECT_EQ(r.Since(0, "silent").size(), 6u);
            // The recorder is fine again, and a handle opened afresh works.
            HandlePtr again(r.Open());
            ASSERT_TRUE(again);
            EXPECT_EQ(mjr::sv_goto(again.get(), 4), 0);
        }
    }
}

TEST(RecorderTransport, BulkDataInChunksWithAPaddedRemainder) {
    Recorder r;
    ASSERT_TRUE(r.ready());
    HandlePtr h(r.Open());
    ASSERT_TRUE(h);
    ASSERT_EQ(mjr::isp_command(h.get(), 0x40000, 0), 0);
    ASSERT_EQ(mjr::isp_command(h.get(), 0x40003, 0), 0);
    ASSERT_EQ(mjr::isp_command(h.get(), 0x5, 0), 0);
    ASSERT_EQ(mjr::isp_flush(h.get()), 0);
    const size_t mark = r.Mark();
    std::vector<uint8_t> data(100000, 7);
    EXPECT_EQ(mjr::isp_host2isp(h.get(), data.data(), uint32_t(data.size())), 0);
    EXPECT_EQ(r.Since(mark, "data out"),
              (std::vector<std::string>{"data out 64512", "data out 64512"}));
    EXPECT_EQ(r.Since(mark, "rewind").size(), 1u) << "one rewind after the exchange, then none";
}

} // namespace
