// The persistent mixing desk: its records, containers, controls and the server control's hooks.
#include "audio/audesk.h"

#include "audio/zozuvclient.h"
#include "base/settings.h"
#include "persist/PoStream.h"

#include <cassert>
#include <cstdio>

namespace {

// The records of everything but a plain object: the identity only.
PbError WriteIdentity(PoBase& object, PoOutput& out) {
    // The qualified call runs PoBase's own write. Dispatching to the object's override would come
    // back into this function without end.
    PoOutput base(out, PO_CLASS_BASE);
    return object.PoBase::write(base);
}

} // namespace

PbError AuObject::write(PoOutput& out) {
    WriteIdentity(*this, out);
    // Name, then description: read extracts them in this order, and the two must change together.
    out << name_;
    out << description_;
    return 0;
}

PbError AuObject::read(PoInput& in) {
    poClassRead(in, *this);
    in >> name_;
    in >> description_;
    // The stream is asked once, after both strings, so a failure in either one is reported here.
    return in.ok() ? 0 : 1;
}

// Index, value and range are not put in the record, so they have to be set again after a load.
PbError AuControl::write(PoOutput& out) {
    return WriteIdentity(*this, out);
}

PbError AuControl::read(PoInput& in) {
    poClassRead(in, *this);
    return in.ok() ? 0 : 1;
}

void AuControl::print() {
    std::printf("================\nindex    = %d\nvalue    = %lf\nmaxIndex = %d\nminIndex = %d\n",
                index_, value_, maxIndex_, minIndex_);
    std::fflush(stdout);
}

// Clamps, then runs the two hooks in order, then the callback, which therefore sees the final
// index and value. With a range of 0 to 10, setIndex(15) stores and reports 10.
void AuControl::setIndex(short i) {
    if (i < minIndex_) i = minIndex_;
    if (i > maxIndex_) i = maxIndex_;
    index_ = i;
    updateIndex();
    indexToValue();
    if (callback_) callback_(index_, value_);
}

// Goes through the index: valueToIndex picks one, and setIndex clamps it and works the value out
// again. The value kept can therefore differ from the one passed in.
void AuControl::setValue(double v) {
    value_ = v;
    valueToIndex();
    setIndex(index_);
}

// The container owns its objects. Each is taken off the list before it is deleted, so the list
// never holds a dead pointer.
AuContainer::~AuContainer() {
    while (objects_.entries() > 0) {
        const unsigned last = objects_.entries() - 1;
        AuObject* o = objects_.getEntry(last);
        objects_.remove(last);
        delete o;
    }
}

PbError AuContainer::write(PoOutput& out) {
    return WriteIdentity(*this, out);
}

PbError AuContainer::read(PoInput& in) {
    poClassRead(in, *this);
    return in.ok() ? 0 : 1;
}

// An index out of range gives null, which callers must check. The object stays the container's.
AuObject* AuContainer::getObject(long i) {
    if (i < 0 || i >= getNumObjects()) return nullptr;
    return objects_.getEntry(unsigned(i));
}

// Sums what each object reports for itself, not the number of objects.
long AuContainer::getNumControls() {
    long n = 0;
    for (long i = 0; i < getNumObjects(); ++i)
        n += objects_.getEntry(unsigned(i))->getNumControls();
    return n;
}

void AuContainer::unsetCallBack() {
    for (long i = getNumObjects() - 1; i >= 0; --i)
        objects_.getEntry(unsigned(i))->unsetCallBack();
}

PbError AuStrip::write(PoOutput& out) {
    return WriteIdentity(*this, out);
}

AuMaster::~AuMaster() {
    delete masterVolume_;
}

PbError AuMaster::write(PoOutput& out) {
    return WriteIdentity(*this, out);
}

// controls is the largest count in a single strip, not the total: strips with 4, 7 and 2 controls
// give 3 and 7. No strips give 0 and 0.
void AuMaster::getNumStripsControls(long& strips, long& controls) {
    strips = getNumObjects();
    controls = 0;
    for (long i = 0; i < strips; ++i)
        if (AuStrip* s = getStrip(short(i)))
            if (s->getNumControlsInStrip() > controls) controls = s->getNumControlsInStrip();
}

