// Undo and redo of topology edits through backup and restore: one level of undo that a second
// restore redoes, records on the edited mesh replayed across its lock ring, mesh files that
// come back byte for byte, and long random sequences of edits on a ring of six.
#include "morph/meshcheck.h"
#include "morph/meshedit.h"
#include "morph/meshgeom.h"
#include "morph/meshkey.h"
#include "morph/meshtest.h"
#include "morph/meshtopo.h"
#include "morph/meshtopotest.h"
#include "morph/meshundo.h"

#include <functional>
#include <random>
#include <sstream>
#include <string>
#include <vector>

namespace {

using topotest::At;
using topotest::Files;
using topotest::FileText;
using topotest::Messages;
using topotest::Side;
using topotest::UnitSquare;

std::vector<MeshRecord*> Ring(int n, int vertexKeys = 0, int tangentKeys = 0) {
    std::vector<MeshRecord*> ring;
    for (int i = 0; i < n; i++) {
        ring.push_back(MeshCreateMesh());
        ring.back()->NumGlobalVertexKeys = vertexKeys;
        ring.back()->NumGlobalTangentKeys = tangentKeys;
        if (i) MeshLockMesh(ring[0], ring.back());
    }
    return ring;
}

void BackupAll(const std::vector<MeshRecord*>& ring) {
    for (MeshRecord* m : ring)
        MeshBackupMesh(m);
}

// The first lines where two sets of files differ, or "" when they are the same.
std::string Differences(const std::vector<std::string>& a, const std::vector<std::string>& b) {
    std::string out;
    for (size_t f = 0; f < a.size() && f < b.size(); f++) {
        std::istringstream x(a[f]), y(b[f]);
        std::string l, r, last;
        for (int n = 1;; n++) {
            bool more = static_cast<bool>(std::getline(x, l));
            more = static_cast<bool>(std::getline(y, r)) || more;
            if (!more) break;
            if (l != r) {
                out += "mesh " + std::to_string(f + 1) + " line " + std::to_string(n) +
                       " after \"" + last + "\": \"" + l + "\" / \"" + r + "\"\n";
                break;
            }
            last = l;
            l.clear(), r.clear();
        }
    }
    return out;
}

void RestoreAll(const std::vector<MeshRecord*>& ring) {
    for (MeshRecord* m : ring)
        MeshRestoreMesh(m);
}

TEST_F(MeshTest, RestoreUndoesADivisionAndASecondRedoesIt) {
    MeshRecord* m = MeshCreateMesh();
    MeshPatchRecord* p = UnitSquare(m);
    MeshBackupMesh(m);
    EXPECT_EQ(m->undoCount, 0);
    ASSERT_EQ(MeshDividePatch(p, Side(p, 0), 0.5f, Side(p, 1), 0.5f), 0);
    MeshPatchRecord* a = At<MeshPatchRecord>(m, 2);
    MeshPatchRecord* b = At<MeshPatchRecord>(m, 3);
    EXPECT_EQ(m->undoCount, 1);
    MeshRestoreMesh(m);
    ASSERT_EQ(MeshCheck(m), "");
    EXPECT_EQ(m->patches.count, 1);
    EXPECT_FALSE(p->flags & ParentPatchFlag);
    // One pair that re-divides, on the undo list after the swap.
    EXPECT_EQ(m->undoCount, 2);
    EXPECT_EQ(m->redoCount, 0);
    EXPECT_EQ(m->undoFirst->action, MeshRedoSplitPatch);
    MeshRestoreMesh(m);
    ASSERT_EQ(MeshCheck(m), "");
    EXPECT_EQ(At<MeshPatchRecord>(m, 2), a);
    EXPECT_EQ(At<MeshPatchRecord>(m, 3), b);
    EXPECT_TRUE(p->flags & ParentPatchFlag);
    EXPECT_EQ(m->undoCount, 1);
    // Restoring with nothing recorded only swaps the lists.
    MeshRecord* empty = MeshCreateMesh();
    MeshRestoreMesh(empty);
    EXPECT_EQ(empty->undoCount, 0);
    EXPECT_EQ(empty->redoCount, 0);
}

TEST_F(MeshTest, TwoDivisionsAreUndoneNewestFirst) {
    MeshRecord* m = MeshCreateMesh();
    MeshPatchRecord* p = UnitSquare(m);
    std::string whole = FileText(m);
    MeshBackupMesh(m);
    ASSERT_EQ(MeshDividePatch(p, Side(p, 0), 0.5f, Side(p, 1), 0.5f), 0);
    auto* upper = static_cast<MeshPatchRecord*>(m->patches.last);
    ASSERT_EQ(MeshDividePatch(upper, Side(upper, 2), 0.5f, Side(upper, 3), 0.5f), 0);
    std::string divided = FileText(m);
    // The parent could not be rejoined while its child is divided: the order matters.
    MeshRestoreMesh(m);
    ASSERT_EQ(MeshCheck(m), "");
    EXPECT_EQ(FileText(m), whole);
    MeshRestoreMesh(m);
    ASSERT_EQ(MeshCheck(m), "");
    EXPECT_EQ(FileText(m), divided);
}

TEST_F(MeshTest, ARingIsRestoredThroughTheEditedMesh) {
    std::vector<MeshRecord*> ring = Ring(3);
    MeshPatchRecord* p = UnitSquare(ring[0]);
    MeshTilePatch(ring[0], p, 1);
    BackupAll(ring);
    std::vector<std::string> before = Files(ring);
    auto* q = At<MeshPatchRecord>(ring[1], 2);
    ASSERT_EQ(MeshDividePatch(q, Side(q, 2), 0.3f, Side(q, 3), 0.6f), 0);
    ASSERT_EQ(MeshCheck(ring[0]), "");
    EXPECT_EQ(ring[1]->undoCount, 1);
    EXPECT_EQ(ring[0]->undoCount + ring[2]->undoCount, 0);
    std::vector<std::string> after = Files(ring);
    MeshRestoreMesh(ring[1]);
    ASSERT_EQ(MeshCheck(ring[0]), "");
    // The others replay nothing: their topology came back with the edited mesh.
    for (int i : {0, 2}) {
        MeshRestoreMesh(ring[i]);
        EXPECT_EQ(ring[i]->undoCount + ring[i]->redoCount, 0);
    }
    EXPECT_EQ(Files(ring), before);
    RestoreAll(ring);
    ASSERT_EQ(MeshCheck(ring[0]), "");
    EXPECT_EQ(Files(ring), after);
}

TEST_F(MeshTest, BackupAndRestoreExchangePositionsFlagsAndKeys) {
    MeshRecord* m = MeshCreateMesh();
    m->NumGlobalVertexKeys = 2;
    MeshPatchRecord* p = UnitSquare(m);
    MeshVertexRecord* v = p->Corner[2];
    MeshTangentRecord* t = v->Tangent[MeshDown];
    MeshBackupMesh(m);
    MeshBackupMesh(m); // twice without an edit: the same state
    std::string before = FileText(m);
    float to[3] = {2, 3, 0.5f}, handle[2] = {1.5f, 1.5f};
    MeshSetVertex(v, to);
    MeshSetTangent(t, handle);
    MeshSetPickGeneric(v, 1);
    MeshKeyReplace(&v->KeyList, 7, 8, 0, 1);
    m->NumGlobalVertexKeys = 3;
    std::string moved = FileText(m);
    MeshRestoreMesh(m);
    EXPECT_EQ(FileText(m), before);
    EXPECT_FALSE(MeshInquirePickGeneric(v));
    float x, y, z;
    MeshGetBackupVertex(v, &x, &y, &z);
    EXPECT_EQ(x, 2);
    EXPECT_EQ(y, 3);
    MeshRestoreMesh(m);
    EXPECT_EQ(FileText(m), moved);
    EXPECT_TRUE(MeshInquirePickGeneric(v));
    EXPECT_EQ(MeshKeyFind(v->KeyList, 1)->Point[0], 7);
}

// Edits of a table, each made on the second of three locked meshes after a backup of all.
struct Edit {
    const char* name;
    std::function<void(std::vector<MeshRecord*>&)> setup; // before the backup
    std::function<int(MeshRecord*)> edit;                 // 0 when it was done
};

TEST_F(MeshTest, MeshFilesComeBackByteForByteThroughRestore) {
    auto two = [](std::vector<MeshRecord*>& r) {
        UnitSquare(r[0]);
        MeshTilePatch(r[0], At<MeshPatchRecord>(r[0], 1), 1);
    };
    auto divided = [&](std::vector<MeshRecord*>& r) {
        two(r);
        auto* p = At<MeshPatchRecord>(r[0], 1);
        MeshDividePatch(p, Side(p, 0), 0.5f, Side(p, 1), 0.5f);
    };
    auto split = [&](std::vector<MeshRecord*>& r) {
        two(r);
        float at[2] = {1.5f, 0};
        MeshSubdivideSpline(Side(At<MeshPatchRecord>(r[0], 2), 2), at);
    };
    Edit edits[] = {
        {"first patch", [](auto&) {}, [](MeshRecord* m) { return UnitSquare(m) ? 0 : -1; }},
        {"tile", two,
         [](MeshRecord* m) { return MeshTilePatch(m, At<MeshPatchRecord>(m, 2), 3) ? 0 : -1; }},
        {"drag", two,
         [](MeshRecord* m) {
             return MeshDragPatch(m, Side(At<MeshPatchRecord>(m, 1), 2)) ? 0 : -1;
         }},
        {"split", two,
         [](MeshRecord* m) {
             float at[2] = {0.5f, 0.3f};
             return MeshSubdivideSpline(Side(At<MeshPatchRecord>(m, 1), 1), at);
         }},
        {"divide", two,
         [](MeshRecord* m) {
             auto* p = At<MeshPatchRecord>(m, 2);
             return MeshDividePatch(p, Side(p, 2), 0.4f, Side(p, 3), 0.7f);
         }},
        {"divide a child", divided,
         [](MeshRecord* m) {
             auto* c = At<MeshPatchRecord>(m, 3);
             return MeshDividePatch(c, Side(c, 2), 0.5f, Side(c, 3), 0.5f);
         }},
        {"delete patch", two,
         [](MeshRecord* m) {
             auto* p = At<MeshPatchRecord>(m, 1);
             return MeshDeletePatch(&p);
         }},
        {"delete division", divided,
         [](MeshRecord* m) {
             MeshSplineRecord* d = Side(At<MeshPatchRecord>(m, 3), 3);
             return MeshDeleteSpline(&d);
         }},
        {"delete split vertex", split,
         [](MeshRecord* m) {
             MeshVertexRecord* w = Side(At<MeshPatchRecord>(m, 2), 2)->EndVertex;
             return MeshDeleteVertex(&w);
         }},
        {"delete division end", divided,
         [](MeshRecord* m) {
             MeshVertexRecord* w = Side(At<MeshPatchRecord>(m, 3), 3)->EndVertex;
             return MeshDeleteVertex(&w);
         }},
    };
    for (const Edit& e : edits) {
        SCOPED_TRACE(e.name);
        std::vector<MeshRecord*> ring = Ring(3, 2, 1);
        e.setup(ring);
        ASSERT_EQ(MeshCheck(ring[0]), "");
        BackupAll(ring);
        std::vector<std::string> before = Files(ring);
        // A move of this mesh's own, to see positions come back with the topology.
        if (MeshVertexRecord* v = At<MeshVertexRecord>(ring[1], 1)) {
            float to[3] = {-0.25f, -0.5f, 0};
            MeshSetVertex(v, to);
        }
        ASSERT_EQ(e.edit(ring[1]), 0);
        ASSERT_EQ(MeshCheck(ring[0]), "");
        std::vector<std::string> after = Files(ring);
        ASSERT_NE(after, before);
        RestoreAll(ring);
        ASSERT_EQ(MeshCheck(ring[0]), "");
        EXPECT_EQ(Files(ring), before);
        RestoreAll(ring);
        ASSERT_EQ(MeshCheck(ring[0]), "");
        EXPECT_EQ(Files(ring), after);
        for (MeshRecord* m : ring)
            MeshDeleteMesh(&m);
    }
}

// Random edits as the page makes them: a backup of the whole ring before an edit (sometimes a
// few edits in one period), all edits of a period on one member, moves on any member, restores
// of the whole ring; the rules hold after every step and two restores give the files back.
class RandomEdits {
public:
    RandomEdits(unsigned seed, std::vector<MeshRecord*> ring)
        : rng_(seed), ring_(std::move(ring)) {}

