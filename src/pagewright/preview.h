#pragma once
// The preview of destination 0. On Linux, the pager over the text pages in a terminal, or
// the text pages on standard output without one; on Windows, a window on the host's
// thread that shows the drawn pages. Both live on the thread's event loop, so that the
// component's wait keeps them answering the user.

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "pagewright/composer.h"
#include "pagewright/printing.h"

namespace pagewright {

class Preview {
public:
    // What the user asks of the preview, each answered with the line it shows afterwards:
    // printing, with what the user chose (the terminal's pager chooses nothing), and, on
    // Windows, saving a copy of what it shows as the destination `kind` (6 PDF, 7 JSON,
    // 8 text, 9 PNG pages) at `path`.
    struct Requests {
        std::function<std::string(const PrintChoice& choice)> print;
        std::function<std::string(std::int32_t kind, const std::string& path)> save;
    };

    // `printer`: the printer the host configured, which the print dialog proposes.
    Preview(Requests requests, std::string printer);
    ~Preview();
    Preview(const Preview&) = delete;
    Preview& operator=(const Preview&) = delete;

    // Shows the composer's pages from the first, under the report's title, or, while the
    // preview is open, replaces the pages it shows.
    void show(const Composer& composer, const std::string& title);
    // Whether the user still has it open.
    bool isOpen() const;

private:
    class View;
    std::unique_ptr<View> view_;
};

}  // namespace pagewright
