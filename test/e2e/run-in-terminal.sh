#!/usr/bin/env bash
# Runs a Windows test program under its emulator inside a pseudo-terminal,
# so that the program has a real console (Wine gives a program started from
# a terminal one):
#   run-in-terminal.sh EMULATOR... -- PROGRAM [ARGS...]
# Listing the tests needs no terminal and must stay plain text, so
# --gtest_list_tests runs directly.
set -euo pipefail
emulator=()
while (($#)) && [[ $1 != -- ]]; do emulator+=("$1"); shift; done
shift
for arg in "$@"; do
  if [[ $arg == --gtest_list_tests ]]; then exec "${emulator[@]}" "$@"; fi
done
exec script -qec "$(printf '%q ' "${emulator[@]}" "$@")" /dev/null </dev/null