    void Step() {
        MeshRecord* m = ring_[editor_];
        int op = Int(12);
        // Past a few dozen patches only deletions and moves: small meshes, quick files.
        if (m->patches.count > 16 && op >= 1 && op <= 5) op = 8 - Int(3);
        switch (op) {
        case 0:
            if (!m->patches.count) {
                const float p0[3] = {Real(-1, 0), Real(-1, 0), 0},
                            p1[3] = {Real(1, 2), Real(-1, 0), 0};
                const float p2[3] = {Real(1, 2), Real(1, 2), 0},
                            p3[3] = {Real(-1, 0), Real(1, 2), 0};
                Edit([&] { MeshNewPatch(m, p0, p1, p2, p3); });
            }
            break;
        case 1:
            if (auto* p = Pick<MeshPatchRecord>(
                    m->patches, [](auto* x) { return !(x->flags & ChildPatchFlag); }))
                Edit([&] { MeshTilePatch(m, p, Int(4)); });
            break;
        case 2:
            if (auto* s = Pick<MeshSplineRecord>(m->splines)) Edit([&] { MeshDragPatch(m, s); });
            break;
        case 3:
            if (auto* s = Pick<MeshSplineRecord>(m->splines)) {
                float at[3];
                MeshEvalSpline(Real(0.05f, 0.95f), s, at);
                Edit([&] { MeshSubdivideSpline(s, at); });
            }
            break;
        case 4:
        case 5:
            if (auto* p = Pick<MeshPatchRecord>(
                    m->patches, [](auto* x) { return !(x->flags & ParentPatchFlag); })) {
                int tag = Int(2) * 2; // 0: across from left to right, 2: up from bottom to top
                MeshSplineRecord* s1 = InChain(p->Edge[tag]);
                MeshSplineRecord* s2 = InChain(p->Edge[tag + 1]);
                float t1 = Int(4) ? Real(0.1f, 0.9f) : 1, t2 = Int(4) ? Real(0.1f, 0.9f) : 0;
                Edit([&] { MeshDividePatch(p, s1, t1, s2, t2); });
            }
            break;
        case 6:
            if (auto* v = Pick<MeshVertexRecord>(
                    m->vertices, [](auto* x) { return (x->flags & ParametricFlag) != 0; }))
                Edit([&] { MeshDeleteVertex(&v); });
            break;
        case 7:
            if (auto* s = Pick<MeshSplineRecord>(
                    m->splines, [](auto* x) { return (x->flags & InteriorFlag) != 0; }))
                Edit([&] { MeshDeleteSpline(&s); });
            break;
        case 8:
            if (auto* p = Pick<MeshPatchRecord>(m->patches)) Edit([&] { MeshDeletePatch(&p); });
            break;
        case 9: {
            MeshRecord* any = ring_[Int(static_cast<int>(ring_.size()))];
            if (auto* v = Pick<MeshVertexRecord>(any->vertices)) {
                float to[3] = {v->Point[0] + Real(-0.1f, 0.1f), v->Point[1] + Real(-0.1f, 0.1f), 0};
                MeshSetVertex(v, to);
            }
            break;
        }
        case 10:
            RestoreTwice();
            break;
        default:
            // A new period, edited through another member.
            editor_ = Int(static_cast<int>(ring_.size()));
            Backup();
            break;
        }
        ASSERT_EQ(MeshCheck(ring_[0]), "") << "step " << steps_;
        steps_++;
    }

