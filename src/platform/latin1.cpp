/*
 * Converts text between Latin-1 and UTF-8. latin1ToUtf8 copies bytes below 0x80 unchanged and
 * writes every other byte as a two-byte sequence. utf8ToLatin1 decodes sequences of one to four
 * bytes, keeps code points below 256 as single bytes and writes '?' for larger ones.
 */
#include "platform/latin1.h"

namespace platform {

std::string latin1ToUtf8(std::string_view latin1) {
    std::string out;
    out.reserve(latin1.size() + latin1.size() / 4);
    for (unsigned char c : latin1) {
        if (c < 0x80) {
            out.push_back(static_cast<char>(c));
        } else {
            // Latin-1 bytes 0x80 to 0xFF need exactly two bytes: 0xE9 gives 0xC3 (0xC0 | 3), then
            // 0xA9 (0x80 | 0x29).
            out.push_back(static_cast<char>(0xC0 | (c >> 6)));
            out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
        }
    }
    return out;
}

std::string utf8ToLatin1(std::string_view utf8) {
    std::string out;
    out.reserve(utf8.size());
    for (std::size_t i = 0; i < utf8.size();) {
        const unsigned char c = static_cast<unsigned char>(utf8[i]);
        // The lead byte sets the length: 110xxxxx gives 2, 1110xxxx gives 3, 11110xxx gives 4. A
        // stray continuation byte or any other lead gives 0, which is invalid.
        int length = c < 0x80 ? 1 : (c >> 5) == 6 ? 2 : (c >> 4) == 14 ? 3 : (c >> 3) == 30 ? 4 : 0;
        bool valid = length > 0 && i + length <= utf8.size();
        unsigned code = length == 1   ? c
                        : length == 2 ? (c & 0x1F)
                        : length == 3 ? (c & 0x0F)
                                      : (c & 0x07);
        for (int k = 1; valid && k < length; ++k) {
            const unsigned char t = static_cast<unsigned char>(utf8[i + k]);
            if ((t >> 6) != 2) valid = false;
            code = (code << 6) | (t & 0x3F);
        }
        // An invalid or truncated sequence passes its lead byte through and resumes at the next
        // byte. So 0xE9 followed by ASCII, which looks like a three-byte lead, stays as it is.
        if (!valid) {
            out.push_back(static_cast<char>(c));
            ++i;
            continue;
        }
        out.push_back(code < 256 ? static_cast<char>(code) : '?');
        i += length;
    }
    return out;
}

}  // namespace platform
