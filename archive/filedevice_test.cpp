// The Unix-file device on a real framestore: a round trip of clips through an archive file,
// checked from outside (dd, ImageMagick, python's binascii), restores that reuse frames still
// on the framestore and take new ones for overwritten frames, a restore into a partition of
// another depth, a slate too big for the frames stored blank, and what the device refuses.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

#include "archive/archive.h"
#include "archive/archiveseg.h"
#include "archive/archivevolume.h"
#include "archive/devicedata.h"
#include "archive/filedevice.h"
#include "archive/fileio.h"
#include "archive/slate.h"
#include "testsupport/testsupport.h"

namespace {

std::string RunTool(const std::vector<std::string>& argv, int* rc = nullptr) {
    std::string out;
    const int status = testsupport::RunProgram(argv, &out);
    if (rc) *rc = status;
    return out;
}

// Every data segment of area 1 (header block, contents) checks against python's crc_hqx.
void ExpectPythonCrcAgrees(const std::string& path) {
    const char* script =
        "import binascii,struct,sys\n"
        "d=open(sys.argv[1],'rb').read()\n"
        "h=d[:2048]\n"
        "assert struct.unpack('>H',h[2046:2048])[0]==binascii.crc_hqx(h[:2044],0xFFFF)\n"
        "c=d[2048:]\n"
        "assert struct.unpack('>H',c[-2:])[0]==binascii.crc_hqx(c[:-4],0xFFFF)\n"
        "print('agree')\n";
    int rc = 0;
    const std::string out = RunTool({"/usr/bin/python3", "-c", script, path}, &rc);
    EXPECT_EQ(rc, 0) << out;
    EXPECT_EQ(out, "agree\n");
}

class FileDeviceTest : public archivetest::VolumeFixture {
protected:
    std::string ArchivePath() { return (tmp_ / "clips.arc").string(); }

