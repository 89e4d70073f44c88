// The sampling box of the colour pages: a Control-drag rubber band over the viewer, drawn and
// edited by the keyer's lasso library, reached through this table that start-up fills (the
// colour module lies below the keyer). Empty, the box is not available.
#pragma once

struct ColourLassoHookTable {
    void* (*allocate)(int kind); // a new lasso (0 box, 1 polygon), or null
    void (*set)(void* lasso);    // makes it the current lasso
    void (*setActive)(int on);   // shows the current lasso
    int (*handle)(void* lasso);  // the pen on the viewer: 1 when a shape was made or edited
    int (*getBox)(float box[4]); // the current box x1, y1, x2, y2 in image pixels; 0 none
    void (*clear)();             // clears the overlay over the viewer
};
extern ColourLassoHookTable ColourLassoHooks;

// Runs the sampling box on a press over the viewer: 1 with the box ordered in image pixels, 0
// when nothing was drawn; without the hooks the message line says the box is not available.
int ColourLassoSampleBox(float box[4]);
