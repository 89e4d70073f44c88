// The 3D page's geometry import: face, polyhedron, OBJ, Inventor and paint geometry files, each
// under a new axis as one list node that owns all it read.
#include "composite3d/actionimport.h"
#include "composite3d/action.h"
#include "composite3d/actiontextgeom.h"
#include "composite3d/icons.h"

#include "base/error.h"
#include "base/library.h"
#include "base/log.h"
#include "base/message.h"
#include "base/outsidefile.h"
#include "channel/curve.h"
#include "channel/token.h"
#include "frames/framesinit.h"
#include "geometry/edges.h"
#include "geometry/face.h"
#include "geometry/inventor.h"
#include "geometry/phedron.h"
#include "geometry/phedronio.h"
#include "geometry/wavefront.h"
#include "menu/menu.h"
#include "paint/paintconfig.h"
#include "paint/paintswap.h"
#include "scene/coFaceList.h"
#include "scene/coNode.h"
#include "scene/coNodeIO.h"
#include "scene/coPHedraList.h"
#include "strokes/stroke.h"
#include "strokes/strokeio.h"

#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

// Format 1 pairs with the "obj" that polyExtension starts with, so the polyhedron row is
// consistent before ActionGeomFormatAction has run.
int32_t ActionGeomFormat = 1, ActionPolySmoothMode = 1, ActionPolyFitMode = 1;
int16_t ActionFaceCounter = 1;

namespace {

constexpr int ImMSG_LOADING = 293, ImMSG_PROGRESS = 298, ImMSG_IMPORTED = 299,
              ImERR_NO_SHAPES = 460, ImERR_NOT_IMPORTED = 366;
constexpr float ImSMOOTH_ANGLE = 0.712389f;
constexpr int ImWORD_SIZE = 80; // the block keyword: at most 79 characters
constexpr int ImSHAPE_STROKE = 5;
// Indexed by ActionGeomFormat, so the order is the meaning of 0, 1 and 2. The index must be range
// checked first, as ActionGeomFormatAction does.
const char* const ImFormatExtensions[] = {"poly", "obj", "iv"};

char faceName[LIBRARY_PATH_SIZE] = "Untitled", polyName[LIBRARY_PATH_SIZE] = "Untitled",
     paintName[LIBRARY_PATH_SIZE] = "Untitled";
// A writable buffer, because ActionImportPolyRecord points at it: rewriting it in place changes
// what the row lists without touching the record.
char polyExtension[8] = "obj";

struct FileCloser {
    void operator()(FILE* f) const {
        if (f) std::fclose(f);
    }
};
using File = std::unique_ptr<FILE, FileCloser>;

// Opens the path built for the name, with the loading message; the system's error otherwise.
File Open(const char* directory, const char* extension, const char* name, std::string* path) {
    char built[LIBRARY_PATH_SIZE];
    LibraryMakePath(directory, extension, name, built);
    *path = built;
    MessageDisplay(ImMSG_LOADING, built);
    File f(OutsideFileStreamChecked(built, OUTSIDE_MODEL_BOUND));
    if (!f) ErrorUnix("%s", built);
    return f;
}

// The block keyword; a word too long for its buffer is not it.
bool Keyword(FILE* file, const char* keyword) {
    char word[ImWORD_SIZE];
    return ChGetString(file, word, sizeof word) && std::strcmp(word, keyword) == 0;
}

// A new axis with a list node under it, named from the counter.
template <typename Allocate>
CoNode* NewList(const char* prefix, int16_t* counter, Allocate allocate) {
    // The axis is made before the list, and the counter moves on even if the allocation then
    // yields nothing. With prefix "face" and counter 1 the list is named "face1" and the next
    // import gets "face2".
    CoNode* axis = ActionNewAxis();
    char name[CO_NODE_NAME_SIZE];
    std::snprintf(name, sizeof name, "%s%d", prefix, *counter);
    *counter = int16_t(*counter + 1);
    CoNode* list = ActionDatabase() ? allocate(ActionDatabase(), name) : nullptr;
    if (list) {
        CoNodeSetDrawSchematicCallback(list, ActionDrawIcon);
        if (axis) CoNodeAddChild(axis, list);
    }
    return list;
}

// The common end of the three imports. A null list gives no message, but the result is still
// invalidated and the menu redrawn.
void Imported(const std::string& path, CoNode* list) {
    if (list) {
        Log("3D : %s imported as %s\n", path.c_str(), CoNodeGetName(list));
        MessageDisplay(ImMSG_IMPORTED, path.c_str(), CoNodeGetName(list));
    }
    ActionResultInvalidate();
    MenuReDraw = 1;
}

// The geometry library's progress of a long read, on the message line in whole percents.
struct Progress {
    std::string name;
    // No percentage equals -1, so the first call is shown even at 0 percent.
    int shown = -1;
};
void ShowProgress(void* data, int64_t done, int64_t total) {
    auto* p = static_cast<Progress*>(data);
    if (total <= 0) return;
    // Multiplied in 64 bits before the division, so large byte counts neither overflow an int nor
    // round down to 0: 3 of 8 gives 300 / 8 = 37.
    const int percent = int(done * 100 / total);
    if (percent == p->shown) return;
    p->shown = percent;
    MessageDisplay(ImMSG_PROGRESS, p->name.c_str(), percent);
}

// The progress shown for the length of one read, whatever ends it.
struct ProgressShown {
    // The library keeps a bare pointer to the Progress, which must therefore outlive this guard.
    explicit ProgressShown(Progress* p) { geSetImportProgress(ShowProgress, p); }
    ~ProgressShown() { geSetImportProgress(nullptr, nullptr); }
    ProgressShown(const ProgressShown&) = delete;
    ProgressShown& operator=(const ProgressShown&) = delete;
};

} // namespace

