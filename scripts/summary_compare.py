#!/usr/bin/env python3
"""Compares a zansim summary table with an ECLIPSE-format summary (formatted FSMSPEC / FUNSMRY, as
written by convertECL) at the report times after a given day: field oil, water and gas rates, the
gas-oil ratio and, with --producer, that well's bottom-hole pressure side by side with their relative
differences, then the cumulative oil and gas at the end when the peer's summary holds totals.

Field vectors the peer does not write (FGPR, FWPR, FOPT, FGPT) are summed over its wells (WGPR, WWPR,
WOPT, WGPT). Exit code 0 when the rates and the gas-oil ratio agree within --rate-tol at every
compared report time and the cumulatives within --cum-tol at the end; 1 otherwise; 2 on bad input.
A rate below --rate-floor (stb/d, scf/d) counts as --rate-floor when dividing, so that a near-zero
water rate does not blow up the relative difference.

zansim writes gas volumes in scf and the peer in Mscf; the peer's values are converted to scf.
"""
import argparse
import csv
import re
import sys

TOKEN = re.compile(r"'([^']*)'|(\S+)")


def read_formatted(path):
    """The blocks of a formatted ECLIPSE file as a list of (keyword, type, values)."""
    with open(path, encoding="ascii", errors="replace") as f:
        tokens = [(q, w) for q, w in TOKEN.findall(f.read())]
    blocks = []
    i = 0
    while i < len(tokens):
        if i + 2 >= len(tokens):
            raise ValueError(f"{path}: truncated block header at token {i}")
        keyword, count, kind = tokens[i][0].strip(), tokens[i + 1][1], tokens[i + 2][0].strip()
        try:
            n = int(count)
        except ValueError:
            raise ValueError(f"{path}: expected a value count after '{keyword}', found '{count}'")
        i += 3
        raw = tokens[i:i + n]
        if len(raw) < n:
            raise ValueError(f"{path}: '{keyword}' announces {n} values, the file holds {len(raw)}")
        i += n
        if kind in ("INTE",):
            values = [int(w) for _, w in raw]
        elif kind in ("REAL", "DOUB"):
            values = [float(w.replace("D", "E").replace("d", "e")) for _, w in raw]
        elif kind == "LOGI":
            values = [w.upper().startswith("T") for _, w in raw]
        else:  # CHAR, C0nn, MESS
            values = [q.strip() for q, _ in raw]
        blocks.append((keyword, kind, values))
    return blocks


def read_peer(smspec_path, unsmry_path):
    """The peer's summary: a list of {vector name: value}, one per report step (its last ministep)."""
    spec = {k: v for k, _, v in read_formatted(smspec_path)}
    keywords = spec.get("KEYWORDS")
    names = spec.get("WGNAMES", spec.get("NAMES"))
    if keywords is None or names is None:
        raise ValueError(f"{smspec_path}: no KEYWORDS / WGNAMES blocks")
    columns = []
    for kw, name in zip(keywords, names):
        columns.append(f"{kw}:{name}" if kw.startswith("W") and name not in ("", ":+:+:+:+") else kw)

    reports, last = [], None
    for keyword, _, values in read_formatted(unsmry_path):
        if keyword == "SEQHDR":
            if last is not None:
                reports.append(last)
            last = None
        elif keyword == "PARAMS":
            last = dict(zip(columns, values))
    if last is not None:
        reports.append(last)
    return reports


def read_zansim(path):
    with open(path, newline="") as f:
        rows = list(csv.DictReader(f))
    out = []
    for row in rows:
        out.append({k: float(v) if v not in ("", None) else 0.0 for k, v in row.items()})
    return out


def relative(a, b, floor=0.0):
    scale = max(abs(b), floor)
    if scale < 1e-12:
        return 0.0 if abs(a) < 1e-12 else float("inf")
    return (a - b) / scale


def field_value(row, field, well_vector):
    """The peer's field vector, or the sum of its well vectors when the field one is not written;
    None when neither is there."""
    if field in row:
        return row[field]
    parts = [v for k, v in row.items() if k.startswith(well_vector + ":")]
    return sum(parts) if parts else None


