#pragma once
// Layouts read once: engines that load the same unchanged layout file (same path and file
// version), such as one for each owner's statement, share one parsed layout instead of
// reading and parsing it each time. Safe on any thread.

#include <memory>
#include <string>

#include "pagewright/layout.h"

namespace pagewright {

// The layout of the file, parsed now or when it was last loaded unchanged; raises as
// loadLayout() does.
std::shared_ptr<const Layout> sharedLayout(const std::string& path);

}  // namespace pagewright
