#include "pagewright/font_cache.h"

#include <pango/pangocairo.h>

#include <utility>
#include <vector>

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

// A pango context for the surface, made once, and one pango layout per font, reused for
// every text drawn in that font.
class FontCache::Fonts {
public:
    explicit Fonts(cairo_t* cairo) : cairo_(cairo), context_(pango_cairo_create_context(cairo)) {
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
    ~Fonts() {
        for (auto& entry : layouts_) g_object_unref(entry.second);
        g_object_unref(context_);
    }
    Fonts(const Fonts&) = delete;
    Fonts& operator=(const Fonts&) = delete;

    void draw(const TextItem& item) {
        PangoLayout* layout = this->layout(item.font);
        pango_layout_set_text(layout, item.text.data(), static_cast<int>(item.text.size()));
        pango_layout_set_width(layout, item.box.width > 0 ? pango_units_from_double(points(item.box.width)) : -1);
        PangoRectangle ink;
        PangoRectangle logical;
        pango_layout_get_extents(layout, &ink, &logical);
        const LineExtents line{pango_units_to_double(logical.width), pango_units_to_double(ink.x + ink.width),
                               pango_layout_is_ellipsized(layout) != FALSE};
        cairo_move_to(cairo_, lineStart(item, line), points(item.box.y) - pango_units_to_double(logical.y));
        pango_cairo_show_layout(cairo_, layout);
    }

private:
    // The layout for this font. Pages use a handful of fonts, mostly the same one in a
    // row: check the last one used, then the short list.
    PangoLayout* layout(const FontSpec& font) {
        if (lastUsed_ >= layouts_.size() || !(layouts_[lastUsed_].first == font)) {
            lastUsed_ = 0;
            while (lastUsed_ < layouts_.size() && !(layouts_[lastUsed_].first == font)) ++lastUsed_;
            if (lastUsed_ == layouts_.size()) {
                PangoLayout* created = pango_layout_new(context_);
                PangoFontDescription* description = describe(font);
                pango_layout_set_font_description(created, description);
                pango_font_description_free(description);
                pango_layout_set_ellipsize(created, PANGO_ELLIPSIZE_END);
                // No ligatures: "fi" stays two glyphs, as the Windows drawing has them, so
                // that a text measures the same on both systems.
                PangoAttrList* attributes = pango_attr_list_new();
                pango_attr_list_insert(attributes, pango_attr_font_features_new("liga 0, clig 0"));
                pango_layout_set_attributes(created, attributes);
                pango_attr_list_unref(attributes);
                layouts_.emplace_back(font, created);
            }
        }
        return layouts_[lastUsed_].second;
    }

    cairo_t* cairo_;
    PangoContext* context_;
    std::vector<std::pair<FontSpec, PangoLayout*>> layouts_;
    std::size_t lastUsed_ = 0;
};

FontCache::FontCache(cairo_t* cairo) : fonts_(std::make_unique<Fonts>(cairo)) {}

FontCache::~FontCache() = default;

void FontCache::draw(const TextItem& item) {
    if (!item.text.empty()) fonts_->draw(item);
}

}  // namespace pagewright
