// IO threads of the video engine: workers that loop over rings and call handler objects. They
// are named tasks of the task layer. Four ring threads exist: one fills a ring, one drains a ring,
// one converts from one ring into another and one from one ring into several. A thread's loop may
// also be run directly by its owner (entryPoint without start), in the owner's thread.
//
// Destroying a thread whose worker still runs marks the worker's rings ended, stops the worker
// through the task layer and waits for it, before anything it uses goes away.
#pragma once

#include "video/enginelock.h"
#include "video/enginering.h"

#include <atomic>
#include <vector>

struct MpTaskHandle;

class IOThread {
public:
    enum { CREATED = 0, RUNNING = 1, FINISHED = 2 };

    IOThread();
    virtual ~IOThread();
    IOThread(const IOThread&) = delete;
    IOThread& operator=(const IOThread&) = delete;

    // Starts the worker as the task "Impact Video IO Thread": 0, or -1 when the task layer could
    // not start it.
    virtual int start();
    // Returns once the worker's loop has returned (at once when it never started). 0.
    virtual int waitFinish();
    virtual int queryExitStatus();
    virtual int entryPoint() = 0;

    int queryStatus() const { return status_.load(); }
    int queryPid() const { return pid_.load(); }
    int queryCreatorPid() const { return creatorPid_; }

    // The non-degrading priority (30 highest .. 39, 0 ordinary) the worker takes: at its start,
    // or at its next loop turn when it already runs. A refusal is a warning "schedctl failed"
    // followed by `what` (for instance " (output thread)").
    void setPriority(int ndpri, const char* what = "");

protected:
    // Called by the final class's destructor: marks the rings ended, stops the worker and waits
    // for it.
    void shutdown();
    // Marks every ring the worker uses as ended, so that a worker waiting on one runs on.
    virtual void markRingsEnded() {}
    // Called by the loops at each turn: honours a stop request and a new priority.
    void loopTurn();

private:
    static void Entry(void* self);
    std::atomic<int> pid_{0};
    int creatorPid_ = 0;
    std::atomic<int> status_{CREATED};
    std::atomic<int> exitStatus_{0};
    SimpleLock* finishLock_;
    MpTaskHandle* task_ = nullptr;
    std::atomic<int> wantPriority_{-1};
    const char* priorityWhat_ = "";
};

// ---- Handlers ----

class RingIOHandler {
public:
    virtual ~RingIOHandler() = default;
    // 0 to go on, -1 when no more data will come. Commits itself what it consumed or produced.
    virtual int ready(Ring* ring, RingQueryResultStruct* result) = 0;
    virtual void no_new_data(Ring* ring) = 0;
    // The worker is leaving by a raised error inside ready: the handler's stream fails.
    virtual void failed(Ring* ring) { (void)ring; }
};

class RingToRingIOHandler {
public:
    virtual ~RingToRingIOHandler() = default;
    virtual int ready(Ring* in, RingQueryResultStruct* inResult, Ring* out,
                      RingQueryResultStruct* outResult) = 0;
    virtual void no_new_data() = 0;
};

class RingToRingsIOHandler {
public:
    virtual ~RingToRingsIOHandler() = default;
    virtual int ready(Ring* in, RingQueryResultStruct* inResult, Ring** outs,
                      RingQueryResultStruct* outResults, int nOutputRings) = 0;
    virtual void no_new_data() = 0;
};

// ---- Ring threads ----

class RingIOThread : public IOThread {
public:
    RingIOThread(Ring* ring, RingIOHandler* handler) : ring_(ring), handler_(handler) {}

protected:
    void markRingsEnded() override;
    // The loop of the input and output threads: query, hand the span to the handler, wait or end.
    int loop(int (Ring::*query)(RingQueryResultStruct*), int (Ring::*wait)(), const char* badValue);
    Ring* ring_;
    RingIOHandler* handler_;
};

// Fills its ring from its handler.
class RingInputThread : public RingIOThread {
public:
    using RingIOThread::RingIOThread;
    ~RingInputThread() override;
    int entryPoint() override;
};

// Drains its ring into its handler.
class RingOutputThread : public RingIOThread {
public:
    using RingIOThread::RingIOThread;
    ~RingOutputThread() override;
    int entryPoint() override;
};

class RingToRingIOThread : public IOThread {
public:
    RingToRingIOThread(Ring* in, Ring* out, RingToRingIOHandler* handler)
        : in_(in), out_(out), handler_(handler) {}
    ~RingToRingIOThread() override;
    int entryPoint() override;

protected:
    void markRingsEnded() override;

private:
    Ring* in_;
    Ring* out_;
    RingToRingIOHandler* handler_;
};

class RingToRingsIOThread : public IOThread {
public:
    RingToRingsIOThread(Ring* in, Ring** outs, int nOutputRings, RingToRingsIOHandler* handler);
    ~RingToRingsIOThread() override;
    int entryPoint() override;
    // Marks the input ring and every output ring except `skip` (null: none) as ended.
    void all_rings_no_new_data(Ring* skip);

protected:
    void markRingsEnded() override;

private:
    Ring* in_;
    std::vector<Ring*> outs_;
    RingToRingsIOHandler* handler_;
    RingQueryResultStruct inResult_;
    std::vector<RingQueryResultStruct> outResults_;
};
