// Slate text: each line drawn white on black in the back buffer, read back as a coverage mask
// and laid over the picture.
#include "fonts/fontslate.h"

#include "fonts/fontlist.h"
#include "fonts/gfdraw.h"
#include "fonts/gfont.h"

#include <GL/gl.h>

#include <algorithm>
#include <vector>

// Each non-empty line goes through GFontDrawStr into one strip at the viewport's lower-left
// corner, and its red channel then weights a blend towards white in the picture. The strip is
// reused, so a line has to be read back before the next clear. The current font, the style and the
// GL matrices are set aside first and put back at the end.
void FontSlateText(uint8_t* picture, int width, int height, const char* const lines[3]) {
    if (!picture || !recordFont || !lines || width <= 0 || height <= 0) return;
    GLint viewport[4] = {0, 0, 0, 0};
    glGetIntegerv(GL_VIEWPORT, viewport);
    const int w = std::min(width, static_cast<int>(viewport[2]));
    const int lineHeight = std::max(8, height / 12);
    // A viewport query that writes nothing leaves zeros, so w is 0 and the function stops here.
    if (w <= 0 || viewport[3] < lineHeight) return;
    const size_t stride = (static_cast<size_t>(width) * 3 + 3) & ~static_cast<size_t>(3);

    GFont* kept = GFontCopyCur();
    const int style = GFontGetStyle();
    GFont* font = GFontCopy(recordFont);
    if (!font) {
        GFontFree(kept);
        return;
    }
    GFontSetSize(font, 0.7f * static_cast<float>(lineHeight), 0);
    GFontSetCur(font);
    // GFontDrawStr reads this shared style; 0 gives filled glyphs without an underline.
    GFontSetStyle(0);
    glPushAttrib(GL_ALL_ATTRIB_BITS);
    glMatrixMode(GL_PROJECTION);
    glPushMatrix();
    glLoadIdentity();
    glOrtho(0, viewport[2], 0, viewport[3], -1, 1);
    glMatrixMode(GL_MODELVIEW);
    glPushMatrix();
    glViewport(viewport[0], viewport[1], viewport[2], viewport[3]);
    glDrawBuffer(GL_BACK);
    glReadBuffer(GL_BACK);
    glDisable(GL_DEPTH_TEST);
    glDisable(GL_BLEND);
    glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
    // glClear ignores the viewport, so the scissor is what confines it to the strip.
    glEnable(GL_SCISSOR_TEST);
    glScissor(viewport[0], viewport[1], w, lineHeight);
    // The mask has no row padding; an alignment of 4 would write past its end when w is not a
    // multiple of 4.
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    std::vector<uint8_t> mask(static_cast<size_t>(w) * static_cast<size_t>(lineHeight));
    for (int i = 0; i < 3; ++i) {
        if (!lines[i] || !lines[i][0]) continue;
        glClearColor(0, 0, 0, 1);
        glClear(GL_COLOR_BUFFER_BIT);
        glLoadIdentity();
        glTranslatef(static_cast<float>(width) / 10, 0.25f * static_cast<float>(lineHeight), 0);
        glColor3f(1, 1, 1);
        GFontDrawStr(lines[i]);
        glReadPixels(viewport[0], viewport[1], w, lineHeight, GL_RED, GL_UNSIGNED_BYTE,
                     mask.data());
        // Lines one under the other in the lower half of the picture.
        const int y0 = height / 2 - (i + 1) * lineHeight * 3 / 2;
        // With height 60, lineHeight is 8 and the third line starts at row -6, so its first six
        // rows are skipped.
        for (int y = 0; y < lineHeight; ++y) {
            const int row = y0 + y;
            if (row < 0 || row >= height) continue;
            uint8_t* p = picture + static_cast<size_t>(row) * stride;
            const uint8_t* m = &mask[static_cast<size_t>(y) * static_cast<size_t>(w)];
            for (int x = 0; x < w; ++x) {
                // Coverage 128 over a value of 100 gives (100 * 127 + 255 * 128) / 255 = 177.
                const unsigned a = m[x];
                for (int c = 0; c < 3; ++c)
                    p[3 * x + c] = static_cast<uint8_t>((p[3 * x + c] * (255 - a) + 255 * a) / 255);
            }
        }
    }
    glPopMatrix();
    glMatrixMode(GL_PROJECTION);
    glPopMatrix();
    glMatrixMode(GL_MODELVIEW);
    glPopAttrib();
    GFontSetStyle(style);
    GFontSetCur(kept);
    GFontFree(kept);
    GFontFree(font);
}
