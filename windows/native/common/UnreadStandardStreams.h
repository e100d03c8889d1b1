#pragma once

// True when nothing this process writes to standard output or standard
// error can be read: no console is attached and neither handle was given.
// So a GUI program started from Explorer or a shortcut; not one started
// with the debug console, or with either stream redirected (to a file, a
// pipe, or the NUL device, whose text the starter chose to drop).
bool areStandardStreamsUnread();
