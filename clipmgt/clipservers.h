// Clip servers: they turn a clip id (or a name) read from a setup or an archive back into a live
// clip. The desktop server looks among the clips on the reels; the library server searches the
// partition's clip libraries and restores what it finds onto reel 18; the partition server
// combines them, desktop first, and keeps every clip it hands out registered.
#pragma once

#include "clip/MoClip.h"

struct ClipMgtContext;

class ClipServer : public MoClipServer {
public:
    ClipServer() : MoClipServer(0) {}
    MoClip* lookup(const PbUId&) override { return nullptr; }
    // The clip with the id or, failing that, the newest of the name; null when none.
    virtual MoClip* find(const PbUId&, const char*) { return nullptr; }
};

class DesktopClipServer : public ClipServer {
public:
    // The clip with the id on the highest-numbered reel that has one.
    MoClip* lookup(const PbUId& id) override;
    MoClip* find(const PbUId& id, const char* name) override;
};

class LibraryClipServer : public ClipServer {
public:
    LibraryClipServer(ClipMgtContext& context, int& count, int& index)
        : context_(context), count_(count), index_(index) {}
    MoClip* find(const PbUId& id, const char* name) override;

private:
    ClipMgtContext& context_;
    int& count_;
    int& index_;
};

class PartitionClipServer : public ClipServer {
public:
    PartitionClipServer(ClipMgtContext& libraries, int& count, int& index)
        : libraryServer_(libraries, count, index) {}
    ~PartitionClipServer() override { unregisterAll(); }
    // Registered clips, then the desktop (never the libraries).
    MoClip* lookup(const PbUId& id) override;
    // The desktop, then the libraries; a clip found is registered.
    MoClip* find(const PbUId& id, const char* name) override;

private:
    DesktopClipServer desktopServer_;
    LibraryClipServer libraryServer_;
};
