// The simulated deck's audio tracks and cables (see deckaudio.h).
#include "sim/deckaudio.h"

#include <alsa/asoundlib.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstring>
#include <ctime>
#include <thread>

namespace sim {

namespace {

// Seconds on the monotonic clock, which setting the system's time does not move. The firstAt and
// heardAt of every cable here are on this scale, so they can be compared with each other.
double Now() {
    timespec ts;
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return ts.tv_sec + ts.tv_nsec * 1e-9;
}

// Ten milliseconds: the piece a cable moves at once.
constexpr int kPiece = kDeckAudioRate / 100;

// An ALSA PCM at 48 kHz, stereo, 16 bits, in pieces of ten milliseconds.
snd_pcm_t* OpenPcm(const std::string& name, snd_pcm_stream_t stream, std::string* why) {
    snd_pcm_t* pcm = nullptr;
    int e = snd_pcm_open(&pcm, name.c_str(), stream, 0);
    if (e < 0) {
        *why = "cannot open the PCM " + name + ": " + snd_strerror(e);
        return nullptr;
    }
    // Playing, a short queue keeps what is heard close to what the head is on; recording, a
    // longer one lets the deck's thread wake late without losing sound.
    const unsigned latency = stream == SND_PCM_STREAM_PLAYBACK ? 40000 : 200000;
    // The 1 allows ALSA to resample in software, so a device that lacks this rate can still be
    // used. Latency is in microseconds: 40 ms for playing, 200 ms for recording.
    e = snd_pcm_set_params(pcm, SND_PCM_FORMAT_S16_LE, SND_PCM_ACCESS_RW_INTERLEAVED, 2,
                           kDeckAudioRate, 1, latency);
    if (e < 0) {
        *why = "cannot set the PCM " + name + " to 48 kHz stereo: " + snd_strerror(e);
        snd_pcm_close(pcm);
        return nullptr;
    }
    return pcm;
}

class AlsaIn : public DeckAudioIn {
public:
    // Started at once: a capture that is only waited on never starts by itself.
    explicit AlsaIn(snd_pcm_t* pcm) : pcm_(pcm) { snd_pcm_start(pcm_); }
    ~AlsaIn() override { snd_pcm_close(pcm_); }
    // Returns how many pairs were stored, 0 when there are none yet; firstAt is set only when the
    // result is above 0.
    int Read(int16_t* pairs, int most, double* firstAt) override {
        // A tenth of a second at most for some to come, so that the deck can end.
        if (snd_pcm_wait(pcm_, 100) == 0) return 0;
        const snd_pcm_sframes_t ready = snd_pcm_avail_update(pcm_);
        if (ready < 0) {
            // Recovery leaves a capture prepared but not running, so it must be started again or
            // no sound would come.
            snd_pcm_recover(pcm_, int(ready), 1);
            snd_pcm_start(pcm_);
            return 0;
        }
        if (ready == 0) return 0;
        // Asking for no more than is ready keeps this read from blocking, since the PCM was opened
        // in blocking mode.
        const snd_pcm_sframes_t got = snd_pcm_readi(
            pcm_, pairs, snd_pcm_uframes_t(std::min<snd_pcm_sframes_t>({most, kPiece, ready})));
        const double now = Now();
        if (got < 0) {
            // An overrun (the deck's thread woke late): the input starts again.
            snd_pcm_recover(pcm_, int(got), 1);
            snd_pcm_start(pcm_);
            return 0;
        }
        // What is still queued came after what was just read. With got 480 and queued 240, the
        // first pair came in 720 / 48000 s, or 15 ms, before now.
        snd_pcm_sframes_t queued = 0;
        if (snd_pcm_delay(pcm_, &queued) < 0) queued = 0;
        *firstAt = now - double(queued + got) / kDeckAudioRate;
        return int(got);
    }

private:
    snd_pcm_t* pcm_;
};

class AlsaOut : public DeckAudioOut {
public:
    explicit AlsaOut(snd_pcm_t* pcm) : pcm_(pcm) {}
    ~AlsaOut() override { snd_pcm_close(pcm_); }
    // Gives a whole piece or 0, never part of one. Each of the five tries waits up to 20 ms or
    // spends itself on recovering from an underrun.
    int Room(double* heardAt) override {
        // A tenth of a second at most for room, so that the deck can end.
        for (int tries = 0; tries < 5; ++tries) {
            snd_pcm_sframes_t room = snd_pcm_avail_update(pcm_);
            if (room < 0) {
                snd_pcm_recover(pcm_, int(room), 1);
                continue;
            }
            if (room >= kPiece) {
                // A new pair is heard after everything already queued: with 960 pairs queued, 20
                // ms from now.
                snd_pcm_sframes_t queued = 0;
                if (snd_pcm_delay(pcm_, &queued) < 0) queued = 0;
                *heardAt = Now() + double(queued) / kDeckAudioRate;
                return kPiece;
            }
            snd_pcm_wait(pcm_, 20);
        }
        return 0;
    }
    // The device must be fed even in silence or its queue would run dry, so zeros are written then
    // and the caller's pairs are not read.
    void Write(const int16_t* pairs, int n, bool silent) override {
        std::vector<int16_t> zero;
        if (silent) {
            zero.assign(size_t(n) * 2, 0);
            pairs = zero.data();
        }
        while (n > 0) {
            const snd_pcm_sframes_t put = snd_pcm_writei(pcm_, pairs, snd_pcm_uframes_t(n));
            if (put < 0) {
                // After a recovery the same pairs are tried again; if it fails, the rest of them
                // is dropped.
                if (snd_pcm_recover(pcm_, int(put), 1) < 0) return;
                continue;
            }
            // ALSA counts frames, and each is two samples here, so the pointer moves twice as far
            // as n.
            pairs += put * 2;
            n -= int(put);
        }
    }

private:
    snd_pcm_t* pcm_;
};

// A stream in a file that another program appends to in real time.
class FileIn : public DeckAudioIn {
public:
    // Nothing is opened yet: each Read tries through Reopen, so the writer may create the file
    // later.
    FileIn(std::string path, int channels) : path_(std::move(path)), channels_(channels) {}
    ~FileIn() override {
        if (fd_ >= 0) close(fd_);
    }
    int Read(int16_t* pairs, int most, double* firstAt) override {
        if (!Reopen()) {
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
            return 0;
        }
        const size_t frameBytes = size_t(channels_) * 2;
        struct stat st;
        if (fstat(fd_, &st) != 0) return 0;
        // The file was cut short in place: go on from its new end, rounded down to a whole frame.
        // Without this the unsigned subtraction below would wrap. With 4 channels and 100 bytes,
        // at_ becomes 96.
        if (st.st_size < off_t(at_)) at_ = size_t(st.st_size) / frameBytes * frameBytes;
        const size_t ready = (size_t(st.st_size) - at_) / frameBytes;
        if (ready == 0) {
            std::this_thread::sleep_for(std::chrono::milliseconds(3));
            return 0;
        }
        // When more is ready than asked for, the rest stays for the next call, and firstAt still
        // counts back over all of it.
        const size_t n = std::min(ready, size_t(most));
        // The last of what is ready has just come: the first of it that long ago.
        *firstAt = Now() - double(ready) / kDeckAudioRate;
        bytes_.resize(n * frameBytes);
        const long got = pread(fd_, bytes_.data(), bytes_.size(), off_t(at_));
        if (got <= 0) return 0;
        // A frame only partly read is not counted, so at_ stays on a frame boundary and the
        // channels do not shift.
        const size_t frames = size_t(got) / frameBytes;
        at_ += frames * frameBytes;
        for (size_t f = 0; f < frames; ++f)
            for (int c = 0; c < 2; ++c) {
                // One channel goes to both sides; of more than two, the first two are taken.
                const int from = std::min(c, channels_ - 1);
                const unsigned char* b = bytes_.data() + f * frameBytes + size_t(from) * 2;
                // Samples are stored high byte first: FF FE becomes -2.
                pairs[f * 2 + size_t(c)] = int16_t(uint16_t(b[0] << 8 | b[1]));
            }
        return int(frames);
    }

private:
    // The file as it is now at its path: a new one (the writer started again) is read from its
    // end, as a cable plugged in hears what comes from then on.
    bool Reopen() {
        struct stat st;
        // If the path is gone, a file already open is still read.
        if (stat(path_.c_str(), &st) != 0) return fd_ >= 0;
        if (fd_ >= 0 && st.st_ino == inode_) return true;
        if (fd_ >= 0) close(fd_);
        fd_ = open(path_.c_str(), O_RDONLY | O_CLOEXEC);
        if (fd_ < 0) return false;
        inode_ = st.st_ino;
        const size_t frameBytes = size_t(channels_) * 2;
        at_ = size_t(st.st_size) / frameBytes * frameBytes;
        return true;
    }

