// Class ids and function codes of the archive layer's persistent classes, and the call that
// makes sure their registrations (one unit, archiveclasses.cpp) are part of the program.
#pragma once

enum : int {
    CM_CLASS_ARCHIVE_HEADER = 200,
    CM_CLASS_ARCHIVE_TOC = 201,
    CM_CLASS_ARCHIVE_BAT = 202,
    CM_CLASS_ARCHIVE_SEG = 210,
    CM_CLASS_VIDEO_ARCHIVE_SEG = 211,
    CM_CLASS_AUDIO_ARCHIVE_SEG = 213,
    CM_CLASS_DEVICE_DATA = 250,
    CM_CLASS_DEVICE_DATA_SLATE = 251,
    CM_CLASS_DEVICE_DATA_VIDEO = 253,
    CM_CLASS_DEVICE_DATA_AUDIO = 254,
};

// Function code of ArchiveSeg::compareId.
enum : int { CM_FUNCTION_SEG_COMPARE_ID = 200 };

void archiveRegisterClasses();
