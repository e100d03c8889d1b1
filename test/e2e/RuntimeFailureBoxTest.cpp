#include <gtest/gtest.h>

#include <iostream>

#include "RealRuntime.h"
#include "Scenario.h"

namespace e2e {
namespace {

struct Failure {
    const char* name;
    std::vector<std::string> javaOptions;
    std::vector<std::string> arguments;
    std::string mainClass;
};

class Explore : public ::testing::TestWithParam<int> {};
TEST_P(Explore, Everything) {
    const Failure failures[] = {
        {"MissingClass", {}, {}, "no.such.Main"},
        {"UnknownOption", {"-XX:+NoSuchOption"}, {}, realMainClass},
        {"BadOption", {"--no-such-option"}, {}, realMainClass},
        {"HugeHeap", {"-Xmx99999g"}, {}, realMainClass},
        {"HugerHeap", {"-Xmx9999999g"}, {}, realMainClass},
        {"MinOverMax", {"-Xms2g", "-Xmx1g"}, {}, realMainClass},
        {"Throw", {}, {"throw"}, realMainClass},
        {"Fail3", {}, {"fail", "3"}, realMainClass},
    };
    { const RealRuntime runtime = realRuntimes()[GetParam()];
        for (const Failure& failure : failures) {
            for (int mode = 0; mode < 3; ++mode) {
                AppImage image;
                useRealRuntime(image, runtime, failure.javaOptions, failure.arguments,
                               L"classes", failure.mainClass);
                RunOptions options = mode == 2 ? childProcessOptions(image) : inProcessOptions(image);
                options.watchBoxes = true;
                options.detached = mode != 1;
                options.noStdHandles = mode != 1;
                const RunResult result = runLauncher(image, options);
                std::cout << "=== " << runtime.name << " " << failure.name
                          << (mode == 0 ? " explorer" : mode == 1 ? " redirected" : " explorer-child") << " exit=" << result.exitCode
                          << "\n";
                for (const auto& box : result.boxes) {
                    std::cout << "  BOX pid=" << ((box.pid == result.pid ? "self" : "other"))
                              << " caption=[" << utf8(box.caption) << "] text=[" << utf8(box.text)
                              << "]\n";
                }
                std::cout << "  err=[" << result.err << "]\n  out=[" << result.out << "]\n";
            }
        }
    }
}

INSTANTIATE_TEST_SUITE_P(R, Explore, ::testing::Values(0, 1, 2));
} // namespace
} // namespace e2e
