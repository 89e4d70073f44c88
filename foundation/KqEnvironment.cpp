// The environment-variable registry.
#include "foundation/KqEnvironment.h"

#include <cstdio>
#include <cstdlib>
#include <iostream>

// Keeps a list of declared environment variables and answers questions about them from the process
// environment. The add calls append entries, and isSet and value go through find to an entry,
// which calls getenv at each question, so nothing is cached. The registry is made inside a
// function on first use, so global KqEnvironmentRegister objects in other source files can
// register during static initialisation in whatever order they run. It is not deleted, so
// destructors of static objects can still ask it.
KqEnvironment& KqEnvironment::env() {
    static KqEnvironment* registry = new KqEnvironment();
    return *registry;
}

// A name already present is not rejected: the new entry goes into the list as well, but find keeps
// answering the earlier one.
void KqEnvironment::add(const KqString& name, const KqString& description, Strength strength) {
    vars_.append(new KqEnvironmentVar(name, description, strength));
}

// An entry made here keeps the optional strength, so dump lists it under Optional and check passes
// it.
void KqEnvironment::add(const KqString& name, const KqString& description,
                        const KqString& defaultValue) {
    vars_.append(new KqEnvironmentVar(name, description, defaultValue));
}

KqEnvironmentVar* KqEnvironment::find(const KqString& name) {
    for (KqIterator<KqEnvironmentVar*> i = vars_.iterator(); i.valid(); i++)
        if (i.item()->name() == name) return i.item();
    // The message goes to standard output and does not give the name; isSet and value cause it too
    // when asked for an unregistered name.
    std::printf("Error: failed to find registration of environment\n");
    return nullptr;
}

KqBool KqEnvironment::isSet(const KqString& name) {
    KqEnvironmentVar* v = find(name);
    return v ? v->isSet() : kqFalse;
}

KqString KqEnvironment::value(const KqString& name) {
    KqEnvironmentVar* v = find(name);
    return v ? v->value() : KqString();
}

void KqEnvironment::dump(std::ostream& out) {
    auto line = [&out](KqEnvironmentVar* v) {
        KqString name = v->name();
        out << "    " << name;
        // Pads the name to 24 columns so the descriptions line up: a 15-character name gets 9
        // spaces, and one of 24 or more gets none.
        for (unsigned n = name.length(); n < 24; ++n)
            out << ' ';
        out << v->description();
        if (v->haveDef()) out << " Default is " << v->def();
        out << '\n';
    };
    out << "Environment variables: " << '\n';
    out << "  Mandatory:" << '\n';
    for (KqIterator<KqEnvironmentVar*> i = vars_.iterator(); i.valid(); i++)
        if (i.item()->strength() == varMandatory) line(i.item());
    out << '\n' << "  Optional:" << '\n';
    for (KqIterator<KqEnvironmentVar*> i = vars_.iterator(); i.valid(); i++)
        if (i.item()->strength() == varOptional) line(i.item());
}

// Counts list entries, not distinct names, so a missing mandatory variable registered twice is
// reported and counted twice.
unsigned KqEnvironment::check(std::ostream& err) {
    unsigned missing = 0;
    for (KqIterator<KqEnvironmentVar*> i = vars_.iterator(); i.valid(); i++)
        if (!i.item()->check()) {
            err << "Error: undefined environment " << i.item()->name() << '\n';
            ++missing;
        }
    return missing;
}

// Sees only what is registered by now, so call it after the declarations have run.
void KqEnvironment::startup() {
    if (check(std::cerr)) {
        std::cerr.flush();
        std::exit(1);
    }
}

KqBool KqEnvironmentVar::isSet() const {
    return kqBool(haveDef_ || std::getenv(name_) != nullptr);
}

KqString KqEnvironmentVar::value() const {
    // The environment is asked before the default, so a variable set to an empty text yields that
    // empty text and not the default.
    if (const char* v = std::getenv(name_)) return KqString(v);
    if (haveDef_) return def_;
    return KqString();
}

KqEnvironmentRegister::KqEnvironmentRegister(const char* name, const char* description,
                                             KqEnvironment::Strength strength)
    : name_(name) {
    KqEnvironment::env().add(name_, description, strength);
}

KqEnvironmentRegister::KqEnvironmentRegister(const char* name, const char* description,
                                             const char* defaultValue)
    : name_(name) {
    KqEnvironment::env().add(name_, description, KqString(defaultValue));
}
