// The audio module's configuration, device choice, buffer, start-up stages and shutdown.
//
// The configuration chooses once how clips get their sound: from the local card (the whole
// track of the current clip in one buffer, played through an output port of the local audio
// layer) or from the outside audio server (the track lives in the server's store and the program
// drives it by calls). Every audio operation branches on AudioDevice.
#pragma once

#include <cstdarg>
#include <cstdint>

#include "audio/audioport.h"
#include "clip/MoAudio.h"

// Values of AudioDevice, and their names in AudioDevices.
enum : int {
    AUDIO_DEVICE_NONE = 0,  // "None": no audio
    AUDIO_DEVICE_VIGRA = 1, // "Vigra": the local card
    AUDIO_DEVICE_SGI = 2,   // "Sgi": accepted in the configuration, stored as AUDIO_DEVICE_ASO
    AUDIO_DEVICE_ASO = 3,   // "Aso": the local card
    AUDIO_DEVICE_ZOZUV = 4, // "Zozuv": the outside audio server
    AUDIO_DEVICE_COUNT = 5,
};
constexpr int AUDIO_RATE_COUNT = 7;

extern const char* const AudioDevices[AUDIO_DEVICE_COUNT];
extern const char* const AudioRateString[AUDIO_RATE_COUNT]; // "8000HZ" .. "48000HZ"
extern const int AudioRateParam[AUDIO_RATE_COUNT];          // 8000 .. 48000

extern int AudioDevice; // 0 at load
inline bool AudioDeviceLocal() {
    return AudioDevice == AUDIO_DEVICE_VIGRA || AudioDevice == AUDIO_DEVICE_ASO;
}
inline bool AudioDeviceServer() {
    return AudioDevice == AUDIO_DEVICE_ZOZUV;
}
extern int AudioDefaultRate;   // configured rate index, 6 at load
extern int AudioRate;          // current rate index, 5 at load
extern int AudioBufferSeconds; // seconds the local buffer holds, 0 at load

// The local buffer and port, in this order.
struct AudioBufferRecord {
    int64_t AudioBufferSize = 0; // bytes: a whole number of framestore frame slots
    int64_t AudioNumSamples = 0; // samples of all channels held now
    int16_t* AudioBuffer = nullptr;
    ALconfig audioConfig = nullptr;
    ALport outputPort = nullptr;
    int SamplesPerFrame = 0; // samples of all channels a video frame
};
extern AudioBufferRecord AudioState;

extern char AudioDirectory[1024];
extern char AudioExtension[20];         // "aiff" at load
extern char AudioArchiveDirectory[256]; // where archive transfers put their temporary files
extern char AudioServerPath[256];       // the audio server program

extern int AudioEnable; // audio may play for the current clip
extern int AudioMenu;   // 1 once a device has started
extern AudioParams audioParams;

// The configuration handler (the CONFIG_AUDIO slot): non-zero when it claimed the line.
int AudioConfig(const char* line);

// The buffer in bytes for seconds at a rate with framestore frames of frameBytes (frameBytesIO
// I/O-rounded): ceil(seconds x rate x 4 / frameBytes) slots of frameBytesIO. Computed in 64
// bits; -1 when it does not fit an int.
int64_t AudioBufferBytes(int seconds, int rate, uint64_t frameBytes, uint64_t frameBytesIO);

void AudioInit_0();
void AudioInit_1();
void AudioInit_2();
void AudioUnInit();

// Save and restore the local layer's parameter table (local device only).
void GetAudioParams();
void SetAudioParams();
// The handler the local layer reports its errors to: the message, then the module's state.
void AudioErrorHandler(long code, const char* format, va_list args);

// Back to the values at load (tests run start-up more than once).
void AudioResetForTests();
