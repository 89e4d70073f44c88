// Shared by the channel editor's pointer tests: an editor laid out at a known place on the
// screen, a scripted pointer (one position and pen state per few polls, the last repeated with
// the pen up), a redraw that counts itself, and the pixels of world points.
#pragma once

#include "chanedit/canvas.h"
#include "chanedit/editor.h"
#include "chanedit/screentest.h"
#include "channel/channel.h"
#include "display/kqgl.h"
#include "display/xgraphics.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <utility>
#include <vector>

namespace editortest {

struct Sample {
    int x, y, down;
};

// Each sample answers this many polls: a drag step reads the pen and the position, so every
// sample is seen by at least one whole step.
constexpr size_t kHold = 3;

inline std::vector<Sample>& Script() {
    static std::vector<Sample> script;
    return script;
}
inline size_t& Calls() {
    static size_t calls = 0;
    return calls;
}

inline void ScriptPointer(int* x, int* y, int* pressure) {
    const auto& s = Script();
    size_t i = std::min(Calls()++ / kHold, s.size() - 1);
    *x = s[i].x;
    *y = s[i].y;
    // The script always ends with the pen up, so no handler waits for ever.
    *pressure = i + 1 < s.size() ? s[i].down : 0;
}

inline std::atomic<int>& Exposes() {
    static std::atomic<int> n{0};
    return n;
}
inline std::atomic<int>& ChangedExposes() {
    static std::atomic<int> n{0};
    return n;
}

inline void Redraw(ChannelEditorRecord* e, int swap, int changed) {
    CeDraw(e);
    if (swap) swapbuffers();
    ++Exposes();
    if (changed) ++ChangedExposes();
}

// The layout every test starts from: the editor over window pixels 0 to 600 by 0 to 300, the
// panel taking 200, so the curves' canvas spans pixels 200 to 600 for frames 0 to 100 (4 pixels
// a frame) and 0 to 300 for values -50 to 100 (2 pixels a unit).
class EditorFixture : public testing::Test {
protected:
    void SetUp() override {
        chanedittest::ClearScreen();
        editor = CeAllocate();
        ASSERT_NE(editor, nullptr);
        CeSetExposeCallback(editor, Redraw, nullptr);
        CeSetViewport(editor, 0, 600, 0, 300);
        CeSetOrtho(editor, 0, 100, -50, 100);
        Exposes() = 0;
        ChangedExposes() = 0;
    }
    void TearDown() override {
        CeDispose(&editor);
        glDisable(GL_SCISSOR_TEST);
        EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
    }
    // A press run to its release by the scripted pointer.
    void Press(std::vector<Sample> samples) {
        Script() = std::move(samples);
        Script().push_back({Script().back().x, Script().back().y, 0});
        Calls() = 0;
        CeSetPointerFunction(editor, ScriptPointer);
        CeHandlePointerPress(editor);
    }
    // The window pixel of a world point on the current view's canvas.
    std::array<int, 2> At(float frame, float value) const {
        int x, y;
        CcWorldToScreen(CeGetCurrentCanvas(editor), frame, value, &x, &y);
        return {x, y};
    }
    Sample Down(float frame, float value) const {
        auto p = At(frame, value);
        return {p[0], p[1], 1};
    }
    Channel* Leaf(const char* name, Channel* father, std::vector<std::pair<float, float>> keys,
                  int interpolation = CH_INTERP_LINEAR) {
        Channel* c = ChAllocate(name);
        ChSetFather(c, father ? father : CeGetChannel(editor));
        ChSetInterpType(c, interpolation);
        for (auto [f, v] : keys) {
            ChSetValue(c, v);
            ChKey(c, f, 1);
        }
        ChUpdateSlopes(c);
        return c;
    }
    std::vector<std::pair<float, float>> KeysOf(const Channel* c) const {
        std::vector<std::pair<float, float>> out;
        for (const auto& k : c->keys)
            out.emplace_back(k.frame, k.value);
        return out;
    }
    // The X "fixed" font, or null when the server has none.
    static const GLuint* Font() {
        static GLuint base = 0;
        static bool tried = false;
        if (!tried) {
            short height = 0;
            if (!kqInitFont("fixed", &base, &height)) base = 0;
            tried = true;
        }
        return base ? &base : nullptr;
    }
    ChannelEditorRecord* editor = nullptr;
};

using Keys = std::vector<std::pair<float, float>>;

// A channel's keys as (frame, value) pairs, within a thousandth (pixels turn into world units
// through float divisions).
#define EXPECT_KEYS(channel, ...)                                                                  \
    do {                                                                                           \
        editortest::Keys expected_ = __VA_ARGS__;                                                  \
        const auto& keys_ = (channel)->keys;                                                       \
        ASSERT_EQ(keys_.size(), expected_.size()) << #channel;                                     \
        for (size_t i_ = 0; i_ < keys_.size(); ++i_) {                                             \
            EXPECT_NEAR(keys_[i_].frame, expected_[i_].first, 1e-3) << #channel << " " << i_;      \
            EXPECT_NEAR(keys_[i_].value, expected_[i_].second, 1e-3) << #channel << " " << i_;     \
        }                                                                                          \
    } while (0)

} // namespace editortest
