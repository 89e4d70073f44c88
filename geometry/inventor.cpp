// Open Inventor import through Coin: search the scene for each shape type, and turn the shape
// at the end of every path into a polyhedron of all the coordinates in effect, transformed by
// the path's matrix, with the shape's faces. Indices are checked against their lists before a
// face is added, so a bad file loses faces (or their normals), never reads outside a list.
#include "geometry/inventor.h"

#include <Inventor/SbLinear.h>
#include <Inventor/SbViewportRegion.h>
#include <Inventor/SoDB.h>
#include <Inventor/SoFullPath.h>
#include <Inventor/SoInput.h>
#include <Inventor/SoPath.h>
#include <Inventor/actions/SoGetMatrixAction.h>
#include <Inventor/actions/SoSearchAction.h>
#include <Inventor/errors/SoReadError.h>
#include <Inventor/lists/SoPathList.h>
#include <Inventor/misc/SoChildList.h>
#include <Inventor/nodekits/SoBaseKit.h>
#include <Inventor/nodekits/SoNodeKit.h>
#include <Inventor/nodes/SoCoordinate3.h>
#include <Inventor/nodes/SoFaceSet.h>
#include <Inventor/nodes/SoFile.h>
#include <Inventor/nodes/SoGroup.h>
#include <Inventor/nodes/SoIndexedFaceSet.h>
#include <Inventor/nodes/SoIndexedTriangleStripSet.h>
#include <Inventor/nodes/SoNormal.h>
#include <Inventor/nodes/SoQuadMesh.h>
#include <Inventor/nodes/SoSeparator.h>
#include <Inventor/nodes/SoTriangleStripSet.h>

#include "base/outsidefile.h"
#include "geometry/wavefront.h"

#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <string>
#include <utility>
#include <vector>

