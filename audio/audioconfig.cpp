// The audio module's configuration keywords, buffer, start-up stages and shutdown.
#include "audio/audioconfig.h"

#include "audio/audioparams.h"
#include "audio/audiorefmap.h"
#include "audio/zozuvengine.h"
#include "audio/zozuvinit.h"
#include "base/config.h"
#include "base/error.h"
#include "base/eval.h"
#include "base/message.h"
#include "base/videostandard.h"
#include "frames/framesinit.h"
#include "frames/memory.h"
#include "tasks/mp.h"

#include <strings.h>

#include <climits>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

// The position of a name is its AUDIO_DEVICE_ value: AudioDefine stores the index of the match, so
// "Zozuv" at 4 becomes AUDIO_DEVICE_ZOZUV. Reordering the names would change what a configuration
// line selects.
const char* const AudioDevices[AUDIO_DEVICE_COUNT] = {"None", "Vigra", "Sgi", "Aso", "Zozuv"};
const char* const AudioRateString[AUDIO_RATE_COUNT] = {"8000HZ",  "11025HZ", "16000HZ", "22050HZ",
                                                       "32000HZ", "44100HZ", "48000HZ"};
// Shares its index with AudioRateString: 5 is "44100HZ" there and 44100 here, so both tables must
// change together.
const int AudioRateParam[AUDIO_RATE_COUNT] = {8000, 11025, 16000, 22050, 32000, 44100, 48000};

int AudioDevice = AUDIO_DEVICE_NONE;
// Rate indices, not rates: 6 is 48000 and 5 is 44100. AudioDefine copies the default into
// AudioRate, so an AudioDevice line that names no rate gives 48000 unless an earlier line changed
// the default.
int AudioDefaultRate = 6;
int AudioRate = 5;
int AudioBufferSeconds = 0;
AudioBufferRecord AudioState;
char AudioDirectory[1024];
char AudioExtension[20] = "aiff";
char AudioArchiveDirectory[256];
char AudioServerPath[256];
int AudioEnable = 0;
int AudioMenu = 0;
AudioParams audioParams = audioDefaultParams();

