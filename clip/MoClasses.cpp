// Registrations of the clip model's persistent classes, all in one unit that every program
// using the model keeps (moclasses.h), so a stream can hold any of them.
#include "clip/MoAudio.h"
#include "clip/MoClip.h"
#include "clip/MoEdit.h"
#include "clip/timecode.h"

// Each ignitor is a static object, so it is constructed at program start, in the order written
// here, before main uses a stream. Objects in other units may be constructed earlier and cannot
// count on these classes being known.
PoClass MoClip::ignitor(MB_CLASS_CLIP, "MoClip", createMoClip, readMoClip, MB_CLASS_CLIP);
PoClass MoVideo::ignitor(MB_CLASS_VIDEO, "MoVideo", createMoVideo, readMoVideo, MB_CLASS_VIDEO);
PoClass MoVSource::ignitor(MB_CLASS_VSOURCE, "MoVSource", createMoVSource, readMoVSource,
                           MB_CLASS_VSOURCE);
PoClass Timecode::ignitor(MB_CLASS_TIMECODE, "Timecode", createTimecode, readTimecode,
                          MB_CLASS_TIMECODE);
PoClass MoVEdit::ignitor(MB_CLASS_VEDIT, "MoVEdit", createMoVEdit, readMoVEdit, MB_CLASS_VEDIT);
PoClass MoVTW::ignitor(MB_CLASS_VTW, "MoVTW", createMoVTW, readMoVTW, MB_CLASS_VTW);
// The id is the class's own kClassId, and the create and read functions are its moCreate and
// moRead instances from MoAudio.h. All of them must name the same class, or a record would be
// built as one type and read as another.
PoClass MoTrack::ignitor(MB_CLASS_TRACK, "MoTrack", createMoTrack, readMoTrack, MB_CLASS_TRACK);
PoClass MoAudio::ignitor(MB_CLASS_AUDIO, "MoAudio", createMoAudio, readMoAudio, MB_CLASS_AUDIO);
PoClass MoASource::ignitor(MB_CLASS_ASOURCE, "MoASource", createMoASource, readMoASource,
                           MB_CLASS_ASOURCE);
PoClass MoAFile::ignitor(MB_CLASS_AFILE, "MoAFile", createMoAFile, readMoAFile, MB_CLASS_AFILE);
PoClass MoARecord::ignitor(MB_CLASS_ARECORD, "MoARecord", createMoARecord, readMoARecord,
                           MB_CLASS_ARECORD);
PoClass MoATone::ignitor(MB_CLASS_ATONE, "MoATone", createMoATone, readMoATone, MB_CLASS_ATONE);
PoClass MoVSrcVirtual::ignitor(MB_CLASS_VSRC_VIRTUAL, "MoVSrcVirtual", createMoVSrcVirtual,
                               readMoVSrcVirtual, MB_CLASS_VSRC_VIRTUAL);
// Typed pointers are read and written in place: known by name only.
static PoClass clipPointerClass(MB_CLASS_CLIP_POINTER, "PoPointer<MoClip>", nullptr, nullptr,
                                MB_CLASS_CLIP_POINTER);
PoClass MoMontage::ignitor(MB_CLASS_MONTAGE, "MoMontage", createMoMontage, readMoMontage,
                           MB_CLASS_MONTAGE);
PoClass MoShot::ignitor(MB_CLASS_SHOT, "MoShot", createMoShot, readMoShot, MB_CLASS_SHOT);
PoClass MoTransition::ignitor(MB_CLASS_TRANSITION, "MoTransition", createMoTransition,
                              readMoTransition, MB_CLASS_TRANSITION);
PoClass MoDissolve::ignitor(MB_CLASS_DISSOLVE, "MoDissolve", createMoDissolve, readMoDissolve,
                            MB_CLASS_DISSOLVE);

// Does no work of its own. A call to it from elsewhere makes the linker take this unit out of a
// static library, and the static objects above come with it.
int moRegisterClipClasses() {
    return 0;
}
