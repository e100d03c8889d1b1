#!/usr/bin/env python3
"""Start-up time of an image with app.cds=auto against plain java.

    run-cds-bench.py [--smoke] [--rounds N] LAUNCHER JAR JDK_HOME...

For each JDK and each application (the workload of Workload.java, and its
"hello" mode) it runs, interleaved in every round: plain java with the
launcher's JVM options; the launcher with a complete archive (from the second
start on); the launcher's first start (cache emptied before). It measures the
wall time to the line "work started" (time to first work) and to the end
(total), and prints medians and their ratios to java's. --smoke runs one
round and checks that the launcher prints what java prints.
"""
import argparse
import os
import shutil
import statistics
import subprocess
import sys
import tempfile
import time


def timed_run(command, env):
    """(time to "work started", total time, output) of one run."""
    start = time.perf_counter()
    process = subprocess.Popen(command, stdout=subprocess.PIPE, env=env)
    first_work = None
    lines = []
    for raw in process.stdout:
        line = raw.decode("utf-8", "replace")
        if first_work is None and line.rstrip("\n") == "work started":
            first_work = time.perf_counter() - start
        lines.append(line)
    code = process.wait()
    total = time.perf_counter() - start
    if code != 0 or first_work is None:
        sys.exit(f"{command[0]} failed with {code}:\n{''.join(lines)}")
    return first_work, total, "".join(lines)


def make_image(root, launcher, jar, jdk):
    os.makedirs(os.path.join(root, "app"))
    shutil.copy(launcher, os.path.join(root, "bench"))
    shutil.copy(jar, os.path.join(root, "app", "bench.jar"))
    os.symlink(jdk, os.path.join(root, "runtime"))
    with open(os.path.join(root, "app", "bench.cfg"), "w") as cfg:
        cfg.write("[Application]\napp.classpath=$APPDIR/bench.jar\n"
                  "app.mainclass=bench.Workload\napp.cds=auto\n")


def bench_one(work, launcher, jar, jdk, rounds, smoke):
    image = os.path.join(work, "image")
    make_image(image, launcher, jar, jdk)
    cache = os.path.join(work, "cache")
    env = dict(os.environ, LC_ALL="C.UTF-8", XDG_CACHE_HOME=cache)
    for name in ("JAVA_TOOL_OPTIONS", "_JAVA_OPTIONS", "JDK_JAVA_OPTIONS", "CLASSPATH", "ORVANE_DEBUG"):
        env.pop(name, None)
    exe = os.path.join(image, "bench")
    results = []
    for app_args, label in (([], "workload"), (["hello"], "hello")):
        java = [os.path.join(jdk, "bin", "java"), "-Dorvane.app-path=" + exe,
                "-cp", os.path.join(image, "app", "bench.jar"), "bench.Workload"] + app_args
        launched = [exe] + app_args
        shutil.rmtree(cache, ignore_errors=True)
        samples = {"java": [], "first": [], "later": []}
        for _ in range(1 if smoke else rounds):
            samples["java"].append(timed_run(java, env))
            shutil.rmtree(cache, ignore_errors=True)
            samples["first"].append(timed_run(launched, env))
            samples["later"].append(timed_run(launched, env))
        if smoke:
            expected = samples["java"][0][2]
            for mode in ("first", "later"):
                if samples[mode][0][2] != expected:
                    sys.exit(f"{label}, {mode} start printed:\n{samples[mode][0][2]}\njava printed:\n{expected}")
            continue
        median = {mode: (statistics.median(s[0] for s in runs), statistics.median(s[1] for s in runs))
                  for mode, runs in samples.items()}
        results.append((label, median))
    return results


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--smoke", action="store_true")
    parser.add_argument("--rounds", type=int, default=int(os.environ.get("HALYARD_BENCH_RUNS", "15")))
    parser.add_argument("launcher")
    parser.add_argument("jar")
    parser.add_argument("jdks", nargs="+")
    options = parser.parse_args()
    for jdk in options.jdks:
        if not os.path.exists(os.path.join(jdk, "lib", "libjli.so")):
            continue
        with tempfile.TemporaryDirectory() as work:
            results = bench_one(work, options.launcher, options.jar, jdk, options.rounds, options.smoke)
        if options.smoke:
            print(f"cds bench smoke, {jdk}: every start prints what java prints")
            continue
        print(f"{jdk} ({options.rounds} interleaved rounds, medians in ms; ratio to java)")
        for label, median in results:
            java_work, java_total = median["java"]
            print(f"  {label:8} java          work {java_work * 1000:7.1f}  total {java_total * 1000:7.1f}")
            for mode, title in (("first", "first start"), ("later", "later starts")):
                work_time, total = median[mode]
                print(f"  {label:8} {title:13} work {work_time * 1000:7.1f} ({work_time / java_work:4.2f})"
                      f"  total {total * 1000:7.1f} ({total / java_total:4.2f})")


if __name__ == "__main__":
    main()
