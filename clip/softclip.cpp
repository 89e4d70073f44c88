// The function interface over clip objects, and the hook table (empty until start-up fills it).
#include "clip/softclip.h"

#include "clip/cliphooks.h"

// Wraps clip objects in free functions that accept a null clip and answer a neutral value for it.
// The track functions work on track 0 through Track(), and the audio functions go through Audio(),
// which turns a clip of another class into null. The create functions check their arguments, fill
// in a new clip and only then hand it to the clip server. The braces make each hook null, which is
// what callers such as MoMontage::render test before calling.
ClipHookTable ClipHooks = {};

int objRef(PoBase* object) {
    return object ? object->ref() : 0;
}

int objUnref(PoBase* object) {
    return object ? object->unref() : 0;
}

int objIsA(PoBase* object, int classId) {
    return object ? object->isA(classId) : 0;
}

int SoftClipGetID(MoClip* clip, int32_t id[3]) {
    PbUId u = clip ? clip->who() : PbUId(0L);
    // The array is filled for a null clip as well, then from PbUId(0L).
    if (id) {
        id[0] = u.host();
        id[1] = u.seconds();
        id[2] = u.microseconds();
    }
    return u.isValid();
}

const char* SoftClipGetName(MoClip* clip, int flag) {
    if (!clip) return nullptr;
    const char* n = clip->getName(flag);
    // Null means there is no clip; a clip without a name gives an empty text.
    return n ? n : "";
}

void SoftClipSetName(MoClip* clip, const char* name, int flag) {
    if (clip) clip->rename(name, flag);
}

int softUnrefServer(MoClip* clip) {
    return clip ? clip->unrefServer() : 0;
}

ClipRecord* softGetCoordinates(MoClip* clip, short* reel, short* pos) {
    // Both start at -1, which is what the caller sees for a null clip. The locals also let either
    // output pointer be null.
    short r = -1, p = -1;
    ClipRecord* record = clip ? clip->getClipStructPtr(r, p) : nullptr;
    if (reel) *reel = r;
    if (pos) *pos = p;
    return record;
}

int softMove(MoClip* clip, short reel, short pos) {
    return clip ? clip->move(reel, pos) : -1;
}

// The answer without a clip is 0 here but -1 in softMove, because the hooks report success
// differently: center with non-zero, move with 0.
int softCenter(MoClip* clip, int frame) {
    return clip ? clip->center(frame) : 0;
}

int softRender(MoClip* clip, int computeMode) {
    return clip ? clip->render(computeMode) : -1;
}

// ---- Tracks -------------------------------------------------------------------------------

namespace {

MoTrack* Track(MoClip* clip) {
    return clip ? clip->getTrack(0) : nullptr;
}

MoAudio* Audio(MoClip* clip) {
    // isA() covers the whole class chain, so classes derived from the audio class pass too. It
    // must come before the static_cast, which checks nothing at run time.
    return clip && clip->isA(MB_CLASS_AUDIO) ? static_cast<MoAudio*>(clip) : nullptr;
}

// A new clip joins the clip server, which then holds it.
MoClip* Registered(MoClip* clip) {
    // Without a server the clip is still returned, just not registered.
    if (MoClipServer* s = MoClip::getServer()) s->registerObject(clip);
    return clip;
}

} // namespace

MoClip* getSoftAudioClip(MoClip* clip) {
    MoTrack* t = Track(clip);
    return t ? t->clip().get() : nullptr;
}

const char* getSoftAudioLabel(MoClip* clip) {
    MoTrack* t = Track(clip);
    return t ? t->getLabel() : "";
}

int getSoftAudioSlip(MoClip* clip) {
    MoTrack* t = Track(clip);
    // A 0 can also mean that there is no track, so it cannot be told from a real slip of 0; window
    // and sync below behave the same way.
    return t ? t->slip : 0;
}

