// Helpers of the font tests that need no interpreter: scratch files, font programs assembled
// with t1asm, and an independent eexec encryptor.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>
#include <utility>
#include <vector>

namespace fonttest {

// A fresh directory, removed at exit. Its name lives in a static array, not a std::string, so
// that the removal at exit never reads a string already destroyed; and it is removed only when
// it was made.
inline std::string ScratchDir() {
    static char made[] = "/tmp/zinth-fonts-XXXXXX";
    static const char* dir = [] {
        if (!mkdtemp(made)) return "/tmp";
        std::atexit([] { std::filesystem::remove_all(made); });
        return static_cast<const char*>(made);
    }();
    return dir;
}

inline std::string WriteFile(const std::string& name, const std::string& bytes) {
    const std::string path = ScratchDir() + "/" + name;
    std::ofstream(path, std::ios::binary) << bytes;
    return path;
}

inline bool HaveTool(const char* tool) {
    const std::string c = std::string("command -v ") + tool + " >/dev/null 2>&1";
    return std::system(c.c_str()) == 0;
}

// The font program of the raw (t1disasm) text, in printable form, assembled by t1asm; empty when
// t1asm is missing or refuses it.
inline std::string Assemble(const std::string& name, const std::string& raw) {
    const std::string in = WriteFile(name + ".raw", raw);
    const std::string out = ScratchDir() + "/" + name + ".pfa";
    const std::string c = "t1asm -a '" + in + "' '" + out + "' 2>/dev/null";
    if (std::system(c.c_str()) != 0) return "";
    return out;
}

// A small font: Private extras (such as "/lenIV 0 def"), Subrs bodies and CharStrings bodies in
// t1asm's notation, and the encoding line.
struct MiniFont {
    std::string privateExtra;
    std::vector<std::string> subrs;
    std::vector<std::pair<std::string, std::string>> glyphs;
    std::string encoding = "/Encoding StandardEncoding def";
    std::string fontInfo = "/FullName (Mini Test) readonly def";

    std::string Raw() const {
        std::string r =
            "%!PS-AdobeFont-1.0: Mini 001\n10 dict begin\n/FontInfo 4 dict dup begin\n" + fontInfo +
            "\nend readonly def\n/FontName /Mini def\n/FontBBox {0 -10 500 700} readonly "
            "def\n/FontMatrix [0.001 0 0 0.001 0 0] readonly def\n" +
            encoding +
            "\ncurrentdict end\ncurrentfile eexec\ndup /Private 8 dict dup begin\n/RD "
            "{string currentfile exch readstring pop} executeonly def\n/ND {noaccess "
            "def} executeonly def\n/NP {noaccess put} executeonly def\n" +
            privateExtra + "\n";
        if (!subrs.empty()) {
            r += "/Subrs " + std::to_string(subrs.size()) + " array\n";
            for (size_t i = 0; i < subrs.size(); ++i)
                r += "dup " + std::to_string(i) + " {\n" + subrs[i] + "\n}NP\n";
            r += "ND\n";
        }
        r += "2 index /CharStrings " + std::to_string(glyphs.size()) + " dict dup begin\n";
        for (const auto& g : glyphs)
            r += "/" + g.first + " {\n" + g.second + "\n}ND\n";
        r += "end\nend\nreadonly put\nnoaccess put\ndup /FontName get exch definefont pop\nmark "
             "currentfile closefile\n";
        return r;
    }
};

// The eexec encryption of the Type 1 format, written here apart from the decryptor it checks.
inline std::string EexecHex(const std::string& plain, int lineDigits = 64) {
    uint16_t r = 55665;
    std::string out;
    int col = 0;
    for (unsigned char p : plain) {
        const unsigned char c = p ^ (r >> 8);
        r = uint16_t((c + r) * 52845 + 22719);
        char h[3];
        std::snprintf(h, sizeof h, "%02x", c);
        out += h;
        col += 2;
        if (col >= lineDigits) {
            out += "\n";
            col = 0;
        }
    }
    return out;
}

} // namespace fonttest
