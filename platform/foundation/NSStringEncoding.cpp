#include "platform/foundation/NSStringEncoding.h"

#include <cerrno>
#include <iconv.h>

#include "platform/foundation/Utf8.h"

namespace platform::NSString {

namespace {

// GB 18030 through the C library's converter: every GB 18030 sequence has a Unicode form, so a
// conversion that stops early met bytes that are no GB 18030.
std::optional<std::string> utf8FromGB18030(std::string_view bytes)
{
    iconv_t converter = iconv_open("UTF-8", "GB18030");
    if (converter == reinterpret_cast<iconv_t>(-1))
        return std::nullopt;
    std::string out(bytes.size() * 2 + 16, '\0');
    char* in = const_cast<char*>(bytes.data());
    std::size_t inLeft = bytes.size();
    char* outPtr = out.data();
    std::size_t outLeft = out.size();
    bool ok = true;
    while (inLeft > 0) {
        if (iconv(converter, &in, &inLeft, &outPtr, &outLeft) != static_cast<std::size_t>(-1))
            continue;
        if (errno == E2BIG) {
            auto used = static_cast<std::size_t>(outPtr - out.data());
            out.resize(out.size() * 2);
            outPtr = out.data() + used;
            outLeft = out.size() - used;
            continue;
        }
        ok = false; // EILSEQ or EINVAL: not GB 18030, or cut short
        break;
    }
    iconv_close(converter);
    if (!ok)
        return std::nullopt;
    out.resize(static_cast<std::size_t>(outPtr - out.data()));
    return out;
}

} // namespace

std::optional<std::string> initWithData(std::string_view bytes, NSStringEncoding encoding)
{
    switch (encoding) {
    case NSUTF8StringEncoding:
        if (!detail::isValidUtf8(bytes))
            return std::nullopt;
        return std::string(bytes);
    case NSGB18030StringEncoding:
        return utf8FromGB18030(bytes);
    }
    return std::nullopt;
}

} // namespace platform::NSString
