#!/usr/bin/env python3
"""Prints the engine's measures beside the peer's or a limit's, with ratios
and goals.

Reads what run_peer.sh writes into one folder, round by round (N = 1, 2,
...):
- image.N.load.json, image.N.refresh.json, peer.N.open.json,
  peer.N.conflicts.json, stream.N.json, job.N.json, api.N.json: Google
  Benchmark results, each the medians of a few repetitions in one process;
- first.N.txt: first calls of fresh processes, lines "NAME SECONDS BYTES"
  (the CPU time and the growth of the peak resident memory of one call;
  "data_file_bytes" and "bytes" give the sizes of the engine's and the
  peer's input; "enable" and "allcaps" are zemaexc's calls through the real
  libzemaexc.so, loaded before the clock, "engine_enable" the same calls
  with the engine linked into the benchmark program);
- commands.N.txt: whole processes, lines "LABEL MILLISECONDS PEAK_KB".
Each row gives the project's figure, the peer's or limit's figure of the
same rounds, the ratio and the goal: a ratio is taken within each round and
the table gives the median over the rounds, of the ratios as of the
values. Times of the data-file engine and of the peer are compared per byte
of their input, since the scaled data file and the largest printer
descriptions differ in size by a few per cent. Rows that time something
else than a user meets (a call repeated in one process, a cache inside its
window) say so and keep their goals.
"""
import json
import os
import statistics
import sys

med = statistics.median


def medians(*paths):
    """name -> benchmark entry of the median aggregate, from every file given."""
    out = {}
    for path in paths:
        with open(path) as f:
            data = json.load(f)
        for b in data.get("benchmarks", []):
            if b.get("aggregate_name") == "median":
                out[b["run_name"]] = b
    return out


def seconds(entry):
    """CPU time of one iteration: the program runs pinned to one core, and on
    a shared machine the wall time also counts other programs' turns."""
    unit = {"ns": 1e-9, "us": 1e-6, "ms": 1e-3, "s": 1.0}[entry.get("time_unit", "ns")]
    return entry["cpu_time"] * unit


def lines(path):
    """LABEL -> list of (first figure, second figure) of a text file."""
    out = {}
    with open(path) as f:
        for line in f:
            parts = line.split()
            if len(parts) == 3:
                out.setdefault(parts[0], []).append((float(parts[1]), float(parts[2])))
    return out


def first_calls(path):
    """The first calls of one round: medians of the engine's, and per byte
    the median over the peer's files (each file its own first open)."""
    f = lines(path)
    zpd_bytes = f["data_file_bytes"][0][0]
    ppd_bytes = [b for b, _ in f["bytes"]]
    opens = list(zip(f["open"], ppd_bytes))  # each child prints its time, then its file's size
    ppd_s_per_byte = med(t / b for (t, _), b in opens)
    ppd_mem_per_byte = med(m / b for (_, m), b in opens)
    compile_s = med(t for t, _ in f["compile"])
    return {
        "first_compile_s": compile_s,
        "first_compile_ratio": (compile_s / zpd_bytes) / ppd_s_per_byte,
        "first_bcs_s": med(t for t, _ in f["bcs"]),
        "first_bcs_ratio": (med(t for t, _ in f["bcs"]) / zpd_bytes) / ppd_s_per_byte,
        "first_ppd_ms_per_zpd": ppd_s_per_byte * zpd_bytes * 1e3,
        "compile_mem_per_byte": med(m for _, m in f["compile"]) / zpd_bytes,
        "ppd_mem_per_byte": ppd_mem_per_byte,
        "mem_ratio": (med(m for _, m in f["compile"]) / zpd_bytes) / ppd_mem_per_byte,
        "first_enable_s": med(t for t, _ in f["enable"]),
        "first_allcaps_s": med(t for t, _ in f["allcaps"]),
        "first_engine_enable_s": med(t for t, _ in f["engine_enable"]),
    }


def commands(path):
    """Whole processes of one round: median CPU milliseconds per label and
    the ratios to `zema --help` of the same round."""
    c = {label: med(ms for ms, _ in runs) for label, runs in lines(path).items()}
    for label in ("setup", "print_first", "print", "sheet", "sheet_png"):
        c[label + "_ratio"] = c[label] / c["help"]
    return c


