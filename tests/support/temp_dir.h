#pragma once
// A temporary folder that a test writes into and that is removed afterwards.

#include <filesystem>
#include <string>

namespace brackwell::testing {

class TempDir {
public:
    TempDir();
    ~TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;

    const std::filesystem::path& path() const { return path_; }
    // The path of `name` inside the folder, as UTF-8 text.
    std::string file(const std::string& name) const;

private:
    std::filesystem::path path_;
};

// Writes text to a file, creating its folder.
void writeFile(const std::string& path, const std::string& content);
std::string readFile(const std::string& path);

}  // namespace brackwell::testing
