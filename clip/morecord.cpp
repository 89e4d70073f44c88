// Reading the own part of a clip-model record.
#include "clip/morecord.h"

// Reads a record's fields, checking before each one that enough bytes remain. The constructor
// takes the nested base record and then the version; later fields pass through room(), where the
// first shortfall is reported and clears ok_, after which further reads do nothing. Callers can
// thus chain their reads and ask finish() once at the end.
MoRecordReader::MoRecordReader(PoInput& in, PoBase& self, const char* className, int newest)
    : in_(in), class_(className) {
    poClassRead(in, self);
    started_ = version(newest);
}

bool MoRecordReader::room(unsigned bytes) {
    if (!ok_ || in_.broken()) return false;
    // A negative size counts as 0; converted straight to unsigned it would become huge and let the
    // read through.
    if (unsigned(in_.size() < 0 ? 0 : in_.size()) >= bytes) return true;
    in_.fault(false, "%s record ends %d bytes short of its fields", class_,
              int(bytes) - in_.size());
    ok_ = false;
    return false;
}

bool MoRecordReader::version(int newest) {
    int32_t v = 0;
    if (!room(4)) return false;
    in_ >> v;
    if (v >= 1 && v <= newest) return true;
    in_.fault(false, "%s record of version %d, which this program does not know (1 to %d)", class_,
              v, newest);
    ok_ = false;
    return false;
}

bool MoRecordReader::text(std::string& out, unsigned maxLength) {
    out.clear();
    if (!room(1)) return false;
    std::string t;
    // The text may be longer than we keep: read it whole within its record, then cut it.
    if (!in_.readText(t, unsigned(in_.size()))) {
        in_.fault(false, "%s record: a text runs past the end of its record", class_);
        ok_ = false;
        return false;
    }
    if (t.size() > maxLength) t.resize(maxLength);
    out = t;
    return true;
}

bool MoRecordReader::string(PoString& out, unsigned maxLength) {
    if (!room(8)) return false;
    in_ >> static_cast<PoBase&>(out);
    // The cut goes through a separate string, which supplies the terminator and does not alias the
    // text being replaced.
    if (out.length() > maxLength) {
        std::string cut(out.text(), maxLength);
        out = cut.c_str();
    }
    return ok();
}

bool MoRecordReader::object(PoBase& out) {
    if (!room(8)) return false;
    in_ >> out;
    return ok();
}

bool MoRecordReader::count(uint32_t& n, uint32_t max) {
    n = 0;
    uint32_t v = 0;
    if (!room(4)) return false;
    in_ >> v;
    // An entry takes at least one byte, so the bytes left after the count are a second limit: with
    // 20 left, 21 is refused even if max is larger. On refusal n stays 0.
    if (v > max || v > uint32_t(in_.size())) {
        in_.fault(false, "%s record gives %u entries, more than it can hold", class_, v);
        ok_ = false;
        return false;
    }
    n = v;
    return true;
}

bool MoRecordReader::pointer(PoPointerBase& p) {
    if (!room(8)) return false;
    in_ >> p;
    return ok();
}

bool MoRecordReader::finish() {
    if (!ok_ || in_.broken()) return false;
    if (in_.size() > 0) {
        in_.fault(false, "%s record is %d bytes longer than its fields", class_, in_.size());
        ok_ = false;
        return false;
    }
    return true;
}
