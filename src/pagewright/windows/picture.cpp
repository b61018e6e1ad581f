/*
 * Turns a picture file into a cairo image surface that the caller owns. loadPicture carries one
 * HRESULT through a chain of decoder calls, each made only if those before it succeeded, and
 * copies the pixels into the surface last. A failure at any step ends in a warning and a null
 * result, while the small holder classes release the COM objects on every way out.
 */
#include <windows.h>
#include <wincodec.h>

#include <cstdio>
#include <string>

#include "pagewright/picture.h"
#include "platform/windows/wide_text.h"

namespace pagewright {

namespace {

// Holds a COM interface pointer and releases it.
template <typename Interface>
class Com {
public:
    Com() = default;
    ~Com() {
        if (pointer_ != nullptr) pointer_->Release();
    }
    Com(const Com&) = delete;
    Com& operator=(const Com&) = delete;
    Interface* operator->() const { return pointer_; }
    Interface* get() const { return pointer_; }
    // Gives a call the address to fill. It does not release a pointer already held, so each holder
    // is filled once.
    Interface** out() { return &pointer_; }

private:
    Interface* pointer_ = nullptr;
};

// COM for the decoder on a thread that may not have it yet; a thread already in another
// apartment keeps it.
class ComScope {
public:
    // Success includes S_FALSE, given when the thread already has COM in this mode, and that call
    // needs its CoUninitialize too. In another apartment the call fails and the destructor does
    // nothing.
    ComScope() : initialised_(SUCCEEDED(::CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED))) {}
    ~ComScope() {
        if (initialised_) ::CoUninitialize();
    }
    ComScope(const ComScope&) = delete;
    ComScope& operator=(const ComScope&) = delete;

private:
    bool initialised_;
};

std::string reasonOf(HRESULT result) {
    switch (result) {
        case HRESULT_FROM_WIN32(ERROR_FILE_NOT_FOUND):
        case HRESULT_FROM_WIN32(ERROR_PATH_NOT_FOUND): return "no such file";
        case HRESULT_FROM_WIN32(ERROR_ACCESS_DENIED): return "access is denied";
        case WINCODEC_ERR_COMPONENTNOTFOUND:
        case WINCODEC_ERR_UNKNOWNIMAGEFORMAT: return "not a picture format the system reads";
        default: break;
    }
    // The text, such as "error 0x80004005", takes 16 characters and a terminator, so it fits.
    char code[32];
    std::snprintf(code, sizeof code, "error 0x%08lX", static_cast<unsigned long>(result));
    return std::string("the picture decoder failed with ") + code;
}

}  // namespace

// Decoded by the Windows Imaging Component (BMP, PNG, JPEG, GIF, TIFF and the formats of
// the codecs installed), converted to premultiplied BGRA, which is cairo's ARGB32 in
// memory.
cairo_surface_t* loadPicture(const std::string& path) {
    // Declared first so that it is destroyed last: the interfaces below must be released before
    // COM is shut down on the thread.
    ComScope com;
    Com<IWICImagingFactory> factory;
    Com<IWICBitmapDecoder> decoder;
    Com<IWICBitmapFrameDecode> frame;
    Com<IWICFormatConverter> converter;
    HRESULT result = ::CoCreateInstance(CLSID_WICImagingFactory, nullptr, CLSCTX_INPROC_SERVER, IID_IWICImagingFactory,
                                        reinterpret_cast<void**>(factory.out()));
    if (SUCCEEDED(result)) {
        result = factory->CreateDecoderFromFilename(brackwell::platform::toWide(path).c_str(), nullptr, GENERIC_READ,
                                                    WICDecodeMetadataCacheOnDemand, decoder.out());
    }
    if (SUCCEEDED(result)) result = decoder->GetFrame(0, frame.out());
    if (SUCCEEDED(result)) result = factory->CreateFormatConverter(converter.out());
    if (SUCCEEDED(result)) {
        result = converter->Initialize(frame.get(), GUID_WICPixelFormat32bppPBGRA, WICBitmapDitherTypeNone, nullptr, 0,
                                       WICBitmapPaletteTypeCustom);
    }
    UINT width = 0;
    UINT height = 0;
    if (SUCCEEDED(result)) result = converter->GetSize(&width, &height);
    if (FAILED(result)) {
        warnUnreadablePicture(path, reasonOf(result));
        return nullptr;
    }
    cairo_surface_t* surface =
        cairo_image_surface_create(CAIRO_FORMAT_ARGB32, static_cast<int>(width), static_cast<int>(height));
    // A surface that failed has no pixel memory to copy into; the status check below reports it.
    if (cairo_surface_status(surface) == CAIRO_STATUS_SUCCESS) {
        cairo_surface_flush(surface);
        const int stride = cairo_image_surface_get_stride(surface);
        // Passing cairo's own row length makes the converter put each row where cairo looks for
        // it: a picture of 100 by 50 has a stride of 400 and fills 20000 bytes.
        result = converter->CopyPixels(nullptr, static_cast<UINT>(stride), static_cast<UINT>(stride) * height,
                                       cairo_image_surface_get_data(surface));
        cairo_surface_mark_dirty(surface);
    }
    const cairo_status_t status = cairo_surface_status(surface);
    if (status != CAIRO_STATUS_SUCCESS || FAILED(result)) {
        warnUnreadablePicture(path, status != CAIRO_STATUS_SUCCESS ? cairo_status_to_string(status) : reasonOf(result));
        cairo_surface_destroy(surface);
        return nullptr;
    }
    return surface;
}

}  // namespace pagewright
