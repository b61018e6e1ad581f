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

// The most pixels a picture may have: a larger one is refused before it is decoded, as its
// pixels would take more memory than a statement should (50 megapixels are 200 MB).
inline constexpr long long kMaxPicturePixels = 50'000'000;

// Whether a picture of that size (each side below 2^31) may be decoded.
bool pictureSizeAllowed(long long width, long long height);
// Why a picture of that size is refused.
std::string pictureTooLarge(long long width, long long height);

// The platform's decoder (posix/, windows/): the picture at `path` as a new cairo image,
// or null after warnUnreadablePicture. Only a regular file is read, without waiting on it,
// and a picture larger than kMaxPicturePixels is refused from its header.
cairo_surface_t* loadPicture(const std::string& path);

// Says once per path and process that the picture is left out, and why.
void warnUnreadablePicture(const std::string& path, const std::string& reason);

}  // namespace pagewright
