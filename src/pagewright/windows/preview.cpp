/*
 * Shows a composed document page by page in a window of its own and passes print and save requests
 * to the two callbacks it was built with. Messages enter through procedure, which finds the View
 * in the window's user data and hands them to handle; from there buttons and Ctrl keys meet in
 * command. Page, zoom and scroll position are the shared state: a change to them ends in update,
 * which refreshes the controls and invalidates the page area, and paint then copies a cached image
 * of the page. That image has to be dropped whenever the page or the scale changes. Closing during
 * a print only hides the window until the callback returns.
 */
#include <windows.h>
#include <windowsx.h>

#include <cairo-win32.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cwchar>
#include <string>

#include "pagewright/page_painter.h"
#include "pagewright/preview.h"
#include "pagewright/preview_window.h"
#include "pagewright/windows/dialogs.h"
#include "pagewright/windows/engine_windows.h"
#include "platform/windows/wide_text.h"

namespace pagewright {

namespace {

namespace ids = preview_window;

constexpr int kBarHeight = 36;     // the row of buttons above the page
constexpr int kStatusHeight = 24;  // the status line below it
constexpr int kMargin = 12;        // grey around the page
constexpr int kWheelStep = 60;     // pixels scrolled per notch of the mouse wheel
// The zooms that Ctrl+plus, Ctrl+minus and Ctrl with the wheel step through, in per cent.
constexpr std::array<double, 13> kZoomSteps{25, 33, 50, 67, 75, 90, 100, 125, 150, 175, 200, 300, 400};

// A button or box of the bar: what it says, its width in pixels, its command.
struct BarItem {
    const wchar_t* label;
    int width;
    int id;
};

constexpr int kGap = 12;  // between groups of the bar
// Laid out from left to right by open(). An id of 0 marks a gap and makes no control; the page box
// and the page count have no label because open() and update() write their text.
constexpr std::array<BarItem, 12> kBar{{
    {L"Previous", 70, ids::kPreviousPage},
    {L"Next", 56, ids::kNextPage},
    {nullptr, 44, ids::kPageBox},
    {nullptr, 48, ids::kPageCount},
    {L"Fit width", 70, ids::kFitWidth},
    {L"Whole page", 82, ids::kWholePage},
    {L"100 %", 52, ids::kActualSize},
    {nullptr, 0, 0},  // a gap
    {L"Print", 56, ids::kPrint},
    {L"Save a copy", 86, ids::kSaveCopy},
    {nullptr, 0, 0},
    {L"Close", 56, ids::kClose},
}};

std::wstring wide(const std::string& text) { return brackwell::platform::toWide(text); }

// Pixels per point on the screen at 100 %.
double screenScale() {
    // Measured once and kept for the life of the program. At 96 dots per inch the result is 96 /
    // 72 = 1.333 pixels per point; 96 is also the fallback when the screen gives no usable figure.
    static const double scale = [] {
        HDC screen = ::GetDC(nullptr);
        const int dpi = screen != nullptr ? ::GetDeviceCaps(screen, LOGPIXELSX) : 96;
        if (screen != nullptr) ::ReleaseDC(nullptr, screen);
        return (dpi > 0 ? dpi : 96) / 72.0;
    }();
    return scale;
}

}  // namespace

// The window: a bar of buttons and the page box, the page at the chosen zoom, and a status
// line that says which page is shown and what the last request did. Its messages are
// handled by whatever dispatches the thread's messages, the component's wait among them;
// nothing here waits, but for the dialogs the user answers.
class Preview::View {
public:
    View(Requests requests, std::string printer) : requests_(std::move(requests)), printer_(std::move(printer)) {}
    ~View() {
        dropImage();
        if (window_ != nullptr) {
            // The user data is cleared before DestroyWindow, so the messages sent during
            // destruction find no view in procedure and go to the default handling instead of
            // reaching an object that is being torn down.
            stopPainting(window_);
            ::SetWindowLongPtrW(window_, GWLP_USERDATA, 0);
            ::DestroyWindow(window_);
        }
    }
    View(const View&) = delete;
    View& operator=(const View&) = delete;

