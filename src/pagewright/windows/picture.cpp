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

// The file opened for reading, shared with other readers; INVALID_HANDLE_VALUE with `reason`
// set when it cannot be opened or is not a file on a disk (a pipe or a device would make
// the decoder wait or read without end).
HANDLE openPicture(const std::string& path, std::string& reason) {
    HANDLE file = ::CreateFileW(brackwell::platform::toWide(path).c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr,
                                OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) {
        reason = reasonOf(HRESULT_FROM_WIN32(::GetLastError()));
        return file;
    }
    BY_HANDLE_FILE_INFORMATION information{};
    if (::GetFileType(file) != FILE_TYPE_DISK || !::GetFileInformationByHandle(file, &information) ||
        (information.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0) {
        reason = "it is not a regular file";
        ::CloseHandle(file);
        return INVALID_HANDLE_VALUE;
    }
    return file;
}

// Holds an open file and closes it.
class FileHandle {
public:
    explicit FileHandle(HANDLE handle) : handle_(handle) {}
    ~FileHandle() {
        if (handle_ != INVALID_HANDLE_VALUE) ::CloseHandle(handle_);
    }
    FileHandle(const FileHandle&) = delete;
    FileHandle& operator=(const FileHandle&) = delete;
    HANDLE get() const { return handle_; }

private:
    HANDLE handle_;
};

}  // namespace

// Decoded by the Windows Imaging Component (BMP, PNG, JPEG, GIF, TIFF and the formats of
// the codecs installed), converted to premultiplied BGRA, which is cairo's ARGB32 in
// memory.
cairo_surface_t* loadPicture(const std::string& path) {
    std::string reason;
    const FileHandle file(openPicture(path, reason));
    if (file.get() == INVALID_HANDLE_VALUE) {
        warnUnreadablePicture(path, reason);
        return nullptr;
    }
    ComScope com;
    Com<IWICImagingFactory> factory;
    Com<IWICBitmapDecoder> decoder;
    Com<IWICBitmapFrameDecode> frame;
    Com<IWICFormatConverter> converter;
    HRESULT result = ::CoCreateInstance(CLSID_WICImagingFactory, nullptr, CLSCTX_INPROC_SERVER, IID_IWICImagingFactory,
                                        reinterpret_cast<void**>(factory.out()));
    if (SUCCEEDED(result)) {
        result = factory->CreateDecoderFromFileHandle(reinterpret_cast<ULONG_PTR>(file.get()), nullptr,
                                                      WICDecodeMetadataCacheOnDemand, decoder.out());
    }
    if (SUCCEEDED(result)) result = decoder->GetFrame(0, frame.out());
    UINT width = 0;
    UINT height = 0;
    if (SUCCEEDED(result)) result = frame->GetSize(&width, &height);
    if (SUCCEEDED(result) && !pictureSizeAllowed(width, height)) {
        warnUnreadablePicture(path, pictureTooLarge(width, height));
        return nullptr;
    }
    if (SUCCEEDED(result)) result = factory->CreateFormatConverter(converter.out());
    if (SUCCEEDED(result)) {
        result = converter->Initialize(frame.get(), GUID_WICPixelFormat32bppPBGRA, WICBitmapDitherTypeNone, nullptr, 0,
                                       WICBitmapPaletteTypeCustom);
    }
    if (FAILED(result)) {
        warnUnreadablePicture(path, reasonOf(result));
        return nullptr;
    }
    cairo_surface_t* surface =
        cairo_image_surface_create(CAIRO_FORMAT_ARGB32, static_cast<int>(width), static_cast<int>(height));
    if (cairo_surface_status(surface) == CAIRO_STATUS_SUCCESS) {
        cairo_surface_flush(surface);
        const int stride = cairo_image_surface_get_stride(surface);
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
