// The transfer pages' frame counts kept in their file: what a save writes comes back, and a
// file that is missing, short or not this one leaves the counts as they are.
#include "platform/byteorder.h"
#include "testsupport/testsupport.h"
#include "video/transfer.h"

#include <gtest/gtest.h>

#include "clip/timecode.h"

#include <string>

namespace {

// Checks saving and loading through real files in temporary directories, with the three modules'
// global counts as the state under test. Each check sets known counts, loads, and compares all
// three at once as text. One test makes a round trip through a save; the other builds files by
// hand, each spoiled in one way.
void SetCounts(int network, int scsi, int gio) {
    EthernetModule.framesValue->value = network;
    ScsiModule.framesValue->value = scsi;
    GioModule.framesValue->value = gio;
}

std::string Counts() {
    return std::to_string(EthernetModule.framesValue->value) + " " +
           std::to_string(ScsiModule.framesValue->value) + " " +
           std::to_string(GioModule.framesValue->value);
}

TEST(TransferState, TheCountsSavedComeBack) {
    testsupport::TempDir dir;
    // 1 is the smallest count a load accepts, and 1200 needs more than one byte, so a wrong byte
    // order would show.
    SetCounts(37, 1, 1200);
    ASSERT_EQ(TransferStateSave(dir.path().c_str()), 0);
    const std::string bytes = testsupport::ReadFile(dir / TransferStateFileName);
    ASSERT_EQ(bytes.size(), size_t(TRANSFER_STATE_SIZE));
    // The third entry starts at 4 + 4 * 2 = 12. Reading it straight from the file pins the layout,
    // which a round trip alone would not.
    EXPECT_EQ(platform::GetBE32(bytes.data() + 12), 1200u) << "the GIO page's count, big-endian";
    // Different counts go in first, so the match below can only come from the load.
    SetCounts(5, 6, 7);
    TransferStateLoad(dir.path().c_str());
    EXPECT_EQ(Counts(), "37 1 1200");
    // The counts are globals that outlive the test, so both tests end by setting them to 1.
    SetCounts(1, 1, 1);
}

TEST(TransferState, AFileNotOfThisFormLeavesTheCounts) {
    std::string good(TRANSFER_STATE_SIZE, '\0');
    platform::PutBE16(good.data(), 0x5A54);
    platform::PutBE16(good.data() + 2, 1);
    // 40 differs from the 3, 4 and 5 set before each load, so a file wrongly accepted shows in the
    // result.
    for (int k = 0; k < 3; ++k)
        platform::PutBE32(good.data() + 4 + 4 * k, 40);
    std::string badMagic = good, badVersion = good, zero = good;
    badMagic[0] = 0x12;
    platform::PutBE16(badVersion.data() + 2, 2);
    // Only the first entry becomes 0: the load skips it and still takes the other two, giving "3
    // 40 40".
    platform::PutBE32(zero.data() + 4, 0);
    const struct {
        const char* what;
        const char* bytes; // null: no file
        size_t size;
        const char* counts;
    } cases[] = {
        {"no file", nullptr, 0, "3 4 5"},
        {"short", good.data(), TRANSFER_STATE_SIZE - 1, "3 4 5"},
        {"foreign magic", badMagic.data(), TRANSFER_STATE_SIZE, "3 4 5"},
        {"later version", badVersion.data(), TRANSFER_STATE_SIZE, "3 4 5"},
        {"a count of 0 (that page's kept)", zero.data(), TRANSFER_STATE_SIZE, "3 40 40"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // A new directory for each case keeps one case's file from being found by the next.
        testsupport::TempDir dir;
        if (c.bytes)
            testsupport::WriteFile(dir / TransferStateFileName, std::string(c.bytes, c.size));
        SetCounts(3, 4, 5);
        TransferStateLoad(dir.path().c_str());
        EXPECT_EQ(Counts(), c.counts);
    }
    SetCounts(1, 1, 1);
}

} // namespace