    // Starts the new document at its first page with no message, reusing the window if there is
    // one. The zoom and the last print choice carry over from the document shown before. The
    // cached image must go, or pageImage() would return a page of the old document.
    void show(const Composer& composer, const std::string& title) {
        document_ = composer.document();
        title_ = wide(title);
        page_ = 0;
        top_ = 0;
        left_ = 0;
        message_.clear();
        dropImage();
        if (window_ == nullptr) open();
        if (window_ == nullptr) return;
        ::SetWindowTextW(window_, (title_ + L" - Pagewright").c_str());
        // Comes before update(), as it brings the scroll position into the range of the new
        // document, and update() writes that position to the scroll bars.
        layOut();
        update();
    }

    // False as soon as a close is asked for, even while the hidden window still exists because a
    // print is running.
    bool isOpen() const { return window_ != nullptr && !closing_; }

private:
    // FitWidth and WholePage are worked out from the window's size each time scale() is called;
    // Percent keeps to percent_ whatever the size.
    enum class Zoom { FitWidth, WholePage, Percent };

    static LRESULT CALLBACK procedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
        // WM_NCCREATE carries the pointer that open() passed to CreateWindowExW. Messages that
        // arrive before it find no view and get the default handling.
        if (message == WM_NCCREATE) {
            const auto* create = reinterpret_cast<const CREATESTRUCTW*>(lParam);
            ::SetWindowLongPtrW(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(create->lpCreateParams));
        }
        auto* view = reinterpret_cast<View*>(::GetWindowLongPtrW(window, GWLP_USERDATA));
        // handle() returns true when the message is dealt with and false when Windows must still
        // do its own part.
        if (view != nullptr && view->handle(message, wParam)) return 0;
        return ::DefWindowProcW(window, message, wParam, lParam);
    }

    // The page box: Enter goes to the page typed, Escape leaves the box, and the preview's
    // Ctrl keys work there too.
    static LRESULT CALLBACK pageBoxProcedure(HWND box, UINT message, WPARAM wParam, LPARAM lParam) {
        // The box stores no pointer of its own; the view is found through the user data of its
        // parent, the preview window.
        auto* view = reinterpret_cast<View*>(::GetWindowLongPtrW(::GetParent(box), GWLP_USERDATA));
        if (view == nullptr) return ::DefWindowProcW(box, message, wParam, lParam);
        const WNDPROC original = view->pageBoxProcedure_;
        if (message == WM_KEYDOWN) {
            if (wParam == VK_RETURN) {
                view->goToTypedPage();
                return 0;
            }
            if (wParam == VK_ESCAPE) {
                view->leavePageBox();
                return 0;
            }
            if (::GetKeyState(VK_CONTROL) < 0 && view->key(wParam)) return 0;
        }
        // No beep for the keys handled above.
        if (message == WM_CHAR && (wParam == L'\r' || wParam == 0x1B)) return 0;
        // The edit control's own procedure does the typing, caret and selection, so whatever is
        // not taken above must reach it.
        return ::CallWindowProcW(original, box, message, wParam, lParam);
    }