namespace {

// Filled by GetAudioParams before the defaults are applied and written back by SetAudioParams at
// shutdown. Empty means there is nothing to restore.
std::vector<long> InitialParamsBuffer; // the layer's table as start-up found it
MpTaskHandle* AudioTask = nullptr;     // held by the local device from stage 0 to shutdown

// A bounded copy: a text too long for its field is cut.
void Copy(char* to, size_t size, const char* from) {
    // Stopping at size - 1 leaves room for the terminator, so size must be at least 1. A null
    // source gives an empty string.
    size_t n = from ? strnlen(from, size - 1) : 0;
    if (n) std::memcpy(to, from, n);
    to[n] = 0;
}

bool Given(int n) {
    return EvalChar[n] && EvalChar[n][0];
}

// The rate index of a name, ignoring case; fatal 229 outside the table, naming the rate read
// (a text such as "96000HZ" by its number).
int RateIndex(int parameter) {
    for (int i = 0; i < AUDIO_RATE_COUNT; ++i)
        if (strcasecmp(EvalChar[parameter], AudioRateString[i]) == 0) return i;
    // strtol stops at the first character that is not a digit. When it yields 0 the number parsed
    // for the same parameter is reported instead. Nothing is returned after ErrorFatal, so this
    // relies on that call not coming back.
    const long read = std::strtol(EvalChar[parameter], nullptr, 10);
    ErrorFatal(229, read ? int(read) : int(EvalFloat[parameter]));
}

// The meaning of the parameters depends on the device: for the server the second is the rate, for
// the others the second is the buffer's seconds and the third the rate. The device must therefore
// be settled before either is read.
void AudioDefine() {
    int device = -1;
    for (int i = 0; i < AUDIO_DEVICE_COUNT && device < 0; ++i)
        if (EvalChar[1] && strcasecmp(EvalChar[1], AudioDevices[i]) == 0) device = i;
    if (device < 0) ErrorFatal(225, EvalChar[1] ? EvalChar[1] : "");
    AudioDevice = device;
    if (device == AUDIO_DEVICE_ZOZUV) {
        if (Given(2)) AudioDefaultRate = RateIndex(2);
        AudioRate = AudioDefaultRate;
        std::printf("AUDIO      : %s, at %s\n", AudioDevices[device], AudioRateString[AudioRate]);
        return;
    }
    if (Given(2)) AudioBufferSeconds = int(EvalFloat[2]);
    if (Given(3)) AudioDefaultRate = RateIndex(3);
    AudioRate = AudioDefaultRate;
    // From here on the local card is only Vigra or Aso, which is what LocalDevice tests. The line
    // printed below names "Aso" even when the configuration said "Sgi".
    if (AudioDevice == AUDIO_DEVICE_SGI) AudioDevice = AUDIO_DEVICE_ASO;
    // Four bytes are two channels of 16-bit samples. 60 seconds at 48000 is 11520000 bytes,
    // printed as 10.99 MB. This is the size before AudioBufferBytes rounds it up to whole frame
    // slots.
    float megabytes =
        float(AudioRateParam[AudioRate]) * float(AudioBufferSeconds) * 4.0f / 1048576.0f;
    std::printf("AUDIO      : %s, %d Seconds at %s, %.2f MB\n", AudioDevices[AudioDevice],
                AudioBufferSeconds, AudioRateString[AudioRate], double(megabytes));
}

void AudioPath() {
    Copy(AudioDirectory, sizeof AudioDirectory, EvalChar[1]);
    Copy(AudioArchiveDirectory, sizeof AudioArchiveDirectory, AudioDirectory);
    Copy(AudioExtension, sizeof AudioExtension, EvalChar[2]);
}

void AudioServerSetPath() {
    if (AudioDevice != AUDIO_DEVICE_ZOZUV) return; // the AudioDevice line must come first
    Copy(AudioServerPath, sizeof AudioServerPath, EvalChar[1]);
    std::printf("AUDIO      : Calling audio server %s\n", AudioServerPath);
}

// ConfigParseCommands is passed no count, so the entry with the empty name and null handler must
// stay last.
const FlexCommand AudioConfigCommands[] = {
    {"AudioDevice", 3, 0, AudioDefine},
    {"Audio", 2, 0, AudioPath},
    {"AudioServer", 2, 0, AudioServerSetPath},
    {"", 0, 0, nullptr},
};

bool LocalDevice() {
    return AudioDevice == AUDIO_DEVICE_VIGRA || AudioDevice == AUDIO_DEVICE_ASO;
}

// The size is handed back with the pointer, so AudioBufferSize must still be the allocated size
// here. Clearing the pointer lets a second call pass without freeing again.
void FreeBuffer() {
    if (AudioState.AudioBuffer)
        MemoryFreeIO(AudioState.AudioBuffer, size_t(AudioState.AudioBufferSize));
    AudioState.AudioBuffer = nullptr;
    AudioState.AudioBufferSize = 0;
    AudioState.AudioNumSamples = 0;
}

// Without a sound device the run goes on with no audio: said once, then device 0.
void NoSoundDevice() {
    const char* text = ErrorText(228);
    std::printf("%s\n", text ? text : "AUDIO : The audio output cannot be opened");
    // Once the device is None, AudioUnInit takes neither of its branches, so the configuration and
    // the buffer have to be released here.
    if (AudioState.audioConfig) ALfreeconfig(AudioState.audioConfig);
    AudioState.audioConfig = nullptr;
    FreeBuffer();
    InitialParamsBuffer.clear();
    AudioDevice = AUDIO_DEVICE_NONE;
    AudioBufferSeconds = 0;
    AudioEnable = 0;
    AudioMenu = 0;
}

// The device's defaults made current. They are applied from a copy: applied onto itself, the
// record would show no change and the defaults would never reach the layer.
void StartParams(int updateMenus) {
    AudioParams defaults = audioParams;
    resetAudioParams(&defaults);
    applyAudioParams(&defaults, 0, updateMenus);
    // Not the GetAudioParams of this file: this one works on the AudioParams record, the other
    // saves the layer's raw table.
    getAudioParams(&audioParams);
}

// With zero seconds no buffer or port is made and AudioMenu is left as it was, but the hardware is
// still set to local.
void LocalInit() {
    if (!AudioTask) AudioTask = MpAllocateTaskHandle();
    if (AudioBufferSeconds > 0) {
        // A frame size of zero becomes 1, because AudioBufferBytes answers 0 for it. Slots of one
        // byte then give exactly the bytes of sound.
        uint64_t frame = FrameByteSize ? FrameByteSize : 1;
        uint64_t frameIO = FrameByteSizeIO ? FrameByteSizeIO : frame;
        int64_t size =
            AudioBufferBytes(AudioBufferSeconds, AudioRateParam[AudioRate], frame, frameIO);
        if (size < 0) ErrorFatal(226);
        MessageDisplay(430, double(size) / 1048576.0);
        void* buffer = MemoryTryMallocIO(size_t(size));
        if (!buffer) ErrorFatal(226);
        AudioState.AudioBuffer = static_cast<int16_t*>(buffer);
        AudioState.AudioBufferSize = size;
        // Must come before StartParams, or the table restored at shutdown would hold this
        // program's defaults instead of the values found at start-up.
        GetAudioParams();
        AudioState.audioConfig = ALnewconfig();
        AudioState.outputPort = ALopenport("ZINTH output", "w", AudioState.audioConfig);
        if (!AudioState.outputPort) {
            NoSoundDevice();
            return;
        }
        // Installed only after the port has opened, so on a first start a failed open is reported
        // by NoSoundDevice and not by the dump in AudioErrorHandler.
        ALseterrorhandler(AudioErrorHandler);
        AudioMenu = 1;
        StartParams(1);
    }
    setAudioHardware(AUDIO_HARDWARE_LOCAL);
}

} // namespace

