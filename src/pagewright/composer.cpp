/*
 * Places sections on draft pages as they are emitted, and builds the drawable pages only when they
 * are asked for, since the page count that fields may need is known only then. A draft holds
 * pointers into a layout and a range of setTexts_, whose bytes lie in chunks_; forEachElement
 * joins the two again for drawing, recording and visiting. The layouts must therefore live as long
 * as the drafts, which layout_ and joined_ see to.
 */
#include "pagewright/composer.h"

#include <algorithm>
#include <type_traits>

#include "core/error.h"
#include "core/variant.h"
#include "pagewright/errors.h"
#include "pagewright/fields.h"

namespace pagewright {

namespace {

// A page item holds one line: control characters a component may have written become
// blanks.
std::string oneLine(std::string text) {
    // The cast matters where char is signed: the bytes of a UTF-8 letter would be negative there,
    // count as below 0x20 and turn into blanks.
    std::replace_if(text.begin(), text.end(), [](char c) { return static_cast<unsigned char>(c) < 0x20; }, ' ');
    return text;
}

// The layout's text of a control: a text's default or a picture's default path.
const std::string& defaultText(const LayoutElement& element) {
    static const std::string none;
    if (const auto* text = std::get_if<TextControl>(&element)) return text->item.text;
    if (const auto* picture = std::get_if<PictureControl>(&element)) return picture->item.path;
    return none;
}

Box moved(Box box, double left, double top) {
    box.x += left;
    box.y += top;
    return box;
}

}  // namespace

Composer::Composer(std::shared_ptr<const Layout> layout, double printDate)
    : layout_(std::move(layout)), printedAt_(printDate), printDate_(formatPrintDate(printDate)) {}

// Texts match the section's elements by position: an entry without a value leaves the layout's
// default, and entries past the last element are ignored. With the body ending at 270 mm and the
// cursor at 250, a section 30 mm high would reach 280 and so begins a continuation page.
void Composer::emit(const LayoutSection& section, const std::vector<std::optional<std::string>>& texts) {
    const bool pageHasBody = !pages_.empty() && !pages_.back().sections.empty();
    // The small allowance absorbs rounding in the summed heights: 0.1 + 0.2 comes out just above
    // 0.3 and would otherwise push a section that fits exactly onto the next page.
    const bool fits = cursor_ + section.heightMm <= layout_->bodyBottomMm() + 1e-9;
    // A section that cannot fit even an empty page still goes on one page of its own. A page
    // begun because the section did not fit, rather than by NewPage, is a continuation page.
    if (pages_.empty() || (pageHasBody && (breakPending_ || !fits))) startPage(!pages_.empty() && !breakPending_);
    breakPending_ = false;

    PlacedSection placed{&section, cursor_, setTexts_.size(), 0};
    for (std::size_t i = 0; i < texts.size() && i < section.elements.size(); ++i) {
        if (!texts[i]) continue;
        // Added in rising element order, in one unbroken run from firstSet; forEachElement relies
        // on both.
        setTexts_.push_back(SetText{i, store(*texts[i]), texts[i]->size()});
        ++placed.setCount;
    }
    pages_.back().sections.push_back(placed);
    cursor_ += section.heightMm;
}

const char* Composer::store(const std::string& text) {
    constexpr std::size_t kChunk = 64 * 1024;
    // A chunk is only filled within the capacity it has reserved, so it never reallocates and
    // pointers handed out earlier stay valid. A text too long for the space left opens a new
    // chunk, and one longer than 64 KiB gets a chunk of its own size.
    if (chunks_.empty() || chunks_.back().capacity() - chunks_.back().size() < text.size()) {
        chunks_.emplace_back().reserve(std::max(kChunk, text.size()));
    }
    std::string& chunk = chunks_.back();
    const std::size_t at = chunk.size();
    chunk += text;
    return chunk.data() + at;
}

// Walks the elements and the section's set texts side by side. With texts set for elements 1 and 3
// of five, those two are visited with their text and false, and 0, 2 and 4 with their default and
// true. A text set to empty still counts as set.
template <typename Visit>
void Composer::forEachElement(const PlacedSection& placed, Visit visit) const {
    std::size_t next = placed.firstSet;
    const std::size_t end = placed.firstSet + placed.setCount;
    for (std::size_t e = 0; e < placed.section->elements.size(); ++e) {
        const LayoutElement& element = placed.section->elements[e];
        if (next < end && setTexts_[next].element == e) {
            visit(element, std::string_view(setTexts_[next].data, setTexts_[next].size), false);
            ++next;
        } else {
            visit(element, std::string_view(defaultText(element)), true);
        }
    }
}

// Only notes the break; the next emit acts on it. Two calls in a row thus make one break, and a
// call after the last section adds no blank page.
void Composer::newPage() { breakPending_ = true; }

void Composer::startPage(bool continuation) {
    pages_.push_back(DraftPage{{}, continuation, layout_.get()});
    cursor_ = layout_->bodyTopMm(continuation);
}

// Copies the other composer's drafts with their positions and continuation marks unchanged;
// nothing is laid out afresh. The page size is compared before anything is added.
void Composer::append(const Composer& other) {
    if (other.layout_->pageWidthMm != layout_->pageWidthMm || other.layout_->pageHeightMm != layout_->pageHeightMm) {
        auto size = [](const Layout& layout) {
            return brackwell::text::fromDouble(layout.pageWidthMm) + " x " +
                   brackwell::text::fromDouble(layout.pageHeightMm) + " mm";
        };
        throw brackwell::Error(errors::kInvalidCall, kErrorSource,
                               "The report to append, of layout \"" + other.layout_->path + "\", has pages of " +
                                   size(*other.layout_) + ", and layout \"" + layout_->path + "\" pages of " +
                                   size(*layout_) + "; the pages of one document share one size");
    }
    // Pages of the same layout file are this layout's own; another layout's stay its own.
    auto ownLayout = [&](const Layout* layout) { return layout->path == layout_->path ? layout_.get() : layout; };
    for (const DraftPage& page : other.pages_) {
        const Layout* layout = ownLayout(page.layout);
        DraftPage& copy = pages_.emplace_back(DraftPage{{}, page.continuation, layout});
        for (const PlacedSection& placed : page.sections) {
            // A page taken over by this layout needs this layout's section, found by name, because
            // the other layout object is not kept when its path is the same.
            const LayoutSection* section = layout == page.layout ? placed.section : layout->find(placed.section->name);
            if (section == nullptr) {
                throw brackwell::Error(errors::kInvalidCall, kErrorSource,
                                       "The report to append has a section \"" + placed.section->name +
                                           "\" that layout \"" + layout_->path + "\" has not");
            }
            // The texts are kept in this composer's own storage.
            PlacedSection moved{section, placed.top, setTexts_.size(), placed.setCount};
            for (std::size_t k = placed.firstSet; k < placed.firstSet + placed.setCount; ++k) {
                const SetText& text = other.setTexts_[k];
                setTexts_.push_back(SetText{text.element, store(std::string(text.data, text.size)), text.size});
            }
            copy.sections.push_back(moved);
        }
    }
    // Pages of another layout still point into it, so it is held here, once, for as long as this
    // composer lives. The other's own joined layouts are kept too, as its pages may come from
    // them.
    auto keep = [&](const std::shared_ptr<const Layout>& layout) {
        if (layout->path != layout_->path && std::find(joined_.begin(), joined_.end(), layout) == joined_.end())
            joined_.push_back(layout);
    };
    for (const auto& layout : other.joined_) keep(layout);
    keep(other.layout_);
    if (other.pages_.empty()) return;
    // Sections emitted from now on go on below the last page only when it is this layout's.
    const bool lastIsOwn = pages_.back().layout == layout_.get();
    cursor_ = other.cursor_;
    // Without the forced break, a section of this layout would land on a page whose margins and
    // bands belong to another.
    breakPending_ = other.breakPending_ || !lastIsOwn;
}

// A report with nothing emitted still has one page, which forEachPage draws with the bands alone.
int Composer::pageCount() const { return std::max<int>(1, static_cast<int>(pages_.size())); }

std::string Composer::resolve(std::string_view text, bool withFields, int page, int pages,
                              const EmittedTexts* emitted) const {
    return withFields ? expandFields(text, FieldValues{page, pages, printDate_, emitted}) : std::string(text);
}

// Shifts each element from section to page coordinates: a box at 5, 2 in a section placed at left
// 20, top 100 ends at 25, 102. Fields are expanded only in default texts, so a set text that
// happens to look like a field is printed as it is.
void Composer::placeSection(Page& page, const PlacedSection& placed, double left, int pages,
                            const EmittedTexts* emitted) const {
    const double top = placed.top;
    forEachElement(placed, [&](const LayoutElement& layoutElement, std::string_view text, bool isDefault) {
        std::visit(
            [&](const auto& element) {
                using T = std::decay_t<decltype(element)>;
                if constexpr (std::is_same_v<T, TextControl>) {
                    TextItem item = element.item;
                    item.box = moved(item.box, left, top);
                    item.text = oneLine(resolve(text, isDefault && hasFields(text), page.number, pages, emitted));
                    page.items.emplace_back(std::move(item));
                } else if constexpr (std::is_same_v<T, PictureControl>) {
                    if (text.empty()) return;
                    page.items.emplace_back(PictureItem{moved(element.item.box, left, top), std::string(text)});
                } else if constexpr (std::is_same_v<T, LineItem>) {
                    LineItem line = element;
                    line.x1 += left;
                    line.x2 += left;
                    line.y1 += top;
                    line.y2 += top;
                    page.items.emplace_back(line);
                } else {
                    RectItem rect = element;
                    rect.box = moved(rect.box, left, top);
                    page.items.emplace_back(rect);
                }
            },
            layoutElement);
    });
}

void Composer::placeBands(Page& page, const Layout& layout, bool continuation, int pages,
                          const EmittedTexts& emitted) const {
    double headerTop = layout.margins.top;
    double footerTop = layout.bodyBottomMm();
    for (const auto& section : layout.sections) {
        if (section.role == SectionRole::Body || !section.drawnOn(continuation)) continue;
        // A reference, so that the addition below moves the right stack: with a top margin of 10,
        // headers 15 and 5 high start at 10 and 25, while footers stack down from the body's
        // bottom.
        double& top = section.role == SectionRole::PageHeader ? headerTop : footerTop;
        placeSection(page, PlacedSection{&section, top, 0, 0}, layout.margins.left, pages, &emitted);
        top += section.heightMm;
    }
}

void Composer::record(const DraftPage& page, int number, int pages, EmittedTexts& emitted) const {
    for (const auto& placed : page.sections) {
        forEachElement(placed, [&](const LayoutElement& element, std::string_view text, bool isDefault) {
            const auto* control = std::get_if<TextControl>(&element);
            if (!control || control->name.empty()) return;
            // A later section of the same name overwrites the earlier one's text, so the last on
            // the page wins. Entries are not cleared between pages, and a text therefore carries
            // over until it is emitted again.
            emitted.insert_or_assign(placed.section->name + "." + control->name,
                                     resolve(text, isDefault && hasFields(text), number, pages));
        });
    }
}

void Composer::forEachPage(const std::function<void(Page&)>& take) const {
    const int pages = pageCount();
    EmittedTexts emitted;  // as of the end of the page before
    for (int i = 0; i < pages; ++i) {
        Page page;
        page.number = i + 1;
        const DraftPage* draft = static_cast<std::size_t>(i) < pages_.size() ? &pages_[static_cast<std::size_t>(i)] : nullptr;
        const Layout& layout = draft ? *draft->layout : *layout_;
        if (draft) {
            for (const auto& placed : draft->sections) placeSection(page, placed, layout.margins.left, pages);
        }
        placeBands(page, layout, draft && draft->continuation, pages, emitted);
        // Must follow placeBands: the bands of page 3 see texts as page 2 left them, and those of
        // page 1 find none.
        if (draft) record(*draft, page.number, pages, emitted);
        take(page);
    }
}

Document Composer::document() const {
    Document document;
    document.widthMm = layout_->pageWidthMm;
    document.heightMm = layout_->pageHeightMm;
    document.printedAt = printedAt_;
    document.pages.reserve(static_cast<std::size_t>(pageCount()));
    forEachPage([&](Page& page) { document.pages.push_back(std::move(page)); });
    return document;
}

// Reports the body sections only, not the page bands. Control characters are passed on as they
// are, since oneLine is applied just for drawing.
void Composer::visitEmitted(EmittedVisitor& visitor) const {
    const int pages = pageCount();
    for (int i = 0; i < pages; ++i) {
        visitor.page(i + 1);
        if (static_cast<std::size_t>(i) >= pages_.size()) continue;
        for (const auto& placed : pages_[static_cast<std::size_t>(i)].sections) {
            visitor.section(placed.section->name);
            forEachElement(placed, [&](const LayoutElement& element, std::string_view text, bool isDefault) {
                const std::string& name = controlName(element);
                if (name.empty()) return;
                // A picture's default path is passed on unexpanded, as placeSection also draws it.
                if (isDefault && std::holds_alternative<TextControl>(element) && hasFields(text)) {
                    visitor.control(name, resolve(text, true, i + 1, pages));
                } else {
                    visitor.control(name, text);
                }
            });
        }
    }
}

}  // namespace pagewright
