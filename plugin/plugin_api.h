/* The interface between zinth and an image-processing plug-in: what a plug-in written in C
 * includes, and the only header it needs. A plug-in is a shared object that exports the entry
 * points below by name, one data symbol per control (SprelPup3, SprelInt7, SprelFloat12,
 * SprelColor4, SprelBoolean5, SprelString9: the control's index 0 to 63 in decimal), and calls
 * back the host functions named sprel...; the host binds them when it opens the file.
 *
 * Every entry point that takes a SprelInfo gets it by value. Its layout is fixed (1128 bytes,
 * the offsets checked below), so a plug-in compiled once keeps working. */
#ifndef ZINTH_PLUGIN_API_H
#define ZINTH_PLUGIN_API_H

#include <stddef.h>

#ifdef __cplusplus
extern "C" {
#endif

/* Control kinds, as the host's control table keeps them. */
#define SPREL_OFF 0
#define SPREL_PUP 1
#define SPREL_INT 2
#define SPREL_FLOAT 3
#define SPREL_COLOR 4
#define SPREL_BOOL 5
#define SPREL_STRING 6

/* Flags of int, float and text controls. */
#define SPREL_FLAG_SCALE_WIDTH                                                                     \
    2 /* scaled with the frame width when a setup of another size loads */
#define SPREL_FLAG_SCALE_HEIGHT 4 /* scaled with the frame height */
#define SPREL_FLAG_STATIC 8       /* not animatable */
#define SPREL_FLAG_SHOW_ONLY 16   /* drawn, not pickable */

#define SPREL_MAX_CONTROLS 64
#define SPREL_TEXT_SIZE 200

typedef struct SprelInfo {
    char setupName[1024];      /*    0: the plug-in's path followed by ".setup" */
    int originX, originY;      /* 1024: window position of the image origin in the viewer */
    int maxClips;              /* 1032 */
    int clips;                 /* 1036: input clips */
    int pixelBytes;            /* 1040: bytes per pixel of a frame buffer */
    int frameBytes;            /* 1044: bytes per frame buffer */
    unsigned char interactive; /* 1048: 1 while the plug-in's page is open */
    unsigned char pad0[3];     /* 1049 */
    int frame;                 /* 1052: index (from 0) of the frame being worked on */
    int frames;                /* 1056: frames to process */
    int width, height;         /* 1060 */
    int depth;                 /* 1068: 25 at 8 bits per channel, 48 at 12 */
    void** buffers;            /* 1072: entry i holds the current frame of input clip i */
    unsigned char processors;  /* 1080 */
    unsigned char pageMode;    /* 1081: 0 set-up, 1 controls, 2 animation, 3 second controls */
    unsigned char pad1[46];    /* 1082 */
} SprelInfo;

/* A control's callback: final is 1 when the operator has finished the change, 0 while it goes
 * on. A non-null result is a frame buffer to show as the new result. */
typedef void* (*SprelCallback)(int final, SprelInfo info);

typedef struct SprelPupRecord {
    int value; /* index of the chosen entry */
    int count; /* number of entries */
    SprelCallback callback;
    const char* const* entries; /* count entry titles */
} SprelPupRecord;

typedef struct SprelIntRecord {
    int value, minimum, maximum;
    float increment;
    int flags;
    const char* title; /* a printf format taking the value as an int */
    SprelCallback callback;
} SprelIntRecord;

typedef struct SprelFloatRecord {
    float value, minimum, maximum;
    float increment;
    int flags;
    const char* title; /* a printf format taking the value as a double */
    SprelCallback callback;
} SprelFloatRecord;

typedef struct SprelColorRecord {
    unsigned color; /* red in bits 31-24, green 23-16, blue 15-8, a fourth component 7-0 */
    SprelCallback callback;
} SprelColorRecord;

typedef struct SprelBoolRecord {
    unsigned char value;
    unsigned char unused[3];
    const char* title;
    SprelCallback callback;
} SprelBoolRecord;

typedef struct SprelStringRecord {
    char text[SPREL_TEXT_SIZE];
    const char* title; /* a printf format taking the text as a string */
    int flags;
    SprelCallback callback;
} SprelStringRecord;

/* Entry points: the first five are required. */
int SprelInitialise(SprelInfo info); /* 0 refuses; 2 interactive; else processes without the page */
int SprelClips(void);
int SprelProcessStart(SprelInfo info); /* output frames now; 0 asks for the next input frame */
void* SprelProcess(SprelInfo info);    /* one output frame, on a 4-byte boundary, or null */
void SprelUnInitialise(SprelInfo info);
void* SprelInteract(SprelInfo info, int x, int y, float pressure, float imageX, float imageY,
                    float zoom); /* null nothing, (void*)-1 redraw, else the new result */
float SprelVersionInfo(void);    /* 0, 1 or 1.5 */
void SprelOverlay(SprelInfo info, float zoom);

/* Host functions. */
void sprelError(const char* text); /* does not return */
void sprelMessage(const char* text);
void sprelCursorBusy(void);
void sprelViewingCursor(int cursor);
void sprelControlUpdate(int index);
void sprelReprocess(void);
void sprelViewingDraw(void);
/* Runs function(a1 .. an) on every processor, n from 0 to 6 int arguments; each learns its
 * share of the frame's pixels with sprelMpInfo. */
void sprelMpFork(void (*function)(void), int n, ...);
void sprelMpInfo(int* offset, int* size);
void sprelGetFrame(int clip, int frame, void* buffer);
void sprelRGBtoYUV(int r, int g, int b, int* y, int* u, int* v);
void sprelYUVtoRGB(int y, int u, int v, int* r, int* g, int* b);
void sprelRGBtoHLS(int r, int g, int b, int* h, int* l, int* s);
void sprelHLStoRGB(int h, int l, int s, int* r, int* g, int* b);
void sprelFromYUV(void* source, void* destination);
void sprelToYUV(void* source, void* destination);
void sprelFromHLS(void* source, void* destination);
void sprelToHLS(void* source, void* destination);
void sprelMonochrome(void* source, void* destination);
void sprelNegative(void* source, void* destination);
void sprelComposite(void* front, void* back, void* matte, void* destination);
void sprelBlur(void* source, void* destination, int sizeX, int sizeY, int kind);
void sprelResizeBuffer(void* source, int sourceCode, void* destination, int destinationCode);
void sprelCopyBuffer(void* source, void* destination);
void sprelCopyChannel(void* source, int sourceChannel, int sourceCode, void* destination,
                      int destinationChannel, int destinationCode);
void sprelSaveSetup(const char* path);
void sprelLoadSetup(const char* path);
void sprelSetPermissions(const char* path);

#ifdef __cplusplus
}
#define SPREL_STATIC_ASSERT static_assert
#else
#define SPREL_STATIC_ASSERT _Static_assert
#endif

