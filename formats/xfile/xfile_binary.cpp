// The binary form of .x files: 2-byte little-endian tokens, some followed by their data.
#include "xfile_internal.h"

#include "platform/sys/bytes.h"

#include <cfloat>
#include <cmath>
#include <limits>

namespace xfile_detail {
namespace {

// Token codes of the binary form, each read as a 2-byte little-endian value. Names, strings,
// integers, GUIDs and the two lists carry data after the code; the others stand alone.
enum : std::uint16_t {
    kName = 1,
    kString = 2,
    kInteger = 3,
    kGuid = 5,
    kIntegerList = 6,
    kFloatList = 7,
    kOpenBrace = 10,
    kCloseBrace = 11,
    kComma = 19,
    kSemicolon = 20,
    kTemplate = 31,
};

// Renders a token for failure messages. Codes without a case here show as their number, e.g. a
// comma gives "token 19".
std::string TokenName(std::uint16_t t) {
    switch (t) {
    case kName:
        return "a name";
    case kString:
        return "a string";
    case kInteger:
        return "an integer";
    case kGuid:
        return "a GUID";
    case kIntegerList:
        return "an integer list";
    case kFloatList:
        return "a float list";
    case kOpenBrace:
        return "'{'";
    case kCloseBrace:
        return "'}'";
    default:
        return "token " + std::to_string(t);
    }
}

// Codes that carry no data after them, so skipPayload has nothing to step over; any other code
// without data handling is rejected as unknown.
bool IsPlainToken(std::uint16_t t) {
    return (t >= 10 && t <= 20) || t == kTemplate || (t >= 40 && t <= 52);
}

// Narrows a value from a 64-bit-float file. Values beyond float range become a signed infinity
// rather than an out-of-range conversion, e.g. 1e300 gives +inf and -1e300 gives -inf.
float ToFloat(double d) {
    if (d > static_cast<double>(FLT_MAX)) return std::numeric_limits<float>::infinity();
    if (d < -static_cast<double>(FLT_MAX)) return -std::numeric_limits<float>::infinity();
    return static_cast<float>(d); // NaN stays NaN
}

} // namespace

// tokenStart_ is set before the check so that the failure points at the token itself. A clean end
// is told apart from one cut inside the 2 bytes.
std::uint16_t BinaryReader::readToken() {
    tokenStart_ = offset();
    if (end_ - p_ < 2) failHere(p_ == end_ ? "unexpected end of file" : "the file ends inside a token");
    const std::uint16_t t = ReadLe16(p_);
    p_ += 2;
    return t;
}

std::uint32_t BinaryReader::readU32() {
    if (end_ - p_ < 4) failHere("the file ends inside a token");
    const std::uint32_t v = ReadLe32(p_);
    p_ += 4;
    return v;
}

// Returns a view into the input, not a copy, so names and strings live only as long as the data.
// The length is compared in 64 bits so that a huge length cannot wrap the check.
std::string_view BinaryReader::readBytes(std::uint32_t length) {
    if (static_cast<std::uint64_t>(end_ - p_) < length)
        failHere("the name or string of " + std::to_string(length) + " bytes runs past the end of the file");
    std::string_view s(reinterpret_cast<const char*>(p_), length);
    p_ += length;
    return s;
}

// Checks once that every value of the list fits in the bytes left. This is why readUInt, readFloat
// and the bulk copies read list entries without further bounds checks. Entries are 8 bytes only
// for float lists in 64-bit-float files. Dividing avoids overflow: with 10 bytes left and width 4,
// 10 / 4 = 2, so a count of 3 fails.
void BinaryReader::startList(std::uint16_t token) {
    const std::uint32_t n = readU32();
    const std::uint64_t width = token == kFloatList && doubles_ ? 8 : 4;
    if (static_cast<std::uint64_t>(end_ - p_) / width < n)
        failHere("the list of " + std::to_string(n) + " values runs past the end of the file");
    list_ = token == kFloatList ? List::Floats : List::Ints;
    listLeft_ = n;
}

// Taken when no integer list is current. Separators are skipped, and a new integer list is started
// and then served by the next pass. A lone integer token returns its value. A pending float list
// is an error, not converted.
std::uint32_t BinaryReader::readUIntSlow() {
    for (;;) {
        if (listLeft_ > 0) {
            if (list_ != List::Ints) failHere("expected an integer, found a float list");
            tokenStart_ = offset();
            --listLeft_;
            return readU32();
        }
        const std::uint16_t t = readToken();
        if (t == kIntegerList) {
            startList(t);
        } else if (t == kInteger) {
            return readU32();
        } else if (t != kComma && t != kSemicolon) {
            failHere("expected an integer, found " + TokenName(t));
        }
    }
}

// Floats accept any list. Integer entries and lone integers are converted to float. Entries are
// copied with memcpy because list data need not be aligned; startList already checked the bounds.
float BinaryReader::readFloat() {
    for (;;) {
        if (listLeft_ > 0) {
            --listLeft_;
            if (list_ == List::Ints) return static_cast<float>(readU32());
            if (doubles_) {
                double d;
                std::memcpy(&d, p_, 8);
                p_ += 8;
                return ToFloat(d);
            }
            float f;
            std::memcpy(&f, p_, 4);
            p_ += 4;
            return f;
        }
        const std::uint16_t t = readToken();
        if (t == kFloatList || t == kIntegerList) {
            startList(t);
        } else if (t == kInteger) {
            return static_cast<float>(readU32());
        } else if (t != kComma && t != kSemicolon) {
            failHere("expected a number, found " + TokenName(t));
        }
    }
}

// 32-bit float entries of the current list go in one memcpy per run; everything else goes value by
// value through readFloat. Example: count 6 with 4 entries left copies 4, then readFloat opens the
// next list for the last 2.
void BinaryReader::readFloats(float* out, std::size_t count) {
    std::size_t i = 0;
    while (i < count) {
        if (listLeft_ > 0 && list_ == List::Floats && !doubles_) {
            const std::size_t n = std::min<std::size_t>(count - i, listLeft_);
            std::memcpy(out + i, p_, n * 4);
            p_ += n * 4;
            listLeft_ -= static_cast<std::uint32_t>(n);
            i += n;
        } else {
            out[i++] = readFloat();
        }
    }
}

// A string never comes out of a value list, so a pending list fails here instead of being skipped.
std::string_view BinaryReader::readString() {
    if (listLeft_ > 0) failHere("expected a string, found a list of values");
    std::uint16_t t;
    do
        t = readToken();
    while (t == kComma || t == kSemicolon);
    if (t != kString) failHere("expected a string, found " + TokenName(t));
    const std::string_view s = readBytes(readU32());
    // The string's terminator (';' or ',') follows as a token of its own.
    if (end_ - p_ >= 2 && (p_[0] == kSemicolon || p_[0] == kComma) && p_[1] == 0) p_ += 2;
    return s;
}

// Steps over a token's data without using it, for skipBody. A list is passed whole after
// startList's bounds check, so the jump stays inside the data.
void BinaryReader::skipPayload(std::uint16_t token) {
    switch (token) {
    case kName:
    case kString:
        readBytes(readU32());
        break;
    case kInteger:
        readU32();
        break;
    case kGuid:
        readBytes(16);
        break;
    case kIntegerList:
    case kFloatList: {
        startList(token);
        const std::uint64_t width = token == kFloatList && doubles_ ? 8 : 4;
        p_ += width * listLeft_;
        listLeft_ = 0;
        break;
    }
    default:
        if (!IsPlainToken(token)) failHere("unknown binary token " + std::to_string(token));
    }
}

// The name must come before the GUID. With the order reversed, the name token is returned as the
// next token, and the caller fails on it.
std::uint16_t BinaryReader::readNameAndGuid(ItemHeader& header) {
    std::uint16_t u = readToken();
    if (u == kName) {
        header.name = readBytes(readU32());
        u = readToken();
    }
    if (u == kGuid) {
        std::memcpy(header.guid.data(), readBytes(16).data(), 16);
        header.hasGuid = true;
        u = readToken();
    }
    return u;
}

// Leftover list values mean the previous object's members took fewer values than were written.
// Each pass resets the header. Separators are skipped, and templates are skipped whole, so callers
// never see them. At the end of the data, End is returned and the caller judges whether that is
// allowed.
Item BinaryReader::nextItem(ItemHeader& header) {
    if (listLeft_ > 0)
        Fail(offset(),
             "the object holds " + std::to_string(listLeft_) + " more values than its members take");
    for (;;) {
        header = ItemHeader{};
        if (p_ == end_) {
            tokenStart_ = offset();
            header.offset = tokenStart_;
            return Item::End;
        }
        const std::uint16_t t = readToken();
        header.offset = tokenStart_;
        switch (t) {
        case kComma:
        case kSemicolon:
            continue;
        case kCloseBrace:
            return Item::Close;
        // A reference is '{', an optional name and GUID, then '}'. Anything else between the
        // braces fails.
        case kOpenBrace: {
            if (readNameAndGuid(header) != kCloseBrace) failHere("expected '}' to close the reference");
            return Item::Reference;
        }
        case kTemplate: {
            if (readToken() != kName) failHere("expected the template's name");
            readBytes(readU32());
            if (readToken() != kOpenBrace) failHere("expected '{' after the template name");
            skipBody();
            continue;
        }
        case kName: {
            header.type = readBytes(readU32());
            if (readNameAndGuid(header) != kOpenBrace)
                failHere("expected '{' to open the " + std::string(header.type) + " object");
            return Item::Object;
        }
        // Values are only allowed inside an object's members, which the parser reads directly,
        // never through nextItem.
        case kIntegerList:
        case kFloatList:
        case kInteger:
            failHere("unexpected values where an object or '}' was expected");
        default:
            failHere(IsPlainToken(t) || t == kString || t == kGuid
                         ? "unexpected " + TokenName(t)
                         : "unknown binary token " + std::to_string(t));
        }
    }
}

// Starts with no current list. depth counts braces, so nested objects and references are passed
// through to the matching '}'. Example: A { B } } after the opening brace takes depth 1 to 2, back
// to 1, then to 0.
void BinaryReader::skipBody() {
    list_ = List::None;
    listLeft_ = 0;
    std::size_t depth = 1;
    while (depth > 0) {
        if (p_ == end_) {
            tokenStart_ = offset();
            failHere("unexpected end of file inside an object");
        }
        const std::uint16_t t = readToken();
        if (t == kOpenBrace)
            ++depth;
        else if (t == kCloseBrace)
            --depth;
        else
            skipPayload(t);
    }
}

} // namespace xfile_detail
