// The local audio layer over ALSA (see audioport.h).
#include "audio/audioport.h"

#include "audio/audiochunk.h"

#include "video/videosettings.h"

#include <alsa/asoundlib.h>
#include <poll.h>
#include <sys/epoll.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <mutex>
#include <vector>

// Plays and captures 16-bit sound through ALSA's default PCM and keeps the table of rates, gains
// and attenuations applied to it in software. ALopenport asks for the table's rate in its
// direction, lets Configure negotiate it and writes the accepted rate back. Writes level the
// samples into a buffer of the calling thread and block until ALSA has taken them; reads attenuate
// the caller's buffer in place and may mix a copy into MonitorOutput. Public counts are samples of
// all channels while ALSA counts frames, so methods convert with the port's channels. Errors reach
// PortErrorHandler through Report.
struct ALportRecord {
    snd_pcm_t* pcm = nullptr;
    bool playing = true;
    long channels = 2;
    // The queue size ALSA granted, in frames, read back after setup; the fill arithmetic
    // multiplies it by channels.
    snd_pcm_uframes_t bufferFrames = 0;
    snd_pcm_uframes_t chunkFrames = 0;
    unsigned rate = 0;
    // Stays -1 until ALgetfd first makes the descriptor; the port owns it and ALcloseport closes
    // it.
    int epollFd = -1;
    // Counted in Recover for underruns, overruns and suspends, but not for calls a signal
    // interrupted.
    long xruns = 0;
};

