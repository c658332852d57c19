#!/usr/bin/env python3
"""A mutation campaign over the suite's readers: seeds of six input kinds (native decks, ECLIPSE and
CMG STARS decks, ZANL studies, results files, observed histories) are mutated (byte flips,
truncation, huge or absurd numbers, repeated lines, deep nesting, dropped and swapped lines) and
each mutant is handed to the program that reads it, with a timeout.

  python3 scripts/mutation-campaign.py [--count N] [--seed S] [--timeout SECONDS] [--jobs J]
      [--kinds native,eclipse,...] [--bin build/bin] [--sanitizer-bin build-fuzz/fuzz]
      [--findings DIR]

Per kind it counts inputs, accepted inputs, located refusals, refusals without a location (exit
code 2 whose first line lacks "file:line:"; for a results file, which has no lines, one that does not
name the file), crashes (a signal), sanitizer reports, timeouts and other exit codes. With
--sanitizer-bin every mutant also runs once through the libFuzzer target of its reader, built with
AddressSanitizer and UndefinedBehaviorSanitizer by scripts/fuzz.sh. Findings are copied to
--findings (default: a temporary folder, printed). Exits 1 when there is a crash, a sanitizer
report, a timeout or an unlocated refusal.
"""

import argparse
import concurrent.futures
import os
import random
import re
import shutil
import subprocess
import sys
import tempfile

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
# "file:line: text"; the translators' "(translated deck FILE:LINE)"; the control file's and the
# study language's "FILE line N:" and "FILE: error: line N:".
LOCATED = re.compile(r"\S+:\d+: |\(translated deck \S+:\d+\)| line \d+: ")
NUMBER = re.compile(rb"(?<![A-Za-z_])[-+]?\d+(?:\.\d*)?(?:[eE][-+]?\d+)?")
ABSURD = [b"0", b"-1", b"1e-300", b"1e300", b"-1e300", b"NaN", b"inf", b"2147483649", b"-2147483649",
          b"9.2e18", b"1" + b"0" * 400, b"1e309", b"0.0000000001"]
SANITIZER = re.compile(r"ERROR: (AddressSanitizer|LeakSanitizer)|runtime error:|UndefinedBehaviorSanitizer")


def files_under(folder, suffixes):
    out = []
    for base, _, names in os.walk(os.path.join(ROOT, folder)):
        out += [os.path.join(base, n) for n in sorted(names) if n.lower().endswith(suffixes)]
    return sorted(out)


# ---- mutators --------------------------------------------------------------------------------------

def flip_bytes(data, rng):
    b = bytearray(data)
    for _ in range(rng.randint(1, 8)):
        if b:
            b[rng.randrange(len(b))] = rng.randrange(256)
    return bytes(b)


def truncate(data, rng):
    return data[: rng.randrange(max(1, len(data)))]


def absurd_number(data, rng):
    spans = [m.span() for m in NUMBER.finditer(data)]
    if not spans:
        return flip_bytes(data, rng)
    out = data
    for _ in range(rng.randint(1, 3)):
        spans = [m.span() for m in NUMBER.finditer(out)]
        if not spans:
            break
        a, e = spans[rng.randrange(len(spans))]
        out = out[:a] + rng.choice(ABSURD) + out[e:]
    return out


def repeat_line(data, rng):
    lines = data.split(b"\n")
    i = rng.randrange(len(lines))
    n = rng.choice([2, 10, 1000, 20000])
    return b"\n".join(lines[:i] + [lines[i]] * n + lines[i + 1:])


def deep_nesting(data, rng):
    opener = rng.choice([b"(", b"[", b"{", b"*INCLUDE '", b"'", b"*"])
    n = rng.choice([100, 10000, 200000])
    at = rng.randrange(len(data) + 1)
    return data[:at] + opener * n + data[at:]


def drop_or_swap(data, rng):
    lines = data.split(b"\n")
    if len(lines) < 2:
        return truncate(data, rng)
    i, j = rng.randrange(len(lines)), rng.randrange(len(lines))
    if rng.random() < 0.5:
        del lines[i]
    else:
        lines[i], lines[j] = lines[j], lines[i]
    return b"\n".join(lines)


def long_word(data, rng):
    at = rng.randrange(len(data) + 1)
    return data[:at] + b"X" * rng.choice([1000, 1000000]) + data[at:]


TEXT_MUTATORS = [flip_bytes, truncate, absurd_number, repeat_line, deep_nesting, drop_or_swap, long_word]


