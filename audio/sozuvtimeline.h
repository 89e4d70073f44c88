// The model of what the outside server is to play: a multitrack owns tracks, each track owns
// segments placing a span of one sound file of the store on the timeline. Every model object
// mirrors a server object (the multitrack a player, a segment a server segment) and every change
// goes to the server at once. Positions are frames in tenths (TimeUnit); the server counts in
// seconds at the video frame rate, and its player's timeline runs ZozuvTimeOffset frames ahead.
// Also the audio sources: where a sound file's material lies in time.
#pragma once

#include "audio/timeunit.h"
#include "persist/PbUId.h"

#include <memory>
#include <string>
#include <vector>

class sound_player;
class sound_file;
class sound_file_segment;
class sound_fade;
class SoZozuvTrack;

constexpr double ZozuvTimeOffset = 1800; // frames

class SoZozuvMultiTrack {
public:
    SoZozuvMultiTrack();
    virtual ~SoZozuvMultiTrack();
    virtual void appendTrack(SoZozuvTrack* track);
    virtual long getZozuvError() const { return zozuvError_; }
    virtual void setZozuvError(long e) { zozuvError_ = e; }
    virtual long getNumTracks() const { return long(tracks_.size()); }
    virtual SoZozuvTrack* getZozuvTrack(long index);
    virtual sound_player* getZozuvSoundPlayer() { return player_; }
    virtual void playForwards(double start);
    virtual void stop();
    virtual double getTime();
    virtual int waitReady(double frame);
    virtual void scrubRate(double rate);
    virtual void scrub(double frame);
    virtual void startIn(double start, double preroll); // preroll in frames, sent as seconds

private:
    sound_player* player_ = nullptr;
    std::vector<std::unique_ptr<SoZozuvTrack>> tracks_;
    long zozuvError_ = 0;
};

class SoZozuvSegment;

class SoZozuvTrack {
public:
    SoZozuvTrack(SoZozuvMultiTrack* multiTrack, short channel);
    virtual ~SoZozuvTrack();
    virtual long getNumElements() const { return long(elements_.size()); }
    virtual PbUId getElementId(long index);
    virtual void appendElement(SoZozuvSegment* segment);
    virtual void insertElement(long index, SoZozuvSegment* segment);
    virtual void replaceElement(long index, SoZozuvSegment* segment);
    virtual void removeElement(long index);
    virtual void removeAll();
    virtual sound_player* getZozuvSoundPlayer();
    virtual short getAudioChannel() const { return channel_; }
    virtual void setAudioChannel(short channel) { channel_ = channel; }
    void setZozuvError(long e);
    double getStartTime(long index);
    double getIn(long index);
    double getOut(long index);
    void setStartTime(long index, double t);
    void setIn(long index, double t);
    void setOut(long index, double t);
    void setFadeIn(long index, double length);
    void setFadeOut(long index, double length);

private:
    SoZozuvSegment* at(long index);
    short channel_;
    SoZozuvMultiTrack* multiTrack_;
    std::vector<std::unique_ptr<SoZozuvSegment>> elements_;
};

class SoZozuvSegment {
public:
    SoZozuvSegment(SoZozuvTrack* track, double inPoint, double outPoint, double startTime,
                   const char* fileName);
    virtual ~SoZozuvSegment();
    sound_player* getZozuvSoundPlayer() { return track_->getZozuvSoundPlayer(); }
    void setZozuvError(long e) { track_->setZozuvError(e); }
    PbUId getId() const { return id_; }
    void setId(const PbUId& id) { id_ = id; }
    double getStartTime() const { return startTime_; }
    double getIn() const { return inPoint_; }
    double getOut() const { return outPoint_; }
    const char* getFileName() const { return fileName_.c_str(); }
    sound_file_segment* getServerSegment() const { return serverSegment_; }
    // A change of less than one whole frame is neither kept nor sent.
    void setStartTime(double t);
    void setIn(double t);
    void setOut(double t);
    void setFadeIn(double length); // the fade fetched from the server on first use
    void setFadeOut(double length);

private:
    SoZozuvTrack* track_;
    sound_file_segment* serverSegment_ = nullptr;
    sound_fade* fadeIn_ = nullptr;
    sound_fade* fadeOut_ = nullptr;
    PbUId id_;
    std::string fileName_;
    double inPoint_, outPoint_, startTime_;
};

class AuSource {
public:
    virtual ~AuSource() = default;
    virtual long getError() { return 0; }
    virtual double getLength() { return 0; }
    virtual double getIn() { return 0; }
    virtual double getOut() { return 0; }
    virtual void readSample() {}
};

class SoZozuvSource : public AuSource {
public:
    explicit SoZozuvSource(const char* name);
    ~SoZozuvSource() override;
    double getLength() override;
    double getIn() override;
    double getOut() override;
    virtual long getZozuvError() const { return zozuvError_; }

private:
    long zozuvError_ = -1;
    sound_file* soundFile_ = nullptr;
};

// A source over a sound file of the store while the server is the audio hardware; else null.
AuSource* newAuSource(const char* name);
