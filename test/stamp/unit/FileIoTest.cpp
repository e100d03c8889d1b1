// Writing the output: a temporary file beside it, created afresh and never
// through a link someone planted under its name, renamed into place.
#include <gtest/gtest.h>

#include <set>

#include "FileIo.h"
#include "StampError.h"
#include "StampFiles.h"

namespace {

using namespace stamptest;

class WriteFileReplacing : public ::testing::Test {
protected:
    void SetUp() override {
        dir = fs::temp_directory_path() /
              ("halyard-stamp-io-" + std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()));
        fs::remove_all(dir);
        fs::create_directories(dir);
    }
    void TearDown() override { fs::remove_all(dir); }

    std::set<std::string> files() const {
        std::set<std::string> names;
        for (const auto& entry : fs::directory_iterator(dir)) {
            names.insert(entry.path().filename().string());
        }
        return names;
    }

    fs::path dir;
};

TEST_F(WriteFileReplacing, TakesAnotherNameThanAPlantedLink) {
    // Links to a file that does not exist yet and to one that does: neither
    // may be followed, neither target written.
    writeBytes(dir / "victim", Bytes{'v'});
    fs::create_symlink(dir / "absent", dir / "planted-1");
    fs::create_symlink(dir / "victim", dir / "planted-2");
    std::vector<std::string> names = {"planted-1", "planted-2", "free"};
    std::size_t next = 0;

    stamp::writeFileReplacing(dir / "out.exe", Bytes{1, 2, 3}, {}, [&] { return names.at(next++); });

    EXPECT_EQ(readBytes(dir / "out.exe"), (Bytes{1, 2, 3}));
    EXPECT_EQ(readBytes(dir / "victim"), Bytes{'v'});
    EXPECT_FALSE(fs::exists(dir / "absent"));
    EXPECT_EQ(files(), (std::set<std::string>{"victim", "planted-1", "planted-2", "out.exe"}));
}

TEST_F(WriteFileReplacing, GivesUpWhenEveryNameIsTakenAndLeavesNothing) {
    fs::create_symlink(dir / "absent", dir / "planted");

    EXPECT_THROW(stamp::writeFileReplacing(dir / "out.exe", Bytes{1}, {}, [] { return std::string("planted"); }),
                 stamp::StampError);

    EXPECT_FALSE(fs::exists(dir / "absent"));
    EXPECT_EQ(files(), (std::set<std::string>{"planted"}));
}

} // namespace
