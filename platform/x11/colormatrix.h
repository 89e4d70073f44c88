// The OpenGL colour matrix for servers without the imaging subset (Mesa has none).
//
// Pixel transfers that rewire or convert channels use a 4 x 4 colour matrix with the pixel
// scale and bias before it and the post-colour-matrix scale and bias after it. Where
// GL_ARB_imaging exists the GL's own pipeline is used. Otherwise draws and copies run through an
// ARB fragment program computing the pre-matrix scale and bias, the matrix and the post-matrix
// scale and bias folded into one affine map (a pipeline installed again and again gets a
// program with its values written in, which Mesa runs faster), and reads are converted on the
// CPU after glReadPixels (ColorMatrixApplyToPixels). Either way each pixel goes
//     c' = c x scale + bias;  m = matrix x c';  out = clamp(m x postScale + postBias, 0, 1)
// with no clamp in between, the order and the clamping of the imaging subset: a bias may take
// a component below 0 and the matrix still sees it.
//
// While the emulation is in force (a matrix pushed or loaded, or a post-matrix term set) the
// GL's own scale and bias are held neutral and their values live in the program: set them
// through PixelTransfer, not glPixelTransferf, for the time being. Values set with
// glPixelTransferf before the emulation started are taken over, and given back to the GL when
// it ends. Colour maps and colour tables are not part of the emulation, and other drawing done
// while it is in force goes through the program too: leave the identity and neutral terms
// before drawing anything else.
#pragma once

#include <GL/gl.h>

namespace x11shim {

// Pushes m (column-major, out = m x in) onto the colour-matrix stack and makes it current.
void ColorMatrixPush(const float m[16]);

// Pops the top matrix; the one below (or none) becomes current again.
void ColorMatrixPop();

// Replaces the matrix in force (the bottom of the stack when none is pushed), as glLoadMatrixf
// does in colour-matrix mode.
void ColorMatrixLoad(const float m[16]);

// The matrix in force, or null when it is the identity with none pushed (or the native stack
// holds it).
const float* ColorMatrixCurrent();

// True when the GL's own colour matrix is used.
bool ColorMatrixNative();

// Sets one pixel-transfer term as glPixelTransferf does on a GL with the imaging subset:
// GL_{RED,GREEN,BLUE,ALPHA}_{SCALE,BIAS} act before the colour matrix,
// GL_POST_COLOR_MATRIX_{RED,GREEN,BLUE,ALPHA}_{SCALE,BIAS} after it. Other names go to
// glPixelTransferf unchanged.
void PixelTransfer(GLenum pname, GLfloat value);

// True while reads need ColorMatrixApplyToPixels after glReadPixels.
bool ColorPipelineEmulated();

// Converts pixels just read with glReadPixels through the emulated pipeline (nothing when it is
// not in force). Handles GL_RGB, GL_RGBA, GL_LUMINANCE with GL_UNSIGNED_BYTE or
// GL_UNSIGNED_SHORT; rows are padded to the GL pack alignment and row length given.
void ColorMatrixApplyToPixels(GLenum format, GLenum type, void* pixels, int width, int height,
                              int rowLength, int skipPixels, int skipRows, int alignment);

} // namespace x11shim
