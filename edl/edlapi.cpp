// The EDL function interface over the one current EDL.
#include "edl/edlapi.h"

#include "edl/edl.h"

#include <cmath>
#include <cstdio>
#include <memory>

namespace {

// Sole owner of the loaded EDL: a reset here destroys it, so pointers obtained from edl_current()
// or At() must not be kept across parse_edl() or edl_forget().
std::unique_ptr<EDL> Current;

// Null both with no EDL loaded and with an EDL that has no current event, so the event getters
// need just this one test.
Event* At() {
    return Current ? Current->current : nullptr;
}

// snprintf cuts and still terminates: "ABCDE" into 4 bytes leaves "ABC". A null buffer or zero
// size writes nothing.
char* Put(char* buffer, size_t size, const char* text) {
    if (buffer && size) std::snprintf(buffer, size, "%s", text);
    return buffer;
}

char* PutTc(char* buffer, size_t size, const Timecode* t) {
    char text[TC_STRING_SIZE];
    return Put(buffer, size, t ? t->to_string(text) : "");
}

} // namespace

// The old EDL is destroyed before the new one is built, and the new one is installed before
// parsing, so it is current whatever parse() answers.
int parse_edl(const char* path) {
    Current.reset();
    Current = std::make_unique<EDL>();
    return Current->parse(path);
}

EDL* edl_current() {
    return Current.get();
}

void edl_forget() {
    Current.reset();
}

void edl_set_sort_mode(int mode) {
    if (Current) Current->sort_mode = mode;
}

int edl_get_sort_mode() {
    return Current ? Current->sort_mode : 0;
}

void edl_top() {
    if (Current) Current->goto_top_event(Current->sort_mode);
}

// Steps first and tests afterwards: 0 means the step reached the end of the list, so the event
// edl_top() selects must be read before the first call.
int edl_next_event() {
    if (!Current) return 0;
    Current->goto_next_event(Current->sort_mode);
    return Current->end_of_list_event() ? 0 : 1;
}

int edl_empty() {
    return !Current || Current->count == 0 ? 1 : 0;
}

int edl_end() {
    return !Current || Current->end_of_list_event() ? 1 : 0;
}

int edl_get_nb_events() {
    return Current ? Current->count : 0;
}

void edl_goto_page(int page, int perPage) {
    if (Current) Current->goto_page(page, perPage);
}

int edl_get_event_num() {
    return At() ? At()->number : 0;
}

char* edl_get_reel(char* buffer, size_t size) {
    return Put(buffer, size, At() ? At()->reel() : "");
}

char* edl_get_channels(char* buffer, size_t size) {
    return Put(buffer, size, At() ? At()->channels.c_str() : "");
}

char* edl_get_effect_type(char* buffer, size_t size) {
    return Put(buffer, size, At() ? At()->effect_type.c_str() : "");
}

// The flag decides, not the text: with has_param clear the answer is empty whatever effect_param
// holds.
char* edl_get_effect_param(char* buffer, size_t size) {
    return Put(buffer, size, At() && At()->has_param ? At()->effect_param.c_str() : "");
}

int edl_get_effect_length() {
    return Current ? Current->get_effect_length() : 0;
}

int edl_get_effect_layer_length() {
    return Current ? Current->get_effect_layer_length() : 0;
}

char* edl_get_sin(char* buffer, size_t size) {
    return PutTc(buffer, size, At() ? &At()->sin : nullptr);
}

char* edl_get_sout(char* buffer, size_t size) {
    return PutTc(buffer, size, At() ? &At()->sout : nullptr);
}

char* edl_get_rin(char* buffer, size_t size) {
    return PutTc(buffer, size, At() ? &At()->rin : nullptr);
}

char* edl_get_rout(char* buffer, size_t size) {
    return PutTc(buffer, size, At() ? &At()->rout : nullptr);
}

// Measured on the record side, so a speed change does not alter it: 10:00:03:10 to 10:00:03:20 is
// ten frames.
char* edl_get_duration(char* buffer, size_t size) {
    if (!At()) return Put(buffer, size, "");
    const Timecode d = At()->rout - At()->rin;
    return PutTc(buffer, size, &d);
}

int edl_get_source_fcm() {
    return At() ? At()->sin.get_fcm() : 0;
}

int edl_get_rec_fcm() {
    return Current ? Current->record_fcm : 0;
}

// Without an EDL *ratio stays untouched. A ratio of -0.255 answers -25.
int edl_get_speed(float* ratio) {
    if (!Current) return 0;
    const float s = Current->get_speed();
    if (ratio) *ratio = s;
    return int(std::trunc(double(s) * 100));
}

void edl_set_speed(float* ratio) {
    if (Current && ratio) Current->set_speed(*ratio);
}

int edl_multi_layered() {
    return Current && Current->multi_layered() ? 1 : 0;
}

int edl_next_multi_layered() {
    return Current && Current->next_multi_layered() ? 1 : 0;
}

// The id lives in the event, so it goes when the EDL is replaced or dropped.
void edl_set_clipid(int id) {
    if (At()) At()->clipid = id;
}

// A 0 can be a stored id or mean that there is no current event.
int edl_get_clipid() {
    return At() ? At()->clipid : 0;
}