def round_measures(folder, n):
    """Every measure of round n, with its ratios to the peer's or limit's
    figures of the same round."""
    part = lambda name: os.path.join(folder, f"{name}.{n}")
    image = medians(part("image") + ".load.json", part("image") + ".refresh.json")
    peer = medians(part("peer") + ".open.json", part("peer") + ".conflicts.json")
    opens = [e for name, e in peer.items() if name.startswith("PpdOpenMarkDefaults/")]
    conflicts = [e for name, e in peer.items() if name.startswith("PpdConflicts/")]
    if not opens or not conflicts:
        sys.exit("peer_table: the peer's results are missing")
    ppd_s_per_byte = med(seconds(e) / e["bytes"] for e in opens)
    ppd_s_per_constraint = med(seconds(e) / e["constraints"] for e in conflicts if e["constraints"])
    # The constraints the peer tests: each mirrored pair of the description
    # once (the peer drops the second of a pair), as the refresh evaluates
    # each judge that exists once.
    ppd_s_per_tested = med(seconds(e) / e["constraints_tested"] for e in conflicts if e.get("constraints_tested"))
    compile_ = image["ColdCompile/Scaled600K"]
    zpd_bytes = compile_["data_file_bytes"]
    refresh = image["AvailabilityRefresh/Scaled600K"]
    per_byte = lambda s: (s / zpd_bytes) / ppd_s_per_byte
    stream = medians(part("stream") + ".json")
    into_file = stream["BM_StreamIntoFileThroughPort"]["bytes_per_second"]
    job = medians(part("job") + ".json")
    api = medians(part("api") + ".json")
    m = {
        "ppd_s_per_byte": ppd_s_per_byte,
        "ppd_bytes": med(e["bytes"] for e in opens),
        "ppd_files": len(opens),
        "ppd_s_per_constraint": ppd_s_per_constraint,
        "ppd_s_per_tested": ppd_s_per_tested,
        "zpd_bytes": zpd_bytes,
        "ppd_ms_per_zpd": ppd_s_per_byte * zpd_bytes * 1e3,
        "compile_s": seconds(compile_),
        "compile_ratio": per_byte(seconds(compile_)),
        "compile_write_s": seconds(image["ColdCompileAndWrite/Scaled600K"]),
        "compile_write_ratio": per_byte(seconds(image["ColdCompileAndWrite/Scaled600K"])),
        "bcs_s": seconds(image["BcsFileLoad/Scaled600K"]),
        "bcs_ratio": per_byte(seconds(image["BcsFileLoad/Scaled600K"])),
        "hit_us": seconds(image["ProcessCacheHit/Scaled600K"]) * 1e6,
        "hit_after_us": seconds(image["ProcessCacheHitAfterWindow/Scaled600K"]) * 1e6,
        "hot_us": seconds(image["HotContext/Scaled600K"]) * 1e6,
        "hot_after_us": seconds(image["HotContextAfterWindow/Scaled600K"]) * 1e6,
        "s_per_judge": 1.0 / refresh["judges"],
        "refresh_ratio": (1.0 / refresh["judges"]) / ppd_s_per_constraint,
        "s_per_real_judge": 1.0 / refresh["real_judges"],
        "real_refresh_ratio": (1.0 / refresh["real_judges"]) / ppd_s_per_tested,
        "judges_counted": refresh["judges_per_refresh"],
        "judges_real": refresh["real_judges_per_refresh"],
        "into_file": into_file,
        "write_in_place": stream["BM_WriteIntoFileInPlace"]["bytes_per_second"],
        "stream_ratio": into_file / stream["BM_WriteIntoFileInPlace"]["bytes_per_second"],
        "memcpy_ratio": into_file / stream["BM_MemcpyIntoFile"]["bytes_per_second"],
        # The best an output library taking 4 KB pieces can do with the peer's
        # file: the pieces copied into a buffer, then write(2).
        "pieces_floor": stream["BM_PiecesCopiedIntoFileInPlace"]["bytes_per_second"],
        "pieces_floor_ratio": stream["BM_PiecesCopiedIntoFileInPlace"]["bytes_per_second"]
        / stream["BM_WriteIntoFileInPlace"]["bytes_per_second"],
        # A job of several 10,000-path pages, counted per page; the one-page
        # job, which also pays the job's set-up and settings load, beside it.
        "pages": next(e for name, e in job.items() if name.startswith("BM_JobOfManyPathPages/10000/"))["pages/s"],
        "one_page": job["BM_JobOfManyPaths/10000"]["pages/s"],
        # zemaexc's calls through the real libzemaexc.so and its exports.
        "enable_us": seconds(api["BM_LibraryEnableInitDisable"]) * 1e6,
        "allcaps_ms": seconds(api["BM_LibraryCollectAllCaps"]) * 1e3,
    }
    m.update(first_calls(part("first") + ".txt"))
    m.update(commands(part("commands") + ".txt"))
    return m


