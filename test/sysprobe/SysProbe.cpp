// A console program for the Windows SysInfo tests: it reports what the
// SysInfo queries see in a process of its own, one UTF-8 line each:
//   module:<getCurrentModulePath()>
//   process:<getProcessModulePath()>
//   argc:<number of getCommandArgs() elements>
//   arg:<element>           (once per element)
// Any exception gives "error:<what()>" and exit code 1.
#include <fcntl.h>
#include <io.h>

#include <cstdio>
#include <stdexcept>
#include <string>

#include "SysInfo.h"
#include "tstrings.h"

namespace {

void line(const char* key, const NativeString& value) {
    const std::string text = std::string(key) + ":" + tstrings::toUtf8(value) + "\n";
    std::fwrite(text.data(), 1, text.size(), stdout);
}

} // namespace

int main() {
    // Lines end in "\n" alone, whatever the C runtime's text mode would add.
    _setmode(_fileno(stdout), _O_BINARY);
    try {
        line("module", SysInfo::getCurrentModulePath());
        line("process", SysInfo::getProcessModulePath());
        const NativeStringArray args = SysInfo::getCommandArgs();
        line("argc", std::to_wstring(args.size()));
        for (const NativeString& arg : args) {
            line("arg", arg);
        }
    } catch (const std::exception& e) {
        std::fprintf(stdout, "error:%s\n", e.what());
        return 1;
    }
    std::fflush(stdout);
    return 0;
}
