// The XLI format's pieces: type words, decoding, 8-bit strings, numbers, checksums.
#include "catalogue/catalogue.h"
#include "platform/sys/sys.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

namespace {

// Passes a std::string's bytes to DecodeXliText, which returns UTF-8.
std::string Decode(const std::string& bytes) {
    return DecodeXliText(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size());
}

// The UTF-8 bytes of U+FFFD, the replacement character that the decoders emit.
const char kFffd[] = "\xEF\xBF\xBD";

} // namespace

// GetVekClass is case-sensitive and returns the class of the first table word found anywhere in
// the text. So SIGN_TYPE_ENGINE_TYPE is a vehicle, while _TYPE alone or a hyphenated word is none.
TEST(VekTypes, ClassifiesBySubstringInTableOrder) {
    struct Row {
        const char* text;
        VekClass cls;
    } rows[] = {
        {"ENGINE_TYPE", VekClass::Vehicle}, {"XENGINE_TYPE2", VekClass::Vehicle},
        {"PWAGON_TYPE", VekClass::Vehicle}, {"xHOUSE_TYPEx", VekClass::Object},
        {"ENVIR_TYPE", VekClass::Object},   {"SIGN_TYPE_ENGINE_TYPE", VekClass::Vehicle},
        {"engine_type", VekClass::None},    {"ENGINE-TYPE", VekClass::None},
        {"_TYPE", VekClass::None},          {"SCREENOBJ_TYPE", VekClass::Object},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.text);
        EXPECT_EQ(GetVekClass(r.text), r.cls);
    }
    // With words of both classes present, ContainsVekWord answers true either way. As in the
    // random test, true asks for vehicles and false for objects.
    EXPECT_TRUE(ContainsVekWord("a HOUSE_TYPE and ENGINE_TYPE", true));
    EXPECT_TRUE(ContainsVekWord("a HOUSE_TYPE and ENGINE_TYPE", false));
}

// Six inputs must decode to the same UTF-8 bytes: bare UTF-8, UTF-8 with its mark, and UTF-16 and
// UTF-32 in both byte orders.
TEST(Decoding, ByteOrderMarksSelectTheEncoding) {
    const std::string expected = "12 K\xC3\xB6ln \xE2\x82\xAC\xF0\x9F\x9A\x82";
    const std::u32string cps = U"12 K\u00F6ln \u20AC\U0001F682";
    // Builds the UTF-16 form by hand: the mark for the chosen byte order, then each code unit in
    // that order.
    auto utf16 = [&](bool be) {
        std::string out = be ? "\xFE\xFF" : "\xFF\xFE";
        auto unit = [&](char16_t u) {
            out += static_cast<char>(be ? u >> 8 : u & 0xFF);
            out += static_cast<char>(be ? u & 0xFF : u >> 8);
        };
        for (char32_t c : cps) {
            // Above U+FFFF a surrogate pair carries the bits beyond 0x10000. U+1F682 minus 0x10000
            // is 0xF682, giving 0xD800 + 0x3D = 0xD83D and 0xDC00 + 0x282 = 0xDE82.
            if (c >= 0x10000) {
                unit(static_cast<char16_t>(0xD800 + ((c - 0x10000) >> 10)));
                unit(static_cast<char16_t>(0xDC00 + ((c - 0x10000) & 0x3FF)));
            } else {
                unit(static_cast<char16_t>(c));
            }
        }
        return out;
    };
    auto utf32 = [&](bool be) {
        // The length argument keeps the zero bytes of the mark, where a plain C string would end.
        std::string out = be ? std::string("\0\0\xFE\xFF", 4) : std::string("\xFF\xFE\0\0", 4);
        for (char32_t c : cps) {
            for (int k = 0; k < 4; ++k) {
                // Big-endian writes the top byte first (shifts 24, 16, 8, 0), and little-endian
                // the reverse.
                const int shift = be ? 24 - 8 * k : 8 * k;
                out += static_cast<char>((c >> shift) & 0xFF);
            }
        }
        return out;
    };
    const std::string forms[] = {
        expected, "\xEF\xBB\xBF" + expected, utf16(false), utf16(true), utf32(false), utf32(true)};
    for (const std::string& f : forms)
        EXPECT_EQ(Decode(f), expected);
}

