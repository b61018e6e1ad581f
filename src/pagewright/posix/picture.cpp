#include "pagewright/picture.h"

#include <gdk-pixbuf/gdk-pixbuf.h>

#include <cstdint>
#include <mutex>

namespace pagewright {

namespace {

// Copies the pixels into a cairo image: cairo wants native-endian words with the alpha
// premultiplied, gdk-pixbuf gives R, G, B (and A) bytes.
cairo_surface_t* toSurface(const GdkPixbuf* pixbuf) {
    const int width = gdk_pixbuf_get_width(pixbuf);
    const int height = gdk_pixbuf_get_height(pixbuf);
    const int channels = gdk_pixbuf_get_n_channels(pixbuf);
    const bool alpha = gdk_pixbuf_get_has_alpha(pixbuf);
    const int sourceStride = gdk_pixbuf_get_rowstride(pixbuf);
    const guint8* sourcePixels = gdk_pixbuf_read_pixels(pixbuf);

    cairo_surface_t* surface = cairo_image_surface_create(alpha ? CAIRO_FORMAT_ARGB32 : CAIRO_FORMAT_RGB24, width, height);
    if (cairo_surface_status(surface) != CAIRO_STATUS_SUCCESS) return surface;
    cairo_surface_flush(surface);
    unsigned char* pixels = cairo_image_surface_get_data(surface);
    const int stride = cairo_image_surface_get_stride(surface);
    for (int y = 0; y < height; ++y) {
        const guint8* source = sourcePixels + static_cast<std::ptrdiff_t>(y) * sourceStride;
        auto* target = reinterpret_cast<std::uint32_t*>(pixels + static_cast<std::ptrdiff_t>(y) * stride);
        for (int x = 0; x < width; ++x, source += channels) {
            const std::uint32_t a = alpha ? source[3] : 255;
            auto premultiply = [a](std::uint32_t c) { return (c * a + 127) / 255; };
            target[x] = (a << 24) | (premultiply(source[0]) << 16) | (premultiply(source[1]) << 8) | premultiply(source[2]);
        }
    }
    cairo_surface_mark_dirty(surface);
    return surface;
}

// gdk-pixbuf finds and loads its format modules when it first decodes: reports drawn on
// several threads decode one at a time.
GdkPixbuf* decode(const std::string& path, GError** error) {
    static std::mutex mutex;
    const std::lock_guard<std::mutex> lock(mutex);
    return gdk_pixbuf_new_from_file(path.c_str(), error);
}

}  // namespace

cairo_surface_t* loadPicture(const std::string& path) {
    GError* error = nullptr;
    GdkPixbuf* decoded = decode(path, &error);
    if (decoded == nullptr) {
        warnUnreadablePicture(path, error != nullptr ? error->message : "unknown format");
        if (error != nullptr) g_error_free(error);
        return nullptr;
    }
    // A photograph may carry its orientation separately from its pixels.
    GdkPixbuf* upright = gdk_pixbuf_apply_embedded_orientation(decoded);
    g_object_unref(decoded);
    cairo_surface_t* surface = toSurface(upright);
    g_object_unref(upright);
    if (cairo_surface_status(surface) != CAIRO_STATUS_SUCCESS) {
        warnUnreadablePicture(path, cairo_status_to_string(cairo_surface_status(surface)));
        cairo_surface_destroy(surface);
        return nullptr;
    }
    return surface;
}

}  // namespace pagewright
