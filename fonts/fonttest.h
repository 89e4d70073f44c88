// Helpers of the font tests: scratch files, font programs assembled with t1asm, running a
// program text through a fresh interpreter, and an independent eexec encryptor.
#pragma once

#include "fonts/fontfixture.h"
#include "fonts/t1file.h"
#include "fonts/t1interp.h"

#include <gtest/gtest.h>

#include <string>

namespace fonttest {

// Runs a program text (a header line is put in front) through the interpreter's token loop as
// OpenFont does, without asking for a font at the end. Returns 0 when the program stopped.
inline int RunProgram(FontInterpreter& in, const std::string& text, const char* name = "prog.ps") {
    const std::string path = WriteFile(name, "%!PS-AdobeFont-1.0: Test\n" + text + "\n");
    File* f = new File(path.c_str(), "r");
    if (!f || !f->opened) return -1;
    in.fontFile = f;
    char token[T1TokenSize];
    int result = 1;
    for (;;) {
        if (f->eof()) break;
        if (!f->ReadToken(token)) {
            result = 0;
            break;
        }
        if (f->eof()) break;
        if (!in.processToken(token)) {
            result = 0;
            break;
        }
    }
    f->Close();
    in.fontFile = nullptr;
    return result;
}

} // namespace fonttest