namespace {

struct Param {
    long id;
    long value;
    // What ALresetparams puts back and ALgetdefault answers; nothing changes it at run time.
    long fallback;
};

// The table, in parameter order; the defaults are the layer's own.
Param Table[] = {
    {AL_INPUT_SOURCE, 0, 0},
    {AL_LEFT_INPUT_ATTEN, 0, 0},
    {AL_RIGHT_INPUT_ATTEN, 0, 0},
    {AL_INPUT_RATE, 48000, 48000},
    {AL_OUTPUT_RATE, 48000, 48000},
    {AL_LEFT_SPEAKER_GAIN, 255, 255},
    {AL_RIGHT_SPEAKER_GAIN, 255, 255},
    {AL_MONITOR_CTL, 0, 0},
    {AL_LEFT_MONITOR_ATTEN, 0, 0},
    {AL_RIGHT_MONITOR_ATTEN, 0, 0},
    {AL_DIGITAL_INPUT_RATE, 48000, 48000},
};
constexpr long TableSize = long(sizeof Table / sizeof Table[0]);
std::mutex TableLock; // the play and capture tasks read the gains while the page sets them
// Taken by an output port opened while none is held, and cleared when that port closes.
ALport MonitorOutput = nullptr; // the output port monitoring mixes into

// The parameter numbers have gaps (6 is followed by 12), so they cannot serve as indexes and the
// table is searched. No lock is taken here: a caller that reads or changes a value holds TableLock
// around the call.
Param* FindParam(long id) {
    for (Param& p : Table)
        if (p.id == id) return &p;
    return nullptr;
}

// Copies the value out under the lock, so the caller works with it without holding up the other
// tasks. An unknown parameter reads as 0.
long ParamValue(long id) {
    std::lock_guard<std::mutex> hold(TableLock);
    const Param* p = FindParam(id);
    return p ? p->value : 0;
}

void DefaultErrors(long code, const char* format, va_list args) {
    std::fprintf(stderr, "AUDIO      : error %ld: ", code);
    std::vfprintf(stderr, format, args);
    std::fputc('\n', stderr);
}
ALerrfunc PortErrorHandler = DefaultErrors;

void Report(long code, const char* format, ...) {
    va_list args;
    va_start(args, format);
    if (PortErrorHandler) PortErrorHandler(code, format, args);
    va_end(args);
}

// ALSA's own messages go to the same handler.
void AlsaErrors(const char* file, int line, const char* function, int err, const char* fmt, ...) {
    (void)file;
    (void)line;
    (void)function;
    if (!PortErrorHandler) return;
    va_list args;
    va_start(args, fmt);
    PortErrorHandler(err, fmt, args);
    va_end(args);
}

// Scales 16-bit samples by a factor of 0..255 per channel (255 leaves them as they are), the
// quotient cut toward zero (the chunk's pass in place).
void Scale(int16_t* s, long count, long channels, long left, long right) {
    // Full level on both sides changes nothing, so the pass is skipped.
    if (left == 255 && right == 255) return;
    ALlevelchunk(s, s, count, channels, left, right, false, nullptr);
}

// Adds b scaled by f/255 into a, saturating.
void MixInto(int16_t* a, const int16_t* b, long count, long channels, long left, long right) {
    for (long i = 0; i < count; ++i) {
        // Interleaved stereo has its right samples at the odd indexes; mono takes the left factor
        // throughout.
        long f = (channels == 2 && (i & 1)) ? right : left;
        // The sum is made in a long so that it can pass the 16-bit range before it is cut. With a
        // 30000, b 10000 and f 128, b adds 5019 and the sum 35019 is stored as 32767.
        long v = long(a[i]) + long(b[i]) * f / 255;
        a[i] = int16_t(std::clamp(v, -32768L, 32767L));
    }
}

long Clamp255(long v) {
    return std::clamp(v, 0L, 255L);
}

// One video frame of sound at the rate, in frames of all channels.
snd_pcm_uframes_t ChunkFrames(unsigned rate) {
    // A frame rate of 1 or less is replaced by 25. The result is rounded up so a chunk is never
    // shorter than its picture: 48000 at 25 gives 1920 frames, 44100 at 29.97 gives 1472.
    double fps = VideoFrameRate > 1 ? VideoFrameRate : 25.0;
    return snd_pcm_uframes_t(std::ceil(rate / fps));
}

// Sets up hardware and software parameters: S16, interleaved, the rate nearest asked, a queue
// of three chunks. Answers the rate accepted, or a negative ALSA code.
long Configure(snd_pcm_t* pcm, long channels, unsigned rate, snd_pcm_uframes_t* chunk,
               snd_pcm_uframes_t* buffer) {
    snd_pcm_hw_params_t* hw;
    snd_pcm_hw_params_alloca(&hw);
    // Each step runs only while the ones before it succeeded, so err still holds the first
    // failure's code when it is tested below.
    int err = snd_pcm_hw_params_any(pcm, hw);
    if (err >= 0) err = snd_pcm_hw_params_set_access(pcm, hw, SND_PCM_ACCESS_RW_INTERLEAVED);
    if (err >= 0) err = snd_pcm_hw_params_set_format(pcm, hw, SND_PCM_FORMAT_S16);
    if (err >= 0) err = snd_pcm_hw_params_set_channels(pcm, hw, unsigned(channels));
    // Goes in as the rate asked and comes back as the nearest one the device offers, which sizes
    // the chunk below.
    unsigned accepted = rate;
    if (err >= 0) err = snd_pcm_hw_params_set_rate_near(pcm, hw, &accepted, nullptr);
    if (err < 0) return err;
    // A caller that passes no chunk only wants the rate: the parameters are then never installed
    // on the device.
    if (chunk) {
        snd_pcm_uframes_t period = ChunkFrames(accepted);
        // At 48000 and 25 pictures a second this asks for periods of 1920 frames and a queue of
        // 5760. Both are requests for the nearest size, so their own results are not tested.
        snd_pcm_uframes_t size = period * 3;
        snd_pcm_hw_params_set_period_size_near(pcm, hw, &period, nullptr);
        snd_pcm_hw_params_set_buffer_size_near(pcm, hw, &size);
        if ((err = snd_pcm_hw_params(pcm, hw)) < 0) return err;
        // Read back after the install, since the device may have settled on other sizes than those
        // asked.
        snd_pcm_hw_params_get_period_size(hw, chunk, nullptr);
        snd_pcm_hw_params_get_buffer_size(hw, buffer);
        snd_pcm_sw_params_t* sw;
        snd_pcm_sw_params_alloca(&sw);
        snd_pcm_sw_params_current(pcm, sw);
        // A poll wakes once a whole chunk can be moved, until ALsetfillpoint chooses another
        // point.
        snd_pcm_sw_params_set_avail_min(pcm, sw, *chunk);
        // Playing starts once a chunk is queued, so a first short write is not an underrun.
        snd_pcm_sw_params_set_start_threshold(pcm, sw, *chunk);
        // The status's time stamps on the monotonic clock, when the device keeps them: they say
        // when a queued sample is heard.
        snd_pcm_sw_params_set_tstamp_mode(pcm, sw, SND_PCM_TSTAMP_ENABLE);
        snd_pcm_sw_params_set_tstamp_type(pcm, sw, SND_PCM_TSTAMP_TYPE_MONOTONIC);
        if ((err = snd_pcm_sw_params(pcm, sw)) < 0) return err;
    }
    return long(accepted);
}

// The rate the default PCM accepts in a direction; the asked rate when it cannot be opened.
long ProbeRate(long asked, bool playing) {
    // Zero and the negative values that mean following another rate are not rates to probe; they
    // pass into the table unchanged.
    if (asked <= 0) return asked;
    snd_pcm_t* pcm = nullptr;
    // Opened without blocking, so a busy device fails at once instead of holding up the caller.
    if (snd_pcm_open(&pcm, "default", playing ? SND_PCM_STREAM_PLAYBACK : SND_PCM_STREAM_CAPTURE,
                     SND_PCM_NONBLOCK) < 0)
        return asked;
    long got = Configure(pcm, 2, unsigned(asked), nullptr, nullptr);
    snd_pcm_close(pcm);
    return got > 0 ? got : asked;
}

// Brings the PCM back after an underrun or overrun, a suspend or an interrupted call, and answers
// true when the caller may try again. Any other code is left for the caller to report. A recovered
// capture is prepared but not running, so the reading side starts it again itself.
bool Recover(ALport port, long err) {
    if (err == -EPIPE || err == -ESTRPIPE || err == -EINTR) {
        if (err != -EINTR) ++port->xruns;
        return snd_pcm_recover(port->pcm, int(err), 1) >= 0;
    }
    return false;
}

} // namespace