    void open() {
        // The static makes the class registration run once, however often the window is closed and
        // opened again.
        static const bool registered = registerWindowClass(ids::kClassName, procedure);
        (void)registered;
        closing_ = false;
        window_ = ::CreateWindowExW(0, ids::kClassName, L"Pagewright", WS_OVERLAPPEDWINDOW | WS_VSCROLL | WS_HSCROLL,
                                    CW_USEDEFAULT, CW_USEDEFAULT, 760, 900, nullptr, nullptr, engineModule(), this);
        if (window_ == nullptr) return;
        int x = kMargin;
        for (const BarItem& item : kBar) {
            if (item.id == 0) {
                x += kGap;
                continue;
            }
            HWND control = nullptr;
            if (item.id == ids::kPageBox) {
                control = child(L"EDIT", L"1", WS_BORDER | ES_NUMBER | ES_CENTER | WS_TABSTOP, x, 7, item.width,
                                kBarHeight - 14, item.id);
                ::SendMessageW(control, EM_SETLIMITTEXT, 6, 0);
                // Puts pageBoxProcedure in front of the edit control's procedure and keeps the old
                // one, to which it passes on what it does not handle.
                pageBoxProcedure_ = reinterpret_cast<WNDPROC>(
                    ::SetWindowLongPtrW(control, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(pageBoxProcedure)));
                pageBox_ = control;
            } else if (item.id == ids::kPageCount) {
                control = child(L"STATIC", L"", SS_LEFTNOWORDWRAP | SS_CENTERIMAGE, x + 4, 6, item.width - 4,
                                kBarHeight - 12, item.id);
                pageCount_ = control;
            } else {
                control = child(L"BUTTON", item.label, BS_PUSHBUTTON, x, 6, item.width, kBarHeight - 12, item.id);
                if (item.id == ids::kPrint) printButton_ = control;
            }
            x += item.width + 6;
            // Tops the 6 pixels just added up to kGap. The page count ends at 248, so Fit width
            // starts at 260; after 100 % the gap entry adds another 12, which makes 24.
            if (item.id == ids::kPageCount || item.id == ids::kActualSize) x += kGap - 6;
        }
        // Both lines are made without a size; layOut() places them, and does so again whenever the
        // window is resized.
        status_ = child(L"STATIC", L"", SS_LEFTNOWORDWRAP, 0, 0, 0, 0, ids::kStatusLine);
        zoomLine_ = child(L"STATIC", L"", SS_RIGHT, 0, 0, 0, 0, ids::kZoomLine);
        keepPainted(window_);
        ::ShowWindow(window_, SW_SHOWNORMAL);
    }

    // Needs window_ to be set, as it is the parent. For a child window the menu argument holds the
    // control's id, which comes back in the low word of WM_COMMAND.
    HWND child(const wchar_t* kind, const wchar_t* text, DWORD style, int x, int y, int width, int height, int id) {
        HWND made = ::CreateWindowExW(0, kind, text, WS_CHILD | WS_VISIBLE | style, x, y, width, height, window_,
                                      reinterpret_cast<HMENU>(static_cast<INT_PTR>(id)), engineModule(), nullptr);
        ::SendMessageW(made, WM_SETFONT, reinterpret_cast<WPARAM>(controlFont()), FALSE);
        return made;
    }

    bool handle(UINT message, WPARAM wParam) {
        switch (message) {
            case WM_COMMAND:
                // The page box's notifications are not commands.
                if (LOWORD(wParam) != ids::kPageBox) command(LOWORD(wParam));
                return true;
            // Must not fall through to the default handling, which would destroy the window at
            // once even if a print is still running.
            case WM_CLOSE: close(); return true;
            case WM_SIZE:
                // The two fitted zooms depend on the window's size, so an image drawn for the old
                // size may have the wrong scale.
                dropImage();
                layOut();
                return false;
            case WM_PAINT: paint(); return true;
            case WM_KEYDOWN: return key(wParam);
            case WM_MOUSEWHEEL: wheel(GET_WHEEL_DELTA_WPARAM(wParam), (GET_KEYSTATE_WPARAM(wParam) & MK_CONTROL) != 0); return true;
            case WM_VSCROLL: scrollBar(SB_VERT, LOWORD(wParam)); return true;
            case WM_HSCROLL: scrollBar(SB_HORZ, LOWORD(wParam)); return true;
            case WM_LBUTTONDOWN: ::SetFocus(window_); return false;
            case WM_DESTROY:
                // Reached however the window is destroyed, unless the destructor has cut the link
                // first. After destroy() it is the second stopPainting() for the same window.
                // Clearing window_ lets the next show() open a new one.
                stopPainting(window_);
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
            case ids::kFitWidth: setZoom(Zoom::FitWidth); break;
            case ids::kWholePage: setZoom(Zoom::WholePage); break;
            case ids::kActualSize: setZoom(Zoom::Percent, 100); break;
            case ids::kZoomIn: stepZoom(+1); break;
            case ids::kZoomOut: stepZoom(-1); break;
            case ids::kPrint: print(); break;
            case ids::kSaveCopy: save(); break;
            case ids::kClose: close(); break;
            case ids::kGoToPage:
                ::SetFocus(pageBox_);
                ::SendMessageW(pageBox_, EM_SETSEL, 0, -1);
                // Returns at once, because the focus change below would take the keyboard away
                // from the page box again.
                return;
            default: return;
        }
        // A click leaves the keyboard with the page, not the button.
        if (window_ != nullptr) ::SetFocus(window_);
    }

