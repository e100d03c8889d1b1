// The platform-neutral error model: located messages, makeError, the
// reports, joinSentences, errnoText, and AtEndOfScope from Toolbox.
#include <gtest/gtest.h>

#include <cerrno>
#include <new>
#include <stdexcept>
#include <string>

#include "Errors.h"
#include "RecordCapture.h"
#include "Toolbox.h"
#include "tstrings.h"

namespace {

// ------------------------------------------------------------ located message

TEST(ErrorsLocatedMessage, UsesTheFileNameAfterTheLastSeparator) {
    // The file name starts after the last separator of either kind, on each platform:
    // "a/b\Jvm.cpp" and "C:\src/share\x/Jvm.cpp" both give "Jvm.cpp". A path that ends in a
    // separator leaves an empty name, so the text begins with "(0)". The line is printed as given,
    // negative values included.
    const struct {
        const char* name;
        CodeLocation where;
        std::string located;
    } cases[] = {
        {"no_separator", {"Jvm.cpp", "Jvm::launch", 12}, "Jvm.cpp(12) at Jvm::launch(): boom"},
        {"backslashes", {"C:\\src\\share\\Jvm.cpp", "Jvm::launch", 7}, "Jvm.cpp(7) at Jvm::launch(): boom"},
        {"slashes", {"/src/share/Jvm.cpp", "f", 1}, "Jvm.cpp(1) at f(): boom"},
        {"both_kinds_slash_last", {"C:\\src/share\\x/Jvm.cpp", "f", 1}, "Jvm.cpp(1) at f(): boom"},
        {"both_kinds_backslash_last", {"a/b\\Jvm.cpp", "f", 1}, "Jvm.cpp(1) at f(): boom"},
        {"negative_line", {"x.cpp", "f", -3}, "x.cpp(-3) at f(): boom"},
        {"trailing_separator", {"dir/", "f", 0}, "(0) at f(): boom"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const OvError<std::runtime_error> e = makeError("boom", c.where);
        EXPECT_EQ(std::string(e.what()), c.located);
        // The location goes into what() alone; the plain text stays as passed in.
        EXPECT_EQ(std::string(e.plainMessage()), "boom");
    }
}

TEST(ErrorsMakeError, AllMessageFormsGiveTheSameObject) {
    const CodeLocation where{"dir/File.cpp", "ns::Cls::fn", 5};
    // The literal is split because "e" is a hex digit: written together, "\x9Fe" would be read as
    // one escape that is too large for a char.
    const std::string utf8 = "Gr\xC3\xBC\xC3\x9F" "e";
    const OvError<std::runtime_error> fromBuilder =
        makeError(tstrings::Builder() << std::string(utf8), where);
    const OvError<std::runtime_error> fromString = makeError(utf8, where);
    const OvError<std::runtime_error> fromText = makeError(utf8.c_str(), where);
    // Builder, std::string and C string have to end in identical texts, with the UTF-8 bytes
    // passed through unchanged.
    for (const OvError<std::runtime_error>* e : {&fromBuilder, &fromString, &fromText}) {
        EXPECT_EQ(std::string(e->plainMessage()), utf8);
        EXPECT_EQ(std::string(e->what()), "File.cpp(5) at ns::Cls::fn(): " + utf8);
    }
}

// A handler matches a base class only if that base is public and unambiguous, so these throws
// check the inheritance of OvError as well as its texts. Through OvErrorBase the plain message is
// read, through the standard bases the located one.
TEST(ErrorsMakeError, IsCaughtAsEachBase) {
    const CodeLocation where{"f.cpp", "f", 1};
    try {
        throw makeError("m", where);
    } catch (const OvErrorBase& e) {
        EXPECT_STREQ(e.plainMessage(), "m");
    }
    try {
        throw makeError("m", where);
    } catch (const std::runtime_error& e) {
        EXPECT_STREQ(e.what(), "f.cpp(1) at f(): m");
    }
    try {
        throw makeError("m", where);
    } catch (const std::exception& e) {
        EXPECT_STREQ(e.what(), "f.cpp(1) at f(): m");
    }
    // A copy keeps both texts.
    const OvError<std::runtime_error> original = makeError("m", where);
    // Throwing a named object or catching by value copies it, so both texts have to survive a
    // copy.
    const OvError<std::runtime_error> copy(original);
    EXPECT_STREQ(copy.what(), original.what());
    EXPECT_STREQ(copy.plainMessage(), "m");
}

// ------------------------------------------------------------ OV_CODE_LOCATION

struct LocatedThrower {
    // The member, the template and the free function below put OV_CODE_LOCATION in different kinds
    // of function, since the text a compiler gives for the enclosing function differs between
    // them. They throw without condition, which [[noreturn]] requires.
    [[noreturn]] void member() const { throw makeError("x", OV_CODE_LOCATION); }
    template <class T>
    [[noreturn]] static T templated() {
        throw makeError("x", OV_CODE_LOCATION);
    }
};

[[noreturn]] void anonymousNamespaceFunction() {
    throw makeError("x", OV_CODE_LOCATION);
}

// Gives the located text of what f throws, or an empty string if it throws nothing, which then
// fails the searches made by the caller. The parameter is a plain function pointer, so the lambdas
// passed in cannot capture.
std::string locatedText(void (*f)()) {
    try {
        f();
    } catch (const std::runtime_error& e) {
        return e.what();
    }
    return "";
}

TEST(ErrorsCodeLocation, NamesTheFileLineAndQualifiedFunction) {
    // The macro must stay on the line directly below this one; a line put between them breaks the
    // comparison.
    const int line = __LINE__ + 1;
    const CodeLocation here = OV_CODE_LOCATION;
    // The location keeps the path as the compiler gave it. It is cut to the bare file name when a
    // message is made, as the prefix check below shows.
    EXPECT_EQ(std::string(here.file), std::string(__FILE__));
    EXPECT_EQ(here.line, line);
    // GoogleTest puts the body into a method of a class that it names after the test, so just a
    // part of the function name is compared.
    EXPECT_NE(std::string(here.function).find("NamesTheFileLineAndQualifiedFunction"), std::string::npos);

    const std::string member = locatedText([] { LocatedThrower().member(); });
    EXPECT_EQ(member.rfind("ErrorsTest.cpp(", 0), 0u) << member;
    EXPECT_NE(member.find(") at (anonymous namespace)::LocatedThrower::member(): x"), std::string::npos)
        << member;
    // The template arguments are not part of the reported name: "templated()", not
    // "templated<int>()".
    const std::string templated = locatedText([] { LocatedThrower::templated<int>(); });
    EXPECT_NE(templated.find(" at (anonymous namespace)::LocatedThrower::templated(): x"), std::string::npos)
        << templated;
    const std::string free = locatedText(&anonymousNamespaceFunction);
    EXPECT_NE(free.find(" at (anonymous namespace)::anonymousNamespaceFunction(): x"), std::string::npos)
        << free;
}

// The name is what remains without return type, parameter list and anything behind that list:
// "const char *OvError<std::runtime_error>::what() const noexcept" gives
// "OvError<std::runtime_error>::what". The blank and parentheses of "(anonymous namespace)", the
// blank in "<void *>" and the parentheses in the name "operator()" must not be taken for the ends
// of those parts. Text that is already a bare name, or empty, comes back as it is.
TEST(ErrorsCodeLocation, FunctionNameFromCompilerText) {
    const struct {
        const char* name;
        const char* pretty;
        const char* function;
    } cases[] = {
        {"member", "void Jvm::launch()", "Jvm::launch"},
        {"parameters", "int app::launch(const std::nothrow_t &, app::LaunchProc, LogAppender *)", "app::launch"},
        {"constructor", "Dll::Dll(const Dll &)", "Dll::Dll"},
        {"destructor", "Dll::~Dll()", "Dll::~Dll"},
        {"const_member", "NativeString CfgFile::get(int) const", "CfgFile::get"},
        {"pointer_return", "const char *OvError<std::runtime_error>::what() const noexcept", "OvError<std::runtime_error>::what"},
        {"template_arguments", "T DllFunction<void *>::get() [T = void *]", "DllFunction<void *>::get"},
        {"anonymous_namespace", "void (anonymous namespace)::launchApp()", "(anonymous namespace)::launchApp"},
        {"gcc_anonymous_namespace", "void {anonymous}::launchApp()", "{anonymous}::launchApp"},
        {"template_return_type", "std::vector<std::basic_string<wchar_t>> SysInfo::getCommandArgs()", "SysInfo::getCommandArgs"},
        {"call_operator", "auto Cls::operator()() const", "Cls::operator()"},
        {"msvc_function_macro", "Jvm::launch", "Jvm::launch"},
        {"empty", "", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(errors_detail::functionNameFromPretty(c.pretty), c.function);
    }
}

// --------------------------------------------------------------- joinSentences

TEST(ErrorsJoinSentences, Table) {
    // The first part loses its trailing blanks and keeps its leading ones; the second is trimmed
    // at both ends. ". " joins them unless the first already ends in one of . , : ; ! ? and then a
    // blank is enough: "Cannot load:  \t" and "reason" give "Cannot load: reason". If one part is
    // blank, the other stands alone with no full stop added.
    const struct {
        const char* name;
        std::string a, b, joined;
    } cases[] = {
        {"letter_then_text", "Load failed", "System error [2]", "Load failed. System error [2]"},
        {"colon", "Cannot load:", "reason", "Cannot load: reason"},
        {"semicolon", "a;", "b", "a; b"},
        {"full_stop", "a.", "b", "a. b"},
        {"comma", "a,", "b", "a, b"},
        {"exclamation", "a!", "b", "a! b"},
        {"question", "a?", "b", "a? b"},
        {"punctuation_then_blanks", "Cannot load:  \t", "reason", "Cannot load: reason"},
        {"blank_second_part", "first  ", " \t\r\n ", "first"},
        {"empty_second_part", "first", "", "first"},
        {"blank_first_part", " \t ", "  second  ", "second"},
        {"empty_first_part", "", "second", "second"},
        {"both_empty", "", "", ""},
        {"leading_blanks_of_first_stay", "  first", "second", "  first. second"},
        {"second_trimmed_both_ends", "a", "\n\v\fb\r ", "a. b"},
        {"non_ascii_is_no_whitespace", "caf\xC3\xA9", "\xC2\xA0x", "caf\xC3\xA9. \xC2\xA0x"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The no-break space, C2 A0 in UTF-8, stays at the front of the second part, so bytes
        // outside ASCII do not count as blanks.
        EXPECT_EQ(joinSentences(c.a, c.b), c.joined);
    }
}

// ----------------------------------------------------------------- errnoText

TEST(ErrorsErrnoText, GivesTheRuntimeText) {
    // errnoText takes its code from errno, so no other call may come between the assignment and
    // the use.
    errno = ENOENT;
    EXPECT_EQ(errnoText(), "No such file or directory");
    errno = 0;
    EXPECT_FALSE(errnoText().empty()); // "No error" / "Success"
}

// ------------------------------------------------------------------- reports

TEST(ErrorsReport, ExceptionBecomesOneErrorRecordAtTheCatchSite) {
    // Must exist before the report, as it keeps the records written during its lifetime.
    RecordCapture capture;
    const CodeLocation catchSite{"C:\\src\\share\\native\\common\\app.cpp", "app::launch", 77};
    // Two locations meet here: the fields of the record come from the catch site, while the throw
    // site appears inside the message, because the report quotes what().
    reportException(catchSite, makeError("boom", CodeLocation{"x/Thrower.cpp", "Thrower::run", 5}));
    ASSERT_EQ(capture.records.size(), 1u);
    const LogEvent& r = capture.records[0];
    EXPECT_EQ(r.levelName, L"ERROR");
    EXPECT_EQ(r.fileName, L"app.cpp");
    EXPECT_EQ(r.lineNumber, 77);
    EXPECT_EQ(r.functionName, L"app::launch");
    EXPECT_EQ(r.message, L"Exception with message 'Thrower.cpp(5) at Thrower::run(): boom' caught");
}

TEST(ErrorsReport, NonAsciiMessageIsDecodedNotDoubleEncoded) {
    RecordCapture capture;
    // Split before "C" and "e" for the same reason as above: both are hex digits and would extend
    // the escape in front of them.
    const std::string utf8 = "Datei \xE2\x80\x9C" "C:\\Gr\xC3\xBC\xC3\x9F" "e\xE2\x80\x9D fehlt";
    reportException(CodeLocation{"a.cpp", "f", 1}, std::runtime_error(utf8));
    ASSERT_EQ(capture.records.size(), 1u);
    EXPECT_EQ(capture.records[0].message,
              L"Exception with message 'Datei \u201C" L"C:\\Gr\u00FC\u00DF" L"e\u201D fehlt' caught");
    // Converting back must give the original bytes. Had each byte been taken for a character, the
    // opening quote E2 80 9C would have become three characters and the result would be longer.
    EXPECT_EQ(tstrings::toUtf8(capture.records[0].message),
              "Exception with message '" + utf8 + "' caught");
}

TEST(ErrorsReport, InvalidUtf8MessageKeepsItsBytes) {
    RecordCapture capture;
    reportException(CodeLocation{"a.cpp", "f", 1}, std::runtime_error("bad \xFF byte"));
    ASSERT_EQ(capture.records.size(), 1u);
    // The byte FF cannot occur in UTF-8. It becomes the character with the same number, U+00FF, so
    // the rest of the message is not lost with it.
    EXPECT_EQ(capture.records[0].message, L"Exception with message 'bad \u00FF byte' caught");
}

TEST(ErrorsReport, UnknownException) {
    RecordCapture capture;
    // With no exception object there is no text to quote, so the location is all the record can
    // tell. The line -1 is passed on unchanged.
    reportUnknownException(CodeLocation{"dir\\Executor.cpp", "Executor::worker", -1});
    ASSERT_EQ(capture.records.size(), 1u);
    const LogEvent& r = capture.records[0];
    EXPECT_EQ(r.levelName, L"ERROR");
    EXPECT_EQ(r.fileName, L"Executor.cpp");
    EXPECT_EQ(r.lineNumber, -1);
    EXPECT_EQ(r.functionName, L"Executor::worker");
    EXPECT_EQ(r.message, L"Unknown exception caught");
}

// A boundary gives the body's result, or reports at its own location what
// the body threw (a std::runtime_error with its text, anything else as
// unknown) and gives the failure value.
TEST(ErrorsGuardBoundary, ReportsAtTheBoundaryAndGoesOnWithTheFailureValue) {
    const CodeLocation boundary{"C:\\src\\JvmLauncher.cpp", "(anonymous namespace)::closeHandle", 12};
    RecordCapture capture;

    // A body that returns gives its own value and writes no record, which the count of three below
    // confirms.
    EXPECT_EQ(guardBoundary(boundary, -1, [] { return 7; }), 7);
    // The return type must be spelled out: a body that just throws would be deduced as void and
    // not fit the failure value -1.
    EXPECT_EQ(guardBoundary(boundary, -1,
                            [] () -> int { throw makeError("too big", CodeLocation{"w.cpp", "walk", 4}); }),
              -1);
    EXPECT_EQ(guardBoundary(boundary, std::string("none"), [] () -> std::string { throw 3; }), "none");
    bool ran = false;
    // The form without a failure value is for bodies that return nothing; what they throw is
    // reported and dropped.
    guardBoundary(boundary, [&ran] { ran = true; });
    guardBoundary(boundary, [] { throw std::bad_alloc(); });

    EXPECT_TRUE(ran);
    // Five calls, three of which throw, in this order. The ASSERT guards the indexes that follow.
    ASSERT_EQ(capture.records.size(), 3u);
    EXPECT_EQ(capture.records[0].message, L"Exception with message 'w.cpp(4) at walk(): too big' caught");
    EXPECT_EQ(capture.records[1].message, L"Unknown exception caught");
    // std::bad_alloc is no std::runtime_error.
    EXPECT_EQ(capture.records[2].message, L"Unknown exception caught");
    // The fields name the boundary. The throw site w.cpp(4) survives just in the message of the
    // first record.
    for (const LogEvent& r : capture.records) {
        EXPECT_EQ(r.levelName, L"ERROR");
        EXPECT_EQ(r.fileName, L"JvmLauncher.cpp");
        EXPECT_EQ(r.lineNumber, 12);
        EXPECT_EQ(r.functionName, L"(anonymous namespace)::closeHandle");
    }
}

// reportCurrentException gets no exception passed in, so it has to be called inside a handler,
// while the exception is still current. std::logic_error derives from std::exception but not from
// std::runtime_error, so its text is not reported.
TEST(ErrorsGuardBoundary, ReportCurrentExceptionPicksTheReportByType) {
    RecordCapture capture;
    const CodeLocation site{"a.cpp", "f", 2};
    try {
        throw std::runtime_error("plain");
    } catch (...) {
        reportCurrentException(site);
    }
    try {
        throw std::logic_error("not a runtime error");
    } catch (...) {
        reportCurrentException(site);
    }
    ASSERT_EQ(capture.records.size(), 2u);
    EXPECT_EQ(capture.records[0].message, L"Exception with message 'plain' caught");
    EXPECT_EQ(capture.records[1].message, L"Unknown exception caught");
}

// --------------------------------------------------------------- AtEndOfScope

TEST(ToolboxAtEndOfScope, RunsTheActionOnEveryExit) {
    int runs = 0;
    { const AtEndOfScope guard([&] { ++runs; }); }
    EXPECT_EQ(runs, 1);
    try {
        // The guard needs a name: an unnamed temporary would run its action at the end of this
        // statement. Here it runs during unwinding, before the handler is entered.
        const AtEndOfScope guard([&] { ++runs; });
        throw 1;
    } catch (int) {
    }
    EXPECT_EQ(runs, 2);
}

TEST(ToolboxAtEndOfScope, ReportsAndDropsTheActionsException) {
    RecordCapture capture;
    {
        // The action runs in the destructor, and an exception that leaves a destructor ends the
        // program by default. It therefore has to be caught and reported there, and the code after
        // the scope goes on.
        const AtEndOfScope guard([] { throw makeError("undo failed", CodeLocation{"u.cpp", "undo", 3}); });
    }
    {
        const AtEndOfScope guard([] { throw 42; });
    }
    ASSERT_EQ(capture.records.size(), 2u);
    EXPECT_EQ(capture.records[0].message, L"Exception with message 'u.cpp(3) at undo(): undo failed' caught");
    // The catch site is the destructor in Toolbox.h, so the record does not name the scope that
    // made the guard. The message still carries the throw site of the action.
    EXPECT_EQ(capture.records[0].fileName, L"Toolbox.h");
    EXPECT_NE(capture.records[0].functionName.find(L"~AtEndOfScope"), NativeString::npos)
        << tstrings::toUtf8(capture.records[0].functionName);
    EXPECT_EQ(capture.records[1].message, L"Unknown exception caught");
}

} // namespace
