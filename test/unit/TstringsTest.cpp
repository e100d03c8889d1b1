// Conversions, string algorithms, Builder and format.
#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <limits>
#include <sstream>
#include <ostream>
#include <string>

#include "Errors.h"
#include "tstrings.h"

namespace {

// ---------------------------------------------------------------- conversions

struct Utf8Case {
    // Passed to SCOPED_TRACE, so that a failure inside the loop names its row.
    const char* name;
    std::string utf8;
    // UTF-16 code units, one per element, even where wchar_t is wider than 16 bits: a character
    // above U+FFFF takes two elements.
    NativeString wide;
};

// Each value is appended as it stands, without any encoding step, so a test can also build text
// with unpaired surrogates.
NativeString units(std::initializer_list<std::uint16_t> list) {
    NativeString s;
    for (std::uint16_t u : list) {
        s.push_back(static_cast<wchar_t>(u));
    }
    return s;
}

// Both directions are checked on the same row. Worked example: U+1F600 less 0x10000 is 0xF600; its
// upper ten bits, 0x3D, give 0xD83D and its lower ten, 0x200, give 0xDE00.
TEST(TstringsConversion, RoundTripsValidText) {
    // A hex escape swallows all hex digits that follow it, so the "mixed" literal is split before
    // "b" and "c". The row with a NUL inside passes the length 3, because construction from a bare
    // pointer would stop after "a".
    const Utf8Case cases[] = {
        {"empty", "", L""},
        {"ascii", "abc", L"abc"},
        {"u_umlaut", "\xC3\xBC", units({0x00FC})},
        {"three_byte_euro", "\xE2\x82\xAC", units({0x20AC})},
        {"surrogate_pair", "\xF0\x9F\x98\x80", units({0xD83D, 0xDE00})},
        {"mixed", "a\xC3\xBC" "b\xF0\x9F\x98\x80" "c", units({'a', 0xFC, 'b', 0xD83D, 0xDE00, 'c'})},
        {"embedded_nul", std::string("a\0b", 3), NativeString(L"a\0b", 3)},
    };
    for (const Utf8Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(tstrings::fromUtf8(c.utf8), c.wide);
        EXPECT_EQ(tstrings::toUtf8(c.wide), c.utf8);
    }
}

// One bad byte discards the whole text, including the valid part before it, so a caller cannot
// tell bad input from empty input by the result. Decoded carelessly, C0 AF would give "/", ED A0
// 80 the surrogate U+D800 and F4 90 80 80 the value 0x110000, just past the last code point.
TEST(TstringsConversion, InvalidUtf8GivesEmptyText) {
    const struct {
        const char* name;
        std::string bytes;
    } cases[] = {
        {"bad_continuation_C3_28", "\xC3\x28"},
        {"lone_continuation", "\x80"},
        {"truncated_three_byte", "\xE2\x82"},
        {"overlong_slash", "\xC0\xAF"},
        {"encoded_surrogate", "\xED\xA0\x80"},
        {"above_10FFFF", "\xF4\x90\x80\x80"},
        {"invalid_after_valid_text", "valid\xFF"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(tstrings::fromUtf8(c.bytes), L"");
    }
}

// This direction is lenient where fromUtf8 is strict: EF BF BD is U+FFFD, put in place of the one
// bad unit, and the rest is kept. The "x" after a lone high surrogate must therefore survive, and
// a reversed pair gives two replacements, not one.
TEST(TstringsConversion, UnpairedSurrogateBecomesReplacementCharacter) {
    const struct {
        const char* name;
        NativeString wide;
        std::string utf8;
    } cases[] = {
        {"lone_high", units({0xD83D}), "\xEF\xBF\xBD"},
        {"lone_low", units({0xDE00}), "\xEF\xBF\xBD"},
        {"high_then_letter", units({0xD83D, 'x'}), "\xEF\xBF\xBDx"},
        {"reversed_pair", units({0xDE00, 0xD83D}), "\xEF\xBF\xBD\xEF\xBF\xBD"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(tstrings::toUtf8(c.wide), c.utf8);
    }
}

// Restricted to ASCII, because what other characters become depends on the code page of the
// machine.
TEST(TstringsConversion, AnsiCodePageKeepsAscii) {
    EXPECT_EQ(tstrings::toACP(L"plain ASCII 123"), "plain ASCII 123");
    EXPECT_EQ(tstrings::toACP(L""), "");
}

// ------------------------------------------------------------ string algorithms

TEST(TstringsAlgorithms, ToLowerChangesOnlyAtoZ) {
    // 0xC4 is a capital letter in Latin-1 but lies outside A to Z, so it must stay whatever the
    // locale says.
    EXPECT_EQ(tstrings::toLower(units({'A', 'B', 'C', '-', 0xC4, 'z'})),
              units({'a', 'b', 'c', '-', 0xC4, 'z'}));
    // "@" and "[" are the neighbours of "A" and "Z", as "`" and "{" are of "a" and "z"; an
    // off-by-one in the range test would change one of them.
    EXPECT_EQ(tstrings::toLower(L"@[`{AZaz09"), L"@[`{azaz09");
    EXPECT_EQ(tstrings::toLower(L""), L"");
}

// An empty affix matches at both ends, even in an empty text. A text shorter than the affix must
// give false; computing the start of the suffix as text size less affix size would wrap around
// there.
TEST(TstringsAlgorithms, StartsWithAndEndsWith) {
    const struct {
        const char* name;
        NativeString text;
        NativeString affix;
        bool starts;
        bool ends;
    } cases[] = {
        {"empty_affix", L"ab", L"", true, true},
        {"both_empty", L"", L"", true, true},
        {"text_shorter", L"a", L"ab", false, false},
        {"prefix", L"abc", L"ab", true, false},
        {"suffix", L"abc", L"bc", false, true},
        {"whole", L"abc", L"abc", true, true},
        {"case_sensitive", L"ABC", L"ab", false, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(tstrings::startsWith(c.text, c.affix), c.starts);
        EXPECT_EQ(tstrings::endsWith(c.text, c.affix), c.ends);
    }
}

// Declared at namespace scope because the fixture, the printer and the table below all use it.
struct SplitCase {
    const char* name;
    NativeString text;
    NativeString delimiter;
    // The expected result in order, with empty pieces kept as empty strings.
    NativeStringArray pieces;
};

// Lets CTest and GoogleTest name the case instead of dumping its bytes.
void PrintTo(const SplitCase& c, std::ostream* os) {
    *os << c.name;
}

class TstringsSplit : public ::testing::TestWithParam<SplitCase> {};

// Runs once per row of the table below, as a test of its own, so one failing row does not hide the
// others.
TEST_P(TstringsSplit, GivesThePieces) {
    EXPECT_EQ(tstrings::split(GetParam().text, GetParam().delimiter), GetParam().pieces);
}

// With a non-empty text and delimiter, n delimiters give n + 1 pieces: "a;;b" has two and gives
// three, the middle one empty. An empty text or an empty delimiter gives no pieces at all. The row
// names become part of the test names, so they must be unique and consist of letters, digits and
// underscores.
INSTANTIATE_TEST_SUITE_P(
    Table, TstringsSplit,
    ::testing::Values(SplitCase{"empty_text", L"", L";", {}},
                      SplitCase{"no_delimiter_in_text", L"abc", L";", {L"abc"}},
                      SplitCase{"empty_piece_between", L"a;;b", L";", {L"a", L"", L"b"}},
                      SplitCase{"trailing_delimiter", L"a;", L";", {L"a", L""}},
                      SplitCase{"only_delimiter", L";", L";", {L"", L""}},
                      SplitCase{"empty_delimiter", L"abc", L"", {}},
                      SplitCase{"leading_delimiter", L";a", L";", {L"", L"a"}},
                      SplitCase{"long_delimiter", L"a<>b<>", L"<>", {L"a", L"b", L""}}),
    [](const ::testing::TestParamInfo<SplitCase>& info) { return std::string(info.param.name); });

// The search runs from left to right and goes on behind the inserted text; searching that again
// would never end for "X" replaced by "XX". In "aaa" the match at 0 uses up two units, the search
// resumes at 2, and the single "a" left there gives "ba". An empty search text leaves the input
// unchanged.
TEST(TstringsAlgorithms, Replace) {
    const struct {
        const char* name;
        NativeString text, search, replacement, result;
    } cases[] = {
        {"inserted_text_not_searched", L"aXbX", L"X", L"XX", L"aXXbXX"},
        {"empty_search", L"abc", L"", L"X", L"abc"},
        {"no_occurrence", L"abc", L"d", L"X", L"abc"},
        {"remove", L"a--b--", L"--", L"", L"ab"},
        {"macro", L"$APPDIR\\x;$APPDIR", L"$APPDIR", L"C:\\app", L"C:\\app\\x;C:\\app"},
        {"overlapping", L"aaa", L"aa", L"b", L"ba"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(tstrings::replace(c.text, c.search, c.replacement), c.result);
    }
}

TEST(TstringsAlgorithms, Join) {
    const struct {
        const char* name;
        NativeStringArray list;
        NativeString result;
    } cases[] = {
        {"empty_list", {}, L""},
        {"one_element", {L"a"}, L"a"},
        {"empty_element_in_the_middle", {L"a", L"", L"b"}, L"a;;b"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The separator may be a string or a single character, and both forms must agree. It
        // stands between elements, not after the last one, and an empty element still gets its
        // separators.
        EXPECT_EQ(tstrings::join(c.list, NativeString(L";")), c.result);
        EXPECT_EQ(tstrings::join(c.list, L';'), c.result);
    }
    // A separator of more than one unit, which the character form cannot express.
    EXPECT_EQ(tstrings::join({L"a", L"b"}, NativeString(L", ")), L"a, b");
}

// --------------------------------------------------------------------- Builder

TEST(TstringsBuilder, NarrowStringIsDecodedAsUtf8) {
    // The argument type decides the treatment: a std::string is taken as UTF-8, so the two bytes
    // become one character. Compare the next test, where the same bytes arrive as a character
    // pointer.
    EXPECT_EQ((tstrings::Builder() << std::string("\xC3\xBC")).str(), units({0xFC}));
}

TEST(TstringsBuilder, NarrowTextIsWidenedByteByByte) {
    // Each byte becomes one wide character of the same value, so C3 BC gives two. Text beyond
    // ASCII has to be passed as std::string to be decoded.
    EXPECT_EQ((tstrings::Builder() << "\xC3\xBC").str(), units({0xC3, 0xBC}));
    EXPECT_EQ((tstrings::Builder() << "plain").str(), L"plain");
}

TEST(TstringsBuilder, StartsWithDecodedUtf8) {
    // The constructor decodes a std::string just as operator<< does. The literal is split before
    // "e", which would otherwise count as a further hex digit of the escape.
    EXPECT_EQ(tstrings::Builder(std::string("Gr\xC3\xBC\xC3\x9F" "e")).str(),
              units({'G', 'r', 0xFC, 0xDF, 'e'}));
    EXPECT_EQ(tstrings::Builder().str(), L"");
}

TEST(TstringsBuilder, AppendsTextsCharactersAndIntegers) {
    const NativeString dir = L"C:\\runtime";
    EXPECT_EQ((tstrings::Builder() << "Failed to find JVM in \"" << dir << "\" directory.").str(),
              L"Failed to find JVM in \"C:\\runtime\" directory.");
    EXPECT_EQ((tstrings::Builder() << L"wide" << L' ' << L'c').str(), L"wide c");
    // -9000000000 does not fit into 32 bits and 18446744073709551615 is 2^64 - 1, so a detour
    // through a narrower or signed type would show.
    EXPECT_EQ((tstrings::Builder() << -42 << L' ' << 42u << L' ' << std::int64_t{-9000000000}
                                   << L' ' << std::uint64_t{18446744073709551615u})
                  .str(),
              L"-42 42 -9000000000 18446744073709551615");
    // The smallest 32-bit value is written as a difference because 2147483648 by itself is no int
    // literal.
    EXPECT_EQ((tstrings::Builder() << std::uint32_t{4294967295u} << L' ' << std::int32_t{-2147483647 - 1}).str(),
              L"4294967295 -2147483648");
    EXPECT_EQ((tstrings::Builder() << 1234567).str(), L"1234567"); // no digit grouping
}

TEST(TstringsBuilder, NullTextsAppendNothing) {
    // Typed variables, so that the overloads for narrow and wide text are chosen; a bare nullptr
    // would have a type of its own.
    const char* narrow = nullptr;
    const wchar_t* wide = nullptr;
    // A null text must not stop later output either: the "b" after the two nulls still has to
    // arrive.
    EXPECT_EQ((tstrings::Builder() << "a" << narrow << wide << "b").str(), L"ab");
}

TEST(TstringsBuilder, PointersUseTheStreamRendering) {
    int value = 0;
    const void* p = &value;
    // How a pointer prints is up to the implementation, so the expected text comes from a stream
    // and is not spelled out.
    std::wostringstream expected;
    expected << p;
    EXPECT_EQ((tstrings::Builder() << p).str(), expected.str());
    // Guards the comparison above, which would also hold if both sides were empty.
    EXPECT_FALSE((tstrings::Builder() << p).str().empty());
}

// Builder formats these itself; the text must stay what a wide stream in its
// default state prints.
TEST(TstringsBuilder, RendersValuesAsAWideStreamDoes) {
    // The generic parameter keeps the exact type of the value, so that the stream and Builder each
    // choose their overload for that type and not for a promoted one.
    const auto check = [](const char* name, const auto& value) {
        SCOPED_TRACE(name);
        std::wostringstream expected;
        expected << value;
        EXPECT_EQ((tstrings::Builder() << value).str(), expected.str());
    };
    check("zero", 0);
    // The extremes matter for hand-written formatting: the smallest signed value has no positive
    // counterpart in its type, so negating it before taking digits would overflow.
    check("int_min", std::numeric_limits<int>::min());
    check("int_max", std::numeric_limits<int>::max());
    check("unsigned_max", std::numeric_limits<unsigned>::max());
    check("long_min", std::numeric_limits<long>::min());
    check("unsigned_long_max", std::numeric_limits<unsigned long>::max());
    check("long_long_min", std::numeric_limits<long long>::min());
    check("long_long_max", std::numeric_limits<long long>::max());
    check("size_max", std::numeric_limits<std::size_t>::max());
    check("short", static_cast<short>(-5));
    // A wide stream has no character overload for unsigned char, so 200 prints as three digits,
    // whereas the plain char below prints as a letter.
    check("unsigned_char_is_a_number", static_cast<unsigned char>(200));
    check("char_is_a_character", 'A');
    // Without boolalpha a stream prints 1 and 0, not words.
    check("true", true);
    check("false", false);
    int value = 0;
    check("pointer", static_cast<const void*>(&value));
    // An int* converts to const void* on a stream; Builder must print the address too and not,
    // say, treat the pointer as a bool.
    check("pointer_to_object", &value);
}

#ifdef _WIN32
// The C runtime's "%p": every hex digit of the address, upper case, no prefix.
TEST(TstringsBuilder, PointersInTheWindowsRendering) {
    // The width follows the pointer size, two digits per byte. With 8-byte pointers 0x12ab is
    // twelve zeros and "12AB", and null is sixteen zeros.
    const struct {
        const char* name;
        std::uintptr_t address;
        NativeString text;
    } cases[] = {
        {"null", 0, NativeString(sizeof(void*) * 2, L'0')},
        {"small", 0x12ab, NativeString(sizeof(void*) * 2 - 4, L'0') + L"12AB"},
        {"all_bits", ~std::uintptr_t{0}, NativeString(sizeof(void*) * 2, L'F')},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ((tstrings::Builder() << reinterpret_cast<const void*>(c.address)).str(), c.text);
    }
}
#endif

TEST(TstringsBuilder, NarrowStreamReceivesUtf8) {
    std::ostringstream out;
    // Wide text goes into a narrow stream as UTF-8: one byte for "x", two for 0xFC and three for
    // 0x20AC.
    out << (tstrings::Builder() << units({'x', 0xFC, 0x20AC}));
    EXPECT_EQ(out.str(), "x\xC3\xBC\xE2\x82\xAC");
}

// ---------------------------------------------------------------------- format

TEST(TstringsFormat, PadsNumbersAndInsertsWideText) {
    EXPECT_EQ(tstrings::format(L"%04u/%02u/%02u %02u:%02u:%02u.%03u", 987u, 3u, 2u, 9u, 5u, 7u, 42u),
              L"0987/03/02 09:05:07.042");
    // "%ls" means wide text on every platform, whereas "%s" in a wide format differs between the
    // Windows runtime and others.
    EXPECT_EQ(tstrings::format(L"%ls (PID: %u, TID: %u), ", L"A.exe", 1234u, 5678u),
              L"A.exe (PID: 1234, TID: 5678), ");
    EXPECT_EQ(tstrings::format(L"no conversions"), L"no conversions");
    EXPECT_EQ(tstrings::format(L""), L"");
}

TEST(TstringsFormat, GrowsPastTheFirstSteps) {
    // Lengths on both sides of 256 and 512, where the terminator decides: 255 units and a
    // terminator fill 256 exactly, 256 units need one more. 70000 lies far beyond.
    for (std::size_t length : {255u, 256u, 257u, 511u, 512u, 600u, 70000u}) {
        SCOPED_TRACE(length);
        const NativeString text(length, L'x');
        EXPECT_EQ(tstrings::format(L"%ls", text.c_str()), text);
        // The brackets shift the total by two, and the closing one shows whether the end of the
        // text was cut off.
        EXPECT_EQ(tstrings::format(L"<%ls>", text.c_str()), L"<" + text + L">");
    }
}

TEST(TstringsFormat, TextLongerThanTheBoundThrows) {
    // The bound includes the terminator, so a text of exactly this many units is already one too
    // long.
    const NativeString text(tstrings::maxFormatUnits, L'y');
    try {
        tstrings::format(L"%ls", text.c_str());
        FAIL() << "no exception";
    } catch (const OvErrorBase& e) {
        // The message quotes the format, not the long argument. It also spells out the bound,
        // 1048576 or 2^20, so a change of maxFormatUnits has to be repeated here.
        EXPECT_EQ(std::string(e.plainMessage()),
                  "tstrings::format(\"%ls\") failed: the text does not fit into 1048576 characters");
    }
    // One unit less than the bound (the terminator needs the last one) fits.
    const NativeString fits(tstrings::maxFormatUnits - 1, L'z');
    EXPECT_EQ(tstrings::format(L"%ls", fits.c_str()).size(), fits.size());
}

TEST(TstringsFormat, FormatTheFormatterRejectsThrowsAtOnce) {
    try {
#ifdef _WIN32
        // "%n" is refused by the Universal CRT; without the guard of the
        // invalid-parameter handler it would end the process.
        int count = 0;
        tstrings::format(L"abc%n", &count);
#else
        // Bytes that are no multibyte text in the C locale.
        tstrings::format(L"%s", "\xFF\xFE");
#endif
        FAIL() << "no exception";
    } catch (const OvErrorBase& e) {
        // A rejected format must be told apart from a text that is too long, since a larger buffer
        // would not help. Only this part of the message is compared because the two platforms use
        // different formats.
        EXPECT_NE(std::string(e.plainMessage())
                      .find("failed: the formatter cannot process the format or its arguments"),
                  std::string::npos)
            << e.plainMessage();
    }
}

} // namespace
