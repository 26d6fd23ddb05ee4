/*
 * Turns bytes into code points and back, one character at a time, and measures a leading byte
 * order mark. Nothing is kept between calls: decode reports the bytes it took, and the caller
 * advances by that length, which is at least 1 even for invalid input.
 */
#include "text/utf8.hpp"

namespace stddev::utf8 {

decoded decode(const unsigned char* p, const unsigned char* end) {
    const unsigned char b0 = p[0];
    if (b0 < 0x80) return {b0, 1, true, false};
    std::size_t need;
    unsigned char lo = 0x80, hi = 0xBF;  // range of the second byte
    char32_t cp;
    if (b0 >= 0xC2 && b0 <= 0xDF) {
        need = 1;
        cp = b0 & 0x1Fu;
    } else if (b0 >= 0xE0 && b0 <= 0xEF) {
        need = 2;
        cp = b0 & 0x0Fu;
        if (b0 == 0xE0) lo = 0xA0;  // overlong
        if (b0 == 0xED) hi = 0x9F;  // surrogates
    } else if (b0 >= 0xF0 && b0 <= 0xF4) {
        need = 3;
        cp = b0 & 0x07u;
        if (b0 == 0xF0) lo = 0x90;  // overlong
        if (b0 == 0xF4) hi = 0x8F;  // above U+10FFFF
    } else {
        return {0, 1, false, false};  // continuation byte, C0, C1, F5..FF
    }
    std::size_t i = 1;
    // Each continuation byte adds six bits: E2 82 AC starts with cp 2, becomes 0x82, then 0x20AC.
    for (std::size_t k = 0; k < need; ++k, ++i) {
        if (p + i == end) return {0, i, false, true};
        const unsigned char b = p[i];
        // The offending byte is left out of the length, so the next call starts on it.
        if (b < lo || b > hi) return {0, i, false, false};
        cp = (cp << 6) | (b & 0x3Fu);
        // Only the second byte has a narrowed range; later ones take any of 80..BF.
        lo = 0x80;
        hi = 0xBF;
    }
    return {cp, i, true, false};
}

void append(std::string& out, char32_t c) {
    if (c < 0x80) {
        out.push_back(static_cast<char>(c));
    } else if (c < 0x800) {
        out.push_back(static_cast<char>(0xC0 | (c >> 6)));
        out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    } else if (c < 0x10000) {
        out.push_back(static_cast<char>(0xE0 | (c >> 12)));
        out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    } else {
        out.push_back(static_cast<char>(0xF0 | (c >> 18)));
        out.push_back(static_cast<char>(0x80 | ((c >> 12) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    }
}

std::optional<std::size_t> byte_order_mark_length(std::string_view start, bool complete) {
    if (start.starts_with(byte_order_mark)) return byte_order_mark.size();
    // A whole mark has returned above, so this matches only a shorter start, an empty one
    // included.
    if (!complete && byte_order_mark.starts_with(start)) return std::nullopt;
    return 0;
}

}  // namespace stddev::utf8