    bool key(WPARAM key) {
        // With Ctrl held, a key not listed here is left unhandled and does not act as its plain
        // form: Ctrl+Home does not go to the first page.
        if (::GetKeyState(VK_CONTROL) < 0) {
            switch (key) {
                case 'P': command(ids::kPrint); return true;
                case 'S': command(ids::kSaveCopy); return true;
                case 'G': command(ids::kGoToPage); return true;
                case VK_OEM_PLUS:
                case VK_ADD: command(ids::kZoomIn); return true;
                case VK_OEM_MINUS:
                case VK_SUBTRACT: command(ids::kZoomOut); return true;
                default: return false;
            }
        }
        switch (key) {
            case VK_PRIOR: turnTo(page_ - 1); return true;
            case VK_NEXT: turnTo(page_ + 1); return true;
            case VK_HOME: turnTo(0); return true;
            case VK_END: turnTo(pageCount() - 1); return true;
            case VK_UP: scrollTo(left_, top_ - kWheelStep); return true;
            case VK_DOWN: scrollTo(left_, top_ + kWheelStep); return true;
            case VK_LEFT: scrollTo(left_ - kWheelStep, top_); return true;
            case VK_RIGHT: scrollTo(left_ + kWheelStep, top_); return true;
            case VK_ESCAPE: close(); return true;
            default: return false;
        }
    }

    // Ctrl with the wheel zooms; the wheel alone scrolls, and past the end of the page turns it.
    void wheel(int delta, bool control) {
        const int notches = delta / WHEEL_DELTA;
        if (notches == 0) return;
        if (control) {
            stepZoom(notches > 0 ? +1 : -1);
            return;
        }
        // A positive delta means the wheel was turned away from the user, which moves towards the
        // top of the page. Two notches up from top_ 200 give 200 - 120 = 80.
        const int top = top_ - notches * kWheelStep;
        // The page turns only if the view already stood at the edge. From top_ 30 one notch up
        // gives -30, which scrollTo() clamps to 0; the next notch goes to the previous page and
        // shows its bottom. When the whole page fits, maxTop() is 0 and the first notch turns it.
        if (top < 0 && top_ == 0 && page_ > 0) {
            turnTo(page_ - 1);
            scrollTo(left_, maxTop());
        } else if (top > maxTop() && top_ == maxTop() && page_ + 1 < pageCount()) {
            turnTo(page_ + 1);
        } else {
            scrollTo(left_, top);
        }
    }

