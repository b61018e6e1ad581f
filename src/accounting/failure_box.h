#pragma once
// The message box with which an accounting operation reports a failure it absorbs: the
// error's number, " - " and its description, under the operation's own title.

#include <string>

#include "core/error.h"

namespace brackwell {

void showFailureBox(const Error& error, const std::string& title);

}  // namespace brackwell
