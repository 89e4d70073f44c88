// The software video board: one board-wide state under one lock (servers, nodes, paths,
// buffers), a thread per running transfer that follows the frame clock and moves one frame a
// tick, and per-server event queues with a descriptor that is readable while events wait.
#include "platform/videoboard.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <map>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "platform/frameclock.h"
#include "platform/shared_arena_file.h"
#include "platform/videocable.h"

// Programs hold servers and buffers by pointer and nodes and paths by number, and these are looked
// up in the Board's lists before use. The usual order is open, get nodes, create a path, set it
// up, register a buffer if one end is memory, then begin. From then on the transfer's thread runs
// Take, feeds the drains and queues an event each tick, moving buffer entries between the same
// queues as the program's calls. Stopping a transfer releases the board lock to join its thread,
// so code that goes on using the lists looks its ids up again.
struct VLServerRec {
    std::deque<VLEvent> events;
    int pipe[2] = {-1, -1}; // readable while events wait
    bool signalled = false;
};

// Programs get pointers to these records. The vector holding them is sized once, when the buffer
// is created, so the pointers last as long as the buffer does.
struct VLInfoRec {
    int index;
    int code = -1; // the timecode the entry's frame came with on its cable (-1: none)
};

// Each entry index is in exactly one place: freeEntries, valid, held or filling. Capturing moves
// it from free to valid (the board), to held (vlGetNextValid) and back to free (vlPutFree). Output
// moves it from free to filling (vlGetNextFree), to valid (vlPutValid) and back to free once the
// board has sent it. An index in two places would let board and program write the same memory.
struct VLBufferRec {
    int frames = 0;
    size_t entrySize = 0;
    unsigned char* memory = nullptr;
    std::vector<VLInfoRec> infos;
    std::deque<int> freeEntries, valid, held;
    int filling = -1; // the entry vlGetNextFree gave out and vlPutValid has not queued yet
    VLPath path = -1;
    VLNode node = -1;
    bool registered = false;
    bool output = false; // the node is a memory source: the program fills, the board empties
};

