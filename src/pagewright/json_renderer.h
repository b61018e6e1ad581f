#pragma once
// Renders what the component emitted as the JSON export: the pages in order, each with the
// sections emitted onto it and every named control's text, controls in layout order.
// {"pages":[{"number":1,"sections":[{"name":"Header","controls":{"DateRange":"..."}}]}]}

#include <string>

#include "pagewright/composer.h"

namespace pagewright {

// One line of JSON followed by a line break.
std::string renderJson(const Composer& composer);

}  // namespace pagewright
