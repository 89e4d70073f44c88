// Pen tablet and mouse input: the pointer sample every page reads, pressure normalisation and
// correction, the Shift axis lock, the evenly spaced pen flow for painting, and the tablet's
// set-up, drivers and modes.
#pragma once

#include <cstdint>

struct NumericRecord; // numeric menu record: value, lower, upper, step

// The pointer sample.
extern short PointerX, PointerY, PointerDeltaX, PointerDeltaY, PointerPressure;
extern float FloatPointerX, FloatPointerY, FloatPointerDeltaX, FloatPointerDeltaY;
extern float FloatPointerPressure;
extern int PointerPressureOn;
extern int PointerSample;
extern short PointerDirection;

// Reading state.
extern float PointerMaxPressure;
extern float PointerThresholdNormalized;
extern float DeviceMaxPressure;
extern float DevicePressureEpsilon;
extern int PointerSuppressedActive;
extern int PointerPressureCorrection;
extern uint16_t PressureCorrectionLUT[256];

// Menu numerics: value, lower bound, upper bound, step. Their menu items are integer items,
// which read and edit the value as a 32-bit int.
struct PointerNumeric {
    int32_t value;
    int32_t lower, upper; // an integer item's range is integers, as the numeric editor reads it
    float step;
};
static_assert(sizeof(PointerNumeric) == 16, "the numeric record of an integer menu item");
extern PointerNumeric PointerRateNumeric;
extern PointerNumeric PointerThresholdNumeric;

// Device state.
extern int PointerDevice; // -1 tablet wanted or open, 0 mouse
extern int WacomDriver;
extern int TabletType;
extern short PointerStatus;
extern char tabletName[40];
extern int TabletSize[2];
extern float TabletFactor[2];

// Time given to the tablet to settle after opening and closing (microseconds).
extern long PointerSettleMicroseconds;

// Flow settings.
extern float PointerFlowStep;
extern int PointerSpacing;

// Sampling.
int PointerRead();
// PointerRead for a loop that follows a press while the pen stays down (a drag, a scrub): the
// position follows the pen while the press lasts; once it has lifted the read is 0, even when
// the pen is down again by then, and that new press stays queued for the next PointerRead, which
// reports it where it happened. (PointerRead takes a press made since at once, so a loop reading
// it would take a release and a new press that both came between two of its reads for one
// press moved there.)
int PointerReadHeld();
// How many presses the reads have reported so far: it grows by one the moment a read first
// reports a new press, whichever read that is (the mouse's presses from their button events,
// the pen's touches of the tablet, a press handed back by PointerReProcess). A read that finds
// the pen down with the count unchanged since an earlier read found it down reports the same
// press, held on.
unsigned PointerPressSerial();
int PointerGet(int* x, int* y, int* pressure);
int PointerReadPressure();
int PointerMouseRead();
int PointerGetUserInterrupt();
int PointerWaitOff();
int PointerWaitOn();
void PointerWaitTime(long microseconds);
void PointerReProcess(int x, int y);
void PointerSetXY(int x, int y);
void PointerSetPressureCorrection(int on);
int PointerGetPressureCorrection();
int getPointerDirectionLock(int lock, float dx, float dy);
void getPointerDeltaXY(short* dx, short* dy, int* lock);
void getFloatPointerDeltaXY(float* dx, float* dy, int* lock);
int PointerQueryTablet(short sample[3]);
void PointerFlushMotionEvents();
void PointerCompressMotion();
// The threshold in device units from PointerThresholdNumeric (and the driver's threshold).
void PointerThresholdUpdate();
// Builds PressureCorrectionLUT for a tablet type (0 identity, 1 and 2 the correction curves).
void PointerBuildCorrectionTable(int type);
// The current direction lock (0 none, 1 horizontal, 2 vertical).
int PointerDirectionLock();

// Evenly spaced flow.
int PointerFlow();
void PointerSetRate(float step);
void PointerFlowSetSpacing(int flag);
int PointerFlowGetSpacing();
int PointerReadMotionEvent(short sample[3], int first);
// Marks that the next PointerFlow restarts from the newest sample (every PointerRead does).
void PointerFlowRestart();
// Forgets a walk in progress and the repeat guard: a newly opened device starts afresh.
void PointerFlowReset();

// Device set-up and modes.
struct FlexCommand;
extern const FlexCommand PointerConfigCommands[];
int PointerConfig(const char* line);
// The "TabletDriver" keyword's parameters (directory, driver name, device name).
void PointerTabletDriver(const char* directory, const char* driver, const char* device);
void PointerInit();
void PointerUnInit();
void PointerReInit(int device);
void PointerStream();
void PointerSwitchStream();
void PointerSuppressed();
void PointerStart();
void PointerStop();
void PointerRateNC();
int* PointerDeviceConfig();
int OpenDisplayForDevice();
void PointerInitEvents();
void PointerInitTrans();
// Device control and query on the open tablet (skipped when none is open).
void PointerControl(const char* name, const char* value);
int PointerQuery(const char* name, unsigned char reply[24]);
// True while a tablet is open.
int PointerTabletOpen();
// The configured driver name ("" when "TabletDriver" was not given).
const char* PointerDriverName();
// The registration command prepared by "TabletDriver" (empty when unavailable).
const char* const* PointerRegistrationCommand();

// Input-extension utilities.
int IEUCheckExtension(void* display, const char* name);
int IEUFindDeviceIDByName(void* display, const char* name);
