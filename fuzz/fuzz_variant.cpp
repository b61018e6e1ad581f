// Text-to-value conversions of the host language on any text, and the promise that text
// made from a number or a date converts back to the same value exactly.

#include <cmath>
#include <cstdint>
#include <cstring>
#include <string>

#include "core/error.h"
#include "core/ole_date.h"
#include "core/variant.h"
#include "fuzz_check.h"

namespace {

// Runs one conversion and swallows brackwell::Error, the accepted answer to text that cannot be
// converted. Any other exception escapes and ends the run as a finding. Giving each conversion its
// own call keeps one refusal from skipping the rest.
template <typename Convert>
void attempt(Convert convert) {
    try {
        convert();
    } catch (const brackwell::Error&) {
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using brackwell::Variant;
    namespace text = brackwell::text;
    const std::string input(reinterpret_cast<const char*>(data), size);
    attempt([&] { text::toNumber(input); });
    attempt([&] { text::toSingle(input); });
    attempt([&] { text::toDate(input); });
    attempt([&] { text::toBoolean(input); });
    const Variant value(input);
    attempt([&] { value.toInteger(); });
    attempt([&] { value.toLong(); });
    attempt([&] { value.toDouble(); });
    attempt([&] { value.toSingle(); });
    attempt([&] { value.toDate(); });
    attempt([&] { value.toBoolean(); });
    // Any date the text yields must also go back to text with nothing worse than an Error; the
    // text itself is not compared here.
    attempt([&] { Variant::fromDate(Variant(input).toDate()).toText(); });

    // The first eight bytes serve as the bits of a double, so the input can reach any value;
    // shorter inputs skip the round trip.
    if (size >= sizeof(double)) {
        double number;
        std::memcpy(&number, data, sizeof number);
        // NaN compares unequal even to itself, so it would fail the equality check below.
        if (std::isfinite(number)) {
            const std::string written = Variant(number).toText();
            brackwell::fuzz::expect(text::toNumber(written) == number, "a number's text reads back as another number",
                                    written);
            if (brackwell::ole::isValid(number)) {
                const std::string date = Variant::fromDate(number).toText();
                double back = 0;
                // An Error here means the date's own text was refused, so it becomes a finding
                // that shows that text.
                try {
                    back = text::toDate(date);
                } catch (const brackwell::Error&) {
                    brackwell::fuzz::finding("a date's text does not read back as a date", date);
                }
                brackwell::fuzz::expect(back == number, "a date's text reads back as another date", date);
            }
        }
    }
    return 0;
}
