// The model import against independent readers: every OBJ model of Debian's assimp test models
// that both read, and every Inventor model of inventor-data that Coin's traversal measures, is
// imported through the page with the fit on, and its bounds are the reader's bounds of the same
// file scaled by 0.45 times the frame height over their largest absolute coordinate (1e-4 of
// that size). The text solids written out as OBJ read back through assimp with their face and
// vertex counts and bounds, and closed. Skipped without the models, the fonts or assimp.
#include "composite3d/action.h"
#include "composite3d/actionimport.h"
#include "composite3d/actiontextgeom.h"
#include "composite3d/pagetest.h"

#include "fonts/gfont.h"
#include "frames/framesinit.h"
#include "geometry/coinmeasure.h"
#include "geometry/phedron.h"
#include "scene/coPHedraList.h"

#include <assimp/cimport.h>
#include <assimp/postprocess.h>
#include <assimp/scene.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <functional>
#include <map>
#include <string>
#include <utility>

namespace importcheck {

namespace fs = std::filesystem;
const char* Models = "/usr/share/assimp/models/OBJ";

// assimp's bounds of the positions its meshes hold; false when it reads no face.
bool AssimpBounds(const fs::path& file, float lo[3], float hi[3]) {
    const aiScene* scene = aiImportFile(file.c_str(), 0);
    if (!scene) return false;
    bool any = false;
    for (int c = 0; c < 3; ++c)
        lo[c] = 1e30f, hi[c] = -1e30f;
    for (unsigned m = 0; m < scene->mNumMeshes; ++m) {
        const aiMesh* mesh = scene->mMeshes[m];
        if (!mesh->mNumFaces) continue;
        for (unsigned v = 0; v < mesh->mNumVertices; ++v) {
            const aiVector3D& p = mesh->mVertices[v];
            const float xyz[3] = {p.x, p.y, p.z};
            for (int c = 0; c < 3; ++c)
                lo[c] = std::min(lo[c], xyz[c]), hi[c] = std::max(hi[c], xyz[c]);
            any = true;
        }
    }
    aiReleaseImport(scene);
    return any;
}

// Imports every file of a directory tree with the page's current format and fit, and checks each
// imported list's bounds against the reference's bounds (false: no reference for the file)
// scaled to the frame; gives how many were compared.
int CompareFitted(const char* root, const char* extension,
                  const std::function<bool(const fs::path&, float[3], float[3])>& reference) {
    const int16_t height = FrameHeight;
    FrameHeight = 486;
    const float size = 0.45f * 486;
    ActionPolyFitMode = ActionPolySmoothMode = 1;
    const int16_t counter = ActionPolyCounter;
    int compared = 0;
    for (const auto& entry : fs::recursive_directory_iterator(root)) {
        if (entry.path().extension() != extension) continue;
        float lo[3], hi[3];
        if (!reference(entry.path(), lo, hi)) continue;
        std::snprintf(ActionImportDirectory, sizeof ActionImportDirectory, "%s",
                      entry.path().parent_path().c_str());
        const std::string list = "poly" + std::to_string(ActionPolyCounter);
        // A file our reader finds no face in, or refuses, is said and skipped.
        if (pagetest::Raised([&] { ActionImportPoly(entry.path().stem().c_str()); }) > 0) continue;
        CoNode* node = pagetest::Named(list);
        if (!node) continue;
        SCOPED_TRACE(entry.path().filename().string());
        CoPHListData* d = CoPHListGet(node);
        float ours[2][3];
        gePHedronListBoundingBox(d->polyhedra, d->count, ours[0], ours[1]);
        float extent = 0;
        for (int c = 0; c < 3; ++c)
            extent = std::max({extent, std::fabs(lo[c]), std::fabs(hi[c])});
        EXPECT_GT(extent, 0);
        if (extent <= 0) continue;
        for (int c = 0; c < 3; ++c) {
            EXPECT_NEAR(ours[0][c], lo[c] * size / extent, 1e-4 * size) << "axis " << c;
            EXPECT_NEAR(ours[1][c], hi[c] * size / extent, 1e-4 * size) << "axis " << c;
        }
        ++compared;
    }
    ActionPolyCounter = counter;
    FrameHeight = height;
    ActionImportDirectory[0] = 0;
    return compared;
}

// Coin's bounds of the triangles of the shapes the import reads; false when it measures none.
bool CoinBounds(const fs::path& file, float lo[3], float hi[3]) {
    coinmeasure::Measure m;
    if (!coinmeasure::coinMeasure(file.string(), m) || m.triangles == 0) return false;
    for (int c = 0; c < 3; ++c)
        lo[c] = float(m.lo[c]), hi[c] = float(m.hi[c]);
    return true;
}

TEST(ImportCrossCheck, FittedInventorBoundsAreCoinsScaledToTheFrame) {
    if (!fs::is_directory(coinmeasure::kModels)) GTEST_SKIP() << "inventor-data is not installed";
    pagetest::SetupHome home;
    pagetest::Page page;
    ASSERT_NE(page.setup, nullptr);
    ActionGeomFormat = 2;
    ActionGeomFormatAction();
    EXPECT_GE(CompareFitted(coinmeasure::kModels, ".iv", CoinBounds), 6);
    ActionGeomFormat = 1;
    ActionGeomFormatAction();
}

TEST(ImportCrossCheck, FittedBoundsAreAssimpsScaledToTheFrame) {
    if (!fs::is_directory(Models)) GTEST_SKIP() << "assimp-testmodels is not installed";
    pagetest::SetupHome home;
    pagetest::Page page;
    ASSERT_NE(page.setup, nullptr);
    ActionGeomFormat = 1;
    ActionGeomFormatAction();
    EXPECT_GT(CompareFitted(Models, ".obj", AssimpBounds), 5);
}

} // namespace importcheck

