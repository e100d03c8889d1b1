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
# What the terminal shows reaches the log as plain text: the console's
# control sequences go (a cursor step forward was a blank), and so do lines
# that held nothing else. The exit status stays the command's.
script -qec "$(printf '%q ' "$@")" /dev/null </dev/null |
  perl -ne 'BEGIN { $| = 1 }
    my $controls = /\e/;
    s/\e\[(\d*)C/" " x ($1 || 1)/ge;
    s/\e\[[0-9;?]*[A-Za-z]|\e\][^\a\e]*(?:\a|\e\\)?|\r//g;
    print unless $controls && /^\s*$/;'
