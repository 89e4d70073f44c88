// Wavefront OBJ import. The faces of a read are kept until the end of the file, when the
// shared lists are complete: only then is it known whether the file has normals or texture
// coordinates at all, so corners that name a list the file lacks lose those indices instead of
// leaving drawing to read an empty list. Each polyhedron is then built in creation order.
#include "geometry/wavefront.h"

#include "geometry/edges.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <new>
#include <vector>

namespace {

geImportProgress progressCall = nullptr;
void* progressData = nullptr;

struct Face {
    int line; // physical line of the face, for messages
    int material;
    size_t first; // its corners in the read's corner lists
    int n;
    bool normals; // the first corner gave a normal index
    bool uvs;     // the first corner gave a texture index
};

struct Polyhedron {
    int material; // -99 once its faces use more than one
    std::vector<Face> faces;
};

struct Read {
    std::vector<float> positions, normals, uvs; // three, three and two floats an entry
    std::vector<int32_t> vi, ti, ni;
    std::vector<Polyhedron> polyhedra;
    int current = 0;
    bool smoothing = false;
    bool startNew = true;
    int group = -1;
    int material = 1;
};

// An index as the file gives it turned into a list position: negative ones count back from the
// end of what was read so far, positive ones from 1. false when it names no entry at all.
bool listIndex(int32_t given, size_t floats, size_t width, int32_t* index) {
    size_t count = floats / width;
    if (given < 0) {
        int64_t i = static_cast<int64_t>(count) + given;
        if (i < 0) return false;
        *index = static_cast<int32_t>(i);
    } else {
        *index = given > 0 ? given - 1 : 0;
    }
    return true;
}

// false when a number is given but is no finite float (NaN, an infinity, 1e308): such a
// coordinate would spoil the model's bounds and every fit made of them.
bool readNumbers(geWFReader* r, std::vector<float>& list, int n) {
    for (int k = 0; k < n; ++k) {
        const std::string word = geGetNextToken(r);
        const char* s = word.c_str();
        if (*s == '+' && s[1] != '-') ++s;
        float v = 0; // a missing number, or a word that is none, reads as 0
        const auto [end, error] = std::from_chars(s, word.c_str() + word.size(), v);
        (void)end;
        if (error == std::errc::result_out_of_range ||
            (error == std::errc() && !std::isfinite(v))) {
            geSetImportError("line %d: %.40s is not a finite number", r->firstLine, word.c_str());
            return false;
        }
        list.push_back(error == std::errc() ? v : 0.f);
    }
    return true;
}

void smoothLine(geWFReader* r, Read& d) {
    std::string word = geGetString(r);
    if (word.empty()) {
        fprintf(stderr, "s must be followed by 0/1 on/off\n");
        return;
    }
    if (word == "off" || word == "0") {
        if (d.smoothing) {
            d.startNew = true;
            d.current = static_cast<int>(d.polyhedra.size());
        }
        d.smoothing = false;
        return;
    }
    d.smoothing = true;
    d.group = atoi(word.c_str());
    int found = geSmoothGroupExists(d.group);
    if (found >= 0) {
        d.current = found;
        d.startNew = false;
    } else {
        d.startNew = true;
        d.current = static_cast<int>(d.polyhedra.size());
    }
}

void materialLine(geWFReader* r, Read& d) {
    std::string name = geGetString(r);
    if (name.empty()) {
        fprintf(stderr, "usemtl must be folw. by mater. #\n");
        return;
    }
    if (d.polyhedra.empty())
        d.material = geSetDefaultMaterialName(name);
    else
        d.material = geGetMaterialId(name);
}

void faceLine(geWFReader* r, Read& d) {
    if (d.startNew) {
        d.current = static_cast<int>(d.polyhedra.size());
        d.polyhedra.push_back(Polyhedron{d.material, {}});
        int entry = geAddPolyhedronEntry();
        if (d.smoothing) geSetSmoothGroup(entry, d.group);
        d.startNew = false;
    }
    Face face{r->firstLine, d.material, d.vi.size(), 0, false, false};
    for (std::string word = geGetNextToken(r); !word.empty(); word = geGetNextToken(r)) {
        int32_t v, t, n, vi, ti, ni;
        bool ok = geParseFaceToken(word, &v, &t, &n);
        if (ok && v == 0) ok = false;
        if (ok)
            ok = listIndex(v, d.positions.size(), 3, &vi) && listIndex(t, d.uvs.size(), 2, &ti) &&
                 listIndex(n, d.normals.size(), 3, &ni);
        if (!ok) {
            fprintf(stderr, "Wavefront line %d: bad face corner \"%s\", face skipped\n",
                    r->firstLine, word.c_str());
            d.vi.resize(face.first);
            d.ti.resize(face.first);
            d.ni.resize(face.first);
            return;
        }
        if (face.n == 0) {
            face.normals = n != 0;
            face.uvs = t != 0;
        }
        d.vi.push_back(vi);
        d.ti.push_back(ti);
        d.ni.push_back(ni);
        ++face.n;
    }
    Polyhedron& p = d.polyhedra[static_cast<size_t>(d.current)];
    if (d.material != p.material) p.material = -99;
    p.faces.push_back(face);
}

void freeAll(std::vector<PHedronRecord*>& made) {
    for (PHedronRecord* p : made)
        gePHedronDispose(p);
    made.clear();
}

// Builds one polyhedron from its faces and the whole file's lists; none when it cannot be made.
PHedronRecord* build(Read& d, int index) {
    Polyhedron& source = d.polyhedra[static_cast<size_t>(index)];
    PHedronRecord* p = gePHedronBeginNew();
    if (!p) return nullptr;
    bool haveNormals = !d.normals.empty();
    bool haveUvs = !d.uvs.empty();
    int withNormals = 0;
    for (const Face& f : source.faces) {
        bool normals = f.normals, uvs = f.uvs;
        if ((normals && !haveNormals) || (uvs && !haveUvs)) {
            fprintf(stderr, "Wavefront line %d: the file has no %s, the face keeps its positions\n",
                    f.line, normals && !haveNormals ? "normals" : "texture coordinates");
            if (!haveNormals) normals = false;
            if (!haveUvs) uvs = false;
        }
        gePHedronIndexAddPolygon(p, f.n, &d.vi[f.first], normals ? &d.ni[f.first] : nullptr,
                                 uvs ? &d.ti[f.first] : nullptr, f.material, 1);
        if (normals) {
            geIncrPolygWithVNormals(index);
            ++withNormals;
        }
    }
    int faces = static_cast<int>(source.faces.size());
    bool ok = gePHedronAddVertices(p, static_cast<int>(d.positions.size() / 3),
                                   reinterpret_cast<const geVec3*>(d.positions.data())) >= 0;
    bool complete = false;
    if (withNormals > 0) {
        ok =
            ok && gePHedronAddVertexNormals(p, static_cast<int>(d.normals.size() / 3),
                                            reinterpret_cast<const geVec3*>(d.normals.data())) >= 0;
        complete = withNormals < faces;
    } else if (geHasASmoothGroup(index)) {
        gePHedronSetNormalUsage(p, USE_VERTEX_NORMALS);
    }
    ok = ok && gePHedronAddVertexUvs(p, static_cast<int>(d.uvs.size() / 2),
                                     reinterpret_cast<const geVec2*>(d.uvs.data())) >= 0;
    if (!ok) {
        gePHedronDispose(p);
        return nullptr;
    }
    gePHedronCleanUp(p);
    // The polygons were added before the positions, and the clean-up may have reset corners to
    // 0: finishing cleans them again against the positions.
    for (int j = 0; j < p->npolygons; ++j)
        p->polygons[j]->clean = 0;
    if (complete) {
        // The polygons' own normals are needed to complete the others; the clean-up has made
        // every index name an entry.
        for (int j = 0; j < p->npolygons; ++j)
            gePolygonCompNormal(p->polygons[j], p->vertices);
        gePHedronCompleteVertexNorms(p, d.smoothing ? 1 : 0);
    }
    gePHedronEndNew(p);
    if (source.material != -99) gePHedronSetSingleMaterial(p, source.material);
    return p;
}

void reportProgress(const geWFReader& r, int64_t total) {
    if (progressCall) progressCall(progressData, r.bytes, total);
}

} // namespace

