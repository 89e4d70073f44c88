// The meter panel and the waveform displays (see audiodisplay.h).
#include "audio/audiodisplay.h"

#include "audio/aiff.h"
#include "audio/audioconfig.h"
#include "audio/audiopage.h"
#include "audio/audioparams.h"
#include "audio/audiorefmap.h"
#include "audio/zozuvclient.h"
#include "audio/zozuvengine.h"
#include "display/graphics.h"
#include "display/kqgl.h"
#include "edit/play.h"
#include "menu/menu.h"
#include "reels/reels.h"
#include "video/videosettings.h"

#include <GL/gl.h>

#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <string>

// Draws two peak-level bars and the sampled waveform of a channel with OpenGL inside a menu item's
// canvas rectangle. AudioRefreshMeters only stores levels; AudioMeterPanel reads them at a redraw,
// and DrawBar paints the heights AudioMeterBarOf computes. For a waveform, Held picks the local
// buffer or the server copy, AudioWaveformOf turns it into cells and points without drawing, and
// AudioChannelDisplay paints them. The play page's variants may first move the shared
// AudioPlayFrameNumeric, which AudioWaveformOf reads as its centre frame.
NumericRecord MeterNumeric1 = {0, 0, 8388607, 1};
NumericRecord MeterNumeric2 = {0, 0, 8388607, 1};

namespace {

constexpr int kMeterMax = 8388607;
constexpr int kGreenTop = 5242875;  // 5/8 of full scale
constexpr int kYellowTop = 7340025; // 7/8
constexpr int kThreeQuarters = 6291450;
// 32 ticks make 8388576, 31 units short of kMeterMax, so the top line stays within the scale.
constexpr int kTick = 262143; // 33 ticks, 0 to 32

// The waveform code divides by this rate, so a rate of zero or less is replaced by 25.
float DisplayFrameRate() {
    return VideoFrameRate > 0 ? VideoFrameRate : 25.0f;
}

void Colour(uint32_t rgba) {
    glColor3ub(GLubyte(rgba >> 24), GLubyte(rgba >> 16), GLubyte(rgba >> 8));
}

void HLine(float x0, float x1, float y) {
    glBegin(GL_LINES);
    glVertex2f(x0, y + 0.5f);
    glVertex2f(x1, y + 0.5f);
    glEnd();
}

// The order matters: each colour starts at its threshold, over the extra pixel of the part below,
// and the tick lines go on last so that no bar hides them.
void DrawBar(int level, float x0, float x1, float bottom, float perUnit) {
    const AudioMeterBar bar = AudioMeterBarOf(level, bottom, perUnit);
    if (level > 0) {
        glColor3ub(0, 255, 0);
        glRectf(x0, bottom, x1, bar.green);
    }
    if (bar.yellowShown) {
        glColor3ub(255, 255, 0);
        glRectf(x0, bottom + perUnit * float(kGreenTop), x1, bar.yellow);
    }
    if (bar.redShown) {
        glColor3ub(255, 0, 0);
        glRectf(x0, bottom + perUnit * float(kYellowTop), x1, bar.red);
    }
    glColor3ub(122, 122, 122);
    for (int n = 0; n <= 32; ++n)
        HLine(x0, x1, bottom + perUnit * float(n) * float(kTick));
    glColor3ub(0, 0, 0);
    HLine(x0, x1, bottom + perUnit * float(kThreeQuarters));
}

} // namespace

void AudioRefreshMeters(const int levels[2]) {
    // Out-of-range levels are pinned here, so -4 is stored as 0 and 9000000 as 8388607.
    MeterNumeric1.value = std::clamp(levels[0], 0, kMeterMax);
    MeterNumeric2.value = std::clamp(levels[1], 0, kMeterMax);
}

AudioMeterBar AudioMeterBarOf(int level, float bottom, float perUnit) {
    const float v = float(std::clamp(level, 0, kMeterMax));
    // The flags test the unclamped level, which gives the same answer because both thresholds lie
    // inside the clamped range.
    AudioMeterBar bar{bottom, bottom, bottom, level >= kGreenTop, level >= kYellowTop};
    if (level <= 0) return bar;
    if (level <= kGreenTop - 1) {
        bar.green = bar.yellow = bar.red = bottom + perUnit * v + 1;
    } else if (level < kYellowTop) {
        // With bottom 10 and a 350-pixel panel, level 6000000 gives green 10 + 218.75 + 1 = 229.75
        // and yellow about 10 + 250.34 + 1 = 261.34; red equals yellow and is not shown.
        bar.green = bottom + perUnit * float(kGreenTop) + 1;
        bar.yellow = bar.red = bottom + perUnit * v + 1;
    } else {
        bar.green = bottom + perUnit * float(kGreenTop) + 1;
        bar.yellow = bottom + perUnit * float(kYellowTop) + 1;
        bar.red = bottom + perUnit * v + 1;
    }
    return bar;
}

