// Helpers of the mesh drawing tests: a sink that records what is drawn, installed for the
// length of a test.
#pragma once

#include "morph/meshdraw.h"
#include "morph/meshtest.h"

#include "testsupport/testsupport.h"

#include <array>
#include <cstdio>
#include <string>
#include <vector>

// A mesh read from a file; null when it cannot be opened or read.
inline MeshRecord* ReadTestMesh(const std::string& path) {
    FILE* in = fopen(path.c_str(), "r");
    if (!in) return nullptr;
    MeshRecord* m = MeshRetrieveMesh(in);
    fclose(in);
    return m;
}

// Two patches side by side, with curved edges, random handles and two keys everywhere.
inline MeshRecord* TwoPatchMesh() {
    return ReadTestMesh(testsupport::SourceDir() / "morph/testdata/grid2x1.mesh");
}

struct RecordedVertex {
    std::array<float, 3> point;
    std::array<float, 4> colour;
    std::array<float, 2> texture;
    bool textured;
    int32_t name;
};

struct RecordedPrimitive {
    MeshPrimitive kind;
    std::vector<RecordedVertex> vertices;
};

class RecordingSink : public MeshDrawSink {
public:
    void Begin(MeshPrimitive kind) override { primitives.push_back({kind, {}}); }
    void End() override {}
    void Vertex(float x, float y, float z) override {
        primitives.back().vertices.push_back({{x, y, z}, colour, texture, textured, name});
        textured = false;
    }
    void Colour(const float rgba[4]) override { colour = {rgba[0], rgba[1], rgba[2], rgba[3]}; }
    void TexCoord(float s, float t) override {
        texture = {s, t};
        textured = true;
    }
    void Name(int32_t n) override { name = n; }
    std::vector<RecordedPrimitive> primitives;
    std::array<float, 4> colour = {-1, -1, -1, -1};
    std::array<float, 2> texture = {0, 0};
    bool textured = false;
    int32_t name = -1;
};

class MeshDrawTest : public MeshTest {
protected:
    void SetUp() override { MeshSetDrawSink(&sink); }
    void TearDown() override {
        MeshSetDrawSink(nullptr);
        MeshTest::TearDown();
    }
    // Draws and gives what the library reported meanwhile.
    template <typename F>
    std::string Draw(F draw) {
        sink = RecordingSink();
        Debug = 1;
        testing::internal::CaptureStderr();
        draw();
        std::string messages = testing::internal::GetCapturedStderr();
        Debug = 0;
        return messages;
    }
    RecordingSink sink;
};