TEST(Decoding, InvalidBytesBecomeReplacementCharacters) {
    // Each invalid unit gives one U+FFFD and decoding resumes after it. An encoded surrogate is
    // three bytes that each fail alone, which gives three replacement characters.
    EXPECT_EQ(Decode("K\xF6ln"), std::string("K") + kFffd + "ln");
    EXPECT_EQ(Decode("a\xC3"), std::string("a") + kFffd);                           // cut at the end
    EXPECT_EQ(Decode("\xED\xA0\x80"), std::string(kFffd) + kFffd + kFffd);          // an encoded surrogate
    // After the mark, 61 00 decodes as a; the single byte left over is half a unit and becomes
    // U+FFFD.
    EXPECT_EQ(Decode(std::string("\xFF\xFE\x61\0b", 5)), std::string("a") + kFffd); // odd UTF-16 byte
    // Unit 0xD800 with no low surrogate after it becomes U+FFFD, and the following x survives.
    EXPECT_EQ(Decode(std::string("\xFF\xFE\x00\xD8x\0", 6)), std::string(kFffd) + "x"); // lone surrogate
}

// Maps UTF-8 to one byte per code point up to U+00FF, so C3 B6 becomes the single byte F6. Any
// wider character empties the whole result.
TEST(SysStringToLPCSTR, KeepsLatin1AndEmptiesWiderText) {
    EXPECT_EQ(SysStringToLPCSTR("K\xC3\xB6ln_Hbf"), "K\xF6ln_Hbf");
    EXPECT_EQ(SysStringToLPCSTR("\xE2\x82\xAC"), "");                  // the Euro sign lies above U+00FF
    EXPECT_EQ(SysStringToLPCSTR(std::string("K") + kFffd + "ln"), ""); // so does the replacement character
    EXPECT_EQ(SysStringToLPCSTR(std::string("ab\0cd", 5)), "ab");      // a zero ends the 8-bit string
}

namespace {

// The rules as plainly stated, one character at a time: what the reader's word-at-a-time paths must match.
VekClass PlainVekClass(std::string_view text) {
    for (const VekTypeWord& w : VekTypes) {
        if (text.find(w.word) != std::string_view::npos) return w.cls;
    }
    return VekClass::None;
}

bool PlainContainsVekWord(std::string_view text, VekClass cls) {
    for (const VekTypeWord& w : VekTypes) {
        if (w.cls == cls && text.find(w.word) != std::string_view::npos) return true;
    }
    return false;
}

// DecodeUtf8Char reports the bytes it took and the code point. Valid sequences are copied as they
// are, and any U+FFFD, decoded from bad bytes or present in the text, is written as kFffd.
std::string PlainDecodeUtf8(std::string_view bytes) {
    std::string out;
    const auto* p = reinterpret_cast<const std::uint8_t*>(bytes.data());
    const auto* end = p + bytes.size();
    while (p < end) {
        char32_t cp = 0;
        const std::size_t taken = DecodeUtf8Char(p, end, cp);
        if (cp == 0xFFFD)
            out += kFffd;
        else
            out.append(reinterpret_cast<const char*>(p), taken);
        p += taken;
    }
    return out;
}

// A wide character empties the result even when it comes after a zero, so the scan goes past the
// zero without appending. "ab", zero, "cd" gives "ab", but "a", zero and then a character above
// U+00FF gives empty.
std::string PlainLPCSTR(std::string_view text) {
    std::string out;
    const auto* p = reinterpret_cast<const std::uint8_t*>(text.data());
    const auto* end = p + text.size();
    bool ended = false;
    while (p < end) {
        char32_t cp = 0;
        p += DecodeUtf8Char(p, end, cp);
        if (cp > 0xFF) return std::string();
        ended |= cp == 0;
        if (!ended) out += static_cast<char>(cp);
    }
    return out;
}

// Lines end at each CR or LF, so CR LF leaves an empty line between them that holds no word. Each
// line adds at most one per class after UpperToAsciiLetters.
void PlainCount(std::string_view text, std::int32_t& vehicles, std::int32_t& objects) {
    vehicles = objects = 0;
    std::size_t start = 0;
    // The <= test visits the last line even when it is empty; end + 1 then passes the size and
    // ends the loop.
    while (start <= text.size()) {
        std::size_t end = text.find_first_of("\r\n", start);
        if (end == std::string_view::npos) end = text.size();
        const std::string upper = UpperToAsciiLetters(text.substr(start, end - start));
        vehicles += PlainContainsVekWord(upper, VekClass::Vehicle);
        objects += PlainContainsVekWord(upper, VekClass::Object);
        start = end + 1;
    }
}

} // namespace