void AudioMeterPanel() {
    if (!GraphicsInitFlag || !MenuItem) return;
    const float left = ButtonCanvasLeft, right = ButtonCanvasRight;
    const float bottom = ButtonCanvasBottom, top = ButtonCanvasTop;
    Colour(MenuColorDisplayed(0));
    kqOutRectf(left, bottom, right, top);
    const float k = (top - bottom) / float(kMeterMax);
    // The width is split into ninths: a gap, three for the left bar, a gap, three for the right
    // bar, a gap. A panel 180 wide has w = 20 and bars at 20..81 and 100..161.
    const int w = int(right - left) / 9;
    DrawBar(MeterNumeric1.value, left + float(w), left + float(4 * w + 1), bottom, k);
    DrawBar(MeterNumeric2.value, left + float(5 * w), left + float(8 * w + 1), bottom, k);
}

namespace {

// The samples a waveform display shows: the local buffer, or with the server device the
// store's sound of the page's track, fetched once a name (as an AIFF file through the mount
// directory, then removed).
struct HeldSamples {
    // Borrowed, not owned: it points into AudioState's buffer or into ServerTrack's static copy,
    // which is replaced when the held name changes.
    const int16_t* samples = nullptr;
    // Counts single interleaved samples, not sample frames, so a stereo second at 48000 is 96000.
    int64_t count = 0;
    int channels = 1;
    double rate = 0; // 0: the page's output rate
};

struct ServerCopy {
    std::string name;
    AiffSound sound;
};

const ServerCopy& ServerTrack() {
    static ServerCopy held;
    const std::string name = AudioHeldServerName();
    if (name == held.name) return held;
    held = ServerCopy{};
    // The name is kept before the fetch is tried, so a failed one is remembered as an empty sound
    // and redraws do not repeat it until the name changes.
    held.name = name;
    if (name.empty() || zozuvServerLost()) return held;
    const std::string path = zozuvNewTransferFile();
    if (path.empty()) return held;
    const size_t slash = path.rfind('/');
    const std::string base = slash == std::string::npos ? path : path.substr(slash + 1);
    AiffSound sound;
    if (AudioExportFile(name.c_str(), base.c_str()) >= 0 &&
        AiffRead(path.c_str(), &sound) == AIFF_OK)
        held.sound = std::move(sound);
    // Runs whether or not the export and the read succeeded, so a failed fetch leaves no transfer
    // file behind.
    unlink(path.c_str());
    return held;
}

HeldSamples Held() {
    HeldSamples h;
    if (AudioDeviceServer()) {
        const ServerCopy& copy = ServerTrack();
        if (copy.sound.samples.empty()) return h;
        h.samples = copy.sound.samples.data();
        h.count = int64_t(copy.sound.samples.size());
        h.channels = std::max(1, copy.sound.channels);
        h.rate = copy.sound.rate;
        return h;
    }
    h.samples = AudioState.AudioBuffer;
    h.count = AudioState.AudioNumSamples;
    h.channels = std::max(1, int(audioParams.channels));
    return h;
}

} // namespace

AudioWaveform AudioWaveformOf(int channel, int left, int right, int bottom, int top) {
    AudioWaveform wave;
    wave.centre = (left + right) / 2;
    // This is the number of points, one for every two pixels: 0..600 gives 300.
    const int width = (right - left + 1) / 2;
    const int height = top - bottom + 1;
    const int n = std::max(1, AudioWindowNumeric.value);
    const float f = DisplayFrameRate();
    const int p = AudioPlayFrameNumeric.value;
    const int slip = AudioSlipNumeric.value;
    for (int i = 0; i < n; ++i) {
        // An odd window shifts its cells by half a cell, so the current frame starts at the centre
        // either way. Over 0..600, cell 15 of 30 starts at 15 * 20 = 300, and cell 2 of 5 at 2.5 *
        // 120 = 300. The last odd cell then ends at 660, past the rectangle, and relies on the
        // caller's scissor.
        auto edge = [&](int j) {
            return int(std::trunc((std::fmod(float(n), 2.0f) / 2.0f + float(j)) * float(width) *
                                      2.0f / float(n) +
                                  float(left)));
        };
        wave.cells.push_back({edge(i), edge(i + 1) + 1, p + i - n / 2});
    }
    const HeldSamples h = Held();
    const int channels = h.channels;
    // A mono track has no right channel: its display shows the cells only (the server's
    // mono sound once showed its one channel in both).
    if (channel >= channels) return wave;
    const double rate =
        h.rate > 0 ? h.rate : AudioRateParam[std::clamp(AudioRate, 0, AUDIO_RATE_COUNT - 1)];
    // For the local buffer the start uses outputRate while the step uses the rate table; the two
    // must agree for the current frame to fall on the centre line.
    const double outputRate = h.rate > 0 ? h.rate : double(audioParams.outputRate);
    // Sample frames between two points: 48000 Hz, 4 frames at 25 a second and 300 points give 7680
    // / 300 = 25.6.
    const float step = (float(rate) * float(n) / f) / float(std::max(1, width));
    double o = (double(p + slip - 1) - double(n) * 0.5) * outputRate / f;
    // Snaps the start to a multiple of the step, so that scrolling at an unchanged window keeps
    // picking samples from the same grid and the shape does not flicker.
    if (step > 0) o -= std::fmod(o, double(step));
    const int16_t* samples = h.samples;
    const int64_t held = h.count;
    for (int i = 0; i < width && samples; ++i, o += step) {
        // Skipped points still use up their x, so the sound's beginning stays at its true place in
        // the display.
        if (o < 0) continue;
        // The position is truncated before the multiplication; otherwise a fraction could land the
        // index on the other channel.
        const int64_t index = channel + int64_t(std::trunc(o)) * channels;
        if (index >= held) break;
        const int s = samples[index];
        // A sample of 16384 already reaches half the height from the middle (height 100: 50 + 50),
        // so louder ones leave the rectangle and are cut by the scissor.
        wave.points.emplace_back(left + 2 * i, bottom + height / 2 + ((s * height) >> 15));
    }
    return wave;
}

