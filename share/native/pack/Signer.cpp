/*
 * Drives the osslsigncode and openssl programs to sign a file and check the result. sign builds
 * the arguments from the settings, writes a signed copy, has verify accept it, and only then
 * renames it over the original. RemovalGuards clear away the password folder and an unfinished
 * copy when a step throws.
 */
#include "Signer.h"

#include <cstdlib>
#include <vector>

#include "FileTree.h"
#include "Host.h"
#include "HostFiles.h"
#include "PackError.h"
#include "Reproducible.h"

namespace pack {
namespace {

namespace fs = std::filesystem;

// The certificate file's first certificate names itself as its issuer.
bool isSelfSigned(const fs::path& certificate) {
    // Only the names are compared. If openssl fails, the certificate counts as not self-signed,
    // and verify then uses the system's CAs.
    std::string subject, issuer;
    if (host::run({"openssl", "x509", "-in", certificate.string(), "-noout", "-subject", "-nameopt", "RFC2253"},
                  &subject) != 0 ||
        host::run({"openssl", "x509", "-in", certificate.string(), "-noout", "-issuer", "-nameopt", "RFC2253"},
                  &issuer) != 0) {
        return false;
    }
    // Cuts the label off, so "subject=CN=A" and "issuer=CN=A" both give "CN=A".
    const auto value = [](const std::string& line) {
        const std::size_t equals = line.find('=');
        return equals == std::string::npos ? line : line.substr(equals + 1);
    };
    return value(subject) == value(issuer);
}

} // namespace

void Signer::checkReady() const {
    if (!settings.passwordEnv.empty() && !std::getenv(settings.passwordEnv.c_str())) {
        throw PackError(settings.passwordEnvOrigin + ": password-env: the environment variable " +
                        settings.passwordEnv + " is not set");
    }
    if (!host::hasProgram("osslsigncode")) {
        throw PackError(settings.origin + ": [Signing]: osslsigncode is not installed");
    }
}

void Signer::sign(const fs::path& file, const std::string& description, const std::string& url) const {
    std::vector<std::string> argv = {"osslsigncode", "sign", "-h", "sha256"};
    if (settings.pkcs11Module) {
        argv.insert(argv.end(), {"-pkcs11module", settings.pkcs11Module->string()});
    }
    argv.insert(argv.end(), {"-certs", settings.certificate.string(), "-key", settings.key});

    // The password: from the environment into a private file for the
    // tool, removed when signing ends.
    std::optional<RemovalGuard> secretFolder;
    if (!settings.passwordEnv.empty()) {
        // getenv returns null for a variable that is not set; checkReady refuses that case before
        // the pointer is used.
        checkReady();
        const char* password = std::getenv(settings.passwordEnv.c_str());
        secretFolder.emplace(host::makePrivateFolder());
        const fs::path secret = secretFolder->get() / "password";
        writeFile(secret, password);
        fs::permissions(secret, fs::perms::owner_read | fs::perms::owner_write);
        argv.insert(argv.end(), {"-readpass", secret.string()});
    }
    if (!description.empty()) {
        argv.insert(argv.end(), {"-n", description});
    }
    if (!url.empty()) {
        argv.insert(argv.end(), {"-i", url});
    }
    if (!settings.timestampUrl.empty()) {
        argv.insert(argv.end(), {"-ts", settings.timestampUrl});
    }
    if (const std::optional<std::int64_t> epoch = sourceDateEpoch()) {
        argv.insert(argv.end(), {"-time", std::to_string(*epoch)});
    }
    // In the same folder the rename stays within one file system. For setup.msi the copy is
    // .setup.msi.signed.
    const fs::path signedCopy = file.parent_path() / ("." + file.filename().string() + ".signed");
    RemovalGuard leftOver(signedCopy);
    std::error_code ignored;
    // A copy left by an earlier run would stand in the way of the new output; that there is
    // usually none is no error.
    fs::remove(signedCopy, ignored);
    argv.insert(argv.end(), {"-in", file.string(), "-out", signedCopy.string()});
    host::runChecked("signing " + file.filename().u8string(), argv);
    // The tool has ended, so the password file goes now and not at the end of the function.
    secretFolder.reset();

    // A copy that does not verify throws here, which leaves the original file as it was.
    verify(signedCopy);
    std::error_code error;
    fs::rename(signedCopy, file, error);
    if (error) {
        throw PackError(file.u8string() + ": cannot replace it by its signed copy: " + error.message());
    }
    // After the rename nothing is left under the copy's name, so the guard has no more to do.
    leftOver.release();
}

void Signer::verify(const fs::path& file) const {
    const std::string caFile = isSelfSigned(settings.certificate) ? settings.certificate.string()
                                                                   : std::string("/etc/ssl/certs/ca-certificates.crt");
    host::runChecked("verifying the signature of " + file.filename().u8string(),
                     {"osslsigncode", "verify", "-CAfile", caFile, "-in", file.string()});
}

} // namespace pack
