#!/usr/bin/env bash
# Wall time of the Windows launcher against the runtime's own java.exe,
# under the same Wine, starting the same application with the same JVM and
# application arguments on the same real runtime:
#   run-java-win-bench.sh [--smoke] LAUNCHER_EXE RUNTIME JDK_HOME EMULATOR...
# RUNTIME is a Windows runtime directory (bin\java.exe, bin\jli.dll); the
# JDK at JDK_HOME compiles the application (docs/example). Three commands:
# java.exe, the launcher on the in-process road (its application directory
# on PATH) and on the child-process road. They run interleaved, in rounds,
# each round in another order, after warm-up rounds; one persistent
# wineserver serves them all. Printed: the median wall time of each, and the
# median of each round's launcher / java.exe ratio, against the goals (at
# most 1.03 in-process, 1.15 on the child road).
# HALYARD_BENCH_RUNS rounds (default 30) after HALYARD_BENCH_WARMUP (5).
# --smoke runs each once and checks that all three print the same, without
# timing.
set -euo pipefail

smoke=0
if [[ ${1:-} == --smoke ]]; then smoke=1; shift; fi
launcher=$1 runtime=$2 jdk=$3
shift 3
emulator=("$@")
source_dir=$(cd "$(dirname "$0")/../.." && pwd)

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
image="$work/image"
mkdir -p "$image/app" "$work/classes"
"$jdk/bin/javac" --release 11 -d "$work/classes" "$source_dir/docs/example/src/example/Hello.java"
"$jdk/bin/jar" --create --file "$image/app/hello.jar" --main-class example.Hello -C "$work/classes" .
cp "$launcher" "$image/hello.exe"
ln -s "$(realpath "$runtime")" "$image/runtime"
cat >"$image/app/hello.cfg" <<CFG
[Application]
app.mainjar=\$APPDIR/hello.jar
[JavaOptions]
java-options=-Dexample.greeting=benchmark
CFG

winpath() { printf 'Z:%s' "${1//\//\\}"; }
args=(one "two words")
# The command line the launcher hands the runtime, given to java.exe
# directly.
java=("${emulator[@]}" "$image/runtime/bin/java.exe" -Dexample.greeting=benchmark
      "-Dorvane.app-path=$(winpath "$image/hello.exe")" -jar "$(winpath "$image/app/hello.jar")"
      "${args[@]}")
launched=("${emulator[@]}" "$image/hello.exe" "${args[@]}")
app_on_path=$(winpath "$image/app")

names=(java.exe in-process child-process)
# Runs command $1 (an index into names) with its output to the files given.
run() {
  case $1 in
    0) WINEPATH= "${java[@]}" ;;
    # Wine puts WINEPATH in front of the Windows PATH.
    1) WINEPATH=$app_on_path "${launched[@]}" ;;
    2) WINEPATH= "${launched[@]}" ;;
  esac >"$2" 2>"$3"
}

unset ORVANE_DEBUG DISPLAY JAVA_TOOL_OPTIONS _JAVA_OPTIONS JDK_JAVA_OPTIONS CLASSPATH
cd "$image"
if ((smoke)); then
  for i in 0 1 2; do
    run "$i" "$work/out$i" "$work/err$i" ||
      { echo "${names[i]} failed:" >&2; cat "$work/err$i" >&2; exit 1; }
  done
  for i in 1 2; do
    if ! cmp -s "$work/out0" "$work/out$i"; then
      printf '%s printed:\n%s\njava.exe printed:\n%s\n' "${names[i]}" "$(<"$work/out$i")" "$(<"$work/out0")" >&2
      exit 1
    fi
  done
  echo "bench smoke: the launcher on both roads and java.exe print the same"
  exit 0
fi

warmup=${HALYARD_BENCH_WARMUP:-5} runs=${HALYARD_BENCH_RUNS:-30}
times="$work/times"
: >"$times"
for ((round = 0; round < warmup + runs; round++)); do
  for ((k = 0; k < 3; k++)); do
    i=$(( (round + k) % 3 ))
    start=$EPOCHREALTIME
    run "$i" /dev/null /dev/null || { echo "${names[i]} failed in round $round" >&2; exit 1; }
    end=$EPOCHREALTIME
    ((round < warmup)) || echo "$round $i $start $end" >>"$times"
  done
done

python3 - "$times" <<'PY'
import statistics, sys
names = ["java.exe", "in-process", "child-process"]
goals = {1: 1.03, 2: 1.15}
rounds = {}
for line in open(sys.argv[1]):
    r, i, start, end = line.split()
    rounds.setdefault(int(r), {})[int(i)] = float(end) - float(start)
walls = {i: [t[i] for t in rounds.values()] for i in range(3)}
print(f"{len(rounds)} interleaved rounds")
print(f"| {'command':<14} | {'median s':>8} | {'min s':>6} | {'max s':>6} | {'ratio':>5} | goal |")
print("|---|---|---|---|---|---|")
for i, name in enumerate(names):
    w = walls[i]
    if i == 0:
        ratio, goal = "", ""
    else:
        value = statistics.median(t[i] / t[0] for t in rounds.values())
        ratio = f"{value:.3f}"
        goal = f"{'met' if value <= goals[i] else 'MISSED'} (<= {goals[i]})"
    print(f"| {name:<14} | {statistics.median(w):8.3f} | {min(w):6.3f} | {max(w):6.3f} | {ratio:>5} | {goal} |")
print("ratio: the median of the rounds' launcher / java.exe wall times")
PY
