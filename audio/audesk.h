// The program's picture of the audio server's mixing desk, as persistent objects: a master
// holds strips, a strip holds controls. A control is an index between a minimum and a maximum,
// the value that belongs to it and an optional callback told of every change; a server control
// (AuZozuvControl) sends its index to the server and takes back the server's value. The records
// of containers and controls carry only the object's identity: the desk is rebuilt from the
// server at every start.
#pragma once

#include "audio/aulist.h"
#include "persist/PoBase.h"
#include "persist/PoString.h"

class sound_control;

enum : int {
    AU_CLASS_OBJECT = 600,
    AU_CLASS_CONTROL = 601,
    AU_CLASS_CONTAINER = 602,
    AU_CLASS_MASTER = 603,
    AU_CLASS_STRIP = 604,
    AU_CLASS_ZOZUV_CONTROL = 606,
};

using AuCallBack = void (*)(short index, double value);

class AuObject : public PoBase {
public:
    AuObject() = default;
    ~AuObject() override = default;
    int whatIs() const override { return AU_CLASS_OBJECT; }
    int isA(int id) const override { return id == AU_CLASS_OBJECT || PoBase::isA(id); }
    PbError read(PoInput& in) override;
    PbError write(PoOutput& out) override;

    virtual const char* getName() const { return name_; }
    virtual void setName(const char* name) { name_ = name ? name : ""; }
    virtual const char* getDescription() const { return description_; }
    virtual void setDescription(const char* text) { description_ = text ? text : ""; }
    virtual long getNumControls() { return 0; }
    virtual void unsetCallBack() {}

    static PoClass ignitor;

private:
    PoString name_;
    PoString description_;
};

class AuControl : public AuObject {
public:
    AuControl(short index, double value) : index_(index), value_(value) {}
    int whatIs() const override { return AU_CLASS_CONTROL; }
    int isA(int id) const override { return id == AU_CLASS_CONTROL || AuObject::isA(id); }
    PbError read(PoInput& in) override;
    PbError write(PoOutput& out) override;
    long getNumControls() override { return 1; }
    void unsetCallBack() override { callback_ = nullptr; }

    virtual void print();
    virtual void setCallBack(AuCallBack callback) { callback_ = callback; }
    virtual void setIndex(short index);
    virtual void setValue(double value);
    virtual short getMinIndex() { return minIndex_; }
    virtual short getMaxIndex() { return maxIndex_; }
    virtual short getIndex() { return index_; }
    virtual double getValue() { return value_; }
    virtual void setMinIndex(short i) { minIndex_ = i; }
    virtual void setMaxIndex(short i) { maxIndex_ = i; }
    // Ties index and value to an outside control; a plain control has none.
    virtual void updateIndex() {}
    virtual void indexToValue() {}
    virtual void valueToIndex() {}

    AuCallBack callBack() const { return callback_; }
    static PoClass ignitor;

protected:
    short index_;
    double value_;
    AuCallBack callback_ = nullptr;
    short maxIndex_ = 16383;
    short minIndex_ = 0;
};

class AuContainer : public AuObject {
public:
    AuContainer() = default;
    // Deletes its objects, last first.
    ~AuContainer() override;
    int whatIs() const override { return AU_CLASS_CONTAINER; }
    int isA(int id) const override { return id == AU_CLASS_CONTAINER || AuObject::isA(id); }
    PbError read(PoInput& in) override;
    PbError write(PoOutput& out) override;
    long getNumControls() override;
    void unsetCallBack() override;

    virtual long getNumObjects() { return long(objects_.entries()); }
    virtual void appendObject(AuObject* object) { objects_.append(object); }
    virtual AuObject* getObject(long i);

    static PoClass ignitor;

private:
    AuList<AuObject> objects_;
};

class AuStrip : public AuContainer {
public:
    int whatIs() const override { return AU_CLASS_STRIP; }
    int isA(int id) const override { return id == AU_CLASS_STRIP || AuContainer::isA(id); }
    PbError write(PoOutput& out) override;
    virtual void appendControl(AuControl* control) { appendObject(control); }
    virtual AuControl* getControl(long i) { return static_cast<AuControl*>(getObject(i)); }
    virtual long getNumControlsInStrip() { return getNumObjects(); }

    static PoClass ignitor;
};

class AuMaster : public AuContainer {
public:
    AuMaster() = default;
    ~AuMaster() override;
    int whatIs() const override { return AU_CLASS_MASTER; }
    int isA(int id) const override { return id == AU_CLASS_MASTER || AuContainer::isA(id); }
    PbError write(PoOutput& out) override;
    long getNumControls() override { return AuContainer::getNumControls() + 1; }

    virtual void appendStrip(AuStrip* strip) { appendObject(strip); }
    virtual AuStrip* getStrip(short i) { return static_cast<AuStrip*>(getObject(i)); }
    virtual void getNumStripsControls(long& strips, long& controls);
    virtual AuControl* getMasterVolume() { return masterVolume_; }
    virtual void setMasterVolume(AuControl* aMasterVolume);

    static PoClass ignitor;

private:
    AuControl* masterVolume_ = nullptr;
};

class AuZozuvControl : public AuControl {
public:
    AuZozuvControl(short index, double value) : AuControl(index, value) {}
    // Bound to the server's control: its range, index 10000 sent, then the server's own
    // index read and set back.
    explicit AuZozuvControl(sound_control* aControl);
    int whatIs() const override { return AU_CLASS_ZOZUV_CONTROL; }
    int isA(int id) const override { return id == AU_CLASS_ZOZUV_CONTROL || AuControl::isA(id); }
    PbError write(PoOutput& out) override;
    void updateIndex() override;
    void indexToValue() override;
    void valueToIndex() override;
    sound_control* control() const { return control_; }

    static PoClass ignitor;

private:
    sound_control* control_ = nullptr;
};

PoBase* createAuObject();
PoBase* createAuControl();
PoBase* createAuContainer();
PoBase* createAuMaster();
PoBase* createAuStrip();
PoBase* createAuZozuvControl();
PbError readAuObject(PoInput& in, PoBase* object);
PbError readAuControl(PoInput& in, PoBase* object);
PbError readAuContainer(PoInput& in, PoBase* object);
PbError readAuMaster(PoInput& in, PoBase* object);
PbError readAuStrip(PoInput& in, PoBase* object);
PbError readAuZozuvControl(PoInput& in, PoBase* object);

// Makes sure the desk's classes are registered (their registrations sit in one unit).
void audioRegisterClasses();
