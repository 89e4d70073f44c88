// Edit decision lists: the event model read from a CMX 3600-style text file (events with their
// reels, channels, transitions and four timecodes, speed lines, extra audio channels, comments),
// transitions layered on the events they lead out of, the record-order and source-order sorts
// and the four walk orders the EDL page reads through the edl_* interface (edl/edlapi.h).
//
// Every text read from a file is kept in growable storage and never used as a format; lines
// that look like events but do not read (short, bad timecodes, binary bytes) are kept as
// comments with one warning each on the console.
#pragma once

#include "clip/timecode.h"

#include <memory>
#include <string>
#include <vector>

// Walk orders: the values of sort_mode and of the navigation operations' mode.
enum EdlOrder {
    EDL_ORDER_FILE = 0,   // an event, the transitions layered on it, the next of the main chain
    EDL_ORDER_RECORD = 1, // by record_order
    EDL_ORDER_SOURCE = 2, // by source_order
    EDL_ORDER_MAIN = 3,   // the main chain only
};

struct Source {
    std::string name;
};

struct Event {
    int index = 0;
    int record_order = 0, source_order = 0;
    int layer = 1;
    int number = 0;
    Source* source = nullptr;
    std::string channels;
    std::string effect_type;
    std::string effect_param;
    bool has_param = false;
    Timecode sin, sout, rin, rout;
    float speed = 1.0f;
    std::vector<std::string> comments;
    Event* layer_above = nullptr;
    Event* before = nullptr;
    Event* after = nullptr;
    int clipid = 0;

    const char* reel() const { return source ? source->name.c_str() : ""; }
    void set_channels(const std::string& text) { channels = text; }
    int insert_comment(const std::string& text);
};

class EDL {
public:
    EDL();
    ~EDL();
    EDL(const EDL&) = delete;
    EDL& operator=(const EDL&) = delete;

    // 0 when the file was read (even if it held nothing usable), 1 when it cannot be opened
    // (also a directory, or anything that is not a regular file or a pipe that reads).
    int parse(const char* path);
    // One line, with or without its line end.
    void parse_line(const std::string& line);

    void set_title(const std::string& text) { title = text; }
    int set_fcm(const std::string& text);
    int set_fcm(int mode);
    int detect_fcm();
    Source* set_reel(const std::string& name);
    void set_channels(const std::string& text);
    Event* new_event();
    int insert_comment(const std::string& text);
    void ChangeSpeed(double speed, const std::string& reel);
    void sort();

    float get_speed() const;
    void set_speed(float ratio);
    int get_effect_length() const;
    int get_effect_layer_length() const;

    void goto_top_event(int mode);
    void goto_next_event(int mode);
    void goto_previous_event(int mode);
    bool end_of_list_event() const { return current == nullptr; }
    bool beginning_of_list_event() const { return current && current == first; }
    void goto_page(int page, int perPage);
    bool multi_layered() const;
    bool next_multi_layered() const;

    void goto_top_comment();
    void goto_next_comment();
    bool end_of_list_comment() const;
    const std::string* current_comment() const;
    // The comments of the current event, or the list's own before the first event.
    std::string show_comments() const;
    std::string show_events();

    std::string title;
    Event* first = nullptr;
    std::vector<std::string> comments;
    std::vector<std::unique_ptr<Source>> sources;
    Event* current = nullptr;
    int record_fcm = FCM_30;
    int sort_mode = EDL_ORDER_FILE;
    int count = 0;
    int warnings = 0;          // lines kept as comments because they did not read
    std::string failure;       // why the last parse read nothing (the file and what is wrong)
    std::string first_warning; // why the first line kept as a comment did not read

private:
    Event* by_order(int mode, int order) const;
    void warn(const std::string& line, const char* why);
    bool parse_event_line(const std::string& line);

    std::vector<std::unique_ptr<Event>> events_; // owner of every event, in creation order
    std::vector<Event*> by_record_, by_source_;
    bool record_fcm_fixed_ = false;
    int source_fcm_ = FCM_30;
    // Comment navigation: the list it walks (the current event's or the EDL's) and the place.
    const std::vector<std::string>* comment_list_ = nullptr;
    size_t comment_cursor_ = 0;
};

// 1 when text starts with prefix (rest: the text after it), else 0 (rest: null).
int strstart(const char* text, const char* prefix, const char** rest);
// The channel text of an event line's channel fields, normalised.
std::string EdlNormaliseChannels(const std::string& text);
