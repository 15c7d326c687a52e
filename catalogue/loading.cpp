// Loading every XLI file of a game directory into one catalogue.
#include "catalogue_internal.h"

#include <bit>
#include <new>
#include <string_view>

// The catalogue of the game directory and its entry count (see catalogue.h for who writes and reads them).
Catalogue gAllXLI;
std::int32_t NumObjects = 0;

namespace {

std::size_t FindTypeSuffixAnyCase(std::string_view text, std::size_t from) {
    return FindTypeSuffix(text, from, true);
}

// The position of the first CR or LF at or after `from`, or the text's size: eight bytes at a time.
std::size_t FindLineEnd(std::string_view text, std::size_t from) {
    constexpr std::uint64_t kOnes = 0x0101010101010101u, kHigh = 0x8080808080808080u;
    const auto zeroBytes = [](std::uint64_t x) { return (x - kOnes) & ~x & kHigh; };
    std::size_t i = from;
    for (; i + 8 <= text.size(); i += 8) {
        std::uint64_t v;
        std::memcpy(&v, text.data() + i, sizeof v);
        const std::uint64_t flagged = zeroBytes(v ^ ('\r' * kOnes)) | zeroBytes(v ^ ('\n' * kOnes));
        if (flagged != 0) return i + static_cast<std::size_t>(std::countr_zero(flagged)) / 8;
    }
    while (i < text.size() && text[i] != '\r' && text[i] != '\n')
        ++i;
    return i;
}

// Whether the text, upper-cased, holds the type word of `prefix` ending at the "_type" that starts at
// `suffix`. Compared backwards on the text as it stands, without making the upper-cased copy: a letter of the
// word matches itself or its lower case, and I and S also match U+0131 and U+017F, the two characters that
// upper-case to them. (Those are the only two-byte units of the upper-casing, and their second bytes are no
// ASCII, so reading backwards finds the same units as reading forwards.) A line end matches no letter, so the
// comparison never leaves the line of `suffix`.
bool TypeWordEndsAt(std::string_view line, std::size_t suffix, std::string_view prefix) {
    std::size_t j = suffix;
    for (std::size_t k = prefix.size(); k-- > 0;) {
        if (j == 0) return false;
        const char c = prefix[k];
        const auto b = static_cast<unsigned char>(line[j - 1]);
        if (b < 0x80) {
            if (b != static_cast<unsigned char>(c) && !(c >= 'A' && c <= 'Z' && b == c + 32)) return false;
            --j;
        } else if (j >= 2 && ((c == 'I' && line[j - 2] == '\xC4' && b == 0xB1) ||
                              (c == 'S' && line[j - 2] == '\xC5' && b == 0xBF))) {
            j -= 2;
        } else {
            return false;
        }
    }
    return true;
}

// One counting pass's box for a file it cannot read.
void ReportCountFailure(const std::string& xliFile, ReadFailure failure) {
    if (failure == ReadFailure::FileNotFound)
        ShowMessage(xliFile, "not found", MsgIcon::Stop);
    else
        ShowMessage(xliFile, "problem reading file", MsgIcon::Exclamation);
}

} // namespace

bool HasXliExtension(std::string_view name) {
    const std::size_t dot = name.rfind('.');
    return dot != std::string_view::npos && name.substr(dot) == ".xli";
}

bool ReadXLIFileNames(std::vector<std::string>& FoundFiles, const std::string& Directory) {
    std::vector<std::string> listed;
    FoundFiles.clear();
    if (!ListFiles(Directory, ".xli", listed)) return false;
    for (std::string& name : listed) {
        if (HasXliExtension(name)) FoundFiles.push_back(std::move(name));
    }
    return !FoundFiles.empty();
}

std::int32_t CountXLIFiles(const std::string& Directory) {
    std::vector<std::string> names;
    ReadXLIFileNames(names, Directory);
    return static_cast<std::int32_t>(names.size());
}

void CountVekTypesInMemory(const std::uint8_t* data, std::size_t size, std::int32_t& vehicles,
                           std::int32_t& objects) {
    CountVekTypesInText(DecodeXliText(data, size), vehicles, objects);
}

