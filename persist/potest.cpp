// Helpers shared by the persistent-store tests.
#include "persist/potest.h"

namespace potest {

std::vector<std::string> CaptureMessages::errors;
std::vector<std::string> CaptureMessages::warnings;

CaptureMessages::CaptureMessages() {
    errors.clear();
    warnings.clear();
    oldError_ = poSetErrorHandler([](const char* t) {
        errors.emplace_back(t);
        return 0;
    });
    oldWarning_ = poSetWarningHandler([](const char* t) {
        warnings.emplace_back(t);
        return 0;
    });
}

CaptureMessages::~CaptureMessages() {
    poSetErrorHandler(oldError_);
    poSetWarningHandler(oldWarning_);
}

std::vector<uint8_t> IdBytes(const PbUId& id) {
    std::vector<uint8_t> b;
    for (int32_t w :
         {id.host(), id.seconds(), id.microseconds(), id.seconds(), id.microseconds()}) {
        auto x = Be32(uint32_t(w));
        b.insert(b.end(), x.begin(), x.end());
    }
    return b;
}

PbError Node::read(PoInput& in) {
    poClassRead(in, *this);
    std::string text;
    in.readText(text, 256);
    name = text;
    unsigned count = 0;
    in >> count;
    clearLinks();
    for (unsigned i = 0; i < count && in.size() >= 8; ++i) { // a record needs 8 bytes
        Node* n = nullptr;
        in >> n; // takes the reference this node holds
        links.push_back(n);
    }
    return 0;
}

PbError Node::write(PoOutput& out) {
    {
        PoOutput base(out, PO_CLASS_BASE);
        PoBase::write(base);
    }
    out << name.c_str();
    out << unsigned(links.size());
    for (Node* n : links)
        out.put(n);
    return 0;
}

static PoBase* createNode() {
    return new Node();
}
static PbError readNode(PoInput& in, PoBase* o) {
    return static_cast<Node*>(o)->Node::read(in);
}
static PoClass nodeClass(Node::kClassId, "TestNode", createNode, readNode, Node::kClassId);

} // namespace potest