int AudioConfig(const char* line) {
    return ConfigParseCommands(line, AudioConfigCommands);
}

// For example, 10 seconds at 48000 is 1920000 bytes. With frames of 1000000 bytes that rounds up
// to 2 slots, and at 1048576 bytes each on I/O the result is 2097152.
int64_t AudioBufferBytes(int seconds, int rate, uint64_t frameBytes, uint64_t frameBytesIO) {
    if (seconds <= 0 || rate <= 0 || frameBytes == 0) return 0;
    uint64_t bytes = uint64_t(seconds) * uint64_t(rate) * 4u;
    uint64_t slots = (bytes + frameBytes - 1) / frameBytes;
    // Dividing the limit avoids forming a product that could overflow. With slots of 1048576
    // bytes, 2047 slots pass and 2048 return -1. The first test keeps a zero frameBytesIO out of
    // the division.
    if (frameBytesIO && slots > uint64_t(INT_MAX) / frameBytesIO) return -1;
    return int64_t(slots * frameBytesIO);
}

void AudioInit_0() {
    AudioPlayTimecodeMode = AudioRecordTimecodeMode = GetDefaultFCM();
    NumericTcLink(AudioPlayTimecode, &AudioPlayTimecodeMode);
    NumericTcLink(AudioRecordTimecode, &AudioRecordTimecodeMode);
    if (AudioDevice == AUDIO_DEVICE_NONE) {
        // Drops any seconds the configuration line gave together with "None".
        AudioBufferSeconds = 0;
        AudioState.AudioNumSamples = 0;
        AudioEnable = 0;
    } else if (LocalDevice()) {
        LocalInit();
    } else if (AudioDevice == AUDIO_DEVICE_ZOZUV) {
        GetAudioParams();
        AudioMenu = 1;
        StartParams(0);
        zozuvInit_0();
    }
    // The frames field of both timecodes counts to the standard's last frame.
    if (VideoStandard == VIDEO_STANDARD_PAL || VideoStandard == VIDEO_STANDARD_NTSC)
        AudioPlayTimecode[3].maximum = AudioRecordTimecode[3].maximum =
            VideoStandard == VIDEO_STANDARD_PAL ? 24 : 29;
}

void AudioInit_1() {
    if (AudioDevice == AUDIO_DEVICE_ZOZUV) zozuvInit_1();
}

// Only the server branch raises AudioEnable here; for the local card this stage leaves it
// unchanged.
void AudioInit_2() {
    if (LocalDevice()) {
        initAudioRefMap(nullptr);
    } else if (AudioDevice == AUDIO_DEVICE_ZOZUV) {
        zozuvInit_2();
        AudioEnable = 1;
    }
}

// The order matters: the queue drains while the port is open, and the buffer is freed only after
// the port has closed. A negative ALwaitfillpoint ends the wait, so a failing port cannot hold up
// shutdown. Failures to free or close are printed and the rest still runs.
void AudioUnInit() {
    if (LocalDevice()) {
        // What is queued plays out before the port closes.
        if (AudioState.outputPort)
            while (ALgetfilled(AudioState.outputPort) > 0)
                if (ALwaitfillpoint(AudioState.outputPort, 100) < 0) break;
        if (AudioState.audioConfig && ALfreeconfig(AudioState.audioConfig) == -1)
            std::printf("AUDIO      : ALfreeconfig error! \n");
        AudioState.audioConfig = nullptr;
        if (AudioState.outputPort && ALcloseport(AudioState.outputPort) == -1)
            std::printf("AUDIO       : ALcloseport error! \n");
        AudioState.outputPort = nullptr;
        if (!InitialParamsBuffer.empty()) SetAudioParams();
        InitialParamsBuffer.clear();
        FreeBuffer();
        if (AudioTask) MpFreeTaskHandle(AudioTask);
        // Cleared so that a later LocalInit allocates a new handle instead of reusing the freed
        // one.
        AudioTask = nullptr;
        unInitAudioRefMap();
    } else if (AudioDevice == AUDIO_DEVICE_ZOZUV) {
        zozuvUnInit();
        InitialParamsBuffer.clear();
    }
}

