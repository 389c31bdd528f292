/*
 * Decodes and encodes the text clients send: percent escapes, form bodies, decimal integers,
 * Base64 in both alphabets, and UTF-8 validation. utf8SequenceLength is the one UTF-8 rule:
 * isValidUtf8 uses it to refuse bad text and sanitizeUtf8 uses it to repair bad text. parseForm
 * runs percentDecode and then that check on each key and value. base64With serves both encoders,
 * which differ only in alphabet and padding. The functions keep no state between calls.
 */
#include "backend/core/FormDecoding.h"

#include "base/Hex.h"

#include <charconv>

namespace backend::FormDecoding {
namespace {

// Length of the valid UTF-8 sequence starting at `i`, or 0 when it is invalid.
size_t utf8SequenceLength(std::string_view s, size_t i)
{
    const auto b0 = static_cast<unsigned char>(s[i]);
    if (b0 < 0x80)
        return 1;
    size_t len;
    uint32_t cp;
    // Leads 0xC0 and 0xC1 are left out here because they could only start overlong two-byte forms.
    if (b0 >= 0xC2 && b0 <= 0xDF) {
        len = 2;
        cp = b0 & 0x1F;
    } else if (b0 >= 0xE0 && b0 <= 0xEF) {
        len = 3;
        cp = b0 & 0x0F;
    } else if (b0 >= 0xF0 && b0 <= 0xF4) {
        len = 4;
        cp = b0 & 0x07;
    } else {
        return 0;
    }
    if (i + len > s.size())
        return 0;
    for (size_t k = 1; k < len; ++k) {
        const auto b = static_cast<unsigned char>(s[i + k]);
        if ((b & 0xC0) != 0x80)
            return 0;
        // Example: E2 82 AC builds cp 0x2, then 0x82, then 0x20AC, which passes both checks below,
        // so the length is 3.
        cp = (cp << 6) | (b & 0x3F);
    }
    // Refuses overlong three- and four-byte forms and anything above U+10FFFF.
    if ((len == 3 && cp < 0x800) || (len == 4 && (cp < 0x10000 || cp > 0x10FFFF)))
        return 0;
    // UTF-16 surrogate halves are not characters and are never valid in UTF-8.
    if (cp >= 0xD800 && cp <= 0xDFFF)
        return 0;
    return len;
}

constexpr char kBase64Url[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789-_";
constexpr char kBase64Std[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

std::string base64With(std::string_view bytes, const char* alphabet, bool pad)
{
    std::string out;
    // Reserves the padded length; the unpadded form is never longer.
    out.reserve((bytes.size() + 2) / 3 * 4);
    size_t i = 0;
    while (i + 3 <= bytes.size()) {
        const uint32_t v = (static_cast<unsigned char>(bytes[i]) << 16)
            | (static_cast<unsigned char>(bytes[i + 1]) << 8) | static_cast<unsigned char>(bytes[i + 2]);
        out += alphabet[(v >> 18) & 63];
        out += alphabet[(v >> 12) & 63];
        out += alphabet[(v >> 6) & 63];
        out += alphabet[v & 63];
        i += 3;
    }
    // Example: 5 bytes make one full group of 4 characters and leave rest 2, which adds 3
    // characters; padded that is 8 characters, unpadded 7.
    const size_t rest = bytes.size() - i;
    if (rest > 0) {
        uint32_t v = static_cast<unsigned char>(bytes[i]) << 16;
        if (rest == 2)
            v |= static_cast<unsigned char>(bytes[i + 1]) << 8;
        out += alphabet[(v >> 18) & 63];
        out += alphabet[(v >> 12) & 63];
        if (rest == 2)
            out += alphabet[(v >> 6) & 63];
        if (pad)
            out.append(rest == 1 ? "==" : "=");
    }
    return out;
}

} // namespace

std::optional<std::string> percentDecode(std::string_view text, PlusAsSpace plus)
{
    std::string out;
    out.reserve(text.size());
    for (size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (c == '%') {
            // Two characters must follow the '%', so a trailing "%" or "%4" at the end yields
            // nothing.
            if (i + 2 >= text.size())
                return std::nullopt;
            const int hi = base::hexDigitValue(text[i + 1]);
            const int lo = base::hexDigitValue(text[i + 2]);
            if (hi < 0 || lo < 0)
                return std::nullopt;
            // Any byte value can come out here, including ones that break UTF-8; parseForm checks
            // that after decoding.
            out += static_cast<char>(hi * 16 + lo);
            i += 2;
        } else if (c == '+' && plus == PlusAsSpace::Yes) {
            out += ' ';
        } else {
            out += c;
        }
    }
    return out;
}

std::string percentEncode(std::string_view text)
{
    std::string out;
    for (const char c : text) {
        const auto b = static_cast<unsigned char>(c);
        if ((b >= 'A' && b <= 'Z') || (b >= 'a' && b <= 'z') || (b >= '0' && b <= '9') || b == '-' || b == '_'
            || b == '.' || b == '~') {
            out += c;
        } else {
            // A space becomes %20, never '+', and '+' itself becomes %2B, so the output decodes
            // the same under either PlusAsSpace setting.
            out += '%';
            base::appendHexByte(out, b, base::HexCase::Upper);
        }
    }
    return out;
}

bool isValidUtf8(std::string_view text)
{
    for (size_t i = 0; i < text.size();) {
        const size_t len = utf8SequenceLength(text, i);
        if (len == 0)
            return false;
        i += len;
    }
    return true;
}

std::string sanitizeUtf8(std::string_view text)
{
    std::string out;
    out.reserve(text.size());
    for (size_t i = 0; i < text.size();) {
        const size_t len = utf8SequenceLength(text, i);
        if (len == 0) {
            // Each bad byte is replaced on its own: a cut-off E2 82 at the end gives two U+FFFD,
            // because 0x82 cannot start a sequence either.
            out += "\xEF\xBF\xBD";
            ++i;
        } else {
            out.append(text.substr(i, len));
            i += len;
        }
    }
    return out;
}

FormResult parseForm(std::string_view body)
{
    FormResult result;
    FormFields form;
    size_t start = 0;
    // Using '<=' lets the text after the last '&' form one final pair; empty pairs, as in
    // "a=1&&b=2" or an empty body, are skipped.
    while (start <= body.size()) {
        size_t end = body.find('&', start);
        if (end == std::string_view::npos)
            end = body.size();
        const std::string_view pair = body.substr(start, end - start);
        start = end + 1;
        if (pair.empty())
            continue;
        // Accepted pairs are counted with duplicates, so the 257th non-empty pair fails even when
        // its key repeats an earlier one.
        if (form.order.size() >= kMaxFormFields) {
            result.error.detail = "too many fields";
            return result;
        }
        const size_t eq = pair.find('=');
        const std::string_view rawKey = pair.substr(0, eq);
        const std::string_view rawValue = eq == std::string_view::npos ? std::string_view {} : pair.substr(eq + 1);
        auto key = percentDecode(rawKey, PlusAsSpace::Yes);
        auto value = percentDecode(rawValue, PlusAsSpace::Yes);
        // On every error return the form stays empty and only the detail is set.
        if (!key || !value) {
            result.error.detail = "malformed percent escape";
            return result;
        }
        if (key->empty()) {
            result.error.detail = "empty field name";
            return result;
        }
        // Checked after decoding, since an escape such as %FF turns plain ASCII text into invalid
        // UTF-8.
        if (!isValidUtf8(*key) || !isValidUtf8(*value)) {
            result.error.detail = "field is not valid UTF-8";
            return result;
        }
        form.order.push_back(*key);
        form.fields[*key] = std::move(*value);
    }
    result.form = std::move(form);
    return result;
}

std::optional<int64_t> parseInteger(std::string_view text)
{
    if (!text.empty() && text.front() == '+')
        text.remove_prefix(1);
    int64_t value = 0;
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    // from_chars takes no leading blank, so " 5" fails; a value beyond 64 bits sets an error code,
    // and trailing text as in "5x" fails the end check.
    if (text.empty() || ec != std::errc {} || end != text.data() + text.size())
        return std::nullopt;
    return value;
}

std::optional<std::string> base64UrlDecode(std::string_view text)
{
    while (!text.empty() && text.back() == '=')
        text.remove_suffix(1);
    // Once padding is stripped, a length of 4n+1 cannot be Base64, because a lone last character
    // holds only six bits.
    if (text.size() % 4 == 1)
        return std::nullopt;
    std::string out;
    uint32_t acc = 0;
    int bits = 0;
    for (const char c : text) {
        int v;
        if (c >= 'A' && c <= 'Z')
            v = c - 'A';
        else if (c >= 'a' && c <= 'z')
            v = c - 'a' + 26;
        else if (c >= '0' && c <= '9')
            v = c - '0' + 52;
        else if (c == '-' || c == '+')
            v = 62;
        else if (c == '_' || c == '/')
            v = 63;
        else
            return std::nullopt;
        // Only the low bits of acc are ever read, so the bits shifted out of the 32-bit value do
        // not matter.
        acc = (acc << 6) | static_cast<uint32_t>(v);
        bits += 6;
        if (bits >= 8) {
            bits -= 8;
            // Leftover bits under eight are dropped: two characters give 12 bits, one byte out and
            // four bits discarded.
            out += static_cast<char>((acc >> bits) & 0xFF);
        }
    }
    return out;
}

std::string base64UrlEncode(std::string_view bytes) { return base64With(bytes, kBase64Url, false); }
std::string base64Encode(std::string_view bytes) { return base64With(bytes, kBase64Std, true); }

} // namespace backend::FormDecoding
