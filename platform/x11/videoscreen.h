// The software video board's screens on X: a screen drain draws its frames into an X window
// (normally a child window over the program's video area) and a screen source reads the
// program's window. The board runs them from its own threads, so they speak over an X
// connection of their own, one call at a time.
#pragma once

namespace x11shim {

// Opens the connection to displayName (null: $DISPLAY) and hands the board its screen side;
// programWindow is the window a screen source reads when its node names none. False (the
// board's screens stay dark) when the display cannot be opened.
bool VideoScreenAttach(const char* displayName, unsigned long programWindow);
void VideoScreenDetach();

} // namespace x11shim