TEST(FastPaths, AgreeWithThePlainRulesOnRandomText) {
    // Pieces that meet the word-at-a-time paths at every offset: type words in every case, the two letters
    // that upper-case to I and S, Latin-1 and wider letters, invalid bytes, zeros, separators and line ends.
    const std::string pieces[] = {"ENGINE_TYPE",
                                  "house_type",
                                  "SCREENOBJ_Type",
                                  "_TYPE",
                                  "_type",
                                  "ENG",
                                  "INDUSTRY",
                                  "MISC",
                                  "_",
                                  "TYPE",
                                  "y",
                                  "Y",
                                  "\xC4\xB1",
                                  "\xC5\xBF",
                                  "\xC3\xB6",
                                  "\xC2\x80",
                                  "\xE2\x82\xAC",
                                  "\xF0\x9F\x9A\x82",
                                  kFffd,
                                  "\xC3",
                                  "\xFF",
                                  "\xED\xA0\x80",
                                  std::string(1, '\0'),
                                  "\t",
                                  " ",
                                  "\r",
                                  "\n",
                                  "\r\n",
                                  "abcdefgh",
                                  "0123456789",
                                  "\"",
                                  "\\",
                                  "\x01",
                                  "\x7F"};
    // A linear congruential generator with a fixed seed gives the same 3000 texts on every run,
    // and the unsigned arithmetic wraps modulo 2^32.
    std::uint32_t seed = 12;
    const auto next = [&seed] { return seed = seed * 1664525u + 1013904223u; };
    for (int round = 0; round < 3000; ++round) {
        std::string text;
        // Each text has up to 23 pieces.
        const std::uint32_t count = next() % 24;
        for (std::uint32_t k = 0; k < count; ++k)
            text += pieces[(next() >> 8) % std::size(pieces)];
        SCOPED_TRACE(testing::PrintToString(text));
        EXPECT_EQ(GetVekClass(text), PlainVekClass(text));
        EXPECT_EQ(ContainsVekWord(text, true), PlainContainsVekWord(text, VekClass::Vehicle));
        EXPECT_EQ(ContainsVekWord(text, false), PlainContainsVekWord(text, VekClass::Object));
        EXPECT_EQ(SysStringToLPCSTR(text), PlainLPCSTR(text));
        // (A text that starts with a byte-order mark decodes by another rule.)
        const bool marked = text.rfind("\xEF\xBB\xBF", 0) == 0 || text.rfind("\xFF\xFE", 0) == 0 ||
                            text.rfind("\xFE\xFF", 0) == 0;
        if (!marked) {
            EXPECT_EQ(Decode(text), PlainDecodeUtf8(text));
        }
        // Different starting values on each side make sure both functions write their outputs; an
        // output left untouched would fail the comparison.
        std::int32_t v = -1, o = -1, pv = -2, po = -2;
        CountVekTypesInText(text, v, o);
        PlainCount(text, pv, po);
        EXPECT_EQ(v, pv);
        EXPECT_EQ(o, po);
    }
}

