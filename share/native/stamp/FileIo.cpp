#include "FileIo.h"

#include <fstream>
#include <optional>
#include <random>
#include <system_error>

#include "NewFile.h"
#include "StampError.h"
#include "StampLimits.h"

namespace stamp {

namespace {

// Removes the temporary file unless it was renamed into place.
class TemporaryFile {
public:
    explicit TemporaryFile(std::filesystem::path path) : location(std::move(path)) {}
    TemporaryFile(const TemporaryFile&) = delete;
    TemporaryFile& operator=(const TemporaryFile&) = delete;
    ~TemporaryFile() {
        if (!kept) {
            std::error_code ignored;
            std::filesystem::remove(location, ignored);
        }
    }
    const std::filesystem::path& path() const { return location; }
    void keep() { kept = true; }

private:
    std::filesystem::path location;
    bool kept = false;
};

// The temporary file as it is written. The members end in reverse order:
// the file is closed before its name is removed.
struct Temporary {
    Temporary(const std::filesystem::path& path, NewFile newFile)
        : name(path), onSignal(path), file(std::move(newFile)) {}
    TemporaryFile name;
    RemoveOnSignal onSignal;
    NewFile file;
};

constexpr int nameAttempts = 100;

// Creates the temporary file beside target in temporary.
void createBeside(std::optional<Temporary>& temporary, const std::filesystem::path& target,
                  const std::filesystem::path& modeFrom, const std::function<std::string()>& temporaryName) {
    for (int attempt = 0; attempt < nameAttempts; ++attempt) {
        const std::filesystem::path candidate = target.parent_path() / temporaryName();
        if (std::optional<NewFile> file = NewFile::create(candidate, modeFrom)) {
            temporary.emplace(candidate, std::move(*file));
            return;
        }
    }
    throw StampError("cannot find a free temporary name beside " + shown(target));
}

} // namespace

std::string shown(const std::filesystem::path& path) {
    const auto text = path.u8string();
    return "\"" + std::string(text.begin(), text.end()) + "\"";
}

Bytes readFile(const std::filesystem::path& path, std::size_t maxBytes) {
    std::error_code error;
    if (!std::filesystem::is_regular_file(path, error)) {
        throw StampError("cannot read " + shown(path) + ": not a file");
    }
    const std::uintmax_t size = std::filesystem::file_size(path, error);
    if (!error && size > maxBytes) {
        throw StampError("cannot read " + shown(path) + ": larger than " +
                         std::to_string(maxBytes / limits::mebibyte) + " MiB");
    }
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        throw StampError("cannot read " + shown(path));
    }
    Bytes bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (in.bad()) {
        throw StampError("cannot read " + shown(path));
    }
    return bytes;
}

bool sameFile(const std::filesystem::path& a, const std::filesystem::path& b) {
    std::error_code error;
    return std::filesystem::equivalent(a, b, error) && !error;
}

std::string randomTemporaryName() {
    std::random_device random;
    const char* digits = "0123456789abcdef";
    std::string name = ".hs";
    for (int i = 0; i < 8; ++i) {
        name += digits[random() % 16];
    }
    return name + ".tmp";
}

void writeFileReplacing(const std::filesystem::path& target, const Bytes& bytes,
                        const std::filesystem::path& modeFrom, const std::function<std::string()>& temporaryName) {
    std::optional<Temporary> temporary;
    createBeside(temporary, target, modeFrom, temporaryName);
    temporary->file.write(bytes);
    temporary->file.commit();
    replaceFile(temporary->name.path(), target);
    temporary->name.keep();
}

} // namespace stamp
