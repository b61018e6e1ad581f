#include "pagewright/picture.h"

#include <fcntl.h>
#include <gdk-pixbuf/gdk-pixbuf.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstring>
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

// The file opened for reading without waiting on it (a FIFO would block the open until a
// writer came); -1 with `reason` set when it cannot be opened or is not a regular file.
int openPicture(const std::string& path, std::string& reason) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    if (fd < 0) {
        reason = std::strerror(errno);
        return -1;
    }
    struct stat info {};
    if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
        reason = "it is not a regular file";
        ::close(fd);
        return -1;
    }
    return fd;
}

// What the decoder said of the picture's size before it decoded any pixels.
struct SizeCheck {
    std::string refusal;
};

// Refuses a picture larger than the limit as soon as its header gives the size: the
// decoder then stops without allocating its pixels.
void checkSize(GdkPixbufLoader* loader, int width, int height, gpointer data) {
    if (pictureSizeAllowed(width, height)) return;
    static_cast<SizeCheck*>(data)->refusal = pictureTooLarge(width, height);
    gdk_pixbuf_loader_set_size(loader, 0, 0);
}

// Decodes the open file; the picture, or null with `reason` set. gdk-pixbuf finds and
// loads its format modules when it first decodes: reports drawn on several threads decode
// one at a time.
GdkPixbuf* decode(int fd, std::string& reason) {
    static std::mutex mutex;
    const std::lock_guard<std::mutex> lock(mutex);
    GdkPixbufLoader* loader = gdk_pixbuf_loader_new();
    SizeCheck size;
    g_signal_connect(loader, "size-prepared", G_CALLBACK(checkSize), &size);
    GError* error = nullptr;
    bool fed = true;
    guchar buffer[1 << 16];
    for (;;) {
        const ssize_t got = ::read(fd, buffer, sizeof buffer);
        if (got < 0 && errno == EINTR) continue;
        if (got < 0) {
            reason = std::strerror(errno);
            fed = false;
            break;
        }
        if (got == 0) break;
        if (!gdk_pixbuf_loader_write(loader, buffer, static_cast<gsize>(got), &error) || !size.refusal.empty()) {
            fed = false;
            break;
        }
    }
    const gboolean closed = gdk_pixbuf_loader_close(loader, fed ? &error : nullptr);
    GdkPixbuf* pixbuf = nullptr;
    if (!size.refusal.empty()) {
        reason = size.refusal;
    } else if (fed && closed) {
        pixbuf = gdk_pixbuf_loader_get_pixbuf(loader);
        if (pixbuf != nullptr) g_object_ref(pixbuf);
        else reason = "unknown format";
    } else if (reason.empty()) {
        reason = error != nullptr ? error->message : "unknown format";
    }
    if (error != nullptr) g_error_free(error);
    g_object_unref(loader);
    return pixbuf;
}

}  // namespace

cairo_surface_t* loadPicture(const std::string& path) {
    std::string reason;
    const int fd = openPicture(path, reason);
    GdkPixbuf* decoded = fd < 0 ? nullptr : decode(fd, reason);
    if (fd >= 0) ::close(fd);
    if (decoded == nullptr) {
        warnUnreadablePicture(path, reason);
        return nullptr;
    }
    // A photograph may carry its orientation separately from its pixels.
    GdkPixbuf* upright = gdk_pixbuf_apply_embedded_orientation(decoded);
    g_object_unref(decoded);
    if (upright == nullptr) {
        warnUnreadablePicture(path, "not enough memory to turn it upright");
        return nullptr;
    }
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
