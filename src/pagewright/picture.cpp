#include "pagewright/picture.h"

#include <map>
#include <mutex>

#include "pagewright/warning.h"
#include "platform/files.h"

namespace pagewright {

namespace {

// Pictures decoded lately, by path, each with the version of the file it was read from, so
// that reports drawn one after another or side by side (a statement per owner) decode an
// unchanged logo once. Few: a layout shows a logo or two.
struct DecodedPicture {
    brackwell::platform::FileVersion file;
    cairo_surface_t* pixels;  // a reference of the list's own
};
struct DecodedPictures {
    static constexpr std::size_t kKept = 16;
    std::mutex mutex;
    std::map<std::string, DecodedPicture> byPath;

    void clear() {
        for (auto& entry : byPath) cairo_surface_destroy(entry.second.pixels);
        byPath.clear();
    }
    ~DecodedPictures() { clear(); }
};
DecodedPictures decoded;

// A new reference to the pixels of the picture at `path`, decoded now unless its file is
// unchanged since it last was; null when it cannot be read.
cairo_surface_t* decodedPixels(const std::string& path) {
    const std::optional<brackwell::platform::FileVersion> file = brackwell::platform::fileVersion(path);
    if (!file) return loadPicture(path);
    {
        std::lock_guard lock(decoded.mutex);
        if (auto it = decoded.byPath.find(path); it != decoded.byPath.end() && it->second.file == *file)
            return cairo_surface_reference(it->second.pixels);
    }
    cairo_surface_t* pixels = loadPicture(path);
    if (pixels == nullptr) return nullptr;
    std::lock_guard lock(decoded.mutex);
    if (decoded.byPath.size() >= DecodedPictures::kKept && !decoded.byPath.contains(path)) decoded.clear();
    auto [it, added] = decoded.byPath.try_emplace(path, DecodedPicture{*file, nullptr});
    if (!added) cairo_surface_destroy(it->second.pixels);
    it->second = DecodedPicture{*file, cairo_surface_reference(pixels)};
    return pixels;
}

// A surface of the render's own over shared pixels, holding the reference it is given:
// cairo keeps state in a surface it draws from (its snapshots), so one surface is never
// drawn from on two threads, while the pixels, which cairo only reads, are shared.
// Null, after the warning, when cairo cannot make that surface.
cairo_surface_t* surfaceOver(const std::string& path, cairo_surface_t* pixels) {
    cairo_surface_t* surface = cairo_image_surface_create_for_data(
        cairo_image_surface_get_data(pixels), cairo_image_surface_get_format(pixels),
        cairo_image_surface_get_width(pixels), cairo_image_surface_get_height(pixels),
        cairo_image_surface_get_stride(pixels));
    static const cairo_user_data_key_t kPixels{};
    cairo_status_t status = cairo_surface_status(surface);
    if (status == CAIRO_STATUS_SUCCESS) {
        status = cairo_surface_set_user_data(surface, &kPixels, pixels, [](void* kept) {
            cairo_surface_destroy(static_cast<cairo_surface_t*>(kept));
        });
    }
    if (status != CAIRO_STATUS_SUCCESS) {
        warnUnreadablePicture(path, cairo_status_to_string(status));
        cairo_surface_destroy(pixels);
        cairo_surface_destroy(surface);
        return nullptr;
    }
    return surface;
}

}  // namespace

PictureCache::~PictureCache() {
    for (auto& entry : pictures_) {
        if (entry.second != nullptr) cairo_surface_destroy(entry.second);
    }
}

cairo_surface_t* PictureCache::picture(const std::string& path) {
    auto found = pictures_.find(path);
    if (found == pictures_.end()) {
        cairo_surface_t* pixels = decodedPixels(path);
        found = pictures_.emplace(path, pixels != nullptr ? surfaceOver(path, pixels) : nullptr).first;
    }
    return found->second;
}

bool pictureSizeAllowed(long long width, long long height) { return width * height <= kMaxPicturePixels; }

std::string pictureTooLarge(long long width, long long height) {
    return "it is " + std::to_string(width) + " x " + std::to_string(height) + " pixels, more than the " +
           std::to_string(kMaxPicturePixels / 1'000'000) + " megapixels a picture may have";
}

void warnUnreadablePicture(const std::string& path, const std::string& reason) {
    warnOnce("picture " + path, "picture \"" + path + "\" cannot be read (" + reason + "); its box is left empty");
}

}  // namespace pagewright
