#pragma once
// Pictures kept by path as cairo surfaces for one render, so that a logo on every page is
// embedded once in a PDF. The decoding outlives the render: while the file is unchanged,
// reports drawn one after another and on several threads at once share one decoding.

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
    // standard error. The surface is this cache's own, for the thread that draws with it.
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