// The caller owns the record and frees it with ALfreeconfig. ALopenport copies the channels and
// keeps no pointer, so it may be freed as soon as the port is open.
ALconfig ALnewconfig() {
    return new ALconfigRecord;
}
int ALfreeconfig(ALconfig config) {
    if (!config) return -1;
    delete config;
    return 0;
}
int ALsetchannels(ALconfig config, long channels) {
    if (!config || (channels != 1 && channels != 2)) return -1;
    config->channels = channels;
    return 0;
}
int ALsetqueuesize(ALconfig config, long size) {
    if (!config || size <= 0) return -1;
    config->queueSize = size;
    return 0;
}
int ALsetwidth(ALconfig config, long width) {
    // Two bytes is the one width accepted, because Configure sets every port to S16.
    if (!config || width != 2) return -1;
    config->width = width;
    return 0;
}
long ALgetchannels(ALconfig config) {
    return config ? config->channels : -1;
}
long ALgetqueuesize(ALconfig config) {
    return config ? config->queueSize : -1;
}
long ALgetsampfmt(ALconfig config) {
    return config ? config->sampFmt : -1;
}
long ALgetwidth(ALconfig config) {
    return config ? config->width : -1;
}
double ALgetfloatmax(ALconfig config) {
    return config ? config->floatMax : 0;
}

