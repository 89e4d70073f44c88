// The audio page's file items: AIFF files of the audio directory loaded as the page's new track
// (8- and 24-bit samples turned into 16 bits, a file longer than the buffer cut to what it
// holds) and the held track saved as a 16-bit AIFF file with the front frame's proxy picture.
#pragma once

// Handlers of the Load and Save items (a name from the file browser or typed).
void AudioLoad(const char* name);
void AudioSave(const char* name);
// The Save item's action: the library's scan of the directory.
void AudioLibraryFileInit();
// Edit handlers of the extension and label text items.
void AudioExtensionEdit(const char* text);
void AudioLabelEdit(const char* text);
