#include "platform/code_page.h"

#include <iconv.h>

#include <cerrno>

namespace brackwell::platform {

namespace {

const iconv_t kNoConverter = reinterpret_cast<iconv_t>(-1);

iconv_t openConverter(int codePage) { return iconv_open("UTF-8", ("CP" + std::to_string(codePage)).c_str()); }

// The converter of the code page last used on this thread: a file's text is all in one.
class ThreadConverter {
public:
    ~ThreadConverter() { close(); }

    iconv_t of(int codePage) {
        if (converter_ == kNoConverter || codePage_ != codePage) {
            close();
            converter_ = openConverter(codePage);
            codePage_ = codePage;
        }
        return converter_;
    }

private:
    void close() {
        if (converter_ != kNoConverter) iconv_close(converter_);
        converter_ = kNoConverter;
    }
    iconv_t converter_ = kNoConverter;
    int codePage_ = 0;
};

}  // namespace

bool convertsCodePage(int codePage) {
    const iconv_t converter = openConverter(codePage);
    if (converter == kNoConverter) return false;
    iconv_close(converter);
    return true;
}

void appendFromCodePage(int codePage, const unsigned char* bytes, std::size_t size, std::string& out) {
    thread_local ThreadConverter threadConverter;
    const iconv_t converter = threadConverter.of(codePage);
    // Four bytes of UTF-8 for each byte read is room enough for every code page; more is made
    // should one need it.
    const std::size_t start = out.size();
    out.resize(start + size * 4 + 4);
    char* to = out.data() + start;
    std::size_t toLeft = out.size() - start;
    auto grow = [&] {
        const std::size_t used = out.size() - toLeft;
        out.resize(out.size() * 2);
        to = out.data() + used;
        toLeft = out.size() - used;
    };
    char* in = const_cast<char*>(reinterpret_cast<const char*>(bytes));
    std::size_t inLeft = size;
    iconv(converter, nullptr, nullptr, nullptr, nullptr);
    while (inLeft > 0 && iconv(converter, &in, &inLeft, &to, &toLeft) == static_cast<std::size_t>(-1)) {
        if (errno == E2BIG) {
            grow();
            continue;
        }
        // A byte the code page does not define, or a character cut short at the end.
        if (toLeft < 3) grow();
        for (char c : {'\xEF', '\xBF', '\xBD'}) *to++ = c;
        toLeft -= 3;
        ++in;
        --inLeft;
    }
    while (iconv(converter, nullptr, nullptr, &to, &toLeft) == static_cast<std::size_t>(-1) && errno == E2BIG) grow();
    out.resize(out.size() - toLeft);
}

}  // namespace brackwell::platform
