// The floor of a file per owner in the file system: the bytes of the files in a folder (a
// --per-owner run's output) written again with plain system calls, once as one file (one
// write stream, fsync, rename into place, as one combined export is written) and once as a
// file each (a temporary name, write, close, rename, then one syncfs and a second rename
// each into the folder that is moved into place, as a --per-owner run does). Prints the
// seconds of each (and of the steps of the second), median of ROUNDS, and their difference per
// file.
//
//   files_floor FOLDER WORK [ROUNDS]

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

void writeAll(int fd, const std::string& bytes) {
    for (std::size_t done = 0; done < bytes.size();) {
        const ssize_t written = ::write(fd, bytes.data() + done, bytes.size() - done);
        if (written < 0) {
            std::perror("write");
            std::exit(1);
        }
        done += static_cast<std::size_t>(written);
    }
}

int create(const fs::path& path) {
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd < 0) {
        std::perror(path.c_str());
        std::exit(1);
    }
    return fd;
}

double seconds(const std::chrono::steady_clock::time_point& start) {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

double oneFile(const std::vector<std::string>& files, const fs::path& work) {
    fs::remove_all(work);
    fs::create_directories(work);
    const auto start = std::chrono::steady_clock::now();
    const int fd = create(work / ".all.tmp");
    for (const std::string& bytes : files) writeAll(fd, bytes);
    ::fsync(fd);
    ::close(fd);
    fs::rename(work / ".all.tmp", work / "all");
    return seconds(start);
}

// The seconds of a file each, and of its three steps: writing, syncing, moving.
struct Steps {
    double total, writing, syncing, moving;
};

Steps fileEach(const std::vector<std::string>& files, const fs::path& work) {
    fs::remove_all(work);
    fs::create_directories(work / "staged");
    const auto start = std::chrono::steady_clock::now();
    for (std::size_t i = 0; i < files.size(); ++i) {
        const fs::path temporary = work / "staged" / ("." + std::to_string(i) + ".tmp");
        const int fd = create(temporary);
        writeAll(fd, files[i]);
        ::close(fd);
        fs::rename(temporary, work / "staged" / std::to_string(i));
    }
    const double written = seconds(start);
    const int folder = ::open(work.c_str(), O_RDONLY | O_CLOEXEC);
    ::syncfs(folder);
    ::close(folder);
    const double synced = seconds(start);
    fs::create_directories(work / "out");
    for (std::size_t i = 0; i < files.size(); ++i)
        fs::rename(work / "staged" / std::to_string(i), work / "out" / std::to_string(i));
    fs::rename(work / "out", work / "folder");
    const double total = seconds(start);
    return {total, written, synced - written, total - synced};
}

double median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 3) {
        std::fprintf(stderr, "usage: files_floor FOLDER WORK [ROUNDS]\n");
        return 2;
    }
    std::vector<std::string> files;
    std::size_t bytes = 0;
    for (const fs::directory_entry& entry : fs::directory_iterator(argv[1])) {
        if (!entry.is_regular_file()) continue;
        std::ifstream in(entry.path(), std::ios::binary);
        files.emplace_back(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
        bytes += files.back().size();
    }
    const fs::path work = argv[2];
    const int rounds = argc > 3 ? std::max(1, std::atoi(argv[3])) : 5;
    std::vector<double> one, each, writing, syncing, moving;
    for (int round = 0; round < rounds; ++round) {
        one.push_back(oneFile(files, work));
        const Steps steps = fileEach(files, work);
        each.push_back(steps.total);
        writing.push_back(steps.writing);
        syncing.push_back(steps.syncing);
        moving.push_back(steps.moving);
    }
    fs::remove_all(work);
    const double a = median(one), b = median(each);
    std::printf("%zu files, %.1f MiB: one file %.3f s, a file each %.3f s (writing %.3f, syncfs %.3f, moving %.3f), "
                "%.1f us more a file\n",
                files.size(), static_cast<double>(bytes) / (1 << 20), a, b, median(writing), median(syncing),
                median(moving), (b - a) / static_cast<double>(files.size()) * 1e6);
    return 0;
}
