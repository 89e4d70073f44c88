// Math helpers that read the GL matrix stack (see glmath.h).
#include "chanedit/glmath.h"

#include "channel/vmath.h"

#include <GL/gl.h>

#include <cstdio>

// Queries the GL state afresh on each call and keeps nothing between calls, so a GL context must
// be current and the results follow whatever matrices are loaded at that moment. Points go through
// the combined matrix, while the dumps print the separate ones to stderr.
void MathMatrixGetCurrent(float out[16]) {
    float mv[16], p[16];
    glGetFloatv(GL_MODELVIEW_MATRIX, mv);
    glGetFloatv(GL_PROJECTION_MATRIX, p);
    MathMatrixMult(mv, p, out);
}

// The results are clip coordinates, in -1 to 1 across the view when w is 1: under an orthographic
// 0 to 100 width and an identity model-view, x = 50 gives 50 * 0.02 - 1 = 0.
void MathWorldToScreen(float x, float y, float z, float* sx, float* sy) {
    float m[16];
    MathMatrixGetCurrent(m);
    *sx = x * m[0] + y * m[4] + z * m[8] + m[12];
    *sy = x * m[1] + y * m[5] + z * m[9] + m[13];
}

static void DumpMatrix(const char* title, GLenum which) {
    float m[16];
    glGetFloatv(which, m);
    fputs(title, stderr);
    // Each printed line is four consecutive floats, a column in GL's convention, so a translation
    // shows up in the last line.
    for (int r = 0; r < 4; ++r) {
        for (int c = 0; c < 4; ++c)
            fprintf(stderr, "  %6f", m[4 * r + c]);
        fputs("\n", stderr);
    }
}

void MathDumpCoordSys() {
    glFlush();
    GLint mode, vp[4], sc[4];
    glGetIntegerv(GL_MATRIX_MODE, &mode);
    glGetIntegerv(GL_VIEWPORT, vp);
    glGetIntegerv(GL_SCISSOR_BOX, sc);
    // The bracketed constants are a legend for reading the mode: 5889 means projection, 5888
    // model-view, 5890 texture.
    fprintf(stderr, "MatrixMode %hi (p %hi v %hi t %hi)\n", static_cast<short>(mode),
            static_cast<short>(GL_PROJECTION), static_cast<short>(GL_MODELVIEW),
            static_cast<short>(GL_TEXTURE));
    fprintf(stderr, "Viewport x %hi, %hi w %hi, %hi\n", static_cast<short>(vp[0]),
            static_cast<short>(vp[1]), static_cast<short>(vp[2]), static_cast<short>(vp[3]));
    fprintf(stderr, "Scissor  x %hi, %hi w %hi, %hi\n", static_cast<short>(sc[0]),
            static_cast<short>(sc[1]), static_cast<short>(sc[2]), static_cast<short>(sc[3]));
    DumpMatrix("Viewing Matrix : \n", GL_MODELVIEW_MATRIX);
    DumpMatrix("Projection Matrix : \n", GL_PROJECTION_MATRIX);
}

void MathDumpCoordSysTexture() {
    MathDumpCoordSys();
    DumpMatrix("Texture Matrix : \n", GL_TEXTURE_MATRIX);
}
