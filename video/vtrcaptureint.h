// What capture and print share inside the video module.
#pragma once

// The start and stop modes asked for are not offered (the channel-depth error 8 says something
// else entirely).
constexpr int VTR_ERROR_MODES = 224;

// Stops the print's frame feed (the playback read-ahead) if it runs.
void VtrPrintStopFeed();
