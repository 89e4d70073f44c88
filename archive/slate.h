// Slate: the card of an archived clip: its texts, creation date, frame numbers, and the slate
// picture, one video-sized 8-bit RGB frame (rows bottom-up) whose lower half shows the clip's
// first and last frames at half size on grey. The picture is composed on the CPU, so archiving
// needs no display; the text lines are drawn by the font module through the archive hooks, and
// the small picture of the list display is drawn on screen through them too.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "persist/PoString.h"

class Slate {
public:
    enum SlateTypes { SLATE_NONE = 0, SLATE_VIDEO = 2, SLATE_AUDIO = 3 };
    // The names the devices use.
    enum { TYPE_NONE = SLATE_NONE, TYPE_FRAMES = SLATE_VIDEO };
    explicit Slate(int type = SLATE_NONE) : type_(type) {}
    // Gives back the slate frame's reference.
    ~Slate();
    Slate(const Slate&) = delete;
    Slate& operator=(const Slate&) = delete;

    int getType() const { return type_; }
    void setName(const char* t) { name_ = t ? t : ""; }
    void setDescription(const char* t) { description_ = t ? t : ""; }
    void setLocation(const char* t) { location_ = t ? t : ""; }
    void setLocation(const PoString& text) { location_ = text.text(); }
    const char* getName() const { return name_.c_str(); }
    const char* getDescription() const { return description_.c_str(); }
    const char* getLocation() const { return location_.c_str(); }
    void setCreationDate(long time);
    const char* getCreationDate() const { return creationDate_; }
    // "%y/%m/%d %H:%M:%S" of the time, local; the buffer holds at least 20 characters.
    static void getDate(long time, char* buffer);

    void setFrameNbs(const long* frames, long n);
    const std::vector<long>& getFrameNbs() const { return frames_; }
    long getNbFrames() const { return nbFrames_; }
    void setNbFrames(long n) { nbFrames_ = n; }
    long getShownIndex() const { return shown_; }
    void setShownIndex(long i) { shown_ = i; }

    // The frame holding the picture (one reference), -1 when none.
    long getSlateFrame() const { return slateFrame_; }
    void setSlateFrame(long frame) { slateFrame_ = frame; }
    // Stores a composed picture (video width x height, 8-bit RGB) in a new frame; false when
    // the framestore cannot take it (no free frame: the framestore's error is raised first).
    bool setSlateFrame(const uint8_t* picture, int width, int height);
    // Composes the picture (nothing when there is one already); withText draws the three text
    // lines when the font module is there.
    bool genSlateFrame(int withText);
    // The picture alone, as genSlateFrame composes it (width x height, 8-bit RGB, bottom-up).
    std::vector<uint8_t> composePicture(int width, int height, int withText = 0) const;

    // Draws frame index of the slate as a width x height picture with its lower-left corner at
    // (x, y), and a 4-pixel position bar below it; nothing when index is not a frame of it.
    void displayProxy(long index, short x, short y, short width, short height);
    long getCurrentFrame() const { return currentFrame_; }
    // What displayProxy draws: the picture of frame index (8-bit RGB, bottom-up, rows padded to
    // 4 bytes; grey when it cannot be read), and one row of the position bar for currentFrame
    // (width RGB pixels: yellow up to the position, grey after it).
    std::vector<uint8_t> proxyPicture(long index, int width, int height) const;
    std::vector<uint8_t> positionBar(int width) const;

private:
    int type_;
    std::string name_, description_, location_;
    char creationDate_[20] = "";
    std::vector<long> frames_;
    long nbFrames_ = 0;
    long shown_ = 0;
    long slateFrame_ = -1;
    long currentFrame_ = 0;
};
