#!/usr/bin/env python3
"""Lists the events of a CMX 3600-style edit decision list, one row per event line:
number|reel|channels|type|parameter|source in|source out|record in|record out.

A reading of the format written apart from the program, for the tests to compare with:
usage: list_events.py FILE pal|ntsc
"""
import sys


def validate(mode, standard):
    if standard == "ntsc":
        return mode if mode in (30, -1, 24) else 30
    return mode if mode in (25, 24) else 25


def reading_mode(text, mode, standard):
    m = validate(mode, standard)
    if ";" in text:
        return -1
    return 30 if m == -1 else m


def parse_tc(text):
    """(fields, negative) or None when the text is no timecode."""
    t = text.strip()
    negative = t.startswith("-")
    if negative:
        t = t[1:]
    parts, sep = [], ""
    i = 0
    while True:
        j = i
        while j < len(t) and t[j].isdigit() and j - i < 2:
            j += 1
        if j == i:
            return None
        parts.append(int(t[i:j]))
        if len(parts) < 4 and j < len(t) and t[j] in ":;.,":
            i = j + 1
            continue
        if j != len(t):
            return None
        break
    while len(parts) < 4:
        parts.append(0)
    return parts, negative


def rate(mode):
    return 30 if mode == -1 else mode


def to_frames(fields, mode):
    h, m, s, f = fields
    if mode != -1:
        return ((h * 60 + m) * 60 + s) * mode + f
    minutes = h * 60 + m
    if m % 10 != 0 and s == 0 and f < 2:
        f = 2
    return ((h * 60 + m) * 60 + s) * 30 + f - 2 * (minutes - minutes // 10)


def to_text(count, mode):
    sign = "-" if count < 0 else ""
    if mode == -1:
        day = 24 * 6 * 17982
        c = count % day
        tens, rest = divmod(c, 17982)
        c += 18 * tens + (2 * ((rest - 2) // 1798) if rest >= 2 else 0)
        r, sep = 30, ";"
    else:
        r, sep = mode, ":"
        c = count % (24 * 3600 * r)
    f = c % r
    s = c // r % 60
    m = c // (60 * r) % 60
    h = c // (3600 * r) % 24
    return "%s%02d%s%02d%s%02d%s%02d" % (sign, h, sep, m, sep, s, sep, f)


def channels(text):
    out = "V" if "V" in text else ""
    if "AA" in text:
        out += "12"
    elif text == "A":
        out += "1"
    elif "B1" in text:
        out += "V1"
    elif "B2" in text:
        out += "V2"
    elif "B" in text:
        out += "V1"
    else:
        out += "".join(d for d in "12345678" if d in text)
    return out


def main():
    path, standard = sys.argv[1], sys.argv[2]
    default = 30 if standard == "ntsc" else 25
    data = open(path, "rb").read().decode("latin-1")
    events = []
    record_mode, source_mode, fixed = 30, 30, False

    def set_mode(mode):
        nonlocal record_mode, source_mode, fixed
        if not fixed:
            record_mode, fixed = mode, True
        source_mode = mode

    for line in data.split("\n"):
        if line.endswith("\r"):
            line = line[:-1]
        if any(ord(c) < 32 and c not in "\t\r" or ord(c) == 127 for c in line):
            continue
        if "TITLE:" in line:
            continue
        if "FCM:" in line:
            rest = line[line.index("FCM:") + 4:]
            set_mode(30 if "NON" in rest else 25 if "PAL" in rest else 24 if "24" in rest else -1)
            continue
        fields = [f for f in line.split(" ") if f]
        if line.startswith("M2"):
            if not events or len(fields) < 3:
                continue
            cur = events[-1]
            target = cur if cur["type"] == "C" or cur["reel"] == fields[1] else cur["prev"]
            if target is None:
                continue
            ratio = float(fields[2]) / rate(cur["sin"][1])
            sin_c, sin_m = target["sin"]
            if ratio == 0:
                out = sin_c - 1 if target["sout"][0] < sin_c else sin_c + 1
            else:
                out = sin_c + int(ratio * (target["rout"][0] - target["rin"][0]))
            target["sout"] = (out, sin_m)
            continue
        if line.startswith("AUD "):
            if events:
                events[-1]["channels"] = channels(
                    events[-1]["channels"] + "".join(c for c in line if c in "345678"))
            continue
        if not line or not line[0].isdigit():
            continue
        tc = next((i for i in range(3, len(fields)) if ":" in fields[i] or ";" in fields[i]), None)
        if len(fields) < 3 or tc is None or tc + 4 > len(fields):
            continue
        chan, kind, param = fields[2], "", ""
        i = 3
        while i < tc:
            if fields[i][0].isdigit():
                chan += fields[i]
            else:
                kind = fields[i]
                if kind[0] != "C" and i + 1 < tc:
                    param = fields[i + 1]
                break
            i += 1
        mode_field = 0
        if tc + 4 < len(fields):
            f = fields[tc + 4]
            for cond, mode in ((len(f) > 1 and f[1] == "D", -1), (len(f) > 1 and f[1] == "N", 30),
                               (f[0] == "D", -1), (f[0] == "N", 30)):
                if cond:
                    mode_field = mode
        smode, rmode = source_mode, record_mode
        if mode_field:
            smode = mode_field
            if not fixed:
                rmode = mode_field
        elif not fixed and not events:
            smode = rmode = default
        ok = True
        for k in range(4):
            parsed = parse_tc(fields[tc + k])
            mode = reading_mode(fields[tc + k], smode if k < 2 else rmode, standard)
            if not parsed or parsed[0][0] >= 24 or parsed[0][1] >= 60 or parsed[0][2] >= 60 \
                    or parsed[0][3] >= rate(mode):
                ok = False
        if not ok:
            continue
        if mode_field:
            set_mode(mode_field)
        elif not fixed and not events:
            set_mode(default)

        def read(text, mode):
            fields4, negative = parse_tc(text)
            m = reading_mode(text, mode, standard)
            n = to_frames(fields4, m)
            return (-n if negative else n, m)

        events.append({
            "number": int(fields[0].lstrip("0") or "0"),
            "reel": fields[1], "channels": channels(chan), "type": kind,
            "param": "" if kind.startswith("C") else param,
            "sin": read(fields[tc], source_mode), "sout": read(fields[tc + 1], source_mode),
            "rin": read(fields[tc + 2], record_mode), "rout": read(fields[tc + 3], record_mode),
            "prev": events[-1] if events else None,
        })
    for e in events:
        print("|".join([str(e["number"]), e["reel"], e["channels"], e["type"], e["param"]] +
                       [to_text(*e[k]) for k in ("sin", "sout", "rin", "rout")]))


if __name__ == "__main__":
    main()
