#include "pagewright/layout_cache.h"

#include <sys/stat.h>

#include <map>
#include <mutex>

namespace pagewright {

namespace {

struct CachedLayout {
    struct stat file {};
    std::shared_ptr<const Layout> layout;
};

bool sameFile(const struct stat& a, const struct stat& b) {
    return a.st_dev == b.st_dev && a.st_ino == b.st_ino && a.st_size == b.st_size &&
           a.st_mtim.tv_sec == b.st_mtim.tv_sec && a.st_mtim.tv_nsec == b.st_mtim.tv_nsec;
}

std::mutex cacheMutex;
std::map<std::string, CachedLayout> cache;

}  // namespace

std::shared_ptr<const Layout> sharedLayout(const std::string& path) {
    struct stat file {};
    if (::stat(path.c_str(), &file) != 0) return std::make_shared<const Layout>(loadLayout(path));
    {
        std::lock_guard lock(cacheMutex);
        if (auto it = cache.find(path); it != cache.end() && sameFile(it->second.file, file)) return it->second.layout;
    }
    auto layout = std::make_shared<const Layout>(loadLayout(path));
    std::lock_guard lock(cacheMutex);
    cache[path] = CachedLayout{file, layout};
    return layout;
}

}  // namespace pagewright
