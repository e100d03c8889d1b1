#pragma once

#include "LogAppenders.h"
#include "Logging.h"

// Shows the launch frame's last error message in a message box whose
// caption is the executable's file name; the record itself is ignored.
class LastErrorGuiLogAppender : public LogAppender {
public:
    // How the box is shown: MessageBoxW with the error icon, unless a test
    // passes its own.
    using ShowFunction = void (*)(const NativeString& text,
                                  const NativeString& caption);

    LastErrorGuiLogAppender();
    explicit LastErrorGuiLogAppender(ShowFunction show) : show(show) {}

    // Never throws: a failure is reported through the default logger, whose
    // chain leads back here; that nested call returns at once, so a failure
    // is reported once and never recurses.
    void append(const LogEvent& event) override;

private:
    ShowFunction show;
    bool appending = false;
};
