#!/usr/bin/env bash
# Runs a command inside a pseudo-terminal, so that a Windows test program
# started through its emulator has a real console (Wine gives one to a
# program started from a terminal) that it can read back:
#   run-in-terminal.sh COMMAND [ARGS...]
# Listing the tests needs no terminal and must stay plain text, so a command
# with --gtest_list_tests runs directly.
set -euo pipefail
for arg in "$@"; do
  if [[ $arg == --gtest_list_tests ]]; then exec "$@"; fi
done
exec script -qec "$(printf '%q ' "$@")" /dev/null </dev/null
