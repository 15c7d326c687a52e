// Conversions between the program's 8-bit ANSI strings (Windows-1252) and UTF-8.
#include "sys.h"

#include <clocale>
#include <cstdlib>
#include <locale.h>

namespace {

// Windows-1252 0x80..0x9F. Undefined positions keep their C1 control so that nothing is lost.
constexpr char16_t kCp1252High[32] = {0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,
                                      0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0x008D, 0x017D, 0x008F,
                                      0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
                                      0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178};

} // namespace

// DecodeUtf8Char returns how many bytes it took and puts the code point in cp; p must be below
// end. For 0xC3 0xA9, cp starts at 3, becomes (3 << 6) | 0x29 = 0xE9, and 2 is returned.
std::size_t DecodeUtf8Char(const std::uint8_t* p, const std::uint8_t* end, char32_t& cp) {
    const std::uint8_t b0 = p[0];
    if (b0 < 0x80) {
        cp = b0;
        return 1;
    }
    std::size_t need;
    char32_t min;
    // A narrowed range for the second byte rejects overlong forms after 0xE0 and 0xF0, surrogates
    // after 0xED, and values above U+10FFFF after 0xF4.
    std::uint8_t lo = 0x80, hi = 0xBF; // range of the second byte
    // Lead bytes 0xC0 and 0xC1 could only start overlong forms, so they fall to the invalid
    // branch.
    if (b0 >= 0xC2 && b0 <= 0xDF) {
        need = 1;
        cp = b0 & 0x1F;
        min = 0x80;
    } else if (b0 >= 0xE0 && b0 <= 0xEF) {
        need = 2;
        cp = b0 & 0x0F;
        min = 0x800;
        if (b0 == 0xE0) lo = 0xA0;
        if (b0 == 0xED) hi = 0x9F; // no surrogates
    } else if (b0 >= 0xF0 && b0 <= 0xF4) {
        need = 3;
        cp = b0 & 0x07;
        min = 0x10000;
        if (b0 == 0xF0) lo = 0x90;
        if (b0 == 0xF4) hi = 0x8F;
    } else {
        cp = 0xFFFD;
        return 1;
    }
    std::size_t i = 1;
    for (; i <= need; ++i) {
        // A sequence cut off by the end of the input stops here and counts as invalid.
        if (p + i >= end) break;
        const std::uint8_t b = p[i];
        const std::uint8_t l = i == 1 ? lo : 0x80, h = i == 1 ? hi : 0xBF;
        if (b < l || b > h) break;
        cp = (cp << 6) | (b & 0x3F);
    }
    // On failure i counts only the lead and the valid continuation bytes, so the next call starts
    // at the offending byte: for 0xE2 0x41 one byte is taken and 0x41 is decoded next.
    if (i <= need || cp < min) {
        cp = 0xFFFD;
        return i;
    }
    return need + 1;
}

// The branches cover values up to U+10FFFF; no larger value is checked for.
void AppendUtf8(std::string& out, char32_t cp) {
    if (cp < 0x80) {
        out += static_cast<char>(cp);
    } else if (cp < 0x800) {
        out += static_cast<char>(0xC0 | (cp >> 6));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else if (cp < 0x10000) {
        out += static_cast<char>(0xE0 | (cp >> 12));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (cp >> 18));
        out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    }
}

std::string AnsiToUtf8(std::string_view ansi) {
    std::string out;
    out.reserve(ansi.size());
    for (char c : ansi) {
        const auto b = static_cast<unsigned char>(c);
        // 0x80 to 0x9F go through the table; every other byte keeps its value as a code point.
        if (b >= 0x80 && b < 0xA0)
            AppendUtf8(out, kCp1252High[b - 0x80]);
        else
            AppendUtf8(out, b);
    }
    return out;
}

bool Utf8ToAnsi(std::string_view utf8, std::string& out) {
    // out is cleared first and filled as it goes, so after a false return it holds only the part
    // converted before the failure.
    out.clear();
    out.reserve(utf8.size());
    const auto* p = reinterpret_cast<const std::uint8_t*>(utf8.data());
    const auto* end = p + utf8.size();
    while (p < end) {
        char32_t cp = 0;
        const std::size_t taken = DecodeUtf8Char(p, end, cp);
        if (cp == 0xFFFD) return false; // invalid UTF-8, or a character that Windows-1252 lacks anyway
        p += taken;
        // Code points 0x80 to 0x9F do not pass here directly; they are only found through the
        // table, where just the undefined positions hold them.
        if (cp < 0x80 || (cp >= 0xA0 && cp <= 0xFF)) {
            out += static_cast<char>(cp);
            continue;
        }
        bool found = false;
        for (int k = 0; k < 32; ++k) {
            if (kCp1252High[k] == cp) {
                out += static_cast<char>(0x80 + k);
                found = true;
                break;
            }
        }
        if (!found) return false;
    }
    return true;
}

