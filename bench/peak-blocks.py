#!/usr/bin/env python3
"""The large heap blocks a program holds at its peak resident memory, by the code that made them.

    bench/peak-blocks.py [--min-kib 1024] [--top 40] [--log FILE] -- PROGRAM [ARGS...]

Builds a small library that the program preloads (with the C compiler `cc`): it follows every live
heap block of at least --min-kib KiB with the callers that allocated it, samples the resident memory
(VmRSS) every 10 ms, and at each new largest sample keeps a copy of the live blocks with the bytes of
each that are resident (mincore). When the program ends, this script prints the blocks of the largest
sample grouped by their two innermost callers outside the allocator and the containers, with the
file and line of each (addr2line), the largest resident first: what `zansim --profile`'s memory
table leaves "not accounted for" at the peak, set-up temporaries included. The program's output goes
to --log (default: discarded). Blocks made before the library starts, blocks under the limit and
pages of the program itself are not listed; the sample's resident total is printed beside the sum.
"""
import argparse
import collections
import os
import re
import subprocess
import sys
import tempfile

PROBE = r"""
#define _GNU_SOURCE
#include <dlfcn.h>
#include <execinfo.h>
#include <malloc.h>
#include <pthread.h>
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/mman.h>
#include <time.h>
#include <unistd.h>

extern void* __libc_malloc(size_t);
extern void __libc_free(void*);
extern void* __libc_calloc(size_t, size_t);
extern void* __libc_realloc(void*, size_t);
extern void* __libc_memalign(size_t, size_t);

#define CAP 65536
#define SNAP 8192
#define FRAMES 10
typedef struct { void* p; size_t n; void* fr[FRAMES]; int nf; } Blk;
static Blk tab[CAP], snap[SNAP];
static long snapres[SNAP], snapRss, lost;
static int nsnap;
static double snapT;
static size_t minBytes = (size_t)1 << 20;
static pthread_mutex_t mu = PTHREAD_MUTEX_INITIALIZER;
static __thread int inside;
static int ready;
static struct timespec t0;
#define GONE ((void*)1)

static void add(void* p, size_t n) {
    if (!p || n < minBytes || !ready || inside) return;
    inside = 1;
    Blk b; b.p = p; b.n = n; b.nf = backtrace(b.fr, FRAMES);
    pthread_mutex_lock(&mu);
    size_t h = ((uintptr_t)p >> 12) % CAP; int i;
    for (i = 0; i < CAP; ++i, h = (h + 1) % CAP)
        if (tab[h].p == NULL || tab[h].p == GONE) { tab[h] = b; break; }
    if (i == CAP) ++lost;
    pthread_mutex_unlock(&mu);
    inside = 0;
}
static void del(void* p) {
    if (!p || !ready || inside || malloc_usable_size(p) < minBytes) return;
    pthread_mutex_lock(&mu);
    size_t h = ((uintptr_t)p >> 12) % CAP;
    for (int i = 0; i < CAP; ++i, h = (h + 1) % CAP) {
        if (tab[h].p == NULL) break;
        if (tab[h].p == p) { tab[h].p = GONE; break; }
    }
    pthread_mutex_unlock(&mu);
}
void* malloc(size_t n) { void* p = __libc_malloc(n); add(p, n); return p; }
void free(void* p) { del(p); __libc_free(p); }
void* calloc(size_t a, size_t b) { void* p = __libc_calloc(a, b); add(p, a * b); return p; }
void* realloc(void* q, size_t n) { del(q); void* p = __libc_realloc(q, n); add(p, n); return p; }
void* memalign(size_t a, size_t n) { void* p = __libc_memalign(a, n); add(p, n); return p; }
void* aligned_alloc(size_t a, size_t n) { void* p = __libc_memalign(a, n); add(p, n); return p; }
int posix_memalign(void** r, size_t a, size_t n) {
    void* p = __libc_memalign(a, n); if (!p) return 12; *r = p; add(p, n); return 0;
}
static long rssKb(void) {
    FILE* f = fopen("/proc/self/status", "r"); if (!f) return -1;
    char line[256]; long v = -1;
    while (fgets(line, sizeof line, f)) if (strncmp(line, "VmRSS:", 6) == 0) { v = atol(line + 6); break; }
    fclose(f); return v;
}
static long resident(void* p, size_t n) {
    static unsigned char vec[1 << 20];
    uintptr_t a = (uintptr_t)p & ~(uintptr_t)4095, e = ((uintptr_t)p + n + 4095) & ~(uintptr_t)4095;
    long r = 0;
    for (; a < e;) {
        size_t pages = (e - a) / 4096; if (pages > sizeof vec) pages = sizeof vec;
        if (mincore((void*)a, pages * 4096, vec) != 0) return -1;
        for (size_t i = 0; i < pages; ++i) r += vec[i] & 1;
        a += pages * 4096;
    }
    return r * 4096;
}
static void* sampler(void* arg) {
    (void)arg; inside = 1; long best = 0;
    for (;;) {
        long rss = rssKb();
        if (rss > best + 4096) {
            best = rss;
            pthread_mutex_lock(&mu);
            struct timespec t; clock_gettime(CLOCK_MONOTONIC, &t);
            nsnap = 0;
            for (int i = 0; i < CAP && nsnap < SNAP; ++i)
                if (tab[i].p && tab[i].p != GONE) { snap[nsnap] = tab[i]; snapres[nsnap] = resident(tab[i].p, tab[i].n); ++nsnap; }
            snapRss = rss; snapT = (t.tv_sec - t0.tv_sec) + 1e-9 * (t.tv_nsec - t0.tv_nsec);
            pthread_mutex_unlock(&mu);
        }
        usleep(10000);
    }
    return NULL;
}
__attribute__((constructor)) static void start(void) {
    void* fr[2]; backtrace(fr, 2);  /* loads the unwinder before blocks are followed */
    const char* kib = getenv("PEAK_BLOCKS_MIN_KIB");
    if (kib && atol(kib) > 0) minBytes = (size_t)atol(kib) * 1024;
    clock_gettime(CLOCK_MONOTONIC, &t0);
    ready = 1;
    pthread_t th; if (pthread_create(&th, NULL, sampler, NULL) == 0) pthread_detach(th);
}
__attribute__((destructor)) static void stop(void) {
    const char* path = getenv("PEAK_BLOCKS_OUT");
    if (!path || snapRss == 0) return;
    inside = 1;
    pthread_mutex_lock(&mu);
    FILE* f = fopen(path, "w");
    if (!f) { pthread_mutex_unlock(&mu); return; }
    fprintf(f, "# t=%.2f rss_kb=%ld lost=%ld\n", snapT, snapRss, lost);
    for (int i = 0; i < nsnap; ++i) {
        fprintf(f, "%zu %ld", snap[i].n, snapres[i]);
        for (int k = 1; k < snap[i].nf; ++k) {
            Dl_info d;
            if (dladdr(snap[i].fr[k], &d) && d.dli_fname)
                fprintf(f, " %s@0x%lx", d.dli_fname, (unsigned long)((uintptr_t)snap[i].fr[k] - (uintptr_t)d.dli_fbase - 1));
        }
        fprintf(f, "\n");
    }
    fclose(f);
    pthread_mutex_unlock(&mu);
}
"""