    int Edits() const { return edits_; }

private:
    int Int(int n) { return std::uniform_int_distribution<int>(0, n - 1)(rng_); }
    float Real(float a, float b) { return std::uniform_real_distribution<float>(a, b)(rng_); }

    template <typename T, typename Keep>
    T* Pick(MeshElementList& list, Keep keep) {
        std::vector<T*> all;
        for (MeshElement* e = list.first; e; e = e->next)
            if (keep(static_cast<T*>(e))) all.push_back(static_cast<T*>(e));
        return all.empty() ? nullptr : all[Int(static_cast<int>(all.size()))];
    }
    template <typename T>
    T* Pick(MeshElementList& list) {
        return Pick<T>(list, [](auto*) { return true; });
    }

    MeshSplineRecord* InChain(MeshEdgeRecord* d) {
        std::vector<MeshSplineRecord*> all;
        for (MeshEdgeSplineNode* n = d ? d->splines : nullptr; n; n = n->next)
            all.push_back(n->spline);
        return all.empty() ? nullptr : all[Int(static_cast<int>(all.size()))];
    }

    // The page backs the ring up before most edits; all edits of one period go through the
    // same member, so that its records undo them in order.
    template <typename F>
    void Edit(F edit) {
        if (Int(3)) Backup();
        edit();
        edits_++;
    }

