#pragma once
// The per-user store's text for a section and key as stored, or nothing when it holds none:
// the INI file on POSIX, the application settings key on Windows. Raises an Error when the
// store cannot be read.

#include <optional>
#include <string>

namespace brackwell {

std::optional<std::string> userStoreValue(const std::string& sSection, const std::string& sKey);

}  // namespace brackwell
