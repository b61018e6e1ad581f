#include <windows.h>

#include <cairo-win32.h>

#include <map>
#include <memory>
#include <unordered_map>
#include <utility>
#include <vector>

#include "core/variant.h"
#include "pagewright/font_cache.h"
#include "pagewright/utf8_text.h"
#include "pagewright/warning.h"
#include "platform/windows/wide_text.h"

namespace pagewright {

namespace {

constexpr char32_t kEllipsis = U'\u2026';
// Families tried, in order, for a layout's font the system lacks.
constexpr const wchar_t* kFallbackFamilies[] = {L"DejaVu Sans", L"Arial", L"Tahoma"};

// A memory device context for asking GDI about fonts.
class InformationContext {
public:
    InformationContext() : dc_(::CreateCompatibleDC(nullptr)) {}
    ~InformationContext() { ::DeleteDC(dc_); }
    InformationContext(const InformationContext&) = delete;
    InformationContext& operator=(const InformationContext&) = delete;
    HDC get() const { return dc_; }

private:
    HDC dc_;
};

// A negative height asks GDI for that em size, a positive one for a cell height, and 0 for a
// default. The structure starts zeroed and at most LF_FACESIZE - 1 characters are copied, so the
// face name stays terminated.
LOGFONTW logicalFont(const std::wstring& family, const FontSpec& font, LONG height) {
    LOGFONTW logical{};
    logical.lfHeight = height;
    logical.lfWeight = font.bold ? FW_BOLD : FW_NORMAL;
    logical.lfItalic = font.italic ? TRUE : FALSE;
    logical.lfCharSet = DEFAULT_CHARSET;
    logical.lfOutPrecision = OUT_TT_PRECIS;
    logical.lfQuality = ANTIALIASED_QUALITY;
    family.copy(logical.lfFaceName, LF_FACESIZE - 1);
    return logical;
}

// Called for the first font of the family asked for: marks it found and ends the search.
int CALLBACK markFound(const LOGFONTW*, const TEXTMETRICW*, DWORD, LPARAM found) {
    *reinterpret_cast<bool*>(found) = true;
    return 0;
}

bool isInstalled(const std::wstring& family) {
    if (family.empty() || family.size() >= LF_FACESIZE) return false;
    InformationContext dc;
    LOGFONTW wanted = logicalFont(family, FontSpec{}, 0);
    bool found = false;
    ::EnumFontFamiliesExW(dc.get(), &wanted, markFound, reinterpret_cast<LPARAM>(&found), 0);
    return found;
}

// The layout's family when the system has it, else the first fallback it has, which is
// said once per family. Without any of them GDI picks its own substitute.
std::wstring installedFamily(const std::string& family) {
    std::wstring wide = brackwell::platform::toWide(family);
    if (isInstalled(wide)) return wide;
    for (const wchar_t* fallback : kFallbackFamilies) {
        if (!isInstalled(fallback)) continue;
        // Both warnings use the same subject, so a missing family is reported once whichever of
        // them applies.
        warnOnce("font " + family, "the font \"" + family + "\" is not installed; its texts are drawn in \"" +
                                       brackwell::platform::fromWide(fallback) + "\"");
        return fallback;
    }
    warnOnce("font " + family, "the font \"" + family + "\" is not installed; its texts are drawn in the system's substitute");
    return wide;
}

// The kerning pairs of a font, in units of its em square.
std::map<std::pair<char32_t, char32_t>, double> kerningPairs(const std::wstring& family, const FontSpec& font) {
    std::map<std::pair<char32_t, char32_t>, double> pairs;
    InformationContext dc;
    // Asked at the size of the em square, the pairs come in the font's own units.
    LOGFONTW probe = logicalFont(family, font, -1000);
    HFONT probeFont = ::CreateFontIndirectW(&probe);
    // The previous object is selected back before the font is deleted, because GDI objects must
    // not be deleted while selected into a device context.
    HGDIOBJ previous = ::SelectObject(dc.get(), probeFont);
    OUTLINETEXTMETRICW metrics{};
    metrics.otmSize = sizeof metrics;
    const UINT em = ::GetOutlineTextMetricsW(dc.get(), sizeof metrics, &metrics) != 0 ? metrics.otmEMSquare : 0;
    ::SelectObject(dc.get(), previous);
    ::DeleteObject(probeFont);
    // GDI gives no outline metrics for fonts that are not outline fonts, such as bitmap fonts;
    // these get no kerning.
    if (em == 0) return pairs;
    LOGFONTW design = logicalFont(family, font, -static_cast<LONG>(em));
    HFONT designFont = ::CreateFontIndirectW(&design);
    previous = ::SelectObject(dc.get(), designFont);
    // Without a buffer the call returns only the number of pairs, which sizes the vector for the
    // second call.
    const DWORD count = ::GetKerningPairsW(dc.get(), 0, nullptr);
    std::vector<KERNINGPAIR> kerning(count);
    if (count > 0 && ::GetKerningPairsW(dc.get(), count, kerning.data()) == count) {
        for (const KERNINGPAIR& pair : kerning) {
            if (pair.iKernAmount != 0) pairs[{pair.wFirst, pair.wSecond}] = static_cast<double>(pair.iKernAmount) / em;
        }
    }
    ::SelectObject(dc.get(), previous);
    ::DeleteObject(designFont);
    return pairs;
}

struct Glyph {
    unsigned long index = 0;
    double advance = 0;    // points
    // Bearing plus ink width; it can exceed the advance, for example where an italic letter leans
    // over its right edge.
    double inkRight = 0;  // points from the glyph's origin
};

// One font at one size: its cairo face, a scaled font that measures in points with
// unhinted metrics, and what it measured so far.
class Font {
public:
    // The family is resolved once so that the face and the kerning table describe the same font.
    // The height of 0 has no effect on drawing, as cairo scales the face by its own font matrix.
    explicit Font(const FontSpec& style) : style_(style) {
        const std::wstring family = installedFamily(style.family);
        LOGFONTW logical = logicalFont(family, style, 0);
        face_ = cairo_win32_font_face_create_for_logfontw(&logical);
        options_ = cairo_font_options_create();
        // Hinted metrics would round advances to device pixels, and the rounding would add up
        // along a line.
        cairo_font_options_set_hint_metrics(options_, CAIRO_HINT_METRICS_OFF);
        cairo_font_options_set_hint_style(options_, CAIRO_HINT_STYLE_NONE);
        cairo_matrix_t size;
        cairo_matrix_init_scale(&size, style.sizePt, style.sizePt);
        cairo_matrix_t identity;
        cairo_matrix_init_identity(&identity);
        // With the size in the font matrix and an identity transformation, extents come back in
        // points.
        measure_ = cairo_scaled_font_create(face_, &size, &identity, options_);
        cairo_font_extents_t extents;
        cairo_scaled_font_extents(measure_, &extents);
        ascent_ = extents.ascent;
        // Stored in points at this size, so kerning() can be added directly to a pen position.
        for (const auto& [pair, amount] : kerningPairs(family, style)) kerning_[pair] = amount * style.sizePt;
    }
    ~Font() {
        cairo_scaled_font_destroy(measure_);
        cairo_font_options_destroy(options_);
        cairo_font_face_destroy(face_);
    }
    Font(const Font&) = delete;
    Font& operator=(const Font&) = delete;

