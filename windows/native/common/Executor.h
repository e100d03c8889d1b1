#pragma once

#include <windows.h>

#include "OwnedHandle.h"
#include "tstrings.h"

// Starts a program as a child process, optionally suspended and bound to a
// job object, and waits for its end.
class Executor {
public:
    explicit Executor(const NativeString& executablePath)
        : executablePath(executablePath) {}

    // false hides the child's windows and gives it no console window.
    Executor& setVisible(bool value) {
        visible = value;
        return *this;
    }
    // true creates the child suspended; it is resumed after the job
    // assignment.
    Executor& setSuspended(bool value) {
        suspended = value;
        return *this;
    }
    Executor& setInheritHandles(bool value) {
        inheritHandles = value;
        return *this;
    }
    // Where the child's standard output and error go (its standard input is
    // none then); not owned. Needs setInheritHandles(true).
    Executor& setOutputHandle(HANDLE output) {
        outputHandle = output;
        return *this;
    }
    // The job the child is put into; not owned, never closed here.
    Executor& setJobHandle(HANDLE job) {
        jobHandle = job;
        return *this;
    }

    // The arguments after the executable path, unquoted.
    NativeStringArray& arguments() { return args; }

    // The executable path and the arguments, each quoted so that the child's
    // CommandLineToArgvW gives back exactly these texts, joined with blanks.
    NativeString buildCommandLine() const;

    // Starts the child, resumes it when suspended, waits for its end and
    // returns its exit code (all 32 bits). Throws OvError<SysError>; a child
    // that was created but not started by then is ended first.
    int execAndWaitForExit() const;

private:
    // Creates the process, assigns it to the job and resumes it; returns
    // the process handle.
    UniqueHandle startProcess() const;

    bool visible = false;
    bool inheritHandles = false;
    bool suspended = false;
    HANDLE jobHandle = nullptr;
    HANDLE outputHandle = nullptr;
    NativeStringArray args;
    NativeString executablePath;
};