SPREL_STATIC_ASSERT(sizeof(SprelInfo) == 1128, "SprelInfo is 1128 bytes");
SPREL_STATIC_ASSERT(offsetof(SprelInfo, originX) == 1024, "origin x at 1024");
SPREL_STATIC_ASSERT(offsetof(SprelInfo, originY) == 1028, "origin y at 1028");
SPREL_STATIC_ASSERT(offsetof(SprelInfo, maxClips) == 1032, "clip limit at 1032");
SPREL_STATIC_ASSERT(offsetof(SprelInfo, clips) == 1036, "clip count at 1036");
SPREL_STATIC_ASSERT(offsetof(SprelInfo, pixelBytes) == 1040, "pixel bytes at 1040");
SPREL_STATIC_ASSERT(offsetof(SprelInfo, frameBytes) == 1044, "frame bytes at 1044");
SPREL_STATIC_ASSERT(offsetof(SprelInfo, interactive) == 1048, "interactive byte at 1048");
SPREL_STATIC_ASSERT(offsetof(SprelInfo, frame) == 1052, "frame index at 1052");
SPREL_STATIC_ASSERT(offsetof(SprelInfo, frames) == 1056, "frame count at 1056");
SPREL_STATIC_ASSERT(offsetof(SprelInfo, width) == 1060, "width at 1060");
SPREL_STATIC_ASSERT(offsetof(SprelInfo, height) == 1064, "height at 1064");
SPREL_STATIC_ASSERT(offsetof(SprelInfo, depth) == 1068, "depth code at 1068");
SPREL_STATIC_ASSERT(offsetof(SprelInfo, buffers) == 1072 && sizeof(void**) == 8,
                    "frame-buffer array at 1072, 8 bytes");
SPREL_STATIC_ASSERT(offsetof(SprelInfo, processors) == 1080, "processors at 1080");
SPREL_STATIC_ASSERT(offsetof(SprelInfo, pageMode) == 1081, "page mode at 1081");
SPREL_STATIC_ASSERT(offsetof(SprelStringRecord, title) == 200,
                    "text control title after 200 bytes");

#endif