void CountVekTypesInText(std::string_view text, std::int32_t& vehicles, std::int32_t& objects) {
    vehicles = objects = 0;
    // Every type word ends in "_TYPE", and no other character upper-cases to one of its letters: only the
    // lines that hold "_type" in some case can count, and a word can only end at one of those. Find them
    // through the underscores, then test each line once.
    const auto& prefixes = TypeWordPrefixes();
    std::size_t pos = 0;
    while ((pos = FindTypeSuffixAnyCase(text, pos)) != std::string_view::npos) {
        const std::size_t end = FindLineEnd(text, pos);
        // Words are compared backwards from each "_type" of the line; a line end never matches a letter.
        const std::string_view upToLineEnd = text.substr(0, end);
        bool vehicle = false, object = false;
        for (std::size_t s = pos; s != std::string_view::npos && !(vehicle && object);
             s = FindTypeSuffixAnyCase(upToLineEnd, s + 1)) {
            for (std::size_t i = 0; i < prefixes.size(); ++i) {
                bool& found = VekTypes[i].cls == VekClass::Vehicle ? vehicle : object;
                if (!found && TypeWordEndsAt(upToLineEnd, s, prefixes[i])) found = true;
            }
        }
        if (vehicle) ++vehicles;
        if (object) ++objects;
        pos = end; // the rest of this line is counted already
    }
}

std::int32_t CountVekTypes(const std::string& xliFile, const std::string& Directory, bool isVehicle) {
    const ReadResult file = ReadXliFileIn(Directory, xliFile);
    if (file.failure != ReadFailure::None) {
        ReportCountFailure(xliFile, file.failure);
        return 0;
    }
    std::int32_t vehicles = 0, objects = 0;
    CountVekTypesInMemory(file.bytes.data(), file.bytes.size(), vehicles, objects);
    return isVehicle ? vehicles : objects;
}

Catalogue IniXLIModelsStruct(const std::string& Directory, std::int32_t& NumObjectsOut,
                             std::vector<std::int32_t>* stored) {
    // The directory is listed once; the number of names is the number of records.
    std::vector<std::string> names;
    if (stored) stored->clear();
    if (!ReadXLIFileNames(names, Directory)) return Catalogue();
    return IniXLIModelsFromNames(names, Directory, NumObjectsOut, stored);
}

Catalogue IniXLIModelsFromNames(const std::vector<std::string>& names, const std::string& Directory,
                                std::int32_t& NumObjectsOut, std::vector<std::int32_t>* stored) {
    Catalogue catalogue(names.size());
    if (stored) stored->clear();
    const auto n = static_cast<std::int32_t>(names.size());
    std::int32_t total = 0;
    for (std::int32_t i = 0; i < n; ++i) {
        xlimodels& record = catalogue[i];
        record.xliFile = names[i];
        record.NumXLI = n;
        // One reading serves both counting passes and the reader; every box of the three still shows.
        ReadResult file = ReadXliFileIn(Directory, names[i]);
        std::int32_t read = 0;
        if (file.failure == ReadFailure::None) {
            const std::int32_t before = total;
            try {
                const std::string text = DecodeXliText(file.bytes.data(), file.bytes.size());
                std::int32_t v = 0, o = 0;
                CountVekTypesInText(text, v, o);
                // The count gives the room; the reader appends only the entries it finds.
                record.NumModels = v + o;
                total += v + o;
                NumObjectsOut = total;
                read = IniXLIModelsFromText(text, record);
            } catch (const std::bad_alloc&) {
                // Out of memory is a file that cannot be read, with that reason.
                record.NumModels = 0;
                record.Models = std::vector<xlimodel>();
                total = before;
                read = 0;
                file = ReadResult{};
                file.failure = ReadFailure::OutOfMemory;
                file.reason = "not enough memory to read the file";
            }
        }
        if (file.failure != ReadFailure::None) {
            ReportCountFailure(names[i], file.failure);
            ReportCountFailure(names[i], file.failure);
            NumObjectsOut = total;
            ReportXliReadFailure(names[i], file);
        }
        if (stored) stored->push_back(read);
    }
    return catalogue;
}
