#include "pagewright/picture.h"

#include "pagewright/warning.h"

namespace pagewright {

PictureCache::~PictureCache() {
    for (auto& entry : pictures_) {
        if (entry.second != nullptr) cairo_surface_destroy(entry.second);
    }
}

cairo_surface_t* PictureCache::picture(const std::string& path) {
    auto found = pictures_.find(path);
    if (found == pictures_.end()) found = pictures_.emplace(path, loadPicture(path)).first;
    return found->second;
}

void warnUnreadablePicture(const std::string& path, const std::string& reason) {
    warnOnce("picture " + path, "picture \"" + path + "\" cannot be read (" + reason + "); its box is left empty");
}

}  // namespace pagewright
