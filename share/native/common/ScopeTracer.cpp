#include <string>

#include "Logging.h"
#include "SourceFileName.h"

ScopeTracer::ScopeTracer(Logger& logger, LogLevel level,
                         const wchar_t* fileName, std::int32_t lineNumber,
                         const wchar_t* functionName,
                         const NativeString& scopeName)
    : logger(logger),
      level(level),
      fileName(fileName ? fileName : L""),
      lineNumber(lineNumber),
      functionName(functionName ? functionName : L""),
      scopeName(scopeName),
      enabled(logger.isLoggable(level)) {
    if (enabled) {
        logger.log(level, this->fileName.c_str(), lineNumber,
                   this->functionName.c_str(), L"Entering " + scopeName);
    }
}

ScopeTracer::~ScopeTracer() {
    if (!enabled) {
        return;
    }
    try {
        const NativeString text = L"Exiting " + scopeName + L" (entered at " +
                                  sourceFileName(fileName.c_str()) + L":" +
                                  std::to_wstring(lineNumber) + L")";
        // The destructor has no line of its own: the record keeps the one
        // where the scope began.
        logger.log(level, fileName.c_str(), lineNumber, functionName.c_str(), text);
    } catch (...) {
        // The record is lost: reporting the failure would go through the
        // same logger, and the destructor may run while an exception passes.
    }
}
