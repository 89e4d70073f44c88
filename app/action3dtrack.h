// The 3D compositing page's tracker button joined to the tracking engine: the page's engines
// opened through it, its track-only and stabilise runs shown on the stabilizer page, and the
// trackers' state, references and shifts read back for the page's transfers.
#pragma once

// Fills the 3D page's tracking hooks with the tracking engine.
void Action3DTrackJoin();
