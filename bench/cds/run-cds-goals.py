#!/usr/bin/env python3
"""An image with app.cds=auto against plain java given the same options,
measured from the outside against every goal of the class-data archive:

    run-cds-goals.py [options]     (see --help; run by the bench_cds_goals target)

For each runtime (Linux JDKs; Windows runtimes under Wine, one persistent
wineserver, the launcher on the in-process road) and each application (the
workload of Workload.java, its "hello" mode, Debian's jEdit on a display of
its own) three commands run interleaved, in every round in the other order:
plain java; the launcher's first start (a cache of its own emptied before
every one); a later start (a second image whose archive was made before the
rounds). After a first start the run waits, untimed, until whatever the
launcher left making its archive has ended, so that no run pays for
another's archive; how long that took is a figure of its own ("archive
ready"). Measured per run: time to first work (the line "work started" on
standard output), work done (its last line), total (the process's end,
not its output's), lingering (the process's end after the application's
last output) and, for jEdit, its
first window (the main window's title seen by xdotool). Printed: Markdown
tables of medians and of the medians of the rounds' ratios to java's.
"""
import argparse
import os
import re
import select
import shutil
import signal
import statistics
import subprocess
import sys
import tempfile
import threading
import time

MARKER = "work started"
MODES = ("java", "first", "later")
# jEdit's main window (its tip of the day and splash have other names).
JEDIT_WINDOW = r"^jEdit - "


def java_version(home):
    """The runtime's JAVA_VERSION from its release file."""
    with open(os.path.join(home, "release"), encoding="utf-8") as release:
        found = re.search(r'^JAVA_VERSION="([^"]*)"', release.read(), re.M)
    return found.group(1) if found else os.path.basename(os.path.realpath(home))


class Run:
    """One measured start: seconds from the start to first work, to the
    first window, to the application's last output (its work done), to the
    process's end, and from the last output to that end."""

    def __init__(self, work=None, window=None, done=None, total=None, linger=None, output=""):
        self.work, self.window, self.done, self.total = work, window, done, total
        self.linger, self.output = linger, output


def timed_run(command, env, cwd, window_pattern=None, display=None):
    """Starts command and measures it. With window_pattern the run ends the
    application (ctrl+Q to its window, like a user) once the window shows."""
    start = time.perf_counter()
    process = subprocess.Popen(command, stdout=subprocess.PIPE, stderr=subprocess.DEVNULL,
                               stdin=subprocess.DEVNULL, env=env, cwd=cwd)
    ended = {}

    def waiter():
        process.wait()
        ended["at"] = time.perf_counter()

    threading.Thread(target=waiter, daemon=True).start()
    window = None
    if window_pattern:
        window = wait_for_window(window_pattern, display, process, start)
        close_window(window_pattern, display, process)
    fd = process.stdout.fileno()
    buffered, lines = b"", []
    last_output = first_work = None
    eof = False
    # The output is read until its end, or for a while after the process
    # ended: a process left behind (an archive's maker) may hold it open.
    while not eof:
        if "at" in ended and time.perf_counter() - ended["at"] > 2:
            break
        ready, _, _ = select.select([fd], [], [], 0.05)
        if not ready:
            continue
        chunk = os.read(fd, 65536)
        now = time.perf_counter()
        if not chunk:
            eof = True
            break
        last_output = now
        buffered += chunk
        while b"\n" in buffered:
            line, buffered = buffered.split(b"\n", 1)
            text = line.decode("utf-8", "replace").rstrip("\r")
            lines.append(text)
            if first_work is None and text == MARKER:
                first_work = now - start
    while "at" not in ended:
        time.sleep(0.001)
    process.stdout.close()
    total = ended["at"] - start
    if window_pattern:
        if window is None:
            sys.exit(f"{command}: no window {window_pattern!r}; the process ended with {process.returncode}"
                     f" after {total:.1f} s; its output:\n" + "\n".join(lines))
        return Run(window=window, total=total)
    if process.returncode != 0 or first_work is None:
        sys.exit(f"{command} failed with {process.returncode}:\n" + "\n".join(lines))
    return Run(work=first_work, done=last_output - start, total=total, linger=ended["at"] - last_output,
               output="\n".join(lines))


def xdotool(args, display):
    # Bounded: "windowfocus --sync" waits for as long as the focus does not come.
    try:
        return subprocess.run(["xdotool"] + args, env=dict(os.environ, DISPLAY=display), timeout=10,
                              stdout=subprocess.PIPE, stderr=subprocess.DEVNULL, text=True)
    except subprocess.TimeoutExpired:
        return subprocess.CompletedProcess(args, 1, "", "")