    const FontSpec& style() const { return style_; }
    double ascent() const { return ascent_; }

    // Selects this font on `cairo` for drawing.
    void use(cairo_t* cairo) const {
        cairo_set_font_face(cairo, face_);
        cairo_set_font_size(cairo, style_.sizePt);
        cairo_set_font_options(cairo, options_);
    }

    // Measures a character on first use and keeps the result, including a failed one, which stays
    // at glyph 0 with no advance. The returned reference survives later insertions, because an
    // unordered_map does not move its elements when it grows.
    const Glyph& glyph(char32_t code) {
        auto found = glyphs_.find(code);
        if (found != glyphs_.end()) return found->second;
        Glyph measured;
        std::string text;
        brackwell::text::appendUtf8(text, code);
        cairo_glyph_t* glyphs = nullptr;
        int count = 0;
        if (cairo_scaled_font_text_to_glyphs(measure_, 0, 0, text.data(), static_cast<int>(text.size()), &glyphs, &count,
                                             nullptr, nullptr, nullptr) == CAIRO_STATUS_SUCCESS &&
            count > 0) {
            measured.index = glyphs[0].index;
            cairo_text_extents_t extents;
            cairo_scaled_font_glyph_extents(measure_, glyphs, 1, &extents);
            measured.advance = extents.x_advance;
            measured.inkRight = extents.x_bearing + extents.width;
        }
        cairo_glyph_free(glyphs);
        return glyphs_.emplace(code, measured).first->second;
    }

    double kerning(char32_t left, char32_t right) const {
        auto found = kerning_.find({left, right});
        return found == kerning_.end() ? 0 : found->second;
    }

private:
    FontSpec style_;
    cairo_font_face_t* face_ = nullptr;
    cairo_font_options_t* options_ = nullptr;
    cairo_scaled_font_t* measure_ = nullptr;
    double ascent_ = 0;
    std::unordered_map<char32_t, Glyph> glyphs_;
    std::map<std::pair<char32_t, char32_t>, double> kerning_;
};

}  // namespace

// The fonts met on one surface, each made once.
class FontCache::Fonts {
public:
    explicit Fonts(cairo_t* cairo) : cairo_(cairo) {}

