#!/usr/bin/env python3
"""Where the Windows launcher's in-process road loses time against java.exe:
the wall time of programs that start the same hello application on the
same real runtime under the same Wine, interleaved in rounds (each round
rotated), one persistent wineserver for all:

    run-win-variants.py [--rounds N] [--warmup N] [--cores LIST] WINE_RUN PREFIX RUNTIME JDK_HOME
                        NAME=KIND:EXE ...

KIND tells how EXE starts the application:
  java      EXE is a java.exe (given the JVM options and the jar itself; a
            copy outside the runtime finds jli.dll through PATH)
  launcher  EXE is the launcher: copied into the image with its
            configuration, on the in-process road
  bare      EXE is a bare JLI_Launch caller (BareLaunch.cpp): given the
            runtime's jli.dll and java.exe's argument vector
The first NAME is the reference of the ratios. Printed: a Markdown table of
each program's median wall time and the median of the rounds' ratios.
"""
import argparse
import os
import random
import shutil
import statistics
import subprocess
import sys
import tempfile
import time


def winpath(path):
    return "Z:" + path.replace("/", "\\")


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--rounds", type=int, default=int(os.environ.get("HALYARD_BENCH_RUNS", "40")))
    parser.add_argument("--warmup", type=int, default=3)
    parser.add_argument("--cores", default=os.environ.get("HALYARD_BENCH_CORES", "8-11"))
    parser.add_argument("--nice", type=int, default=0, help="a niceness for every command (e.g. -10)")
    parser.add_argument("wine_run")
    parser.add_argument("prefix")
    parser.add_argument("runtime")
    parser.add_argument("jdk")
    parser.add_argument("programs", nargs="+")
    options = parser.parse_args()
    source = os.path.dirname(os.path.dirname(os.path.dirname(os.path.realpath(__file__))))
    pin = ["taskset", "-c", options.cores]
    if options.nice:
        # Ahead of the machine's other work on those cores.
        pin = ["nice", "-n", str(options.nice)] + pin
    wine = pin + [os.path.realpath(options.wine_run), "--prefix", os.path.realpath(options.prefix)]

    with tempfile.TemporaryDirectory(prefix="win-variants-") as work:
        image = os.path.join(work, "image")
        os.makedirs(os.path.join(image, "app"))
        classes = os.path.join(work, "classes")
        subprocess.run([os.path.join(options.jdk, "bin", "javac"), "--release", "11", "-d", classes,
                        os.path.join(source, "docs", "example", "src", "example", "Hello.java")], check=True)
        jar = os.path.join(image, "app", "hello.jar")
        subprocess.run([os.path.join(options.jdk, "bin", "jar"), "--create", "--file", jar,
                        "--main-class", "example.Hello", "-C", classes, "."], check=True)
        runtime = os.path.join(image, "runtime")
        os.symlink(os.path.realpath(options.runtime), runtime)
        app_args = ["one", "two words"]
        jvm_options = ["-Dexample.greeting=benchmark"]
        commands = []
        for program in options.programs:
            name, rest = program.split("=", 1)
            kind, exe = rest.split(":", 1)
            env = dict(os.environ, WINEPATH="")
            if kind == "launcher":
                target = os.path.join(image, name + ".exe")
                shutil.copy(exe, target)
                with open(os.path.join(image, "app", name + ".cfg"), "w") as cfg:
                    cfg.write("[Application]\napp.mainjar=$APPDIR/hello.jar\n[JavaOptions]\n"
                              + "".join(f"java-options={o}\n" for o in jvm_options))
                command = [target] + app_args
                env["WINEPATH"] = winpath(os.path.join(image, "app"))
            else:
                java_args = jvm_options + ["-Dorvane.app-path=" + winpath(os.path.join(image, "hello.exe")),
                                           "-jar", winpath(jar)] + app_args
                if kind == "java":
                    command = [exe] + java_args
                    if os.path.dirname(os.path.realpath(exe)) != os.path.realpath(os.path.join(runtime, "bin")):
                        env["WINEPATH"] = winpath(os.path.join(runtime, "bin"))
                elif kind == "bare":
                    command = [exe, winpath(os.path.join(runtime, "bin", "jli.dll")),
                               winpath(os.path.join(runtime, "bin", "java.exe"))] + java_args
                else:
                    sys.exit(f"unknown kind {kind}")
            commands.append((name, wine + command, env))

        for var in ("ORVANE_DEBUG", "DISPLAY", "JAVA_TOOL_OPTIONS", "_JAVA_OPTIONS", "JDK_JAVA_OPTIONS", "CLASSPATH"):
            for _, _, env in commands:
                env.pop(var, None)
        expected = None
        for name, command, env in commands:
            out = subprocess.run(command, env=env, cwd=image, stdout=subprocess.PIPE,
                                 stderr=subprocess.DEVNULL).stdout
            # Each launcher copy has a name of its own.
            out = b"".join(line for line in out.splitlines(True) if b"orvane.app-path" not in line)
            if expected is None:
                expected = out
            elif out != expected:
                sys.exit(f"{name} printed {out!r}, {commands[0][0]} printed {expected!r}")
        failures = []
        walls = {name: [] for name, _, _ in commands}
        ratios = {name: [] for name, _, _ in commands}
        for round_number in range(options.warmup + options.rounds):
            shift = round_number % len(commands)
            took, failed = {}, False
            for name, command, env in commands[shift:] + commands[:shift]:
                start = time.perf_counter()
                errors = tempfile.TemporaryFile()
                process = subprocess.Popen(command, env=env, cwd=image, stdout=subprocess.PIPE,
                                           stderr=errors)
                # The application's first output: main has run.
                process.stdout.read(1)
                first = time.perf_counter() - start
                process.stdout.read()
                code = process.wait()
                if code != 0:
                    errors.seek(0)
                    said = errors.read().decode("utf-8", "replace").strip().splitlines()[-3:]
                    failures.append(f"{name} ended with {code} in round {round_number}: {' / '.join(said)}")
                    failed = True
                took[name] = (first, time.perf_counter() - start)
                errors.close()
            # A failed run's round is left out.
            if round_number >= options.warmup and not failed:
                for name in took:
                    walls[name].append(took[name])
                    ratios[name].append(tuple(t / r for t, r in zip(took[name], took[commands[0][0]])))
        subprocess.run([options.wine_run, "--prefix", os.path.realpath(options.prefix), "--stop"])

    for failure in failures:
        print(f"left out: {failure}")
    print(f"{options.rounds} interleaved rounds on cores {options.cores}, {os.path.basename(options.runtime)}, "
          f"load {os.getloadavg()[0]:.1f}")
    print("| program | to main, s | ratio | 95 % interval | total, s | ratio | 95 % interval |")
    print("|---|---|---|---|---|---|---|")
    resample = random.Random(1)
    for name, _, _ in commands:
        row = f"| {name} |"
        for part in (0, 1):
            values = [r[part] for r in ratios[name]]
            # A bootstrap interval of the median ratio: how far apart two
            # programs must be to tell them apart with these rounds.
            medians = sorted(statistics.median(resample.choices(values, k=len(values))) for _ in range(2000))
            row += (f" {statistics.median(w[part] for w in walls[name]):.3f} | {statistics.median(values):.3f} |"
                    f" {medians[50]:.3f}–{medians[1949]:.3f} |")
        print(row)


if __name__ == "__main__":
    main()