void geSetImportProgress(geImportProgress progress, void* data) {
    progressCall = progress;
    progressData = data;
}

PHedronRecord** gePHedronReadWavefront(FILE* file, int* count) {
    if (count) *count = 0;
    if (!file) return nullptr;
    geInitWavefrontUtil();
    geSetImportError(nullptr);
    // The size for the progress, from the stream itself (the file may be read through a bounded
    // stream that has no descriptor).
    int64_t total = 0;
    if (std::fseek(file, 0, SEEK_END) == 0) {
        total = std::max<int64_t>(0, std::ftell(file));
        if (std::fseek(file, 0, SEEK_SET) != 0) total = 0;
    }
    std::vector<PHedronRecord*> made;
    try {
        auto reader = std::make_unique<geWFReader>();
        geWFReader* r = reader.get();
        r->file = file;
        Read d;
        int64_t nextReport = 1 << 20;
        while (geGetLine(r)) {
            if (r->bytes >= nextReport) {
                reportProgress(*r, total);
                nextReport = r->bytes + (1 << 20);
            }
            char first = r->line[0];
            if (first != 'v' && first != 's' && first != 'u' && first != 'f') continue;
            std::string word = geGetNextToken(r);
            bool numbers = true;
            if (word == "v") {
                numbers = readNumbers(r, d.positions, 3);
            } else if (word == "vn") {
                numbers = readNumbers(r, d.normals, 3);
            } else if (word == "vt") {
                numbers = readNumbers(r, d.uvs, 2);
            } else if (word == "s") {
                smoothLine(r, d);
            } else if (word == "usemtl") {
                materialLine(r, d);
            } else if (word == "f" || word == "fo") {
                faceLine(r, d);
            }
            if (!numbers) return nullptr;
        }
        reportProgress(*r, total);
        if (r->overlong) {
            geSetImportError("line %d is longer than %zu MB: not an OBJ file", r->overlong,
                             GE_WF_LINE_BOUND >> 20);
            return nullptr;
        }
        if (std::ferror(file)) {
            geSetImportError("the file could not be read to its end");
            return nullptr;
        }
        if (d.polyhedra.empty()) {
            geSetImportError("the file holds no faces");
            return nullptr;
        }
        made.reserve(d.polyhedra.size());
        for (int i = 0; i < static_cast<int>(d.polyhedra.size()); ++i) {
            PHedronRecord* p = build(d, i);
            if (!p) {
                freeAll(made);
                return nullptr;
            }
            made.push_back(p);
        }
    } catch (const std::bad_alloc&) {
        freeAll(made);
        geSetImportError("not enough memory for the model");
        return nullptr;
    }
    auto** list = static_cast<PHedronRecord**>(malloc(sizeof(PHedronRecord*) * made.size()));
    if (!list) {
        freeAll(made);
        return nullptr;
    }
    for (size_t i = 0; i < made.size(); ++i)
        list[i] = made[i];
    if (count) *count = static_cast<int>(made.size());
    return list;
}
