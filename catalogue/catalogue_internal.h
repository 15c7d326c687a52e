// Shared inside catalogue/ only: pieces that speak in the system layer's terms, and the search for type
// words.
#pragma once

#include "catalogue.h"
#include "platform/sys/sys.h"

#include <array>
#include <cstdint>
#include <cstring>
#include <string_view>

// Shows the reader's box for a file that could not be read (reader.cpp).
void ReportXliReadFailure(const std::string& xliFile, const ReadResult& file);

// Makes `Directory` current and reads `xliFile` (a name relative to it) whole (reader.cpp). A directory that
// cannot be entered is the file's failure: nothing is read from the directory that was current before, which
// may hold a file of the same name.
ReadResult ReadXliFileIn(const std::string& Directory, const std::string& xliFile);

// The part before "_TYPE" of each type word of VekTypes, in table order (vektypes.cpp).
const std::array<std::string_view, 14>& TypeWordPrefixes();

// The first "_TYPE" at or after `from` in `text` (with `anyCase`, its letters in any mix of cases), or npos.
// The 'Y', a rare letter in names, is looked for eight bytes at a time, and the rest compared around it.
inline std::size_t FindTypeSuffix(std::string_view text, std::size_t from, bool anyCase) {
    constexpr std::uint64_t kOnes = 0x0101010101010101u, kHigh = 0x8080808080808080u;
    const char* const t = text.data();
    const std::size_t n = text.size();
    const char y = anyCase ? 'y' : 'Y';
    const std::uint64_t caseBits = anyCase ? 0x20 * kOnes : 0;
    const auto is = [anyCase](char c, char lower) {
        return anyCase ? (c | 0x20) == lower : c == lower - 0x20;
    };
    for (std::size_t i = from + 2; i + 3 <= n;) {
        if (i + 8 <= n) {
            std::uint64_t v;
            std::memcpy(&v, t + i, sizeof v);
            const std::uint64_t x = (v | caseBits) ^ (static_cast<unsigned char>(y) * kOnes);
            if (((x - kOnes) & ~x & kHigh) == 0) {
                i += 8;
                continue;
            }
        }
        if ((anyCase ? (t[i] | 0x20) : t[i]) == y && t[i - 2] == '_' && is(t[i - 1], 't') &&
            is(t[i + 1], 'p') && is(t[i + 2], 'e'))
            return i - 2;
        ++i;
    }
    return std::string_view::npos;
}
