#pragma once
// The brackwell::Error that an action raises, for tests that check an error's number,
// source and description.

#include <functional>
#include <optional>

#include "core/error.h"

namespace brackwell::testing {

// The Error raised by `action`, or nullopt when it raises none.
inline std::optional<Error> errorOf(const std::function<void()>& action) {
    try {
        action();
    } catch (const Error& e) {
        return e;
    }
    return std::nullopt;
}

// The number of the Error raised by `action`, or 0 when it raises none.
inline int errorNumberOf(const std::function<void()>& action) {
    std::optional<Error> e = errorOf(action);
    return e ? e->number() : 0;
}

}  // namespace brackwell::testing
