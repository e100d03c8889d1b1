#include "FileIo.h"

#include <fstream>
#include <random>
#include <system_error>

#include "StampError.h"

namespace stamp {

namespace {

std::string shown(const std::filesystem::path& path) {
    const auto text = path.u8string();
    return "\"" + std::string(text.begin(), text.end()) + "\"";
}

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

std::filesystem::path temporaryBeside(const std::filesystem::path& target, const std::function<std::string()>& temporaryName) {
    for (int attempt = 0; attempt < 100; ++attempt) {
        std::filesystem::path candidate = target.parent_path() / temporaryName();
        std::error_code error;
        if (!std::filesystem::exists(candidate, error) && !error) {
            return candidate;
        }
    }
    throw StampError("cannot find a free temporary name beside " + shown(target));
}

} // namespace

Bytes readFile(const std::filesystem::path& path) {
    std::error_code error;
    if (!std::filesystem::is_regular_file(path, error)) {
        throw StampError("cannot read " + shown(path) + ": not a file");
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

void writeFileReplacing(const std::filesystem::path& target, const Bytes& bytes, const std::filesystem::path&, const std::function<std::string()>& temporaryName) {
    TemporaryFile temporary(temporaryBeside(target, temporaryName));
    {
        std::ofstream out(temporary.path(), std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
        out.close();
        if (!out) {
            throw StampError("cannot write " + shown(temporary.path()));
        }
    }
    std::error_code error;
    std::filesystem::rename(temporary.path(), target, error);
    if (error) {
        throw StampError("cannot write " + shown(target) + ": " + error.message());
    }
    temporary.keep();
}

} // namespace stamp
