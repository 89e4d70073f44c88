// Status records, their chains and the trace and abort switches.
#include "foundation/KqStatus.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <iostream>

#include "foundation/KqEnvironment.h"
#include "foundation/KqStream.h"

// Registered and read at static initialisation, in this order, before main runs.
KqEnvironmentRegister kqStatusTrace("KQ_STATUS_TRACE", "if set allows status tracing for failures",
                                    KqEnvironment::varOptional);
KqEnvironmentRegister kqStatusAbort("KQ_STATUS_ABORT", "if set, causes abort on status failure",
                                    KqEnvironment::varOptional);
namespace {
// Later changes to the environment have no effect. A failure raised by another unit's static
// initialisation before this point finds the switches zero-initialised, that is, off.
const bool traceSwitch = kqStatusTrace.isSet();
const bool abortSwitch = kqStatusAbort.isSet();
} // namespace

bool kqStatusTraceOn() {
    return traceSwitch;
}
bool kqStatusAbortOn() {
    return abortSwitch;
}

// The new record gets its own handle to the cause, but the cause's record is shared, not
// duplicated.
KqStatusEng::KqStatusEng(const KqStatusEng& o)
    : KqReferenceCounted(), ok_(o.ok_), reason_(o.reason_), message_(o.message_),
      previous_(o.previous_ ? new KqStatus(*o.previous_) : nullptr) {}

KqStatusEng& KqStatusEng::operator=(const KqStatusEng& o) {
    if (this == &o) return *this;
    ok_ = o.ok_;
    reason_ = o.reason_;
    message_ = o.message_;
    // The new handle is made before the old one is deleted, since o or its cause may be kept alive
    // by this record's own chain.
    KqStatus* p = o.previous_ ? new KqStatus(*o.previous_) : nullptr;
    delete previous_;
    previous_ = p;
    return *this;
}

KqStatusEng::~KqStatusEng() {
    delete previous_;
}

// The reason and message stay as they were; dump() does not print them while ok_ is 1. Every
// KqStatus sharing this record sees the reset.
void KqStatusEng::reset() {
    ok_ = 1;
    delete previous_;
    previous_ = nullptr;
}

void KqStatusEng::fail(int code, const KqString& message) {
    reason_ = code;
    message_ = message;
    ok_ = 0;
    // The fields are set first so that the trace shows this failure. The flush comes before the
    // abort, which need not write out buffered output.
    if (traceSwitch) {
        int counter = 1;
        dump(std::cerr, counter);
        std::cerr.flush();
    }
    if (abortSwitch) std::abort();
}

void KqStatusEng::fail(const KqStatus& previous) {
    fail(previous, previous.reason(), "see preceeding error");
}

void KqStatusEng::fail(const KqStatus& previous, int code, const KqString& message) {
    // The cause is linked before fail() runs, so that a trace prints the whole chain.
    setPrevious(previous);
    fail(code, message);
}

void KqStatusEng::systemFail(int errorNumber, const KqString& message) {
    reason_ = errorNumber;
    ok_ = 0;
    message_ = message + " -> " + std::strerror(errorNumber);
}

void KqStatusEng::setPrevious(const KqStatus& previous) {
    // A chain that leads back to this record would never end when dumped or freed.
    for (const KqStatusEng* e = previous.engine(); e;
         e = e->previous_ ? e->previous_->engine() : nullptr)
        if (e == this) return;
    // previous may be the very object previous_ points to, so its record is referenced by the new
    // handle before the old one is deleted. When the loop above refuses, the existing cause is
    // kept.
    KqStatus* p = new KqStatus(previous);
    delete previous_;
    previous_ = p;
}

namespace {
// Serves both stream kinds. Records are numbered from the newest failure to its cause: "Error:  1.
// ..." and then, indented to the same width, "2. ...".
template <class Out>
void dumpRecord(Out& out, const KqStatusEng* e, int& counter) {
    for (;;) {
        out << (counter == 1 ? "Error:  " : "        ") << counter << ". ";
        if (e->ok()) {
            out << "No error";
        } else {
            out << "Reason: (code=" << e->reason() << ") " << e->info() << '\n';
        }
        if (!e->anyPrevious()) break;
        ++counter;
        e = e->previous().engine();
    }
}
} // namespace

void KqStatusEng::dump(std::ostream& out, int& counter) const {
    dumpRecord(out, this, counter);
}
void KqStatusEng::dump(KqStream& out, int& counter) const {
    dumpRecord(out, this, counter);
}

// Call this straight after the failing system call, as another library call in between may change
// errno.
void KqStatus::systemFail(const KqString& message) {
    eng_->systemFail(errno, message);
}

std::ostream& operator<<(std::ostream& out, const KqStatus& s) {
    int counter = 1;
    s.engine()->dump(out, counter);
    return out;
}

KqStream& operator<<(KqStream& out, const KqStatus& s) {
    int counter = 1;
    s.engine()->dump(out, counter);
    return out;
}