void GetAudioParams() {
    if (!LocalDevice()) return;
    // A null buffer of length 0 asks only for the length needed. Zero or a negative answer leaves
    // the table empty, and SetAudioParams then does nothing.
    long n = ALqueryparams(AL_DEFAULT_DEVICE, nullptr, 0);
    InitialParamsBuffer.assign(n > 0 ? size_t(n) : 0, 0);
    if (InitialParamsBuffer.empty()) return;
    // Both calls work on the same array, the query first, since ALgetparams is handed what the
    // query wrote.
    ALqueryparams(AL_DEFAULT_DEVICE, InitialParamsBuffer.data(), n);
    ALgetparams(AL_DEFAULT_DEVICE, InitialParamsBuffer.data(), n);
}

void SetAudioParams() {
    if (!LocalDevice() || InitialParamsBuffer.empty()) return;
    ALsetparams(AL_DEFAULT_DEVICE, InitialParamsBuffer.data(), long(InitialParamsBuffer.size()));
}

void AudioErrorHandler(long code, const char* format, va_list args) {
    (void)code;
    // This uses up args, which must not be read again afterwards.
    std::vfprintf(stderr, format, args);
    std::fputc('\n', stderr);
    auto handle = [](const char* name, const void* p) {
        std::fprintf(stderr, "%s = %p = %d\n", name, p, int(reinterpret_cast<intptr_t>(p)));
    };
    handle("outputPort", AudioState.outputPort);
    handle("audioConfig", AudioState.audioConfig);
    const AudioParams& p = audioParams;
    std::fprintf(stderr, "audioParams = {\n");
    // The values are held as long, so the one double has only a placeholder row that keeps its
    // place in the listing. The loop finds that row by its name and prints p.floatMax; renaming it
    // in one place alone would print 0.
    const struct {
        const char* name;
        long value;
    } fields[] = {{"channels", p.channels},
                  {"queueSize", p.queueSize},
                  {"sampFmt", p.sampFmt},
                  {"width", p.width},
                  {"floatMax", 0}, // the one double, printed as one
                  {"inputSource", p.inputSource},
                  {"leftInputAtten", p.leftInputAtten},
                  {"rightInputAtten", p.rightInputAtten},
                  {"inputRate", p.inputRate},
                  {"outputRate", p.outputRate},
                  {"leftSpeakerGain", p.leftSpeakerGain},
                  {"rightSpeakerGain", p.rightSpeakerGain},
                  {"monitorCtl", p.monitorCtl},
                  {"leftMonitorAtten", p.leftMonitorAtten},
                  {"rightMonitorAtten", p.rightMonitorAtten}};
    for (const auto& f : fields) {
        if (std::strcmp(f.name, "floatMax") == 0)
            std::fprintf(stderr, "\tdouble floatMax = %f;\n", p.floatMax);
        else
            std::fprintf(stderr, "\tlong %s = %ld;\n", f.name, f.value);
    }
    std::fprintf(stderr, "}\n");
}

// Nothing is freed here: AudioState is overwritten, pointers included, so a started device must go
// through AudioUnInit first. AudioTask is left alone, and LocalInit reuses it if it is still held.
void AudioResetForTests() {
    AudioDevice = AUDIO_DEVICE_NONE;
    AudioDefaultRate = 6;
    AudioRate = 5;
    AudioBufferSeconds = 0;
    AudioState = AudioBufferRecord{};
    AudioDirectory[0] = AudioArchiveDirectory[0] = AudioServerPath[0] = 0;
    Copy(AudioExtension, sizeof AudioExtension, "aiff");
    AudioEnable = AudioMenu = 0;
    audioParams = audioDefaultParams();
    InitialParamsBuffer.clear();
    ALresetparams();
    ALseterrorhandler(nullptr);
    AudioParamsResetForTests();
}
