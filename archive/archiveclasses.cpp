// Registrations of the archive layer's persistent classes and of the segment ordering, all in
// one unit that archiveRegisterClasses() pulls into every program using the layer.
#include "archive/archiveclasses.h"

#include "archive/archiveformat.h"
#include "archive/archiveseg.h"
#include "archive/devicedata.h"

// Ties each persistent class's numeric id to its name, its creator and its reader, so that a
// stream can rebuild an object from the id it finds. The objects are static and register
// themselves in their constructors, during program start-up. The ids are stored in archives, so a
// changed number makes existing archives unreadable.
PoClass ArchiveHeader::ignitor(CM_CLASS_ARCHIVE_HEADER, "ArchiveHeader", createArchiveHeader,
                               readArchiveHeader, CM_CLASS_ARCHIVE_HEADER);
PoClass ArchiveTOC::ignitor(CM_CLASS_ARCHIVE_TOC, "ArchiveTOC", createArchiveTOC, readArchiveTOC,
                            CM_CLASS_ARCHIVE_TOC);
PoClass ArchiveBAT::ignitor(CM_CLASS_ARCHIVE_BAT, "ArchiveBAT", createArchiveBAT, readArchiveBAT,
                            CM_CLASS_ARCHIVE_BAT);
PoClass ArchiveSeg::ignitor(CM_CLASS_ARCHIVE_SEG, "ArchiveSeg", createArchiveSeg, readArchiveSeg,
                            CM_CLASS_ARCHIVE_SEG);
// The segment index of ArchiveTOC names its ordering by this code instead of a pointer. The cast
// only stores the function under a general type; it has to be cast back to its real type before it
// is called.
PoFunction ArchiveSeg::compareIdFunction(CM_FUNCTION_SEG_COMPARE_ID, "ArchiveSeg::compareId",
                                         reinterpret_cast<PoAnyFunction>(ArchiveSeg::compareId));
PoClass VideoArchiveSeg::ignitor(CM_CLASS_VIDEO_ARCHIVE_SEG, "VideoArchiveSeg",
                                 createVideoArchiveSeg, readVideoArchiveSeg,
                                 CM_CLASS_VIDEO_ARCHIVE_SEG);
PoClass AudioArchiveSeg::ignitor(CM_CLASS_AUDIO_ARCHIVE_SEG, "AudioArchiveSeg",
                                 createAudioArchiveSeg, readAudioArchiveSeg,
                                 CM_CLASS_AUDIO_ARCHIVE_SEG);
PoClass DeviceData::ignitor(CM_CLASS_DEVICE_DATA, "DeviceData", createDeviceData, readDeviceData,
                            CM_CLASS_DEVICE_DATA);
PoClass DeviceDataSlate::ignitor(CM_CLASS_DEVICE_DATA_SLATE, "DeviceDataSlate",
                                 createDeviceDataSlate, readDeviceDataSlate,
                                 CM_CLASS_DEVICE_DATA_SLATE);
PoClass DeviceDataVideo::ignitor(CM_CLASS_DEVICE_DATA_VIDEO, "DeviceDataVideo",
                                 createDeviceDataVideo, readDeviceDataVideo,
                                 CM_CLASS_DEVICE_DATA_VIDEO);
PoClass DeviceDataAudio::ignitor(CM_CLASS_DEVICE_DATA_AUDIO, "DeviceDataAudio",
                                 createDeviceDataAudio, readDeviceDataAudio,
                                 CM_CLASS_DEVICE_DATA_AUDIO);

// Referring to this function makes the linker take this unit, and with it the static registrations
// above, even from a static library. Archive::format and Archive::open call it before touching any
// persistent object.
void archiveRegisterClasses() {
    poRegisterLibraryClasses();
}
