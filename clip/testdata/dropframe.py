#!/usr/bin/env python3
"""An independent drop-frame timecode reference for the clip tests.

Written from the SMPTE 12M rule alone: at 30 frames a second, the frame labels 00 and 01 are
left out at the start of every minute except minutes 00, 10, 20, 30, 40 and 50. The labels
are counted minute by minute rather than with a closed formula, so that it shares no
arithmetic with the code under test.

Usage: dropframe.py label N...      prints the label of each frame count (24-hour wrap)
       dropframe.py count LABEL...  prints the frame count of each label hh;mm;ss;ff
"""
import sys

FPS = 30


def frames_in_minute(minute_of_hour):
    return FPS * 60 if minute_of_hour % 10 == 0 else FPS * 60 - 2


def label(n):
    day = sum(frames_in_minute(m % 60) for m in range(24 * 60))
    n %= day
    minute = 0
    while n >= frames_in_minute(minute % 60):
        n -= frames_in_minute(minute % 60)
        minute += 1
    skipped = 0 if minute % 10 == 0 else 2
    index = n + skipped  # position of the label inside the minute
    h, m = divmod(minute, 60)
    s, f = divmod(index, FPS)
    return "%02d;%02d;%02d;%02d" % (h, m, s, f)


def count(text):
    h, m, s, f = (int(x) for x in text.replace(":", ";").split(";"))
    minute = h * 60 + m
    n = sum(frames_in_minute(k % 60) for k in range(minute))
    skipped = 0 if m % 10 == 0 else 2
    index = s * FPS + f
    if index < skipped:
        raise ValueError("label %s is dropped" % text)
    return n + index - skipped


def main(argv):
    if len(argv) < 2 or argv[1] not in ("label", "count"):
        sys.stderr.write(__doc__)
        return 2
    for a in argv[2:]:
        print(label(int(a)) if argv[1] == "label" else count(a))
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