LibraryFileRecord ActionImportPaintRecord = {
    paintName, LIBRARY_PATH_SIZE, 0, ActionImportPaint, GeometryDirectory, GeometryExtension};
LibraryFileRecord ActionImportFaceRecord = {faceName,         LIBRARY_PATH_SIZE,     0,
                                            ActionImportFace, ActionImportDirectory, "face"};
LibraryFileRecord ActionImportPolyRecord = {polyName,         LIBRARY_PATH_SIZE,     0,
                                            ActionImportPoly, ActionImportDirectory, polyExtension};

void ActionGeomFormatAction() {
    // A format outside 0 to 2 leaves the previous extension in place.
    if (ActionGeomFormat >= 0 && ActionGeomFormat <= 2)
        std::snprintf(polyExtension, sizeof polyExtension, "%s",
                      ImFormatExtensions[ActionGeomFormat]);
    MenuReDraw = 1;
}

FaceRecord* ActionGeomReadFace(FILE* file) {
    // The test consumes the word, so on success the file stands just after the keyword, where
    // geFaceRead starts. After a mismatch the word is gone and the block can't be tried again as
    // another kind.
    if (!file || std::feof(file) || !Keyword(file, "Face")) return nullptr;
    FaceRecord* face = geFaceRead(file);
    if (face) {
        geFaceSetMaterial(face, 1);
        geFaceChangeSubDiv(face, GE_SUBDIV_ADAPTIVE, 3.0f);
    }
    return face;
}

PHedronRecord* ActionGeomReadPoly(FILE* file) {
    if (!file || std::feof(file) || !Keyword(file, "Polyhedron")) return nullptr;
    PHedronRecord* p = gePHedronRead(file);
    // The smoothing angle is left alone here, which is how polyhedron files keep the one they were
    // written with.
    if (p) gePHedronSetSingleMaterial(p, 1);
    return p;
}

FaceRecord** ActionGeomReadPaintGeom(FILE* file, const char* path, int* count) {
    *count = 0;
    // Has to come before the strokes: the header line stands first in the file, and a wrong magic
    // or newer version is raised here before any stroke is allocated.
    PaintCheckGeomMagic(file, path, 0, nullptr, nullptr);
    PaintStroke* strokes = nullptr;
    if (!p_readStrokes(file, &strokes)) return nullptr;
    std::vector<FaceRecord*> faces;
    for (PaintStroke* s = strokes; s; s = s->next) {
        if (s->type != ImSHAPE_STROKE || !s->dataPoints || s->dataPointsCount <= 0) continue;
        // Any other interpolation value, 0 included, gives straight segments.
        const int basis = s->pointInterp == 1   ? CATROM
                          : s->pointInterp == 2 ? BSPLINE
                          : s->pointInterp == 3 ? BEZIER
                                                : BEZLIN;
        CrvRecord* curve = CrvBeginClosed(basis, 2);
        if (!curve) continue;
        // The stride in floats from one point to the next. With a size of 2, point 2 starts at
        // float 4; the tangent arrays are walked with the same stride.
        const int step = s->dataPointsSize;
        const auto* points = static_cast<const float*>(s->dataPoints);
        for (int i = 0; i < s->dataPointsCount; ++i) {
            const float* at = points + size_t(i) * size_t(step);
            // Without tangent data the handle falls on the point itself.
            const float* left = s->leftTangentDataPoints ? s->leftTangentDataPoints + i * step : at;
            const float* right =
                s->rightTangentDataPoints ? s->rightTangentDataPoints + i * step : at;
            CrvAddPt(curve, SEG_LINEAR, left, at, right);
        }
        CrvEnd(curve);
        FaceRecord* face = geFaceBeginNew();
        if (!face) {
            geCurveDispose(curve);
            continue;
        }
        // A negative result means the face did not take the curve, so it is still ours to dispose
        // of. Otherwise it goes with the face.
        if (geFaceAddCurve(face, curve, 0, 0) < 0) geCurveDispose(curve);
        geFaceEndNew(face);
        faces.push_back(face);
    }
    p_disposeAllStrokes(&strokes, 0);
    if (faces.empty()) return nullptr;
    // Allocated with malloc because the callers release the array with std::free.
    auto** out = static_cast<FaceRecord**>(std::malloc(faces.size() * sizeof(FaceRecord*)));
    if (!out) {
        // Nobody else knows these faces yet, so they go before the failure is reported as null.
        for (FaceRecord* f : faces)
            geFaceDispose(f);
        return nullptr;
    }
    std::memcpy(out, faces.data(), faces.size() * sizeof(FaceRecord*));
    *count = int(faces.size());
    return out;
}