void AudioChannelDisplay(int channel) {
    if (!GraphicsInitFlag || !MenuItem) return;
    // The local device needs a buffer; any other must be the server with the display enabled.
    if (AudioDeviceLocal() ? !AudioState.AudioBuffer : !AudioDeviceServer() || !AudioDisplayEnable)
        return;
    if (channel == 1 && AudioChannels != 1) return;
    const int left = ButtonCanvasLeft, right = ButtonCanvasRight;
    const int bottom = ButtonCanvasBottom, top = ButtonCanvasTop;
    const AudioWaveform wave = AudioWaveformOf(channel, left, right, bottom, top);
    // The engine's own scissor and line state come back after the display.
    glPushAttrib(GL_SCISSOR_BIT | GL_ENABLE_BIT | GL_LINE_BIT | GL_CURRENT_BIT);
    glScissor(left, bottom, right - left + 1, top - bottom + 1);
    glEnable(GL_SCISSOR_TEST);
    const int last = AudioClipPtr ? AudioClipPtr->Frames : -1;
    for (const AudioWaveCell& c : wave.cells) {
        // Tested before the first frame, so a clip of one frame shows red.
        if (c.frame == last) {
            glColor3ub(255, 0, 0);
            glRecti(c.x0, int16_t(bottom), c.x1, top + 1);
        } else if (c.frame == 1) {
            glColor3ub(0, 255, 0);
            glRecti(c.x0, int16_t(bottom), c.x1, top + 1);
        } else {
            glColor3ub(0, 0, 0);
            // The pattern sets one bit in four, which draws every fourth pixel of the cell's edge.
            glLineStipple(1, 0x1111);
            glEnable(GL_LINE_STIPPLE);
            glBegin(GL_LINES);
            glVertex2f(float(c.x0) + 0.5f, float(bottom));
            glVertex2f(float(c.x0) + 0.5f, float(top));
            glEnd();
            // Switched off again so that the waveform and the centre line come out solid.
            glDisable(GL_LINE_STIPPLE);
        }
    }
    Colour(MenuColorDisplayed(MenuItem->inactiveColor));
    glBegin(GL_LINE_STRIP);
    for (const auto& [x, y] : wave.points)
        glVertex2f(float(x) + 0.5f, float(y) + 0.5f);
    glEnd();
    glColor3ub(0, 0, 0);
    glBegin(GL_LINES);
    glVertex2f(float(wave.centre) + 0.5f, float(bottom));
    glVertex2f(float(wave.centre) + 0.5f, float(top));
    glEnd();
    glPopAttrib();
}

void AudioLeftDisplay() {
    AudioChannelDisplay(0);
}
void AudioRightDisplay() {
    AudioChannelDisplay(1);
}
void AudioLeftPC() {}
void AudioRightPC() {}

void AudioPlayDisplayLeft() {
    // Play value 0 becomes frame 1, the cell drawn green. It must be set before the draw, which
    // reads it; the right display does the same, so neither depends on the other being drawn
    // first.
    if (AudioDisplayEnable) AudioPlayFrameNumeric.value = PlayFrameNumeric.value + 1;
    AudioChannelDisplay(0);
}
void AudioPlayDisplayRight() {
    if (AudioDisplayEnable) AudioPlayFrameNumeric.value = PlayFrameNumeric.value + 1;
    AudioChannelDisplay(1);
}