    // The rebuild for the printer runs inside this call, the progress window keeping the
    // preview painted; a second press meanwhile is ignored, and a close is carried out once
    // it has returned.
    void print() {
        if (printing_) return;
        // The first dialog proposes the configured printer, later ones the printer and copies
        // chosen last.
        PrintChoice proposed = lastChoice_.value_or(PrintChoice{printer_});
        std::optional<PrintChoice> choice;
        // An exception must not travel out through the window procedure into Windows, so a failing
        // dialog ends as a message on the status line.
        try {
            choice = askToPrint(window_, proposed, pageCount());
        } catch (const std::exception& e) {
            say(L"Printing failed: " + wide(e.what()));
            return;
        }
        if (!choice) {
            say(L"Printing cancelled; nothing was printed");
            return;
        }
        // Just the printer and the copies are remembered; anything else chosen applies to this
        // print alone.
        lastChoice_ = PrintChoice{choice->printer, choice->copies};
        // Set before the callback, during which messages are still dispatched: it makes print()
        // and save() return at once and close() hide the window instead of destroying it.
        printing_ = true;
        ::EnableWindow(printButton_, FALSE);
        say(L"Printing...");
        ::UpdateWindow(window_);
        std::wstring outcome = wide(requests_.print(*choice));
        printing_ = false;
        // A close asked for during the print was put off by close() and is carried out here; the
        // outcome then has no window to appear in.
        if (closing_) {
            destroy();
            return;
        }
        ::EnableWindow(printButton_, TRUE);
        say(outcome);
    }

    // A copy of what is shown, as the user names it; the outcome on the status line.
    void save() {
        if (printing_) return;
        std::optional<SaveChoice> choice;
        try {
            choice = askToSave(window_, brackwell::platform::fromWide(title_));
        } catch (const std::exception& e) {
            say(wide(e.what()));
            return;
        }
        // Messages are dispatched while the dialog is open, so the window may be gone by the time
        // it returns.
        if (!choice || window_ == nullptr) return;
        say(L"Saving...");
        ::UpdateWindow(window_);
        say(wide(requests_.save(choice->kind, choice->path)));
    }

    void close() {
        // Set first, so that isOpen() turns false at once and print() sees the request when its
        // callback returns.
        closing_ = true;
        if (printing_) {
            ::ShowWindow(window_, SW_HIDE);
            return;
        }
        destroy();
    }

    void destroy() {
        if (window_ == nullptr) return;
        // DestroyWindow sends WM_DESTROY before it returns, and handle() clears window_ there, so
        // the handle is kept in a local.
        HWND window = window_;
        stopPainting(window);
        ::DestroyWindow(window);
        window_ = nullptr;
    }

    // The message stays behind the page number until another replaces it, a new document is shown
    // or a typed page number is accepted.
    void say(std::wstring message) {
        message_ = std::move(message);
        update();
    }

    int pageCount() const { return static_cast<int>(pagesOf(document_).size()); }

    void turnTo(int page) {
        // Callers may pass a page one beyond either end: Next on the last page is clamped to the
        // same page and changes nothing. The document must have at least one page, since
        // std::clamp needs a lower bound no greater than the upper.
        page = std::clamp(page, 0, pageCount() - 1);
        if (page == page_) return;
        page_ = page;
        top_ = 0;
        dropImage();
        update();
    }

    void goToTypedPage() {
        wchar_t text[16] = {};
        ::GetWindowTextW(pageBox_, text, 16);
        // An empty box reads as 0 and is refused like any other number out of range. Page 1 to the
        // user is page_ 0.
        const long page = std::wcstol(text, nullptr, 10);
        if (page < 1 || page > pageCount()) {
            say(L"There is no page " + std::wstring(text) + L"; the pages are 1 to " + std::to_wstring(pageCount()));
            ::SendMessageW(pageBox_, EM_SETSEL, 0, -1);
            return;
        }
        message_.clear();
        turnTo(static_cast<int>(page) - 1);
        leavePageBox();
    }

    void leavePageBox() {
        ::SetFocus(window_);
        // The focus has to leave first: update() does not touch the box while it has the focus,
        // and only afterwards puts the number of the shown page back in place of what was typed.
        update();
    }

