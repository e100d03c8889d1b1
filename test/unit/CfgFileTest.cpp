/*
 * Checks how CfgFile turns raw bytes into sections, keys and value lists, how it replaces macros
 * in those values, and how TextLineReader cuts bytes into lines. Parser tests feed bytes in
 * through parseBytes or a file in a ScratchDir, then compare the flat text made by dump, so one
 * string covers content and order. Error tests compare whole messages, including the path and the
 * number of the offending line. Macro tests share a fixture whose RecordCapture tells a quiet,
 * finished substitution from one that was stopped and logged.
 */
#include <gtest/gtest.h>

#include <cerrno>
#include <filesystem>
#include <stdexcept>
#include <string>
#include <vector>

#include "CfgFile.h"
#include "Errors.h"
#include "PlainError.h"
#include "PlatformSyntax.h"
#include "RecordCapture.h"
#include "ScratchDir.h"
#include "StringByteSource.h"
#include "TextLineReader.h"

using namespace std::string_literals;

namespace {

using Section = CfgFile::SectionKey;
using Property = CfgFile::PropertyKey;

// Sets the order of the headers in dump, whatever the order in the input. A section that is not
// listed here is invisible to dump, which is why values under Section::none are checked through
// sectionData instead.
const Section* const allSections[] = {
    &Section::Application, &Section::JavaOptions, &Section::AppCDSJavaOptions,
    &Section::AppCDSGenerateCacheJavaOptions, &Section::ArgOptions,
};

// Every stored value as "key=value" lines under "[section]" headers, in the
// order of the maps.
NativeString dump(const CfgFile& cfg) {
    NativeString text;
    for (const Section* section : allSections) {
        // Absent sections come back as empty data, so dump shows an absent and an empty section
        // alike: not at all.
        const CfgFile::SectionData& data = cfg.sectionData(*section);
        if (data.empty()) {
            continue;
        }
        text += L"["s + section->name() + L"]\n";
        for (const auto& [key, values] : data) {
            for (const NativeString& value : values) {
                // An empty value still gives a line, "app.mainjar=", while a key with no values
                // would give none.
                text += key.name() + L"="s + value + L"\n";
            }
        }
    }
    return text;
}

// The name passed to parse is just for messages; nothing is opened under it. The byte source ends
// with the call, so the result must hold its own values.
CfgFile parseBytes(const std::string& bytes) {
    StringByteSource input(bytes);
    return CfgFile::parse(input, L"test.cfg");
}

// The two strings are std::string and NativeString rather than pointers so that a case can hold
// NUL bytes, given with the s suffix. The name becomes part of the test's name, so it has to be
// unique and made of letters, digits or underscores.
struct ParseCase {
    const char* name;
    std::string bytes;
    NativeString expected;
};

// GoogleTest finds this by argument type. Without it, a failing case would be shown as the raw
// bytes of the struct.
void PrintTo(const ParseCase& c, std::ostream* os) { *os << c.name; }

class CfgFileParseTest : public ::testing::TestWithParam<ParseCase> {};

TEST_P(CfgFileParseTest, StoresKnownKeysOfKnownSections) {
    EXPECT_EQ(dump(parseBytes(GetParam().bytes)), GetParam().expected);
}

// Keys come out in name order, so app.mainclass precedes app.mainjar even where the input has them
// the other way round; values of one key keep input order. "[Application]x]" names the section
// "Application]x", which is unknown, so the key after it is dropped. "M\r\r\n" loses one CR and
// keeps the other. The inputs with 0x1a and with invalid UTF-8 also hold an unclosed header: had
// that line reached the parser, it would have thrown, so a result proves that it was skipped.
INSTANTIATE_TEST_SUITE_P(
    Lines, CfgFileParseTest,
    ::testing::Values(
        ParseCase{"Empty", "", L""},
        ParseCase{"RepeatedKeyAppendsInFileOrder",
                  "[Application]\napp.mainjar=a.jar\napp.mainclass=M\napp.mainjar=b.jar\n",
                  L"[Application]\napp.mainclass=M\napp.mainjar=a.jar\napp.mainjar=b.jar\n"},
        ParseCase{"SplitAtFirstEquals",
                  "[JavaOptions]\njava-options=-Dx=1\njava-options=a;b[c]=d\n",
                  L"[JavaOptions]\njava-options=-Dx=1\njava-options=a;b[c]=d\n"},
        ParseCase{"NameWithoutEqualsHasEmptyValue", "[Application]\napp.mainjar\n",
                  L"[Application]\napp.mainjar=\n"},
        ParseCase{"NamesMatchExactlyAndValuesKeepBlanks",
                  "[Application]\n app.mainjar=x\nApp.MainJar=y\napp.mainjar =z\n"
                  "app.mainclass= Main \n",
                  L"[Application]\napp.mainclass= Main \n"},
        ParseCase{"BackslashBeforeEqualsStaysInName",
                  "[Application]\napp\\=x=y\napp.mainjar\\=a=b\n=app.mainjar\n"
                  "app.splash=C:\\s\\=x\n",
                  L"[Application]\napp.splash=C:\\s\\=x\n"},
        ParseCase{"HeaderNameEndsAtLastBracket",
                  "[Application] ; note\napp.mainjar=a\n[Application]x]\napp.mainclass=b\n"
                  "[ Application ]\napp.mainclass=c\n[]\napp.mainclass=d\n"
                  "[application]\napp.mainclass=e\n",
                  L"[Application]\napp.mainjar=a\n"},
        ParseCase{"PropertiesOutsideKnownSectionsDropped",
                  "app.mainjar=early\n[Unknown]\napp.mainjar=u\n[ArgOptions]\narguments=a\n",
                  L"[ArgOptions]\narguments=a\n"},
        ParseCase{"RepeatedSectionReplacesWhole",
                  "[ArgOptions]\narguments=a\narguments=a2\n[JavaOptions]\njava-options=-X\n"
                  "[Application]\napp.mainjar=j\n[ArgOptions]\narguments=b\n"
                  "[Application]\napp.mainclass=M\n",
                  L"[Application]\napp.mainclass=M\n[JavaOptions]\njava-options=-X\n"
                  L"[ArgOptions]\narguments=b\n"},
        ParseCase{"RepeatedSectionWithoutKnownKeyKeepsEarlier",
                  "[ArgOptions]\narguments=a\n[ArgOptions]\nunknown=b\n[ArgOptions]\n",
                  L"[ArgOptions]\narguments=a\n"},
        ParseCase{"EveryKeyInEverySection",
                  "[AppCDSJavaOptions]\njava-options=-Xshare\n"
                  "[AppCDSGenerateCacheJavaOptions]\narguments=gen\n"
                  "[ArgOptions]\napp.version=1\n"
                  "[Application]\napp.memory=2\napp.runtime=r\napp.modulepath=m\n",
                  L"[Application]\napp.memory=2\napp.modulepath=m\napp.runtime=r\n"
                  L"[AppCDSJavaOptions]\njava-options=-Xshare\n"
                  L"[AppCDSGenerateCacheJavaOptions]\narguments=gen\n"
                  L"[ArgOptions]\napp.version=1\n"},
        ParseCase{"ByteOrderMarkHidesFirstHeader",
                  "\xEF\xBB\xBF[Application]\napp.mainjar=a\n[ArgOptions]\narguments=x\n",
                  L"[ArgOptions]\narguments=x\n"},
        ParseCase{"CrLfLikeLf",
                  "[Application]\r\napp.mainjar=a.jar\r\n\r\n;c\r\napp.mainclass=M \r\n",
                  L"[Application]\napp.mainclass=M \napp.mainjar=a.jar\n"},
        ParseCase{"LoneCrStays",
                  "[Application]\napp.mainjar=a\rb\napp.mainclass=M\r\r\napp.splash=s\r",
                  L"[Application]\napp.mainclass=M\r\napp.mainjar=a\rb\napp.splash=s\r\n"},
        ParseCase{"CtrlZEndsInput",
                  "[Application]\napp.mainjar=a\x1a\napp.mainclass=M\n[Broken\n",
                  L"[Application]\napp.mainjar=a\n"},
        ParseCase{"CommentOnlyAtLineStart",
                  "[Application]\n;app.mainjar=x\n ;app.mainclass=y\n#app.splash=z\n"
                  "#=z\napp.mainjar=real\n",
                  L"[Application]\napp.mainjar=real\n"},
        ParseCase{"InvalidUtf8LineSkippedLikeBlank",
                  "[Application]\napp.mainjar=\xff\napp.mainclass=\xc3\xbc\n"
                  "[ArgOptions\xc0]\narguments=still-application\n[Java\xc3(\n",
                  L"[Application]\napp.mainclass=\u00fc\narguments=still-application\n"},
        ParseCase{"NulBytesAreText",
                  "[Application]\napp.mainjar=a\0b\napp.main\0class=x\n\0\n"s,
                  L"[Application]\napp.mainjar=a\0b\n"s},
        ParseCase{"LastLineWithoutLineFeed", "[Application]\napp.mainjar=a.jar",
                  L"[Application]\napp.mainjar=a.jar\n"}),
    [](const ::testing::TestParamInfo<ParseCase>& info) { return info.param.name; });

// Lines as the C runtime's text mode gives them, whatever the read size.
TEST(TextLineReader, SameLinesForEveryChunkSize) {
    // The lines are expected without their terminators. {} means that the first readLine already
    // returns false, {""} that there is one empty line.
    struct Case {
        std::string bytes;
        std::vector<std::string> lines;
    };
    // Just the CR directly before a LF is dropped: "\r\r\n" gives "\r". The byte 0x1a ends the
    // input wherever it stands: "x\x1ay\nz\n" gives "x" alone, and at the start of a line it adds
    // no empty line.
    const Case cases[] = {
        {"", {}},
        {"\n", {""}},
        {"a\r\nb", {"a", "b"}},
        {"a\r", {"a\r"}},
        {"\r\r\n\r\n\n", {"\r", "", ""}},
        {"a\rb\r\r", {"a\rb\r\r"}},
        {"x\x1ay\nz\n", {"x"}},
        {"x\n\x1a\n", {"x"}},
        {"\x1a", {}},
        {"a\0b\n\0"s, {"a\0b"s, "\0"s}},
    };
    for (const Case& c : cases) {
        // With a chunk of 1 the CR and its LF arrive in separate reads; 2 and 3 move the boundary
        // through the other positions.
        for (const std::size_t chunk : {std::size_t(1), std::size_t(2), std::size_t(3),
                                        TextLineReader::defaultChunkSize}) {
            StringByteSource input(c.bytes);
            TextLineReader reader(input, chunk);
            std::vector<std::string> lines;
            // The same string goes into each call, so readLine has to replace its content.
            // Appending would show in the second line.
            std::string line;
            while (reader.readLine(line)) {
                lines.push_back(line);
            }
            EXPECT_EQ(lines, c.lines) << "chunk " << chunk << ", input " << ::testing::PrintToString(c.bytes);
            // Holds also where 0x1a ended the input with bytes still unread.
            EXPECT_TRUE(reader.reachedEnd());
        }
    }
}

TEST(TextLineReader, CrLfAcrossReadBoundary) {
    // The CR is the last byte of the first read, its LF the first of the next.
    const std::string head = "[Application]\napp.mainjar=";
    // The head is 26 bytes, 14 for the header line and 12 for "app.mainjar=", so the value is 27
    // shorter than the chunk and the CR lands at index chunk - 1. The default chunk must be at
    // least 27, or the unsigned subtraction wraps round.
    const std::string value(TextLineReader::defaultChunkSize - head.size() - 1, 'v');
    const CfgFile cfg = parseBytes(head + value + "\r\napp.mainclass=M\r\n");
    EXPECT_EQ(dump(cfg), L"[Application]\napp.mainclass=M\napp.mainjar=" +
                             NativeString(value.size(), L'v') + L"\n");
}

// GoogleTest builds a new fixture object for each test, so tests can all write "app.cfg" without
// meeting one another's file.
class CfgFileLoadTest : public ::testing::Test {
protected:
    ScratchDir dir;
};

TEST_F(CfgFileLoadTest, ReadsTheFile) {
    const NativeString path = dir.write(
        "app.cfg", "[Application]\r\napp.classpath=a.jar\r\napp.classpath=b.jar\r\n");
    const CfgFile cfg = CfgFile::load(path);
    EXPECT_EQ(dump(cfg), L"[Application]\napp.classpath=a.jar\napp.classpath=b.jar\n");
}

TEST_F(CfgFileLoadTest, NonAsciiPath) {
    // Name and content are given as UTF-8 bytes. The name mixes Latin letters with a Japanese one,
    // which no single-byte code page can hold, so a path narrowed on the way to the open call
    // would not find the file. In the content, the pair C3 BC has to arrive as the one character
    // U+00FC.
    const NativeString path = dir.write("Gr\xc3\xbc\xc3\x9f \xe6\x97\xa5.cfg",
                                        "[ArgOptions]\narguments=\xc3\xbc\n");
    EXPECT_EQ(dump(CfgFile::load(path)), L"[ArgOptions]\narguments=\u00fc\n");
}

TEST_F(CfgFileLoadTest, MissingBracketNamesItsLine) {
    // Blank lines, comments and a CR LF blank line count.
    const NativeString path = dir.write(
        "app.cfg",
        "[Application]\napp.mainjar=a\n\n;comment\n\r\n[JavaOptions]\n[Application\n"
        "[ArgOptions\n");
    // Counted from 1: header, app.mainjar, blank, comment, CR LF blank, [JavaOptions], and
    // "[Application" as 7. The line after it is unclosed too, but the first error ends the parse.
    EXPECT_EQ(plainErrorOf([&] { CfgFile::load(path); }),
              "Error parsing [" + tstrings::toUtf8(path) +
                  "] file at 7: Missing ']' character");
}

TEST_F(CfgFileLoadTest, ErrorTextCarriesThrowSite) {
    const NativeString path = dir.write("app.cfg", "[Application");
    try {
        CfgFile::load(path);
        FAIL() << "no error";
    } catch (const std::runtime_error& e) {
        // rfind with position 0 matches at the start alone, so this is a test for a prefix. what()
        // carries the throw site in front of the message, which the texts from plainErrorOf do not
        // have.
        EXPECT_EQ(std::string(e.what()).rfind("CfgFile.cpp(", 0), 0u) << e.what();
    }
}

TEST_F(CfgFileLoadTest, MissingFileIsOpenError) {
    const NativeString path = dir.path("missing.cfg");
    // The system's wording depends on the runtime, so the expected text is built from the error
    // code.
    EXPECT_EQ(plainErrorOf([&] { CfgFile::load(path); }),
              "Error opening \"" + tstrings::toUtf8(path) +
                  "\" file: " + errnoTextFor(ENOENT));
}

// Serves its text and then fails the way a device does.
class FailingSource : public StringByteSource {
public:
    using StringByteSource::StringByteSource;