ALport ALopenport(const char* name, const char* mode, ALconfig config) {
    (void)name;
    static std::once_flag hooked;
    // Hooked once for the process and before the open below, so that ALSA's messages about a
    // failed open reach the handler as well.
    std::call_once(hooked, [] { snd_lib_error_set_handler(AlsaErrors); });
    // Only a mode that begins with r captures; a null mode or any other plays.
    bool playing = !(mode && mode[0] == 'r');
    long channels = config ? config->channels : 2;
    snd_pcm_t* pcm = nullptr;
    int err = snd_pcm_open(&pcm, "default",
                           playing ? SND_PCM_STREAM_PLAYBACK : SND_PCM_STREAM_CAPTURE, 0);
    if (err < 0) {
        Report(err, "cannot open the default PCM: %s", snd_strerror(err));
        return nullptr;
    }
    long rateId = playing ? AL_OUTPUT_RATE : AL_INPUT_RATE;
    long asked = ParamValue(rateId);
    // A value of zero or below cannot be asked of ALSA. The digital input rate takes its place;
    // ALsetparams never changes that entry, so it stays at 48000.
    if (asked <= 0) asked = ParamValue(AL_DIGITAL_INPUT_RATE);
    auto* port = new ALportRecord;
    port->pcm = pcm;
    port->playing = playing;
    port->channels = channels;
    long rate = Configure(pcm, channels, unsigned(asked), &port->chunkFrames, &port->bufferFrames);
    port->rate = rate > 0 ? unsigned(rate) : 0;
    // The port has not been handed out or made MonitorOutput yet, so closing the PCM and deleting
    // the record leaves nothing pointing at it.
    if (rate < 0) {
        Report(rate, "cannot set up the default PCM: %s", snd_strerror(int(rate)));
        snd_pcm_close(pcm);
        delete port;
        return nullptr;
    }
    {
        std::lock_guard<std::mutex> hold(TableLock);
        // The table then shows the rate this port really runs at. Both rate parameters are rows of
        // the table, so the search cannot come back null.
        FindParam(rateId)->value = rate;
    }
    // Capture runs from here on, so ALgetfilled and ALwaitfillpoint see samples come in before the
    // first read.
    if (!playing) snd_pcm_start(pcm);
    if (playing && !MonitorOutput) MonitorOutput = port;
    return port;
}

long ALgetportchannels(ALport port) {
    return port ? port->channels : -1;
}

long ALgetportrate(ALport port) {
    return port ? long(port->rate) : -1;
}

int ALcloseport(ALport port) {
    if (!port) return -1;
    // Blocks until the queue has been heard; a capture port has nothing to play out and is closed
    // directly.
    if (port->playing) snd_pcm_drain(port->pcm);
    snd_pcm_close(port->pcm);
    if (port->epollFd >= 0) close(port->epollFd);
    // Without this ALreadsamps would go on mixing into a deleted port.
    if (MonitorOutput == port) MonitorOutput = nullptr;
    delete port;
    return 0;
}

int ALwritesamps(ALport port, const void* samples, long count) {
    return ALwritechunk(port, static_cast<const int16_t*>(samples), count, false, nullptr);
}

int ALwritechunk(ALport port, const int16_t* samples, long count, bool reversed, int* peaks) {
    if (!port || !port->playing || count < 0) return -1;
    // The play task writes and, with monitoring on, the capture task too: each levels into a
    // buffer of its own thread, which only grows.
    thread_local std::vector<int16_t> scratch;
    if (scratch.size() < size_t(count)) scratch.resize(size_t(count));
    // Levels go into the scratch buffer, so the caller's samples stay as they were. The gains are
    // read from the table for each chunk, so a change is heard from the next write on.
    ALlevelchunk(samples, scratch.data(), count, port->channels,
                 Clamp255(ParamValue(AL_LEFT_SPEAKER_GAIN)),
                 Clamp255(ParamValue(AL_RIGHT_SPEAKER_GAIN)), reversed, peaks);
    // Reversed chunks go by whole pairs, so an odd last sample is not written: 7 becomes 6.
    if (reversed) count &= ~1L;
    const int16_t* at = scratch.data();
    snd_pcm_uframes_t left = snd_pcm_uframes_t(count / port->channels);
    while (left > 0) {
        snd_pcm_sframes_t n = snd_pcm_writei(port->pcm, at, left);
        if (n < 0) {
            // Neither at nor left has moved, so after recovery the same samples are tried again
            // and none are skipped.
            if (Recover(port, n)) continue;
            Report(n, "audio write failed: %s", snd_strerror(int(n)));
            return -1;
        }
        left -= snd_pcm_uframes_t(n);
        // ALSA may take fewer frames than offered and counts them in frames: 480 taken from a
        // stereo port move the pointer by 960 samples.
        at += n * port->channels;
    }
    return 0;
}

