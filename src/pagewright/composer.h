#pragma once
// Lays emitted sections out on pages: body sections flow down the body band and move to a
// new page when they do not fit, page headers and footers repeat on every page (or on the
// continuation pages only), and the engine fields are resolved once the last page is known.

#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "pagewright/layout.h"
#include "pagewright/page_model.h"

namespace pagewright {

// Receives what the component emitted, page by page and in order (the engine's own bands
// are not in it): each page, each section emitted onto it, and each named control of that
// section with the text it shows on the page.
class EmittedVisitor {
public:
    virtual ~EmittedVisitor() = default;
    virtual void page(int number) = 0;
    virtual void section(const std::string& name) = 0;
    virtual void control(const std::string& name, std::string_view text) = 0;
};

class Composer {
public:
    // `printDate` (an OLE date) is what the "{date}" field shows and when the document
    // says it was printed.
    Composer(std::shared_ptr<const Layout> layout, double printDate);
    // The placed texts point into the composer's own storage: it moves but is not copied.
    Composer(const Composer&) = delete;
    Composer& operator=(const Composer&) = delete;
    Composer(Composer&&) = default;
    Composer& operator=(Composer&&) = default;

    // Places a body section below what came before. `texts` holds one entry per element of
    // the section: the text the component set, or nullopt for the layout's default.
    void emit(const LayoutSection& section, const std::vector<std::optional<std::string>>& texts);

    // What is emitted next starts on a new page. Several in a row, or one before anything
    // was emitted, make no blank page.
    void newPage();

    // Adds the pages of another composer after these, the first of them on a new page. Of
    // the same layout file, they are as if its sections had been emitted here after a
    // NewPage: the parts of one report built side by side come together in order. Of another
    // layout, its pages keep that layout's bands and margins, and what is emitted next
    // starts a new page. Raises brackwell::Error when the other layout's pages are of
    // another size: a document's pages share one.
    void append(const Composer& other);

    // Lays the pages out one at a time, every field resolved, and hands each to `take`, which
    // may keep it; always at least one page.
    void forEachPage(const std::function<void(Page&)>& take) const;
    // All the laid-out pages at once.
    Document document() const;
    // Walks the emitted sections page by page, texts resolved as on the page; every page
    // is visited, the first even when nothing was emitted.
    void visitEmitted(EmittedVisitor& visitor) const;

    int pageCount() const;

private:
    struct PlacedText {
        TextItem item;
        bool hasFields = false;
    };
    struct PlacedSection {
        const LayoutSection* section = nullptr;
        double top = 0;
        // The texts the component set on its elements: setTexts_[firstSet, firstSet + setCount),
        // in element order; every other element shows the layout's default.
        std::size_t firstSet = 0;
        std::size_t setCount = 0;
    };
    // One text the component set on an element of a placed section; its bytes lie in one
    // of the chunks_.
    struct SetText {
        std::size_t element;
        const char* data;
        std::size_t size;
    };
    struct DraftPage {
        std::vector<PlacedSection> sections;
        bool continuation = false;  // started because a section did not fit on the page before
        const Layout* layout = nullptr;  // whose sections, bands and margins the page has
    };
    using EmittedTexts = std::map<std::string, std::string, std::less<>>;

    // Calls visit(element, text, isDefault) for each element of a placed section with the
    // text it shows before fields are expanded; isDefault says it is the layout's text (only
    // a layout's text of a text control can hold fields).
    template <typename Visit>
    void forEachElement(const PlacedSection& placed, Visit visit) const;
    void startPage(bool continuation);
    // Keeps a copy of the text in chunks_; the copy stays where it is from then on.
    const char* store(const std::string& text);
    void placeBands(Page& page, const Layout& layout, bool continuation, int pages,
                    const EmittedTexts& emitted) const;
    void placeSection(Page& page, const PlacedSection& placed, double left, int pages,
                      const EmittedTexts* emitted = nullptr) const;
    // Records the texts the page's body sections were emitted with, for the control fields.
    void record(const DraftPage& page, int number, int pages, EmittedTexts& emitted) const;
    std::string resolve(std::string_view text, bool hasFields, int page, int pages,
                        const EmittedTexts* emitted = nullptr) const;

    std::shared_ptr<const Layout> layout_;
    // The other layouts whose pages were appended, kept for as long as their pages are.
    std::vector<std::shared_ptr<const Layout>> joined_;
    double printedAt_;
    std::string printDate_;
    std::vector<DraftPage> pages_;
    // Grown block by block, never copied: a long statement sets a hundred thousand texts.
    std::deque<SetText> setTexts_;
    // The bytes of every text set, one after another in blocks that are never reallocated.
    std::vector<std::string> chunks_;
    double cursor_ = 0;
    bool breakPending_ = false;
};

}  // namespace pagewright