    std::string path_;
    int channels_;
    int fd_ = -1;
    ino_t inode_ = 0;
    // Offset in bytes of the next frame to read, always a multiple of the frame size.
    size_t at_ = 0;
    std::vector<unsigned char> bytes_;
};

// A stereo stream appended to a file at the pace of the clock.
class FileOut : public DeckAudioOut {
public:
    explicit FileOut(int fd) : fd_(fd) {}
    ~FileOut() override { close(fd_); }
    // Sleeps until at least half a piece is due by the clock, which starts at the first call. If
    // 600 pairs are due, 480 are given and 120 stay due.
    int Room(double* heardAt) override {
        if (start_ < 0) start_ = Now();
        for (;;) {
            const double now = Now();
            int64_t due = int64_t((now - start_) * kDeckAudioRate) - written_;
            if (due > kDeckAudioRate) {
                // Left behind by more than a second: what is past is not made up.
                written_ += due - kPiece;
                due = kPiece;
            }
            if (due >= kPiece / 2) {
                *heardAt = start_ + double(written_) / kDeckAudioRate;
                return int(std::min<int64_t>(due, kPiece));
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(3));
        }
    }
    void Write(const int16_t* pairs, int n, bool silent) override {
        // Counted before any writing, so silence and failed writes keep the pace too; silence adds
        // nothing to the file.
        written_ += n;
        if (silent) return;
        bytes_.resize(size_t(n) * 4);
        for (size_t i = 0; i < size_t(n) * 2; ++i) {
            const uint16_t u = uint16_t(pairs[i]);
            // High byte first, the order FileIn reads.
            bytes_[2 * i] = uint8_t(u >> 8);
            bytes_[2 * i + 1] = uint8_t(u);
        }
        size_t done = 0;
        while (done < bytes_.size()) {
            const long w = write(fd_, bytes_.data() + done, bytes_.size() - done);
            if (w <= 0) return;
            done += size_t(w);
        }
    }

private:
    int fd_;
    double start_ = -1;
    // Pairs accounted for since start_, with silent and skipped ones, so not the file's length.
    int64_t written_ = 0;
    std::vector<unsigned char> bytes_;
};

} // namespace

// The pair at which a frame begins. One PAL frame is 1920 pairs; five NTSC frames are 8008, and
// the small addition keeps a rounding error from making that 8007. Floor also rounds down below
// zero: NTSC frame -1 gives -1602.
int64_t DeckAudioPair(double frames, bool pal) {
    const double rate = pal ? 25.0 : 30000.0 / 1001.0;
    return int64_t(std::floor(frames * kDeckAudioRate / rate + 1e-6));
}

// Bit 1 of mask records the first channel and bit 2 the second; a channel left out keeps what it
// had. Blocks are made only where something is put, and places before 0 are skipped.
void DeckAudioTracks::Put(int64_t at, const int16_t* pairs, int64_t n, int mask) {
    std::lock_guard<std::mutex> hold(lock_);
    for (int64_t i = 0; i < n; ++i) {
        const int64_t p = at + i;
        if (p < 0) continue;
        std::vector<int16_t>& block = blocks_[p / kBlock];
        if (block.empty()) block.assign(size_t(kBlock) * 2, 0);
        const size_t into = size_t(p % kBlock) * 2;
        if (mask & 1) block[into] = pairs[2 * i];
        if (mask & 2) block[into + 1] = pairs[2 * i + 1];
    }
    // A running total, not a length: recording over the same place counts again.
    recorded_ += n;
}

void DeckAudioTracks::Get(int64_t at, int16_t* pairs, int64_t n) const {
    std::lock_guard<std::mutex> hold(lock_);
    for (int64_t i = 0; i < n; ++i) {
        const int64_t p = at + i;
        // Places before 0 are tested first because division rounds toward zero, which would put -1
        // in block 0. Using find keeps reading from creating blocks; what was never recorded reads
        // as silence.
        const auto b = p < 0 ? blocks_.end() : blocks_.find(p / kBlock);
        if (b == blocks_.end()) {
            pairs[2 * i] = pairs[2 * i + 1] = 0;
            continue;
        }
        const size_t into = size_t(p % kBlock) * 2;
        pairs[2 * i] = b->second[into];
        pairs[2 * i + 1] = b->second[into + 1];
    }
}

int64_t DeckAudioTracks::Recorded() const {
    std::lock_guard<std::mutex> hold(lock_);
    return recorded_;
}

bool DeckAudioTracks::Load(const std::string& path) {
    const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
    // No file yet counts as success, with nothing loaded.
    if (fd < 0) return errno == ENOENT;
    std::lock_guard<std::mutex> hold(lock_);
    std::vector<int16_t> block(size_t(kBlock) * 2);
    bool ok = true;
    for (int64_t b = 0;; ++b) {
        // Four bytes a pair, in the machine's own byte order, with block b at its fixed place.
        const long got = pread(fd, block.data(), block.size() * 2, off_t(b * kBlock * 4));
        if (got < 0) ok = false;
        if (got <= 0) break;
        // A short last block would otherwise keep samples from the block before it.
        std::fill(block.begin() + got / 2, block.end(), int16_t(0));
        // Silent blocks are not stored, since Get gives zeros for them anyway.
        if (std::any_of(block.begin(), block.end(), [](int16_t v) { return v != 0; }))
            blocks_[b] = block;
    }
    close(fd);
    return ok;
}

bool DeckAudioTracks::Save(const std::string& path) const {
    // Not truncated: each held block is written at its own place, and the gaps between are left
    // alone.
    const int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0644);
    if (fd < 0) return false;
    std::lock_guard<std::mutex> hold(lock_);
    bool ok = true;
    for (const auto& [b, block] : blocks_) {
        const size_t bytes = block.size() * 2;
        // After one failure no further block is written.
        ok = ok && pwrite(fd, block.data(), bytes, off_t(b * kBlock * 4)) == long(bytes);
    }
    // The close comes first so that it happens even after a failure; its own error also fails the
    // save.
    return close(fd) == 0 && ok;
}

