// The local audio layer: port configurations, ports opened for writing or reading, and the
// device's parameter table, over ALSA's default PCM (which the operator chooses with ALSA's own
// configuration, and tests with a private ALSA_CONFIG_PATH).
//
// Counts are in samples of all channels (a stereo pair is 2), as the rest of the audio module
// counts them. The layer applies the table's gains and attenuations to the samples itself,
// saturating, so no system mixer is touched and the table is all there is to save and restore.
// A port's queue is held to three chunks of one video frame whatever the configuration asks, so
// the sound never runs far ahead of the picture; ALgetqueuesize on the port tells the real size.
#pragma once

#include <cstdarg>
#include <cstdint>

// The device the parameters live on: the layer has one.
constexpr long AL_DEFAULT_DEVICE = 1;

// Parameter numbers of the table.
enum : long {
    AL_INPUT_SOURCE = 0, // 0 line, 1 microphone, 2 digital
    AL_LEFT_INPUT_ATTEN = 1,
    AL_RIGHT_INPUT_ATTEN = 2, // 0 (none) to 255
    AL_INPUT_RATE = 3,
    AL_OUTPUT_RATE = 4, // Hz, what the PCM accepted
    AL_LEFT_SPEAKER_GAIN = 5,
    AL_RIGHT_SPEAKER_GAIN = 6, // 0 to 255 (unchanged)
    AL_MONITOR_CTL = 12,       // 0 off, 1 on
    AL_LEFT_MONITOR_ATTEN = 13,
    AL_RIGHT_MONITOR_ATTEN = 14,
    AL_DIGITAL_INPUT_RATE = 20,
};
constexpr long AL_RATE_FOLLOWS_DIGITAL = -2; // input or output rate that follows the digital input
constexpr long AL_RATE_FOLLOWS_INPUT = -1;   // output rate that follows the input rate
constexpr long AL_SAMPFMT_TWOSCOMP = 1;

struct ALconfigRecord {
    long channels = 2;
    long width = 2; // bytes a sample; the layer carries 16-bit samples
    long queueSize = 100000;
    long sampFmt = AL_SAMPFMT_TWOSCOMP;
    double floatMax = 1.0;
};
using ALconfig = ALconfigRecord*;
struct ALportRecord;
using ALport = ALportRecord*;

ALconfig ALnewconfig();
int ALfreeconfig(ALconfig config); // 0, -1 for a null configuration
int ALsetchannels(ALconfig config, long channels);
int ALsetqueuesize(ALconfig config, long size);
int ALsetwidth(ALconfig config, long width);
long ALgetchannels(ALconfig config);
long ALgetqueuesize(ALconfig config);
long ALgetsampfmt(ALconfig config);
long ALgetwidth(ALconfig config);
double ALgetfloatmax(ALconfig config);

// Opens the default PCM, mode "w" to play or "r" to capture, at the table's rate for that
// direction; null (and the error handler told) when it cannot be opened.
ALport ALopenport(const char* name, const char* mode, ALconfig config);
// Plays out what is queued, then closes. 0, -1 for a null port.
int ALcloseport(ALport port);
// Blocks until every sample is queued (writing) or has come (reading); 0, -1 on failure.
int ALwritesamps(ALport port, const void* samples, long count);
// ALwritesamps of a chunk read forward or, reversed, by pairs from its end (each pair kept left,
// right), with the largest magnitude of its left and right samples (before the levels) in
// peaks[0] and peaks[1] when peaks is not null: the play task's order and meters taken in the
// same pass as the port's levels (audiochunk.h).
int ALwritechunk(ALport port, const int16_t* samples, long count, bool reversed, int* peaks);
int ALreadsamps(ALport port, void* samples, long count);
long ALgetfilled(ALport port);   // samples queued to play, or come and not yet read
long ALgetfillable(ALport port); // room to write, or room before the capture queue is full
long ALgetqueuesize(ALport port);
// An input port's backlog thrown away, what the device holds beyond the port's queue included
// (a sound server keeps reading into its own buffer while nobody reads the port): what comes
// next is what is heard from now on. 0, -1 for a null or output port or on failure.
int ALdiscardinput(ALport port);
// The fill point: ALgetfd's descriptor turns readable when that many samples may be written
// (or have come); ALwaitfillpoint sleeps in poll until then or the timeout (ms, -1 forever)
// and answers 1 when the point was reached, 0 on timeout, -1 on failure.
int ALsetfillpoint(ALport port, long count);
int ALgetfd(ALport port);
int ALwaitfillpoint(ALport port, int timeoutMs);
// Samples (of all channels) between what the port is handed and what is heard, or -1.
long ALgetlatency(ALport port);
// When the sample written next would be heard: the monotonic clock's time of the port's status
// (its time stamp) plus the delay it reports, in nanoseconds; -1 for a reading port or none.
int64_t ALgetheardtime(ALport port);
// Underruns (writing) or overruns (reading) the port recovered from.
long ALgetxruns(ALport port);
// The channels and the rate the port was set up with (-1 for a null port).
long ALgetportchannels(ALport port);
long ALgetportrate(ALport port);
// Scales count samples by gains of 0 to 255 per channel (left, right), as a port applies its
// levels; 255 leaves them as they are.
void ALscalesamps(int16_t* samples, long count, long channels, long left, long right);

// The parameter table: buffers of (parameter, value) pairs of longs, len counting longs.
// ALqueryparams with a null buffer answers the length of the whole table, else fills its
// parameter numbers. Unknown devices answer -1.
long ALqueryparams(long device, long* pvbuf, long len);
int ALgetparams(long device, long* pvbuf, long len);
int ALsetparams(long device, const long* pvbuf, long len);
long ALgetdefault(long device, long param);
// Back to the table's defaults (tests and shutdown's restore use ALsetparams instead).
void ALresetparams();

// The handler told of the layer's and ALSA's errors; null restores the default (standard error).
using ALerrfunc = void (*)(long code, const char* format, va_list args);
ALerrfunc ALseterrorhandler(ALerrfunc handler);

// ALSA reads its configuration once; a test that names another ALSA_CONFIG_PATH calls this.
void ALreloadconfig();
