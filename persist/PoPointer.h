// Persistent pointers by id and the servers that resolve them.
//
// PoPointerBase holds the id of the object designated and a locked flag; it is saved as a
// class-13 record (id, flag) inside a record of the pointer's own class. PoServerBase keeps the
// resolution (0: pointers resolve on first use).
//
// PoPointer<T> adds the live object (one reference to it) and one static server per pointed
// type; PoServer<T> keeps the registered objects of a type in a PoAvlTree by unique id. A
// module instantiating them for a class gives the pointer's class id by specialising
// PoPointerClassId<T> before first use, and registers that id by name only:
//   template <> struct PoPointerClassId<MoClip> { static constexpr int value = 120; };
//   PoClass clipPointerClass(120, "PoPointer<MoClip>", nullptr, nullptr, 120);
#pragma once

#include "persist/PoSearchTree.h"
#include "persist/PoStream.h"

using PbResolution = int;

class PoPointerBase {
public:
    PoPointerBase() : id_(0L) {}
    explicit PoPointerBase(const PbUId& id) : id_(id) {}
    PoPointerBase(const PoPointerBase& o) = default;
    PoPointerBase& operator=(const PoPointerBase& o) = default;

    virtual int whatIs() const { return PO_CLASS_POINTER; }
    virtual ~PoPointerBase() = default;
    // The id, then the locked flag.
    virtual PbError read(PoInput& in);
    virtual PbError write(PoOutput& out, int withObject);

    // A nested record of the pointer's own class filled by its write; withObject 1 asks a
    // typed pointer to save its object after the id.
    PbError save(PoOutput& out, int withObject);

    const PbUId& id() const { return id_; }
    void setId(const PbUId& id) { id_ = id; }
    int locked() const { return locked_; }

protected:
    PbUId id_;
    int32_t locked_ = 0;
};

PoOutput& operator<<(PoOutput& out, PoPointerBase& pointer);
PoInput& operator>>(PoInput& in, PoPointerBase& pointer);

class PoServerBase {
public:
    PoServerBase() = default;
    virtual ~PoServerBase() = default;
    virtual void setResolution(PbResolution r) { resolution_ = r; }
    virtual PbResolution getResolution() const { return resolution_; }

private:
    PbResolution resolution_ = 0;
};

// The class id a typed pointer saves itself under.
template <class T>
struct PoPointerClassId {
    static constexpr int value = PO_CLASS_POINTER;
};

template <class T>
class PoServer;

template <class T>
class PoPointer : public PoPointerBase {
public:
    PoPointer() = default;
    PoPointer(T& object) : PoPointerBase(object.who()), object_(&object) { object_->ref(); }
    PoPointer(T* object) : PoPointerBase(object ? object->who() : PbUId(0L)), object_(object) {
        if (object_) object_->ref();
    }
    explicit PoPointer(const PbUId& id) : PoPointerBase(id) {}
    PoPointer(const PoPointer& o) : PoPointerBase(o), object_(o.object_) {
        if (object_) object_->ref();
    }
    ~PoPointer() override { drop(); }

    PoPointer& operator=(const PoPointer& o) {
        if (this == &o) return *this;
        if (o.object_) o.object_->ref();
        drop();
        PoPointerBase::operator=(o);
        object_ = o.object_;
        return *this;
    }
    PoPointer& operator=(T* object) {
        if (object) object->ref();
        drop();
        id_ = object ? object->who() : PbUId(0L);
        object_ = object;
        return *this;
    }

    int whatIs() const override { return PoPointerClassId<T>::value; }

    // Records the object's id, lets the object go and stops resolving until unlock.
    void lock() {
        if (object_) id_ = object_->who();
        drop();
        locked_ = 1;
    }
    void unlock() { locked_ = 0; }
    // True when an object is held or the server finds one by the id (a reference is taken).
    bool resolve() {
        if (object_) return true;
        if (locked_ || !server) return false;
        object_ = server->lookup(id_);
        if (!object_) return false;
        object_->ref();
        return true;
    }
    bool autoResolve() const { return server && server->getResolution() == 0; }

    T* operator->() { return get(); }
    T& operator*() { return *get(); }
    operator T*() { return get(); }
    T* get() {
        if (!object_ && autoResolve()) resolve();
        return object_;
    }
    // The object held now, without resolving.
    T* held() const { return object_; }

    PbError write(PoOutput& out, int withObject) override {
        if (resolve()) id_ = object_->who();
        {
            PoOutput base(out, PO_CLASS_POINTER);
            PoPointerBase::write(base, withObject);
        }
        if (withObject) out.put(object_);
        return 0;
    }
    // The id; unless the server already has the object, the object record that follows,
    // which is then registered with the server.
    PbError read(PoInput& in) override {
        drop();
        {
            PoInput base(in);
            if (base.whatIs() == PO_CLASS_POINTER) PoPointerBase::read(base);
        }
        if (resolve()) return 0;
        T* object = nullptr;
        in >> object;
        if (object) {
            object_ = object;
            if (server) server->registerObject(object);
        }
        return 0;
    }

    static void setServer(PoServer<T>* s) { server = s; }
    static inline PoServer<T>* server = nullptr;

private:
    // Gives back the held reference; an object still in use elsewhere is offered to the
    // server, which lets it go when the server's own reference is the last.
    void drop() {
        T* o = object_;
        object_ = nullptr;
        if (!o) return;
        if (o->unref() > 0 && server) server->unregisterUnusedObject(o);
    }
    T* object_ = nullptr;
};

template <class T>
class PoServer : public PoServerBase {
public:
    explicit PoServer(PbResolution resolution = 0) : tree_(PO_FUNCTION_SORT_BY_UID) {
        setResolution(resolution);
    }
    ~PoServer() override = default;
    PoServer(const PoServer&) = delete;
    PoServer& operator=(const PoServer&) = delete;

    // Registers a non-null object (one reference); an id already registered is refused.
    virtual void registerObject(T* object) {
        if (object) tree_.insert(object);
    }
    // Removes the object; it is destroyed when nobody else holds it. Answers its final count.
    // Only the registered object itself leaves: another object carrying the same id (a copy
    // read from elsewhere) never evicts it, nor gives back the server's reference to it.
    virtual int unregisterObject(T* object) {
        if (!object) return 0;
        object->ref();
        if (lookup(object->who()) == object) tree_.remove(object);
        return object->unref();
    }
    // Removes the object when only the server holds it; otherwise answers its count.
    virtual int unregisterUnusedObject(T* object) {
        if (!object) return 0;
        int n = object->nrefs();
        return n == 1 ? unregisterObject(object) : n;
    }
    virtual void unregisterAll() { tree_.clear(); }
    // The registered object with the id, or none.
    virtual T* lookup(const PbUId& id) {
        PoReference key(id);
        return static_cast<T*>(tree_.search(&key));
    }
    const PoAvlTree& objects() const { return tree_; }

private:
    PoAvlTree tree_;
};