namespace {

SoSearchAction* searchAction = nullptr;

// A scene read is refused, rather than searched, when it nests deeper than this, holds itself
// (a USE of a node inside its own definition) or has more paths to its nodes than a model has.
constexpr int kDepthBound = 200;
constexpr long kVisitBound = 2'000'000;
constexpr int kFileDepthBound = 8; // File nodes within File nodes
constexpr size_t kIncludeBound = OUTSIDE_MODEL_BOUND;

// The read in progress: the model's folder, which its File nodes may not leave; the nesting of
// File nodes; the first refusal; Coin's last read error.
struct SceneRead {
    std::string folder;
    int fileDepth = 0;
    std::string refused;
    std::string coinError;
} sceneRead;

void refuseScene(const std::string& why) {
    if (sceneRead.refused.empty()) sceneRead.refused = why;
}

// A File node reads only a file of the model's folder (its links followed), a regular file of
// a model's size, and File nodes nest only so far (a file that includes itself ends there).
class CheckedFile : public SoFile {
public:
    static void* make() { return new CheckedFile; }

protected:
    SbBool readNamedFile(SoInput* in) override {
        const char* given = name.getValue().getString();
        if (!given || !given[0]) return SoFile::readNamedFile(in);
        if (sceneRead.folder.empty()) {
            refuseScene(std::string("File node \"") + given + "\": the model's folder is not known");
            return FALSE;
        }
        if (given[0] == '/') {
            refuseScene(std::string("File node \"") + given +
                   "\" names a file outside the model's folder");
            return FALSE;
        }
        if (sceneRead.fileDepth >= kFileDepthBound) {
            refuseScene(std::string("File node \"") + given + "\" nests deeper than " +
                   std::to_string(kFileDepthBound) + " (a file that includes itself)");
            return FALSE;
        }
        const std::string path = sceneRead.folder + "/" + given;
        OutsideFileStatus status;
        const int fd = OutsideFileOpen(path.c_str(), kIncludeBound, &status, sceneRead.folder.c_str());
        if (fd < 0) {
            refuseScene(std::string("File node \"") + given + "\": " +
                   (status.fault == OUTSIDE_CANNOT_OPEN ? "no such file in the model's folder"
                                                        : status.words));
            return FALSE;
        }
        ::close(fd);
        ++sceneRead.fileDepth;
        const SbBool ok = SoFile::readNamedFile(in);
        --sceneRead.fileDepth;
        return ok;
    }
};

void coinReadError(const SoError* error, void*) {
    if (error && sceneRead.coinError.empty()) sceneRead.coinError = error->getDebugString().getString();
}

// false, with the refusal said, when the graph below node recurses or explodes; a link that
// closes a cycle is cut so that the graph can be freed.
bool bounded(SoNode* node, int depth, std::vector<SoNode*>& stack, long& visits) {
    if (depth > kDepthBound) {
        refuseScene("the scene nests deeper than " + std::to_string(kDepthBound) + " nodes");
        return false;
    }
    if (++visits > kVisitBound) {
        refuseScene("the scene has more node paths than a model has (nodes used over and over)");
        return false;
    }
    SoChildList* children = node->getChildren();
    if (!children) return true;
    stack.push_back(node);
    bool ok = true;
    for (int i = 0; ok && i < children->getLength(); ++i) {
        SoNode* child = (*children)[i];
        if (!child) continue;
        if (std::find(stack.begin(), stack.end(), child) != stack.end()) {
            const char* name = child->getName().getString();
            refuseScene(std::string("node ") + (name && name[0] ? name : "") +
                   " holds itself (a USE of a node inside its own definition)");
            if (node->isOfType(SoGroup::getClassTypeId()))
                static_cast<SoGroup*>(node)->removeChild(i);
            ok = false;
            break;
        }
        ok = bounded(child, depth + 1, stack, visits);
    }
    stack.pop_back();
    return ok;
}

// Every cycle of the graph cut (so that unref frees it), after a refusal.
void cutCycles(SoNode* node, std::vector<SoNode*>& stack, int depth) {
    SoChildList* children = node->getChildren();
    if (!children || depth > kDepthBound) return;
    stack.push_back(node);
    for (int i = 0; i < children->getLength(); ++i) {
        SoNode* child = (*children)[i];
        if (!child) continue;
        if (std::find(stack.begin(), stack.end(), child) != stack.end()) {
            if (node->isOfType(SoGroup::getClassTypeId())) {
                static_cast<SoGroup*>(node)->removeChild(i);
                --i;
            }
            continue;
        }
        cutCycles(child, stack, depth + 1);
    }
    stack.pop_back();
}
SoGetMatrixAction* matrixAction = nullptr;

// The last node of the type met on the way along the path: the one in effect for its tail.
SoNode* lastOnPath(SoPath* path, SoType type) {
    searchAction->reset();
    searchAction->setInterest(SoSearchAction::ALL);
    searchAction->setType(type, TRUE);
    searchAction->apply(path);
    const SoPathList& found = searchAction->getPaths();
    if (found.getLength() == 0) return nullptr;
    // The full path's tail: a path into a node kit otherwise ends at the kit. The cast is the
    // library's own way to see a path whole (SoFullPath adds no data to SoPath).
    SoNode* tail = static_cast<SoFullPath*>(found[found.getLength() - 1])->getTail();
    return tail && tail->isOfType(type) ? tail : nullptr;
}

struct Shape {
    PHedronRecord* p;
    int n;        // coordinates
    int nnormals; // normals, 0 without a normal node
    bool normals;
};

bool indicesInRange(const std::vector<int32_t>& indices, int n) {
    for (int32_t i : indices)
        if (i < 0 || i >= n) return false;
    return true;
}

// Adds one face when every index names an entry; normals are the vertex indices or the given
// list.
void addFace(const Shape& s, const std::vector<int32_t>& vi, const std::vector<int32_t>* ni) {
    if (vi.size() < 3 || !indicesInRange(vi, s.n)) return;
    // Normals bound otherwise than per vertex (one per face, say) do not fit the corners: the
    // face keeps its shape without them.
    if (ni && (ni->size() != vi.size() || !indicesInRange(*ni, s.nnormals))) ni = nullptr;
    gePHedronIndexAddPolygon(s.p, static_cast<int>(vi.size()), vi.data(), ni ? ni->data() : nullptr,
                             nullptr, -1, 1);
}

// Consecutive corners from `first`, normals the same indices when the shape has them.
void addRun(const Shape& s, int first, int count) {
    std::vector<int32_t> vi;
    for (int k = 0; k < count; ++k)
        vi.push_back(first + k);
    addFace(s, vi, s.normals ? &vi : nullptr);
}

// The triangles of a strip, every one turned the same way.
void addStrip(const Shape& s, const std::vector<int32_t>& strip, bool normals) {
    for (size_t k = 0; k + 2 < strip.size(); ++k) {
        std::vector<int32_t> t = {strip[k], strip[k + 1], strip[k + 2]};
        if (k % 2) std::swap(t[0], t[2]);
        addFace(s, t, normals ? &t : nullptr);
    }
}

void faceSet(const Shape& s, const SoFaceSet* node) {
    int running = 0;
    for (int e = 0; e < node->numVertices.getNum(); ++e) {
        int count = node->numVertices[e];
        if (count == -1) {
            if (e > 0) continue; // only a first entry may take all the coordinates
            count = s.n;
        }
        if (count < 0) continue;
        if (static_cast<int64_t>(running) + count <= s.n) addRun(s, running, count);
        running =
            static_cast<int>(std::min<int64_t>(static_cast<int64_t>(running) + count, s.n + 1));
    }
}

void indexedFaceSet(const Shape& s, const SoIndexedFaceSet* node) {
    int n = node->coordIndex.getNum();
    const int32_t* ci = node->coordIndex.getValues(0);
    int nn = node->normalIndex.getNum();
    const int32_t* ni = node->normalIndex.getValues(0);
    bool normals = s.normals && nn > 0;
    std::vector<int32_t> vi, nvi;
    for (int i = 0; i < n; ++i) {
        if (ci[i] == -1) {
            addFace(s, vi, normals ? &nvi : nullptr);
            vi.clear();
            nvi.clear();
            continue;
        }
        vi.push_back(ci[i]);
        if (normals && i < nn) nvi.push_back(ni[i]); // a corner without one: no normals
    }
    // Corners after the last -1 make no face.
}

void triangleStripSet(const Shape& s, const SoTriangleStripSet* node) {
    int start = node->startIndex.getValue();
    int64_t running = start;
    for (int e = 0; e < node->numVertices.getNum(); ++e) {
        int count = node->numVertices[e];
        if (count == -1) {
            if (e > 0) continue;
            count = s.n - start;
        }
        if (count < 0) continue;
        if (count >= 3 && running >= 0 && running + count <= s.n) {
            std::vector<int32_t> strip;
            for (int k = 0; k < count; ++k)
                strip.push_back(static_cast<int32_t>(running + k));
            addStrip(s, strip, s.normals);
        }
        running += count;
    }
}

void indexedTriangleStripSet(const Shape& s, const SoIndexedTriangleStripSet* node) {
    int n = node->coordIndex.getNum();
    const int32_t* ci = node->coordIndex.getValues(0);
    std::vector<int32_t> strip;
    for (int i = 0; i <= n; ++i) {
        if (i == n || ci[i] == -1) {
            addStrip(s, strip, false);
            strip.clear();
        } else {
            strip.push_back(ci[i]);
        }
    }
}

void quadMesh(const Shape& s, const SoQuadMesh* node) {
    int64_t start = node->startIndex.getValue();
    int64_t rows = node->verticesPerColumn.getValue();
    int64_t columns = node->verticesPerRow.getValue();
    if (start < 0 || rows < 2 || columns < 2 || start + rows * columns > s.n) return;
    for (int64_t r = 0; r + 1 < rows; ++r)
        for (int64_t c = 0; c + 1 < columns; ++c) {
            auto b = static_cast<int32_t>(start + r * columns + c);
            auto C = static_cast<int32_t>(columns);
            std::vector<int32_t> q = {b, b + 1, b + 1 + C, b + C};
            addFace(s, q, s.normals ? &q : nullptr);
        }
}

PHedronRecord* convert(SoPath* path) {
    auto* coordinates =
        static_cast<SoCoordinate3*>(lastOnPath(path, SoCoordinate3::getClassTypeId()));
    if (!coordinates) return nullptr;
    PHedronRecord* p = gePHedronBeginNew();
    if (!p) return nullptr;
    auto* normalNode = static_cast<SoNormal*>(lastOnPath(path, SoNormal::getClassTypeId()));
    matrixAction->apply(path);
    const SbMatrix& m = matrixAction->getMatrix();
    Shape s{p, coordinates->point.getNum(), 0, normalNode != nullptr};
    std::vector<float> flat;
    for (int i = 0; i < s.n; ++i) {
        SbVec3f v;
        m.multVecMatrix(coordinates->point[i], v);
        flat.insert(flat.end(), {v[0], v[1], v[2]});
    }
    gePHedronAddVertices(p, s.n, reinterpret_cast<const geVec3*>(flat.data()));
    if (normalNode) {
        s.nnormals = normalNode->vector.getNum();
        flat.clear();
        for (int i = 0; i < s.nnormals; ++i) {
            SbVec3f v;
            m.multDirMatrix(normalNode->vector[i], v);
            flat.insert(flat.end(), {v[0], v[1], v[2]});
        }
        gePHedronAddVertexNormals(p, s.nnormals, reinterpret_cast<const geVec3*>(flat.data()));
    }
    SoNode* shape = static_cast<SoFullPath*>(path)->getTail();
    SoType type = shape->getTypeId();
    if (type.isDerivedFrom(SoIndexedTriangleStripSet::getClassTypeId()))
        indexedTriangleStripSet(s, static_cast<SoIndexedTriangleStripSet*>(shape));
    else if (type.isDerivedFrom(SoTriangleStripSet::getClassTypeId()))
        triangleStripSet(s, static_cast<SoTriangleStripSet*>(shape));
    else if (type.isDerivedFrom(SoIndexedFaceSet::getClassTypeId()))
        indexedFaceSet(s, static_cast<SoIndexedFaceSet*>(shape));
    else if (type.isDerivedFrom(SoFaceSet::getClassTypeId()))
        faceSet(s, static_cast<SoFaceSet*>(shape));
    else if (type.isDerivedFrom(SoQuadMesh::getClassTypeId()))
        quadMesh(s, static_cast<SoQuadMesh*>(shape));
    gePHedronEndNew(p);
    // Each shape was given the whole coordinate list it shares with others: the points its faces
    // do not use would widen its bounds (and the fit an import makes of them) and cost memory.
    gePHedronCleanUp(p);
    return p;
}

} // namespace

