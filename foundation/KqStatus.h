// KqStatus, how the class libraries report success and failure: a handle on a shared status
// record holding an ok flag, a reason code, a message and optionally the status that caused
// it. Copies share one record. With KQ_STATUS_TRACE in the environment (any value) every
// failure prints its chain on the error stream; with KQ_STATUS_ABORT the process then aborts.
#pragma once

#include <iosfwd>

#include "foundation/KqString.h"

class KqStatus;
class KqStream;

class KqStatusEng : public KqReferenceCounted {
public:
    KqStatusEng() = default;
    KqStatusEng(const KqStatusEng& o);
    KqStatusEng& operator=(const KqStatusEng& o);
    ~KqStatusEng() override;

    void reset();
    int ok() const { return ok_; }
    int reason() const { return reason_; }
    KqString info() const { return message_; }
    void fail(int code, const KqString& message);
    void fail(const KqStatus& previous);
    void fail(const KqStatus& previous, int code, const KqString& message);
    void systemFail(int errorNumber, const KqString& message);
    KqBool anyPrevious() const { return kqBool(previous_ != nullptr); }
    const KqStatus& previous() const { return *previous_; }
    // Records a new previous status sharing the given one's record. A status that would
    // become its own predecessor (directly or through its chain) is refused.
    void setPrevious(const KqStatus& previous);
    void dump(std::ostream& out, int& counter) const;
    void dump(KqStream& out, int& counter) const;

private:
    int ok_ = 1;
    int reason_ = 0;
    KqString message_;
    KqStatus* previous_ = nullptr;
};

class KqStatus {
public:
    KqStatus() : eng_(new KqStatusEng()) {}
    KqStatus(const KqStatus&) = default;
    KqStatus& operator=(const KqStatus&) = default;

    void reset() { eng_->reset(); }
    int ok() const { return eng_->ok(); }
    operator int() const { return eng_->ok(); }
    int reason() const { return eng_->reason(); }
    KqString info() const { return eng_->info(); }
    void fail(int code, const KqString& message) { eng_->fail(code, message); }
    void fail(const KqStatus& previous) { eng_->fail(previous); }
    void fail(const KqStatus& previous, int code, const KqString& message) {
        eng_->fail(previous, code, message);
    }
    void systemFail(int errorNumber, const KqString& message) {
        eng_->systemFail(errorNumber, message);
    }
    // With the calling thread's last system error number.
    void systemFail(const KqString& message);
    KqBool anyPrevious() const { return eng_->anyPrevious(); }
    KqStatus previous() const { return eng_->previous(); }
    KqStatusEng* engine() const { return eng_.get(); }

private:
    KqCountedRef<KqStatusEng> eng_;
};

std::ostream& operator<<(std::ostream& out, const KqStatus& s);
KqStream& operator<<(KqStream& out, const KqStatus& s);

// The two switches as read once at static initialisation; exposed so that tests and
// diagnostics can see them.
bool kqStatusTraceOn();
bool kqStatusAbortOn();
