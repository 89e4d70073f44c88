#!/usr/bin/env python3
"""An outside model of text layout: greedy line breaking, the seven justifications, tabs,
margins, indents, leading and separation, from an AFM file's widths and kerning pairs.

layout_model.py AFM SIZE IN OUT
IN holds documents:  D width / P just left indent right leading kern separation /
                     T code userkern ... / E (end of paragraph)
OUT gets per paragraph "P y", per line "L first last x y width", per token "X x".
"""
import math
import sys


def read_afm(path):
    widths, names, kern = {}, {}, {}
    cap = desc = 0.0
    for line in open(path, encoding="latin-1"):
        f = line.split()
        if not f:
            continue
        if f[0] == "C":
            fields = dict()
            for part in line.split(";"):
                p = part.split()
                if len(p) >= 2:
                    fields[p[0]] = p[1]
            code = int(fields["C"])
            if code >= 0:
                names[code] = fields["N"]
                widths[fields["N"]] = float(fields["WX"])
        elif f[0] == "KPX":
            kern[(f[1], f[2])] = float(f[3])
        elif f[0] == "CapHeight":
            cap = float(f[1])
        elif f[0] == "Descender":
            desc = float(f[1])
    return widths, names, kern, cap, desc


class Tok:
    def __init__(self, code, user):
        self.code, self.user = code, user
        self.adv = self.x = self.width = 0.0
        self.trailing = False


def kind(t):
    return 3 if t.code == 10 else 1 if t.code == 9 else 2 if t.code == 32 else 0


def next_tab(x, interval=100.0):
    eps = interval * 0.001
    if x == 0:
        x = eps
    k = math.ceil(x / interval) if x > 0 else math.floor(x / interval)
    return k * interval + eps


def layout(doc, metrics, size):
    widths, names, kern, cap, desc = metrics
    scale = size / 1000.0
    y0, y1 = desc * scale, cap * scale

    def width(code, nxt):
        n = names.get(code)
        w = widths.get(n, 0.0) if n else 0.0
        m = names.get(nxt)
        return (w + kern.get((n, m), 0.0)) * scale

    out = []
    prev_para = None
    for p in doc["paras"]:
        toks = [Tok(c, u) for c, u in p["tokens"]] + [Tok(10, 0.0)]
        for i, t in enumerate(toks):
            if t.code == 10:
                t.width = width(32, 32)
            else:
                t.width = width(t.code, toks[i + 1].code)
        just, left, indent, right = p["just"], p["left"], p["indent"], p["right"]
        if just == 1:
            left, indent, right = 0.0, 0.0, doc["width"]
        else:
            right = min(right, doc["width"])
        title = just >= 4
        k = p["kern"]
        lines = []
        start = 0
        x0 = 0.0 if title else left + indent
        while start < len(toks):
            i = start
            x, pending, first_run, has = x0, 0.0, True, False
            last = None
            lo, hi = math.inf, -math.inf
            nxt = None
            while i < len(toks):
                t = toks[i]
                kd = kind(t)
                if kd in (0, 1):
                    j = i
                    total = 0.0
                    if kd == 1:
                        t.adv = next_tab(x + pending) - (x + pending)
                        total, j = t.adv, i + 1
                    else:
                        while j < len(toks) and kind(toks[j]) == 0:
                            toks[j].adv = toks[j].width + k + toks[j].user
                            total += toks[j].adv
                            j += 1
                    if title or x + pending + total <= right:
                        last = j - 1
                        lo, hi = min(lo, y0, 0), max(hi, y1, 0)
                        x += pending + total
                        pending = 0.0
                        i = j
                    elif not first_run:
                        nxt = i
                        first_run = False
                        break
                    else:
                        last = j
                        lo, hi = min(lo, y0, 0), max(hi, y1, 0)
                        x += pending + total
                        pending = 0.0
                        if toks[j].code == 10:
                            toks[j].adv = toks[j].width + k + toks[j].user
                            nxt = j + 1
                            break
                        i = j
                elif kd == 2:
                    j = i
                    total = 0.0
                    while j < len(toks) and kind(toks[j]) == 2:
                        toks[j].adv = toks[j].width + k + toks[j].user
                        total += toks[j].adv
                        j += 1
                    lo, hi = min(lo, y0, 0), max(hi, y1, 0)
                    pending = total
                    last = j - 1
                    i = j
                else:
                    t.adv = t.width + k + t.user
                    if first_run:
                        lo, hi = min(lo, y0, 0), max(hi, y1, 0)
                    last = i
                    nxt = i + 1
                    first_run = False
                    break
                first_run = False
            w = x - x0
            avail = right - x0
            # Trailing blanks, then the offset by justification.
            for j in range(last, start - 1, -1):
                if toks[j].code not in (32, 10):
                    break
                toks[j].trailing = True
            off = 0.0
            if just == 1:
                off = (avail - w) / 2
            elif just == 2:
                off = avail - w
            elif just == 5:
                off = -w / 2
            elif just == 6:
                off = -w
            elif just == 3 and last != len(toks) - 1:
                solid = max([j for j in range(start, last + 1) if not toks[j].trailing], default=None)
                s = sum(toks[j].adv for j in range(start, (solid if solid is not None else start - 1) + 1)
                        if toks[j].code == 32)
                if s > 0:
                    f = (s + avail - w) / s
                    for j in range(start, last + 1):
                        if toks[j].code == 32:
                            toks[j].adv *= f
                w = avail
            h = hi - lo
            step = -(p["leading"] + h)
            if lines:
                y = lines[-1]["y"] + step
            elif prev_para is not None:
                y = step - lo
            else:
                y = -h - lo
            lx = off + (0.0 if title else left + (0.0 if lines else indent))
            at = lx
            for j in range(start, last + 1):
                toks[j].x = at
                at += toks[j].adv
            lines.append({"first": start, "last": last, "x": lx, "y": y, "w": w, "lo": lo})
            start = nxt if nxt is not None else len(toks)
            x0 = 0.0 if title else left
        box_lo = min(l["y"] + l["lo"] for l in lines)
        py = 0.0 if prev_para is None else prev_para["y"] + prev_para["lo"] - p["separation"]
        prev_para = {"y": py, "lo": box_lo}
        out.append((py, lines, toks))
    return out


def main():
    afm, size, src, dst = sys.argv[1], float(sys.argv[2]), sys.argv[3], sys.argv[4]
    metrics = read_afm(afm)
    docs, doc, para = [], None, None
    for line in open(src):
        f = line.split()
        if not f:
            continue
        if f[0] == "D":
            doc = {"width": float(f[1]), "paras": []}
            docs.append(doc)
        elif f[0] == "P":
            para = {"just": int(f[1]), "left": float(f[2]), "indent": float(f[3]),
                    "right": float(f[4]), "leading": float(f[5]), "kern": float(f[6]),
                    "separation": float(f[7]), "tokens": []}
            doc["paras"].append(para)
        elif f[0] == "T":
            para["tokens"].append((int(f[1]), float(f[2])))
    with open(dst, "w") as out:
        for d in docs:
            out.write("D\n")
            for py, lines, toks in layout(d, metrics, size):
                out.write("P %.6f\n" % py)
                for l in lines:
                    out.write("L %d %d %.6f %.6f %.6f\n" % (l["first"], l["last"], l["x"], l["y"], l["w"]))
                for t in toks:
                    out.write("X %.6f\n" % t.x)


main()