    // The files at a backup are kept for one period in three (writing them is most of the
    // test's time); a restore then compares with them.
    void Backup() {
        BackupAll(ring_);
        backedUp_.clear();
        if (!Int(3)) backedUp_ = Files(ring_);
    }

    void RestoreTwice() {
        std::vector<std::string> now = Files(ring_);
        RestoreAll(ring_);
        ASSERT_EQ(MeshCheck(ring_[0]), "") << "step " << steps_;
        if (!backedUp_.empty()) {
            EXPECT_EQ(Differences(Files(ring_), backedUp_), "") << "step " << steps_;
        }
        RestoreAll(ring_);
        ASSERT_EQ(MeshCheck(ring_[0]), "") << "step " << steps_;
        EXPECT_EQ(Differences(Files(ring_), now), "") << "step " << steps_;
    }

    std::mt19937 rng_;
    std::vector<MeshRecord*> ring_;
    std::vector<std::string> backedUp_;
    int editor_ = 0;
    int steps_ = 0;
    int edits_ = 0;
};

TEST_F(MeshTest, RandomEditsKeepTheRuleAndRestoreTwiceGivesTheFilesBack) {
    for (unsigned seed : {1u, 2u, 3u}) {
        SCOPED_TRACE(seed);
        std::vector<MeshRecord*> ring = Ring(6, 2, 2);
        RandomEdits run(seed, ring);
        while (run.Edits() < 300 && !HasFatalFailure())
            run.Step();
        for (MeshRecord* m : ring)
            MeshDeleteMesh(&m);
        EXPECT_EQ(MeshList()->count, 0);
    }
}

} // namespace
