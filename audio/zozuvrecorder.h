// The server's recorder through one recording (prepare a file, start, wait until it runs, pause,
// resume, stop) and the desk's switch between record monitoring (the inputs are heard) and
// playback monitoring (the store's sound is heard).
#pragma once

class sound_recorder;

extern sound_recorder* zozuvRecorder; // fetched on the first prepare, kept for the run
extern int recorderPrepared, recorderPaused;

void ZozuvPrepareRecorder(const char* file);
void ZozuvStartRecorder();
double ZozuvWaitRecorder(); // frames in tenths at which the recorder runs; 0 when not ready
// 0 when the server kept the take in its store; -1 when it kept nothing (no recorder, no
// input to record from, a refused or unanswered stop).
int ZozuvStopRecorder();
double ZozuvRecordedSeconds(); // the recorder's time: what it has taken, in seconds
void ZozuvPauseRecorder();
void ZozuvResumeRecorder();
void ZozuvSetMonitorON();
void ZozuvSetMonitorOFF();
// Forgets the recorder (its proxy goes with the connection; tests reconnect).
void ZozuvForgetRecorder();
