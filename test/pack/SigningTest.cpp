// The signing step with a throwaway self-signed certificate made here: the
// image's launcher signed and verified; the key's password only through
// the environment variable the manifest names, never in a message.
#include <gtest/gtest.h>

#include "FileTree.h"
#include "Host.h"
#include "PackTestSupport.h"
#include "PeImage.h"

namespace {

using namespace packtest;

// An unusual text, so that finding it in a program's output cannot be a coincidence.
constexpr const char* password = "pw-Zq81-never-shown";

// cert.pem and key.pem (encrypted with the password) in dir.
void makeCertificate(const fs::path& dir) {
    // The certificate is self-signed, so cert.pem can later serve as its own CA file. A failed
    // ASSERT returns from this helper and not from the calling test, which goes on.
    std::string output;
    ASSERT_EQ(pack::host::run({"openssl", "req", "-x509", "-newkey", "rsa:2048", "-days", "2", "-subj",
                               "/CN=halyard-pack test", "-addext", "extendedKeyUsage=codeSigning",
                               "-passout", std::string("pass:") + password, "-keyout",
                               (dir / "key.pem").string(), "-out", (dir / "cert.pem").string()},
                              &output),
              0)
        << output;
}

std::string signingManifest() {
    return standardManifest("[Runtime windows-x64]\ncopy=" + std::string(windowsRuntime) + "\n") +
           "\n[Signing]\ncertificate=cert.pem\nkey=key.pem\npassword-env=HALYARD_TEST_SIGN_PASSWORD\n";
}

// Two checks on the launcher: isSigned reads that a signature is there, and osslsigncode confirms
// that it verifies against this certificate.
TEST(Signing, LauncherSignedAndVerified) {
    const fs::path dir = freshFolder("signing");
    makeCertificate(dir);
    const fs::path manifest = writeProject(dir, signingManifest());
    const PackRun run = runPack({"--format", "folder", manifest.string()},
                                {{"HALYARD_TEST_SIGN_PASSWORD", password}});
    ASSERT_EQ(run.exitCode, 0) << run.out << run.err;
    const fs::path exe = dir / "out/HelloWorld-1.2.3-windows-x64/HelloWorld.exe";
    const std::string bytes = pack::readFile(exe);
    EXPECT_TRUE(stamp::PeImage::parse(stamp::Bytes(bytes.begin(), bytes.end())).isSigned());
    std::string output;
    EXPECT_EQ(pack::host::run({"osslsigncode", "verify", "-CAfile", (dir / "cert.pem").string(), "-in",
                               exe.string()},
                              &output),
              0)
        << output;
    // Both streams are searched as one text, so the password may appear in neither.
    EXPECT_EQ((run.out + run.err).find(password), std::string::npos);
    // No signed copy or password file left beside it.
    EXPECT_FALSE(fs::exists(exe.parent_path() / ".HelloWorld.exe.signed"));
}

// The unset variable comes first and must leave no out folder; otherwise the same check after the
// wrong password would say nothing about the second run.
TEST(Signing, RefusedWithoutTheRightPassword) {
    const fs::path dir = freshFolder("signing-refused");
    makeCertificate(dir);
    const fs::path manifest = writeProject(dir, signingManifest());
    // password-env= is line 27 of this manifest.
    const PackRun unset = runPack({"--format", "folder", manifest.string()});
    EXPECT_EQ(unset.exitCode, 1);
    // The whole error output is compared here, so an extra line fails the test. For the wrong
    // password just the start is fixed, because the exit status belongs to the signing tool.
    EXPECT_EQ(unset.err, manifest.string() +
                             ":27: password-env: the environment variable HALYARD_TEST_SIGN_PASSWORD is not set\n");
    EXPECT_FALSE(fs::exists(dir / "out"));

    const PackRun wrong = runPack({"--format", "folder", manifest.string()},
                                  {{"HALYARD_TEST_SIGN_PASSWORD", "not-the-password"}});
    EXPECT_EQ(wrong.exitCode, 1);
    EXPECT_EQ(wrong.err.rfind("signing HelloWorld.exe failed (exit ", 0), 0u) << wrong.err;
    EXPECT_EQ(wrong.err.find("not-the-password"), std::string::npos) << wrong.err;
    // This failure comes as late as the signing itself, and still no output folder may remain.
    EXPECT_FALSE(fs::exists(dir / "out"));
}

} // namespace