    // Writes one segment of the frames into a new archive file; answers the segment's id.
    PbUId WriteArchive(std::vector<long> frames, const char* name) {
        std::unique_ptr<FileDevice> dev(FileDevice::open(ArchivePath().c_str()));
        EXPECT_TRUE(dev);
        libio::PartitionManager* pm = getCurrentPartitionManager();
        Archive* a = Archive::format(*dev, pm->getFrameWidth(), pm->getFrameHeight(),
                                     pm->getFrameDepth(), "clips", "", "", 0, nullptr);
        EXPECT_NE(a, nullptr) << (const char*)Archive::status.info();
        auto* seg = new VideoArchiveSeg(PbUId(), name, "comment", "desc", 12345);
        const PbUId id = seg->getId();
        auto* table = new long[frames.size()];
        std::copy(frames.begin(), frames.end(), table);
        seg->setFrames(table, long(frames.size()), VideoArchiveSeg::SEQ_CLIP);
        ArchiveSeg* segs[1] = {seg};
        EXPECT_TRUE(a->add(segs, 1, nullptr).ok()) << (const char*)Archive::status.info();
        EXPECT_TRUE(a->update().ok()) << (const char*)Archive::status.info();
        delete a; // the segment goes with the table, giving its frames back
        // The fuzz corpus of the archive reader is made of the archives these tests write.
        if (const char* corpus = getenv("ARCHIVE_WRITE_CORPUS"))
            testsupport::WriteFile(std::string(corpus) + "/" + name,
                                   testsupport::ReadFile(ArchivePath()));
        return id;
    }
};

TEST_F(FileDeviceTest, RoundTripStoresRepeatsOnceAndReusesFramesStillThere) {
    Partition(64, 48, 130);
    const int a = PatternFrame(1), b = PatternFrame(2);
    const std::string dataA = FrameData(a), dataB = FrameData(b);
    const PbUId id = WriteArchive({a, b, a}, "clip one");
    EXPECT_EQ(getFrameRef(a), 1); // the archive holds no frame
    EXPECT_EQ(getFrameRef(b), 1);

    // From outside: two stored frames, each the picture of its source.
    const std::string seg = ArchivePath() + ".seg";
    struct stat st = {};
    ASSERT_EQ(stat(seg.c_str(), &st), 0);
    EXPECT_EQ(size_t(st.st_size), 2 * DataBytes());
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    ExpectPythonCrcAgrees(ArchivePath());
    const std::string sources[2] = {dataA, dataB};
    for (int k = 0; k < 2; ++k) {
        const std::string cut = (tmp_ / ("cut" + std::to_string(k))).string();
        const std::string src = (tmp_ / ("src" + std::to_string(k))).string();
        testsupport::WriteFile(src, sources[k]);
        int rc = 0;
        RunTool({"/bin/dd", "if=" + seg, "of=" + cut, "bs=" + std::to_string(DataBytes()),
                 "skip=" + std::to_string(k), "count=1", "status=none"},
                &rc);
        ASSERT_EQ(rc, 0);
        for (const std::string& f : {cut, src})
            ASSERT_EQ(testsupport::RunProgram({"/usr/bin/convert", "-size", "64x48", "-depth", "8",
                                               "rgb:" + f, "-flip", f + ".png"}),
                      0);
        const std::string out = RunTool(
            {"/usr/bin/compare", "-metric", "AE", cut + ".png", src + ".png", "null:"}, &rc);
        EXPECT_EQ(out, "0") << k;
    }

    // The clip goes; b is overwritten by other content, a is still held elsewhere.
    decFrameRef(b);
    // Other content takes b's slot (a new identity is stamped in it).
    getCurrentFrameRefMap()->incRef(&b, 1);
    {
        libio::PartitionManager* pm = getCurrentPartitionManager();
        auto buf = libio::test::AlignedBuffer(pm->getFrameBufferByteSize());
        libio::test::FillPattern(buf.get(), DataBytes(), 99);
        ASSERT_EQ(pm->WritePackFrame(buf.get(), b, libio::FS_PROXY_NONE, nullptr), 0);
    }
    const int freeBefore = getNbFreeFrames();

    std::unique_ptr<FileDevice> dev(FileDevice::open(ArchivePath().c_str()));
    Archive* arc = Archive::open(*dev, 64, 48, 130, 1);
    ASSERT_NE(arc, nullptr) << (const char*)Archive::status.info();
    ASSERT_EQ(arc->getTOC()->getCount(), 1);
    auto* s = static_cast<VideoArchiveSeg*>(arc->getTOC()->getSegmentAt(0));
    EXPECT_EQ(s->getId(), id);
    EXPECT_STREQ(s->getName(), "clip one");
    EXPECT_EQ(s->getCreationDate(), 12345);
    ArchiveSeg* segs[1] = {s};
    ASSERT_TRUE(arc->load(segs, 1, nullptr).ok()) << ArchivingDevice::errorStr;
    const long* got = s->frames();
    EXPECT_EQ(got[0], a); // untouched: reused
    EXPECT_EQ(got[2], a); // the repeat: one frame, two references
    EXPECT_NE(got[1], b); // overwritten: a new frame
    EXPECT_EQ(getNbFreeFrames(), freeBefore - 1);
    EXPECT_EQ(getFrameRef(a), 3);
    EXPECT_EQ(FrameData(int(got[1])), dataB);
    EXPECT_EQ(FrameData(a), dataA);
    delete arc;
}

TEST_F(FileDeviceTest, EightBitArchiveRestoresIntoTwelveBitPartition) {
    Partition(64, 48, 130, true, 16);
    const int a = PatternFrame(7);
    const std::string data = FrameData(a);
    WriteArchive({a}, "eight");
    testsupport::WriteFile(tmp_ / "eight.raw", data);
    CloseVolume();

    // A fresh volume whose partition keeps 12-bit frames.
    Partition(64, 48, 134, true, 16, (tmp_ / "volume12").string());
    std::unique_ptr<FileDevice> dev(FileDevice::open(ArchivePath().c_str()));
    Archive* arc = Archive::open(*dev, 64, 48, 134, 1);
    ASSERT_NE(arc, nullptr) << (const char*)Archive::status.info();
    EXPECT_FALSE(dev->isWritable()); // another depth: read only
    ArchiveSeg* segs[1] = {arc->getTOC()->getSegmentAt(0)};
    ASSERT_TRUE(arc->load(segs, 1, nullptr).ok()) << ArchivingDevice::errorStr;
    const long f = static_cast<VideoArchiveSeg*>(segs[0])->frames()[0];
    libio::PartitionManager* pm = getCurrentPartitionManager();
    auto buf = libio::test::AlignedBuffer(pm->getFrameBufferByteSize());
    ASSERT_EQ(pm->ReadVideoFrame(buf.get(), int(f), nullptr), 0);
    testsupport::WriteFile(tmp_ / "twelve.raw",
                           std::string(reinterpret_cast<char*>(buf.get()), 64 * 48 * 6));
    const char* script = "import numpy as np,sys\n"
                         "src=np.fromfile(sys.argv[1],dtype=np.uint8).reshape(48,-1)[:, :64*3]\n"
                         "got=np.fromfile(sys.argv[2],dtype=np.uint16).reshape(48,64*3)\n"
                         "want=(src.astype(np.uint16)*257)&0xFFF0\n"
                         "print('equal' if np.array_equal(got&0xFFF0,want) else 'differ')\n";
    int rc = 0;
    const std::string out = RunTool({"/usr/bin/python3", "-c", script,
                                     (tmp_ / "eight.raw").string(), (tmp_ / "twelve.raw").string()},
                                    &rc);
    EXPECT_EQ(out, "equal\n");
    delete arc;
}

// The restoring half of the next test, run in a process of its own: a fresh volume, the archive
// named by the environment restored into it, the restored frames' data written beside it.
TEST_F(FileDeviceTest, ChildRestoresIntoFreshVolume) {
    const char* archive = getenv("ARCHIVE_CHILD_ARCHIVE");
    if (!archive) GTEST_SKIP() << "run by AnotherProcessRestoresIntoAFreshVolume";
    Partition(64, 48, 130);
    std::unique_ptr<FileDevice> dev(FileDevice::open(archive));
    Archive* arc = Archive::open(*dev, 64, 48, 130, 1);
    ASSERT_NE(arc, nullptr) << (const char*)Archive::status.info();
    auto* s = static_cast<VideoArchiveSeg*>(arc->getTOC()->getSegmentAt(0));
    ArchiveSeg* segs[1] = {s};
    ASSERT_TRUE(arc->load(segs, 1, nullptr).ok()) << ArchivingDevice::errorStr;
    std::string out;
    for (long i = 0; i < s->getFrameCount(); ++i)
        out += FrameData(int(s->frames()[i]));
    testsupport::WriteFile(std::string(archive) + ".restored", out);
    delete arc;
}

TEST_F(FileDeviceTest, AnotherProcessRestoresIntoAFreshVolume) {
    Partition(64, 48, 130);
    const int a = PatternFrame(5), b = PatternFrame(6);
    const std::string want = FrameData(a) + FrameData(b) + FrameData(a);
    WriteArchive({a, b, a}, "shared");
    CloseVolume();
    setenv("ARCHIVE_CHILD_ARCHIVE", ArchivePath().c_str(), 1);
    setenv("ZINTH_RUN_DIR", (tmp_ / "childrun").c_str(), 1);
    std::string out;
    const std::string self = std::filesystem::read_symlink("/proc/self/exe").string();
    const int rc = testsupport::RunProgram(
        {self, "--gtest_filter=FileDeviceTest.ChildRestoresIntoFreshVolume"}, &out);
    unsetenv("ARCHIVE_CHILD_ARCHIVE");
    EXPECT_EQ(rc, 0) << out;
    EXPECT_EQ(testsupport::ReadFile(ArchivePath() + ".restored"), want);
}

TEST_F(FileDeviceTest, RefusesWhatItCannotDoAndKeepsThePreviousArchive) {
    Partition(64, 48, 130);
    const int a = PatternFrame(3);
    WriteArchive({a}, "kept");
    const std::string before = testsupport::ReadFile(ArchivePath());

    // A .seg file shorter than its segments: the restore fails and leaves no reference.
    {
        decFrameRef(a); // the restore must take new frames
        truncate((ArchivePath() + ".seg").c_str(), 100);
        const int freeBefore = getNbFreeFrames();
        std::unique_ptr<FileDevice> dev(FileDevice::open(ArchivePath().c_str()));
        Archive* arc = Archive::open(*dev, 64, 48, 130, 1);
        ASSERT_NE(arc, nullptr);
        ArchiveSeg* segs[1] = {arc->getTOC()->getSegmentAt(0)};
        KqStatus st = arc->load(segs, 1, nullptr);
        EXPECT_EQ(st.reason(), 101);
        EXPECT_STREQ((const char*)st.info(), "ERROR LOADING VIDEO SEGMENTS.");
        EXPECT_EQ(getNbFreeFrames(), freeBefore);
        delete arc;
    }
    // Another frame format: 102; an archive of another depth is read only.
    {
        std::unique_ptr<FileDevice> dev(FileDevice::open(ArchivePath().c_str()));
        EXPECT_EQ(Archive::open(*dev, 64, 40, 130, 1), nullptr);
        EXPECT_EQ(Archive::status.reason(), 102);
    }
    {
        std::unique_ptr<FileDevice> dev(FileDevice::open(ArchivePath().c_str()));
        dev->setCompatibilityMode(COMPATIBILITY_ON);
        DeviceData* d = nullptr;
        long f = PatternFrame(4);
        dev->seek(AREA_SEGMENTS, 0, IO_WRITE);
        EXPECT_EQ(dev->writeVideoSeg(&f, 1, VIDEO_ENCODING_RAW, nullptr, d), long(ARCH_FAIL));
        EXPECT_EQ(ArchivingDevice::error, ERROR_WRITE);
        EXPECT_STREQ(ArchivingDevice::errorStr, "ARCHIVE IS READ ONLY.");
        // Frame numbers outside the partition are refused before anything is taken.
        dev->setCompatibilityMode(COMPATIBILITY_OFF);
        long bad[2] = {f, 1 << 20};
        EXPECT_EQ(dev->writeVideoSeg(bad, 2, VIDEO_ENCODING_RAW, nullptr, d), long(ARCH_FAIL));
        EXPECT_EQ(d, nullptr);
        // Audio without an audio module names audio.
        long af = f;
        EXPECT_EQ(dev->writeAudioSeg(PoString(""), &af, 1, 100, AUDIO_ENCODING_RAW, nullptr, d),
                  long(ARCH_FAIL));
        EXPECT_NE(std::string(ArchivingDevice::errorStr).find("AUDIO"), std::string::npos);
        if (d) d->unref();
    }
    // A failed update leaves the previous header the valid one.
    {
        std::unique_ptr<FileDevice> dev(FileDevice::open(ArchivePath().c_str()));
        Archive* arc = Archive::open(*dev, 64, 48, 130, 1);
        ASSERT_NE(arc, nullptr);
        arc->rename(std::string(3000, 'x').c_str());
        EXPECT_FALSE(arc->update().ok());
        delete arc;
    }
    EXPECT_EQ(testsupport::ReadFile(ArchivePath()), before);
}

// Slates take the video standard's frame size; these frames are too small to picture one. The
// update still stores the contents, with the slate left blank in its place, so that the file
// keeps its layout and the segment comes back.
TEST_F(FileDeviceTest, SlateThatCannotBePicturedIsStoredBlank) {
    Partition(64, 48, 130);
    archiveHooks.videoFrameSize = nullptr;
    const int f1 = PatternFrame(1);
    std::unique_ptr<FileDevice> dev(FileDevice::open(ArchivePath().c_str()));
    ASSERT_TRUE(dev);
    {
        std::unique_ptr<Archive> a(Archive::format(*dev, 64, 48, 130, "clips", "", "", 0, nullptr));
        ASSERT_TRUE(a);
        auto* seg = new VideoArchiveSeg(PbUId(), "slated", "", "", 1);
        auto* slate = new Slate(Slate::SLATE_VIDEO);
        const long shown[1] = {f1};
        slate->setFrameNbs(shown, 1);
        seg->setSlate(slate);
        seg->setFrames(new long[1]{f1}, 1, VideoArchiveSeg::SEQ_CLIP);
        ArchiveSeg* segs[1] = {seg};
        ASSERT_TRUE(a->add(segs, 1, nullptr).ok()) << (const char*)Archive::status.info();
        KqStatus st = a->update();
        ASSERT_TRUE(st.ok()) << (const char*)st.info();
    }
    // 720 by 243 (half the NTSC frame) at three bytes a pixel, after the header block and the
    // contents' whole blocks.
    const std::string file = testsupport::ReadFile(ArchivePath());
    const size_t slateBytes = 720 * 243 * 3;
    dev.reset(FileDevice::open(ArchivePath().c_str()));
    std::unique_ptr<Archive> a(Archive::open(*dev, 64, 48, 130, 1));
    ASSERT_TRUE(a) << (const char*)Archive::status.info();
    const size_t contents = (a->getHeader()->contentsSize + 511) / 512 * 512;
    ASSERT_EQ(file.size(), ARCH_HEADER_BYTES + contents + slateBytes);
    EXPECT_EQ(file.find_first_not_of('\0', ARCH_HEADER_BYTES + contents), std::string::npos);
    ASSERT_EQ(a->getTOC()->getCount(), 1);
    EXPECT_STREQ(a->getTOC()->getSegmentAt(0)->getName(), "slated");
}

// A stand-in for the audio module's transfer: the clip's sound is a byte stream in data frames;
// its "AIFF file" is a FORM chunk of HeaderBytes of header followed by the stream, and reading
// it back checks the FORM and writes the stream into the frames, as the module does.
std::string AiffDir;
size_t HeaderBytes = 54;
std::string Exported; // the last file made
std::string Imported; // the last image handed back

std::string ReadStream(const long* frames, long n, size_t bytes) {
    libio::PartitionManager* pm = getCurrentPartitionManager();
    const size_t d = libio::VolumeHeader::ComputeFrameDataSize(
        pm->getFrameWidth(), pm->getFrameHeight(), pm->getFrameDepth());
    std::vector<char> slot(pm->getPackFrameByteSize());
    std::string out;
    for (long i = 0; i < n && out.size() < bytes; ++i) {
        if (pm->ReadDataFrame(slot.data(), int(frames[i])) != 0) return "";
        out.append(slot.data(), std::min(d, bytes - out.size()));
    }
    return out;
}

const char* ExportStream(const char*, const long* frames, long n, unsigned bytes) {
    const std::string sound = ReadStream(frames, n, bytes);
    if (sound.size() != bytes) return "";
    std::string file = "FORM";
    const uint32_t form = uint32_t(HeaderBytes - 8 + sound.size());
    for (int shift : {24, 16, 8, 0})
        file += char((form >> shift) & 0xFF);
    file += "AIFF";
    file.resize(HeaderBytes, '\0');
    file += sound;
    Exported = AiffDir + "/take.aiff";
    testsupport::WriteFile(Exported, file);
    return Exported.c_str();
}

const char* ImportStream(const long* frames, long n, unsigned bytes) {
    Imported = ReadStream(frames, n, bytes);
    if (Imported.size() != bytes || Imported.compare(0, 4, "FORM") != 0) return "";
    libio::PartitionManager* pm = getCurrentPartitionManager();
    const std::string sound = Imported.substr(HeaderBytes);
    const size_t d = libio::VolumeHeader::ComputeFrameDataSize(
        pm->getFrameWidth(), pm->getFrameHeight(), pm->getFrameDepth());
    std::vector<char> slot(pm->getPackFrameByteSize());
    for (size_t i = 0; i * d < sound.size(); ++i) {
        std::fill(slot.begin(), slot.end(), '\0');
        sound.copy(slot.data(), d, i * d);
        if (pm->WriteDataFrame(slot.data(), int(frames[i])) != 0) return "";
    }
    return "Audio";
}

// A clip's sound goes into the segment file as its AIFF file, within the blocks the archive
// grants it (the sound and the header room), and comes back whole into data frames, even when
// the header carries the file into one frame more than the sound's; that frame is given back.
TEST_F(FileDeviceTest, AudioSegmentsGoThroughAiffFilesAndComeBackIntoTheirFrames) {
    Partition(64, 48, 130);
    AiffDir = tmp_.path().string();
    HeaderBytes = 54;
    archiveHooks.exportToAIFF = ExportStream;
    archiveHooks.importFromAIFF = ImportStream;
    archiveHooks.importFromRAW = [](const long*, long, unsigned) { return "Audio"; };
    std::unique_ptr<FileDevice> dev(FileDevice::open(ArchivePath().c_str()));
    ASSERT_TRUE(dev);
    const size_t d = DataBytes();
    struct Case {
        const char* what;
        size_t bytes;
    } cases[] = {{"a short sound", 3000}, {"a sound filling its two frames", 2 * d}};
    // Both segments are written back to back first: the second may not overwrite the first.
    struct Written {
        std::vector<long> frames;
        std::string sound;
        DeviceData* data = nullptr;
        unsigned long at = 0;
    } written[2];
    unsigned long at = 0;
    for (size_t c = 0; c < 2; ++c) {
        Written& w = written[c];
        const long n = long((cases[c].bytes + d - 1) / d);
        for (long i = 0; i < n; ++i)
            w.frames.push_back(PatternFrame(uint32_t(10 + c * 4 + size_t(i))));
        w.sound = ReadStream(w.frames.data(), n, cases[c].bytes);
        w.at = at;
        dev->seek(AREA_SEGMENTS, at, IO_WRITE);
        const long blocks =
            dev->writeAudioSeg(PoString("take"), w.frames.data(), n, unsigned(cases[c].bytes),
                               AUDIO_ENCODING_RAW, nullptr, w.data);
        ASSERT_EQ(blocks, dev->getAudioSegSize(n, unsigned(cases[c].bytes), AUDIO_ENCODING_RAW))
            << cases[c].what << ": " << ArchivingDevice::errorStr;
        EXPECT_FALSE(std::filesystem::exists(Exported)) << "the temporary file is removed";
        auto* audio = dynamic_cast<DeviceDataAudio*>(w.data);
        ASSERT_NE(audio, nullptr);
        EXPECT_EQ(audio->getByteSize(), cases[c].bytes);
        EXPECT_EQ(audio->encoding(), int(AUDIO_ENCODING_AIFF));
        at += (unsigned long)blocks;
    }
    for (size_t c = 0; c < 2; ++c) {
        Written& w = written[c];
        const long n = long(w.frames.size());
        const int freeBefore = getNbFreeFrames();
        std::vector<long> back(size_t(n), -1);
        PoString name("");
        dev->seek(AREA_SEGMENTS, w.at, IO_READ);
        EXPECT_NE(dev->readAudioSeg(name, back.data(), n, w.data), long(ARCH_FAIL))
            << cases[c].what << ": " << ArchivingDevice::errorStr;
        EXPECT_STREQ(name.text(), "Audio");
        EXPECT_EQ(Imported.size(), HeaderBytes + cases[c].bytes) << cases[c].what;
        EXPECT_TRUE(Imported.compare(HeaderBytes, std::string::npos, w.sound) == 0)
            << cases[c].what;
        EXPECT_EQ(ReadStream(back.data(), n, cases[c].bytes), w.sound) << cases[c].what;
        EXPECT_EQ(getNbFreeFrames(), freeBefore - int(n)) << cases[c].what;
        for (long f : back)
            if (f >= 0) decFrameRef(int(f));
        w.data->unref();
    }
}

// What the audio transfer refuses or cannot do fails the segment with the error of its
// direction, and nothing is left behind: no frames taken, no temporary file, no bytes past the
// segment's blocks.
TEST_F(FileDeviceTest, AudioSegmentsFailCleanly) {
    Partition(64, 48, 130);
    AiffDir = tmp_.path().string();
    archiveHooks.exportToAIFF = ExportStream;
    archiveHooks.importFromAIFF = ImportStream;
    archiveHooks.importFromRAW = [](const long*, long, unsigned) { return ""; };
    std::unique_ptr<FileDevice> dev(FileDevice::open(ArchivePath().c_str()));
    ASSERT_TRUE(dev);
    long frame = PatternFrame(7);
    const unsigned bytes = 1000;
    DeviceData* d = nullptr;

    // A header too long for the room kept for it.
    HeaderBytes = 6000;
    dev->seek(AREA_SEGMENTS, 0, IO_WRITE);
    EXPECT_EQ(
        dev->writeAudioSeg(PoString("take"), &frame, 1, bytes, AUDIO_ENCODING_RAW, nullptr, d),
        long(ARCH_FAIL));
    EXPECT_EQ(ArchivingDevice::error, ERROR_WRITE);
    EXPECT_FALSE(std::filesystem::exists(Exported));
    EXPECT_LE(std::filesystem::file_size(ArchivePath() + ".seg"),
              size_t(dev->getAudioSegSize(1, bytes, AUDIO_ENCODING_RAW)) * 512);
    if (d) d->unref();

    // The export fails.
    HeaderBytes = 54;
    archiveHooks.exportToAIFF = [](const char*, const long*, long, unsigned) { return ""; };
    dev->seek(AREA_SEGMENTS, 0, IO_WRITE);
    EXPECT_EQ(
        dev->writeAudioSeg(PoString("take"), &frame, 1, bytes, AUDIO_ENCODING_RAW, nullptr, d),
        long(ARCH_FAIL));
    EXPECT_EQ(ArchivingDevice::error, ERROR_WRITE);
    if (d) d->unref();

    // Reading: a segment whose bytes are not an AIFF file, a raw one the import refuses, and an
    // encoding no import knows.
    archiveHooks.exportToAIFF = ExportStream;
    dev->seek(AREA_SEGMENTS, 0, IO_WRITE);
    ASSERT_NE(
        dev->writeAudioSeg(PoString("take"), &frame, 1, bytes, AUDIO_ENCODING_RAW, nullptr, d),
        long(ARCH_FAIL))
        << ArchivingDevice::errorStr;
    auto* audio = dynamic_cast<DeviceDataAudio*>(d);
    ASSERT_NE(audio, nullptr);
    for (int encoding : {int(AUDIO_ENCODING_AIFF), 0, 7}) {
        if (encoding == int(AUDIO_ENCODING_AIFF)) {
            const std::string junk(512, 'x');
            const int fd = open((ArchivePath() + ".seg").c_str(), O_WRONLY);
            EXPECT_TRUE(archiveWriteAll(fd, junk.data(), junk.size(), 0));
            close(fd);
        }
        audio->setEncoding(encoding);
        const int freeBefore = getNbFreeFrames();
        long back = -1;
        PoString name("");
        dev->seek(AREA_SEGMENTS, 0, IO_READ);
        EXPECT_EQ(dev->readAudioSeg(name, &back, 1, d), long(ARCH_FAIL)) << encoding;
        EXPECT_EQ(ArchivingDevice::error, ERROR_READ) << encoding;
        EXPECT_EQ(getNbFreeFrames(), freeBefore) << encoding;
    }
    d->unref();
}

// An archive of the older layout, in which every frame is followed by 16 bytes more (the
// frame's identity as the framestore kept it), opens in compatibility mode: read only, its
// frames 16 bytes longer, its clip restored exactly. Read as an archive of today's layout the
// second frame would start 16 bytes early.
TEST_F(FileDeviceTest, AnArchiveOfTheOlderLayoutOpensInCompatibilityModeAndRestores) {
    Partition(64, 48, 130);
    const int a = PatternFrame(1), b = PatternFrame(2);
    const std::string dataA = FrameData(a), dataB = FrameData(b);
    WriteArchive({a, b}, "older");
    decFrameRef(a);
    decFrameRef(b);
    const size_t d = DataBytes();
    const std::string segments = testsupport::ReadFile(ArchivePath() + ".seg");
    ASSERT_GE(segments.size(), 2 * d);
    std::string older;
    for (size_t i = 0; i < 2; ++i)
        older += segments.substr(i * d, d) + std::string(16, char(0xA0 + i));
    testsupport::WriteFile(ArchivePath() + ".seg", older);

    struct Mode {
        ~Mode() { ArchivingDevice::defaultCMode = COMPATIBILITY_OFF; }
    } restore;
    for (CompatibilityModes mode : {COMPATIBILITY_ON, COMPATIBILITY_OFF}) {
        SCOPED_TRACE(mode);
        ArchivingDevice::defaultCMode = mode;
        std::unique_ptr<FileDevice> dev(FileDevice::open(ArchivePath().c_str()));
        ASSERT_TRUE(dev);
        EXPECT_EQ(dev->getFrameDataSize(), mode == COMPATIBILITY_ON ? d + 16 : d);
        EXPECT_EQ(dev->isWritable(), mode == COMPATIBILITY_ON ? 0 : 1);
        Archive* arc = Archive::open(*dev, 64, 48, 130, 1);
        ASSERT_NE(arc, nullptr) << (const char*)Archive::status.info();
        auto* s = static_cast<VideoArchiveSeg*>(arc->getTOC()->getSegmentAt(0));
        ArchiveSeg* segs[1] = {s};
        ASSERT_TRUE(arc->load(segs, 1, nullptr).ok()) << ArchivingDevice::errorStr;
        EXPECT_EQ(FrameData(int(s->frames()[0])), dataA);
        EXPECT_EQ(FrameData(int(s->frames()[1])) == dataB, mode == COMPATIBILITY_ON);
        if (mode == COMPATIBILITY_ON) {
            // Nothing is written to it.
            long frame = a;
            DeviceData* data = nullptr;
            EXPECT_EQ(dev->writeVideoSeg(&frame, 1, VIDEO_ENCODING_RAW, nullptr, data),
                      long(ARCH_FAIL));
            EXPECT_STREQ(ArchivingDevice::errorStr, "ARCHIVE IS READ ONLY.");
            if (data) data->unref();
        }
        delete arc;
    }
}

TEST_F(FileDeviceTest, SeekFormatAndEmptySegmentsTouchNothing) {
    Partition(64, 48, 130);
    std::unique_ptr<FileDevice> dev(FileDevice::open(ArchivePath().c_str()));
    ASSERT_TRUE(dev);
    dev->seek(AREA_SEGMENTS, 12, IO_WRITE);
    EXPECT_EQ(dev->seek(AREA_HEADER, ARCH_NO_POSITION, IO_READ), 0ul);
    EXPECT_EQ(dev->getCurArea(), AREA_HEADER);
    EXPECT_EQ(dev->getCurPos(), 12ul);
    char byte = 0;
    EXPECT_EQ(dev->writeDataSeg(&byte, 0), 0);
    EXPECT_EQ(dev->readDataSeg(&byte, 0), 0);
    EXPECT_EQ(dev->format(0), 0x7FFFFFFEul);
    EXPECT_EQ(dev->getVideoSegSize(2, VIDEO_ENCODING_RAW), long((2 * DataBytes() + 511) / 512));
    EXPECT_EQ(dev->getSpeed(), 2);
}

} // namespace