def main(folder):
    rounds = []
    n = 1
    while os.path.exists(os.path.join(folder, f"image.{n}.load.json")):
        rounds.append(round_measures(folder, n))
        n += 1
    if not rounds:
        sys.exit("peer_table: no rounds of the data-file and peer benchmarks")
    m = {key: med(r[key] for r in rounds) for key in rounds[0]}
    help_ms = f"{m['help']:.1f} ms --help"
    # name, figure, peer or limit, ratio, goal, verdict (None: shown only)
    rows = [
        ("compile, first in a fresh process", f"{m['first_compile_s'] * 1e3:.2f} ms",
         f"{m['first_ppd_ms_per_zpd']:.2f} ms first open", f"{m['first_compile_ratio']:.2f} x", "<= 0.5 x",
         m["first_compile_ratio"] <= 0.5),
        ("compile, repeated", f"{m['compile_s'] * 1e3:.2f} ms", f"{m['ppd_ms_per_zpd']:.2f} ms open",
         f"{m['compile_ratio']:.2f} x", "<= 0.5 x", m["compile_ratio"] <= 0.5),
        ("compile + BcsFile write, repeated", f"{m['compile_write_s'] * 1e3:.2f} ms",
         f"{m['ppd_ms_per_zpd']:.2f} ms open", f"{m['compile_write_ratio']:.2f} x", "<= 0.4 x",
         m["compile_write_ratio"] <= 0.4),
        ("BcsFile load, first in a fresh process", f"{m['first_bcs_s'] * 1e6:.0f} us",
         f"{m['first_ppd_ms_per_zpd']:.2f} ms first open", f"{m['first_bcs_ratio']:.4f} x", "<= 0.02 x",
         m["first_bcs_ratio"] <= 0.02),
        ("BcsFile load, repeated", f"{m['bcs_s'] * 1e6:.0f} us", f"{m['ppd_ms_per_zpd']:.2f} ms open",
         f"{m['bcs_ratio']:.4f} x", "<= 0.02 x", m["bcs_ratio"] <= 0.02),
        ("process-cache hit after the 500 ms window", f"{m['hit_after_us']:.2f} us", "-", "", "<= 2 us",
         m["hit_after_us"] <= 2.0),
        ("process-cache hit inside the cache window", f"{m['hit_us']:.2f} us", "-", "", "<= 1 us",
         m["hit_us"] <= 1.0),
        ("capability context after the window", f"{m['hot_after_us']:.2f} us", "-", "", "<= 25 us",
         m["hot_after_us"] <= 25.0),
        ("capability context inside the cache window", f"{m['hot_us']:.2f} us", "-", "", "<= 5 us",
         m["hot_us"] <= 5.0),
        (f"availability refresh per judge that exists ({m['judges_real']:.0f})",
         f"{m['s_per_real_judge'] * 1e9:.1f} ns", f"{m['ppd_s_per_tested'] * 1e9:.1f} ns/constraint tested",
         f"{m['real_refresh_ratio']:.2f} x", "<= 0.4 x", m["real_refresh_ratio"] <= 0.4),
        (f"availability refresh per judge counted ({m['judges_counted']:.0f})",
         f"{m['s_per_judge'] * 1e9:.1f} ns", f"{m['ppd_s_per_constraint'] * 1e9:.1f} ns/constraint",
         f"{m['refresh_ratio']:.2f} x", "<= 0.5 x", m["refresh_ratio"] <= 0.5),
        ("stream into a file, output stand-in", f"{m['into_file'] / 1e9:.2f} GB/s",
         f"{m['write_in_place'] / 1e9:.2f} GB/s write(2)", f"{m['stream_ratio']:.2f} x", ">= 0.9 x",
         m["stream_ratio"] >= 0.9),
        ("  the same against memcpy into an emptied file", f"{m['into_file'] / 1e9:.2f} GB/s", "",
         f"{m['memcpy_ratio']:.2f} x", ">= 0.5 x", m["memcpy_ratio"] >= 0.5),
        ("  4 KB pieces copied, then write(2): an output library's best", f"{m['pieces_floor'] / 1e9:.2f} GB/s",
         f"{m['write_in_place'] / 1e9:.2f} GB/s write(2)", f"{m['pieces_floor_ratio']:.2f} x", "(shown only)", None),
        ("page of 10,000 paths, in-process job", f"{m['pages']:.0f} pages/s", "", "", ">= 1,000 pages/s",
         m["pages"] >= 1000),
        ("  the same, one-page jobs", f"{m['one_page']:.0f} pages/s", "", "", "(shown only)", None),
        ("zema print, the first after zema setup", f"{m['print_first']:.1f} ms", help_ms,
         f"{m['print_first_ratio']:.2f} x", "<= 2 x --help", m["print_first_ratio"] <= 2.0),
        ("zema print, repeated", f"{m['print']:.1f} ms", help_ms, f"{m['print_ratio']:.2f} x", "<= 8 ms",
         m["print"] <= 8.0),
        ("zema setup", f"{m['setup']:.1f} ms", help_ms, f"{m['setup_ratio']:.2f} x", "<= 6 x --help",
         m["setup_ratio"] <= 6.0),
        ("zema sheet (document sheet, one change, OK)", f"{m['sheet']:.1f} ms", help_ms,
         f"{m['sheet_ratio']:.2f} x", "<= 3 x --help", m["sheet_ratio"] <= 3.0),
        ("zema sheet --png", f"{m['sheet_png']:.1f} ms", help_ms, f"{m['sheet_png_ratio']:.2f} x",
         "<= 5 x --help", m["sheet_png_ratio"] <= 5.0),
        ("  /bin/true", f"{m['true']:.1f} ms", "", "", "(shown only)", None),
        # zemaexc's rows: the calls through libzemaexc.so's exports, the
        # library loaded by name (its load and DllMain not timed).
        ("zemaexc Enable+Init+Disable via libzemaexc.so, warm", f"{m['enable_us']:.0f} us", "-", "",
         "<= 50 us", m["enable_us"] <= 50.0),
        ("zemaexc Enable+Init+Disable via libzemaexc.so, first (load untimed)",
         f"{m['first_enable_s'] * 1e3:.2f} ms", "-", "", "<= 1 ms", m["first_enable_s"] <= 1e-3),
        ("  the same, engine linked into the benchmark program", f"{m['first_engine_enable_s'] * 1e3:.2f} ms",
         f"{m['first_enable_s'] * 1e3:.2f} ms via the library",
         f"{m['first_engine_enable_s'] / m['first_enable_s']:.2f} x", "(shown only)", None),
        ("zemaexc all-capabilities record via libzemaexc.so, warm", f"{m['allcaps_ms']:.2f} ms", "", "",
         "(shown only)", None),
        ("zemaexc all-capabilities record via libzemaexc.so, first", f"{m['first_allcaps_s'] * 1e3:.2f} ms",
         f"{m['allcaps_ms']:.2f} ms warm", f"{m['first_allcaps_s'] * 1e3 / m['allcaps_ms']:.2f} x", "(shown only)",
         None),
        ("compile memory per source byte", f"{m['compile_mem_per_byte']:.2f} B/B",
         f"{m['ppd_mem_per_byte']:.2f} B/B first open", f"{m['mem_ratio']:.2f} x", "<= 1 x",
         m["mem_ratio"] <= 1.0),
    ]
    print(f"peer: {m['ppd_files']:.0f} printer descriptions, median {m['ppd_bytes'] / 1024:.0f} KB, "
          f"{m['ppd_s_per_byte'] * 1e6 * 1024:.1f} us per KB to open (repeated); "
          f"{m['ppd_s_per_constraint'] * 1e9:.1f} ns per constraint declared, "
          f"{m['ppd_s_per_tested'] * 1e9:.1f} ns per constraint tested; data file {m['zpd_bytes'] / 1024:.0f} KB; "
          f"{len(rounds)} rounds; load {os.getloadavg()[0]:.1f}")
    head = ("measure", "figure", "peer or limit", "ratio", "goal")
    w = [max(len(r[i]) for r in rows + [head]) for i in range(5)]
    print(f"{head[0]:<{w[0]}}  {head[1]:>{w[1]}}  {head[2]:<{w[2]}}  {head[3]:<{w[3]}}  {head[4]:<{w[4]}}")
    for name, value, peer, ratio, goal, ok in rows:
        verdict = "" if ok is None else "holds" if ok else "MISSED"
        print(f"{name:<{w[0]}}  {value:>{w[1]}}  {peer:<{w[2]}}  {ratio:<{w[3]}}  {goal:<{w[4]}}  {verdict}")
    return 0 if all(r[5] is not False for r in rows) else 1


if __name__ == "__main__":
    sys.exit(main(sys.argv[1]))