    void setZoom(Zoom zoom, double percent = 100) {
        // The old scale must be read before zoom_ and percent_ change, as rescaled() needs the
        // ratio of new to old.
        const double before = scale();
        zoom_ = zoom;
        percent_ = percent;
        rescaled(before);
    }

    void stepZoom(int direction) {
        // The current zoom in per cent, whichever mode gave it, so that stepping also works from a
        // fitted zoom. From 88 %, plus goes to 90 and minus to 75.
        const double now = scale() / screenScale() * 100;
        double step = direction > 0 ? kZoomSteps.back() : kZoomSteps.front();
        if (direction > 0) {
            for (double candidate : kZoomSteps) {
                // The half per cent keeps a rounding difference from choosing the step already
                // shown: at 100 the next candidate must exceed 100.5, which gives 125.
                if (candidate > now + 0.5) {
                    step = candidate;
                    break;
                }
            }
        } else {
            for (auto it = kZoomSteps.rbegin(); it != kZoomSteps.rend(); ++it) {
                if (*it < now - 0.5) {
                    step = *it;
                    break;
                }
            }
        }
        setZoom(Zoom::Percent, step);
    }

    // Keeps the part of the page in the middle of the window there after a change of zoom.
    void rescaled(double before) {
        const RECT area = pageArea();
        // With an area 600 high and top_ at 200 the middle lies at 500. A ratio of 1.5 moves it to
        // 750, so the new top is 750 - 300 = 450.
        const double ratio = scale() / before;
        const double middleX = left_ + (area.right - area.left) / 2.0;
        const double middleY = top_ + (area.bottom - area.top) / 2.0;
        dropImage();
        update();
        scrollTo(static_cast<int>(std::lround(middleX * ratio - (area.right - area.left) / 2.0)),
                 static_cast<int>(std::lround(middleY * ratio - (area.bottom - area.top) / 2.0)));
        update();
    }

    void scrollBar(int bar, int request) {
        const RECT area = pageArea();
        const int screen = bar == SB_VERT ? area.bottom - area.top : area.right - area.left;
        int& position = bar == SB_VERT ? top_ : left_;
        int target = position;
        switch (request) {
            case SB_LINEUP: target -= kWheelStep; break;
            case SB_LINEDOWN: target += kWheelStep; break;
            case SB_PAGEUP: target -= screen; break;
            case SB_PAGEDOWN: target += screen; break;
            case SB_THUMBTRACK:
            case SB_THUMBPOSITION: {
                // The position is asked for with SIF_TRACKPOS because the one carried by the
                // message has only 16 bits.
                SCROLLINFO info{};
                info.cbSize = sizeof info;
                info.fMask = SIF_TRACKPOS;
                ::GetScrollInfo(window_, bar, &info);
                target = info.nTrackPos;
                break;
            }
            default: return;
        }
        // The target may lie outside the page; scrollTo() clamps it.
        if (bar == SB_VERT) scrollTo(left_, target); else scrollTo(target, top_);
    }

    int maxTop() const {
        const RECT area = pageArea();
        // A page 1000 pixels high in an area of 800 gives 1000 + 24 - 800 = 224. It is 0 when the
        // page and both margins fit.
        return std::max(0, pageHeight() + 2 * kMargin - static_cast<int>(area.bottom - area.top));
    }
    int maxLeft() const {
        const RECT area = pageArea();
        return std::max(0, pageWidth() + 2 * kMargin - static_cast<int>(area.right - area.left));
    }

    void scrollTo(int left, int top) {
        left = std::clamp(left, 0, maxLeft());
        top = std::clamp(top, 0, maxTop());
        // Nothing is redrawn when the position stays the same, so a caller that changed something
        // else has to call update() itself.
        if (left == left_ && top == top_) return;
        left_ = left;
        top_ = top;
        update();
    }

