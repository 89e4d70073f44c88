// The server's play model and the audio sources (see sozuvtimeline.h).
#include "audio/sozuvtimeline.h"

#include "audio/aumanager.h"
#include "audio/zozuvclient.h"
#include "audio/zozuvinit.h"
#include "base/programflags.h"
#include "base/settings.h"
#include "video/videosettings.h"

#include <cassert>
#include <cmath>
#include <cstdio>

namespace {

// Keeps a playback model in frames and passes its changes to the server in seconds. A segment
// finds the player through its track and multitrack, and the results of its calls travel back the
// same way into the multitrack's error value. The helpers below do the conversions: only positions
// on the player's timeline carry ZozuvTimeOffset, not lengths or positions within a file. Without
// a player the model keeps its values and sends nothing. Teardown depends on order, since segments
// ask for the player to decide whether their server segment still exists.
double Rate() {
    return double(VideoFrameRate);
}
// For lengths and times within a file: no offset is added.
double Seconds(double frames) {
    return frames / Rate();
}
// For positions on the player's timeline. At 25 frames a second, frame 100 becomes 1900 and is
// sent as 76 seconds; a length sent this way would be 72 seconds too long.
double ServerPosition(double frames) {
    return Seconds(TimeUnit(frames + ZozuvTimeOffset));
}
double Frames(double seconds) {
    return TimeUnit(seconds * Rate());
}
// Whole frames of a change, truncated toward zero: below one the change is ignored.
bool WholeFrames(double from, double to) {
    // From 10 to 10.9 is no change, from 10 to 9 is one. The kept value stays at 10 after an
    // ignored change, so small steps add up against it until they reach a whole frame.
    return long(to - from) != 0;
}

} // namespace

SoZozuvMultiTrack::SoZozuvMultiTrack() {
    if (Debug) std::printf("creating a SoZozuvMultiTrack\n");
    if (zozuvAudioManager) player_ = zozuvAudioManager->new_player();
    // Building a playback model returns the desk's inputs to playback monitoring.
    for (short s = 0; s < 4; ++s)
        AuSetIndex(s, 2, 1);
}

SoZozuvMultiTrack::~SoZozuvMultiTrack() {
    if (Debug) std::printf("deleting a SoSegmentMultiTrack: ");
    delete player_;
    // Deleting the player also deletes the server segments it owns. With the pointer null, the
    // segments destroyed below do not delete theirs a second time.
    player_ = nullptr;
    while (!tracks_.empty())
        tracks_.pop_back();
}

// Takes ownership of the track, as the tracks' own add and replace methods do with segments.
void SoZozuvMultiTrack::appendTrack(SoZozuvTrack* track) {
    tracks_.emplace_back(track);
}

SoZozuvTrack* SoZozuvMultiTrack::getZozuvTrack(long index) {
    return index < 0 || index >= getNumTracks() ? nullptr : tracks_[size_t(index)].get();
}

void SoZozuvMultiTrack::playForwards(double start) {
    std::printf("SoZozuvMultiTrack::playForwards: startTime = %lf\n", start);
    if (!player_) return;
    std::printf("calling start fast\n");
    zozuvError_ = player_->start_fast(ServerPosition(start));
}

void SoZozuvMultiTrack::stop() {
    if (player_) zozuvError_ = player_->stop();
}

double SoZozuvMultiTrack::getTime() {
    if (!player_) return 1000000;
    // The reverse of ServerPosition: at 25 frames a second, 76 seconds are 1900 frames, and frame
    // 100 is returned.
    return TimeUnit(Frames(player_->get_time()) - ZozuvTimeOffset);
}

int SoZozuvMultiTrack::waitReady(double frame) {
    return player_ ? player_->waitReady(ServerPosition(frame)) : 0;
}

void SoZozuvMultiTrack::scrubRate(double rate) {
    if (player_) zozuvError_ = player_->rate(rate);
}

void SoZozuvMultiTrack::scrub(double frame) {
    if (player_) zozuvError_ = player_->scrub(ServerPosition(frame));
}