std::string Latin1ToUtf8(std::string_view bytes) {
    std::string out;
    out.reserve(bytes.size());
    for (char c : bytes)
        AppendUtf8(out, static_cast<unsigned char>(c));
    return out;
}

// Bytes are copied unchanged apart from A to Z and the second byte of a 0xC3 pair; other
// multi-byte characters pass through byte by byte.
std::string FoldAsciiLatin1(std::string_view utf8) {
    std::string out;
    out.reserve(utf8.size());
    for (std::size_t i = 0; i < utf8.size(); ++i) {
        auto b = static_cast<unsigned char>(utf8[i]);
        if (b >= 'A' && b <= 'Z') {
            out += static_cast<char>(b + 32);
        } else if (b == 0xC3 && i + 1 < utf8.size()) {
            // U+00C0..U+00DE (but U+00D7) are the upper-case letters of Latin-1: 0xC3 0x80..0x9E.
            auto b1 = static_cast<unsigned char>(utf8[i + 1]);
            // 0x20 is added, which maps 0x80..0x9E to 0xA0..0xBE, the second bytes of the matching
            // lower-case letters; 0x97 is skipped.
            if (b1 >= 0x80 && b1 <= 0x9E && b1 != 0x97) b1 = static_cast<unsigned char>(b1 + 0x20);
            out += static_cast<char>(b);
            out += static_cast<char>(b1);
            // The second byte is consumed here so the loop does not look at it again.
            ++i;
        } else {
            out += static_cast<char>(b);
        }
    }
    return out;
}

std::string UpperToAsciiLetters(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (c >= 'a' && c <= 'z') {
            out += static_cast<char>(c - 32);
        } else if (c == '\xC4' && i + 1 < text.size() && text[i + 1] == '\xB1') {
            out += 'I';
            ++i;
        } else if (c == '\xC5' && i + 1 < text.size() && text[i + 1] == '\xBF') {
            out += 'S';
            ++i;
        } else {
            out += c;
        }
    }
    return out;
}

char UpperWindows1252(char c) {
    const auto b = static_cast<unsigned char>(c);
    if (b >= 'a' && b <= 'z') return static_cast<char>(b - 0x20);
    // 0xE0 to 0xFE minus 0x20 gives 0xC0 to 0xDE; 0xF7 is excluded.
    if (b >= 0xE0 && b <= 0xFE && b != 0xF7) return static_cast<char>(b - 0x20);
    switch (b) {
    case 0x9A:
        return static_cast<char>(0x8A);
    case 0x9C:
        return static_cast<char>(0x8C);
    case 0x9E:
        return static_cast<char>(0x8E);
    case 0xFF:
        return static_cast<char>(0x9F);
    default:
        return c;
    }
}

bool EqualsAsciiNoCase(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        char x = a[i], y = b[i];
        if (x >= 'A' && x <= 'Z') x = static_cast<char>(x - 'A' + 'a');
        if (y >= 'A' && y <= 'Z') y = static_cast<char>(y - 'A' + 'a');
        if (x != y) return false;
    }
    return true;
}

// The result is a view into the input, so the caller's string must outlive it.
std::string_view TrimAnsiSpace(std::string_view ansi) {
    auto space = [](char c) {
        const auto b = static_cast<unsigned char>(c);
        return b == ' ' || (b >= '\t' && b <= '\r') || b == 0xA0;
    };
    while (!ansi.empty() && space(ansi.front()))
        ansi.remove_prefix(1);
    while (!ansi.empty() && space(ansi.back()))
        ansi.remove_suffix(1);
    return ansi;
}

namespace {

locale_t CLocale() {
    // The C locale is made once, on the first call, and shared by every later call.
    static const locale_t c = newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(nullptr));
    return c;
}

} // namespace

// strtod_l uses the given C locale, so the locale set by setlocale does not change the decimal
// point.
double StrtodC(const char* s, char** end) {
    return strtod_l(s, end, CLocale());
}

float StrtofC(const char* s, char** end) {
    return strtof_l(s, end, CLocale());
}
