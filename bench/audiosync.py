#!/usr/bin/python3
"""Sound against picture from the timing logs of one play (bench/audio-sync).

  audiosync.py record PULSE_DIR OUT_DIR   records the sink's monitor with parec into
                                          OUT_DIR/monitor.raw until stopped (SIGTERM), and the
                                          monotonic time of its first pair in monitor.anchor
  audiosync.py pair OUT_DIR LABEL...      one Markdown row of the offsets (--header: the head)

The player's log (picture.log) gives each picture's frame (from 1) and the time its swap
returned; the play task's (sound.log) each chunk's first sample in the buffer and the time the
port said it would be heard. With the outside audio server the server's sink log (sink.log)
gives instead each block's first frame in the player's time and when it is heard. A frame's
offset is when its first sample is heard less when its picture is shown, in frames (above 0: the
sound is late). The monitor's clicks (one at the first sample of every 25th frame), or the
clicks in the server's sink file, give the sink's own times of the same samples: the
cross-check. The pictures read back from the screen while it played (shots.log: the clock
before and after each look, and the frame number the picture showed) check the picture log:
each look should find the picture the log says was up.
"""
import signal
import subprocess
import sys
import time
from bisect import bisect_right
from pathlib import Path

RATE = 48000


def record(pulse, out):
    out = Path(out)
    proc = subprocess.Popen(
        ["parec", "--server=unix:%s/native" % pulse, "--latency-msec=10", "--raw",
         "--rate=%d" % RATE, "--channels=2", "--format=s16le", "-d", "zinth.monitor"],
        stdout=subprocess.PIPE)
    stop = []
    signal.signal(signal.SIGTERM, lambda *_: stop.append(1))
    anchor = None
    pairs = 0
    with open(out / "monitor.raw", "wb") as f:
        while not stop:
            block = proc.stdout.read1(3840)
            now = time.monotonic_ns()
            if not block:
                break
            f.write(block)
            pairs += len(block) // 4
            # A block is read no sooner than its last pair has played: the earliest bound over
            # all blocks places the first pair.
            first = now - pairs * 1000000000 // RATE
            anchor = first if anchor is None else min(anchor, first)
            (out / "monitor.anchor").write_text("%d\n" % anchor)
    proc.terminate()
    proc.wait()


def exact_rate(fps):
    for r in (23.976, 29.97, 59.94):
        if abs(fps - r) < 0.01:
            return round(r * 1001 / 1000) * 1000, 1001
    return round(fps * 1000), 1000


def numbers(path, head):
    """The notes starting with head (their words) and the records of a log."""
    notes, records = [], []
    for line in Path(path).read_text().splitlines():
        words = line.split()
        if not words:
            continue
        if words[0].lstrip("-").isdigit():
            records.append((int(words[0]), int(words[1])))
        elif words[0] in head:
            notes.append(words)
    return notes, records


def note_value(notes, key):
    for words in notes:
        if key in words:
            return words[words.index(key) + 1]
    return None


