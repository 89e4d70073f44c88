// The persistent class ids of the clip model (101 to 126) and the hold on the unit that
// registers them. Ids 106 to 109, 117, 119, 123 and 124 are unassigned.
//
// A stream can hold any clip class, also one the reading program never names in its code, so
// every class is registered in one unit (MoClasses.cpp). Each unit that includes this header
// calls moRegisterClipClasses at start, which keeps that unit in every program using the model.
#pragma once

enum : int {
    MB_CLASS_CLIP = 101,
    MB_CLASS_VIDEO = 102,
    MB_CLASS_VSOURCE = 103,
    MB_CLASS_TIMECODE = 104,
    MB_CLASS_VEDIT = 105,
    MB_CLASS_VTW = 110,
    MB_CLASS_TRACK = 111,
    MB_CLASS_AUDIO = 112,
    MB_CLASS_ASOURCE = 113,
    MB_CLASS_AFILE = 114,
    MB_CLASS_ARECORD = 115,
    MB_CLASS_ATONE = 116,
    MB_CLASS_VSRC_VIRTUAL = 118,
    MB_CLASS_CLIP_POINTER = 120,
    MB_CLASS_MONTAGE = 121,
    MB_CLASS_SHOT = 122,
    MB_CLASS_TRANSITION = 125,
    MB_CLASS_DISSOLVE = 126,
};

// What every persistent class of the model declares, given its base: the class id answered
// (the class's kClassId), the class test over the whole chain, its record and its
// registration.
#define MO_PERSISTENT_CLASS(Base)                                                                  \
    int whatIs() const override {                                                                  \
        return kClassId;                                                                           \
    }                                                                                              \
    int isA(int classId) const override {                                                          \
        return classId == kClassId || Base::isA(classId);                                          \
    }                                                                                              \
    PbError read(PoInput& in) override;                                                            \
    PbError write(PoOutput& out) override;                                                         \
    static PoClass ignitor

// Does nothing; calling it links the registrations in.
int moRegisterClipClasses();

namespace mo_detail {
inline const int clipClassesLinked = moRegisterClipClasses();
}
