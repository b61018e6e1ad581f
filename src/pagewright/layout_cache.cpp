/*
 * Looks a layout up by path under a mutex but parses outside it, so a slow parse holds up no other
 * caller; threads that miss together each parse, and the last to finish leaves its entry.
 */
#include "pagewright/layout_cache.h"

#include <map>
#include <mutex>

#include "platform/files.h"

namespace pagewright {

namespace {

struct CachedLayout {
    brackwell::platform::FileVersion file;
    std::shared_ptr<const Layout> layout;
};

std::mutex cacheMutex;
std::map<std::string, CachedLayout> cache;

}  // namespace

std::shared_ptr<const Layout> sharedLayout(const std::string& path) {
    // Taken before the parse, so a file changed meanwhile is kept under its older version and
    // parsed again next time.
    const std::optional<brackwell::platform::FileVersion> file = brackwell::platform::fileVersion(path);
    if (!file) return std::make_shared<const Layout>(loadLayout(path));
    {
        std::lock_guard lock(cacheMutex);
        if (auto it = cache.find(path); it != cache.end() && it->second.file == *file) return it->second.layout;
    }
    auto layout = std::make_shared<const Layout>(loadLayout(path));
    std::lock_guard lock(cacheMutex);
    cache[path] = CachedLayout{*file, layout};
    return layout;
}

}  // namespace pagewright
