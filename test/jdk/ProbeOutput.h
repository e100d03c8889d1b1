#pragma once

#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace jdktest {

// The lines the probe application prints about what it received, built
// here from UTF-8 texts: a text is quoted and followed by its code points
// in hex.
std::string probeQuoted(const std::string& utf8);
// "args N" and one "arg I ..." line per argument.
std::vector<std::string> probeArgLines(const std::vector<std::string>& args);
// "prop NAME ..."; nullopt: the property is not set.
std::string probeProperty(const std::string& name, const std::optional<std::string>& value);

// Checks that lines holds each expected line, in this order; others may
// come between them.
::testing::AssertionResult hasLinesInOrder(const std::vector<std::string>& lines,
                                           const std::vector<std::string>& expected);
// The same with regular expressions, each searched for in one line.
::testing::AssertionResult hasMatchesInOrder(const std::vector<std::string>& lines,
                                             const std::vector<std::string>& patterns);

// text with the characters that mean something in a regular expression
// escaped.
std::string regexEscape(const std::string& text);

} // namespace jdktest
