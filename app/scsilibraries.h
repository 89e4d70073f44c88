// The client libraries under the SCSI module's data-tape and motion-JPEG drivers: the SCSI
// data-tape library (devices/tapescsi.h) and the motion-JPEG recorder's client
// (devices/mjrec.h), put into the video module's ScsiLibraryHooks.
#pragma once

// Fills ScsiLibraryHooks. The motion-JPEG handle is opened on first use, on the library's
// default device (SCSIVIDEO_CMD), as the recorder's controller opens it; a handle that cannot
// be opened leaves the recorder refused at its open as not available.
void ScsiLibrariesInstallHooks();
// Closes the motion-JPEG handle, if one was opened (the next use opens it again).
void ScsiLibrariesCloseRecorder();
