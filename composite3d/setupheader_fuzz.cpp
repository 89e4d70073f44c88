// Fuzz target for the settings header of 3D setup files: any input is either refused or read
// into settings that all lie within their controls' ranges; never an overrun or a hang.
#include "channel/token.h"
#include "composite3d/action.h"
#include "composite3d/actionsetupfile.h"

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    FILE* f = fmemopen(const_cast<uint8_t*>(data), size, "r");
    if (!f) std::abort();
    ChTokenBegin(f);
    ActionSettingsRecord s{};
    ActionSettingsReset(&s);
    int w = 0, h = 0;
    float aspect = 0;
    const int read = ActionSetupReadHeader(f, &s, &w, &h, &aspect);
    std::fclose(f);
    if (!read) return 0;
    if (s.MaxFrames < 1 || s.CurrentFrame < 1 || s.CurrentFrame > s.MaxFrames) std::abort();
    if (s.AntiAliasingLevel < 0 || s.AntiAliasingLevel > 6) std::abort();
    if (s.QuickResolution < 2 || s.QuickResolution > 50) std::abort();
    if (s.MotionBlurSamples < 1 || s.MotionBlurSamples > 50) std::abort();
    if (!(s.MotionBlurShutter >= 0.05f && s.MotionBlurShutter <= 5.0f)) std::abort();
    if (!(s.AntiAliasingSoftness >= 0.5f && s.AntiAliasingSoftness <= 1000.0f)) std::abort();
    if (s.ZBufferMode < 0 || s.ZBufferMode > 2) std::abort();
    if (aspect != -1 && !std::isfinite(aspect)) std::abort();
    return 0;
}