def zero_block(data, rng):
    b = bytearray(data)
    if b:
        a = rng.randrange(len(b))
        n = rng.choice([8, 64, 4096])
        b[a:a + n] = bytes(min(n, len(b) - a))
    return bytes(b)


def huge_field(data, rng):
    # A size or offset field overwritten with all ones or a power of two.
    b = bytearray(data)
    if len(b) > 8:
        a = rng.randrange(len(b) - 8)
        b[a:a + 8] = rng.choice([b"\xff" * 8, b"\x00\x00\x00\x80" * 2, b"\x00" * 7 + b"\x01"])
    return bytes(b)


BINARY_MUTATORS = [flip_bytes, truncate, zero_block, huge_field]


# ---- kinds -----------------------------------------------------------------------------------------

class Kind:
    """One input kind: its seeds, how a mutant is laid out in its folder, the program that reads it
    and the libFuzzer target that reads the same bytes."""

    def __init__(self, name, seeds, file_name, command, target=None, prefix=b"", binary=False,
                 setup=None, refusal_codes=(2,), companions=()):
        self.name, self.seeds, self.file_name, self.command = name, seeds, file_name, command
        self.target, self.prefix, self.binary, self.setup = target, prefix, binary, setup
        self.refusal_codes = refusal_codes
        self.companions = companions  # suffixes of the files copied from the seed's folder (includes)


def observed_setup(folder):
    with open(os.path.join(folder, "s.hmc"), "w") as f:
        f.write("*TITLE 'Decline fit'\n*PARAM qi *RANGE 50 150 *INIT 90\n*PARAM tau *RANGE 200 800\n"
                "*MATCH QO *SIGMA 2\n*MATCH QW *SIGMA 0.5 *RELATIVE 0.05\n*OBSERVED obs.csv\n"
                "*ANALYTIC QO 'qi*exp(-time/tau)'\n*ANALYTIC QW '0.03*time + 0.001*tau'\n*STAGE *BASE\n")


def observed_seed(work):
    path = os.path.join(work, "obs.csv")
    with open(path, "w") as f:
        f.write("TIME_DAYS,QO,QW\n")
        for i in range(1, 13):
            f.write("%d,%.6f,%.6f\n" % (30 * i, 63 * 2.718281828 ** (-30.0 * i / 400), 0.9 * i))
    return [path]


def results_seed(binary_dir, work):
    path = os.path.join(work, "spe1")
    run = subprocess.run([os.path.join(binary_dir, "zansim"), os.path.join(ROOT, "examples/spe1/spe1.dat"),
                          "--out", path, "--tend", "60"], capture_output=True, timeout=300)
    if run.returncode != 0 or not os.path.isfile(path + ".sres.h5"):
        print("mutation-campaign: the SPE1 run for the results seed failed; results are left out", file=sys.stderr)
        return []
    return [path + ".sres.h5"]


def eclipse_seeds(work):
    seeds = files_under("tests", (".data",))
    shared = os.path.join(ROOT, "..", "shared", "data", "decks")
    if os.path.isdir(shared):
        for base, _, names in os.walk(shared):
            seeds += [os.path.join(base, n) for n in sorted(names) if n.upper().endswith(".DATA")]
    corpus = os.path.join(work, "corpus")
    os.makedirs(corpus, exist_ok=True)
    names = subprocess.run([sys.executable, os.path.join(ROOT, "scripts/peer-corpus.py"), "list"],
                           capture_output=True, text=True).stdout.split()
    for name in names:
        subprocess.run([sys.executable, os.path.join(ROOT, "scripts/peer-corpus.py"), "write", name, corpus],
                       capture_output=True)
    seeds += [os.path.join(corpus, n) for n in sorted(os.listdir(corpus)) if n.upper().endswith(".DATA")]
    return seeds


