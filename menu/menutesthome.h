// Test helpers for the menu engine: a menu file set written into a test installation, read with
// the shipped error texts, a 1280 by 1024 screen, and the system variables every set must assign.
#pragma once

#include <gtest/gtest.h> // before the X headers, whose macros clash with it

#include "base/error.h"
#include "base/eval.h"
#include "base/testhome.h"
#include "display/displayhooks.h"
#include "display/graphics.h"
#include "display/xgraphics.h"
#include "frame/colordepth.h"
#include "menu/cursor.h"
#include "menu/flex.h"
#include "menu/menu.h"

#include <cstdio>
#include <cstring>
#include <string>

// The presses of a test's fake pen: a fixture counts one for each press it makes, as the pointer
// counts the presses it reports (MenuDevice.pressSerial), so that the engine tells a new press
// from one held on. Shared by every fixture of a program: the count only grows.
inline unsigned MenuTestPresses = 0;

class MenuTestHome {
public:
    MenuTestHome() {
        std::filesystem::create_directories(home_ / "menu/icons");
        ErrorInit();
        GraphicsWidth = 1280;
        GraphicsHeight = 1024;
        GraphicsMaxX = 1279;
        GraphicsMaxY = 1022;
        std::snprintf(MenuDirectory, sizeof MenuDirectory, "%s", (home_ / "menu").c_str());
        std::snprintf(FlexDefault, sizeof FlexDefault, "default");
        Write("vars", SystemVariables());
    }
    ~MenuTestHome() { MenuDirectory[0] = '\0'; }

    // Writes default.<extension> into the menu directory.
    void Write(const std::string& extension, const std::string& text) const {
        testsupport::WriteFile(home_ / "menu" / ("default." + extension), text);
    }
    std::filesystem::path Menu(const std::string& extension) const {
        return home_ / "menu" / ("default." + extension);
    }
    std::filesystem::path Icons() const { return home_ / "menu/icons"; }

    // Reads a top file holding text after "Include vars"; the error number raised, or -1.
    int Read(const std::string& text) const {
        Write("menu", "Include vars\n" + text);
        EvalReset();
        return Raised([] { FlexRead("menu"); });
    }

    // Graphics and the menus brought up on the display opened (after the menu set was read),
    // at 8 bits, with the menus' fonts and colours.
    static void StartGraphics() {
        displayHooks.menuFonts = MenuFontSlots;
        displayHooks.menuColor = MenuColorDisplayed;
        displayHooks.setMenuColor = MenuSetColorDisplayed;
        ClrSetDepth(8, 0);
        GraphicsInit();
        MenuInit();
        CursorInit();
    }

    // Every system variable assigned, as each menu set must.
    static std::string SystemVariables() {
        std::string s;
        for (EvalSystemVariable* v = EvalSystemVariables; v->value; ++v)
            s += std::string(v->name) + " = 1\n";
        return s;
    }

private:
    TestHome home_;
};
