// Helpers shared by the persistent-store tests: capturing the store's messages, writing and
// reading streams in memory, and a small persistent class with pointer fields.
#pragma once

#include <string>
#include <vector>

#include "persist/PoBase.h"
#include "persist/PoMessage.h"
#include "persist/PoStream.h"

namespace potest {

// Collects the store's error and warning texts while it lives.
class CaptureMessages {
public:
    CaptureMessages();
    ~CaptureMessages();
    static std::vector<std::string> errors;
    static std::vector<std::string> warnings;

private:
    PoMessageHandler oldError_, oldWarning_;
};

inline std::vector<uint8_t> Bytes(const PoDeviceMemory& m) {
    return std::vector<uint8_t>(m.data(), m.data() + m.size());
}

inline std::vector<uint8_t> Be32(uint32_t v) {
    return {uint8_t(v >> 24), uint8_t(v >> 16), uint8_t(v >> 8), uint8_t(v)};
}

// The 20-byte stored form of an id.
std::vector<uint8_t> IdBytes(const PbUId& id);

// A persistent test class: a name and pointers to other nodes, written by pointer.
class Node : public PoBase {
public:
    static constexpr int kClassId = 700;
    Node() = default;
    explicit Node(const char* n) : name(n) {}
    ~Node() override { clearLinks(); }
    int whatIs() const override { return kClassId; }
    int isA(int c) const override { return c == kClassId || PoBase::isA(c); }
    PbError read(PoInput& in) override;
    PbError write(PoOutput& out) override;
    void link(Node* n) {
        if (n) n->ref();
        links.push_back(n);
    }
    void clearLinks() {
        std::vector<Node*> old;
        old.swap(links);
        for (Node* n : old)
            if (n) n->unref();
    }
    std::string name;
    std::vector<Node*> links;
};

} // namespace potest