def main(argv):
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("zansim_summary", help="the _summary.csv file of zansim")
    parser.add_argument("peer_fsmspec", help="the peer's formatted SMSPEC (.FSMSPEC)")
    parser.add_argument("peer_funsmry", help="the peer's formatted UNSMRY (.FUNSMRY)")
    parser.add_argument("--producer", default="", help="a well whose bottom-hole pressure is shown")
    parser.add_argument("--after-days", type=float, default=365.0)
    parser.add_argument("--rate-tol", type=float, default=0.05)
    parser.add_argument("--cum-tol", type=float, default=0.02)
    parser.add_argument("--rate-floor", type=float, default=1.0)
    args = parser.parse_args(argv)

    try:
        zan = read_zansim(args.zansim_summary)
        peer = read_peer(args.peer_fsmspec, args.peer_funsmry)
    except (OSError, ValueError, KeyError) as e:
        print(f"summary_compare: {e}", file=sys.stderr)
        return 2
    if not zan or not peer:
        print("summary_compare: an empty summary", file=sys.stderr)
        return 2

    w = args.producer
    last = peer[-1]
    missing = [k for k in ["TIME", "FOPR"] if k not in last]
    if field_value(last, "FGPR", "WGPR") is None:
        missing.append("FGPR (or WGPR)")
    if w and f"WBHP:{w}" not in last:
        missing.append(f"WBHP:{w}")
    if missing:
        print(f"summary_compare: the peer summary lacks {', '.join(missing)}", file=sys.stderr)
        return 2
    with_water = field_value(last, "FWPR", "WWPR") is not None

    def zan_values(row):
        oil, water, gas = row["FOPR"], row["FWPR"], row["FGPR"]
        return [oil, water, gas, gas / oil if oil > 0 else 0.0, row.get(f"WBHP:{w}", 0.0)]

    def peer_values(row):
        oil = row["FOPR"]
        water = field_value(row, "FWPR", "WWPR") or 0.0
        gas = field_value(row, "FGPR", "WGPR") * 1000.0
        gor = row["FGOR"] * 1000.0 if "FGOR" in row else (gas / oil if oil > 0 else 0.0)
        return [oil, water, gas, gor, row.get(f"WBHP:{w}", 0.0)]

    names = ["FOPR", "FWPR", "FGPR", "FGOR", "WBHP"]
    checked = [0, 1, 2, 3] if with_water else [0, 2, 3]
    shown = checked + ([4] if w else [])
    widths = {0: (10, ".1f"), 1: (8, ".1f"), 2: (11, ".4g"), 3: (8, ".1f"), 4: (8, ".1f")}

    peer_by_time = {round(r["TIME"], 3): r for r in peer}
    ok = True
    compared = 0
    worst = {i: (0.0, 0.0) for i in checked}
    header = f"{'day':>7}"
    for i in shown:
        wd = widths[i][0]
        label = names[i] if i != 4 else f"WBHP {w}"
        header += f" | {label + ' zan':>{wd}} {'peer':>{wd}} {'rel':>7}"
    print(header)
    for row in zan:
        t = row["TIME_DAYS"]
        if t <= args.after_days:
            continue
        match = peer_by_time.get(round(t, 3))
        if match is None:
            print(f"{t:7.1f} | no peer report at this time")
            ok = False
            continue
        compared += 1
        z, p = zan_values(row), peer_values(match)
        rel = [relative(a, b, args.rate_floor if i < 3 else 0.0) for i, (a, b) in enumerate(zip(z, p))]
        for i in checked:
            if abs(rel[i]) > worst[i][0]:
                worst[i] = (abs(rel[i]), t)
        flag = "" if all(abs(rel[i]) <= args.rate_tol for i in checked) else "  <-- rate off"
        ok = ok and not flag
        line = f"{t:7.1f}"
        for i in shown:
            wd, fmt = widths[i]
            line += f" | {z[i]:{wd}{fmt}} {p[i]:{wd}{fmt}} {rel[i]:+7.2%}"
        print(line + flag)
    if compared == 0:
        print("no report times to compare after day", args.after_days)
        ok = False
    else:
        print("largest relative differences: " +
              ", ".join(f"{names[i]} {worst[i][0]:.2%} (day {worst[i][1]:g})" for i in checked))

    end_zan, end_peer = zan[-1], peer[-1]
    if abs(end_zan["TIME_DAYS"] - end_peer["TIME"]) > 1e-3:
        ok = False
        print(f"the runs end at different times: zansim day {end_zan['TIME_DAYS']:g}, peer day {end_peer['TIME']:g}")
    peer_oil = field_value(end_peer, "FOPT", "WOPT")
    peer_gas = field_value(end_peer, "FGPT", "WGPT")
    if peer_oil is None or peer_gas is None:
        print("cumulatives: the peer summary holds no totals; not compared")
    else:
        print(f"cumulative at day {end_zan['TIME_DAYS']:.1f}:")
        for name, a, b in [("oil (stb)", end_zan["FOPT"], peer_oil), ("gas (scf)", end_zan["FGPT"], peer_gas * 1000.0)]:
            r = relative(a, b)
            good = abs(r) <= args.cum_tol
            ok = ok and good
            print(f"  {name:10} zan {a:14.6g}  peer {b:14.6g}  rel {r:+7.2%}{'' if good else '  <-- off'}")
    print(f"rates within {args.rate_tol:.0%} after day {args.after_days:g} and cumulatives within "
          f"{args.cum_tol:.0%}: {'yes' if ok else 'no'}")
    return 0 if ok else 1


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
