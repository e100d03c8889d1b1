#pragma once

#include <filesystem>
#include <string>

#include "Manifest.h"

namespace pack {

// Signs a Windows file (the stamped launcher, an MSI) with osslsigncode as
// [Signing] says, and verifies the signature. The key's password is read
// from the environment variable the manifest names and reaches
// osslsigncode through a file only this user can read (-readpass), never on
// a command line or in a message.
class Signer {
public:
    explicit Signer(SigningSettings settings) : settings(std::move(settings)) {}

    // Throws PackError unless signing can start: osslsigncode is there and
    // the password's variable is set.
    void checkReady() const;

    // Signs file in place (through a signed copy beside it, renamed over
    // it) and verifies it; description and url go into the signature.
    // With SOURCE_DATE_EPOCH set, that is the signing time. Throws PackError.
    void sign(const std::filesystem::path& file, const std::string& description,
              const std::string& url) const;

    // Throws PackError unless the file carries a signature that verifies
    // against the certificate (its own CA when it signs itself) or the
    // system's CAs.
    void verify(const std::filesystem::path& file) const;

private:
    SigningSettings settings;
};

} // namespace pack