def wait_for_window(pattern, display, process, start, limit=120):
    """Seconds from start until a visible window named pattern exists.
    xdotool's own --sync rechecks at its own, coarser pace; this asks every
    10 ms, fine enough for a figure of a second or two."""
    while time.perf_counter() - start < limit and process.poll() is None:
        if xdotool(["search", "--onlyvisible", "--name", pattern], display).stdout.strip():
            return time.perf_counter() - start
        time.sleep(0.01)
    return None


def close_window(pattern, display, process):
    """Quits the application as its user would; killed if it will not."""
    found = xdotool(["search", "--onlyvisible", "--name", pattern], display).stdout.split()
    if found:
        xdotool(["windowfocus", "--sync", found[0]], display)
        xdotool(["key", "--clearmodifiers", "ctrl+q"], display)
    try:
        process.wait(timeout=30)
    except subprocess.TimeoutExpired:
        process.send_signal(signal.SIGTERM)
        process.wait()


def processes_naming(token):
    """Pids of processes whose command line holds token."""
    found = []
    for pid in os.listdir("/proc"):
        if not pid.isdigit() or int(pid) == os.getpid():
            continue
        try:
            with open(f"/proc/{pid}/cmdline", "rb") as cmdline:
                if token.encode() in cmdline.read():
                    found.append(int(pid))
        except OSError:
            pass
    return found


def tree_state(path):
    state = []
    for root, _, files in os.walk(path):
        for name in files:
            try:
                info = os.lstat(os.path.join(root, name))
                state.append((root, name, info.st_size, info.st_mtime_ns))
            except OSError:
                pass
    return sorted(state)


def wait_until_made(token, cache, limit=300):
    """Seconds until no process names token (the image's folder name is in
    every command line that runs its classes) and the cache has stopped
    changing for half a second."""
    start = time.perf_counter()
    state, steady_since = None, time.perf_counter()
    while time.perf_counter() - start < limit:
        now = tree_state(cache)
        if now != state:
            state, steady_since = now, time.perf_counter()
        if not processes_naming(token) and time.perf_counter() - steady_since >= 0.5:
            return steady_since - start
        time.sleep(0.02)
    sys.exit(f"the archive of {token} was still being made after {limit} s")


class App:
    """An application of the benchmark: its jar, main class, arguments."""

    def __init__(self, name, jar, main_class, args, window=None, jvm_options=lambda platform: []):
        """jvm_options: the JVM options on a platform."""
        self.name, self.jar, self.main_class, self.args, self.window = name, jar, main_class, args, window
        self.jvm_options = jvm_options

    def jar_name(self):
        return os.path.basename(self.jar)


class Platform:
    """Where images run: Linux with a JDK, or a Windows runtime under Wine."""

    def __init__(self, label, runtime, launcher, prefix_command, windows, cache_of):
        self.label, self.runtime, self.launcher = label, runtime, launcher
        self.prefix_command, self.windows, self.cache_of = prefix_command, windows, cache_of

    def path(self, path):
        return "Z:" + path.replace("/", "\\") if self.windows else path

    def java(self, image, app):
        java = os.path.join(image, "runtime", "bin", "java.exe" if self.windows else "java")
        return self.prefix_command + [java] + app.jvm_options(self) + [
            "-Dorvane.app-path=" + self.path(self.exe(image)),
            "-cp", self.path(os.path.join(image, "app", app.jar_name())), app.main_class] + app.args

    def exe(self, image):
        # Named after the image, so that the two images' caches differ
        # where the cache is the program's name under one folder (Wine).
        name = os.path.basename(image)
        return os.path.join(image, name + ".exe" if self.windows else name)

    def clear_cache(self, image):
        """Removes the image's archives: its cache folder, or on Windows
        what the image's name starts under the prefix's own cache."""
        cache = self.cache_of(image)
        if not self.windows:
            shutil.rmtree(cache, ignore_errors=True)
            os.makedirs(cache)
            return
        os.makedirs(cache, exist_ok=True)
        name = os.path.basename(image).lower()
        for entry in os.listdir(cache):
            if entry.lower().startswith(name):
                shutil.rmtree(os.path.join(cache, entry), ignore_errors=True)

    def launched(self, image, app):
        return self.prefix_command + [self.exe(image)] + app.args

    def env(self, base, image):
        env = dict(base)
        if self.windows:
            # In-process road: the application directory on PATH (Wine puts
            # WINEPATH in front of the Windows PATH).
            env["WINEPATH"] = self.path(os.path.join(image, "app"))
        else:
            env["XDG_CACHE_HOME"] = self.cache_of(image)
        return env

    def java_env(self, base, work):
        env = dict(base)
        if self.windows:
            env["WINEPATH"] = ""
        else:
            env["XDG_CACHE_HOME"] = os.path.join(work, "java-cache")
        return env