std::unique_ptr<DeckAudioIn> OpenDeckAudioIn(const std::string& cable, std::string* why) {
    if (cable.rfind("alsa:", 0) == 0) {
        snd_pcm_t* pcm = OpenPcm(cable.substr(5), SND_PCM_STREAM_CAPTURE, why);
        if (!pcm) return nullptr;
        return std::make_unique<AlsaIn>(pcm);
    }
    if (cable.rfind("file:", 0) == 0) {
        std::string path = cable.substr(5);
        int channels = 2;
        // The last comma splits off the channel count, so /tmp/x,8 is /tmp/x with 8 channels. Text
        // that is no number gives 0 and is refused below.
        const size_t comma = path.rfind(',');
        if (comma != std::string::npos) {
            channels = std::atoi(path.c_str() + comma + 1);
            path.resize(comma);
        }
        if (channels < 1 || channels > 32) {
            *why = "a stream of 1 to 32 channels, not " + std::to_string(channels);
            return nullptr;
        }
        return std::make_unique<FileIn>(path, channels);
    }
    *why = "an audio input is alsa:PCM or file:PATH[,CHANNELS], not " + cable;
    return nullptr;
}

std::unique_ptr<DeckAudioOut> OpenDeckAudioOut(const std::string& cable, std::string* why) {
    if (cable.rfind("alsa:", 0) == 0) {
        snd_pcm_t* pcm = OpenPcm(cable.substr(5), SND_PCM_STREAM_PLAYBACK, why);
        if (!pcm) return nullptr;
        return std::make_unique<AlsaOut>(pcm);
    }
    if (cable.rfind("file:", 0) == 0) {
        const std::string path = cable.substr(5);
        // Appending keeps what the file already holds.
        const int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0600);
        if (fd < 0) {
            *why = "cannot open " + path + ": " + std::strerror(errno);
            return nullptr;
        }
        // The descriptor now belongs to the FileOut, which closes it.
        return std::make_unique<FileOut>(fd);
    }
    *why = "an audio output is alsa:PCM or file:PATH, not " + cable;
    return nullptr;
}

} // namespace sim