// Takes ownership and deletes the previous control, unless the same pointer is set again. In
// builds without assert, null leaves the old control in place.
void AuMaster::setMasterVolume(AuControl* aMasterVolume) {
    assert(aMasterVolume && "aMasterVolume");
    if (!aMasterVolume) return;
    if (masterVolume_ != aMasterVolume) delete masterVolume_;
    masterVolume_ = aMasterVolume;
}

AuZozuvControl::AuZozuvControl(sound_control* aControl) : AuControl(0, 0.0) {
    assert(aControl && "aControl");
    // Must be set before setIndex, whose hooks talk to the server control through it.
    control_ = aControl;
    if (!control_) return;
    // The limits have to be in place before setIndex below, which clamps to them.
    setMaxIndex(control_->get_max_index());
    setMinIndex(control_->get_min_index());
    control_->set_index(10000);
    // Takes the index the server control reports after the call above, and brings index_ and
    // value_ into line with it through the hooks.
    setIndex(control_->get_index());
    if (Debug) print();
}

PbError AuZozuvControl::write(PoOutput& out) {
    return WriteIdentity(*this, out);
}

// Sends the index to the server control. Within setIndex the value stored here is then replaced by
// indexToValue.
void AuZozuvControl::updateIndex() {
    if (control_) value_ = double(control_->set_index(index_));
}

void AuZozuvControl::indexToValue() {
    if (control_) value_ = control_->get_value_from_index(index_);
}

// The result is not clamped here; setValue passes it to setIndex, which does that.
void AuZozuvControl::valueToIndex() {
    if (control_) index_ = control_->get_index_from_value(value_);
}

// The create functions return a new object in its starting state, for the matching read function
// to fill from a record.
PoBase* createAuObject() {
    return new AuObject;
}
PoBase* createAuControl() {
    return new AuControl(0, 0.0);
}
PoBase* createAuContainer() {
    return new AuContainer;
}
PoBase* createAuMaster() {
    return new AuMaster;
}
PoBase* createAuStrip() {
    return new AuStrip;
}
PoBase* createAuZozuvControl() {
    return new AuZozuvControl(0, 0.0);
}
// The read functions share one body: the call goes through PoBase, and the object's own class
// decides which read runs.
PbError readAuObject(PoInput& in, PoBase* o) {
    return o->read(in);
}
PbError readAuControl(PoInput& in, PoBase* o) {
    return o->read(in);
}
PbError readAuContainer(PoInput& in, PoBase* o) {
    return o->read(in);
}
PbError readAuMaster(PoInput& in, PoBase* o) {
    return o->read(in);
}
PbError readAuStrip(PoInput& in, PoBase* o) {
    return o->read(in);
}
PbError readAuZozuvControl(PoInput& in, PoBase* o) {
    return o->read(in);
}

// Each ignitor ties a class number and name to its create and read functions. They are static
// objects, constructed without any call from this code.
PoClass AuObject::ignitor(AU_CLASS_OBJECT, "AuObject", createAuObject, readAuObject,
                          AU_CLASS_OBJECT);
PoClass AuControl::ignitor(AU_CLASS_CONTROL, "AuControl", createAuControl, readAuControl,
                           AU_CLASS_CONTROL);
PoClass AuContainer::ignitor(AU_CLASS_CONTAINER, "AuContainer", createAuContainer, readAuContainer,
                             AU_CLASS_CONTAINER);
PoClass AuMaster::ignitor(AU_CLASS_MASTER, "AuMaster", createAuMaster, readAuMaster,
                          AU_CLASS_MASTER);
PoClass AuStrip::ignitor(AU_CLASS_STRIP, "AuStrip", createAuStrip, readAuStrip, AU_CLASS_STRIP);
PoClass AuZozuvControl::ignitor(AU_CLASS_ZOZUV_CONTROL, "AuZozuvControl", createAuZozuvControl,
                                readAuZozuvControl, AU_CLASS_ZOZUV_CONTROL);

void audioRegisterClasses() {
    poRegisterLibraryClasses();
}