void SoZozuvMultiTrack::startIn(double start, double preroll) {
    if (!player_) return;
    // With Debug on, this is a request of its own, made before the start.
    if (Debug) std::printf("playForwards at %fhz\n", player_->get_sampling_rate());
    // The start is a position and carries the offset, the preroll is a length and does not: at 25
    // frames a second, 100 and 50 go out as 76 and 2 seconds.
    zozuvError_ = player_->start_with_preroll(ServerPosition(start), Seconds(preroll));
}

SoZozuvTrack::SoZozuvTrack(SoZozuvMultiTrack* multiTrack, short channel)
    : channel_(channel), multiTrack_(multiTrack) {
    if (sound_player* p = getZozuvSoundPlayer()) p->set_channel_enable(channel, 1);
}

SoZozuvTrack::~SoZozuvTrack() {
    // Done while the track's members are still alive, because each segment's destructor asks the
    // track for the player.
    removeAll();
}

// The range check for the accessors below: with a bad index the getters answer 0 and the setters
// do nothing.
SoZozuvSegment* SoZozuvTrack::at(long index) {
    return index < 0 || index >= getNumElements() ? nullptr : elements_[size_t(index)].get();
}

PbUId SoZozuvTrack::getElementId(long index) {
    SoZozuvSegment* s = at(index);
    return s ? s->getId() : PbUId();
}

void SoZozuvTrack::appendElement(SoZozuvSegment* segment) {
    elements_.emplace_back(segment);
}

void SoZozuvTrack::insertElement(long index, SoZozuvSegment* segment) {
    // An index equal to the count is allowed and appends.
    assert(index >= 0 && index <= getNumElements());
    elements_.emplace(elements_.begin() + index, segment);
}

void SoZozuvTrack::replaceElement(long index, SoZozuvSegment* segment) {
    assert(at(index));
    // The new segment was built before this call, so for a moment the server holds both; the old
    // one is destroyed here.
    elements_[size_t(index)].reset(segment);
}

void SoZozuvTrack::removeElement(long index) {
    assert(at(index));
    elements_.erase(elements_.begin() + index);
}

void SoZozuvTrack::removeAll() {
    while (!elements_.empty())
        elements_.pop_back();
}

sound_player* SoZozuvTrack::getZozuvSoundPlayer() {
    return multiTrack_ ? multiTrack_->getZozuvSoundPlayer() : nullptr;
}

void SoZozuvTrack::setZozuvError(long e) {
    if (multiTrack_) multiTrack_->setZozuvError(e);
}

double SoZozuvTrack::getStartTime(long i) {
    return at(i) ? at(i)->getStartTime() : 0;
}
double SoZozuvTrack::getIn(long i) {
    return at(i) ? at(i)->getIn() : 0;
}
double SoZozuvTrack::getOut(long i) {
    return at(i) ? at(i)->getOut() : 0;
}
void SoZozuvTrack::setStartTime(long i, double t) {
    if (at(i)) at(i)->setStartTime(t);
}
void SoZozuvTrack::setIn(long i, double t) {
    if (at(i)) at(i)->setIn(t);
}
void SoZozuvTrack::setOut(long i, double t) {
    if (at(i)) at(i)->setOut(t);
}
void SoZozuvTrack::setFadeIn(long i, double t) {
    if (at(i)) at(i)->setFadeIn(t);
}
void SoZozuvTrack::setFadeOut(long i, double t) {
    if (at(i)) at(i)->setFadeOut(t);
}

// The three times are rounded to tenths before use, so the model and the server start from the
// same values.
SoZozuvSegment::SoZozuvSegment(SoZozuvTrack* track, double inPoint, double outPoint,
                               double startTime, const char* fileName)
    : track_(track), fileName_(fileName ? fileName : ""), inPoint_(TimeUnit(inPoint)),
      outPoint_(TimeUnit(outPoint)), startTime_(TimeUnit(startTime)) {
    assert(track && "aZozuvTrack");
    assert(fileName && "fileName");
    sound_player* player = getZozuvSoundPlayer();
    double shownStart = startTime_;
    if (player && zozuvAudioManager) {
        // The server takes a duration, not an out point. At 25 frames a second, in 50, out 150 and
        // start 100 are sent as position 76, file time 2 and duration 4 seconds.
        serverSegment_ = player->new_segment(fileName_.c_str(), track_->getAudioChannel(),
                                             ServerPosition(startTime_), Seconds(inPoint_),
                                             Seconds(outPoint_) - Seconds(inPoint_));
        shownStart = startTime_ + ZozuvTimeOffset;
    }
    if (Debug) {
        std::printf("=== SoZozuvSegment ===\nname           = %s\ntrack          = %ld\n",
                    fileName_.c_str(), long(track_->getAudioChannel()));
        std::printf("time in file   = %lf\ntime in player = %lf\noutPoint       = %lf\n", inPoint_,
                    shownStart, outPoint_);
    }
}

