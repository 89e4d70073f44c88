#!/usr/bin/python3
"""Sound against picture from the timing logs of one play (bench/audio-sync).

  audiosync.py record PULSE_DIR OUT_DIR   records the sink's monitor with parec into
                                          OUT_DIR/monitor.raw until stopped (SIGTERM), and the
                                          monotonic time of its first pair in monitor.anchor
  audiosync.py pair OUT_DIR LABEL...      one Markdown row of the offsets (--header: the head)

The player's log (picture.log) gives each picture's frame (from 1) and the time its swap
returned; the play task's (sound.log) each chunk's first sample in the buffer and the time the
port said it would be heard. A frame's offset is when its first sample is heard less when its
picture is shown, in frames (above 0: the sound is late). The monitor's clicks (one at the first
sample of every 25th frame) give the sink's own times of the same samples: the cross-check.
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


def pair(out, label):
    out = Path(out)
    _, pictures = numbers(out / "picture.log", ("pictures",))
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
    offsets, times = [], []
    for frame, shown in pictures:
        h = heard(first_sample(frame))
        if h is not None:
            offsets.append((h - shown) / period)
            times.append(shown / 6e10)
    n = len(offsets)
    mean = sum(offsets) / n if n else float("nan")
    drift = float("nan")
    if n > 1:
        mt = sum(times) / n
        var = sum((t - mt) ** 2 for t in times)
        drift = sum((t - mt) * (o - mean) for t, o in zip(times, offsets)) / var if var else 0

    check = "no monitor"
    raw, anchor = out / "monitor.raw", out / "monitor.anchor"
    if raw.exists() and anchor.exists():
        import numpy as np
        left = np.frombuffer(raw.read_bytes()[: raw.stat().st_size // 4 * 4],
                             dtype="<i2")[0::2].astype(np.int32)
        # The clicks at whatever level the output gives them: above half the loudest sample.
        loud = np.flatnonzero(np.abs(left) > max(1, np.abs(left).max() // 2))
        # A click's first loud pair after at least 10 ms of quiet.
        onsets = loud[np.concatenate(([True], np.diff(loud) > RATE // 100))] if loud.size else loud
        t0 = int(anchor.read_text())
        seen = t0 + onsets * 1e9 / RATE
        diffs, expected = [], 0
        last = max(f for f, _ in pictures) if pictures else 0
        for frame in range(1, last + 1, 25):
            h = heard(first_sample(frame))
            if h is None or not len(seen):
                continue
            j = int(np.argmin(np.abs(seen - h)))
            # A click heard nearer another click's time is one the monitor missed.
            if abs(seen[j] - h) < 12.5 * period:
                diffs.append((seen[j] - h) / period)
            expected += 1
        if diffs:
            check = "%+.2f (%+.2f..%+.2f), %d of %d clicks" % (
                median(diffs), min(diffs), max(diffs), len(diffs), expected)
    print("| %s | %d | %+.2f | %+.2f | %+.2f..%+.2f | %+.3f | %s | %s |" % (
        label, n, mean, median(offsets), min(offsets, default=float("nan")),
        max(offsets, default=float("nan")), drift, underruns, check))


def main():
    if sys.argv[1] == "record":
        record(sys.argv[2], sys.argv[3])
    elif sys.argv[1] == "pair":
        if sys.argv[2] == "--header":
            print("| run | pictures | mean offset | median | spread (min..max) | drift /min | "
                  "underruns | monitor clicks - play task (median, range) |")
            print("|---|---:|---:|---:|---|---:|---:|---|")
        else:
            pair(sys.argv[2], " ".join(sys.argv[3:]))


if __name__ == "__main__":
    main()