# Frames of the allocator, the containers and the storage helpers: a block is named by the code
# that asked for it.
PLUMBING = re.compile(r"allocat|operator new|::_M_|reserve|resize|__new_|Storage|_S_|std::vector|"
                      r"[Tt]eamBuilt|OnFreshPages|std::__|__gnu_cxx")


def symbols(frames):
    """{(module, offset): (function, file:line)} by addr2line, one call per module."""
    by_module = collections.defaultdict(set)
    for module, offset in frames:
        by_module[module].add(offset)
    out = {}
    for module, offsets in by_module.items():
        offsets = sorted(offsets)
        try:
            lines = subprocess.run(["addr2line", "-f", "-C", "-e", module] + offsets, capture_output=True,
                                   text=True, check=False).stdout.splitlines()
        except OSError:
            lines = []
        for i, offset in enumerate(offsets):
            function = lines[2 * i] if 2 * i < len(lines) else "??"
            where = lines[2 * i + 1].rsplit("/", 1)[-1] if 2 * i + 1 < len(lines) else "??"
            out[(module, offset)] = (re.sub(r"\(.*", "", function), where)
    return out


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--min-kib", type=int, default=1024, help="smallest block followed (KiB)")
    parser.add_argument("--top", type=int, default=40, help="rows printed")
    parser.add_argument("--log", help="file for the program's output (default: discarded)")
    parser.add_argument("command", nargs=argparse.REMAINDER, help="-- PROGRAM [ARGS...]")
    args = parser.parse_args()
    command = args.command[1:] if args.command[:1] == ["--"] else args.command
    if not command:
        parser.error("no program given")
    if args.min_kib < 1:
        parser.error("--min-kib must be at least 1")
    with tempfile.TemporaryDirectory(prefix="peak_blocks_") as work:
        source = os.path.join(work, "probe.c")
        library = os.path.join(work, "probe.so")
        snapshot = os.path.join(work, "blocks.txt")
        with open(source, "w") as f:
            f.write(PROBE)
        built = subprocess.run(["cc", "-O2", "-shared", "-fPIC", "-o", library, source, "-lpthread", "-ldl"],
                               capture_output=True, text=True, check=False)
        if built.returncode != 0:
            sys.exit("peak-blocks: the probe library does not build:\n" + built.stderr)
        env = dict(os.environ, LD_PRELOAD=library, PEAK_BLOCKS_OUT=snapshot,
                   PEAK_BLOCKS_MIN_KIB=str(args.min_kib))
        with open(args.log or os.devnull, "w") as log:
            run = subprocess.run(command, stdout=log, stderr=subprocess.STDOUT, env=env, check=False)
        if not os.path.exists(snapshot):
            sys.exit(f"peak-blocks: no snapshot (exit code {run.returncode}; a program that ends by _exit "
                     "or a signal writes none)")
        with open(snapshot) as f:
            head = f.readline().split()
            rows = [line.split() for line in f if line.strip()]
    info = dict(word.split("=", 1) for word in head[1:])
    parsed = []
    for row in rows:
        frames = [tuple(w.rsplit("@", 1)) for w in row[2:] if "@" in w]
        parsed.append((int(row[0]), int(row[1]), frames))
    names = symbols({fr for _, _, frames in parsed for fr in frames})
    groups = collections.defaultdict(lambda: [0, 0, 0])
    for size, res, frames in parsed:
        named = [names[fr] for fr in frames if fr in names and names[fr][0] != "??"]
        own = [n for n in named if not PLUMBING.search(n[0])] or named
        key = " <- ".join(f"{fn[-60:]} ({where})" for fn, where in own[:2]) or "?"
        g = groups[key]
        g[0] += size
        g[1] += max(res, 0)
        g[2] += 1
    print(f"peak sample at {float(info['t']):.2f} s: {int(info['rss_kb']) / 1024:.1f} MiB resident; "
          f"program exit code {run.returncode}")
    if int(info.get("lost", "0")) > 0:
        print(f"warning: {info['lost']} blocks not followed (the probe's table was full)")
    print(f"{'MiB':>10} {'resident':>10} {'blocks':>6}  made by")
    total = [0, 0]
    for key, (size, res, count) in sorted(groups.items(), key=lambda kv: -kv[1][1])[:args.top]:
        print(f"{size / 2**20:10.1f} {res / 2**20:10.1f} {count:6d}  {key}")
    for size, res, _ in groups.values():
        total[0] += size
        total[1] += res
    print(f"{total[0] / 2**20:10.1f} {total[1] / 2**20:10.1f} {len(parsed):6d}  all blocks of at least "
          f"{args.min_kib} KiB ({len(groups)} callers)")
    return 0 if run.returncode == 0 else 1


if __name__ == "__main__":
    sys.exit(main())
