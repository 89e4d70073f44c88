// The message area on screen: a numbered message drawn as a button of the "Message" item's look
// and placement, in the back buffer, then copied to the front so the page stays whole.
#include "menu/menumessagedraw.h"

#include "display/graphics.h"
#include "display/kqgl.h"
#include "menu/menu.h"
#include "menu/menudrawgl.h"
#include "menu/menudrawn.h"

#include <GL/gl.h>

#include <algorithm>
#include <string>
#include <vector>

namespace {

// The text in the area's look, into the back buffer.
void DrawBack(const MessageArea& a, const char* text) {
    GraphicsScreen();
    MenuGLDrawBack();
    MenuGLScreenMask();
    MenuGLAllChannels();
    MenuDrawItem(a.button, a.icon, a.x, a.y, a.width, a.height, text, a.titleX, a.titleY, a.color,
                 a.bits);
}

} // namespace

void MenuMessageDraw(const MessageArea& a, const char* text, int fullState) {
    if (!GraphicsInitFlag || a.width <= 0 || a.height <= 0) return;
    glPushAttrib(fullState ? GLbitfield(GL_ALL_ATTRIB_BITS) : GLbitfield(GL_VIEWPORT_BIT));
    DrawBack(a, text);
    MenuGLCopyToFront(a.x, a.y, a.width, a.height);
    glPopAttrib();
    glFlush();
    MenuDrawnRefresh();
}

void MenuMessageDrawInPage() {
    const MessageArea& a = MessagePlace;
    if (!GraphicsInitFlag || a.width <= 0 || a.height <= 0 || !MessageKeptOn(MenuCurrent)) return;
    glPushAttrib(GL_ALL_ATTRIB_BITS);
    DrawBack(a, MessageBuffer);
    glPopAttrib();
}

namespace {

// Lines of at most width pixels in the current font, broken at blanks where there are some
// (a long path is broken where it must).
std::vector<std::string> Wrapped(const std::string& text, int width) {
    std::vector<std::string> lines;
    std::string line;
    size_t at = 0;
    while (at < text.size()) {
        size_t end = text.find(' ', at);
        if (end == std::string::npos) end = text.size();
        std::string word = text.substr(at, end - at);
        at = end + 1;
        std::string tried = line.empty() ? word : line + " " + word;
        if (kqGetStrWidth(nullptr, tried.c_str()) <= width) {
            line = tried;
            continue;
        }
        if (!line.empty()) lines.push_back(line);
        line.clear();
        while (kqGetStrWidth(nullptr, word.c_str()) > width && word.size() > 1) {
            size_t n = word.size() - 1;
            while (n > 1 && kqGetStrWidth(nullptr, word.substr(0, n).c_str()) > width)
                --n;
            lines.push_back(word.substr(0, n));
            word = word.substr(n);
        }
        line = word;
    }
    if (!line.empty()) lines.push_back(line);
    return lines;
}

// The font the page drew with last, else its first, else the server's fixed font: a failure
// before the first page has drawn anything has no current font yet.
GLuint FatalFont() {
    if (MenuCurrentFont) return MenuCurrentFont;
    for (const MenuFontRecord& f : MenuFonts)
        if (f.font) return f.font;
    static GLuint fixed = 0;
    short height = 0;
    if (!fixed && !kqInitFont("fixed", &fixed, &height)) fixed = 0;
    return fixed;
}

// The lines of the last refusal drawn, with their baselines, for a press on one of them.
struct FatalLine {
    std::string text;
    int baseline;
};
std::vector<FatalLine> gFatalLines;
constexpr int kFatalLeft = 40, kFatalWidth = 1200, kFatalLine = 22;

} // namespace

const char* MenuFatalLineAt(int x, int y) {
    if (x < kFatalLeft - 10 || x > kFatalLeft + kFatalWidth) return nullptr;
    for (const FatalLine& l : gFatalLines)
        if (!l.text.empty() && y >= l.baseline - 6 && y < l.baseline - 6 + kFatalLine)
            return l.text.c_str();
    return nullptr;
}

void MenuFatalDraw(const char* text, const char* advice) {
    if (!GraphicsInitFlag) return;
    const GLuint font = FatalFont();
    if (font) kqSetCurrentFont(font);
    constexpr int kLeft = kFatalLeft, kWidth = kFatalWidth, kLine = kFatalLine;
    std::vector<std::string> lines = Wrapped(text ? text : "", kWidth);
    const size_t said = lines.size(); // the error itself stands out from the rest
    if (advice && *advice) {
        lines.push_back("");
        // Each line of the advice starts a line of its own (a list of choices).
        const std::string all = advice;
        for (size_t at = 0; at <= all.size();) {
            const size_t end = std::min(all.find('\n', at), all.size());
            for (std::string& l : Wrapped(all.substr(at, end - at), kWidth))
                lines.push_back(std::move(l));
            at = end + 1;
        }
    }
    lines.push_back("");
    lines.push_back("Hold the Escape key to end the program.");
    const int height = int(lines.size()) * kLine + 2 * kLine;
    const int top = 512 + height / 2;
    glPushAttrib(GL_ALL_ATTRIB_BITS);
    GraphicsScreen();
    MenuGLDrawBack();
    MenuGLScreenMask();
    MenuGLAllChannels();
    glDisable(GL_TEXTURE_2D);
    glDisable(GL_BLEND);
    glColor3f(0.12f, 0.12f, 0.14f);
    glRecti(0, top - height, 1280, top);
    glColor3f(1.0f, 0.85f, 0.3f);
    gFatalLines.clear();
    for (size_t i = 0; i < lines.size(); ++i) {
        if (i == said) glColor3f(1.0f, 1.0f, 1.0f);
        const int baseline = top - kLine * int(i + 2);
        kqPrintStringAt(nullptr, lines[i].c_str(), float(kLeft), float(baseline));
        gFatalLines.push_back({lines[i], baseline});
    }
    MenuGLCopyToFront(0, top - height, 1280, height);
    glPopAttrib();
    glFlush();
    MenuDrawnRefresh();
}
