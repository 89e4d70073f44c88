// The message area on screen: a numbered message drawn as a button of the "Message" item's look
// and placement, in the back buffer, then copied to the front so the page stays whole.
#include "menu/menumessagedraw.h"

#include "display/graphics.h"
#include "menu/menu.h"
#include "menu/menudrawgl.h"
#include "menu/menudrawn.h"

#include <GL/gl.h>

void MenuMessageDraw(const MessageArea& a, const char* text, int fullState) {
    if (!GraphicsInitFlag || a.width <= 0 || a.height <= 0) return;
    glPushAttrib(fullState ? GLbitfield(GL_ALL_ATTRIB_BITS) : GLbitfield(GL_VIEWPORT_BIT));
    GraphicsScreen();
    MenuGLDrawBack();
    MenuGLScreenMask();
    MenuGLAllChannels();
    MenuDrawItem(a.button, a.icon, a.x, a.y, a.width, a.height, text, a.titleX, a.titleY, a.color,
                 a.bits);
    MenuGLCopyToFront(a.x, a.y, a.width, a.height);
    glPopAttrib();
    glFlush();
    MenuDrawnRefresh();
}
