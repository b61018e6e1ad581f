#pragma once
// Pictures decoded once per render and kept by path as cairo surfaces, so that a logo on
// every page is read once and, in a PDF, embedded once.

#include <cairo.h>

#include <map>
#include <string>

namespace pagewright {

class PictureCache {
public:
    PictureCache() = default;
    ~PictureCache();
    PictureCache(const PictureCache&) = delete;
    PictureCache& operator=(const PictureCache&) = delete;

    // The picture at `path` (BMP, PNG, JPEG and the other formats the system's decoder reads), or
    // null when it is missing or unreadable; that is said once per path and process on
    // standard error.
    cairo_surface_t* picture(const std::string& path);

private:
    std::map<std::string, cairo_surface_t*> pictures_;
};

// The platform's decoder (posix/, windows/): the picture at `path` as a new cairo image,
// or null after warnUnreadablePicture.
cairo_surface_t* loadPicture(const std::string& path);

// Says once per path and process that the picture is left out, and why.
void warnUnreadablePicture(const std::string& path, const std::string& reason);

}  // namespace pagewright
