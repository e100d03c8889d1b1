/*
 * Checks that LastErrorGuiLogAppender shows a failed launch in a message box, shows none after a
 * success and copes with a box that itself fails. The box is replaced by a function passed to the
 * constructor, which notes its call in the global shown. app::launch drives the appender in the
 * first two tests; the last one calls append directly.
 */
#include <gtest/gtest.h>

#include <stdexcept>

#include "Errors.h"
#include "LastErrorGuiLogAppender.h"
#include "LogRecorder.h"
#include "WinTestSupport.h"
#include "app.h"

namespace {

struct Shown {
    int count = 0;
    NativeString text;
    NativeString caption;
};
// The box functions are passed as plain function pointers and cannot capture anything, so they
// leave their result here. SetUp clears it before each test.
Shown shown;

void recordBox(const NativeString& text, const NativeString& caption) {
    ++shown.count;
    shown.text = text;
    shown.caption = caption;
}

void failingBox(const NativeString&, const NativeString&) {
    // Counted before the throw, so that failed attempts show up too.
    ++shown.count;
    throw std::runtime_error("the box cannot be shown");
}

void launchFailing() {
    // U+0416 is missing from the Western code page, so the text arrives whole only if it is
    // converted from UTF-8.
    throw makeError(std::string(u8"Datei \u00abapp.cfg\u00bb fehlt: \u0416"), OV_CODE_LOCATION);
}

void launchSucceeding() {}

class LastErrorGuiLogAppenderTest : public ::testing::Test {
protected:
    void SetUp() override { shown = Shown(); }
};

TEST_F(LastErrorGuiLogAppenderTest, ShowsThePlainMessageUnderTheExecutablesName) {
    LastErrorGuiLogAppender appender(&recordBox);

    EXPECT_EQ(app::launch(std::nothrow, &launchFailing, &appender), 1);

    EXPECT_EQ(shown.count, 1);
    EXPECT_EQ(shown.text, L"Datei \u00abapp.cfg\u00bb fehlt: \u0416");
    EXPECT_EQ(shown.caption, FileUtils::lastComponent(SysInfo::getProcessModulePath()));
}

TEST_F(LastErrorGuiLogAppenderTest, NoBoxOnSuccess) {
    LastErrorGuiLogAppender appender(&recordBox);
    EXPECT_EQ(app::launch(std::nothrow, &launchSucceeding, &appender), 0);
    EXPECT_EQ(shown.count, 0);
}

// The failure report goes through the default logger back into the same
// appender: it is written once and the box is not tried again.
TEST_F(LastErrorGuiLogAppenderTest, FailureIsReportedOnceWithoutRecursion) {
    LogRecorder recorder;
    LastErrorGuiLogAppender appender(&failingBox);
    TeeLogAppender chain(&recorder, &appender);
    Logger::defaultLogger().setAppender(chain);

    appender.append(LogEvent());
    // chain is destroyed before recorder, so the logger has to be moved off it first.
    Logger::defaultLogger().setAppender(recorder);

    EXPECT_EQ(shown.count, 1);
    ASSERT_EQ(recorder.records.size(), 1u);
    // <windows.h> (through WinTestSupport.h) defines ERROR.
    EXPECT_EQ(recorder.records[0].level, OV_LOG_LEVEL_ERROR);
    EXPECT_EQ(recorder.records[0].message,
              L"Exception with message 'the box cannot be shown' caught");
    EXPECT_EQ(recorder.records[0].function, L"LastErrorGuiLogAppender::append");

    // A later record finds the appender ready again.
    appender.append(LogEvent());
    EXPECT_EQ(shown.count, 2);
}

} // namespace
