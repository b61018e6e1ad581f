#pragma once
// The text shaping state of one cairo surface: its pango context, made once, and one
// pango layout per font, reused for every text drawn in that font.

#include <cairo.h>
#include <pango/pango.h>

#include <memory>
#include <utility>
#include <vector>

#include "pagewright/page_model.h"

namespace pagewright {

class FontCache {
public:
    // A context for drawing on `cairo` with one cairo user unit per point.
    explicit FontCache(cairo_t* cairo);
    ~FontCache();
    FontCache(const FontCache&) = delete;
    FontCache& operator=(const FontCache&) = delete;

    // The layout for this font, holding `text`.
    PangoLayout* layout(const FontSpec& font, const char* text, int length);

private:
    PangoContext* context_;
    std::vector<std::pair<FontSpec, PangoLayout*>> layouts_;
    std::size_t lastUsed_ = 0;
};

}  // namespace pagewright