    RECT pageArea() const {
        RECT client{};
        ::GetClientRect(window_, &client);
        client.top = kBarHeight;
        // In a window too low for the bar and the status line the area becomes empty, not negative
        // in height.
        client.bottom = std::max(client.top, client.bottom - kStatusHeight);
        return client;
    }

    // Pixels per point of the page at the chosen zoom.
    double scale() const {
        if (zoom_ == Zoom::Percent) return percent_ / 100 * screenScale();
        const RECT area = pageArea();
        // The 50 pixel minimum keeps the scale above zero in a tiny window; rescaled() divides by
        // it. For a page 600 points wide and an area of 824 pixels, 800 / 600 = 1.333, which is
        // 100 % on a screen of 96 dots per inch.
        const double width = std::max(50L, area.right - area.left - 2 * kMargin);
        const double fitWidth = width / points(document_.widthMm);
        if (zoom_ == Zoom::FitWidth) return fitWidth;
        const double height = std::max(50L, area.bottom - area.top - 2 * kMargin);
        // The smaller of the two scales, so that neither side of the page runs over.
        return std::min(fitWidth, height / points(document_.heightMm));
    }

    int pageWidth() const { return static_cast<int>(std::lround(points(document_.widthMm) * scale())); }
    int pageHeight() const { return static_cast<int>(std::lround(points(document_.heightMm) * scale())); }

    void layOut() {
        RECT client{};
        ::GetClientRect(window_, &client);
        // The status line gets three quarters and the zoom line what is left, so no pixel is lost
        // to rounding: 701 splits into 525 and 176.
        const int width = std::max(0L, client.right - 2 * kMargin);
        ::MoveWindow(status_, kMargin, client.bottom - kStatusHeight + 4, width * 3 / 4, kStatusHeight - 6, TRUE);
        ::MoveWindow(zoomLine_, kMargin + width * 3 / 4, client.bottom - kStatusHeight + 4, width - width * 3 / 4,
                     kStatusHeight - 6, TRUE);
        // A larger window lowers maxTop() and maxLeft(), so the old position may now be out of
        // range.
        scrollTo(left_, top_);
    }

    // The bar, the status line, the scroll bars and the page, after any change.
    void update() {
        // Dialogs and callbacks can return after the window has gone, and say() still ends up
        // here.
        if (window_ == nullptr) return;
        const std::wstring page = std::to_wstring(page_ + 1);
        std::wstring status = L"Page " + page + L" of " + std::to_wstring(pageCount());
        if (!message_.empty()) status += L"    " + message_;
        ::SetWindowTextW(status_, status.c_str());
        // While the user is typing in the box, its text is left alone.
        if (::GetFocus() != pageBox_) ::SetWindowTextW(pageBox_, page.c_str());
        ::SetWindowTextW(pageCount_, (L"of " + std::to_wstring(pageCount())).c_str());
        const std::wstring percent = std::to_wstring(std::lround(scale() / screenScale() * 100)) + L" %";
        const std::wstring zoom = zoom_ == Zoom::FitWidth    ? L"Fit width (" + percent + L")"
                                  : zoom_ == Zoom::WholePage ? L"Whole page (" + percent + L")"
                                                             : percent;
        ::SetWindowTextW(zoomLine_, zoom.c_str());
        // Only the page area is invalidated, without erasing, because paint() covers all of it.
        const RECT area = pageArea();
        setScrollBar(SB_VERT, pageHeight() + 2 * kMargin, area.bottom - area.top, top_);
        setScrollBar(SB_HORZ, pageWidth() + 2 * kMargin, area.right - area.left, left_);
        ::InvalidateRect(window_, &area, FALSE);
    }

    // Always shown, greyed when the page fits, so that the page area keeps its size.
    void setScrollBar(int bar, int content, int screen, int position) {
        SCROLLINFO info{};
        info.cbSize = sizeof info;
        info.fMask = SIF_RANGE | SIF_PAGE | SIF_POS | SIF_DISABLENOSCROLL;
        info.nMax = content;
        info.nPage = static_cast<UINT>(std::max(0, screen));
        info.nPos = position;
        ::SetScrollInfo(window_, bar, &info, TRUE);
    }