namespace {

struct Node {
    int type = 0, kind = 0;
    int connector = -1; // video: 0 or 1; -1 any
    std::map<int, VLControlValue> controls;
};

// Held through a pointer in the board's map, and a running transfer keeps its bare address. The
// path may therefore be erased only after StopTransfer has joined the thread.
struct Path {
    VLServer server = nullptr;
    VLNode source = -1, drain = -1;
    std::vector<VLNode> extra;
    bool setUp = false;
    int streamUsage = 0; // of the last set-up
    unsigned mask = 0;
    VLBuffer buffer = nullptr;
    std::thread thread;
    std::atomic<bool> stop{false};
    bool running = false;   // a transfer was begun and has not ended or failed
    bool begun = false;     // a transfer was begun and has not been ended (it may have failed)
    uint64_t processed = 0; // the last tick the transfer dealt with
};

constexpr int kDeviceNode = 1; // node id of the one device node every server shares

struct Board {
    std::mutex lock;
    std::condition_variable moved; // an event queued or a tick dealt with
    VideoBoardSetup setup;
    std::atomic<bool> reachable{true};
    int timing = VL_TIMING_625_CCIR601, sync = VL_SYNC_INTERNAL, syncSource = -1;
    std::vector<VLServer> servers;
    std::map<VLNode, Node> nodes;
    std::map<VLPath, std::unique_ptr<Path>> paths;
    std::vector<VLBuffer> buffers;
    int nextNode = 2, nextPath = 1;
    // Atomic because the transfer threads read it without the board lock, so that the screen
    // callbacks run while the board stays free for others.
    std::atomic<const VideoBoardScreenOps*> screen{nullptr};
    long dropped = 0, repeated = 0; // under lock
};

Board& B() {
    // Built on first use; the language makes that first construction happen once even when several
    // threads arrive together.
    static Board b;
    return b;
}

// One per thread, so a failure in one thread does not overwrite what another is about to read. A
// call that succeeds leaves it as it was.
thread_local int lastError = VLErrNone;

int Fail(int error) {
    lastError = error;
    return -1;
}

bool Known(Board& b, VLServer s) {
    // Only the pointer's value is compared, so a closed or made-up handle is refused without being
    // read. The caller holds the board lock, and the answer holds only as long as it does.
    return s && std::find(b.servers.begin(), b.servers.end(), s) != b.servers.end();
}

// The path of server, or null with vlErrno set.
Path* OwnPath(Board& b, VLServer server, VLPath path) {
    if (!Known(b, server)) {
        lastError = VLErrBadServer;
        return nullptr;
    }
    auto it = b.paths.find(path);
    // A path of another server is reported just like one that does not exist.
    if (it == b.paths.end() || it->second->server != server) {
        lastError = VLErrBadPath;
        return nullptr;
    }
    return it->second.get();
}

void FrameSize(int timing, int* w, int* h) {
    *w = 720;
    *h = timing == VL_TIMING_525_CCIR601 ? 486 : 576;
}

size_t RawBytes(int timing) {
    int w, h;
    FrameSize(timing, &w, &h);
    // Two bytes a pixel: 720 * 576 * 2 = 829440, or 720 * 486 * 2 = 699840 with 525-line timing.
    return size_t(w) * size_t(h) * 2;
}

// Bytes of one memory frame on node: the raw frame rounded up to the node's alignment.
size_t MemoryFrameBytes(Board& b, const Node& n) {
    size_t bytes = RawBytes(b.timing);
    auto it = n.controls.find(VL_MGV_MEM_ALIGNMENT);
    if (it != n.controls.end() && it->second.intVal > 1) {
        const size_t a = size_t(it->second.intVal);
        // With an alignment of 4096 a frame of 829440 bytes takes 202.5 units and is rounded up to
        // 203 * 4096 = 831488.
        bytes = (bytes + a - 1) / a * a;
    }
    return bytes;
}

// The memory node of a path: its source or its drain.
VLNode MemoryNode(Board& b, const Path& p) {
    for (VLNode id : {p.source, p.drain})
        if (b.nodes.count(id) && b.nodes[id].kind == VL_MEM) return id;
    // Neither end is memory, as on a path from video straight to the screen. Nodes added with
    // vlAddNode are not looked at.
    return -1;
}

void Queue(Board& b, Path& p, VLPath id, int type, uint64_t count) {
    // Bit type - 1 of the mask selects a type, so type 1 is bit 0. A failure or a pre-emption
    // passes whatever the mask, since the program would otherwise wait for frames that no longer
    // come.
    const bool wanted =
        type == VLTransferFailed || type == VLStreamPreempted || (p.mask & (1u << (type - 1)));
    if (!wanted || !Known(b, p.server)) return;
    VLServer s = p.server;
    s->events.push_back(VLEvent{type, id, count});
    // The pipe holds at most one byte however many events wait, so it cannot fill up. The flag is
    // set only when the byte really went in, and a failed write is tried again with the next
    // event.
    if (!s->signalled && s->pipe[1] >= 0) {
        const char c = 1;
        if (write(s->pipe[1], &c, 1) == 1) s->signalled = true;
    }
}

void Drained(VLServer s) {
    // To be called after each removal of an event: taking the byte out with the last one makes the
    // descriptor stop reporting readable.
    if (s->events.empty() && s->signalled) {
        char c;
        if (read(s->pipe[0], &c, 1) == 1) s->signalled = false;
    }
}

bool ControlValue(const Node& n, int control, VLControlValue* v) {
    auto it = n.controls.find(control);
    // The output is left untouched when the control was never set, so callers can fill in a
    // default first.
    if (it == n.controls.end()) return false;
    *v = it->second;
    return true;
}

// ---- the transfer thread ----

struct Transfer {
    VLPath id;
    // Valid for the thread's whole life, because a path is erased only after its thread has been
    // joined.
    Path* path;
    int width = 0, height = 0;
    int sourceKind = 0, sourceConnector = -1;
    VLNode sourceNode = -1;
    struct Drain {
        int kind;
        int connector;
        VLNode node;
    };
    std::vector<Drain> drains;
    std::unique_ptr<platform::VideoCable> in;
    // Indexed by connector; two drains on the same connector share one cable.
    std::unique_ptr<platform::VideoCable> out[2];
    std::vector<unsigned char> frame, last, rgb;
    int code = -1; // the timecode the cable carried with the frame (-1: none)
    bool haveLast = false;
    bool stalled = false;
    bool lost = false; // this tick's frame left the cable's ring before the board took it
    uint64_t shownAt = 0;
    std::vector<unsigned char> shown;
    // A screen source's last two reads; haveScreen: the last one worked.
    std::vector<unsigned char> screenArea, previousArea;
    bool haveScreen = false;
};

// A picture equal to the one last drawn is left alone until this many ticks have passed: drawn at
// tick 100, it is drawn again at tick 112 and not before.
constexpr uint64_t kStillRedrawTicks = 12;

// The screen node's rectangle: size (clipped to the frame) and origin.
void ScreenRect(const Node& n, int width, int height, int* x, int* y, int* w, int* h) {
    VLControlValue v;
    *w = width;
    *h = height;
    *x = *y = 0;
    // Without a size control the rectangle is the whole frame. Only the size is clipped, so that
    // the row copies stay inside the frame; the origin goes to the screen callbacks unchanged.
    if (ControlValue(n, VL_SIZE, &v)) {
        *w = std::min(v.xyVal.x, width);
        *h = std::min(v.xyVal.y, height);
    }
    if (ControlValue(n, VL_ORIGIN, &v)) {
        *x = v.xyVal.x;
        *y = v.xyVal.y;
    }
}

unsigned long ScreenWindow(const Node& n) {
    VLControlValue v;
    return ControlValue(n, VL_WINDOW, &v) ? v.window : 0;
}

// The frame this tick brings from the source into t.frame; false when it brings none. For a
// memory source, *entry is the entry it came from (-1 when nothing was queued).
bool Take(Board& b, Transfer& t, uint64_t tick, int* entry) {
    *entry = -1;
    t.code = -1;
    if (t.sourceKind == VL_VIDEO) {
        if (!t.in) return false;
        // The cable's frame of the tick before: waited for a little in real time (at once after
        // a tick that brought none, so that a dead input never makes the board fall behind),
        // and for up to a second on a stepped clock, where its sender deals with every tick.
        const uint64_t want = tick > 0 ? tick - 1 : 0;
        const bool stepped = platform::ProgramFrameClock().Stepped();
        // A stalled input gets no waiting at all, only the single check after the loop. In real
        // time a live one gets up to eight sleeps of a millisecond each.
        const int waits = t.stalled ? 0 : stepped ? 1000 : 8;
        uint64_t stamp = 0;
        for (int i = 0;
             i < waits && (!t.in->LastStamp(&stamp) || stamp < want) && !t.path->stop.load(); ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        // Tested again because the loop also ends when its tries run out or the transfer is told
        // to stop.
        if (!t.in->LastStamp(&stamp) || stamp < want) {
            t.stalled = true;
            return false;
        }
        t.stalled = false;
        if (t.in->Receive(want, t.frame.data(), &t.code)) {
            // Tells the cable that the board is done with this stamp, the counterpart of HoldFrom
            // in OpenCables. The lost-frame case below does the same, so a sender in step is not
            // kept waiting for a frame the board has given up.
            t.in->Took(want);
            return true;
        }
        // Nothing stamped at or before the tick's count is left: the sender ran more than the
        // cable's ring ahead and the frame is gone. A board that falls behind its input loses
        // that frame and says so; taking a later one in its place would put a wrong picture
        // into the clip without a word.
        uint64_t older = 0;
        if (!t.in->ReceiveAtOrBefore(want, t.frame.data(), &older, &t.code)) {
            t.in->Took(want);
            t.lost = true;
            return false;
        }
        return t.in->ReceiveAtOrBefore(stamp, t.frame.data(), &stamp, &t.code);
    }
    if (t.sourceKind == VL_MEM) {
        // Held for the whole copy, so the program cannot take back or destroy the entry meanwhile.
        // The entry stays at the front of valid; Tick removes it once the drains have had the
        // frame.
        std::lock_guard<std::mutex> g(b.lock);
        VLBuffer buf = t.path->buffer;
        if (!buf || buf->valid.empty()) return false;
        *entry = buf->valid.front();
        std::memcpy(t.frame.data(), buf->memory + size_t(*entry) * buf->entrySize,
                    std::min(t.frame.size(), buf->entrySize));
        return true;
    }
    if (t.sourceKind == VL_SCREEN) {
        int x, y, w, h;
        unsigned long window;
        {
            // The rectangle and window are copied out under the lock, and the callback further
            // down then runs without it.
            std::lock_guard<std::mutex> g(b.lock);
            const Node& n = b.nodes[t.sourceNode];
            ScreenRect(n, t.width, t.height, &x, &y, &w, &h);
            window = ScreenWindow(n);
        }
        const VideoBoardScreenOps* ops = b.screen;
        if (!ops || !ops->read || w <= 0 || h <= 0) return false;
        std::vector<unsigned char>& area = t.screenArea;
        // Worked out before the swap, while area still has the size of the last read. After the
        // swap previousArea holds that read and the older memory is used again for the new one.
        const bool same = t.haveScreen && area.size() == size_t(w) * size_t(h) * 3;
        t.previousArea.swap(area);
        area.resize(size_t(w) * size_t(h) * 3);
        t.haveScreen = ops->read(window, x, y, w, h, area.data());
        // Without a picture there is nothing to compare with next time either, so the next read
        // that works is converted even if it looks the same.
        if (!t.haveScreen) return false;
        // A still screen is the frame already made.
        if (same && std::memcmp(area.data(), t.previousArea.data(), area.size()) == 0) return true;
        // A rectangle smaller than the frame goes to the top left corner and the rest is black.
        // For 320 by 240 in a 720-wide frame, rows of 960 bytes land 2160 bytes apart.
        std::fill(t.rgb.begin(), t.rgb.end(), 0);
        for (int j = 0; j < h; j++)
            std::memcpy(&t.rgb[size_t(j) * size_t(t.width) * 3], &area[size_t(j) * size_t(w) * 3],
                        size_t(w) * 3);
        platform::RgbToUyvy(t.rgb.data(), t.width, t.height, t.frame.data());
        return true;
    }
    return false;
}

void Draw(Board& b, Transfer& t, const Transfer::Drain& d, uint64_t tick) {
    const VideoBoardScreenOps* ops = b.screen;
    if (!ops || !ops->draw) return;
    if (t.shown == t.frame && tick < t.shownAt + kStillRedrawTicks) return;
    int x, y, w, h;
    unsigned long window;
    {
        // Only the values are taken under the lock; converting the frame and drawing it happen
        // without it.
        std::lock_guard<std::mutex> g(b.lock);
        const Node& n = b.nodes[d.node];
        ScreenRect(n, t.width, t.height, &x, &y, &w, &h);
        window = ScreenWindow(n);
    }
    if (w <= 0 || h <= 0) return;
    t.shown = t.frame;
    t.shownAt = tick;
    platform::UyvyToRgb(t.frame.data(), t.width, t.height, t.rgb.data());
    // The callback gets a tightly packed picture, so the top left part of the frame is copied row
    // by row out of the wider rows.
    std::vector<unsigned char> area(size_t(w) * size_t(h) * 3);
    for (int j = 0; j < h; j++)
        std::memcpy(&area[size_t(j) * size_t(w) * 3], &t.rgb[size_t(j) * size_t(t.width) * 3],
                    size_t(w) * 3);
    ops->draw(window, x, y, w, h, area.data());
}

void Tick(Board& b, Transfer& t, uint64_t tick) {
    int entry = -1;
    t.lost = false;
    bool have = Take(b, t, tick, &entry);
    if (have) {
        t.last = t.frame;
        t.haveLast = true;
    } else if (t.sourceKind == VL_MEM && t.haveLast) {
        t.frame = t.last; // nothing queued: the output shows its last frame again
    }
    // A repeated frame goes to video and screen drains but not to memory ones, which test have
    // instead. A video or screen source that brings nothing shows nothing.
    const bool show = have || (t.sourceKind == VL_MEM && t.haveLast);
    int stored = 0, dropped = 0;
    for (const Transfer::Drain& d : t.drains) {
        if (d.kind == VL_VIDEO && show && t.out[d.connector]) {
            t.out[d.connector]->Send(tick, t.frame.data());
        } else if (d.kind == VL_SCREEN && show) {
            Draw(b, t, d, tick);
        } else if (d.kind == VL_MEM && have) {
            std::lock_guard<std::mutex> g(b.lock);
            VLBuffer buf = t.path->buffer;
            // With no free entry the new frame is the one lost; frames already queued for the
            // program are not overwritten.
            if (!buf || buf->freeEntries.empty()) {
                dropped++;
                continue;
            }
            const int e = buf->freeEntries.front();
            buf->freeEntries.pop_front();
            unsigned char* to = buf->memory + size_t(e) * buf->entrySize;
            // An entry may be longer than the raw frame because of the alignment, and the rest is
            // zeroed: with 831488 for 829440 bytes that is 2048 zeros.
            const size_t n = std::min(t.frame.size(), buf->entrySize);
            std::memcpy(to, t.frame.data(), n);
            std::memset(to + n, 0, buf->entrySize - n);
            buf->infos[size_t(e)].code = t.code;
            buf->valid.push_back(e);
            stored++;
        }
    }
    std::lock_guard<std::mutex> g(b.lock);
    Path& p = *t.path;
    if (t.sourceKind == VL_MEM) {
        // The lock was free while the drains worked, so the program may have taken the entry back
        // or removed the buffer. The entry is moved only if it is still at the front; moving it
        // blindly could put an index into freeEntries twice.
        if (entry >= 0 && p.buffer && !p.buffer->valid.empty() &&
            p.buffer->valid.front() == entry) {
            p.buffer->valid.pop_front();
            p.buffer->freeEntries.push_back(entry);
        }
        // Counted for each tick with nothing queued, including those before the first frame.
        if (entry < 0) b.repeated++;
        Queue(b, p, t.id, entry >= 0 ? VLTransferComplete : VLFrameRepeated, tick);
    } else if (MemoryNode(b, p) >= 0) {
        if (!have && t.lost) {
            // The tick brought no picture the program could take: to the program it is a tick
            // without a frame, as an input that lost sync, never a drop it may have deselected
            // (a frame missing from a capture's run must end its wait).
            Queue(b, p, t.id, VLSyncLost, tick);
            b.dropped++;
        } else if (!have)
            Queue(b, p, t.id, VLSyncLost, tick);
        else if (stored)
            Queue(b, p, t.id, VLTransferComplete, tick);
        else if (dropped)
            Queue(b, p, t.id, VLFrameDropped, tick);
        b.dropped += dropped;
    }
    // Set after the events were queued and under the same lock, so when vlNextEvent sees this tick
    // as processed its event is already there.
    p.processed = tick;
    b.moved.notify_all();
}

// Until the count is above seen, or the transfer is told to stop: in real time a stop is seen
// at once, not at the next tick, so that ending a transfer (a single frame's path is ended after
// each frame) does not keep its caller waiting up to a frame. Returns the count, seen on a stop.
uint64_t WaitTick(Board& b, Path& p, uint64_t seen) {
    platform::FrameClock& clock = platform::ProgramFrameClock();
    if (!clock.Stepped()) {
        const double at = clock.SecondsAt(seen + 1);
        // The sleep on the condition is used only when the clock can tell when the next tick falls
        // due; otherwise WaitAbove does the waiting.
        if (at >= 0) {
            using namespace std::chrono;
            // A microsecond past the tick, so that the count has turned by the time the wait ends.
            const steady_clock::time_point due(
                duration_cast<steady_clock::duration>(duration<double>(at + 1e-6)));
            std::unique_lock<std::mutex> g(b.lock);
            // Other paths notify this condition too; the predicate lets only this path's own stop
            // end the wait early.
            if (b.moved.wait_until(g, due, [&] { return p.stop.load(); })) return seen;
        }
    }
    // A count no higher than seen does no harm: Run finds no tick to do and looks at the stop flag
    // again.
    return clock.WaitAbove(seen, 0.05);
}

void Run(std::unique_ptr<Transfer> t) {
    Board& b = B();
    uint64_t seen;
    {
        std::lock_guard<std::mutex> g(b.lock);
        // The count noted by vlBeginTransfer, so ticks that passed while the cables were opened
        // are still dealt with.
        seen = t->path->processed;
    }
    while (!t->path->stop.load()) {
        const uint64_t c = WaitTick(b, *t->path, seen);
        // A thread that wakes late makes up every tick in order: with seen at 10 and the count at
        // 13 it runs 11, 12 and 13. Stop is tested before each, so ending a transfer waits for one
        // tick at most.
        for (uint64_t k = seen + 1; k <= c && !t->path->stop.load(); ++k)
            Tick(b, *t, k);
        seen = std::max(seen, c);
    }
}

// Opens the cables a transfer uses; false when one cannot be used.
bool OpenCables(Board& b, Transfer& t, std::string* why) {
    auto open = [&](bool input, int connector) {
        auto cable = std::make_unique<platform::VideoCable>();
        // Connectors count from 0 inside the board and from 1 in the cables' file names.
        if (!cable->Open(VideoBoardCablePath(input, connector + 1), t.width, t.height, why))
            return std::unique_ptr<platform::VideoCable>();
        return cable;
    };
    if (t.sourceKind == VL_VIDEO) {
        t.in = open(true, t.sourceConnector < 0 ? 0 : t.sourceConnector);
        if (!t.in) return false;
        // The board takes the frame of every tick from the one it starts at: a sender that
        // keeps in step with it waits rather than overwrite one not taken yet.
        t.in->HoldFrom(t.path->processed);
    }
    for (Transfer::Drain& d : t.drains) {
        if (d.kind != VL_VIDEO) continue;
        // The choice is written back into the drain because Tick uses it to index out, where -1
        // would be out of range.
        if (d.connector < 0) d.connector = 0;
        if (!t.out[d.connector]) t.out[d.connector] = open(false, d.connector);
        if (!t.out[d.connector]) return false;
    }
    (void)b;
    return true;
}

void StopTransfer(Path& p, std::unique_lock<std::mutex>& g) {
    // No thread was started, as when a cable could not be opened, or an earlier stop has already
    // joined it.
    if (!p.thread.joinable()) {
        p.running = false;
        return;
    }
    p.stop = true;
    B().moved.notify_all(); // the transfer's wait for its next tick
    // The thread takes this lock in every tick, so joining it with the lock held could wait for
    // ever. Other calls may run in the gap: the caller must treat its iterators into the board's
    // lists as stale afterwards.
    g.unlock();
    p.thread.join();
    g.lock();
    p.running = false;
}

void DestroyPathLocked(Board& b, VLPath id, std::unique_lock<std::mutex>& g) {
    auto it = b.paths.find(id);
    if (it == b.paths.end()) return;
    StopTransfer(*it->second, g);
    // The path may have been erased by another call while StopTransfer had let go of the lock.
    it = b.paths.find(id);
    if (it == b.paths.end()) return;
    if (it->second->buffer) {
        // The buffer outlives the path and can be registered with another one; only
        // vlDestroyBuffer frees it.
        it->second->buffer->registered = false;
        it->second->buffer->path = -1;
    }
    b.paths.erase(it);
}

} // namespace

// ---- set-up ----

void VideoBoardConfigure(const VideoBoardSetup& setup) {
    Board& b = B();
    std::lock_guard<std::mutex> g(b.lock);
    b.setup = setup;
    // The timing in use is kept apart from the set-up, as vlSetControl can change it later without
    // touching the set-up.
    b.timing = setup.timing;
}

const VideoBoardSetup& VideoBoardConfiguration() {
    return B().setup;
}

std::string VideoBoardCablePath(bool input, int connector) {
    std::string dir = B().setup.cableDir;
    if (dir.empty()) {
        std::string why;
        dir = platform::PrivateRunDirectory(&why);
        if (dir.empty()) return std::string();
    }
    // The connector counts from 1 here: input 2 gives vboard.in2 in the cable directory. An empty
    // result means that no directory could be had.
    return dir + (input ? "/vboard.in" : "/vboard.out") + std::to_string(connector);
}

void VideoBoardSetReachable(bool reachable) {
    B().reachable = reachable;
}

void VideoBoardSetScreen(const VideoBoardScreenOps* ops) {
    B().screen = ops;
}

VideoBoardCounts VideoBoardNow() {
    Board& b = B();
    std::lock_guard<std::mutex> g(b.lock);
    VideoBoardCounts c{int(b.servers.size()), int(b.paths.size()), 0,
                       int(b.buffers.size()), b.dropped,           b.repeated};
    for (auto& [id, p] : b.paths)
        if (p->running) c.transfers++;
    return c;
}

// ---- servers and devices ----

VLServer vlOpenVideo(const char* name) {
    Board& b = B();
    // Only the local board exists, so a name that is not empty is refused like a board that cannot
    // be reached.
    if (!b.reachable || (name && *name)) {
        lastError = VLErrNoServer;
        return nullptr;
    }
    auto* s = new VLServerRec;
    // Non-blocking, because both ends are used with the board lock held, where a blocking read or
    // write would stall every other call.
    if (pipe2(s->pipe, O_CLOEXEC | O_NONBLOCK) != 0) {
        delete s;
        lastError = VLErrNoServer;
        return nullptr;
    }
    std::lock_guard<std::mutex> g(b.lock);
    b.servers.push_back(s);
    return s;
}

int vlCloseVideo(VLServer server) {
    Board& b = B();
    std::unique_lock<std::mutex> g(b.lock);
    if (!Known(b, server)) return Fail(VLErrBadServer);
    // The ids are collected first: destroying a path erases it from the map and releases the lock,
    // either of which would upset a loop over the map itself.
    std::vector<VLPath> mine;
    for (auto& [id, p] : b.paths)
        if (p->server == server) mine.push_back(id);
    for (VLPath id : mine)
        DestroyPathLocked(b, id, g);
    b.servers.erase(std::find(b.servers.begin(), b.servers.end(), server));
    // Closed only after the paths are gone, since their transfers write to this pipe when they
    // queue events.
    close(server->pipe[0]);
    close(server->pipe[1]);
    delete server;
    return 0;
}

int vlGetDeviceList(VLServer server, VLDevList* list) {
    Board& b = B();
    std::lock_guard<std::mutex> g(b.lock);
    if (!Known(b, server) || !list) return Fail(VLErrBadServer);
    // The list points into this record, so the caller frees nothing, and the next call on the same
    // thread writes over it.
    static thread_local VLDevice device;
    std::snprintf(device.name, sizeof device.name, "%s", b.setup.deviceName.c_str());
    device.dev = 1;
    list->numDevices = 1;
    list->devices = &device;
    return 0;
}

VLNode vlGetNode(VLServer server, int type, int kind, int number) {
    Board& b = B();
    std::lock_guard<std::mutex> g(b.lock);
    if (!Known(b, server)) return Fail(VLErrBadServer);
    if (type == VL_DEVICE) {
        // Made on first use and the same for all servers, so a control set on it by one is seen by
        // the others.
        b.nodes[kDeviceNode].type = VL_DEVICE;
        return kDeviceNode;
    }
    if ((type != VL_SRC && type != VL_DRN) ||
        (kind != VL_VIDEO && kind != VL_MEM && kind != VL_SCREEN))
        return Fail(VLErrBadNode);
    Node n;
    n.type = type;
    n.kind = kind;
    if (kind == VL_VIDEO && number != VL_ANY) {
        // Connectors are numbered from the configured first number: if that is 1, then 1 and 2
        // become connectors 0 and 1, and 3 is refused. VL_ANY leaves the connector at -1.
        const int c = number - b.setup.firstVideoNumber;
        if (c < 0 || c > 1) return Fail(VLErrBadNode);
        n.connector = c;
    }
    const VLNode id = b.nextNode++;
    b.nodes[id] = n;
    return id;
}

// ---- paths ----

VLPath vlCreatePath(VLServer server, VLDev device, VLNode source, VLNode drain) {
    Board& b = B();
    std::lock_guard<std::mutex> g(b.lock);
    if (!Known(b, server)) return Fail(VLErrBadServer);
    if (device != 1 && device != VL_ANY) return Fail(VLErrBadValue);
    // Each count comes before the index, because indexing the map with an unknown id would insert
    // an empty node.
    if (!b.nodes.count(source) || b.nodes[source].type != VL_SRC || !b.nodes.count(drain) ||
        b.nodes[drain].type != VL_DRN)
        return Fail(VLErrBadNode);
    auto p = std::make_unique<Path>();
    p->server = server;
    p->source = source;
    p->drain = drain;
    const VLPath id = b.nextPath++;
    b.paths[id] = std::move(p);
    return id;
}

int vlAddNode(VLServer server, VLPath path, VLNode node) {
    Board& b = B();
    std::lock_guard<std::mutex> g(b.lock);
    Path* own = OwnPath(b, server, path);
    if (!own) return -1;
    if (!b.nodes.count(node)) return Fail(VLErrBadNode);
    if (node == kDeviceNode) return 0; // every path is on the one device
    if (b.nodes[node].type != VL_DRN) return Fail(VLErrBadNode);
    // A transfer copies its list of drains when it begins, so a node added while one is running
    // counts from the next.
    own->extra.push_back(node);
    return 0;
}

namespace {
// The video connectors a path's stream uses: bit c for input c, bit 2 + c for output c (a video
// node of any number is connector 0, as its transfer takes it).
unsigned Connectors(Board& b, const Path& p) {
    unsigned bits = 0;
    auto add = [&](VLNode id) {
        auto it = b.nodes.find(id);
        if (it == b.nodes.end() || it->second.kind != VL_VIDEO) return;
        const int c = it->second.connector < 0 ? 0 : it->second.connector;
        // A path from input 0 that also feeds output 1 gives bit 0 and bit 3, which is 9. Two
        // paths share a connector when the two values have a bit in common.
        bits |= 1u << ((it->second.type == VL_DRN ? 2 : 0) + c);
    };
    add(p.source);
    add(p.drain);
    for (VLNode id : p.extra)
        add(id);
    return bits;
}
} // namespace

int vlSetupPaths(VLServer server, VLPath* paths, int count, int controlUsage, int streamUsage) {
    Board& b = B();
    std::unique_lock<std::mutex> g(b.lock);
    if (!Known(b, server)) return Fail(VLErrBadServer);
    auto usage = [](int u) { return u == VL_SHARE || u == VL_LOCK; };
    if (!paths || count <= 0 || !usage(controlUsage) || !usage(streamUsage))
        return Fail(VLErrBadValue);
    // All the ids are checked before anything changes, so a bad one in the list leaves every path
    // as it was.
    unsigned mine = 0;
    for (int i = 0; i < count; i++) {
        auto it = b.paths.find(paths[i]);
        if (it == b.paths.end() || it->second->server != server) return Fail(VLErrBadPath);
        mine |= Connectors(b, *it->second);
    }
    // Paths of the same server do not count as a conflict, even when one of them holds a lock on
    // the connector.
    auto lockedElsewhere = [&] {
        for (auto& [id, q] : b.paths)
            if (q->setUp && q->server != server && q->streamUsage == VL_LOCK &&
                (Connectors(b, *q) & mine))
                return true;
        return false;
    };
    if (lockedElsewhere()) return Fail(VLErrInUse);
    if (streamUsage == VL_LOCK) {
        // A lock takes its connectors from the other connections sharing them: their transfers
        // stop, their paths must be set up again before the next one, and they are told.
        std::vector<VLPath> shared;
        for (auto& [id, q] : b.paths)
            if (q->setUp && q->server != server && (Connectors(b, *q) & mine)) shared.push_back(id);
        for (VLPath id : shared) {
            auto it = b.paths.find(id);
            if (it == b.paths.end()) continue;
            Path& q = *it->second;
            // Cleared before the stop, which releases the board: the other program then cannot
            // begin the path again in the gap.
            q.setUp = false;
            StopTransfer(q, g);
            it = b.paths.find(id);
            if (it != b.paths.end())
                Queue(b, *it->second, id, VLStreamPreempted, platform::ProgramFrameClock().Count());
        }
        b.moved.notify_all();
        // The board was let go while the transfers stopped: another lock may have come first.
        if (lockedElsewhere()) return Fail(VLErrInUse);
    }
    for (int i = 0; i < count; i++) {
        auto it = b.paths.find(paths[i]);
        if (it == b.paths.end()) return Fail(VLErrBadPath); // destroyed meanwhile
        it->second->setUp = true;
        it->second->streamUsage = streamUsage;
    }
    return 0;
}

int vlDestroyPath(VLServer server, VLPath path) {
    Board& b = B();
    std::unique_lock<std::mutex> g(b.lock);
    Path* own = OwnPath(b, server, path);
    if (!own) return -1;
    DestroyPathLocked(b, path, g);
    return 0;
}

// ---- controls ----

namespace {

// Whether value suits control on a node of that type and kind; the board's only limits.
bool ControlAccepts(Board& b, const Node& n, int control, const VLControlValue& v) {
    int w, h;
    FrameSize(b.timing, &w, &h);
    switch (control) {
    case VL_TIMING:
        return n.type == VL_DEVICE && (v.intVal == 2 || v.intVal == 3);
    case VL_SYNC:
        return n.type == VL_DEVICE && (v.intVal == 0 || v.intVal == 2);
    case VL_SYNC_SOURCE:
        return n.type == VL_DEVICE && v.intVal >= 1 && v.intVal <= 3;
    case VL_FORMAT:
        if (n.kind == VL_VIDEO) return v.intVal == VL_FORMAT_DIGITAL_COMPONENT_SERIAL;
        return n.kind == VL_MEM;
    case VL_PACKING:
    case VL_CAP_TYPE:
        return n.kind == VL_MEM;
    case VL_MGV_MEM_ALIGNMENT:
        // A power of two has no bit in common with the number below it: 4096 & 4095 is 0, while
        // 3000 & 2999 is not.
        return n.kind == VL_MEM && v.intVal > 0 && (v.intVal & (v.intVal - 1)) == 0 &&
               v.intVal <= 65536;
    case VL_MGV_DOMINANCE_FIELD:
        return n.kind == VL_MEM && (v.intVal == 0 || v.intVal == 1);
    case VL_SIZE:
        // The limit is the frame of the present timing, so 720 by 576 is accepted with 625 lines
        // and refused with 525.
        return (n.kind == VL_SCREEN || n.kind == VL_MEM) && v.xyVal.x > 0 && v.xyVal.y > 0 &&
               v.xyVal.x <= w && v.xyVal.y <= h;
    case VL_ORIGIN:
    case VL_OFFSET:
        return n.kind == VL_SCREEN || n.kind == VL_MEM || n.kind == VL_VIDEO;
    case VL_WINDOW:
        return n.kind == VL_SCREEN;
    case VL_MGV_FLICKER_FILTER:
        return n.kind == VL_SCREEN && n.type == VL_SRC && (v.intVal == 0 || v.intVal == 1);
    default:
        return false;
    }
}

} // namespace

int vlSetControl(VLServer server, VLPath path, VLNode node, int control, VLControlValue* value) {
    Board& b = B();
    std::lock_guard<std::mutex> g(b.lock);
    if (!Known(b, server)) return Fail(VLErrBadServer);
    if (!b.paths.count(path)) return Fail(VLErrBadPath);
    if (!b.nodes.count(node)) return Fail(VLErrBadNode);
    if (!value) return Fail(VLErrBadValue);
    Node& n = b.nodes[node];
    if (!ControlAccepts(b, n, control, *value)) return Fail(VLErrBadControl);
    // A transfer sizes its frames when it begins, from the timing of that moment. Entries are
    // sized from timing and alignment when their buffer is created.
    if (b.paths[path]->running && (control == VL_TIMING || control == VL_MGV_MEM_ALIGNMENT))
        return Fail(VLErrBusy);
    if (control == VL_TIMING) b.timing = value->intVal;
    if (control == VL_SYNC) b.sync = value->intVal;
    if (control == VL_SYNC_SOURCE) b.syncSource = value->intVal;
    // The value is also kept on the node, where vlGetControl, ScreenRect and MemoryFrameBytes look
    // for it.
    n.controls[control] = *value;
    return 0;
}

int vlGetControl(VLServer server, VLPath path, VLNode node, int control, VLControlValue* value) {
    Board& b = B();
    std::lock_guard<std::mutex> g(b.lock);
    if (!Known(b, server)) return Fail(VLErrBadServer);
    if (!b.paths.count(path)) return Fail(VLErrBadPath);
    if (!b.nodes.count(node)) return Fail(VLErrBadNode);
    if (!value) return Fail(VLErrBadValue);
    Node& n = b.nodes[node];
    *value = VLControlValue{};
    // Answered from the board, since VideoBoardConfigure changes the timing without touching the
    // node's stored value.
    if (control == VL_TIMING && n.type == VL_DEVICE) {
        value->intVal = b.timing;
        return 0;
    }
    if (ControlValue(n, control, value)) return 0;
    // A size that was never set reads as the full frame, which is also what ScreenRect uses in
    // that case.
    if (control == VL_SIZE && (n.kind == VL_SCREEN || n.kind == VL_MEM)) {
        FrameSize(b.timing, &value->xyVal.x, &value->xyVal.y);
        return 0;
    }
    return Fail(VLErrBadControl);
}

VLControlInfo* vlGetControlInfo(VLServer server, VLPath path, VLNode node, int control) {
    Board& b = B();
    std::lock_guard<std::mutex> g(b.lock);
    if (!Known(b, server) || !b.paths.count(path) || !b.nodes.count(node) ||
        b.nodes[node].type != VL_DEVICE || control != VL_SYNC_SOURCE) {
        lastError = VLErrBadControl;
        return nullptr;
    }
    // The caller owns both allocations, and vlFreeControlInfo releases the item array and then the
    // record.
    auto* info = new VLControlInfo{control, 3, new VLControlItem[3]};
    const struct {
        const char* name;
        int value;
    } items[3] = {{"GEN_PORT", KQ_SYNC_SOURCE_GEN_PORT},
                  {"GEN_DIN1", KQ_SYNC_SOURCE_GEN_DIN1},
                  {"GEN_DIN2", KQ_SYNC_SOURCE_GEN_DIN2}};
    for (int i = 0; i < 3; i++) {
        std::snprintf(info->itemsList[i].name, sizeof info->itemsList[i].name, "%s", items[i].name);
        info->itemsList[i].value = items[i].value;
    }
    return info;
}

int vlFreeControlInfo(VLServer server, VLControlInfo* info) {
    if (!server || !info) return Fail(VLErrBadValue);
    delete[] info->itemsList;
    delete info;
    return 0;
}

int vlGetTransferSize(VLServer server, VLPath path) {
    Board& b = B();
    std::lock_guard<std::mutex> g(b.lock);
    if (!Known(b, server)) return Fail(VLErrBadServer);
    auto it = b.paths.find(path);
    if (it == b.paths.end()) return Fail(VLErrBadPath);
    const VLNode mem = MemoryNode(b, *it->second);
    if (mem < 0) return Fail(VLErrBadNode);
    // The aligned size at this moment. A buffer created now gets entries of this size and keeps
    // it, so the alignment has to be set before the buffer is made.
    return int(MemoryFrameBytes(b, b.nodes[mem]));
}

// ---- buffers ----

VLBuffer vlCreateBuffer(VLServer server, VLPath path, VLNode node, int frames) {
    Board& b = B();
    std::lock_guard<std::mutex> g(b.lock);
    if (!Known(b, server)) {
        lastError = VLErrBadServer;
        return nullptr;
    }
    if (!b.paths.count(path) || !b.nodes.count(node) || b.nodes[node].kind != VL_MEM ||
        frames <= 0 || frames > 1000) {
        lastError = VLErrBadValue;
        return nullptr;
    }
    auto* buf = new VLBufferRec;
    buf->frames = frames;
    buf->entrySize = MemoryFrameBytes(b, b.nodes[node]);
    // Entries sit one transfer size apart in page-aligned memory.
    const size_t whole = (size_t(frames) * buf->entrySize + 4095) / 4096 * 4096;
    // aligned_alloc wants a size that is a multiple of the alignment: three frames of 829440 bytes
    // are 2488320, rounded up to 608 * 4096 = 2490368.
    buf->memory = static_cast<unsigned char*>(std::aligned_alloc(4096, whole));
    if (!buf->memory) {
        delete buf;
        lastError = VLErrBadBuffer;
        return nullptr;
    }
    buf->infos.resize(size_t(frames));
    for (int i = 0; i < frames; i++) {
        buf->infos[size_t(i)].index = i;
        buf->freeEntries.push_back(i);
    }
    // The direction comes from the node and is fixed here; it decides which of the entry calls the
    // buffer accepts.
    buf->output = b.nodes[node].type == VL_SRC;
    buf->node = node;
    b.buffers.push_back(buf);
    return buf;
}

int vlBufferAdvise(VLBuffer buffer, int advice) {
    if (!buffer) return Fail(VLErrBadBuffer);
    return advice >= 0 ? 0 : Fail(VLErrBadValue);
}

int vlRegisterBuffer(VLServer server, VLPath path, VLNode node, VLBuffer buffer) {
    Board& b = B();
    std::lock_guard<std::mutex> g(b.lock);
    if (!Known(b, server)) return Fail(VLErrBadServer);
    auto it = b.paths.find(path);
    if (it == b.paths.end()) return Fail(VLErrBadPath);
    // Looked up in the list before registered is read, so an unknown pointer is not followed. A
    // buffer serves one path at a time.
    if (std::find(b.buffers.begin(), b.buffers.end(), buffer) == b.buffers.end() ||
        buffer->registered)
        return Fail(VLErrBadBuffer);
    if (node != buffer->node || MemoryNode(b, *it->second) != node) return Fail(VLErrBadNode);
    buffer->registered = true;
    buffer->path = path;
    it->second->buffer = buffer;
    return 0;
}

int vlDeregisterBuffer(VLServer server, VLPath path, VLNode node, VLBuffer buffer) {
    Board& b = B();
    std::unique_lock<std::mutex> g(b.lock);
    if (!Known(b, server)) return Fail(VLErrBadServer);
    if (std::find(b.buffers.begin(), b.buffers.end(), buffer) == b.buffers.end())
        return Fail(VLErrBadBuffer);
    auto it = b.paths.find(path);
    if (it == b.paths.end()) return Fail(VLErrBadPath);
    if (!buffer->registered || buffer->path != path || buffer->node != node)
        return Fail(VLErrBadBuffer);
    // The board stops using the buffer before it is given back.
    StopTransfer(*it->second, g);
    // The stop released the lock, so the path is looked up again and may be gone.
    it = b.paths.find(path);
    if (it != b.paths.end()) it->second->buffer = nullptr;
    buffer->registered = false;
    buffer->path = -1;
    return 0;
}

int vlDestroyBuffer(VLServer server, VLBuffer buffer) {
    Board& b = B();
    std::unique_lock<std::mutex> g(b.lock);
    if (!Known(b, server)) return Fail(VLErrBadServer);
    auto it = std::find(b.buffers.begin(), b.buffers.end(), buffer);
    if (it == b.buffers.end()) return Fail(VLErrBadBuffer);
    if (buffer->registered) {
        auto p = b.paths.find(buffer->path);
        if (p != b.paths.end()) {
            StopTransfer(*p->second, g);
            p = b.paths.find(buffer->path);
            if (p != b.paths.end()) p->second->buffer = nullptr;
        }
        // Other buffers may have been added or removed while the lock was free, which makes the
        // earlier iterator useless.
        it = std::find(b.buffers.begin(), b.buffers.end(), buffer);
    }
    b.buffers.erase(it);
    std::free(buffer->memory);
    delete buffer;
    return 0;
}

namespace {
bool BufferOk(Board& b, VLServer server, VLBuffer buffer) {
    return Known(b, server) &&
           std::find(b.buffers.begin(), b.buffers.end(), buffer) != b.buffers.end();
}
} // namespace

VLInfoPtr vlGetNextValid(VLServer server, VLBuffer buffer) {
    Board& b = B();
    std::lock_guard<std::mutex> g(b.lock);
    if (!BufferOk(b, server, buffer) || buffer->output || buffer->valid.empty()) {
        lastError = VLErrNoEntry;
        return nullptr;
    }
    const int e = buffer->valid.front();
    buffer->valid.pop_front();
    // While an entry is held the board does not write to it, so its memory stays as it is until
    // vlPutFree gives it back.
    buffer->held.push_back(e);
    return &buffer->infos[size_t(e)];
}

int vlPutFree(VLServer server, VLBuffer buffer) {
    Board& b = B();
    std::lock_guard<std::mutex> g(b.lock);
    if (!BufferOk(b, server, buffer)) return Fail(VLErrNoEntry);
    if (buffer->output) {
        // An output's entries come back by themselves as their frames leave; one still queued
        // (its transfer failed) is given back unsent.
        if (!buffer->valid.empty()) {
            buffer->freeEntries.push_back(buffer->valid.front());
            buffer->valid.pop_front();
        }
        return 0;
    }
    if (buffer->held.empty()) return Fail(VLErrNoEntry);
    // The call names no entry: the one held longest goes back first. A program holding several
    // must therefore finish with them in the order it got them.
    buffer->freeEntries.push_back(buffer->held.front());
    buffer->held.pop_front();
    return 0;
}

VLInfoPtr vlGetNextFree(VLServer server, VLBuffer buffer, size_t size) {
    Board& b = B();
    std::lock_guard<std::mutex> g(b.lock);
    // One entry at a time can be filled; the next is given out only after vlPutValid has queued
    // this one. A size above the entry's is refused rather than cut.
    if (!BufferOk(b, server, buffer) || !buffer->output || buffer->filling >= 0 ||
        size > buffer->entrySize || buffer->freeEntries.empty()) {
        lastError = VLErrNoEntry;
        return nullptr;
    }
    buffer->filling = buffer->freeEntries.front();
    buffer->freeEntries.pop_front();
    return &buffer->infos[size_t(buffer->filling)];
}

int vlPutValid(VLServer server, VLBuffer buffer) {
    Board& b = B();
    std::lock_guard<std::mutex> g(b.lock);
    if (!BufferOk(b, server, buffer) || buffer->filling < 0) return Fail(VLErrNoEntry);
    // Queued at the back, so frames leave in the order in which they were filled.
    buffer->valid.push_back(buffer->filling);
    buffer->filling = -1;
    return 0;
}

void* vlGetActiveRegion(VLServer server, VLBuffer buffer, VLInfoPtr info) {
    Board& b = B();
    std::lock_guard<std::mutex> g(b.lock);
    // The record must lie inside this buffer's own vector. The index read from it then gives an
    // offset inside the buffer's memory.
    if (!BufferOk(b, server, buffer) || !info || info < buffer->infos.data() ||
        info >= buffer->infos.data() + buffer->infos.size()) {
        lastError = VLErrNoEntry;
        return nullptr;
    }
    return buffer->memory + size_t(info->index) * buffer->entrySize;
}

int vlGetTimeCode(VLServer server, VLBuffer buffer, VLInfoPtr info) {
    Board& b = B();
    std::lock_guard<std::mutex> g(b.lock);
    if (!BufferOk(b, server, buffer) || !info || info < buffer->infos.data() ||
        info >= buffer->infos.data() + buffer->infos.size()) {
        lastError = VLErrNoEntry;
        return -1;
    }
    return info->code;
}

int vlBufferDone(VLBuffer buffer) {
    Board& b = B();
    std::lock_guard<std::mutex> g(b.lock);
    if (std::find(b.buffers.begin(), b.buffers.end(), buffer) == b.buffers.end())
        return Fail(VLErrBadBuffer);
    // Tick takes an entry off valid only after the drains have had it, so 1 means that the last
    // queued frame has been handled, not merely picked up.
    return buffer->output && buffer->valid.empty() ? 1 : 0;
}

// ---- events ----

int vlSelectEvents(VLServer server, VLPath path, unsigned mask) {
    Board& b = B();
    std::lock_guard<std::mutex> g(b.lock);
    Path* own = OwnPath(b, server, path);
    if (!own) return -1;
    // Replaces the earlier mask and works on later events only; those already queued stay.
    own->mask = mask;
    return 0;
}

int vlNextEvent(VLServer server, VLEvent* event) {
    Board& b = B();
    platform::FrameClock& clock = platform::ProgramFrameClock();
    std::unique_lock<std::mutex> g(b.lock);
    for (;;) {
        // Checked on every round, because the lock is released while waiting and the server may
        // have been closed meanwhile.
        if (!Known(b, server) || !event) return Fail(VLErrBadServer);
        if (!server->events.empty()) {
            *event = server->events.front();
            server->events.pop_front();
            Drained(server);
            return 0;
        }
        bool running = false;
        for (auto& [id, p] : b.paths)
            if (p->server == server && p->running) running = true;
        // Tested only once the queue is empty, so events left by a transfer that has ended are
        // still handed out before the error.
        if (!running) return Fail(VLErrNoTransfer);
        if (clock.Stepped()) {
            // The program's wait for the next frame moves a stepped clock; then the transfers
            // deal with the tick before their events are looked at.
            g.unlock();
            const uint64_t c = clock.WaitNext();
            g.lock();
            b.moved.wait_for(g, std::chrono::seconds(2), [&] {
                if (!server->events.empty()) return true;
                // Each running path of this server must have reached the new count, unless an
                // event is there earlier. The two-second limit keeps a stuck transfer from
                // blocking the call; the loop then looks at everything again.
                for (auto& [id, p] : b.paths)
                    if (p->server == server && p->running && p->processed < c) return false;
                return true;
            });
        } else {
            // Ends early when an event is queued or a tick is done; the time limit only makes sure
            // the loop comes round again.
            b.moved.wait_for(g, std::chrono::milliseconds(200));
        }
    }
}

int vlCheckEvent(VLServer server, unsigned mask, VLEvent* event) {
    Board& b = B();
    std::lock_guard<std::mutex> g(b.lock);
    if (!Known(b, server) || !event) return Fail(VLErrBadServer);
    for (auto it = server->events.begin(); it != server->events.end(); ++it) {
        // The same rule as in Queue: failure and pre-emption are returned whatever the mask.
        // Events passed over keep their place in the queue.
        if (it->reason == VLTransferFailed || it->reason == VLStreamPreempted ||
            (mask & (1u << (it->reason - 1)))) {
            *event = *it;
            server->events.erase(it);
            Drained(server);
            return 0;
        }
    }
    return Fail(VLErrNoEntry);
}

int vlPending(VLServer server) {
    Board& b = B();
    std::lock_guard<std::mutex> g(b.lock);
    if (!Known(b, server)) return Fail(VLErrBadServer);
    return int(server->events.size());
}

const char* vlEventToName(int type) {
    switch (type) {
    case VLSyncLost:
        return "SyncLost";
    case VLTransferComplete:
        return "TransferComplete";
    case VLTransferFailed:
        return "TransferFailed";
    case VLFrameDropped:
        return "FrameDropped";
    case VLFrameRepeated:
        return "FrameRepeated";
    case VLStreamPreempted:
        return "StreamPreempted";
    default:
        return "UnknownEvent";
    }
}

int vlGetFD(VLServer server) {
    Board& b = B();
    std::lock_guard<std::mutex> g(b.lock);
    if (!Known(b, server)) return Fail(VLErrBadServer);
    // For polling only, and it stays the server's. A program that read the byte itself would leave
    // signalled set, and later events would no longer make the descriptor readable.
    return server->pipe[0];
}

// ---- transfers ----

int vlBeginTransfer(VLServer server, VLPath path, int count, void* descriptions) {
    Board& b = B();
    std::unique_lock<std::mutex> g(b.lock);
    Path* own = OwnPath(b, server, path);
    if (!own) return -1;
    Path& p = *own;
    if (!p.setUp) return Fail(VLErrNotSetUp);
    // begun stays set after a failure, so a failed transfer has to be ended with vlEndTransfer
    // before a new one can start.
    if (p.running || p.begun) return Fail(VLErrBusy);
    (void)count;
    (void)descriptions;
    const VLNode mem = MemoryNode(b, p);
    if (mem >= 0 && (!p.buffer || !p.buffer->registered)) return Fail(VLErrBadBuffer);
    if (p.thread.joinable()) {
        g.unlock();
        p.thread.join();
        g.lock();
    }
    auto t = std::make_unique<Transfer>();
    t->id = path;
    t->path = &p;
    // The size is taken once and kept for the whole transfer.
    FrameSize(b.timing, &t->width, &t->height);
    const Node& src = b.nodes[p.source];
    t->sourceKind = src.kind;
    t->sourceConnector = src.connector;
    t->sourceNode = p.source;
    std::vector<VLNode> drains{p.drain};
    drains.insert(drains.end(), p.extra.begin(), p.extra.end());
    for (VLNode d : drains)
        t->drains.push_back({b.nodes[d].kind, b.nodes[d].connector, d});
    const size_t bytes = RawBytes(b.timing);
    t->frame.assign(bytes, 0);
    t->rgb.assign(size_t(t->width) * size_t(t->height) * 3, 0);
    p.stop = false;
    // Set before the lock is released for the cables, so that a second begin arriving in the gap
    // is refused as busy.
    p.running = true;
    p.begun = true;
    // The transfer starts with the tick after this one: with the count at 500, the first tick
    // dealt with is 501.
    p.processed = platform::ProgramFrameClock().Count();
    std::string why;
    g.unlock();
    const bool cables = OpenCables(b, *t, &why);
    g.lock();
    if (!cables) {
        // The transfer starts and stops at once: its cable cannot be used.
        std::fprintf(stderr, "video board: %s\n", why.c_str());
        // The call still returns 0, and the program learns of the failure from this event, which
        // no mask can suppress.
        Queue(b, p, path, VLTransferFailed, p.processed);
        p.running = false;
        b.moved.notify_all();
        return 0;
    }
    p.thread = std::thread(Run, std::move(t));
    return 0;
}

int vlEndTransfer(VLServer server, VLPath path) {
    Board& b = B();
    std::unique_lock<std::mutex> g(b.lock);
    Path* own = OwnPath(b, server, path);
    if (!own) return -1;
    if (!own->begun) return Fail(VLErrNoTransfer);
    // Tested and cleared apart from running, so that ending a transfer which failed or was
    // pre-empted succeeds once, and a second end reports that there is none.
    own->begun = false;
    StopTransfer(*own, g);
    return 0;
}

// ---- errors ----

int vlErrno() {
    return lastError;
}

const char* vlStrError(int error) {
    switch (error) {
    case VLErrNone:
        return "no error";
    case VLErrBadServer:
        return "bad server connection";
    case VLErrBadNode:
        return "bad node";
    case VLErrBadPath:
        return "bad path";
    case VLErrBadControl:
        return "bad control";
    case VLErrBadValue:
        return "bad value";
    case VLErrBadBuffer:
        return "bad buffer";
    case VLErrNoEntry:
        return "no buffer entry";
    case VLErrNotSetUp:
        return "path not set up";
    case VLErrBusy:
        return "busy";
    case VLErrNoTransfer:
        return "no transfer";
    case VLErrNoServer:
        return "no video server";
    case VLErrInUse:
        return "in use by another connection";
    default:
        return "unknown error";
    }
}

void vlPerror(const char* prefix) {
    // Prints the calling thread's last error, so it has to be called from the thread whose call
    // failed.
    std::fprintf(stderr, "%s: %s\n", prefix ? prefix : "", vlStrError(lastError));
}
