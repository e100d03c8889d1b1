#include "LastErrorGuiLogAppender.h"

#include <windows.h>


#include "Errors.h"
#include "Paths.h"
#include "SysInfo.h"
#include "app.h"

namespace {

void showMessageBox(const NativeString& text, const NativeString& caption) {
    // Returns when the user has closed the box; a box that cannot be shown
    // goes unnoticed.
    MessageBoxW(nullptr, text.c_str(), caption.c_str(), MB_ICONERROR);
}

class AppendingFlag {
public:
    explicit AppendingFlag(bool& flag) : flag(flag) { flag = true; }
    ~AppendingFlag() { flag = false; }
    AppendingFlag(const AppendingFlag&) = delete;
    AppendingFlag& operator=(const AppendingFlag&) = delete;

private:
    bool& flag;
};

} // namespace

LastErrorGuiLogAppender::LastErrorGuiLogAppender() : show(&showMessageBox) {}

void LastErrorGuiLogAppender::append(const LogEvent&) {
    if (appending) {
        return;
    }
    const AppendingFlag busy(appending);
    guardBoundary(OV_CODE_LOCATION, [this] {
        const NativeString text = tstrings::fromUtf8(app::lastErrorMsg());
        const NativeString caption =
            FileUtils::lastComponent(SysInfo::getProcessModulePath());
        show(text, caption);
    });
}
