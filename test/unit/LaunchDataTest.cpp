// The launch-data record, read back byte by byte. The buffers start at odd
// addresses on purpose: the record has no alignment, and under the host's
// sanitizers a misaligned access anywhere in the writer shows up here.
#include <gtest/gtest.h>

#include <climits>
#include <cstdint>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "Errors.h"
#include "JvmLauncher.h"
#include "JvmSetup.h"
#include "LogRecorder.h"

namespace {

// Owns a handle from createJliLaunchData and closes it through the table.
class Handle {
public:
    explicit Handle(const Jvm& jvm) : h(createJliLaunchData(jvm)) {}
    ~Handle() { jvmLauncherGetAPI()->closeHandle(h); }
    Handle(const Handle&) = delete;
    Handle& operator=(const Handle&) = delete;
    LaunchDataHandle get() const { return h; }

private:
    LaunchDataHandle h;
};

// A zero-initialised block whose usable part starts at an odd address.
class OddBuffer {
public:
    explicit OddBuffer(std::size_t size, unsigned char fill = 0)
        : storage(size + 16 + skew, fill) {}
    unsigned char* data() { return storage.data() + skew; }
    std::size_t usable() const { return storage.size() - skew; }

private:
    static constexpr std::size_t skew = 3;
    std::vector<unsigned char> storage;
};

template <typename T>
T readAt(const unsigned char* address) {
    T value;
    std::memcpy(&value, address, sizeof(value));
    return value;
}

std::uintptr_t pointerAt(const unsigned char* base, std::size_t offset) {
    return readAt<std::uintptr_t>(base + offset);
}

std::uintptr_t addressOf(const unsigned char* base, std::size_t offset) {
    return reinterpret_cast<std::uintptr_t>(base + offset);
}

std::string bytesAt(const unsigned char* base, std::size_t offset, std::size_t n) {
    return std::string(reinterpret_cast<const char*>(base + offset), n);
}

std::vector<std::uint16_t> unitsAt(const unsigned char* base, std::size_t offset,
                                   std::size_t n) {
    std::vector<std::uint16_t> units;
    for (std::size_t i = 0; i != n; ++i) {
        units.push_back(readAt<std::uint16_t>(base + offset + 2 * i));
    }
    return units;
}

int writeRecord(const Handle& handle, unsigned char* base) {
    const LaunchDataApi* api = jvmLauncherGetAPI();
    const int size = api->getJvmlLauncherDataSize(handle.get());
    EXPECT_EQ(api->initJvmlLauncherData(handle.get(), base, size),
              reinterpret_cast<JvmlLauncherData*>(base));
    return size;
}

TEST(LaunchDataRecordTest, EveryFieldSitsAtItsOffset) {
    // Library path of 13 bytes, two arguments, two variables, one empty value.
    const Handle handle(makeJvm(L"C:\\rt\\jli.dll", {L"a", L"bc"},
                                {{L"N", L"xy"}, {L"MM", L""}}));
    OddBuffer buffer(133);
    unsigned char* base = buffer.data();
    ASSERT_EQ(writeRecord(handle, base), 133);

    EXPECT_EQ(pointerAt(base, 0), addressOf(base, 40));
    EXPECT_EQ(readAt<std::int32_t>(base + 8), 2);
    EXPECT_EQ(readAt<std::int32_t>(base + 12), 2);
    EXPECT_EQ(pointerAt(base, 16), addressOf(base, 54));
    EXPECT_EQ(pointerAt(base, 24), addressOf(base, 83));
    EXPECT_EQ(pointerAt(base, 32), addressOf(base, 109));

    EXPECT_EQ(bytesAt(base, 40, 14), std::string("C:\\rt\\jli.dll\0", 14));

    EXPECT_EQ(pointerAt(base, 54), addressOf(base, 78));
    EXPECT_EQ(pointerAt(base, 62), addressOf(base, 80));
    EXPECT_EQ(pointerAt(base, 70), 0u);
    EXPECT_EQ(bytesAt(base, 78, 5), std::string("a\0bc\0", 5));

    EXPECT_EQ(pointerAt(base, 83), addressOf(base, 99));
    EXPECT_EQ(pointerAt(base, 91), addressOf(base, 103));
    EXPECT_EQ(unitsAt(base, 99, 5),
              (std::vector<std::uint16_t>{'N', 0, 'M', 'M', 0}));

    EXPECT_EQ(pointerAt(base, 109), addressOf(base, 125));
    EXPECT_EQ(pointerAt(base, 117), addressOf(base, 131));
    EXPECT_EQ(unitsAt(base, 125, 4),
              (std::vector<std::uint16_t>{'x', 'y', 0, 0}));
}

TEST(LaunchDataRecordTest, SizeAndArgvOffsetFollowTheLibraryPathLength) {
    // One argument of 3 bytes and no variables: L + 61 bytes, argv at 41 + L.
    const struct {
        std::size_t libraryBytes;
        int size;
        std::size_t argvOffset;
    } cases[] = {
        {0, 61, 41},
        {7, 68, 48},
        {8, 69, 49},
        {200, 261, 241},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE("library path of " + std::to_string(c.libraryBytes) + " bytes");
        const Handle handle(makeJvm(NativeString(c.libraryBytes, L'j'), {L"abc"}));
        OddBuffer buffer(static_cast<std::size_t>(c.size));
        unsigned char* base = buffer.data();
        ASSERT_EQ(writeRecord(handle, base), c.size);
        EXPECT_EQ(pointerAt(base, 16), addressOf(base, c.argvOffset));
        EXPECT_EQ(pointerAt(base, c.argvOffset), addressOf(base, c.argvOffset + 16));
        EXPECT_EQ(bytesAt(base, c.argvOffset + 16, 4), std::string("abc\0", 4));
    }
}

TEST(LaunchDataRecordTest, NoVariablesPointBothArraysPastTheLastArgument) {
    const Handle handle(makeJvm(L"jli", {L"x", L"yz"}));
    OddBuffer buffer(100);
    unsigned char* base = buffer.data();
    const int size = writeRecord(handle, base);
    // 40 + 4 + 3 * 8 + 2 + 3
    ASSERT_EQ(size, 73);
    EXPECT_EQ(readAt<std::int32_t>(base + 12), 0);
    EXPECT_EQ(pointerAt(base, 24), addressOf(base, 73));
    EXPECT_EQ(pointerAt(base, 32), addressOf(base, 73));
}

TEST(LaunchDataRecordTest, BufferOneByteShortStaysUntouched) {
    const Handle handle(makeJvm(L"C:\\jli.dll", {L"a"}, {{L"K", L"V"}}));
    const LaunchDataApi* api = jvmLauncherGetAPI();
    const int size = api->getJvmlLauncherDataSize(handle.get());
    ASSERT_GT(size, 0);

    OddBuffer buffer(static_cast<std::size_t>(size), 0xA5);
    const std::vector<unsigned char> before(buffer.data(),
                                            buffer.data() + buffer.usable());
    EXPECT_EQ(api->initJvmlLauncherData(handle.get(), buffer.data(), size - 1),
              nullptr);
    EXPECT_EQ(std::vector<unsigned char>(buffer.data(),
                                         buffer.data() + buffer.usable()),
              before);

    EXPECT_EQ(api->initJvmlLauncherData(handle.get(), buffer.data(), size),
              reinterpret_cast<JvmlLauncherData*>(buffer.data()));
    EXPECT_EQ(pointerAt(buffer.data(), 0), addressOf(buffer.data(), 40));
}

TEST(LaunchDataRecordTest, LargerBufferKeepsTheBytesBeyondTheRecord) {
    const Handle handle(makeJvm(L"lib", {L"a"}));
    const LaunchDataApi* api = jvmLauncherGetAPI();
    const int size = api->getJvmlLauncherDataSize(handle.get());
    OddBuffer buffer(static_cast<std::size_t>(size) + 8, 0x5A);
    ASSERT_EQ(api->initJvmlLauncherData(handle.get(), buffer.data(), size + 8),
              reinterpret_cast<JvmlLauncherData*>(buffer.data()));
    for (int i = size; i != size + 8; ++i) {
        EXPECT_EQ(buffer.data()[i], 0x5A) << "byte " << i;
    }
}

TEST(LaunchDataRecordTest, SizeIsTheSameOnEveryCall) {
    const Handle handle(makeJvm(L"C:\\r\\bin\\jli.dll", {L"exe", L"-cp", L"a;b"},
                                {{L"PATH", L"C:\\x;C:\\app"}}));
    const LaunchDataApi* api = jvmLauncherGetAPI();
    const int first = api->getJvmlLauncherDataSize(handle.get());
    EXPECT_EQ(api->getJvmlLauncherDataSize(handle.get()), first);

    OddBuffer buffer(static_cast<std::size_t>(first));
    EXPECT_EQ(writeRecord(handle, buffer.data()), first);
    EXPECT_EQ(api->getJvmlLauncherDataSize(handle.get()), first);
}

TEST(LaunchDataRecordTest, TextsAreUtf8PathAndUtf16Variables) {
    // U+00FC as UTF-8; a character outside the BMP as its surrogate pair.
    const Handle handle(makeJvm(L"C:\\\u00FC", {L"a"},
                                {{L"E\xD83D\xDE00", L"\u00E9"}}));
    OddBuffer buffer(200);
    unsigned char* base = buffer.data();
    const int size = writeRecord(handle, base);

    EXPECT_EQ(bytesAt(base, 40, 6), std::string("C:\\\xC3\xBC\0", 6));

    // Follow the pointers: header field -> array -> first text.
    const auto firstText = [base](std::size_t field) {
        const std::uintptr_t array = pointerAt(base, field);
        return static_cast<std::size_t>(pointerAt(base, array - addressOf(base, 0)) -
                                        addressOf(base, 0));
    };
    EXPECT_EQ(unitsAt(base, firstText(24), 4),
              (std::vector<std::uint16_t>{'E', 0xD83D, 0xDE00, 0}));
    EXPECT_EQ(unitsAt(base, firstText(32), 2), (std::vector<std::uint16_t>{0xE9, 0}));
    EXPECT_EQ(firstText(32) + 4, static_cast<std::size_t>(size));
}

TEST(LaunchDataRecordTest, SizingAndWritingAreTraced) {
    const Handle handle(makeJvm(L"lib", {L"abc"}));
    const LaunchDataApi* api = jvmLauncherGetAPI();
    OddBuffer buffer(64);

    LogRecorder log;
    ASSERT_EQ(api->getJvmlLauncherDataSize(handle.get()), 64);
    ASSERT_NE(api->initJvmlLauncherData(handle.get(), buffer.data(), 64), nullptr);

    const NativeString need = L"Need 64 bytes for JvmlLauncherData buffer";
    const NativeString initialized =
        (tstrings::Builder() << "Initialized 64 bytes at "
                             << static_cast<const void*>(buffer.data()) << " address")
            .str();
    // Writing checks the size again without a second "Need" record.
    EXPECT_EQ(log.messages(LogLevel::TRACE),
              (std::vector<NativeString>{need, initialized}));
}

TEST(LaunchDataApiTest, OneTableForTheLifeOfTheProcess) {
    const LaunchDataApi* api = jvmLauncherGetAPI();
    ASSERT_NE(api, nullptr);
    EXPECT_EQ(jvmLauncherGetAPI(), api);
    ASSERT_NE(api->closeHandle, nullptr);
    ASSERT_NE(api->getJvmlLauncherDataSize, nullptr);
    ASSERT_NE(api->initJvmlLauncherData, nullptr);
    api->closeHandle(nullptr);
}

TEST(LaunchDataSizeTest, SizesBeyondIntAreRefusedNotWrapped) {
    EXPECT_EQ(checkedJvmlLauncherDataSize(0), 0);
    EXPECT_EQ(checkedJvmlLauncherDataSize(INT_MAX), INT_MAX);

    const std::uint64_t tooLarge[] = {
        std::uint64_t{INT_MAX} + 1,
        (std::uint64_t{1} << 32) + 73,  // would wrap to a plausible 73
    };
    for (const std::uint64_t size : tooLarge) {
        SCOPED_TRACE(size);
        try {
            checkedJvmlLauncherDataSize(size);
            ADD_FAILURE() << "no error";
        } catch (const OvErrorBase& e) {
            EXPECT_EQ(std::string(e.plainMessage()),
                      "JvmlLauncherData record of " + std::to_string(size) +
                          " bytes exceeds the limit of 2147483647 bytes");
        }
    }
}

} // namespace
