/*
 * Creates a uniquely named folder under the system's temporary path, deletes it with the object,
 * and reads and writes whole files whose paths are UTF-8 text.
 */
#include "support/temp_dir.h"

#include <cstdlib>
#include <fstream>
#include <random>
#include <sstream>
#include <stdexcept>

namespace brackwell::testing {

namespace {

// A path from UTF-8 text, whatever the system's narrow encoding.
std::filesystem::path utf8Path(const std::string& path) {
    return std::filesystem::path(std::u8string(path.begin(), path.end()));
}

}  // namespace

TempDir::TempDir() {
#ifdef _WIN32
    // A name no other folder has: create_directory answers false for one that exists.
    std::random_device seed;
    for (int attempt = 0; attempt < 100 && path_.empty(); ++attempt) {
        auto candidate = std::filesystem::temp_directory_path() / ("brackwell-test-" + std::to_string(seed()));
        if (std::filesystem::create_directory(candidate)) path_ = candidate;
    }
    if (path_.empty()) throw std::runtime_error("cannot create a temporary folder");
#else
    // mkdtemp replaces the six X characters in place, so it needs a writable string, which
    // afterwards holds the real name.
    std::string pattern = (std::filesystem::temp_directory_path() / "brackwell-test-XXXXXX").string();
    if (::mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("cannot create a temporary folder");
    path_ = pattern;
#endif
}

std::string TempDir::file(const std::string& name) const {
    // An absolute name would replace the folder in the join, so it has to be relative to stay
    // inside.
    const std::u8string text = (path_ / utf8Path(name)).u8string();
    return std::string(text.begin(), text.end());
}

TempDir::~TempDir() {
    // The error code form does not throw on a failed removal; an exception leaving this destructor
    // would end the program.
    std::error_code ec;
    std::filesystem::remove_all(path_, ec);
}

void writeFile(const std::string& path, const std::string& content) {
    std::filesystem::create_directories(utf8Path(path).parent_path());
    // Binary mode keeps line ends as given; an existing file is overwritten.
    std::ofstream out(utf8Path(path), std::ios::binary);
    out << content;
}

std::string readFile(const std::string& path) {
    std::ifstream in(utf8Path(path), std::ios::binary);
    std::ostringstream content;
    content << in.rdbuf();
    return content.str();
}

}  // namespace brackwell::testing