// Only an optional sign and ASCII digits are taken, checked against the 32-bit range rather than
// by length. So 23 digits with leading zeros read as 42, while 2147483648 fails.
TEST(Numbers, IntegersAreSignAndDigitsWithin32Bits) {
    struct Row {
        const char* token;
        bool ok;
        std::int32_t value;
    } rows[] = {
        {"0", true, 0},
        {"4711", true, 4711},
        {"+12", true, 12},
        {"-12", true, -12},
        {"2147483647", true, 2147483647},
        {"-2147483648", true, INT32_MIN},
        {"2147483648", false, 0},
        {"-2147483649", false, 0},
        {"", false, 0},
        {"-", false, 0},
        {"1.0", false, 0},
        {"1,000", false, 0},
        {"12a", false, 0},
        {"0x10", false, 0},
        {"00000000000000000000042", true, 42},
        {"\xD9\xA1", false, 0}, // an Arabic-Indic digit is no decimal digit here
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.token);
        std::int32_t v = -1;
        EXPECT_EQ(ParseXliInteger(r.token, v), r.ok);
        if (r.ok) {
            EXPECT_EQ(v, r.value);
        }
    }
}

// A single point or comma marks the fraction, and an exponent needs digits. Underflow reads as 0
// or a subnormal, but a value beyond the float range fails, as do inf, nan, hex or a trailing f.
TEST(Numbers, DecimalsTakePointOrCommaWhateverTheLocale) {
    struct Row {
        const char* token;
        bool ok;
        float value;
    } rows[] = {
        {"1.5", true, 1.5f},    {"1,5", true, 1.5f},     {".5", true, 0.5f},
        {"5.", true, 5.0f},     {"15e-1", true, 1.5f},   {"-2,25", true, -2.25f},
        {"1E3", true, 1000.0f}, {"+0,5", true, 0.5f},    {"0", true, 0.0f},
        {"1e-50", true, 0.0f},  {"1e-45", true, 1e-45f}, {"3.4028235e38", true, 3.4028235e38f},
        {"1.234,5", false, 0},  {"1,2,3", false, 0},     {".", false, 0},
        {"1e", false, 0},       {"e5", false, 0},        {"inf", false, 0},
        {"nan", false, 0},      {"0x1p3", false, 0},     {"1e39", false, 0},
        {"-3.5e38", false, 0},  {"", false, 0},          {"1.5f", false, 0},
        {"1e+", false, 0},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.token);
        float v = -1;
        EXPECT_EQ(ParseXliDecimal(r.token, v), r.ok);
        if (r.ok) {
            EXPECT_EQ(v, r.value);
        }
    }
}

// Seven significant digits with trailing zeros dropped. The plain form holds for decimal exponents
// -4 to 6; others take E with a sign and at least two digits, and 99999999 rounds up to 1E+08
// before the form is chosen.
TEST(Numbers, DecimalsAreWrittenWithSevenSignificantDigits) {
    struct Row {
        float value;
        const char* text;
    } rows[] = {
        {1.5f, "1.5"},
        {2.0f, "2"},
        {0.25f, "0.25"},
        {0.0001f, "0.0001"},
        {0.00001f, "1E-05"},
        {1234567.0f, "1234567"},
        {12345678.0f, "1.234568E+07"},
        {0.0f, "0"},
        {-2.25f, "-2.25"},
        {1.0f / 3.0f, "0.3333333"},
        {9999999.0f, "9999999"},
        {99999999.0f, "1E+08"},
        {0.1f, "0.1"},
        {1e-30f, "1E-30"},
        {3.4028235e38f, "3.402823E+38"},
        {-0.00012345678f, "-0.0001234568"},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.text);
        EXPECT_EQ(FormatXliDecimal(r.value), r.text);
    }
    // What is written reads back to the value written.
    for (float v : {0.0001f, 0.00001f, 1.5f, 2.0f, 12345678.0f}) {
        float back = 0;
        ASSERT_TRUE(ParseXliDecimal(FormatXliDecimal(v), back));
        EXPECT_EQ(FormatXliDecimal(back), FormatXliDecimal(v));
    }
}

