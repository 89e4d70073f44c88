// Helpers of the mesh library's tests: a fixture that leaves the program-wide mesh list empty,
// reading a mesh from text and writing one to text, with the library's debug lines captured.
#pragma once

#include "morph/mesh.h"
#include "morph/meshfile.h"

#include "base/settings.h"
#include "testsupport/testsupport.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>

class MeshTest : public ::testing::Test {
protected:
    void TearDown() override {
        while (MeshList()->first) {
            auto* m = static_cast<MeshRecord*>(MeshList()->first);
            MeshFreeMesh(&m);
        }
        Debug = 0;
    }
};

// Reads a mesh from the text; *messages gets what the library wrote to standard error.
inline MeshRecord* ReadMeshText(const std::string& text, std::string* messages = nullptr) {
    FILE* in = fmemopen(const_cast<char*>(text.data()), text.size() ? text.size() : 1, "r");
    if (text.empty()) fgetc(in);
    if (messages) testing::internal::CaptureStderr();
    MeshRecord* m = MeshRetrieveMesh(in);
    if (messages) *messages = testing::internal::GetCapturedStderr();
    fclose(in);
    return m;
}

inline std::string SaveMeshText(MeshRecord* m) {
    char* buffer = nullptr;
    size_t size = 0;
    FILE* out = open_memstream(&buffer, &size);
    MeshSaveMesh(m, out);
    fclose(out);
    std::string text(buffer, size);
    free(buffer);
    return text;
}

// The python that can run the reference script (with numpy and scipy), or "" when none can.
inline std::string Python() {
    std::string out;
    if (testsupport::RunProgram({"/usr/bin/python3", "-c", "import numpy, scipy"}, &out) == 0)
        return "/usr/bin/python3";
    return "";
}

// Runs the reference script (morph/tests/meshref.py) with a command and an output folder;
// its exit status, *out what it wrote.
inline int RunMeshReference(const std::string& python, const char* command, const std::string& dir,
                            std::string* out) {
    return testsupport::RunProgram(
        {python, (testsupport::SourceDir() / "morph/tests/meshref.py"), command, dir}, out);
}

inline MeshRecord* ReadMeshFile(const std::string& path) {
    FILE* in = fopen(path.c_str(), "r");
    if (!in) return nullptr;
    MeshRecord* m = MeshRetrieveMesh(in);
    fclose(in);
    return m;
}

template <typename T>
T* Element(MeshRecord* m, int kind, int index) {
    return static_cast<T*>(MeshFindElement(m, kind, index));
}