def kinds(binary_dir, work):
    b = lambda name: os.path.join(binary_dir, name)  # noqa: E731
    native = [p for p in files_under("examples", (".dat",))]
    return [
        Kind("native deck", native, "case.dat", lambda f, d: [b("zansim"), f, "--check"], "deck_reader_fuzz",
             companions=(".inc",)),
        Kind("native deck, short run", native, "case.dat",
             lambda f, d: [b("zansim"), f, "--tend", "2", "--out", os.path.join(d, "run")], "deck_reader_fuzz",
             companions=(".inc",)),
        Kind("ECLIPSE deck", eclipse_seeds(work), "CASE.DATA",
             lambda f, d: [b("zanimport"), f, "-o", os.path.join(d, "case.dat"), "--no-zanl"],
             "eclipse_deck_fuzz", refusal_codes=(2,)),
        Kind("CMG STARS deck", [f for f in files_under("tests/translate", (".dat",)) if "cmg_stars_" in f], "case.dat",
             lambda f, d: [b("zanimport"), f, "-o", os.path.join(d, "native.dat"), "--no-zanl"],
             "cmg_deck_fuzz", prefix=b"\0"),
        Kind("ZANL study", files_under("examples", (".zanl",)) + files_under("tests", (".zanl",)), "study.zanl",
             lambda f, d: [b("zanl"), "check", f], "zanl_reader_fuzz", refusal_codes=(1, 2)),
        Kind("results file", results_seed(binary_dir, work), "case.sres.h5", lambda f, d: [b("zanview"), "info", f],
             "sres_reader_fuzz", prefix=b"\0", binary=True),
        Kind("observed history", observed_seed(work), "obs.csv",
             lambda f, d: [b("zanmatch"), os.path.join(d, "s.hmc"), "--check"], "observed_history_fuzz",
             setup=observed_setup),
    ]


# ---- one input -------------------------------------------------------------------------------------

def first_line(text):
    for line in text.splitlines():
        if line.strip():
            return line.strip()
    return ""


def classify(kind, path, proc, timed_out):
    if timed_out:
        return "timeout", ""
    text = proc.stderr.decode("utf-8", "replace")
    if SANITIZER.search(text):
        return "sanitizer", first_line(text)
    if proc.returncode < 0:
        return "crash", "signal %d" % -proc.returncode
    if proc.returncode == 0:
        return "accepted", ""
    line = first_line(text) or first_line(proc.stdout.decode("utf-8", "replace"))
    if proc.returncode not in kind.refusal_codes:
        return "exit %d" % proc.returncode, line
    if LOCATED.search(line) or (kind.binary and path in line):
        return "located", line
    # A verdict on the whole file (empty, no schedule, not this format) names the file without a line.
    if os.path.basename(path) in line:
        return "file only", line
    return "unlocated", line