    // The shown page drawn at the chosen zoom, kept until the page or the zoom changes.
    cairo_surface_t* pageImage() {
        if (image_ != nullptr) return image_;
        const double scaling = scale();
        // At least one pixel each way, however small the scale makes the page.
        image_ = cairo_image_surface_create(CAIRO_FORMAT_RGB24, std::max(1, pageWidth()), std::max(1, pageHeight()));
        cairo_t* cairo = cairo_create(image_);
        cairo_set_source_rgb(cairo, 1, 1, 1);
        cairo_paint(cairo);
        cairo_scale(cairo, scaling, scaling);
        {
            // The painter lives in a block of its own so that it is gone before the cairo context
            // it draws on is destroyed.
            PagePainter painter(cairo);
            painter.draw(pagesOf(document_)[static_cast<std::size_t>(page_)]);
        }
        cairo_destroy(cairo);
        return image_;
    }

    // May be called with no image; the null pointer makes pageImage() draw afresh at the next
    // paint.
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
        if (width > 0 && height > 0) {
            // Drawn off screen first, so that the page does not flicker as it scrolls; a page
            // narrower than the window stands in its middle.
            cairo_surface_t* buffer = cairo_win32_surface_create_with_dib(CAIRO_FORMAT_RGB24, width, height);
            cairo_t* cairo = cairo_create(buffer);
            cairo_set_source_rgb(cairo, 0.55, 0.55, 0.55);
            cairo_paint(cairo);
            // A page that can scroll sideways starts at the margin less the scrolled part. One
            // that fits is centred: 600 pixels in a width of 800 start at 100.
            const int x = maxLeft() > 0 ? kMargin - left_ : (width - pageWidth()) / 2;
            cairo_set_source_surface(cairo, pageImage(), x, kMargin - top_);
            cairo_paint(cairo);
            cairo_destroy(cairo);
            // Cairo must finish its drawing before GDI reads the same bitmap through the device
            // context.
            cairo_surface_flush(buffer);
            ::BitBlt(dc, area.left, area.top, width, height, cairo_win32_surface_get_dc(buffer), 0, 0, SRCCOPY);
            cairo_surface_destroy(buffer);
        }
        ::EndPaint(window_, &paint);
    }

    Requests requests_;
    std::string printer_;  // the printer the host configured, which the print dialog proposes
    std::optional<PrintChoice> lastChoice_;  // the printer and copies chosen last, proposed next time
    Document document_;
    std::wstring title_;
    HWND window_ = nullptr;
    HWND printButton_ = nullptr;
    HWND pageBox_ = nullptr;
    HWND pageCount_ = nullptr;
    HWND status_ = nullptr;
    HWND zoomLine_ = nullptr;
    // The edit control's own procedure, set when open() makes the page box.
    WNDPROC pageBoxProcedure_ = nullptr;
    cairo_surface_t* image_ = nullptr;
    Zoom zoom_ = Zoom::FitWidth;
    double percent_ = 100;  // for Zoom::Percent
    int page_ = 0;
    int top_ = 0;   // pixels of the page scrolled above the window
    int left_ = 0;  // and to its left
    std::wstring message_;
    bool printing_ = false;
    bool closing_ = false;
};

// Opens no window; the first show() does.
Preview::Preview(Requests requests, std::string printer)
    : view_(std::make_unique<View>(std::move(requests), std::move(printer))) {}

// Defined here, where View is a complete type, as deleting it through the owning pointer requires.
Preview::~Preview() = default;

void Preview::show(const Composer& composer, const std::string& title) { view_->show(composer, title); }

bool Preview::isOpen() const { return view_->isOpen(); }

}  // namespace pagewright
