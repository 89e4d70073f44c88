// VideoTapeDevice: an archive on the video tape in the current VTR. Everything on the tape is
// video: clip frames as they are, slates as pictures, data segments (header, contents) as frames
// of the video-tape coder, three copies each. Positions are frames from an origin timecode read
// when the tape is opened; area 2 starts 5400 frames after it. Every transfer is a dump or a
// capture of a temporary clip on reel 17, tried up to three times; video segments are cached and
// moved in runs of neighbouring segments when the archive flushes or grabs the cache.
#pragma once

#include <vector>

#include "archive/archivingdevice.h"
#include "archive/videotapecode.h"

struct ClipRecord;

// The VTR page's record range: in at the timecode, out `count` frames later, and the count as
// the duration; each of the twelve numbers drawn again when `redraw`.
void clipMgtSetVtrRange(int h, int m, int s, int f, long count, bool redraw);

class VideoTapeDevice : public ArchivingDevice {
public:
    // The current VTR's tape, rewound, played to read its start and paused; null with the
    // device error set (3 no VTR, 14 the pen ended a wait, 2 no memory).
    static VideoTapeDevice* open();
    // Whether a transfer (or the opening) is moving the tape, its VTR page shown or being left.
    static bool transferring();
    // Frame geometry and depth bytes of the coder (the framestore's in the program).
    VideoTapeDevice(const char* name, libio::PartitionManager* partition, int width, int height,
                    int bytesPerPixel);
    ~VideoTapeDevice() override;

    int getSpeed() const override { return 1; }
    unsigned long format(long frames) override;
    unsigned long seek(Areas area, unsigned long position, IOTypes io) override;
    long getSlateSegSize(long n) const override { return n + 150; }
    long getSlateSegDevData(Slate** slates, long n, DeviceData*& data) override;
    long writeSlateSeg(Slate** slates, long n) override;
    long readSlateSeg(Slate** slates, long n, DeviceData* data) override;
    long getDataSegSize(unsigned bytes) const override;
    long writeDataSeg(void* buffer, unsigned bytes) override;
    long readDataSeg(void* buffer, unsigned bytes) override;
    long getVideoSegSize(long frames, VideoEncodingTypes) const override {
        return frames <= 0 ? 0 : frames + 5;
    }
    long writeVideoSeg(long* frames, long n, VideoEncodingTypes encoding, Slate* slate,
                       DeviceData*& data) override;
    long readVideoSeg(long* frames, long n, DeviceData* data) override;
    long getAudioSegSize(long frames, unsigned bytes, AudioEncodingTypes encoding) const override;
    long writeAudioSeg(PoString audioFile, long* frames, long n, unsigned bytes,
                       AudioEncodingTypes encoding, Slate* slate, DeviceData*& data) override;
    long readAudioSeg(PoString& audioFile, long* frames, long n, DeviceData* data) override;
    int flushSegCache() override;
    int grabSegCache() override;
    long wipeSeg(unsigned long, DeviceData*) override { return 0; }
    PoString getSegLocation(unsigned long firstBlock, unsigned long blocks) const override;

    // A run of neighbouring cache entries moved in one transfer: its first tape position and
    // its entries, in position order.
    struct Run {
        unsigned long pos = 0;
        std::vector<size_t> entries;
        // Discard frames filling the gap before each entry (grabs only; 0 for the first).
        std::vector<unsigned long> gaps;
    };
    // Dump runs join entries that touch; grab runs also join entries closer than 301 frames,
    // the gap captured into the discard frame.
    static std::vector<Run> planRuns(const std::vector<SegCacheEntry>& sorted, bool grab);

    static int initialTimecodeH, initialTimecodeM, initialTimecodeS, initialTimecodeF;

private:
    // One transfer of the destination clip at origin + position, up to three tries: the VTR
    // result (0 done, 1 the operator, 2 the deck, 3 frames dropped or duplicated).
    int dump(unsigned long position, long frames);
    // A new clip (intoClip false) comes back in *clip, or null.
    int capture(unsigned long position, long frames, bool intoClip, ClipRecord** clip);
    VideoTapeCoder coder_;
    static int savedStopOnExit_;
};