    // A return of 0 stands for the end of the data as well as for a failure; failed() tells the
    // two apart and errno gives the reason. Both methods test exhausted(), so a source with empty
    // text fails on its first read.
    std::size_t read(char* buffer, std::size_t size) override {
        if (exhausted()) {
            errno = EIO;
            return 0;
        }
        return StringByteSource::read(buffer, size);
    }
    // Becomes true once the text is used up, before the failing read has set errno. The EIO text
    // expected below therefore needs a reader that makes this last read before it asks.
    bool failed() const override { return exhausted(); }
};

// The text stops inside a line. At a normal end of input that line would count, as the case
// LastLineWithoutLineFeed shows; after a read failure the parse has to throw instead of returning
// a cut value.
TEST(CfgFileReadError, StopsWithoutPartialResult) {
    FailingSource input("[Application]\napp.mainjar=a\napp.mainclass=trunc");
    EXPECT_EQ(plainErrorOf([&] { CfgFile::parse(input, L"C:\\app\\x.cfg"); }),
              "Failed to read \"C:\\app\\x.cfg\" file up to the end: " +
                  errnoTextFor(EIO));
}

// Hostile input: each file gives the parser's result or its error message.
struct CorpusCase {
    // Also the suffix of the test's name, so it follows the same rules as the name in ParseCase.
    const char* name;
    // Makes the input in dir (or names a file of the committed corpus) and
    // returns its path.
    NativeString (*make)(const ScratchDir& dir);
    // The expected dump, or the expected error with "<path>" for the path.
    NativeString expected;
    // Empty when the load has to succeed. Where it is set, the expected dump is empty, because a
    // load that throws assigns nothing.
    std::string error;
};

// Resolved against the working directory, so the tests must be started from the directory that
// holds cfg-corpus. Existence is not checked here: an absent file shows up as an open error in the
// comparison. The detour through UTF-8 gives a NativeString on platforms with narrow and with wide
// paths.
NativeString committed(const char* name) {
    return tstrings::fromUtf8(
        (std::filesystem::current_path() / "cfg-corpus" / name).u8string());
}

// Appends whole pieces, so the result can be longer than asked by less than one piece: 11-byte
// "Application" up to 5242880 gives 476626 pieces, 5242886 bytes. The reserve covers this excess.
// The piece must not be empty, or the loop would not end.
std::string repeated(const std::string& piece, std::size_t totalSize) {
    std::string text;
    text.reserve(totalSize + piece.size());
    while (text.size() < totalSize) {
        text += piece;
    }
    return text;
}

constexpr std::size_t fiveMegabytes = 5 * 1024 * 1024;

#ifdef _WIN32
// The Windows runtime refuses to open a directory and sets EACCES.
const int directoryOpenErrno = EACCES;
#else
// On Linux a directory can be opened for reading and the first read fails with EISDIR. The case
// Directory still expects an error about opening.
const int directoryOpenErrno = EISDIR;
#endif

// The lambdas capture nothing, which lets them convert to the plain function pointer make. They
// run inside the test, so the large inputs are written when their case is due, whereas the
// expected strings are built with the array.
const CorpusCase corpusCases[] = {
    {"BinaryGarbage", [](const ScratchDir&) { return committed("binary-garbage.cfg"); },
     L"[Application]\napp.mainjar=buried.jar\n", ""},
    {"NulBytes", [](const ScratchDir&) { return committed("nul-bytes.cfg"); },
     L"[Application]\napp.mainjar=a\0b.jar\n"s, ""},
    {"CrLineEnds", [](const ScratchDir&) { return committed("cr-line-ends.cfg"); }, L"", ""},
    {"OnlyCrs", [](const ScratchDir&) { return committed("only-crs.cfg"); }, L"", ""},
    {"HeaderUnclosedAtFirstLine",
     [](const ScratchDir&) { return committed("header-unclosed-first-line.cfg"); }, L"",
     "Error parsing [<path>] file at 1: Missing ']' character"},
    {"HeaderUnclosedAtLastLine",
     [](const ScratchDir&) { return committed("header-unclosed-last-line.cfg"); }, L"",
     "Error parsing [<path>] file at 5: Missing ']' character"},
    {"InvalidUtf8InHeaders",
     [](const ScratchDir&) { return committed("header-invalid-utf8.cfg"); },
     L"[Application]\napp.mainjar=a.jar\njava-options=-Xmx1g\n[ArgOptions]\narguments=ok\n",
     ""},
    {"FiveMegabyteLine",
     [](const ScratchDir& dir) {
         // The closing "x]" is a name without "=" that matches no property, so it leaves no trace
         // in the dump. It also shows that the parse went on after the long line.
         return dir.write("long.cfg", "[Application]\napp.mainjar=" +
                                          repeated("x", fiveMegabytes) + "\nx]\n");
     },
     L"[Application]\napp.mainjar=" + NativeString(fiveMegabytes, L'x') + L"\n", ""},
    {"FiveMegabyteHeaderWithoutBracket",
     [](const ScratchDir& dir) {
         return dir.write("long.cfg", "[" + repeated("Application", fiveMegabytes));
     },
     L"", "Error parsing [<path>] file at 1: Missing ']' character"},
    {"HundredThousandLines",
     [](const ScratchDir& dir) {
         std::string text = "[ArgOptions]\r\n";
         // The header and 99999 lines from the loop make 100000, so the unclosed header comes at
         // 100001. Odd i gives a value, even i a comment, and both count.
         for (int i = 1; i < 100000; ++i) {
             text += i % 2 ? "arguments=v\r\n" : ";\r\n";
         }
         return dir.write("many.cfg", text + "[JavaOptions\r\n");
     },
     L"", "Error parsing [<path>] file at 100001: Missing ']' character"},
    {"Directory", [](const ScratchDir& dir) { return dir.makeDir("app.cfg"); }, L"",
     "Error opening \"<path>\" file: " + errnoTextFor(directoryOpenErrno)},
};

void PrintTo(const CorpusCase& c, std::ostream* os) { *os << c.name; }

class CfgFileCorpusTest : public ::testing::TestWithParam<CorpusCase> {};

TEST_P(CfgFileCorpusTest, GivesResultOrErrorMessage) {
    const ScratchDir dir;
    const NativeString path = GetParam().make(dir);
    // A copy, because the parameter is const and the path is known once make has run.
    std::string error = GetParam().error;
    const std::size_t placeholder = error.find("<path>");
    if (placeholder != std::string::npos) {
        // 6 is the length of "<path>". One replacement is enough, as each message names the path
        // once.
        error.replace(placeholder, 6, tstrings::toUtf8(path));
    }
    // Declared outside the lambda so that it can be examined after a throw; it is then still the
    // empty default.
    CfgFile cfg;
    const std::string actualError = plainErrorOf([&] { cfg = CfgFile::load(path); });
    // "no error" is what plainErrorOf gives when the action does not throw.
    EXPECT_EQ(actualError, error.empty() ? "no error" : error);
    // Compared inside EXPECT_TRUE because EXPECT_EQ would print both strings on a mismatch, here
    // up to five megabytes apiece.
    EXPECT_TRUE(dump(cfg) == GetParam().expected) << "unexpected content";
}

INSTANTIATE_TEST_SUITE_P(
    Hostile, CfgFileCorpusTest, ::testing::ValuesIn(corpusCases),
    [](const ::testing::TestParamInfo<CorpusCase>& info) { return info.param.name; });

TEST(CfgFileLargeInput, HundredThousandValuesInOrder) {
    const ScratchDir dir;
    std::string text = "[ArgOptions]\n";
    for (int i = 0; i < 100000; ++i) {
        text += "arguments=" + std::to_string(i) + "\n";
    }
    const CfgFile cfg = CfgFile::load(dir.write("many.cfg", text));
    const NativeStringArray& values =
        cfg.sectionData(Section::ArgOptions).find(Property::arguments)->second;
    // Has to be an ASSERT: front, back and the index below are undefined on a shorter list.
    ASSERT_EQ(values.size(), 100000u);
    EXPECT_EQ(values.front(), L"0");
    EXPECT_EQ(values[54321], L"54321");
    EXPECT_EQ(values.back(), L"99999");
}

TEST(CfgFileLargeInput, FiveMegabyteLineOfMacros) {
    const std::string piece = "$APPDIR\\lib\\a.jar;";
    const std::string line = repeated(piece, fiveMegabytes);
    const CfgFile cfg = parseBytes("[Application]\napp.classpath=" + line + "\n")
                            .substituteMacros({{L"$APPDIR", L"C:\\Program Files\\App"}});
    const NativeString& value =
        cfg.sectionData(Section::Application).find(Property::app_classpath)->second.back();
    // Divides without remainder, since repeated adds whole pieces: 291272 of 18 characters.
    const std::size_t count = line.size() / piece.size();
    // 7 is the length of "$APPDIR" and 20 that of its replacement, so each piece grows from 18 to
    // 31 characters.
    EXPECT_EQ(value.size(), count * (piece.size() - 7 + 20));
    // 38 is one replaced piece of 31 characters and the first 7 of the next, so the join between
    // two pieces is checked too.
    EXPECT_EQ(value.substr(0, 38), L"C:\\Program Files\\App\\lib\\a.jar;C:\\Prog");
    EXPECT_EQ(value.find(L'$'), NativeString::npos);
}

class CfgFileMacroTest : public ::testing::Test {
protected:
    // Stores the value as the sole entry of a fresh CfgFile, runs substituteMacros and reads the
    // entry back. That makes begin() valid and lets a test look at one string at a time.
    static NativeString substituted(const NativeString& value,
                                    const CfgFile::MacroTable& macros) {
        CfgFile cfg;
        cfg.replaceValues(Section::Application, Property::app_mainjar, {value});
        const CfgFile result = cfg.substituteMacros(macros);
        return CfgFile::lastValue(*result.sectionData(Section::Application).begin());
    }

