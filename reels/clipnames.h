// Names of new clips, and the words a process into a new clip ends with.
//
// Every page that makes a clip names it here: the name the page asks for, else its source's
// name with the page's suffix ("grad." corrected on the Colour page becomes "grad_cc"). The
// name is never empty and never one that another clip on the reels holds: a taken name gets a
// number ("grad_cc2", "grad_cc3", ...) and is cut to fit the name field with it, so that an
// operator can tell every clip by its name, and the desktop, libraries and archives, which find
// clips by name, find the right one.
//
// A process then tells the operator what it made (frames, clip, reel) or where it stopped, on
// the message line and in the program log.
#pragma once

#include <string>

struct ClipRecord;

// The name a new clip takes: `asked` when given and not empty, else `source` with its trailing
// separators (".", "_", "-", blanks) cut and `suffix` added ("_cc"); without a source, the
// suffix alone ("text"); without either, "Untitled". Made unique among the clips on reels 0-18
// other than `self`, within the 127 characters of the name field.
std::string ClipNewName(const char* asked, const char* source, const char* suffix,
                        const ClipRecord* self = nullptr);
// Whether a clip on reels 0-18 other than `self` holds the name (reel 19 only shows a clip that
// is on another reel).
bool ClipNameTaken(const char* name, const ClipRecord* self = nullptr);
// Names a new clip (and its clip object, and its short name) with ClipNewName of the source
// clip's name. Nothing for a null clip.
void ClipNameNew(ClipRecord* clip, const char* asked, const ClipRecord* source, const char* suffix);

// A process into a new clip has ended: "<page> : N frames processed into clip <name> on reel R"
// ("1 frame" for one) on the message line, again once the page is drawn again (the next idle
// step), and in the log and the message log. N is the clip's frames, or the frames given where
// the process made only some of them. Without a clip (frames handed back to the page that
// called) and with a count: "<page> : N frames processed"; without either, nothing.
void ClipProcessDone(const char* page, const ClipRecord* made, int frames = -1);
// A process's result in its own words (a numbered message and its arguments), told as
// ClipProcessDone tells its own: on the message line, again at the next idle step, and once in
// the log and the message log.
void ClipProcessSay(int number, ...);
// The text of a numbered message with its arguments ("Message : N" when it has none).
std::string ClipMessageText(int number, ...);
// The reel a clip is on, counted from 1 as the operator reads it; 0 when it is on none.
int ClipReelNumber(const ClipRecord* clip);
// A process stopped by the pen after frame `done` of `total`: the error that says so and names
// the clip keeping the frames made (logged as every error is).
[[noreturn]] void ClipProcessStopped(const char* page, int done, int total, const ClipRecord* made);
// A process ended by an error after `done` of `total` frames: where it ended and the clip that
// keeps the frames made, in the log and on the message line, before the error takes the line.
void ClipProcessEnded(const char* page, int done, int total, const ClipRecord* made);
