/*
 * Builds the numbered errors that the component raises and converts other exceptions to the same
 * form. Errors made here carry the component's own source, while an Error already in flight keeps
 * its number, source and text.
 */
#include "core/error.h"

#include <exception>
#include <new>

namespace brackwell {

// The base class is initialised first, so it copies the description before the member takes it by
// move.
Error::Error(std::int32_t number, std::string source, std::string description)
    : std::runtime_error(description), number_(number), source_(std::move(source)),
      description_(std::move(description)) {}

namespace errors {

Error invalidProcedureCall(const std::string& what) {
    return Error(kInvalidProcedureCall, kComponentSource, "Invalid procedure call or argument: " + what);
}
Error overflow() { return Error(kOverflow, kComponentSource, "Overflow"); }
Error subscriptOutOfRange() { return Error(kSubscriptOutOfRange, kComponentSource, "Subscript out of range"); }
Error typeMismatch() { return Error(kTypeMismatch, kComponentSource, "Type mismatch"); }
Error typeMismatch(const std::string& what) {
    return Error(kTypeMismatch, kComponentSource, "Type mismatch: " + what);
}
Error invalidUseOfNull() { return Error(kInvalidUseOfNull, kComponentSource, "Invalid use of Null"); }
Error duplicateKey() {
    return Error(kDuplicateKey, kComponentSource, "This key is already associated with an element of this collection");
}

// Call it only while an exception is being handled: rethrowing with none in flight ends the
// program. Error and bad_alloc are caught before std::exception, their common base, which would
// otherwise take both.
Error fromCurrentException() {
    try {
        throw;
    } catch (const Error& e) {
        return e;
    } catch (const std::bad_alloc&) {
        return Error(7, kComponentSource, "Out of memory");
    } catch (const std::exception& e) {
        return Error(51, kComponentSource, std::string("Internal error: ") + e.what());
    } catch (...) {
        return Error(51, kComponentSource, "Internal error");
    }
}

}  // namespace errors
}  // namespace brackwell
