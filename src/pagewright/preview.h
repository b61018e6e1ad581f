#pragma once
// The preview of destination 0. On Linux, the pager over the text pages in a terminal, or
// the text pages on standard output without one; on Windows, a window on the host's
// thread that shows the drawn pages. Both live on the thread's event loop, so that the
// component's wait keeps them answering the user.

#include <functional>
#include <memory>
#include <string>

#include "pagewright/composer.h"

namespace pagewright {

class Preview {
public:
    // Called when the user asks for printing; returns the line the preview shows afterwards.
    using PrintRequest = std::function<std::string()>;

    explicit Preview(PrintRequest onPrint);
    ~Preview();
    Preview(const Preview&) = delete;
    Preview& operator=(const Preview&) = delete;

    // Shows the composer's pages from the first, or, while the preview is open, replaces the
    // pages it shows.
    void show(const Composer& composer);
    // Whether the user still has it open.
    bool isOpen() const;

private:
    class View;
    std::unique_ptr<View> view_;
};

}  // namespace pagewright
