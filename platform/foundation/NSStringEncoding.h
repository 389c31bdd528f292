#pragma once

// Texts from bytes in a named encoding (`-[NSString initWithData:encoding:]`): UTF-8 and the
// Chinese national encoding GB 18030, which servers of the KW platform answer in when their text is
// no UTF-8. Nothing when the bytes do not form text in that encoding.

#include <optional>
#include <string>
#include <string_view>

namespace platform {

enum NSStringEncoding : unsigned long {
    NSUTF8StringEncoding = 4,
    // kCFStringEncodingGB_18030_2000 as the platform converts it to an NSStringEncoding.
    NSGB18030StringEncoding = 0x80000632,
};

} // namespace platform

namespace platform::NSString {

std::optional<std::string> initWithData(std::string_view bytes, NSStringEncoding encoding);

} // namespace platform::NSString