int ALreadsamps(ALport port, void* samples, long count) {
    if (!port || port->playing || count < 0) return -1;
    auto* out = static_cast<int16_t*>(samples);
    snd_pcm_uframes_t left = snd_pcm_uframes_t(count / port->channels);
    int16_t* at = out;
    while (left > 0) {
        snd_pcm_sframes_t n = snd_pcm_readi(port->pcm, at, left);
        if (n < 0) {
            if (Recover(port, n)) {
                // Recovery leaves the capture prepared but stopped; it is started before the next
                // read.
                snd_pcm_start(port->pcm);
                continue;
            }
            Report(n, "audio read failed: %s", snd_strerror(int(n)));
            return -1;
        }
        left -= snd_pcm_uframes_t(n);
        at += n * port->channels;
    }
    // The table holds attenuations while Scale takes gains, hence the subtraction below: 0 becomes
    // 255 (unchanged), 55 becomes 200 and 255 becomes silence.
    long l = Clamp255(ParamValue(AL_LEFT_INPUT_ATTEN)),
         r = Clamp255(ParamValue(AL_RIGHT_INPUT_ATTEN));
    Scale(out, count, port->channels, 255 - l, 255 - r);
    // Monitoring: what comes in is heard on the output at the monitor attenuations.
    if (ParamValue(AL_MONITOR_CTL) && MonitorOutput && MonitorOutput->channels == port->channels) {
        // A zeroed buffer of its own, so the monitor attenuations act on what is heard and not on
        // the samples handed to the caller.
        std::vector<int16_t> heard(size_t(count), 0);
        MixInto(heard.data(), out, count, port->channels,
                255 - Clamp255(ParamValue(AL_LEFT_MONITOR_ATTEN)),
                255 - Clamp255(ParamValue(AL_RIGHT_MONITOR_ATTEN)));
        // Only what fits in the output queue is written and the rest is dropped, so that a full
        // output does not block the capture. ALwritesamps then applies the speaker gains on top.
        long room = ALgetfillable(MonitorOutput);
        if (room > 0) ALwritesamps(MonitorOutput, heard.data(), std::min(room, count));
    }
    return 0;
}

int ALdiscardinput(ALport port) {
    if (!port || port->playing) return -1;
    // Stopped, prepared and started again: ALSA's plug-ins start their stream afresh (the
    // sound server's plug-in reconnects it, dropping the server's buffer too).
    snd_pcm_drop(port->pcm);
    const int err = snd_pcm_prepare(port->pcm);
    if (err < 0) {
        Report(err, "cannot restart the audio input: %s", snd_strerror(err));
        return -1;
    }
    // Preparing leaves the stream stopped, so capture has to be started again explicitly.
    snd_pcm_start(port->pcm);
    return 0;
}

long ALgetfilled(ALport port) {
    if (!port) return -1;
    snd_pcm_sframes_t avail = snd_pcm_avail(port->pcm);
    if (avail < 0) {
        // An underrun has played everything out; an overrun has a full queue.
        return port->playing ? 0 : long(port->bufferFrames) * port->channels;
    }
    // ALSA's avail is free room when playing and waiting sound when capturing. With a queue of
    // 5760 frames and 1920 free, a stereo output has 3840 frames, or 7680 samples, still queued.
    long frames = port->playing ? long(port->bufferFrames) - long(avail) : long(avail);
    // avail can exceed the queue when playback has run dry; that counts as empty, not as a
    // negative fill.
    return std::max(0L, frames) * port->channels;
}