def make_image(root, platform, app):
    os.makedirs(os.path.join(root, "app"))
    shutil.copy(platform.launcher, platform.exe(root))
    shutil.copy(app.jar, os.path.join(root, "app", app.jar_name()))
    os.symlink(os.path.realpath(platform.runtime), os.path.join(root, "runtime"))
    with open(os.path.join(root, "app", os.path.basename(root) + ".cfg"), "w") as cfg:
        cfg.write(f"[Application]\napp.classpath=$APPDIR/{app.jar_name()}\n"
                  f"app.mainclass={app.main_class}\napp.cds=auto\n")
        jvm_options = app.jvm_options(platform)
        if jvm_options:
            cfg.write("[JavaOptions]\n" + "".join(f"java-options={o}\n" for o in jvm_options))


def bench(platform, app, options, base_env, work, display):
    images = {mode: os.path.join(work, f"cdsgoals{mode}{app.name}") for mode in ("first", "later")}
    for image in images.values():
        make_image(image, platform, app)
    os.makedirs(platform.java_env(base_env, work).get("XDG_CACHE_HOME", work), exist_ok=True)

    def run(mode):
        image = images.get(mode, images["first"])
        if mode == "java":
            command, env = platform.java(image, app), platform.java_env(base_env, work)
        else:
            command, env = platform.launched(image, app), platform.env(base_env, image)
        return timed_run(command, env, image, app.window, display)

    def first_start():
        cache = platform.cache_of(images["first"])
        platform.clear_cache(images["first"])
        measured = run("first")
        ready = wait_until_made(os.path.basename(images["first"]), cache)
        return measured, ready

    # The later image's archive, and one untimed start of each command.
    later_cache = platform.cache_of(images["later"])
    platform.clear_cache(images["later"])
    for _ in range(2):
        run("later")
        wait_until_made(os.path.basename(images["later"]), later_cache)
    run("java")
    first_start()

    samples = {mode: [] for mode in MODES}
    ready = []
    for round_number in range(options.rounds):
        order = MODES if round_number % 2 == 0 else tuple(reversed(MODES))
        for mode in order:
            if mode == "first":
                measured, made = first_start()
                samples["first"].append(measured)
                ready.append(made)
            else:
                samples[mode].append(run(mode))
                if mode == "later":
                    wait_until_made(os.path.basename(images["later"]), later_cache)
    if app.window is None:
        for mode in ("first", "later"):
            for measured in samples[mode]:
                if measured.output != samples["java"][0].output:
                    sys.exit(f"{app.name}, {mode} start printed:\n{measured.output}\n"
                             f"java printed:\n{samples['java'][0].output}")
    # What the later starts used: the archives in their cache.
    later_name = os.path.basename(images["later"]).lower()
    archives = sorted(f"{name} ({size / 1e6:.0f} MB)" for root, name, size, _ in tree_state(later_cache)
                      if name.endswith((".jsa", ".aot")) and later_name in root.lower())
    print(f"\n{platform.label}, {app.name}: the later starts' cache holds {', '.join(archives) or 'no archive'}")
    return samples, ready


def median(values):
    values = [v for v in values if v is not None]
    return statistics.median(values) if values else None


def report(platform, app, samples, ready, rounds):
    java = samples["java"]
    print(f"\n{platform.label}, {app.name}: {rounds} interleaved rounds (seconds; ratio: median of the rounds' ratios to java)")
    if app.window:
        columns = [("first window", "window")]
    else:
        columns = [("first work", "work"), ("work done", "done"), ("total", "total")]
    header = "| start |" + "".join(f" {title} | ratio |" for title, _ in columns)
    if not app.window:
        header += " lingering | archive ready |"
    print(header)
    print("|---" * (header.count("|") - 1) + "|")
    for mode, title in (("java", "java"), ("first", "first start"), ("later", "later starts")):
        row = f"| {title} |"
        for _, field in columns:
            value = median(getattr(s, field) for s in samples[mode])
            if mode == "java":
                row += f" {value:.3f} | |"
            else:
                ratio = median(getattr(s, field) / getattr(j, field) for s, j in zip(samples[mode], java))
                row += f" {value:.3f} | {ratio:.2f} |"
        if not app.window:
            linger = median(s.linger for s in samples[mode])
            row += f" {linger:.3f} |"
            row += f" {median(ready):.2f} |" if mode == "first" else " |"
        print(row)
    sys.stdout.flush()


