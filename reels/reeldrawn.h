// The reels' part of the list of what the page offers to a press (menu/menudrawn.h): each reel
// the page shows, with the place a press picks each clip picture in view, and every clip of the
// 20 reels with its name and frames, so that a walker outside picks clips where they are and
// checks their names and frames.
#pragma once

#include <string>

// Appends the lines: "reel R x y w h horizontal scroll", "picture R clip frame x y w h" (x, y:
// where a press picks it), "clip R index frames locked name" and "frames R index n n n ..."
// (the framestore frames of its entries). Reels and clips count from 0.
void ReelDrawnList(std::string* out);
