// The pipe a child's output comes through: what is kept of a long text, and
// that finish() returns while something else still holds the write end.
#include <gtest/gtest.h>

#include <windows.h>

#include <string>

#include "ChildOutput.h"
#include "OwnedHandle.h"

namespace {

void writeAll(HANDLE pipe, const std::string& bytes) {
    DWORD written = 0;
    ASSERT_TRUE(WriteFile(pipe, bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr));
    ASSERT_EQ(written, bytes.size());
}

TEST(ChildOutput, KeepsAShortTextWhole) {
    ChildOutput output;
    writeAll(output.writeEnd(), "Error: one\r\n");
    writeAll(output.writeEnd(), "Error: two\r\n");
    EXPECT_EQ(output.finish(), "Error: one\r\nError: two\r\n");
}

TEST(ChildOutput, KeepsTheHeadAndTheTailOfALongText) {
    const std::string head(ChildOutput::headBytes, 'h');
    const std::string middle(3 * ChildOutput::tailBytes, 'm');
    const std::string tail(ChildOutput::tailBytes, 't');
    ChildOutput output;
    // In pieces that cross both limits.
    const std::string text = head + middle + tail;
    for (std::size_t at = 0; at < text.size(); at += 1000) {
        writeAll(output.writeEnd(), text.substr(at, 1000));
    }
    EXPECT_EQ(output.finish(), head + "\n...\n" + tail);
}

TEST(ChildOutput, FinishesWhileAnotherHandleKeepsThePipeOpen) {
    ChildOutput output;
    HANDLE copy = nullptr;
    ASSERT_TRUE(DuplicateHandle(GetCurrentProcess(), output.writeEnd(), GetCurrentProcess(),
                                &copy, 0, FALSE, DUPLICATE_SAME_ACCESS));
    const UniqueHandle grandchildsEnd(copy);
    writeAll(copy, "before the end\n");

    const ULONGLONG start = GetTickCount64();
    EXPECT_EQ(output.finish(), "before the end\n");
    EXPECT_LT(GetTickCount64() - start, 10000u);
}

} // namespace