SoZozuvSegment::~SoZozuvSegment() {
    // A segment of a multitrack being destroyed finds no player: its server segment went with it.
    if (getZozuvSoundPlayer() && serverSegment_) {
        if (Debug) std::printf("deleting soSegment\n");
        // The fades belong to the server segment and go with it, so fadeIn_ and fadeOut_ are not
        // deleted here.
        delete serverSegment_;
    }
}

void SoZozuvSegment::setStartTime(double t) {
    if (!WholeFrames(startTime_, t)) return;
    startTime_ = TimeUnit(t);
    if (Debug) std::printf("SoZozuvSegment aStartTime = %lf\n", t);
    // A segment the server refused has no proxy; its change is kept in the model only.
    if (serverSegment_) setZozuvError(serverSegment_->set_time(ServerPosition(startTime_)));
}

void SoZozuvSegment::setIn(double t) {
    if (!WholeFrames(inPoint_, t)) return;
    inPoint_ = TimeUnit(t);
    if (Debug) std::printf("SoZozuvSegment aInPoint = %lf\n", t);
    if (serverSegment_) setZozuvError(serverSegment_->set_start_time_in_file(Seconds(inPoint_)));
}

void SoZozuvSegment::setOut(double t) {
    if (!WholeFrames(outPoint_, t)) return;
    outPoint_ = TimeUnit(t);
    if (Debug) std::printf("SoZozuvSegment aOutPoint = %lf\n", t);
    // The start is read back from the server, one more request, and the duration is measured from
    // it: out 150 at 25 frames a second with a start of 2 seconds gives 4.
    if (serverSegment_)
        setZozuvError(serverSegment_->set_duration(Seconds(outPoint_) -
                                                   serverSegment_->get_start_time_in_file()));
}

void SoZozuvSegment::setFadeIn(double length) {
    if (!serverSegment_) return;
    // Fetched once and kept, since each get_fade_in call makes another proxy and uses up another
    // id.
    if (!fadeIn_) fadeIn_ = serverSegment_->get_fade_in();
    if (fadeIn_) fadeIn_->set_duration(Seconds(length));
}

void SoZozuvSegment::setFadeOut(double length) {
    if (!serverSegment_) return;
    if (!fadeOut_) fadeOut_ = serverSegment_->get_fade_out();
    if (fadeOut_) fadeOut_->set_duration(Seconds(length));
}

SoZozuvSource::SoZozuvSource(const char* name) {
    // On an early return the error stays at its initial -1; it becomes 0 only when the file has
    // been opened.
    if (!name || !*name || !zozuvAudioManager) return;
    soundFile_ = zozuvAudioManager->open_sf(name);
    if (soundFile_) zozuvError_ = 0;
}

SoZozuvSource::~SoZozuvSource() {
    delete soundFile_;
}

// Nothing is cached: each of these getters asks the server again, and getOut asks twice.
double SoZozuvSource::getLength() {
    return soundFile_ ? Frames(soundFile_->get_duration()) : 0;
}
double SoZozuvSource::getIn() {
    return soundFile_ ? Frames(soundFile_->get_time_stamp()) : 0;
}
double SoZozuvSource::getOut() {
    return soundFile_ ? TimeUnit(TimeUnit(getIn()) + TimeUnit(getLength())) : 0;
}

// The caller owns the source. One whose file could not be opened is still returned; it answers 0
// for its times.
AuSource* newAuSource(const char* name) {
    return getAudioHardware() == AUDIO_HARDWARE_SERVER ? new SoZozuvSource(name) : nullptr;
}
