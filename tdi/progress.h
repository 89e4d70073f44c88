// Progress of long operations of the TDI library, reported through a record of callbacks that
// the caller supplies; a missing record or callback is silently skipped.
#pragma once

struct TDIProgress {
    void (*push)(TDIProgress*, int, int, int) = nullptr;
    void (*pop)(TDIProgress*, int, int, int) = nullptr;
    void (*update)(TDIProgress*, int) = nullptr;
    void (*setRange)(TDIProgress*, int, int, int) = nullptr;
    void (*pushRange)(TDIProgress*, int, int, int) = nullptr;
    void (*popRange)(TDIProgress*, int, int, int) = nullptr;
};

inline void TDIWaitPush(TDIProgress* p, int a, int b, int c) {
    if (p && p->push) p->push(p, a, b, c);
}
inline void TDIWaitPop(TDIProgress* p, int a, int b, int c) {
    if (p && p->pop) p->pop(p, a, b, c);
}
inline void TDIWaitUpdate(TDIProgress* p, int value) {
    if (p && p->update) p->update(p, value);
}
inline void TDIWaitSetRange(TDIProgress* p, int range, int a, int b) {
    if (p && p->setRange) p->setRange(p, range, a, b);
}
inline void TDIWaitPushRange(TDIProgress* p, int a, int b, int c) {
    if (p && p->pushRange) p->pushRange(p, a, b, c);
}
inline void TDIWaitPopRange(TDIProgress* p, int a, int b, int c) {
    if (p && p->popRange) p->popRange(p, a, b, c);
}
