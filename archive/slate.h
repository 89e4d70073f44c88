// Slate: the card of an archived segment: its type (2: a slate with pictures of the clip), the
// clip's frame numbers it shows, the index of the picture shown, the frame that holds its
// composed picture, and the text telling where the segment lies on the medium.
#pragma once

#include <vector>

#include "persist/PoString.h"

class Slate {
public:
    enum { TYPE_NONE = 0, TYPE_FRAMES = 2 };
    explicit Slate(int type = TYPE_NONE) : type_(type) {}
    // Gives back the slate frame's reference.
    ~Slate();
    Slate(const Slate&) = delete;
    Slate& operator=(const Slate&) = delete;

    int getType() const { return type_; }
    void setFrameNbs(const long* frames, long n);
    const std::vector<long>& getFrameNbs() const { return frames_; }
    long getNbFrames() const { return nbFrames_; }
    void setNbFrames(long n) { nbFrames_ = n; }
    long getShownIndex() const { return shown_; }
    void setShownIndex(long i) { shown_ = i; }
    // The frame holding the composed picture (one reference), -1 when none.
    long getSlateFrame() const { return slateFrame_; }
    void setSlateFrame(long frame) { slateFrame_ = frame; }
    void setLocation(const PoString& text) { location_ = text.text(); }
    const char* getLocation() const { return location_.text(); }

private:
    int type_;
    std::vector<long> frames_;
    long nbFrames_ = 0;
    long shown_ = 0;
    long slateFrame_ = -1;
    PoString location_{""};
};