long ALgetfillable(ALport port) {
    if (!port) return -1;
    return long(port->bufferFrames) * port->channels - ALgetfilled(port);
}

long ALgetqueuesize(ALport port) {
    return port ? long(port->bufferFrames) * port->channels : -1;
}

int ALsetfillpoint(ALport port, long count) {
    if (!port || count <= 0) return -1;
    snd_pcm_sw_params_t* sw;
    snd_pcm_sw_params_alloca(&sw);
    // Starts from the parameters in force, so the start threshold and time stamp settings made by
    // Configure are kept.
    snd_pcm_sw_params_current(port->pcm, sw);
    // Held between one frame and the whole queue, since a point beyond the queue could never be
    // reached.
    snd_pcm_uframes_t frames = snd_pcm_uframes_t(std::max(1L, count / port->channels));
    frames = std::min(frames, port->bufferFrames);
    snd_pcm_sw_params_set_avail_min(port->pcm, sw, frames);
    return snd_pcm_sw_params(port->pcm, sw) < 0 ? -1 : 0;
}

int ALgetfd(ALport port) {
    if (!port) return -1;
    // Made on the first call and reused afterwards. The descriptor stays the port's, so callers
    // must not close it.
    if (port->epollFd >= 0) return port->epollFd;
    int n = snd_pcm_poll_descriptors_count(port->pcm);
    if (n <= 0) return -1;
    std::vector<pollfd> fds(static_cast<size_t>(n), pollfd{});
    snd_pcm_poll_descriptors(port->pcm, fds.data(), unsigned(n));
    int ep = epoll_create1(EPOLL_CLOEXEC);
    if (ep < 0) return -1;
    // A PCM may poll on several descriptors; the epoll set gathers them into one. On Linux the
    // poll and epoll bits for these events agree, so the mask is copied over.
    for (const pollfd& p : fds) {
        epoll_event ev{};
        ev.events = uint32_t(p.events);
        ev.data.fd = p.fd;
        epoll_ctl(ep, EPOLL_CTL_ADD, p.fd, &ev);
    }
    port->epollFd = ep;
    return ep;
}

int ALwaitfillpoint(ALport port, int timeoutMs) {
    if (!port) return -1;
    int n = snd_pcm_poll_descriptors_count(port->pcm);
    if (n <= 0) return -1;
    std::vector<pollfd> fds(static_cast<size_t>(n), pollfd{});
    snd_pcm_poll_descriptors(port->pcm, fds.data(), unsigned(n));
    for (;;) {
        int r = poll(fds.data(), nfds_t(n), timeoutMs);
        // A signal starts the wait again with the full timeout.
        if (r < 0 && errno == EINTR) continue;
        if (r <= 0) return r;
        unsigned short revents = 0;
        // The raw events need not match the PCM's direction, so ALSA translates them before they
        // are judged.
        snd_pcm_poll_descriptors_revents(port->pcm, fds.data(), unsigned(n), &revents);
        if (revents & POLLERR) {
            // An underrun or overrun: the queue is there to be filled or read again.
            Recover(port, -EPIPE);
            if (!port->playing) snd_pcm_start(port->pcm);
            return 1;
        }
        // A wake-up with neither event ready belongs to ALSA's own workings, so the loop polls
        // again.
        if (revents & (POLLIN | POLLOUT)) return 1;
    }
}

long ALgetlatency(ALport port) {
    if (!port) return -1;
    snd_pcm_sframes_t delay = 0;
    // The delay comes in frames and can include sound already past the queue, so it may be larger
    // than ALgetfilled tells.
    if (snd_pcm_delay(port->pcm, &delay) < 0) return -1;
    return long(delay) * port->channels;
}