def run_one(kind, seed, data, timeout, sanitizer_bin, scratch):
    folder = tempfile.mkdtemp(dir=scratch)
    try:
        if kind.setup:
            kind.setup(folder)
        for name in os.listdir(os.path.dirname(seed)) if kind.companions else []:
            if name.lower().endswith(kind.companions):
                shutil.copy(os.path.join(os.path.dirname(seed), name), folder)
        path = os.path.join(folder, kind.file_name)
        with open(path, "wb") as f:
            f.write(data)
        results = []
        try:
            proc = subprocess.run(kind.command(path, folder), capture_output=True, timeout=timeout, cwd=folder,
                                  stdin=subprocess.DEVNULL)
            results.append(classify(kind, path, proc, False))
        except subprocess.TimeoutExpired:
            results.append(classify(kind, path, None, True))
        if sanitizer_bin and kind.target:
            target = os.path.join(sanitizer_bin, kind.target)
            unit = os.path.join(folder, "unit")
            with open(unit, "wb") as f:
                f.write(kind.prefix + data)
            env = dict(os.environ, ASAN_OPTIONS="abort_on_error=1:allocator_may_return_null=1",
                       UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1")
            try:
                proc = subprocess.run([target, "-rss_limit_mb=2048", unit], capture_output=True, timeout=timeout * 3,
                                      cwd=folder, env=env, stdin=subprocess.DEVNULL)
                text = proc.stderr.decode("utf-8", "replace")
                if SANITIZER.search(text):
                    results.append(("sanitizer", first_line(SANITIZER.split(text, 1)[0][-200:] + text[-400:])))
                elif proc.returncode < 0:
                    results.append(("crash", "sanitizer build: signal %d" % -proc.returncode))
                elif proc.returncode != 0:
                    results.append(("fuzz finding", first_line(text)))
                else:
                    results.append(("sanitizer clean", ""))
            except subprocess.TimeoutExpired:
                results.append(("timeout", "sanitizer build"))
        return results
    finally:
        shutil.rmtree(folder, ignore_errors=True)


def mutate(seed_bytes, binary, rng):
    mutators = BINARY_MUTATORS if binary else TEXT_MUTATORS
    data = seed_bytes
    for _ in range(rng.choice([1, 1, 2])):
        data = rng.choice(mutators)(data, rng)
    return data


def main():
    p = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    p.add_argument("--count", type=int, default=500, help="mutants per kind (default 500)")
    p.add_argument("--seed", type=int, default=1, help="random seed (default 1)")
    p.add_argument("--timeout", type=float, default=20.0, help="seconds per program run (default 20)")
    p.add_argument("--jobs", type=int, default=4, help="runs at once (default 4)")
    p.add_argument("--kinds", default="", help="comma-separated kind names (default: all)")
    p.add_argument("--bin", default=os.path.join(ROOT, "build", "bin"), help="the suite's programs")
    p.add_argument("--sanitizer-bin", default="", help="folder of the libFuzzer targets (build-fuzz/fuzz)")
    p.add_argument("--findings", default="", help="folder for the inputs of findings")
    args = p.parse_args()
    # The programs run in each mutant's own folder.
    args.bin = os.path.abspath(args.bin)
    args.sanitizer_bin = os.path.abspath(args.sanitizer_bin) if args.sanitizer_bin else ""
    for program in ("zansim", "zanimport", "zanl", "zanview", "zanmatch"):
        if not os.access(os.path.join(args.bin, program), os.X_OK):
            p.error("%s not found in %s (build first: bash scripts/build.sh)" % (program, args.bin))
    work = tempfile.mkdtemp(prefix="zan-mutation-")
    findings = args.findings or os.path.join(work, "findings")
    os.makedirs(findings, exist_ok=True)
    rng = random.Random(args.seed)
    wanted = [k.strip() for k in args.kinds.split(",") if k.strip()]
    status = 0
    print("| kind | inputs | accepted | located refusals | refusals naming the file only | unlocated refusals "
          "| crashes | sanitizer reports | timeouts | other exits |" + (" sanitizer-clean runs |" if args.sanitizer_bin
                                                                        else ""))
    print("|---|---|---|---|---|---|---|---|---|---|" + ("---|" if args.sanitizer_bin else ""))
    try:
        for kind in kinds(args.bin, work):
            if wanted and kind.name not in wanted:
                continue
            if not kind.seeds:
                continue
            seeds = [(s, open(s, "rb").read()) for s in kind.seeds]
            count = args.count // 5 if "short run" in kind.name else args.count
            mutants = []
            for _ in range(count):
                seed, data = rng.choice(seeds)
                mutants.append((seed, mutate(data, kind.binary, rng)))
            tally, samples = {}, {}
            with concurrent.futures.ThreadPoolExecutor(max_workers=args.jobs) as pool:
                futures = {pool.submit(run_one, kind, seed, m, args.timeout, args.sanitizer_bin, work): i
                           for i, (seed, m) in enumerate(mutants)}
                for future in concurrent.futures.as_completed(futures):
                    for verdict, line in future.result():
                        tally[verdict] = tally.get(verdict, 0) + 1
                        if verdict in ("unlocated", "file only", "crash", "sanitizer", "timeout", "fuzz finding"):
                            n = futures[future]
                            name = "%s-%s-%d" % (kind.name.replace(" ", "_").replace(",", ""), verdict.replace(
                                " ", "_"), n)
                            with open(os.path.join(findings, name), "wb") as f:
                                f.write(mutants[n][1])
                            samples.setdefault(verdict, []).append((name, line[:200]))
            other = sum(v for k, v in tally.items() if k.startswith("exit "))
            print("| %s | %d | %d | %d | %d | %d | %d | %d | %d | %d |%s" % (
                kind.name, count, tally.get("accepted", 0), tally.get("located", 0), tally.get("file only", 0),
                tally.get("unlocated", 0),
                tally.get("crash", 0), tally.get("sanitizer", 0), tally.get("timeout", 0), other,
                (" %d |" % tally.get("sanitizer clean", 0)) if args.sanitizer_bin else ""))
            sys.stdout.flush()
            for verdict, items in sorted(samples.items()):
                if verdict != "file only":
                    status = 1
                for name, line in items[:5]:
                    print("    %s: %s: %s" % (verdict, name, line), file=sys.stderr)
            for k in sorted(k for k in tally if k.startswith("exit ")):
                print("    %s: %d inputs" % (k, tally[k]), file=sys.stderr)
    finally:
        print("findings (inputs): %s" % findings, file=sys.stderr)
        for entry in os.listdir(work):
            if os.path.join(work, entry) != findings:
                shutil.rmtree(os.path.join(work, entry), ignore_errors=True)
    return status


if __name__ == "__main__":
    sys.exit(main())