    // Lays the text out glyph by glyph from the font's own advances and kerning, shortens
    // it to end in an ellipsis when it is wider than its box, and draws it with the text
    // it stands for, so the PDF's text stays whole.
    void draw(const TextItem& item) {
        Font& font = this->font(item.font);
        // Cairo takes only valid UTF-8: the text drawn is the one decoded.
        const std::u32string codes = decodeUtf8(item.text);
        std::string text;
        // Bytes of UTF-8 per code point, needed below to tell cairo which part of the text each
        // glyph covers.
        std::vector<int> lengths;
        for (char32_t code : codes) {
            const std::size_t before = text.size();
            brackwell::text::appendUtf8(text, code);
            lengths.push_back(static_cast<int>(text.size() - before));
        }
        std::vector<double> starts(codes.size());
        double pen = 0;
        for (std::size_t i = 0; i < codes.size(); ++i) {
            // Kerning shifts the pen before the glyph is placed, so each start already includes
            // the pair with its left neighbour.
            if (i > 0) pen += font.kerning(codes[i - 1], codes[i]);
            starts[i] = pen;
            pen += font.glyph(codes[i]).advance;
        }
        const double room = points(item.box.width);
        std::size_t kept = codes.size();
        LineExtents line{pen, codes.empty() ? 0 : starts.back() + font.glyph(codes.back()).inkRight, false};
        // A box without a positive width sets no limit. Otherwise characters are dropped from the
        // end until the rest and the ellipsis fit: with room for 50, an ellipsis of 10 and five
        // unkerned characters of 12, the total of 60 is too wide, three are kept, the ellipsis
        // starts at 36 and the line is 46 wide. If not even one character fits beside it, the
        // ellipsis stands alone at 0.
        if (item.box.width > 0 && pen > room) {
            const Glyph& ellipsis = font.glyph(kEllipsis);
            while (kept > 0 && starts[kept - 1] + font.glyph(codes[kept - 1]).advance + ellipsis.advance > room) --kept;
            const double ellipsisStart = kept == 0 ? 0 : starts[kept - 1] + font.glyph(codes[kept - 1]).advance;
            line = {ellipsisStart + ellipsis.advance, ellipsisStart + ellipsis.inkRight, true};
        }

        const double x = lineStart(item, line);
        // Glyph origins lie on the baseline, so the ascent is added to the box's top edge.
        const double baseline = points(item.box.y) + font.ascent();
        std::vector<cairo_glyph_t> glyphs;
        std::vector<cairo_text_cluster_t> clusters;
        for (std::size_t i = 0; i < kept; ++i) {
            glyphs.push_back({font.glyph(codes[i]).index, x + starts[i], baseline});
            clusters.push_back({lengths[i], 1});
        }
        if (line.shortened) {
            // The ellipsis takes all the bytes of the dropped characters as its cluster. Cairo
            // requires the clusters to cover the whole text and all glyphs exactly, and rejects
            // the call otherwise.
            int rest = 0;
            for (std::size_t i = kept; i < codes.size(); ++i) rest += lengths[i];
            glyphs.push_back({font.glyph(kEllipsis).index, x + line.advance - font.glyph(kEllipsis).advance, baseline});
            clusters.push_back({rest, 1});
        }
        font.use(cairo_);
        cairo_show_text_glyphs(cairo_, text.data(), static_cast<int>(text.size()), glyphs.data(),
                               static_cast<int>(glyphs.size()), clusters.data(), static_cast<int>(clusters.size()),
                               cairo_text_cluster_flags_t{});
    }

private:
    // Tries the font used last, then searches the others, and makes a new one only for an unknown
    // style. Items in a row often share a style, so the search is usually short.
    Font& font(const FontSpec& style) {
        if (last_ != nullptr && last_->style() == style) return *last_;
        for (const auto& font : fonts_) {
            if (font->style() == style) return *(last_ = font.get());
        }
        fonts_.push_back(std::make_unique<Font>(style));
        return *(last_ = fonts_.back().get());
    }

    cairo_t* cairo_;
    // Held by pointer so that a Font keeps its address when the vector grows; `last_` and the
    // references given out by font() depend on that.
    std::vector<std::unique_ptr<Font>> fonts_;
    Font* last_ = nullptr;
};

FontCache::FontCache(cairo_t* cairo) : fonts_(std::make_unique<Fonts>(cairo)) {}

// Defined here, where Fonts is a complete type, as the unique_ptr needs in order to delete it.
FontCache::~FontCache() = default;

void FontCache::draw(const TextItem& item) {
    if (!item.text.empty()) fonts_->draw(item);
}

}  // namespace pagewright
