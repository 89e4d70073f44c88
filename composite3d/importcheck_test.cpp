// The model import against independent readers: every OBJ model of Debian's assimp test models
// that both read, and every Inventor model of inventor-data that Coin's traversal measures, is
// imported through the page with the fit on, and its bounds are the reader's bounds of the same
// file scaled by 0.45 times the frame height over their largest absolute coordinate (1e-4 of
// that size). Skipped without the models or assimp.
#include "composite3d/action.h"
#include "composite3d/actionimport.h"
#include "composite3d/actiontextgeom.h"
#include "composite3d/pagetest.h"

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
#include <filesystem>
#include <functional>
#include <string>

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
        ActionImportPoly(entry.path().stem().c_str());
        CoNode* node = pagetest::Named(list);
        if (!node) continue; // our reader found no face in it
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
