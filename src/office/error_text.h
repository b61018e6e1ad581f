#pragma once
// How the command words a raised error in its one-line messages: the description and the
// number, an object error (vbObjectError + N) by its own N and its source, which reads
// better than the large negative number.

#include <string>

#include "core/error.h"

namespace brackwell::office {

// "description (error 6)", or "description (error 1002 of pagewright)".
std::string errorText(const Error& error);

}  // namespace brackwell::office
