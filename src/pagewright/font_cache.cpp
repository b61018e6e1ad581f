#include "pagewright/font_cache.h"

#include <pango/pangocairo.h>

namespace pagewright {

namespace {

PangoFontDescription* describe(const FontSpec& font) {
    PangoFontDescription* description = pango_font_description_new();
    pango_font_description_set_family(description, font.family.c_str());
    pango_font_description_set_size(description, static_cast<gint>(font.sizePt * PANGO_SCALE + 0.5));
    pango_font_description_set_weight(description, font.bold ? PANGO_WEIGHT_BOLD : PANGO_WEIGHT_NORMAL);
    pango_font_description_set_style(description, font.italic ? PANGO_STYLE_ITALIC : PANGO_STYLE_NORMAL);
    return description;
}

}  // namespace

FontCache::FontCache(cairo_t* cairo) : context_(pango_cairo_create_context(cairo)) {
    // Sizes are in points and so is the user space: 72 units per inch. Metrics are not
    // hinted and glyphs not snapped to whole units, so that a text measures the same on
    // every surface and a right edge lands exactly where it is asked to.
    pango_cairo_context_set_resolution(context_, 72);
    cairo_font_options_t* options = cairo_font_options_create();
    cairo_font_options_set_hint_metrics(options, CAIRO_HINT_METRICS_OFF);
    pango_cairo_context_set_font_options(context_, options);
    cairo_font_options_destroy(options);
    pango_context_set_round_glyph_positions(context_, FALSE);
}

FontCache::~FontCache() {
    for (auto& entry : layouts_) g_object_unref(entry.second);
    g_object_unref(context_);
}

PangoLayout* FontCache::layout(const FontSpec& font, const char* text, int length) {
    // Pages use a handful of fonts, mostly the same one in a row: check the last one
    // used, then the short list.
    if (lastUsed_ >= layouts_.size() || !(layouts_[lastUsed_].first == font)) {
        lastUsed_ = 0;
        while (lastUsed_ < layouts_.size() && !(layouts_[lastUsed_].first == font)) ++lastUsed_;
        if (lastUsed_ == layouts_.size()) {
            PangoLayout* created = pango_layout_new(context_);
            PangoFontDescription* description = describe(font);
            pango_layout_set_font_description(created, description);
            pango_font_description_free(description);
            layouts_.emplace_back(font, created);
        }
    }
    PangoLayout* found = layouts_[lastUsed_].second;
    pango_layout_set_text(found, text, length);
    return found;
}

}  // namespace pagewright
