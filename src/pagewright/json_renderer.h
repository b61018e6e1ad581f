#pragma once
// Renders what the component emitted as the JSON export: the pages in order, each with the
// sections emitted onto it and every named control's text, controls in layout order.
// {"pages":[{"number":1,"sections":[{"name":"Header","controls":{"DateRange":"..."}}]}]}

#include <functional>
#include <string_view>

#include "pagewright/composer.h"

namespace pagewright {

// Writes the export, one line of JSON followed by a line break, handing it to `sink` in
// pieces of some kilobytes as it goes.
void writeJson(const Composer& composer, const std::function<void(std::string_view)>& sink);

}  // namespace pagewright
