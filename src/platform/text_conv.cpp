/*
 * Converts text between CP932 and UTF-8 with iconv. Pure ASCII is returned unchanged before iconv
 * is involved; other text goes through Convert with a descriptor that each direction opens once
 * and keeps. If the descriptor cannot be opened, the text comes back unconverted.
 */
#include "platform/text_conv.h"

#include <iconv.h>

#include <cerrno>

namespace {

bool IsAscii(std::string_view s) {
    for (unsigned char c : s)
        if (c >= 0x80) return false;
    return true;
}

// glibc's "CP932" keeps 0x5C and 0x7E as ASCII and knows the NEC and IBM rows.
std::string Convert(iconv_t cd, std::string_view in) {
    std::string out;
    // One CP932 byte, a half-width katakana, can become three in UTF-8; 10 input bytes get a
    // buffer of 34.
    out.resize(in.size() * 3 + 4);
    char* src = const_cast<char*>(in.data());
    size_t srcLeft = in.size();
    char* dst = out.data();
    size_t dstLeft = out.size();
    // The descriptor is reused between calls, so state left by the last text is cleared first.
    iconv(cd, nullptr, nullptr, nullptr, nullptr);
    while (srcLeft > 0) {
        if (iconv(cd, &src, &srcLeft, &dst, &dstLeft) != size_t(-1)) break;
        if (errno == E2BIG) {
            // Resizing can move the buffer, so dst is rebuilt from its offset.
            size_t used = size_t(dst - out.data());
            out.resize(out.size() * 2);
            dst = out.data() + used;
            dstLeft = out.size() - used;
            continue;
        }
        // An invalid or cut-off sequence: replace one byte and go on.
        if (dstLeft == 0) {
            size_t used = size_t(dst - out.data());
            out.resize(out.size() * 2);
            dst = out.data() + used;
            dstLeft = out.size() - used;
        }
        *dst++ = '?';
        --dstLeft;
        ++src;
        --srcLeft;
    }
    out.resize(size_t(dst - out.data()));
    return out;
}

iconv_t Open(const char* to, const char* from) {
    iconv_t cd = iconv_open(to, from);
    return cd;
}

}  // namespace

std::string Cp932ToUtf8(std::string_view s) {
    if (IsAscii(s)) return std::string(s);
    static iconv_t cd = Open("UTF-8", "CP932");
    if (cd == iconv_t(-1)) return std::string(s);
    return Convert(cd, s);
}

std::string Utf8ToCp932(std::string_view s) {
    if (IsAscii(s)) return std::string(s);
    static iconv_t cd = Open("CP932", "UTF-8");
    if (cd == iconv_t(-1)) return std::string(s);
    return Convert(cd, s);
}
