#!/usr/bin/env python3
"""Compares a zansim summary table with an ECLIPSE-format summary (formatted FSMSPEC / FUNSMRY, as
written by convertECL) at the report times after a given day: oil and gas rates, gas-oil ratio and
producer bottom-hole pressure side by side with their relative differences, then the cumulative oil
and gas at the end.

Exit code 0 when the cumulative oil and gas agree within --cum-tol at the end and the oil rate, gas
rate and gas-oil ratio within --rate-tol at every compared report time; 1 otherwise; 2 on bad input.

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


def relative(a, b):
    if abs(b) < 1e-12:
        return 0.0 if abs(a) < 1e-12 else float("inf")
    return (a - b) / abs(b)


def main(argv):
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("zansim_summary", help="the _summary.csv file of zansim")
    parser.add_argument("peer_fsmspec", help="the peer's formatted SMSPEC (.FSMSPEC)")
    parser.add_argument("peer_funsmry", help="the peer's formatted UNSMRY (.FUNSMRY)")
    parser.add_argument("--producer", default="PROD")
    parser.add_argument("--after-days", type=float, default=365.0)
    parser.add_argument("--rate-tol", type=float, default=0.05)
    parser.add_argument("--cum-tol", type=float, default=0.02)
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
    need = ["TIME", "FOPR", "FGOR", f"WBHP:{w}", f"WGPR:{w}", f"WOPT:{w}", f"WGPT:{w}"]
    missing = [k for k in need if k not in peer[-1]]
    if missing:
        print(f"summary_compare: the peer summary lacks {', '.join(missing)}", file=sys.stderr)
        return 2

    def zan_values(row):
        oil, gas = row["FOPR"], row["FGPR"]
        return oil, gas, gas / oil if oil > 0 else 0.0, row.get(f"WBHP:{w}", 0.0)

    def peer_values(row):
        oil, gas = row["FOPR"], row[f"WGPR:{w}"] * 1000.0
        return oil, gas, row["FGOR"] * 1000.0, row[f"WBHP:{w}"]

    peer_by_time = {round(r["TIME"], 3): r for r in peer}
    ok = True
    compared = 0
    print(f"{'day':>7} | {'FOPR zan':>10} {'peer':>10} {'rel':>7} | {'FGPR zan':>12} {'peer':>12} {'rel':>7} | "
          f"{'FGOR zan':>8} {'peer':>8} {'rel':>7} | {'WBHP zan':>8} {'peer':>8} {'rel':>7}")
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
        rel = [relative(a, b) for a, b in zip(z, p)]
        flag = "" if all(abs(r) <= args.rate_tol for r in rel[:3]) else "  <-- rate off"
        ok = ok and not flag
        print(f"{t:7.1f} | {z[0]:10.1f} {p[0]:10.1f} {rel[0]:+7.2%} | {z[1]:12.4g} {p[1]:12.4g} {rel[1]:+7.2%} | "
              f"{z[2]:8.1f} {p[2]:8.1f} {rel[2]:+7.2%} | {z[3]:8.1f} {p[3]:8.1f} {rel[3]:+7.2%}{flag}")
    if compared == 0:
        print("no report times to compare after day", args.after_days)
        ok = False

    end_zan, end_peer = zan[-1], peer[-1]
    cum = [("oil (stb)", end_zan["FOPT"], end_peer[f"WOPT:{w}"]),
           ("gas (scf)", end_zan["FGPT"], end_peer[f"WGPT:{w}"] * 1000.0)]
    print(f"cumulative at day {end_zan['TIME_DAYS']:.1f} (peer day {end_peer['TIME']:.1f}):")
    if abs(end_zan["TIME_DAYS"] - end_peer["TIME"]) > 1e-3:
        ok = False
        print("  the runs end at different times")
    for name, a, b in cum:
        r = relative(a, b)
        good = abs(r) <= args.cum_tol
        ok = ok and good
        print(f"  {name:10} zan {a:14.6g}  peer {b:14.6g}  rel {r:+7.2%}{'' if good else '  <-- off'}")
    print(f"rates within {args.rate_tol:.0%} after day {args.after_days:g} and cumulatives within "
          f"{args.cum_tol:.0%}: {'yes' if ok else 'no'}")
    return 0 if ok else 1


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
