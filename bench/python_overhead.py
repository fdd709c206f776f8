#!/usr/bin/python3
"""Per-call cost of corvina.Matcher.process over the C++ call it makes, and
how searches on several Python threads scale.

    /usr/bin/python3 bench/python_overhead.py [--build build] [--calls 3000] [--rounds 5] [--threads 4]

The scene is a 32 x 32 template of a photograph (tests/data/astronaut.ppm,
320 x 320, 8-bit grey, Y8), searched in the photograph moved by (3, -2)
pixels, around a status 32 pixels wide: a window of 224 x 224 pixels.

Side by side in one run, in alternating rounds:
  C++     the build's process_reference program times `calls` calls of
          Matcher_Process on the same bytes in its own loop (after one
          call to warm up), so no process start is counted;
  Python  the same number of matcher.process calls, returning a list of
          corvina.Target, and with as_array=True a structured array.
Each figure is the median over the rounds; the overhead is Python's time
per call less C++'s. Both return the same targets, which the script checks.
The same is timed for a status whose window lies outside the frame, where
the library returns at once: what remains is the cost of the call alone.

Threads: each of N threads searches with a matcher of its own; the speed-up
is N threads' searches per second over one thread's, for this search and
for one with a 30 degree tolerance. The GIL is released during each search,
so the speed-up is bounded by the cores and by the share of each call spent
in Python.
"""

import argparse
import os
import re
import statistics
import subprocess
import sys
import tempfile
import threading
import time

# A status whose window lies wholly outside the frame: the call returns at
# once with no target, which leaves the cost of the call itself.
EMPTY_STATUS = (-10000.0, -10000.0, 32.0, 32.0)
ROOT = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..")


def read_grey_ppm(path):
    """A binary PPM without comments as 8-bit grey, the mean of each pixel's bytes."""
    import numpy as np

    with open(path, "rb") as f:
        data = f.read()
    header = re.match(rb"P6\s+(\d+)\s+(\d+)\s+255\s", data)
    width, height = int(header[1]), int(header[2])
    rgb = np.frombuffer(data, np.uint8, width * height * 3, header.end()).reshape(height, width, 3)
    return (rgb.astype(np.uint16).sum(axis=2) // 3).astype(np.uint8)


def python_ns_per_call(matcher, frame, status, calls, as_array):
    process = matcher.process
    start = time.perf_counter_ns()
    for _ in range(calls):
        process(frame, status, as_array=as_array)
    return (time.perf_counter_ns() - start) / calls


def cpp_ns_per_call(reference, paths, rect, status, calls):
    args = [reference, "y8", "320", "320", paths[0], *map(str, rect), paths[1], *map(repr, status),
            "--repeat", str(calls)]
    lines = subprocess.run(args, check=True, capture_output=True, text=True).stdout.split("\n")
    targets = [tuple(line.split()) for line in lines if line and not line.startswith("ns_per_call")]
    ns = next(float(line.split()[1]) for line in lines if line.startswith("ns_per_call"))
    return ns, targets


def searches_per_second(corvina, frame, rect, status, settings, threads, calls):
    matchers = []
    for _ in range(threads):
        matcher = corvina.Matcher(**settings)
        matcher.set_template(frame, rect)
        matchers.append(matcher)
    barrier = threading.Barrier(threads + 1)

    def work(matcher):
        barrier.wait()
        for _ in range(calls):
            matcher.process(frame, status)

    workers = [threading.Thread(target=work, args=(m,)) for m in matchers]
    for w in workers:
        w.start()
    barrier.wait()
    start = time.perf_counter()
    for w in workers:
        w.join()
    return threads * calls / (time.perf_counter() - start)


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    parser.add_argument("--build", default=os.path.join(ROOT, "build"), help="the build folder")
    parser.add_argument("--calls", type=int, default=3000, help="calls per round and per measure")
    parser.add_argument("--rounds", type=int, default=5)
    parser.add_argument("--threads", type=int, default=4)
    args = parser.parse_args()
    sys.path.insert(0, os.path.join(args.build, "python"))
    import numpy as np
    import corvina

    reference = os.path.join(args.build, "tests", "python", "process_reference")
    first = read_grey_ppm(os.path.join(ROOT, "tests", "data", "astronaut.ppm"))
    moved = np.ascontiguousarray(np.roll(first, (-2, 3), axis=(0, 1)))
    rect = (150, 96, 32, 32)
    status = (169.5, 109.5, 32.0, 32.0)
    matcher = corvina.Matcher()
    matcher.set_template(first, rect)

    with tempfile.TemporaryDirectory() as scratch:
        paths = [os.path.join(scratch, name) for name in ("template.raw", "search.raw")]
        first.tofile(paths[0])
        moved.tofile(paths[1])
        cpp, python_list, python_array, cpp_empty, python_empty = [], [], [], [], []
        for _ in range(args.rounds):
            ns, cpp_targets = cpp_ns_per_call(reference, paths, rect, status, args.calls)
            cpp.append(ns)
            python_list.append(python_ns_per_call(matcher, moved, status, args.calls, False))
            python_array.append(python_ns_per_call(matcher, moved, status, args.calls, True))
            cpp_empty.append(cpp_ns_per_call(reference, paths, rect, EMPTY_STATUS, args.calls)[0])
            python_empty.append(python_ns_per_call(matcher, moved, EMPTY_STATUS, args.calls, False))
    expected = [tuple(float.fromhex(v) if i not in (3, 4) else int(v) for i, v in enumerate(t)) for t in cpp_targets]
    if [tuple(t) for t in matcher.process(moved, status)] != expected:
        raise SystemExit("the module and the C++ program found different targets")

    cpp_ns = statistics.median(cpp)
    print(f"32 px Y8 search, 224 x 224 window, {len(expected)} target(s); median of {args.rounds} rounds of "
          f"{args.calls} calls")
    print(f"  C++ Matcher_Process          {cpp_ns / 1e3:9.2f} us per call")
    for name, times in (("Python process (list)", python_list), ("Python process (as_array)", python_array)):
        ns = statistics.median(times)
        print(f"  {name:28} {ns / 1e3:9.2f} us per call: +{(ns - cpp_ns) / 1e3:.2f} us, x{ns / cpp_ns:.3f}")

    empty_cpp, empty_python = statistics.median(cpp_empty), statistics.median(python_empty)
    print(f"a window outside the frame (nothing searched, 0 targets): the cost of the call alone")
    print(f"  C++ Matcher_Process          {empty_cpp / 1e3:9.2f} us per call")
    print(f"  Python process (list)        {empty_python / 1e3:9.2f} us per call: +{(empty_python - empty_cpp) / 1e3:.2f} us")

    thread_calls = max(args.calls // 4, 1)
    print(f"threads, each with its own matcher ({os.cpu_count()} cores), {thread_calls} searches each:")
    for name, settings in (("32 px", {}), ("32 px, tolerance 30", {"tolerance": 30})):
        one = searches_per_second(corvina, moved, rect, status, settings, 1, thread_calls)
        many = searches_per_second(corvina, moved, rect, status, settings, args.threads, thread_calls)
        print(f"  {name:20} 1 thread {one:9.0f}/s, {args.threads} threads {many:9.0f}/s: speed-up x{many / one:.2f}")
    return 0


if __name__ == "__main__":
    sys.exit(main())
