#!/usr/bin/env bash
# Wall time of the Linux launcher against the runtime's own `java` starting
# the same application with the same JVM and application arguments, side by
# side in one hyperfine run:
#   run-java-bench.sh [--smoke] LAUNCHER JDK_HOME [hyperfine options...]
# The application is the example of docs/example. --smoke runs each command
# once and checks that both print the same, without timing.
set -euo pipefail

smoke=0
if [[ ${1:-} == --smoke ]]; then smoke=1; shift; fi
launcher=$1 jdk=$2
shift 2
source_dir=$(cd "$(dirname "$0")/../.." && pwd)

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
image="$work/image"
mkdir -p "$image/app" "$work/classes"
"$jdk/bin/javac" --release 11 -d "$work/classes" "$source_dir/docs/example/src/example/Hello.java"
"$jdk/bin/jar" --create --file "$image/app/hello.jar" --main-class example.Hello -C "$work/classes" .
cp "$launcher" "$image/hello"
ln -s "$jdk" "$image/runtime"
cat >"$image/app/hello.cfg" <<CFG
[Application]
app.mainjar=\$APPDIR/hello.jar
[JavaOptions]
java-options=-Dexample.greeting=benchmark
CFG

export LC_ALL=C.UTF-8
args=(one "two words")
# The command line the launcher hands the runtime, given to java directly.
launched=("$image/hello" "${args[@]}")
direct=("$jdk/bin/java" -Dexample.greeting=benchmark "-Dorvane.app-path=$image/hello"
        -jar "$image/app/hello.jar" "${args[@]}")

if ((smoke)); then
  a=$("${launched[@]}") b=$("${direct[@]}")
  if [[ $a != "$b" ]]; then
    printf 'launcher printed:\n%s\njava printed:\n%s\n' "$a" "$b" >&2
    exit 1
  fi
  echo "bench smoke: the launcher and java print the same"
  exit 0
fi

q() { printf '%q ' "$@"; }
hyperfine --warmup 3 --runs "${HALYARD_BENCH_RUNS:-30}" --shell=none "$@" \
  --command-name "halyard (launcher)" "$(q "${launched[@]}")" \
  --command-name "java (same arguments)" "$(q "${direct[@]}")"