class Display:
    """An Xvfb server on a display number it chose itself."""

    def __init__(self, pin):
        read, write = os.pipe()
        self.server = subprocess.Popen(pin + ["Xvfb", "-displayfd", str(write), "-screen", "0", "1280x1024x24",
                                              "-nolisten", "tcp"], pass_fds=(write,),
                                       stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        os.close(write)
        with os.fdopen(read) as number:
            self.name = ":" + number.readline().strip()

    def close(self):
        self.server.terminate()
        self.server.wait()


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--rounds", type=int, default=int(os.environ.get("HALYARD_BENCH_RUNS", "10")))
    parser.add_argument("--cores", default=os.environ.get("HALYARD_BENCH_CORES", "8-11"),
                        help="taskset core list every command runs on (default 8-11)")
    parser.add_argument("--jar", required=True, help="the workload's jar (bench.Workload)")
    parser.add_argument("--linux-launcher")
    parser.add_argument("--jdk", action="append", default=[], help="a Linux JDK (repeatable)")
    parser.add_argument("--windows-launcher")
    parser.add_argument("--windows-runtime", action="append", default=[], help="a Windows runtime (repeatable)")
    parser.add_argument("--wine-run", help="tools/wine-run")
    parser.add_argument("--wine-prefix", help="the Wine prefix of the benchmark (made on first use)")
    parser.add_argument("--jedit", help="jedit.jar (tools/setup-pack-apps unpacks it); without it no jEdit figures")
    parser.add_argument("--apps", default="workload,hello,jedit")
    options = parser.parse_args()

    pin = ["taskset", "-c", options.cores]
    cores = subprocess.run(pin + ["nproc"], stdout=subprocess.PIPE, text=True, check=True).stdout.strip()
    print(f"pinned to cores {options.cores} ({cores} cores); machine load {os.getloadavg()[0]:.1f}")
    # Under Wine the workload builds no HTTP client (see Workload.java).
    def workload_options(platform):
        return ["-Dbench.httpClient=false"] if platform.windows else []

    apps = {
        "workload": App("workload", options.jar, "bench.Workload", [], jvm_options=workload_options),
        "hello": App("hello", options.jar, "bench.Workload", ["hello"]),
    }
    if options.jedit:
        # Its jar keeps its name (jEdit looks for it on the class path) and
        # the rest of the package stays where it was unpacked.
        home = os.path.dirname(os.path.realpath(options.jedit))
        apps["jedit"] = App("jedit", options.jedit, "org.gjt.sp.jedit.jEdit",
                            ["-nosettings", "-noserver", "-nobackground"], window=JEDIT_WINDOW,
                            jvm_options=lambda platform: ["-Djedit.home=" + platform.path(home)])
    chosen = [apps[name] for name in options.apps.split(",") if name in apps]

    base_env = dict(os.environ, LC_ALL="C.UTF-8")
    for name in ("JAVA_TOOL_OPTIONS", "_JAVA_OPTIONS", "JDK_JAVA_OPTIONS", "CLASSPATH", "ORVANE_DEBUG"):
        base_env.pop(name, None)
    display = Display(pin)
    base_env["DISPLAY"] = display.name
    platforms = []
    failed = False
    try:
        with tempfile.TemporaryDirectory(prefix="cds-goals-") as work:
            for jdk in options.jdk:
                if options.linux_launcher and os.path.exists(os.path.join(jdk, "lib", "libjli.so")):
                    platforms.append(Platform(f"Linux, JDK {java_version(jdk)}", jdk,
                                              options.linux_launcher, pin, False,
                                              lambda image: image + "-cache"))
            if options.windows_launcher and not os.path.exists(options.windows_launcher):
                print(f"no {options.windows_launcher} (tools/build makes it): no Windows figures")
            elif options.windows_launcher and options.windows_runtime:
                prefix = os.path.realpath(options.wine_prefix)
                wine = pin + [os.path.realpath(options.wine_run), "--prefix", prefix]
                # Wine ignores a LOCALAPPDATA set from the host: each image's
                # cache is its folder under the prefix's own.
                local = os.path.join(prefix, "drive_c", "users", os.environ.get("USER", "root"),
                                     "AppData", "Local")
                for runtime in options.windows_runtime:
                    if os.path.exists(os.path.join(runtime, "bin", "java.exe")):
                        platforms.append(Platform(f"Wine, Windows runtime {os.path.basename(runtime)}",
                                                  runtime, options.windows_launcher, wine, True,
                                                  lambda image: local))
            for index, platform in enumerate(platforms):
                for app in chosen:
                    app_work = os.path.join(work, f"{index}-{app.name}")
                    os.makedirs(app_work)
                    try:
                        samples, ready = bench(platform, app, options, base_env, app_work, display.name)
                    except SystemExit as failure:
                        # One failing pair leaves the others' figures.
                        print(f"\n{platform.label}, {app.name}: FAILED: {failure}")
                        failed = True
                        continue
                    report(platform, app, samples, ready, options.rounds)
    finally:
        if options.wine_run and options.wine_prefix and options.windows_runtime:
            subprocess.run([options.wine_run, "--prefix", os.path.realpath(options.wine_prefix), "--stop"])
        display.close()
    sys.exit(1 if failed else 0)


if __name__ == "__main__":
    main()
