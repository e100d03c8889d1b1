#pragma once

// True when nothing this process writes to standard error can be read: no
// console is attached, and the standard error handle is missing or leads
// neither to a console, a file nor a pipe (the NUL device counts as
// unread). So a GUI program started from Explorer or a shortcut; not one
// started with the debug console, or with standard error redirected.
bool isErrorOutputUnread();