int64_t ALgetheardtime(ALport port) {
    if (!port || !port->playing || port->rate == 0) return -1;
    snd_pcm_status_t* status;
    snd_pcm_status_alloca(&status);
    if (snd_pcm_status(port->pcm, status) < 0) return -1;
    snd_htimestamp_t at;
    snd_pcm_status_get_htstamp(status, &at);
    timespec now;
    clock_gettime(CLOCK_MONOTONIC, &now);
    // A device that keeps no time stamp gives zero: the status was taken just now.
    if (at.tv_sec == 0 && at.tv_nsec == 0) at = now;
    // After an underrun the delay can be negative; it is taken as zero.
    const int64_t delay = std::max<snd_pcm_sframes_t>(0, snd_pcm_status_get_delay(status));
    // Frames become nanoseconds by multiplying first, which keeps the fraction of a second: a
    // delay of 1920 at 48000 adds 40000000, that is 40 ms.
    return int64_t(at.tv_sec) * 1000000000 + at.tv_nsec + delay * 1000000000 / port->rate;
}

long ALgetxruns(ALport port) {
    return port ? port->xruns : -1;
}

void ALscalesamps(int16_t* samples, long count, long channels, long left, long right) {
    Scale(samples, count, channels, Clamp255(left), Clamp255(right));
}

long ALqueryparams(long device, long* pvbuf, long len) {
    if (device != AL_DEFAULT_DEVICE) return -1;
    // Fills only the parameter slots and leaves the value slots alone. A buffer of 5 longs gets
    // two numbers, while the answer is still the whole table's 22.
    if (pvbuf)
        for (long i = 0; i < TableSize && 2 * i + 1 < len; ++i)
            pvbuf[2 * i] = Table[i].id;
    return TableSize * 2;
}

int ALgetparams(long device, long* pvbuf, long len) {
    if (device != AL_DEFAULT_DEVICE || !pvbuf) return -1;
    // Held over the whole loop, so the values come from one state of the table. An odd last long
    // is ignored and an unknown parameter reads as 0.
    std::lock_guard<std::mutex> hold(TableLock);
    for (long i = 0; i + 1 < len; i += 2) {
        const Param* p = FindParam(pvbuf[i]);
        pvbuf[i + 1] = p ? p->value : 0;
    }
    return 0;
}

int ALsetparams(long device, const long* pvbuf, long len) {
    if (device != AL_DEFAULT_DEVICE || !pvbuf) return -1;
    for (long i = 0; i + 1 < len; i += 2) {
        long id = pvbuf[i], value = pvbuf[i + 1];
        // A rate is what the PCM accepts in that direction, so reading it back tells the truth.
        if (id == AL_INPUT_RATE || id == AL_OUTPUT_RATE)
            value = ProbeRate(value, id == AL_OUTPUT_RATE);
        // Locked pair by pair and after the probe, because opening a PCM takes time and the audio
        // tasks read their gains under this lock.
        std::lock_guard<std::mutex> hold(TableLock);
        Param* p = FindParam(id);
        // Unknown parameters and the digital input rate are passed over without an error. Gains
        // are stored as given; Clamp255 bounds them where they are used.
        if (p && id != AL_DIGITAL_INPUT_RATE) p->value = value;
    }
    return 0;
}

long ALgetdefault(long device, long param) {
    if (device != AL_DEFAULT_DEVICE) return -1;
    // Needs no lock, since the parameter numbers and fallbacks never change.
    const Param* p = FindParam(param);
    return p ? p->fallback : -1;
}

void ALresetparams() {
    std::lock_guard<std::mutex> hold(TableLock);
    for (Param& p : Table)
        p.value = p.fallback;
}

ALerrfunc ALseterrorhandler(ALerrfunc handler) {
    // The former handler is answered so that a caller can put it back later.
    ALerrfunc old = PortErrorHandler;
    PortErrorHandler = handler ? handler : DefaultErrors;
    return old;
}

void ALreloadconfig() {
    // Drops ALSA's cached configuration, so the next open reads it afresh.
    snd_config_update_free_global();
}
