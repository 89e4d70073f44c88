// The compositing page's tracker button joined to the tracking engine: the page opens an engine
// of its own, runs it in track-only mode on its back clip through the stabilizer page, and takes
// the trackers' shift keys and reference positions back into its tracker channels.
#pragma once

// Fills the compositing page's tracker hooks with the tracking engine.
void CompStabJoin();
