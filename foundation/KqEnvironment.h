// The program-wide registry of the environment variables that the class libraries understand.
// A module declares each variable once (usually through a global KqEnvironmentRegister) with a
// description and either a default or a strength, then asks whether it is set and for its
// value; every answer looks in the process environment afresh.
#pragma once

#include <iosfwd>

#include "foundation/KqList.h"
#include "foundation/KqString.h"

class KqEnvironmentVar;

class KqEnvironment {
public:
    enum Strength { varOptional = 0, varMandatory = 1 };

    // The registry, made on first use and never destroyed.
    static KqEnvironment& env();

    void add(const KqString& name, const KqString& description, Strength strength);
    void add(const KqString& name, const KqString& description, const KqString& defaultValue);
    // The first variable registered under the name; null (after a message) when there is none.
    KqEnvironmentVar* find(const KqString& name);
    KqBool isSet(const KqString& name);
    KqString value(const KqString& name);
    void dump(std::ostream& out);
    // Reports every mandatory variable that is not set and ends the program with status 1 when
    // there was one.
    void startup();
    // The same check without ending the program: how many mandatory variables are missing.
    unsigned check(std::ostream& err);

    virtual ~KqEnvironment() = default;

private:
    KqEnvironment() = default;
    KqList<KqEnvironmentVar*> vars_;
};

class KqEnvironmentVar {
public:
    KqEnvironmentVar(const KqString& name, const KqString& description,
                     KqEnvironment::Strength strength)
        : name_(name), description_(description), strength_(strength) {}
    KqEnvironmentVar(const KqString& name, const KqString& description, const KqString& def)
        : name_(name), description_(description), haveDef_(kqTrue), def_(def) {}

    KqString name() const { return name_; }
    KqString description() const { return description_; }
    KqEnvironment::Strength strength() const { return strength_; }
    KqBool haveDef() const { return haveDef_; }
    KqString def() const { return def_; }
    // Set when there is a default or the environment holds the name (an empty value counts).
    KqBool isSet() const;
    KqString value() const;
    KqBool check() const { return kqBool(strength_ != KqEnvironment::varMandatory || isSet()); }

private:
    KqString name_;
    KqString description_;
    KqBool haveDef_ = kqFalse;
    KqString def_;
    KqEnvironment::Strength strength_ = KqEnvironment::varOptional;
};

class KqEnvironmentRegister {
public:
    KqEnvironmentRegister(const char* name, const char* description,
                          KqEnvironment::Strength strength);
    KqEnvironmentRegister(const char* name, const char* description, const char* defaultValue);
    KqBool isSet() const { return KqEnvironment::env().isSet(name_); }
    KqString value() const { return KqEnvironment::env().value(name_); }

private:
    KqString name_;
};
