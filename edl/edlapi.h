// The EDL function interface: one current EDL held by this module, loaded by parse_edl and read
// or walked by the edl_* functions in the EDL's own sort mode. Every function answers a neutral
// value (0, 1 or an empty text) while no EDL was loaded. Texts go into the caller's buffer of
// `size` bytes, cut to fit, and the buffer is returned.
#pragma once

#include <cstddef>

class EDL;

// Replaces the current EDL by a new one read from path: 0 read, 1 the file cannot be opened
// (the new, empty EDL stays current).
int parse_edl(const char* path);
// The current EDL, null before the first load (for tests and diagnostics).
EDL* edl_current();
// Drops the current EDL: back to the state before the first load.
void edl_forget();

void edl_set_sort_mode(int mode);
int edl_get_sort_mode();
void edl_top();
int edl_next_event();
int edl_empty();
int edl_end();
int edl_get_nb_events();
void edl_goto_page(int page, int perPage);
int edl_get_event_num();
char* edl_get_reel(char* buffer, size_t size);
char* edl_get_channels(char* buffer, size_t size);
char* edl_get_effect_type(char* buffer, size_t size);
char* edl_get_effect_param(char* buffer, size_t size);
int edl_get_effect_length();
int edl_get_effect_layer_length();
char* edl_get_sin(char* buffer, size_t size);
char* edl_get_sout(char* buffer, size_t size);
char* edl_get_rin(char* buffer, size_t size);
char* edl_get_rout(char* buffer, size_t size);
char* edl_get_duration(char* buffer, size_t size);
int edl_get_source_fcm();
int edl_get_rec_fcm();
// Stores the speed ratio in *ratio and answers it as a percentage, truncated toward zero.
int edl_get_speed(float* ratio);
void edl_set_speed(float* ratio);
int edl_multi_layered();
int edl_next_multi_layered();
void edl_set_clipid(int id);
int edl_get_clipid();
