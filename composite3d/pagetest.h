// Test support of the 3D page: a total setup of its own made the page's current one (with the
// page's node kinds registered), and the page's parts put back when the test ends; the setup
// folder in a test home with frame reads that read nothing; the scene's nodes found by name.
#pragma once

#include "composite3d/action.h"
#include "composite3d/layertest.h"

#include "base/error.h"
#include "base/testhome.h"
#include "scene/coNode.h"

#include <cstdio>
#include <filesystem>
#include <string>

namespace pagetest {

inline void MakeCurrent(ActionTotalSetupRecord* s) {
    ActionLayers = s->Layers;
    ActionEditor = s->Editor;
    ActionChannelEditor = s->ChannelEditor;
}

// The page on a setup of its own, over a small pool.
struct Page {
    layertest::Pool pool{8, 4, 8};
    ActionTotalSetupRecord* setup = ActionTotalSetupAllocate(0);
    CoEditor* savedEditor = ActionEditor;
    ChannelEditorRecord* savedChannels = ActionChannelEditor;
    Page() {
        if (!setup) return;
        MakeCurrent(setup);
        ActionRegisterNodeTypes();
    }
    ~Page() {
        ActionLayers = pool.table;
        ActionEditor = savedEditor;
        ActionChannelEditor = savedChannels;
        ActionTotalSetupDispose(&setup);
    }
    Page(const Page&) = delete;
    Page& operator=(const Page&) = delete;
};

inline void NoFrameRead(int, void*) {}

// A test home with the page's setup folder in it; frames read as nothing.
struct SetupHome {
    TestHome home;
    std::filesystem::path dir = home / "action";
    void (*savedRead)(int, void*) = ActionFrameRead;
    SetupHome() {
        ErrorInit();
        ActionFrameRead = NoFrameRead;
        std::filesystem::create_directories(dir);
        std::snprintf(ActionDirectory, sizeof ActionDirectory, "%s", dir.c_str());
    }
    ~SetupHome() {
        ActionFrameRead = savedRead;
        ActionDirectory[0] = '\0';
    }
};

inline CoNode* Named(const std::string& name) {
    CoDatabase* db = ActionDatabase();
    for (int i = 0; db && i < CoDatabaseGetSize(db); ++i)
        if (CoNode* n = CoDatabaseGetNode(db, i); n && name == CoNodeGetName(n)) return n;
    return nullptr;
}

inline bool Contains(const CoNode* node) {
    CoDatabase* db = ActionDatabase();
    for (int i = 0; db && i < CoDatabaseGetSize(db); ++i)
        if (CoDatabaseGetNode(db, i) == node) return true;
    return false;
}

// The node alone selected (and current).
inline void Select(CoNode* node) {
    CoSelectionDeselectAll(ActionDatabase());
    CoSelectionAddPath(ActionDatabase(), CoSelectionPathToNode(node), 0);
}

// The node of the type made last, made the selection; null without one.
inline CoNode* SelectNewest(int type) {
    CoDatabase* db = ActionDatabase();
    for (int i = db ? CoDatabaseGetSize(db) - 1 : -1; i >= 0; --i)
        if (CoNode* n = CoDatabaseGetNode(db, i); n && CoNodeGetType(n) == type) {
            Select(n);
            return n;
        }
    return nullptr;
}

// The number of the error a call raised, 0 when it raised none.
template <typename F>
int Raised(F&& f) {
    try {
        f();
    } catch (const ErrorJump& e) {
        return e.number;
    }
    return 0;
}

} // namespace pagetest
