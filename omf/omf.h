// The OMF file calls the interchange page relies on, over a small container of our own (see
// FORMAT.md): create, modify, open and close a file; add a media object with its description;
// code JPEG samples in software with given tables; write, count, position and read samples; the
// last error's code and text. Files written here are read back here; other programs' OMF
// readers do not read them. Each sample of a JPEG media is stored as one complete JPEG
// interchange stream per field (tables included), so any outside decoder reads it.
#pragma once

#include <cstddef>
#include <cstdint>

struct OmfFile;
using omfHdl_t = OmfFile*;
using omfMediaRef_t = int32_t; // index of the media object in its file, from 1

constexpr int OMF_KIND_AUDIO = 1;
constexpr int OMF_KIND_VIDEO = 2;

// The largest width or height a video media may declare, and the largest name kept.
constexpr int OMF_MAX_SIZE = 16384;
constexpr int OMF_NAME_SIZE = 1024; // the name buffer the reading side hands in holds this much

// Sample layouts: full frames, one field per sample, two fields per sample.
constexpr int OMF_LAYOUT_FRAME = 1;
constexpr int OMF_LAYOUT_ONE_FIELD = 2;
constexpr int OMF_LAYOUT_TWO_FIELDS = 3;

struct OMFMediaDescriptor {
    int kind = 0;     // 1 when writing
    int layout = 0;   // OMF_LAYOUT_*
    short width = 0;  // pixels per line
    short height = 0; // lines per frame (layout 1) or per field (layouts 2 and 3)
    double rate = 0;  // frames per second
    short bitsPerPixel = 0;
    int compression = 0;  // 1 JPEG, 0 none
    int avrCode = 0;      // a fixed-resolution code, 0 for none
    char* name = nullptr; // written: the media name; read: receives it (OMF_NAME_SIZE bytes)
    char* filePath = nullptr;
};

// Error codes of the calls (omfGetErrorCode); 0 is no error.
enum OmfError {
    OMF_OK = 0,
    OMF_ERR_OPEN = 1,     // the file cannot be opened or created (errno kept)
    OMF_ERR_NOT_OMF = 2,  // not a file of this container
    OMF_ERR_DAMAGED = 3,  // a header, descriptor or index that does not hold together
    OMF_ERR_IO = 4,       // a read or write failed or came short (errno kept)
    OMF_ERR_NO_MEDIA = 5, // no current media object
    OMF_ERR_SAMPLE = 6,   // a sample number outside the media
    OMF_ERR_SIZE = 7,     // a sample of the wrong size, or a buffer too small for it
    OMF_ERR_JPEG = 8,     // a JPEG stream that cannot be coded or decoded
    OMF_ERR_ARGUMENT = 9, // a call that does not fit the file's mode or an impossible value
};

// The error state: the last error's code, and the container layer's own number and flag that a
// create starts from cleared.
extern int OMErrorCode;
extern int OMBentoErrorNumber;
extern int OMBentoErrorRaised;

omfHdl_t omfCreateFile(const char* path);
omfHdl_t omfModifyFile(const char* path);
omfHdl_t omfOpenFile(const char* path);
// Finishes the file (a written file gets its directory, is synced, then its header points at
// it) and releases the handle. Returns 0 or an error code.
int omfCloseFile(omfHdl_t file);

int omfSetMediaDesc(omfMediaRef_t* media, omfHdl_t file, int kind, OMFMediaDescriptor* desc,
                    void* reserved);
int omfSoftwareCodec(omfHdl_t file, int on);
// component 0 luminance, 1 chrominance; quantisation in zig-zag order; the Huffman tables as 16
// code-length counts followed by the symbols.
int omfSetJPEGComprTables(omfHdl_t file, int component, const uint8_t* quant, const uint8_t* ac,
                          const uint8_t* dc, int quantSize, int acSize, int dcSize);
int omfWriteSamples(omfHdl_t file, int count, const void* data, long size);

int omfGetNumMediaObjects(omfHdl_t file);
int omfGetNthMediaDesc(omfHdl_t file, int n, int* kind, OMFMediaDescriptor* desc,
                       omfMediaRef_t* media);
int omfGetNumSamples(omfHdl_t file);
int omfSetFrameNumber(omfHdl_t file, int sample);
int omfReadSamples(omfHdl_t file, int count, void* buffer, long bufferSize, long* bytesRead);

int omfGetErrorCode();
const char* omfGetErrorString(int code);

// For tests and tools: where sample n (from 1) of the current media is stored, as stream
// `field` (0 or 1) of it: offset and size in the file. Returns 0 when there is no such stream.
int omfGetSampleStream(omfHdl_t file, int sample, int field, uint64_t* offset, uint32_t* size);
