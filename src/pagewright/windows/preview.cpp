/*
 * Shows a composed document in a window of its own, one page at a time, and lets the user turn,
 * scroll and print the pages. The window procedure finds the View through the window's user data,
 * and handle sends each message on to a method that changes the page, the scroll position or the
 * message text. Those methods end in update, which refreshes the status line and scroll bar and
 * invalidates the page area; the later WM_PAINT draws it from a cached image. That image depends
 * on the document, the page and the window's width, so whatever changes one of these must call
 * dropImage first.
 */
#include <windows.h>
#include <windowsx.h>

#include <cairo-win32.h>

#include <algorithm>
#include <cmath>
#include <string>

#include "pagewright/page_painter.h"
#include "pagewright/preview.h"
#include "pagewright/preview_window.h"
#include "platform/windows/wide_text.h"

namespace pagewright {

namespace {

namespace ids = preview_window;

constexpr int kBarHeight = 36;     // the row of buttons above the page
constexpr int kStatusHeight = 24;  // the status line below it
constexpr int kButtonWidth = 90;
constexpr int kMargin = 12;        // grey around the page
constexpr int kWheelStep = 60;     // pixels scrolled per notch of the mouse wheel

// Finds the module that holds this function's own address, so the window class belongs to the
// right module whether the code is linked into a program or a DLL. The reference count is left as
// it is, so there is nothing to free.
HINSTANCE thisModule() {
    HMODULE module = nullptr;
    ::GetModuleHandleExW(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
                         reinterpret_cast<LPCWSTR>(&thisModule), &module);
    return module;
}

}  // namespace

// The window: a row of buttons, the page scaled to the window's width, and a status line
// that says which page is shown. Its messages are handled by whatever dispatches the
// thread's messages, the component's wait among them; nothing here waits.
class Preview::View {
public:
    explicit View(PrintRequest onPrint) : onPrint_(std::move(onPrint)) {}
    ~View() {
        dropImage();
        // The user data is cleared before the window goes, so the messages sent during its
        // destruction find no View and fall to the default procedure.
        if (window_ != nullptr) {
            ::SetWindowLongPtrW(window_, GWLP_USERDATA, 0);
            ::DestroyWindow(window_);
        }
    }
    View(const View&) = delete;
    View& operator=(const View&) = delete;

    // Starts the document at its first page, with no message left from an earlier one. An existing
    // window is kept and redrawn; otherwise one is created.
    void show(const Composer& composer) {
        document_ = composer.document();
        page_ = 0;
        top_ = 0;
        message_.clear();
        dropImage();
        if (window_ == nullptr) open();
        layOut();
        update();
    }

    // Turns false as soon as a close is asked for, even while the window still exists, hidden,
    // because a print is running.
    bool isOpen() const { return window_ != nullptr && !closing_; }

private:
    static LRESULT CALLBACK procedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
        // CreateWindowExW passes the View as its last argument, and this message brings it here.
        // Messages that arrive earlier find a null pointer and get the default handling.
        if (message == WM_NCCREATE) {
            const auto* create = reinterpret_cast<const CREATESTRUCTW*>(lParam);
            ::SetWindowLongPtrW(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(create->lpCreateParams));
        }
        auto* view = reinterpret_cast<View*>(::GetWindowLongPtrW(window, GWLP_USERDATA));
        // True from handle means the message is finished with; false lets the system do its own
        // part as well.
        if (view != nullptr && view->handle(message, wParam)) return 0;
        return ::DefWindowProcW(window, message, wParam, lParam);
    }

