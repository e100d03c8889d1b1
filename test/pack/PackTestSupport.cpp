/*
 * Prepares input for halyard-pack, runs it as a child process and turns what it did into values a
 * test can compare. fixture() builds with the host JDK and keeps the result on disk;
 * writeProject() copies from it, so the first project in a new build tree also pays for that
 * build. standardManifest() supplies the text that writeProject() stores, and runPack() hands back
 * the exit code and both output streams for the test to judge. A tool that fails while the fixture
 * is built throws instead, since no test could go on without it.
 */
#include "PackTestSupport.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <stdexcept>

#include "FileTree.h"
#include "Host.h"

// POSIX leaves it to the program to declare this variable; runPack() copies the inherited
// environment from it.
extern char** environ;

namespace packtest {
namespace {

// Throws rather than recording a test failure, so that fixture() stops at the first tool that
// fails and never reaches the "done" file.
void mustRun(const std::vector<std::string>& argv) {
    std::string output;
    if (pack::host::run(argv, &output) != 0) {
        throw std::runtime_error(argv[0] + " failed: " + output);
    }
}

// FNV-1a over the file: enough to tell two trees apart in a listing.
std::string digest(const fs::path& file) {
    const std::string bytes = pack::readFile(file);
    std::uint64_t hash = 1469598103934665603ull;
    // The bytes are taken as unsigned char: a negative char would be widened with its sign and
    // change the upper bits of the hash as well.
    for (unsigned char c : bytes) {
        hash = (hash ^ c) * 1099511628211ull;
    }
    std::ostringstream text;
    // std::dec is needed again before the size, or it would stay in hex and a file of 16 bytes
    // would be listed as 10.
    text << std::hex << hash << " " << std::dec << bytes.size();
    return text.str();
}

// Reads until read() gives 0, which for a pipe happens only when every copy of its write end is
// closed. The caller must therefore close its own copy first, or this waits forever.
std::string readAll(int fd) {
    std::string text;
    char buffer[4096];
    ssize_t n;
    while ((n = ::read(fd, buffer, sizeof buffer)) > 0) {
        text.append(buffer, static_cast<std::size_t>(n));
    }
    return text;
}

} // namespace

const fs::path& fixture() {
    // The static runs this once per process, and the "done" file saves the work for later
    // processes. If it throws, the static stays unset and the next call tries again.
    static const fs::path dir = [] {
        const fs::path bin = fs::path(HALYARD_PACK_EXE).parent_path();
        const fs::path ready = bin.parent_path() / "test-pack-fixture";
        if (fs::is_regular_file(ready / "done")) {
            return ready;
        }
        // Made aside and renamed, so that tests started together see
        // either no fixture or a whole one.
        const fs::path making = ready.string() + ".making-" + std::to_string(::getpid());
        // Clears what an earlier process with the same number may have left; jlink refuses an
        // output folder that already exists.
        fs::remove_all(making);
        fs::create_directories(making / "src" / "example");
        std::ofstream(making / "src" / "example" / "Hello.java")
            << "package example;\n"
               "public final class Hello {\n"
               "    public static void main(String[] args) {\n"
               "        System.out.println(Helper.greeting() + \" \" + args.length);\n"
               "    }\n"
               "}\n";
        std::ofstream(making / "src" / "example" / "Helper.java")
            << "package example;\n"
               "final class Helper {\n"
               "    static String greeting() { return \"hello from \" + System.getProperty(\"example.who\"); }\n"
               "}\n";
        const std::string jdk = hostJdk;
        mustRun({jdk + "/bin/javac", "--release", "11", "-d", (making / "classes").string(),
                 (making / "src/example/Hello.java").string(), (making / "src/example/Helper.java").string()});
        // With -C the classes are added relative to their folder, so the entry is
        // example/Hello.class and not a path of the build tree.
        mustRun({jdk + "/bin/jar", "--create", "--file", (making / "hello.jar").string(), "--main-class",
                 "example.Hello", "-C", (making / "classes").string(), "."});
        mustRun({jdk + "/bin/jlink", "--add-modules", "java.base", "--strip-debug", "--no-header-files",
                 "--no-man-pages", "--output", (making / "rt-linux").string()});
        fs::copy_file(fs::path(HALYARD_SOURCE_DIR) / "test/stamp/data/test-icon.ico", making / "icon.ico");
        // Written last, as it tells later runs that the folder is complete; anything added to the
        // fixture belongs above this line.
        std::ofstream(making / "done") << "ok\n";
        std::error_code error;
        // A folder cannot be renamed onto one that has files in it. Of two tests that build at
        // once, the second gets an error here, drops its own copy and uses the first one's.
        fs::rename(making, ready, error);
        if (error) {
            fs::remove_all(making);   // another test made it first
        }
        return ready;
    }();
    return dir;
}

// Tests that may run at the same time need different names, as each call deletes whatever the
// folder holds.
fs::path freshFolder(const std::string& name) {
    const fs::path dir = fs::path(HALYARD_PACK_EXE).parent_path().parent_path() / "test-pack" / name;
    fs::remove_all(dir);
    fs::create_directories(dir);
    return dir;
}

fs::path writeProject(const fs::path& dir, const std::string& manifest) {
    fs::create_directories(dir / "lib/native/sub");
    fs::create_directories(dir / "docs");
    // Without overwrite_existing a second project written to the same folder would throw here.
    fs::copy_file(fixture() / "hello.jar", dir / "lib/hello.jar", fs::copy_options::overwrite_existing);
    fs::copy_file(fixture() / "icon.ico", dir / "icon.ico", fs::copy_options::overwrite_existing);
    std::ofstream(dir / "lib/native/a.so") << "a\n";
    std::ofstream(dir / "lib/native/sub/b.so") << "b\n";
    std::ofstream(dir / "docs/readme.txt") << "read me\n";
    std::ofstream(dir / "app.manifest", std::ios::binary) << manifest;
    return dir / "app.manifest";
}

std::string standardManifest(const std::string& runtimes, const std::string& packageExtra) {
    return "[Package]\n"
           "name=Hello World\n"
           "version=1.2.3\n"
           "vendor=Example Makers\n"
           "description=Says hello\n"
           "copyright=Copyright 2024 Example Makers\n"
           "identifier=org.example.hello\n"
           "icon=icon.ico\n" +
           packageExtra +
           "\n"
           "[Content]\n"
           "files=lib/*.jar\n"
           "files=lib/native/** => native\n"
           "files=docs/readme.txt => doc\n"
           "\n" +
           runtimes +
           "\n"
           "[Application]\n"
           "app.mainjar=$APPDIR/hello.jar\n"
           "\n"
           "[JavaOptions]\n"
           "java-options=-Dexample.who=the image\n";
}

PackRun runPack(const std::vector<std::string>& args, const std::map<std::string, std::string>& env) {
    std::vector<std::string> argv = {HALYARD_PACK_EXE, "--launchers", std::string(HALYARD_SOURCE_DIR) + "/dist"};
    argv.insert(argv.end(), args.begin(), args.end());
    std::vector<std::string> environment;
    for (char** e = environ; *e; ++e) {
        const std::string entry = *e;
        const std::string name = entry.substr(0, entry.find('='));
        // An inherited entry is left out when env gives that name, so the child never sees the
        // name twice. An empty value in env sets the variable to empty; it does not remove it.
        if (!env.count(name)) {
            environment.push_back(entry);
        }
    }
    for (const auto& [name, value] : env) {
        environment.push_back(name + "=" + value);
    }
    // The pointers lead into the strings of argv and environment, so neither vector may change
    // from here until the child is started. The null at the end of each list is how the child
    // finds its end.
    std::vector<char*> argp, envp;
    for (std::string& a : argv) argp.push_back(a.data());
    for (std::string& e : environment) envp.push_back(e.data());
    argp.push_back(nullptr);
    envp.push_back(nullptr);

    int outPipe[2], errPipe[2];
    if (::pipe(outPipe) != 0 || ::pipe(errPipe) != 0) {
        throw std::runtime_error("pipe");
    }
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // These actions run in the child, in this order: its stdout and stderr become the write ends,
    // then it drops the read ends it has no use for.
    posix_spawn_file_actions_adddup2(&actions, outPipe[1], 1);
    posix_spawn_file_actions_adddup2(&actions, errPipe[1], 2);
    posix_spawn_file_actions_addclose(&actions, outPipe[0]);
    posix_spawn_file_actions_addclose(&actions, errPipe[0]);
    pid_t pid = 0;
    // Returns an error number itself rather than setting errno. The program is started by the path
    // given, with no search of PATH.
    const int rc = ::posix_spawn(&pid, argp[0], &actions, nullptr, argp.data(), envp.data());
    posix_spawn_file_actions_destroy(&actions);
    ::close(outPipe[1]);
    ::close(errPipe[1]);
    if (rc != 0) {
        throw std::runtime_error("cannot start halyard-pack");
    }
    PackRun result;
    // stderr is one line or a few; read stdout fully first.
    result.out = readAll(outPipe[0]);
    result.err = readAll(errPipe[0]);
    ::close(outPipe[0]);
    ::close(errPipe[0]);
    int status = 0;
    ::waitpid(pid, &status, 0);
    // A child killed by a signal gives 128 plus its number, as a shell does: SIGSEGV, 11, gives
    // 139. A crash thus cannot pass for a refusal with exit code 1.
    result.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    return result;
}

std::string treeListing(const fs::path& root, bool withTimes) {
    std::vector<std::string> lines;
    for (const fs::directory_entry& entry : fs::recursive_directory_iterator(root)) {
        struct stat status;
        ::lstat(entry.path().c_str(), &status);
        std::ostringstream line;
        // The mask drops the file type and keeps the permission bits: 0100644 becomes 644 in the
        // listing. Back to decimal afterwards, or the time would be printed in octal.
        line << entry.path().lexically_relative(root).generic_string() << " " << std::oct
             << (status.st_mode & 07777) << std::dec;
        if (withTimes) {
            line << " t" << status.st_mtime;
        }
        // The status comes from lstat, so a symbolic link is listed by its target text and not by
        // the contents it leads to.
        if (S_ISREG(status.st_mode)) {
            line << " " << digest(entry.path());
        } else if (S_ISLNK(status.st_mode)) {
            line << " -> " << fs::read_symlink(entry.path()).string();
        } else {
            line << " dir";
        }
        lines.push_back(line.str());
    }
    // The iterator gives entries in no fixed order, so two equal trees would otherwise give
    // different listings.
    std::sort(lines.begin(), lines.end());
    std::string text;
    for (const std::string& line : lines) {
        text += line + "\n";
    }
    return text;
}

std::string readText(const fs::path& file) { return pack::readFile(file); }

} // namespace packtest
