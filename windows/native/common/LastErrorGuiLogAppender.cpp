#include "LastErrorGuiLogAppender.h"

#include "ErrorBox.h"
#include "Errors.h"
#include "app.h"

namespace {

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

LastErrorGuiLogAppender::LastErrorGuiLogAppender() : show(&showErrorBox) {}

void LastErrorGuiLogAppender::append(const LogEvent&) {
    if (appending) {
        return;
    }
    const AppendingFlag busy(appending);
    guardBoundary(OV_CODE_LOCATION, [this] {
        const NativeString text = tstrings::fromUtf8(app::lastErrorMsg());
        show(text, errorBoxCaption());
    });
}
