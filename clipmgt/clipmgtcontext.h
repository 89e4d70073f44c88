// The clip-management contexts: one per archive the page works with (the chosen device, the
// partition's current clip library, the saved desktop). A context knows which device to open
// and where, opens it on demand with its archive manager and list display, and closes them
// again. Clip-library and desktop files are closed after every operation; tapes and files stay
// open between operations.
#pragma once

#include "clipmgt/archivemanager.h"

class ArchivingDevice;
class DisplayManager;

enum ClipMgtDeviceKind {
    CLIPMGT_DEVICE_FILE = 0,
    CLIPMGT_DEVICE_VTR = 1,
    CLIPMGT_DEVICE_TAPE = 2,
    CLIPMGT_DEVICE_REPOSITORY = 3,
    CLIPMGT_DEVICE_LIBRARY = 4,
    CLIPMGT_DEVICE_DESKTOP = 5,
};

struct ClipMgtContext {
    ArchiveManager* manager = nullptr;     // owned
    DisplayManager* listDisplay = nullptr; // one reference
    ArchiveManager::MessageFunction message = nullptr;
    ArchivingDevice* device = nullptr; // owned
    int deviceKind = CLIPMGT_DEVICE_FILE;
    int ready = 0;
    // The device's path for the current kind (may be null); create and size as checkDevice got.
    const char* (*getPath)(ClipMgtContext& context, int create, int size) = nullptr;
    // Runs after opening created a clip-library or desktop file (to format it).
    void (*onNewFile)(ClipMgtContext& context) = nullptr;
    // The video tape in the VTR could not be read as an archive (blank, or not one): reading it
    // again at every drawing or press of the page would take a catalogue read each time, so the
    // page shows it empty until the device is reset (Format, Close, another device).
    int unreadable = 0;
};

// Opens the device and makes the manager; 0, or error 710 "CANNOT OPEN %s." (no return).
int checkDevice(ClipMgtContext& context, int create, int size);
// The device open and its catalogue loaded: 0; a failure raises error 710 with the manager's
// text.
int checkCatalog(ClipMgtContext& context);
// The catalogue's list display exists (0); its mode is copied into displayMode when it differs.
int checkDisplay(ClipMgtContext& context, int& displayMode);
// Writes the catalogue back and closes manager, display and device; a catalogue that could not
// be written is reported through the context's message function.
void resetDevice(ClipMgtContext& context);
// resetDevice for clip-library and desktop files only.
void resetFastDevice(ClipMgtContext& context);
// Writes the catalogue back (a failure reported as resetDevice does) and drops the manager;
// display and device stay.
void resetArchive(ClipMgtContext& context);
// Formats the clip-library or desktop file that opening the context just made (its onNewFile);
// when that fails the device is closed, the file deleted and the failure raised as error 710.
void formatNewFile(ClipMgtContext& context, const char* name, const char* description,
                   const char* comment);