def median(v):
    s = sorted(v)
    n = len(s)
    return (s[n // 2] + s[(n - 1) // 2]) / 2 if n else float("nan")


# The server's player runs this many frames ahead of the clip's track (its segment starts there).
SERVER_OFFSET_FRAMES = 1800


def click_onsets(left):
    """The pairs where clicks start in one channel of what was heard."""
    import numpy as np
    # The clicks at whatever level the output gives them: above half the loudest sample.
    loud = np.flatnonzero(np.abs(left) > max(1, np.abs(left).max() // 2))
    # A click's first loud pair after at least 10 ms of quiet.
    return loud[np.concatenate(([True], np.diff(loud) > RATE // 100))] if loud.size else loud


def click_check(seen, heard_frame, pictures, period, prefix):
    """The clicks' times as heard (seen, ns) against the times the log gives the frames that
    carry them (heard_frame), in frames: median and range."""
    import numpy as np
    diffs, expected = [], 0
    last = max(f for f, _ in pictures) if pictures else 0
    for frame in range(1, last + 1, 25):
        h = heard_frame(frame)
        if h is None or not len(seen):
            continue
        j = int(np.argmin(np.abs(seen - h)))
        # A click heard nearer another click's time is one the recording missed.
        if abs(seen[j] - h) < 12.5 * period:
            diffs.append((seen[j] - h) / period)
        expected += 1
    if not diffs:
        return prefix + "no clicks"
    return "%s%+.2f (%+.2f..%+.2f), %d of %d clicks" % (
        prefix, median(diffs), min(diffs), max(diffs), len(diffs), expected)


def run_notes(out):
    """What the driver wrote of the run: frames a second and the device."""
    notes = {}
    f = Path(out) / "run.txt"
    if f.exists():
        words = f.read_text().split()
        notes = dict(zip(words[0::2], words[1::2]))
    return notes


def screen_check(out, pictures):
    """The looks at the screen against the picture log: how many found the picture it names."""
    f = Path(out) / "shots.log"
    if not f.exists() or not pictures:
        return "no looks"
    shown = sorted((t, frame) for frame, t in pictures)
    times = [t for t, _ in shown]
    same = ahead = behind = other = unread = 0
    for line in f.read_text().splitlines():
        words = line.split()
        if len(words) != 3:
            continue
        t0, t1, number = int(words[0]), int(words[1]), int(words[2])
        i0, i1 = bisect_right(times, t0) - 1, bisect_right(times, t1) - 1
        if i1 < 0 or i1 + 1 >= len(times):
            continue  # before the first swap of the play or after its last
        if number < 0:
            unread += 1
            continue
        logged = {shown[i][1] for i in range(max(i0, 0), i1 + 1)}
        if number in logged:
            same += 1
        elif number == shown[i1 + 1][1]:
            ahead += 1  # the screen showed the next picture before the log says it swapped
        elif i0 > 0 and number == shown[i0 - 1][1]:
            behind += 1
        else:
            other += 1
    return "%d of %d as logged, %d the next, %d the one before, %d other, %d unread" % (
        same, same + ahead + behind + other, ahead, behind, other, unread)


def server_heard(out, fps):
    """From the server's sink log: a function giving when a track's sample pair is heard, and
    the cross-check of the clicks in the sink file against it."""
    import numpy as np
    blocks = []
    channels = 2
    for line in (Path(out) / "sink.log").read_text().splitlines():
        words = line.split()
        if words and words[0] == "sink":
            channels = int(words[words.index("channels") + 1])
        elif len(words) == 3:
            blocks.append((float(words[1]), int(words[2])))
    block = 1024
    # The blocks in the sink file's order, and by the player's time for the look-up.
    by_time = sorted(blocks)
    starts = [b[0] for b in by_time]
    # The client's own rate in single precision places the segment, as the program does.
    offset = SERVER_OFFSET_FRAMES / float(np.float32(fps))

    def heard(pair_in_track):
        t = pair_in_track / RATE + offset
        i = bisect_right(starts, t + 1e-9) - 1
        if i < 0 or t - starts[i] >= block / RATE:
            return None
        return by_time[i][1] + (t - starts[i]) * 1e9

    def sink_clicks():
        raw = Path(out) / "sink.raw"
        if not raw.exists() or not blocks:
            return None
        left = np.frombuffer(raw.read_bytes()[: raw.stat().st_size // (2 * channels) * 2 * channels],
                             dtype=">i2")[0::channels].astype(np.int32)
        onsets = click_onsets(left)
        k = np.minimum(onsets // block, len(blocks) - 1)
        return np.array([blocks[j][1] for j in k]) + (onsets - k * block) * 1e9 / RATE

    return heard, sink_clicks


def pair(out, label):
    out = Path(out)
    _, pictures = numbers(out / "picture.log", ("pictures",))
    if (out / "sink.log").exists():
        return pair_server(out, label, pictures)
    notes, chunks = numbers(out / "sound.log", ("sound", "underruns"))
    channels = int(note_value(notes, "channels") or 2)
    rate = int(note_value(notes, "rate") or RATE)
    fps = float(note_value(notes, "frames") or 25)
    num, den = exact_rate(fps)
    underruns = note_value(notes, "underruns") or "?"
    chunks.sort()
    starts = [c[0] for c in chunks]

    chunk = median([b - a for a, b in zip(starts, starts[1:])]) if len(starts) > 1 else 0

    def heard(sample):
        """When the port said the buffer's sample would be heard; None outside what played."""
        i = bisect_right(starts, sample) - 1
        if i < 0 or sample - starts[i] >= max(chunk, 1):
            return None
        return chunks[i][1] + (sample - starts[i]) * 1e9 / (channels * rate)

    def first_sample(frame):
        return channels * ((frame - 1) * rate * den // num)

    period = den / num * 1e9  # ns a frame
    offsets, times = frame_offsets(pictures, lambda f: heard(first_sample(f)), period)

    check = "no monitor"
    raw, anchor = out / "monitor.raw", out / "monitor.anchor"
    if raw.exists() and anchor.exists():
        import numpy as np
        left = np.frombuffer(raw.read_bytes()[: raw.stat().st_size // 4 * 4],
                             dtype="<i2")[0::2].astype(np.int32)
        seen = int(anchor.read_text()) + click_onsets(left) * 1e9 / RATE
        check = click_check(seen, lambda f: heard(first_sample(f)), pictures, period, "")
    row(label, offsets, times, underruns, check, screen_check(out, pictures))


def frame_offsets(pictures, heard_frame, period):
    """Each picture's offset in frames (when its first sample is heard less when it showed) and
    its time in minutes."""
    offsets, times = [], []
    for frame, shown in pictures:
        h = heard_frame(frame)
        if h is not None:
            offsets.append((h - shown) / period)
            times.append(shown / 6e10)
    return offsets, times


def offsets_drift(offsets, times):
    n = len(offsets)
    mean = sum(offsets) / n if n else float("nan")
    drift = float("nan")
    if n > 1:
        mt = sum(times) / n
        var = sum((t - mt) ** 2 for t in times)
        drift = sum((t - mt) * (o - mean) for t, o in zip(times, offsets)) / var if var else 0
    return mean, drift


def row(label, offsets, times, underruns, check, screen):
    mean, drift = offsets_drift(offsets, times)
    print("| %s | %d | %+.2f | %+.2f | %+.2f..%+.2f | %+.3f | %s | %s | %s |" % (
        label, len(offsets), mean, median(offsets), min(offsets, default=float("nan")),
        max(offsets, default=float("nan")), drift, underruns, check, screen))


def pair_server(out, label, pictures):
    fps = float(run_notes(out).get("frames", 25))
    num, den = exact_rate(fps)
    period = den / num * 1e9
    heard, sink_clicks = server_heard(out, fps)

    def first_pair(frame):
        return (frame - 1) * RATE * den // num

    offsets, times = frame_offsets(pictures, lambda f: heard(first_pair(f)), period)
    seen = sink_clicks()
    check = ("no sink" if seen is None else
             click_check(seen, lambda f: heard(first_pair(f)), pictures, period, "sink "))
    row(label, offsets, times, "-", check, screen_check(out, pictures))


def main():
    if sys.argv[1] == "record":
        record(sys.argv[2], sys.argv[3])
    elif sys.argv[1] == "pair":
        if sys.argv[2] == "--header":
            print("| run | pictures | mean offset | median | spread (min..max) | drift /min | "
                  "underruns | clicks heard - logged (median, range) | screen looks |")
            print("|---|---:|---:|---:|---|---:|---:|---|---|")
        else:
            pair(sys.argv[2], " ".join(sys.argv[3:]))


if __name__ == "__main__":
    main()
