// Proxies of the audio server's objects: the manager, players and their segments, fades, the
// recorder, the desk's strips and controls, and the lists of sound files and volumes. Every
// method with a code is one request and one reply on p_zozuv_msg. A transport fault raises
// numbered error 233 with the reason (the connection is then marked failed and stays so);
// destructors never raise: on a failed connection they only free the proxy.
#pragma once

#include "audio/sonbase.h"

#include <cstdint>

// Class codes.
enum : short {
    ZOZUV_MANAGER = 1,
    ZOZUV_PLAYER = 2,
    ZOZUV_RECORDER = 3,
    ZOZUV_FILE = 4,
    ZOZUV_SEGMENT = 5,
    ZOZUV_FADE = 6,
    ZOZUV_CONTROL = 7,
    ZOZUV_STRIP = 8,
    ZOZUV_FILE_LIST = 9,
    ZOZUV_VOLUME_LIST = 10,
};

class sound_player;
class sound_recorder;
class sound_file;
class sound_file_segment;
class sound_fade;
class sound_control;
class sound_desk_strip;
struct time_code {
    long frames = 0;
};

class zozuv_audio_manager : public SonBase {
public:
    zozuv_audio_manager();           // sends the create request
    ~zozuv_audio_manager() override; // sends the destroy request, then closes the connection
    long configure_audio_io();
    long configure_system();
    long configure_ports();
    long configure_tc();
    long get_number_of_audio_inputs();
    long get_number_of_audio_outputs();
    long get_number_of_audition_channels() { return 2; }
    long get_number_of_overlays_per_audition_channel();
    double get_sampling_rate();
    long set_sampling_rate(double rate);
    long get_preroll();
    sound_player* new_player();
    sound_file* open_sf(const char* name);
    sound_fade* get_default_fade_in();
    sound_fade* get_default_fade_out();
    long get_number_of_desk_strips();
    long switch_to_record_desk();
    long switch_to_playback_desk();
    long save_new_record_desk();
    long save_new_playback_desk();
    // Copies the trim (selector 0) or master (1) meters of the exchange block; no request.
    int get_meter_array(short selector, void* destination, short& count);
    long get_number_of_controls_per_strip();
    sound_control* get_control(long strip, long index);
    sound_desk_strip* get_desk_strip(long strip);
    sound_recorder* get_recorder();
    long delete_sound(const char* name, unsigned char flag);
    long copy_sound(const char* a, const char* b, const char* c);
    long import_sound(const char* volume, const char* file, const char* path, const char* name);
    long export_sound(const char* name, const char* volume, const char* file);
    int sam_periodic();
    long unix_mount_volume(const char* path);
    long scan_volumes();
    int enable_sam_periodic();
    int disable_sam_periodic();
};

class sound_file : public SonBase {
public:
    sound_file();
    ~sound_file() override;
    double get_sampling_rate();
    double get_time_stamp();
    double get_duration();
    // Copies at most the 8192 samples the exchange block's buffer holds.
    int read_samples(void* destination, unsigned short channel, unsigned long start,
                     unsigned long count);
};

class sound_file_segment : public SonBase {
public:
    sound_file_segment();
    ~sound_file_segment() override;
    // Copies the segment's file name; the buffer must hold 1016 bytes, the longest text a
    // reply can carry.
    int get_file_name(char* buffer);
    long get_channel();
    double get_time();
    double get_start_time_in_file();
    double get_duration();
    long set_channel(long channel);
    long set_time(double time);
    long set_start_time_in_file(double time);
    long set_duration(double duration);
    sound_file_segment* next_segment();
    long set_gain(double gain);
    double get_gain();
    sound_fade* get_fade_in();
    sound_fade* get_fade_out();
};

class sound_fade : public SonBase {
public:
    sound_fade();
    ~sound_fade() override;
    double get_duration();
    long set_duration(double d);
    double get_extension();
    long set_extension(double e);
    short get_type();
    long set_type(short t);
    double get_power();
    long set_power(double p);
    double get_alpha();
    long set_alpha(double a);
    double get_beta();
    long set_beta(double b);
    short get_mirror();
    long set_mirror(short m);
    void get_compiled_fade(double* fade);
};

class sound_player : public SonBase {
public:
    sound_player();
    ~sound_player() override;
    sound_file_segment* new_segment(const char* file, long channel, double time, double timeInFile,
                                    double duration);
    double get_sampling_rate();
    long set_sampling_rate(double rate);
    sound_file_segment* get_first_segment(long channel);
    long start(double time);
    double get_preroll();
    long start_fast(double time);
    double get_minimum_preroll(double time);
    long start_with_preroll(double time, double preroll);
    long stop();
    long get_active();
    double get_time();
    long prepare_to_record(const char* file, long channel);
    long start_record();
    long write(const char* file);
    long read(const char* file);
    long chase_with_offset(short offset, time_code& tc);
    long chase_with_offset(time_code& tc);
    long stop_chase();
    unsigned char get_channel_enable(long channel);
    long scrub(double time);
    long rate(double rate);
    long set_channel_enable(long channel, unsigned char on);
    int waitReady(double time);
    long get_waveform(float** samples, long* count, long buffer, long selector, double from,
                      double to);
};

class sound_recorder : public SonBase {
public:
    sound_recorder();
    ~sound_recorder() override;
    double get_sampling_rate();
    long set_sampling_rate(double rate);
    long prepare_to_record(const char* file, long* settings);
    long start();
    long pause();
    long resume();
    long stop();
    double get_time();
    double waitReady();
};

class sound_control : public SonBase {
public:
    sound_control();
    ~sound_control() override;
    short get_index();
    long set_index(short index);
    short get_index_from_value(double value);
    double get_value_from_index(short index);
    short get_max_index();
    short get_min_index();
};

class sound_desk_strip : public SonBase {
public:
    sound_desk_strip();
    ~sound_desk_strip() override;
    sound_control* get_input_bank();
    sound_control* get_input_channel();
    sound_control* get_trim_fader();
    sound_control* get_phase_invert();
    sound_control* get_solo();
    sound_control* get_mute();
    sound_control* get_pan();
    sound_control* get_output_channel();
};

class sound_file_list : public SonBase {
public:
    sound_file_list();
    ~sound_file_list() override;
    long get_nb_of_entry();
    const char* get_entry();
    const char* get_path_entry();
};

class sound_volume_list : public SonBase {
public:
    sound_volume_list();
    ~sound_volume_list() override;
    long get_nb_of_entries();
    const char* get_entry(long index);
    short get_mount_status(long index);
    long find(const char* volume);
    long mount(const char* volume);
    long unmount(const char* volume);
    long format(const char* volume);
    long repair(const char* volume);
};

// The program's one manager proxy, null without a server.
extern zozuv_audio_manager* zozuvAudioManager;

// Connects (REMOTE_SAM names the host, unset: the shared block) and makes the manager; null
// with the three lines when the server cannot be reached (the caller's stage then fails).
zozuv_audio_manager* new_zozuv_audio_manager();
// The four trim meters, zeros without a manager.
void ZozuvGetMeters(int values[4]);
// The manager's periodic call, when there is a manager.
void AudioCheck();
// Whether the server was reached and its connection has failed since: every call on it then
// raises 233 at once, and what only follows a setting (the monitor, the output gain, freeing a
// sound nobody holds) is left alone rather than asked of a server that is gone.
bool zozuvServerLost();
