#pragma once

// True when nothing this process writes to standard output or standard
// error can be read: no console is attached, and neither handle leads to a
// console, a file or a pipe (a missing handle and the NUL device count as
// unread). So a GUI program started from Explorer or a shortcut; not one
// started with the debug console, or with either stream redirected.
bool areStandardStreamsUnread();