    void open() {
        // The static local makes the registration run once in the process, however many windows
        // are opened.
        static const ATOM registered = [] {
            WNDCLASSEXW windowClass{};
            windowClass.cbSize = sizeof windowClass;
            windowClass.lpfnWndProc = procedure;
            windowClass.hInstance = thisModule();
            windowClass.hCursor = ::LoadCursorW(nullptr, IDC_ARROW);
            windowClass.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_BTNFACE + 1);
            windowClass.lpszClassName = ids::kClassName;
            return ::RegisterClassExW(&windowClass);
        }();
        (void)registered;
        window_ = ::CreateWindowExW(0, ids::kClassName, L"Pagewright preview", WS_OVERLAPPEDWINDOW | WS_VSCROLL,
                                    CW_USEDEFAULT, CW_USEDEFAULT, 760, 900, nullptr, nullptr, thisModule(), this);
        closing_ = false;
        if (window_ == nullptr) return;
        // Labels, commands and buttons_ share one order, and print relies on Print being at index
        // 2. With these sizes the buttons start at 12, 108, 204 and 300 pixels.
        const wchar_t* labels[] = {L"Previous", L"Next", L"Print", L"Close"};
        const int commands[] = {ids::kPreviousPage, ids::kNextPage, ids::kPrint, ids::kClose};
        for (int i = 0; i < 4; ++i) {
            buttons_[i] = ::CreateWindowExW(0, L"BUTTON", labels[i], WS_CHILD | WS_VISIBLE | BS_PUSHBUTTON,
                                            kMargin + i * (kButtonWidth + 6), 6, kButtonWidth, kBarHeight - 12, window_,
                                            reinterpret_cast<HMENU>(static_cast<INT_PTR>(commands[i])), thisModule(), nullptr);
        }
        status_ = ::CreateWindowExW(0, L"STATIC", L"", WS_CHILD | WS_VISIBLE | SS_LEFTNOWORDWRAP, 0, 0, 0, 0, window_,
                                    nullptr, thisModule(), nullptr);
        ::ShowWindow(window_, SW_SHOWNORMAL);
    }

    bool handle(UINT message, WPARAM wParam) {
        switch (message) {
            case WM_COMMAND: command(LOWORD(wParam)); return true;
            case WM_CLOSE: close(); return true;
            case WM_SIZE:
                // The zoom follows the window's width, so an image drawn for the old size no
                // longer fits.
                dropImage();
                layOut();
                return false;
            case WM_PAINT: paint(); return true;
            case WM_KEYDOWN: return key(wParam);
            // A turn away from the user gives a positive delta and moves the view up: one notch is
            // 120, which takes 60 from top_.
            case WM_MOUSEWHEEL: scrollTo(top_ - GET_WHEEL_DELTA_WPARAM(wParam) / WHEEL_DELTA * kWheelStep); return true;
            case WM_VSCROLL: scrollBar(LOWORD(wParam)); return true;
            case WM_LBUTTONDOWN: ::SetFocus(window_); return false;
            case WM_DESTROY:
                // Reached however the window is destroyed, so the handle is never used after its
                // window is gone.
                window_ = nullptr;
                closing_ = true;
                return false;
            default: return false;
        }
    }

    void command(int id) {
        switch (id) {
            case ids::kPreviousPage: turnTo(page_ - 1); break;
            case ids::kNextPage: turnTo(page_ + 1); break;
            case ids::kPrint: print(); break;
            case ids::kClose: close(); break;
            default: return;
        }
        // A click leaves the keyboard with the page, not the button.
        if (window_ != nullptr) ::SetFocus(window_);
    }

    bool key(WPARAM key) {
        switch (key) {
            case VK_PRIOR: turnTo(page_ - 1); return true;
            case VK_NEXT: turnTo(page_ + 1); return true;
            case VK_HOME: turnTo(0); return true;
            case VK_END: turnTo(pageCount() - 1); return true;
            case VK_UP: scrollTo(top_ - kWheelStep); return true;
            case VK_DOWN: scrollTo(top_ + kWheelStep); return true;
            case VK_ESCAPE: close(); return true;
            default: return false;
        }
    }

    // The rebuild for the printer runs inside this call, its own wait dispatching this
    // window's messages; a second press meanwhile is ignored, and a close is carried out
    // once it has returned.
    void print() {
        // The wait inside onPrint_ can dispatch another press of Print and so enter this method
        // again.
        if (printing_) return;
        printing_ = true;
        ::EnableWindow(buttons_[2], FALSE);
        message_ = L"Printing...";
        update();
        std::wstring outcome = brackwell::platform::toWide(onPrint_());
        printing_ = false;
        // A close during the print only hid the window and set closing_; the window is destroyed
        // here, when nothing on the stack is still printing into it.
        if (closing_) {
            destroy();
            return;
        }
        ::EnableWindow(buttons_[2], TRUE);
        message_ = std::move(outcome);
        update();
    }

    void close() {
        // Set before the test, since print reads it once its request has returned.
        closing_ = true;
        if (printing_) {
            ::ShowWindow(window_, SW_HIDE);
            return;
        }
        destroy();
    }

    void destroy() {
        if (window_ == nullptr) return;
        // DestroyWindow sends WM_DESTROY before it returns, and its handler clears window_, so the
        // handle is kept in a local.
        HWND window = window_;
        ::DestroyWindow(window);
        window_ = nullptr;
    }

    int pageCount() const { return static_cast<int>(pagesOf(document_).size()); }

    // The page number counts from 0 and is held within the document, so callers may pass one step
    // too far: Next on the last of 3 pages asks for 3, gets 2 and changes nothing.
    void turnTo(int page) {
        page = std::clamp(page, 0, pageCount() - 1);
        if (page == page_) return;
        page_ = page;
        top_ = 0;
        dropImage();
        update();
    }

    void scrollBar(int request) {
        const RECT area = pageArea();
        const int screen = area.bottom - area.top;
        switch (request) {
            case SB_LINEUP: scrollTo(top_ - kWheelStep); break;
            case SB_LINEDOWN: scrollTo(top_ + kWheelStep); break;
            case SB_PAGEUP: scrollTo(top_ - screen); break;
            case SB_PAGEDOWN: scrollTo(top_ + screen); break;
            case SB_THUMBTRACK:
            case SB_THUMBPOSITION: {
                // The position in the scroll message itself has only 16 bits; asking the scroll
                // bar gives the full value, which a tall page may need.
                SCROLLINFO info{};
                info.cbSize = sizeof info;
                info.fMask = SIF_TRACKPOS;
                ::GetScrollInfo(window_, SB_VERT, &info);
                scrollTo(info.nTrackPos);
                break;
            }
            default: break;
        }
    }

    // The range covers the page and the grey margin above and below it. A page 1000 pixels high in
    // an area of 600 can scroll to 1000 + 24 - 600 = 424; a page that fits stays at 0.
    void scrollTo(int top) {
        const RECT area = pageArea();
        top = std::clamp(top, 0, std::max(0, pageHeight() + 2 * kMargin - static_cast<int>(area.bottom - area.top)));
        if (top == top_) return;
        top_ = top;
        update();
    }

    RECT pageArea() const {
        RECT client{};
        ::GetClientRect(window_, &client);
        // The part of the client area between the buttons and the status line. In a very low
        // window the bottom is held at the top, so the height is 0 and not negative.
        client.top = kBarHeight;
        client.bottom = std::max(client.top, client.bottom - kStatusHeight);
        return client;
    }

    // The zoom that fits the page to the width of the window.
    double zoom() const {
        const RECT area = pageArea();
        // The floor of 50 pixels keeps the zoom above zero in a narrow window. An area 744 pixels
        // wide leaves 720 for the page, which gives 1.2 if the page is 600 points wide.
        const double width = std::max(50L, area.right - area.left - 2 * kMargin);
        return width / points(document_.widthMm);
    }

    int pageHeight() const { return static_cast<int>(std::lround(points(document_.heightMm) * zoom())); }

    void layOut() {
        RECT client{};
        ::GetClientRect(window_, &client);
        ::MoveWindow(status_, kMargin, client.bottom - kStatusHeight + 4, std::max(0L, client.right - 2 * kMargin),
                     kStatusHeight - 6, TRUE);
        // Asking for the same position applies the limits again, since a new window size can put
        // the old position out of range.
        scrollTo(top_);
    }

    // The status line, the scroll bar and the page, after any change.
    void update() {
        if (window_ == nullptr) return;
        std::wstring status =
            L"Page " + std::to_wstring(page_ + 1) + L" of " + std::to_wstring(pageCount());
        if (!message_.empty()) status += L"    " + message_;
        ::SetWindowTextW(status_, status.c_str());
        const RECT area = pageArea();
        SCROLLINFO info{};
        info.cbSize = sizeof info;
        info.fMask = SIF_RANGE | SIF_PAGE | SIF_POS;
        // The same total height that scrollTo uses for its limit; the two must change together.
        info.nMax = pageHeight() + 2 * kMargin;
        info.nPage = static_cast<UINT>(area.bottom - area.top);
        info.nPos = top_;
        ::SetScrollInfo(window_, SB_VERT, &info, TRUE);
        ::InvalidateRect(window_, &area, FALSE);
    }

    // The shown page drawn at the window's zoom, kept until the page or the zoom changes.
    cairo_surface_t* pageImage() {
        if (image_ != nullptr) return image_;
        const double scale = zoom();
        const int width = static_cast<int>(std::lround(points(document_.widthMm) * scale));
        // At least one pixel each way, so that rounding cannot give an empty image.
        image_ = cairo_image_surface_create(CAIRO_FORMAT_RGB24, std::max(1, width), std::max(1, pageHeight()));
        cairo_t* cairo = cairo_create(image_);
        cairo_set_source_rgb(cairo, 1, 1, 1);
        cairo_paint(cairo);
        cairo_scale(cairo, scale, scale);
        {
            // The inner block ends the painter before the cairo context it draws on is destroyed.
            PagePainter painter(cairo);
            painter.draw(pagesOf(document_)[static_cast<std::size_t>(page_)]);
        }
        cairo_destroy(cairo);
        return image_;
    }

    void dropImage() {
        if (image_ != nullptr) cairo_surface_destroy(image_);
        image_ = nullptr;
    }

    void paint() {
        PAINTSTRUCT paint;
        HDC dc = ::BeginPaint(window_, &paint);
        const RECT area = pageArea();
        const int width = area.right - area.left;
        const int height = area.bottom - area.top;
        // With no room for the page the drawing is skipped, but BeginPaint and EndPaint still run:
        // without them the area would stay invalid and WM_PAINT would keep coming.
        if (width > 0 && height > 0) {
            // Drawn off screen first, so that the page does not flicker as it scrolls.
            cairo_surface_t* buffer = cairo_win32_surface_create_with_dib(CAIRO_FORMAT_RGB24, width, height);
            cairo_t* cairo = cairo_create(buffer);
            cairo_set_source_rgb(cairo, 0.55, 0.55, 0.55);
            cairo_paint(cairo);
            // Positions in the buffer count from the top of the page area. With top_ at 100 the
            // image starts at 12 - 100 = -88, so its first 88 rows are cut off.
            cairo_set_source_surface(cairo, pageImage(), kMargin, kMargin - top_);
            cairo_paint(cairo);
            cairo_destroy(cairo);
            // Cairo must finish its drawing before GDI reads the same bitmap.
            cairo_surface_flush(buffer);
            ::BitBlt(dc, area.left, area.top, width, height, cairo_win32_surface_get_dc(buffer), 0, 0, SRCCOPY);
            cairo_surface_destroy(buffer);
        }
        ::EndPaint(window_, &paint);
    }

    PrintRequest onPrint_;
    Document document_;
    HWND window_ = nullptr;
    HWND buttons_[4] = {};
    HWND status_ = nullptr;
    // Owned here; null means that the next paint has to draw the page again.
    cairo_surface_t* image_ = nullptr;
    int page_ = 0;
    int top_ = 0;  // pixels of the page scrolled above the window
    std::wstring message_;
    bool printing_ = false;
    bool closing_ = false;
};

Preview::Preview(PrintRequest onPrint) : view_(std::make_unique<View>(std::move(onPrint))) {}

Preview::~Preview() = default;

void Preview::show(const Composer& composer) { view_->show(composer); }

bool Preview::isOpen() const { return view_->isOpen(); }

}  // namespace pagewright
