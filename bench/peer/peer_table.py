#!/usr/bin/env python3
"""Prints the engine's measures beside the peer's, with ratios and goals.

Reads the JSON files run_peer.sh writes into one folder and prints one line
per measure: what it is, the value, the ratio where the goal is one, the
goal and whether it holds. Every measure comes in rounds (image.N.*.json
beside peer.N.*.json, stream.N.json, job.N.json, each holding the medians of
a few repetitions, and print.txt with one CPU time per print): a ratio is
taken within each round and the table gives the median over the rounds, of
the ratios as of the values. Times of the data-file engine and of the peer
are compared per byte of their input, since the scaled data file and the
largest printer descriptions differ in size by a few per cent.
"""
import json
import os
import statistics
import sys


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


def round_measures(image, peer):
    """The data-file measures of one round, with their ratios to the peer's
    figures of the same round."""
    opens = [e for n, e in peer.items() if n.startswith("PpdOpenMarkDefaults/")]
    conflicts = [e for n, e in peer.items() if n.startswith("PpdConflicts/")]
    if not opens or not conflicts:
        sys.exit("peer_table: the peer's results are missing")
    ppd_s_per_byte = statistics.median(seconds(e) / e["bytes"] for e in opens)
    ppd_s_per_constraint = statistics.median(seconds(e) / e["constraints"] for e in conflicts if e["constraints"])
    compile_ = image["ColdCompile/Scaled600K"]
    zpd_bytes = compile_["data_file_bytes"]
    bcs = image["BcsFileLoad/Scaled600K"]
    s_per_judge = 1.0 / image["AvailabilityRefresh/Scaled600K"]["judges"]
    return {
        "ppd_s_per_byte": ppd_s_per_byte,
        "ppd_bytes": statistics.median(e["bytes"] for e in opens),
        "ppd_files": len(opens),
        "ppd_s_per_constraint": ppd_s_per_constraint,
        "zpd_bytes": zpd_bytes,
        "compile_s": seconds(compile_),
        "compile_ratio": (seconds(compile_) / zpd_bytes) / ppd_s_per_byte,
        "bcs_s": seconds(bcs),
        "bcs_ratio": (seconds(bcs) / zpd_bytes) / ppd_s_per_byte,
        "s_per_judge": s_per_judge,
        "refresh_ratio": s_per_judge / ppd_s_per_constraint,
        "hit_us": seconds(image["ProcessCacheHit/Scaled600K"]) * 1e6,
        "hot_us": seconds(image["HotContext/Scaled600K"]) * 1e6,
    }


def main(folder):
    rounds = []
    n = 1
    while os.path.exists(os.path.join(folder, f"image.{n}.load.json")):
        part = lambda name: os.path.join(folder, f"{name}.{n}")
        rounds.append(round_measures(medians(part("image") + ".load.json", part("image") + ".refresh.json"),
                                     medians(part("peer") + ".open.json", part("peer") + ".conflicts.json")))
        n += 1
    if not rounds:
        sys.exit("peer_table: no rounds of the data-file and peer benchmarks")
    m = {key: statistics.median(r[key] for r in rounds) for key in rounds[0]}
    streams = [medians(os.path.join(folder, f"stream.{i}.json")) for i in range(1, n)]
    jobs = [medians(os.path.join(folder, f"job.{i}.json")) for i in range(1, n)]
    with open(os.path.join(folder, "print.txt")) as f:
        print_ms = statistics.median(float(line) for line in f if line.strip())

    into_file = statistics.median(s["BM_StreamIntoFileThroughPort"]["bytes_per_second"] for s in streams)
    stream_ratio = statistics.median(
        s["BM_StreamIntoFileThroughPort"]["bytes_per_second"] / s["BM_MemcpyIntoFile"]["bytes_per_second"]
        for s in streams)
    # A job of several 10,000-path pages, counted per page; the one-page job,
    # which also pays the job's set-up and settings load, is shown beside it.
    pages = statistics.median(
        next(e for name, e in j.items() if name.startswith("BM_JobOfManyPathPages/10000/"))["pages/s"] for j in jobs)
    one_page = statistics.median(j["BM_JobOfManyPaths/10000"]["pages/s"] for j in jobs)

    rows = [
        ("process-cache hit", f"{m['hit_us']:.2f} us", "", "<= 1 us", m["hit_us"] <= 1.0),
        ("hot context from the cache", f"{m['hot_us']:.2f} us", "", "<= 5 us", m["hot_us"] <= 5.0),
        ("BcsFile load, scaled data file", f"{m['bcs_s'] * 1e6:.0f} us", f"{m['bcs_ratio']:.4f} x ppdOpen",
         "<= 0.02 x", m["bcs_ratio"] <= 0.02),
        ("full availability refresh", f"{m['s_per_judge'] * 1e9:.1f} ns/judge",
         f"{m['refresh_ratio']:.2f} x ppdConflicts", "<= 0.5 x", m["refresh_ratio"] <= 0.5),
        ("cold compile, scaled data file", f"{m['compile_s'] * 1e3:.2f} ms",
         f"{m['compile_ratio']:.2f} x ppdOpen+MarkDefaults", "<= 0.5 x", m["compile_ratio"] <= 0.5),
        ("stream into a file, output library", f"{into_file / 1e9:.2f} GB/s", f"{stream_ratio:.2f} x memcpy to file",
         ">= 0.5 x", stream_ratio >= 0.5),
        ("page of 10,000 paths, in-process job", f"{pages:.0f} pages/s", "", ">= 1,000 pages/s", pages >= 1000),
        ("  the same, one-page jobs", f"{one_page:.0f} pages/s", "", "(shown only)", None),
        ("zema print of the demo page", f"{print_ms:.1f} ms", "", "<= 8 ms", print_ms <= 8.0),
    ]
    print(f"peer: {m['ppd_files']:.0f} printer descriptions, median {m['ppd_bytes'] / 1024:.0f} KB, "
          f"{m['ppd_s_per_byte'] * 1e6 * 1024:.1f} us per KB to open; "
          f"{m['ppd_s_per_constraint'] * 1e9:.1f} ns per constraint; data file {m['zpd_bytes'] / 1024:.0f} KB; "
          f"{len(rounds)} rounds")
    w = [max(len(r[i]) for r in rows) for i in range(4)]
    for name, value, ratio, goal, ok in rows:
        verdict = "" if ok is None else "holds" if ok else "MISSED"
        print(f"{name:<{w[0]}}  {value:>{w[1]}}  {ratio:<{w[2]}}  goal {goal:<{w[3]}}  {verdict}")
    return 0 if all(r[4] is not False for r in rows) else 1


if __name__ == "__main__":
    sys.exit(main(sys.argv[1]))