    // None of the replacements holds a "$", so they cannot form new names.
    const CfgFile::MacroTable launcherMacros{
        {L"$APPDIR", L"C:\\img\\app"}, {L"$BINDIR", L"C:\\img"}, {L"$ROOTDIR", L"R:"}};
    // Keeps the records written while a test runs.
    RecordCapture recorder;
};

TEST_F(CfgFileMacroTest, ReplacesEveryOccurrenceInEveryValue) {
    const CfgFile cfg = parseBytes(
        "[Application]\napp.classpath=a.jar\napp.classpath=$APPDIR\\b.jar\n"
        "app.mainjar=$APPDIR$APPDIRx\\$HOME\\$BINDIR\\$ROOTDIR$\n"
        "[JavaOptions]\njava-options=-Dp=$ROOTDIR\\lib;$appdir\n");
    const CfgFile result = cfg.substituteMacros(launcherMacros);

    const CfgFile::SectionData& app = result.sectionData(Section::Application);
    EXPECT_EQ(CfgFile::pathListValue(*app.find(Property::app_classpath)),
              L"a.jar" + listSeparator + L"C:\\img\\app\\b.jar");
    // A name is replaced wherever its text occurs, even with a letter right behind it: "$APPDIRx"
    // becomes "C:\img\appx". "$HOME" is not in the table and the last "$" begins no name, so both
    // stay. Case counts as well: "$appdir" below is left alone.
    EXPECT_EQ(CfgFile::lastValue(*app.find(Property::app_mainjar)),
              L"C:\\img\\appC:\\img\\appx\\$HOME\\C:\\img\\R:$");
    EXPECT_EQ(result.sectionData(Section::JavaOptions).begin()->second,
              NativeStringArray{L"-Dp=R:\\lib;$appdir"});
    // The source is left as it was.
    EXPECT_EQ(CfgFile::lastValue(*cfg.sectionData(Section::Application)
                                      .find(Property::app_classpath)),
              L"$APPDIR\\b.jar");
    EXPECT_TRUE(recorder.records.empty());
}

TEST_F(CfgFileMacroTest, RepeatsPassesForNamesFormedByReplacement) {
    // "$APP" + "DIR" forms "$APPDIR" only after $BINDIR was replaced, and
    // $APPDIR comes first in name order: a second pass replaces it.
    const CfgFile::MacroTable macros{
        {L"$APPDIR", L"D"}, {L"$BINDIR", L"$APP"}, {L"$ROOTDIR", L"R"}};
    // The first pass makes "$BINDIRDIR|DDIR" and then "$APPDIR|DDIR"; the second makes "D|DDIR".
    EXPECT_EQ(substituted(L"$BINDIRDIR|$APPDIRDIR", macros), L"D|DDIR");
    // $ROOTDIR comes later in the same pass and sees $APPDIR's text.
    EXPECT_EQ(substituted(L"$APPDIR", {{L"$APPDIR", L"$ROOT"}, {L"$ROOTDIR", L"R"}}),
              L"$ROOT");
    // "$APPDIR" becomes "$ROOT", and with the "DIR" left behind it this reads "$ROOTDIR". A name
    // may thus be formed half from inserted and half from original text, as long as the
    // replacement itself holds no complete macro name.
    EXPECT_EQ(substituted(L"$APPDIRDIR", {{L"$APPDIR", L"$ROOT"}, {L"$ROOTDIR", L"R"}}),
              L"R");
}

// A replacement that contains a name from the table, its own included, becomes fixed text: later
// macros and passes neither change it nor join its end to what follows. Without this rule
// "C:\$APPDIR\app" would grow with every pass.
TEST_F(CfgFileMacroTest, ReplacementHoldingMacroNameIsInsertedAsItStands) {
    const CfgFile::MacroTable macros{{L"$APPDIR", L"C:\\$APPDIR\\app"},
                                     {L"$BINDIR", L"C:\\$ROOTDIR"},
                                     {L"$ROOTDIR", L"R:"}};
    EXPECT_EQ(substituted(L"$APPDIR\\a.jar;$BINDIR;$ROOTDIR", macros),
              L"C:\\$APPDIR\\app\\a.jar;C:\\$ROOTDIR;R:");
    // Neither is a name that starts inside the inserted text and ends after it.
    EXPECT_EQ(substituted(L"$BINDIR$ROOTDIR", {{L"$BINDIR", L"x$BINDIR$"},
                                               {L"$ROOTDIR", L"R"}}),
              L"x$BINDIR$R");
    // The text becomes "x$BINDIR$" followed by "ROOTDIR". The "$ROOTDIR" that can now be read
    // across the seam stays, unlike the seam in the previous test, because this replacement holds
    // a macro name.
    EXPECT_EQ(substituted(L"$BINDIRROOTDIR", {{L"$BINDIR", L"x$BINDIR$"},
                                              {L"$ROOTDIR", L"R"}}),
              L"x$BINDIR$ROOTDIR");
    EXPECT_TRUE(recorder.records.empty());
}

TEST_F(CfgFileMacroTest, RunawayChainStopsAtPassBound) {
    // A directory ending in "$" followed by "APPDIR" rebuilds the name on
    // every pass; a short chain still gets every pass it needs.
    const CfgFile::MacroTable macros{{L"$APPDIR", L"C:\\x$"}};
    // Needs three passes: "C:\x$APPDIRAPPDIR", "C:\xC:\x$APPDIR", "C:\xC:\xC:\x$".
    EXPECT_EQ(substituted(L"$APPDIRAPPDIRAPPDIR", macros), L"C:\\xC:\\xC:\\x$");
    EXPECT_TRUE(recorder.records.empty());

    // Builds a chain that would take 100001 passes to finish.
    NativeString runaway = L"$APPDIR";
    for (int i = 0; i < 100000; ++i) {
        runaway += L"APPDIR";
    }
    const NativeString result = substituted(runaway, macros);
    // Each replacement puts 5 characters in place of 7, so a shorter result shows that passes ran,
    // and the name still found in it shows that they stopped early.
    EXPECT_LT(result.size(), runaway.size());
    EXPECT_NE(result.find(L"$APPDIR"), NativeString::npos);
    // One record for the whole stop, not one per pass. The ASSERT protects the index below.
    ASSERT_EQ(recorder.records.size(), 1u);
    EXPECT_EQ(recorder.records[0].message.rfind(L"Macro substitution stopped after ", 0), 0u);
}

// An empty name would match at every position, so it has to be passed over, and without keeping
// the other macros of the table from working.
TEST_F(CfgFileMacroTest, EmptyTableAndEmptyNameChangeNothing) {
    EXPECT_EQ(substituted(L"$APPDIR", {}), L"$APPDIR");
    EXPECT_EQ(substituted(L"$APPDIR", {{L"", L"x"}}), L"$APPDIR");
    EXPECT_EQ(substituted(L"$APPDIR", {{L"", L"x"}, {L"$APPDIR", L"$"}}), L"$");
}

// Asking for a section that was not stored must give empty data and not throw; dump relies on this
// for the sections it walks.
TEST(CfgFileAccess, AbsentSectionGivesEmptyData) {
    const CfgFile cfg = parseBytes("[ArgOptions]\narguments=a\n");
    EXPECT_TRUE(cfg.sectionData(Section::Application).empty());
    EXPECT_TRUE(cfg.sectionData(Section::none).empty());
    EXPECT_TRUE(CfgFile().sectionData(Section::ArgOptions).empty());
}

// An empty entry would be the current directory to the runtime.
TEST(CfgFileAccess, LastAndPathListValues) {
    const CfgFile cfg = parseBytes(
        "[Application]\napp.classpath=a.jar\napp.classpath=\napp.classpath=c.jar\n"
        "app.mainjar=only.jar\n" +
        inPlatformSyntax("[JavaOptions]\njava-options=;d.jar;;e.jar;\njava-options=\n"));
    const CfgFile::SectionData& app = cfg.sectionData(Section::Application);
    // The middle value is empty and is left out together with its separator.
    EXPECT_EQ(CfgFile::pathListValue(*app.find(Property::app_classpath)),
              L"a.jar" + listSeparator + L"c.jar");
    const auto& options = *cfg.sectionData(Section::JavaOptions).begin();
    // Empty entries inside a single value go too: ";d.jar;;e.jar;" loses its leading, doubled and
    // trailing separators, and the empty second value adds nothing.
    EXPECT_EQ(CfgFile::pathListValue(options), inPlatformSyntax(L"d.jar;e.jar"));
    EXPECT_EQ(CfgFile::lastValue(*app.find(Property::app_classpath)), L"c.jar");
    EXPECT_EQ(CfgFile::pathListValue(*app.find(Property::app_mainjar)), L"only.jar");
}

TEST(CfgFileAccess, ReplaceValuesCreatesOrReplacesAndCopiesAreIndependent) {
    CfgFile cfg = parseBytes("[ArgOptions]\narguments=a\narguments=b\n");
    // Taken before the changes and dumped after them, so storage shared between copies would show.
    const CfgFile before = cfg;
    // The macro name is stored as it stands; replaceValues does no substitution.
    cfg.replaceValues(Section::ArgOptions, Property::arguments, {L"x $APPDIR", L"y"});
    cfg.replaceValues(Section::Application, Property::app_mainclass, {L"Main"});
    EXPECT_EQ(dump(cfg), L"[Application]\napp.mainclass=Main\n"
                         L"[ArgOptions]\narguments=x $APPDIR\narguments=y\n");
    EXPECT_EQ(dump(before), L"[ArgOptions]\narguments=a\narguments=b\n");

    // An empty list leaves no key without a value behind.
    cfg.replaceValues(Section::ArgOptions, Property::arguments, {});
    cfg.replaceValues(Section::JavaOptions, Property::java_options, {});
    // Values for Section::none are dropped. The dump could not show them, hence the separate check
    // at the end.
    cfg.replaceValues(Section::none, Property::arguments, {L"lost"});
    EXPECT_EQ(dump(cfg), L"[Application]\napp.mainclass=Main\n");
    EXPECT_TRUE(cfg.sectionData(Section::ArgOptions).empty());
    EXPECT_TRUE(cfg.sectionData(Section::none).empty());
}

TEST(CfgFileKeys, LookupIsExactAndOrderIsByName) {
    ASSERT_TRUE(CfgFile::findSectionKey(L"ArgOptions").has_value());
    EXPECT_EQ(*CfgFile::findSectionKey(L"ArgOptions"), Section::ArgOptions);
    EXPECT_FALSE(CfgFile::findSectionKey(L"argoptions").has_value());
    EXPECT_FALSE(CfgFile::findSectionKey(L"").has_value());
    // The s suffix keeps the NUL, so this is an 11-character name. A comparison that stopped at
    // the NUL would wrongly match.
    EXPECT_FALSE(CfgFile::findSectionKey(L"ArgOptions\0"s).has_value());
    // The lookup goes by the spelling in the file, with a hyphen, not by the C++ identifier.
    EXPECT_EQ(*CfgFile::findPropertyKey(L"java-options"), Property::java_options);
    EXPECT_FALSE(CfgFile::findPropertyKey(L"java_options").has_value());
    // Compared by name: "app.version" comes before "arguments" because "p" precedes "r". The order
    // of keys in dump follows from this.
    EXPECT_TRUE(Property::app_version < Property::arguments);
    EXPECT_TRUE(Section::AppCDSGenerateCacheJavaOptions < Section::AppCDSJavaOptions);
    EXPECT_TRUE(Section::none < Section::Application);
}

} // namespace