namespace textsolidsfonts {
GFont* ReferenceFont(); // Times-Roman from the text solids' tests, or none
}

namespace importcheck {

// The polyhedra as one OBJ object: a polygon's holes joined to its outline by a bridge from the
// outline's first corner, walked out and back, so that each written face has the polygon's area
// and edges (the bridge's two ways cancel).
std::string Obj(PHedronRecord* const* list, int count) {
    std::string out;
    int base = 1;
    char line[96];
    for (int i = 0; i < count; ++i) {
        const PHedronRecord* p = list[i];
        for (int v = 0; v < p->nvertices; ++v) {
            std::snprintf(line, sizeof line, "v %.9g %.9g %.9g\n", p->vertices[v][0],
                          p->vertices[v][1], p->vertices[v][2]);
            out += line;
        }
        for (int j = 0; j < p->npolygons; ++j) {
            const PolygonRecord* g = p->polygons[j];
            out += 'f';
            auto corner = [&](int k) { out += ' ' + std::to_string(base + g->vi[k]); };
            for (int k = 0; k < g->outNvert; ++k)
                corner(k);
            for (int k = g->outNvert; k < g->nvert;) {
                if (g->vi[k] < 0) {
                    ++k;
                    continue;
                }
                const int first = k;
                corner(0);
                for (; k < g->nvert && g->vi[k] >= 0; ++k)
                    corner(k);
                corner(first);
            }
            out += '\n';
        }
        base += p->nvertices;
    }
    return out;
}

// Every printable character of the reference font, extruded and bevelled, written as OBJ: assimp
// reads as many faces, as many corners and the same bounds as the polyhedra hold, and with its
// identical vertices joined every directed edge has its reverse as often (a closed solid).
TEST(SolidsCrossCheck, TextWrittenAsObjIsReadByAssimpAlikeAndClosed) {
    if (!textsolidsfonts::ReferenceFont()) GTEST_SKIP() << "no reference fonts (scripts/fonts)";
    GFontSetCur(textsolidsfonts::ReferenceFont());
    float profile[3][2] = {{0, 0}, {20, 2}, {40, 0}};
    for (int bevel = 0; bevel < 2; ++bevel)
        for (int ch = 33; ch < 127; ++ch) {
            const char text[2] = {char(ch), 0};
            SCOPED_TRACE(testing::Message() << "'" << text << "'" << (bevel ? " bevelled" : ""));
            int count = 0;
            float p[3][2];
            std::memcpy(p, profile, sizeof p);
            PHedronRecord** list = bevel ? ActionGeomBeveledText(text, 200, 0, 0, p, 3, &count)
                                         : ActionGeomExtrudeText(text, 200, 0, 0, 40, &count);
            ASSERT_NE(list, nullptr);
            const std::string obj = Obj(list, count);
            unsigned faces = 0, corners = 0;
            float lo[3] = {1e30f, 1e30f, 1e30f}, hi[3] = {-1e30f, -1e30f, -1e30f};
            for (int i = 0; i < count; ++i) {
                for (int j = 0; j < list[i]->npolygons; ++j) {
                    const PolygonRecord* g = list[i]->polygons[j];
                    ++faces;
                    for (int k = 0; k < g->nvert; ++k) {
                        if (g->vi[k] < 0) continue;
                        const float* v = list[i]->vertices[g->vi[k]];
                        for (int c = 0; c < 3; ++c)
                            lo[c] = std::min(lo[c], v[c]), hi[c] = std::max(hi[c], v[c]);
                    }
                }
                gePHedronDispose(list[i]);
            }
            std::free(list);
            for (size_t at = obj.find("\nf"); at != std::string::npos; at = obj.find("\nf", at + 1))
                for (size_t k = at + 2; obj[k] != '\n'; ++k)
                    corners += obj[k] == ' ';
            for (unsigned flags : {0u, unsigned(aiProcess_JoinIdenticalVertices)}) {
                const aiScene* scene =
                    aiImportFileFromMemory(obj.data(), unsigned(obj.size()), flags, "obj");
                ASSERT_NE(scene, nullptr) << aiGetErrorString();
                unsigned readFaces = 0, readCorners = 0;
                float rlo[3] = {1e30f, 1e30f, 1e30f}, rhi[3] = {-1e30f, -1e30f, -1e30f};
                std::map<std::pair<unsigned, unsigned>, int> edges;
                unsigned base = 0;
                for (unsigned m = 0; m < scene->mNumMeshes; ++m) {
                    const aiMesh* mesh = scene->mMeshes[m];
                    readFaces += mesh->mNumFaces;
                    for (unsigned f = 0; f < mesh->mNumFaces; ++f) {
                        const aiFace& face = mesh->mFaces[f];
                        readCorners += face.mNumIndices;
                        for (unsigned k = 0; k < face.mNumIndices; ++k)
                            ++edges[{base + face.mIndices[k],
                                     base + face.mIndices[(k + 1) % face.mNumIndices]}];
                    }
                    for (unsigned v = 0; v < mesh->mNumVertices; ++v) {
                        const float xyz[3] = {mesh->mVertices[v].x, mesh->mVertices[v].y,
                                              mesh->mVertices[v].z};
                        for (int c = 0; c < 3; ++c)
                            rlo[c] = std::min(rlo[c], xyz[c]), rhi[c] = std::max(rhi[c], xyz[c]);
                    }
                    base += mesh->mNumVertices;
                }
                EXPECT_EQ(readFaces, faces);
                EXPECT_EQ(readCorners, corners);
                for (int c = 0; c < 3; ++c) {
                    EXPECT_FLOAT_EQ(rlo[c], lo[c]) << "axis " << c;
                    EXPECT_FLOAT_EQ(rhi[c], hi[c]) << "axis " << c;
                }
                if (flags) {
                    int open = 0;
                    for (const auto& [e, n] : edges) {
                        const auto back = edges.find({e.second, e.first});
                        open += back == edges.end() || back->second != n;
                    }
                    EXPECT_EQ(open, 0);
                }
                aiReleaseImport(scene);
            }
        }
}

} // namespace importcheck
