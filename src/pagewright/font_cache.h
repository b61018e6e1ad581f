#pragma once
// The fonts of one cairo surface and the drawing of one line of text in them. A text is
// measured with the same font it is drawn with, so that right-aligned amounts and
// shortened texts land where the page model puts them on every system: pango over
// fontconfig on Linux, cairo's Windows font backend on Windows.

#include <cairo.h>

#include <memory>

#include "pagewright/page_model.h"

namespace pagewright {

class FontCache {
public:
    // Fonts for drawing on `cairo`, whose user space is in points.
    explicit FontCache(cairo_t* cairo);
    ~FontCache();
    FontCache(const FontCache&) = delete;
    FontCache& operator=(const FontCache&) = delete;

    // Draws the text in the current source colour at the top of its box, against the left
    // edge, the middle or the right edge. A text wider than its box is shortened to end in
    // an ellipsis inside it, so it never runs into its neighbours or off the page. A font
    // the system lacks is replaced by one it has, which is said once on standard error.
    void draw(const TextItem& item);

private:
    class Fonts;
    std::unique_ptr<Fonts> fonts_;
};

// How a line of text measured, in points from its origin: its advance, the right edge of
// its ink, and whether it was shortened to fit its box.
struct LineExtents {
    double advance = 0;
    double inkRight = 0;
    bool shortened = false;
};

// Where a measured line starts so that it sits at its box's alignment edge. A shortened
// line keeps the ink of its ellipsis, not its advance, against the right edge or middle.
double lineStart(const TextItem& item, const LineExtents& line);

}  // namespace pagewright