PHedronRecord** gePHedronReadInventor(FILE* file, int* count) {
    return gePHedronReadInventorIn(file, count, nullptr);
}

PHedronRecord** gePHedronReadInventorIn(FILE* file, int* count, const char* folder) {
    if (count) *count = 0;
    if (!searchAction) {
        SoDB::init();
        SoNodeKit::init();
        SoType::overrideType(SoFile::getClassTypeId(), CheckedFile::make);
        SoFile::setSearchOK(TRUE); // the shapes a File node read are the model's too
        SoReadError::setHandlerCallback(coinReadError, nullptr);
        searchAction = new SoSearchAction;
        matrixAction = new SoGetMatrixAction(SbViewportRegion());
    }
    geSetImportError(nullptr);
    if (!file) return nullptr;
    sceneRead = SceneRead{};
    sceneRead.folder = folder ? folder : "";
    SoSeparator* root = nullptr;
    {
        // File nodes are looked for in the model's folder alone.
        SoInput::clearDirectories();
        if (!sceneRead.folder.empty()) SoInput::addDirectoryFirst(sceneRead.folder.c_str());
        SoInput input;
        input.setFilePointer(file);
        root = SoDB::readAll(&input);
        SoInput::clearDirectories();
    }
    if (root) root->ref();
    if (root && sceneRead.refused.empty()) {
        std::vector<SoNode*> stack;
        long visits = 0;
        bounded(root, 0, stack, visits);
    }
    if (!sceneRead.refused.empty() || !root) {
        if (!sceneRead.refused.empty())
            geSetImportError("%s", sceneRead.refused.c_str());
        else
            geSetImportError("%s", sceneRead.coinError.empty() ? "not an Inventor scene"
                                                           : sceneRead.coinError.c_str());
        if (root) {
            std::vector<SoNode*> stack;
            cutCycles(root, stack, 0);
            root->unref();
        }
        return nullptr;
    }
    std::vector<PHedronRecord*> made;
    searchAction->reset();
    searchAction->setInterest(SoSearchAction::ALL);
    searchAction->setType(SoBaseKit::getClassTypeId(), TRUE);
    searchAction->apply(root);
    if (searchAction->getPaths().getLength() > 0) SoBaseKit::setSearchingChildren(TRUE);
    const SoType types[] = {SoFaceSet::getClassTypeId(), SoIndexedFaceSet::getClassTypeId(),
                            SoTriangleStripSet::getClassTypeId(),
                            SoIndexedTriangleStripSet::getClassTypeId(),
                            SoQuadMesh::getClassTypeId()};
    for (const SoType& type : types) {
        searchAction->reset();
        searchAction->setInterest(SoSearchAction::ALL);
        searchAction->setType(type, TRUE);
        searchAction->apply(root);
        SoPathList paths(searchAction->getPaths()); // the searches below reuse the action
        for (int i = 0; i < paths.getLength(); ++i) {
            if (PHedronRecord* p = convert(paths[i])) made.push_back(p);
        }
    }
    root->unref();
    if (made.empty()) {
        geSetImportError("the scene holds no face sets, strip sets or quad meshes");
        return nullptr;
    }
    auto** list = static_cast<PHedronRecord**>(malloc(sizeof(PHedronRecord*) * made.size()));
    if (!list) {
        for (PHedronRecord* p : made)
            gePHedronDispose(p);
        return nullptr;
    }
    for (size_t i = 0; i < made.size(); ++i)
        list[i] = made[i];
    if (count) *count = static_cast<int>(made.size());
    return list;
}
