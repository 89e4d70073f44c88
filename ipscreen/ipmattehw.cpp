// The matte composite on the graphics board (see ipmattehw.h).
#include "ipscreen/ipmattehw.h"

#include <GL/gl.h>

#include "display/kqgl.h"
#include "display/tiling.h"

namespace {

// The rewiring that sends the selected matte channel into alpha (0: alpha itself).
unsigned AlphaFrom(int channel) {
    switch (channel) {
    case 1:
        return 8; // red into alpha
    case 2:
        return 128; // green
    case 4:
        return 2048; // blue
    }
    return 0;
}

} // namespace

int IP_Matte_Buffer_Hardware(const void* front, const void* back, const void* matte, void* dest,
                             int format, int matteChannel, int invert, float opacity,
                             int darkenBack) {
    glPushAttrib(GL_SCISSOR_BIT | GL_COLOR_BUFFER_BIT | GL_PIXEL_MODE_BIT | GL_CURRENT_BIT);
    glDrawBuffer(GL_BACK);
    glReadBuffer(GL_BACK);
    void* f = const_cast<void*>(front);
    void* b = const_cast<void*>(back);
    for (int t = TileFirst(); t <= TileLast(); t++) {
        TileSetScrMask(t);
        // The matte into alpha; inverted by the logic operation every GL has for RGBA buffers
        // (the blend-equation extension the inversion once went through is not everywhere,
        // and without it the invert flag would be dropped).
        glColorMask(0, 0, 0, 1);
        glDisable(GL_BLEND);
        if (invert) {
            glLogicOp(GL_COPY_INVERTED);
            glEnable(GL_COLOR_LOGIC_OP);
        }
        if (matte) {
            const unsigned wires = AlphaFrom(matteChannel);
            if (wires) kqRewireChnls(wires);
            lrectwriteTile(const_cast<void*>(matte), t, format);
            if (wires) kqUnwireChnls();
        } else {
            lrectwriteTile(f, t, format);
        }
        glDisable(GL_COLOR_LOGIC_OP);
        // The back, darkened once more by the matte when asked, then the front over it.
        glColorMask(1, 1, 1, 0);
        lrectwriteTile(b, t, format);
        glBlendFunc(GL_DST_ALPHA, GL_ONE_MINUS_DST_ALPHA);
        glEnable(GL_BLEND);
        if (darkenBack) {
            glColor4f(0, 0, 0, 0);
            rectfTile(t);
        }
        lrectwriteTile(f, t, format);
        glDisable(GL_BLEND);
        if ((double)opacity != 1.0) {
            glColorMask(0, 0, 0, 1);
            glClearColor(0, 0, 0, opacity);
            glClear(GL_COLOR_BUFFER_BIT);
            glColorMask(1, 1, 1, 0);
            glBlendFunc(GL_ONE_MINUS_DST_ALPHA, GL_DST_ALPHA);
            glEnable(GL_BLEND);
            lrectwriteTile(b, t, format);
            glDisable(GL_BLEND);
        }
        glColorMask(1, 1, 1, 1);
        lrectreadTile(dest, t, format);
    }
    glPopAttrib();
    return 1;
}
