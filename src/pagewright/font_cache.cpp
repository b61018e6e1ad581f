#include "pagewright/font_cache.h"

namespace pagewright {

double lineStart(const TextItem& item, const LineExtents& line) {
    const double left = points(item.box.x);
    // A box without a width has no edge to align to.
    if (item.align == Align::Left || !(item.box.width > 0)) return left;
    const double room = points(item.box.width) - line.advance;
    // Past the ink of a shortened line lies only the space after its ellipsis.
    const double unused = line.shortened ? line.advance - line.inkRight : 0;
    return item.align == Align::Right ? left + room + unused : left + (room + unused) / 2;
}

}  // namespace pagewright
