// Parses arbitrary bytes as a launcher configuration and substitutes macros
// in the result. Besides crashes, leaks and hangs it checks what must hold
// for any input:
// - the lines do not depend on how many bytes a read returns;
// - everything after a byte 0x1A is never seen;
// - every stored key has a value, and no value holds a line feed;
// - substitution with an empty table changes nothing.
// Lines "#$NAME=text" (ignored by the parser as unknown properties) add the
// macro $NAME with that replacement; without any, the launcher's three
// macros stand for plain directories.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <stdexcept>
#include <string>
#include <vector>

#include "CfgFile.h"
#include "LogAppenders.h"
#include "Logging.h"
#include "StringByteSource.h"
#include "TextLineReader.h"

namespace {

void check(bool condition, const char* what) {
    if (!condition) {
        std::fprintf(stderr, "check failed: %s\n", what);
        std::abort();
    }
}

std::vector<std::string> readLines(const std::string& bytes, std::size_t chunkSize) {
    StringByteSource input(bytes);
    TextLineReader reader(input, chunkSize);
    std::vector<std::string> lines;
    std::string line;
    while (reader.readLine(line)) {
        lines.push_back(line);
    }
    check(reader.reachedEnd(), "a string ends without a read error");
    return lines;
}

// The parse result, or the error text.
struct Outcome {
    bool failed = false;
    std::string error;
    CfgFile cfg;
};

Outcome parse(const std::string& bytes) {
    Outcome outcome;
    StringByteSource input(bytes);
    try {
        outcome.cfg = CfgFile::parse(input, L"fuzz.cfg");
    } catch (const std::runtime_error& e) {
        outcome.failed = true;
        outcome.error = e.what();
    }
    return outcome;
}

const CfgFile::SectionKey* const sections[] = {
    &CfgFile::SectionKey::Application, &CfgFile::SectionKey::JavaOptions,
    &CfgFile::SectionKey::AppCDSJavaOptions,
    &CfgFile::SectionKey::AppCDSGenerateCacheJavaOptions, &CfgFile::SectionKey::ArgOptions,
};

NativeString dump(const CfgFile& cfg) {
    NativeString text;
    for (const CfgFile::SectionKey* section : sections) {
        for (const auto& entry : cfg.sectionData(*section)) {
            check(!entry.second.empty(), "a stored key has a value");
            for (const NativeString& value : entry.second) {
                check(value.find(L'\n') == NativeString::npos, "a value holds no line feed");
                text += section->name();
                text += L'|';
                text += entry.first.name();
                text += L'=';
                text += value;
                text += L'\n';
            }
            CfgFile::lastValue(entry);
            CfgFile::pathListValue(entry);
        }
    }
    return text;
}

CfgFile::MacroTable macrosOf(const std::vector<std::string>& lines) {
    CfgFile::MacroTable macros;
    for (const std::string& line : lines) {
        if (line.compare(0, 2, "#$") != 0) {
            continue;
        }
        const std::size_t split = line.find('=');
        if (split != std::string::npos) {
            macros[tstrings::fromUtf8(line.substr(1, split - 1))] =
                tstrings::fromUtf8(line.substr(split + 1));
        }
    }
    if (macros.empty()) {
        macros = {{L"$APPDIR", L"C:\\Program Files\\App\\app"},
                  {L"$BINDIR", L"C:\\Program Files\\App"},
                  {L"$ROOTDIR", L"C:\\Program Files\\App"}};
    }
    return macros;
}

class NoLogging {
public:
    NoLogging() { Logger::defaultLogger().setAppender(nop); }

private:
    NopLogAppender nop;
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static NoLogging noLogging;
    const std::string bytes(reinterpret_cast<const char*>(data), size);

    const std::vector<std::string> lines = readLines(bytes, TextLineReader::defaultChunkSize);
    if (size <= 4096) {
        check(readLines(bytes, 1) == lines, "one-byte reads give the same lines");
    }
    check(readLines(bytes, 7) == lines, "seven-byte reads give the same lines");

    const Outcome outcome = parse(bytes);
    const std::size_t endOfText = bytes.find('\x1a');
    if (endOfText != std::string::npos) {
        const Outcome truncated = parse(bytes.substr(0, endOfText) + "\x1a garbage [");
        check(truncated.failed == outcome.failed && truncated.error == outcome.error &&
                  dump(truncated.cfg) == dump(outcome.cfg),
              "nothing after 0x1A counts");
    }
    if (outcome.failed) {
        check(outcome.error.find("Missing ']' character") != std::string::npos,
              "a string stream fails only on a header");
        return 0;
    }

    const NativeString before = dump(outcome.cfg);
    check(dump(outcome.cfg.substituteMacros({})) == before, "an empty table changes nothing");
    const CfgFile substituted = outcome.cfg.substituteMacros(macrosOf(lines));
    dump(substituted);
    check(dump(outcome.cfg) == before, "substitution leaves its source alone");
    return 0;
}