int getSoftAudioWindow(MoClip* clip) {
    MoTrack* t = Track(clip);
    return t ? t->window : 0;
}

int getSoftAudioSync(MoClip* clip) {
    MoTrack* t = Track(clip);
    return t ? t->sync : 0;
}

void setSoftAudioClip(MoClip* clip, MoClip* audio, const char* label, int slip, int window) {
    if (!clip) return;
    // The track already in place stays. A clip as its own audio would hold a reference to itself,
    // a cycle that counting never frees.
    if (audio && (!audio->isA(MB_CLASS_AUDIO) || audio == clip)) return; // not a track
    if (!audio) {
        clip->removeTrack(0);
        return;
    }
    // No sync is passed to the new track, so setSoftAudioSync has to follow this call, not precede
    // it.
    clip->setTrack(0, new MoTrack(audio, label, slip, window));
}

void setSoftAudioLabel(MoClip* clip, const char* label) {
    // Without a track this setter and the three below do nothing, so setSoftAudioClip must come
    // first.
    if (MoTrack* t = Track(clip)) t->setLabel(label);
}
void setSoftAudioSlip(MoClip* clip, int slip) {
    if (MoTrack* t = Track(clip)) t->slip = slip;
}
void setSoftAudioWindow(MoClip* clip, int window) {
    if (MoTrack* t = Track(clip)) t->window = window;
}
void setSoftAudioSync(MoClip* clip, int sync) {
    if (MoTrack* t = Track(clip)) t->sync = sync;
}

// ---- Audio clips --------------------------------------------------------------------------

int getSoftAudioParams(MoClip* audio, AudioParams* params) {
    MoAudio* a = Audio(audio);
    // On a 0 answer the caller's structure is left untouched.
    if (!a || !params) return 0;
    *params = a->getParams();
    return 1;
}

void setSoftAudioParams(MoClip* audio, const AudioParams* params) {
    MoAudio* a = Audio(audio);
    // Unusable parameters are dropped without a report, and the clip keeps the ones it had.
    if (a && params && audioParamsUsable(*params)) a->setParams(*params);
}

MoClip* SoftAFileCreate(const AudioParams* params, const char* fileName) {
    // The checks come before the allocation, so a refusal leaves no clip to dispose of.
    if (!params || !audioParamsUsable(*params) || !fileName || !*fileName) return nullptr;
    auto* clip = new MoAFile();
    clip->setParams(*params);
    clip->setPath(fileName);
    return Registered(clip);
}

MoClip* SoftARecordCreate(const AudioParams* params, const char* name) {
    if (!params || !audioParamsUsable(*params)) return nullptr;
    auto* clip = new MoARecord();
    clip->setParams(*params);
    clip->rename(name, 0);
    return Registered(clip);
}

MoClip* SoftAToneCreate(const AudioParams* params, double frequency, double level, int length) {
    // The negated comparisons also refuse NaN, for which each comparison is false; a test such as
    // frequency < 0 would let it through. A level of 0 or 1 passes, 1.5 does not, and a length of
    // 0 is allowed.
    if (!params || !audioParamsUsable(*params) || length < 0 || !(frequency >= 0) ||
        !(level >= 0 && level <= 1))
        return nullptr;
    auto* clip = new MoATone();
    clip->setParams(*params);
    clip->frequency = frequency;
    clip->level = level;
    clip->setSamples(length);
    return Registered(clip);
}

int SoftAudioRead(MoClip* audio, void* buffer, int bytes) {
    MoAudio* a = Audio(audio);
    // The answer is -1 rather than 0 for a clip that is not audio, so it differs from a transfer
    // of nothing. The size parameter is bytes here but samples in SoftAudioWrite.
    return a ? a->readSamples(buffer, bytes) : -1;
}

int SoftAudioWrite(MoClip* audio, const void* buffer, int samples) {
    MoAudio* a = Audio(audio);
    return a ? a->writeSamples(buffer, samples) : -1;
}