TEST(Checksums, MatchTheGamesArithmetic) {
    // Bytes count as signed chars: abc is 97 + 98 + 99 = 294, and the byte FC counts as -4.
    EXPECT_EQ(CalcAsciiSum(""), 0);
    EXPECT_EQ(CalcAsciiSum("abc"), 294);
    EXPECT_EQ(CalcAsciiSum("\xFC"), -4);

    // A count of zero or below gives the same pair as 0: 0 and 578972.
    struct Row {
        std::int32_t n, model, xli;
    } rows[] = {
        {-5, 0, 578972}, {0, 0, 578972},  {1, 2, 579731},       {2, 3, 580492},
        {3, 6, 581255},  {4, 11, 582020}, {294, 85851, 888260}, {295, 86438, 889607},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.n);
        EXPECT_EQ(CalcModelChecksum(r.n), r.model);
        EXPECT_EQ(CalcXLIChecksum(r.n), r.xli);
    }
    // The closed forms agree with the loops of the game, wrap-around included.
    for (std::int32_t n : {5, 17, 1000, 65535, 70000, 123457, 2000000}) {
        // The model loop keeps only its last r. For n = 3 it runs i = 0, 1, 2, reaching a = 6 and
        // r = 6 - 2 + 2 = 6, which matches the row for 3.
        std::uint32_t a = 0, r = 0;
        for (std::int32_t i = 0; i < n; ++i) {
            a += 2u * static_cast<std::uint32_t>(i);
            r = a - static_cast<std::uint32_t>(i) + 2u;
        }
        EXPECT_EQ(CalcModelChecksum(n), static_cast<std::int32_t>(r)) << n;
        std::uint32_t x = 759, s1 = 0, s2 = 0;
        std::int32_t i = 0;
        // Each step of two adds x and x + 2 and moves x by 4, and an odd n leaves one x added with
        // 578972. So n = 1 gives 759 + 578972 = 579731, and n = 2 gives 759 + 761 + 578972 =
        // 580492.
        for (; i < n - 1; i += 2) {
            s1 += x;
            s2 += x + 2;
            x += 4;
        }
        const std::uint32_t c = i < n ? x + 578972u : 578972u;
        EXPECT_EQ(CalcXLIChecksum(n), static_cast<std::int32_t>(s1 + s2 + c)) << n;
    }
}

// Only the stem's bytes are summed: directory parts, a drive prefix and the last extension are
// dropped. So old.models keeps its inner dot and abc. equals abc. A lone byte that is no UTF-8
// leaves no 8-bit name, so it sums to 0 like the empty path.
TEST(Checksums, NameChecksumLooksAtTheStemOnly) {
    struct Row {
        const char* path;
        std::int32_t sum;
    } rows[] = {
        {"abc.xli", 888260},
        {"abc", 888260},
        {"C:\\Games\\Vek\\abc.xli", 888260},
        {"/home/u/vek/abc.xli", 888260},
        {"D:abc.xli", 888260},
        {"base_objects.xli", 3095492},
        {"base_trains.xli", 2813095},
        {"base2.xli", 1140931},
        {"base2", 1140931},
        {"old.models.xli", CalcXLIChecksum(CalcAsciiSum("old.models"))},
        {"abc.", 888260},
        {"", 578972},
        {"\x80uro.xli", 578972}, // the Euro sign: no 8-bit name
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.path);
        EXPECT_EQ(CalcXLIChecksumFromPath(r.path), r.sum);
    }
    // The sum ignores order, so names made of the same bytes in another order share one checksum.
    EXPECT_EQ(CalcXLIChecksumFromPath("ab.xli"), CalcXLIChecksumFromPath("ba.xli"));
}

// The sign follows the value, as with the C++ remainder, so -123456 gives -3456. Digits of 0 or
// below give 0, enough digits give the whole value, and INT32_MIN works without overflow.
TEST(Checksums, LastDigitsKeepTheSign) {
    struct Row {
        std::int32_t value, digits;
        double result;
    } rows[] = {
        {123456, 4, 3456.0},
        {42, 4, 42.0},
        {-123456, 4, -3456.0},
        {-1, 4, -1.0},
        {7, 4, 7.0},
        {10000, 4, 0.0},
        {123, 0, 0.0},
        {123, -3, 0.0},
        {INT32_MIN, 4, -3648.0},
        {INT32_MAX, 12, 2147483647.0},
        {7, 400, 7.0},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.value);
        EXPECT_EQ(GetLastDigits(r.value, r.digits), r.result);
    }
}