void ActionImportFace(const char* name) {
    if (!name) return;
    std::string path;
    File f = Open(ActionImportDirectory, "face", name, &path);
    // The list is made before the first block is read, so a file whose first word is foreign still
    // leaves an empty list in the scene.
    CoNode* list = NewList("face", &ActionFaceCounter, CoFaceListAllocate);
    // Reading stops at the first null. A face the list accepts belongs to it; one it refuses is
    // disposed of here.
    if (list)
        while (FaceRecord* face = ActionGeomReadFace(f.get()))
            if (!CoFaceListAddOneFace(list, face)) geFaceDispose(face);
    Imported(path, list);
}

void ActionImportPoly(const char* name) {
    // The range is checked here because the code below sends whatever is neither 0 nor 1 to the
    // Inventor reader.
    if (!name || ActionGeomFormat < 0 || ActionGeomFormat > 2) return;
    std::string path;
    // The extension comes from polyExtension but the reader from ActionGeomFormat, so
    // ActionGeomFormatAction must have run after a change of format, or one kind of file would
    // reach the other's reader.
    File f = Open(ActionImportDirectory, polyExtension, name, &path);
    if (ActionGeomFormat == 0) {
        // The program's own polyhedra keep their smoothing and their size.
        CoNode* list = NewList("poly", &ActionPolyCounter, CoPHListAllocate);
        if (list)
            while (PHedronRecord* p = ActionGeomReadPoly(f.get()))
                if (!CoPHListAddOnePolyhedron(list, p)) gePHedronDispose(p);
        Imported(path, list);
        return;
    }
    int count = 0;
    PHedronRecord** read = nullptr;
    {
        // Declared before the guard and so destroyed after it. The block ends before the error
        // below, so the progress hook is already removed when that is raised.
        Progress progress{path};
        const ProgressShown shown(&progress);
        // An Inventor model's File nodes read files of the model's own folder only.
        const std::string folder = path.substr(0, path.rfind('/') + 1);
        read =
            ActionGeomFormat == 1
                ? gePHedronReadWavefront(f.get(), &count)
                : gePHedronReadInventorIn(f.get(), &count, folder.empty() ? "." : folder.c_str());
    }
    f.reset();
    // Raised before NewList, so a model that yields nothing takes no name and adds no axis. The
    // reader's own reason is preferred to the general words.
    if (!read)
        Error(ImERR_NOT_IMPORTED, path.c_str(),
              geImportError()[0] ? geImportError() : "it holds no shapes");
    for (int i = 0; i < count; ++i) {
        gePHedronSetSingleMaterial(read[i], 1);
        gePHedronSetSmoothAngle(read[i], ActionPolySmoothMode ? ImSMOOTH_ANGLE : 0.0f);
    }
    // The whole array is scaled in one call, so the parts keep their proportions to one another. A
    // frame height of 486 gives a limit of 0.45 * 486 = 218.7.
    if (ActionPolyFitMode) gePHedronScaleToMax(read, count, 0.45f * float(FrameHeight));
    CoNode* list = NewList("poly", &ActionPolyCounter, CoPHListAllocate);
    // Once the list accepts the polyhedra it owns them; if it doesn't, they are disposed of here
    // and the null list keeps Imported from announcing a success.
    if (!list || !CoPHListAddListPolyhedra(list, read, count)) {
        for (int i = 0; i < count; ++i)
            gePHedronDispose(read[i]);
        list = nullptr;
    }
    // Frees the array alone; the polyhedra have been handed to the list or disposed of above.
    std::free(read);
    Imported(path, list);
}

void ActionImportPaint(const char* name) {
    if (!name) return;
    std::string path;
    File f = Open(GeometryDirectory, GeometryExtension, name, &path);
    int count = 0;
    FaceRecord** faces = ActionGeomReadPaintGeom(f.get(), path.c_str(), &count);
    // Error does not come back, so the code below runs with at least one face and the face counter
    // is untouched by a refused file.
    if (!faces) {
        f.reset();
        Error(ImERR_NO_SHAPES, path.c_str());
    }
    CoNode* list = NewList("face", &ActionFaceCounter, CoFaceListAllocate);
    // The list holds these same face pointers, so material and subdivision can still be set
    // through the array afterwards.
    if (list && CoFaceListAddListFaces(list, faces, count)) {
        for (int i = 0; i < count; ++i) {
            geFaceSetMaterial(faces[i], 1);
            geFaceChangeSubDiv(faces[i], GE_SUBDIV_ADAPTIVE, 1.0f);
        }
    } else {
        for (int i = 0; i < count; ++i)
            geFaceDispose(faces[i]);
        list = nullptr;
    }
    std::free(faces);
    f.reset();
    Imported(path, list);
    // Comes after Imported because Error leaves the function: the redraw is requested first, even
    // when the list refused the faces.
    if (!list) Error(ImERR_NO_SHAPES, path.c_str());
}
