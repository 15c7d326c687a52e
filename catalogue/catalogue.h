// catalogue/: the model record and the catalogue, the fields of each class, the XLI format with its reader
// and writer, the loading of all XLI files of a game directory, the checksums of new XLI files, and the
// texture rule of the game's X-files. The validator of a game directory is in validator.h. No Qt, no GL.
//
// Strings are 8-bit ANSI strings (the bytes of Windows-1252), each owned by its record; copies are deep.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

// One model entry of an XLI file.
// Invariants: only the class group that `isObject` names is ever set; the other group stays empty/zero and is
// read by nobody. Texts read from a file hold no space, tab, CR or LF. Unset entries and fields are empty
// strings, zero numbers and `isObject` false.
struct xlimodel {
    std::string xliFile; // the XLI file the entry was read from (no directory)
    std::string VekType; // the whole token that held the type word
    bool isObject = false;
    std::int32_t ID = 0;
    std::string XFile;
    float Scale = 0.0f;
    std::string DispName;
    // objects only
    std::string TexturePath1;
    std::string TexturePath2;
    std::string RGBValue1;
    std::string RGBValue2;
    // vehicles only
    std::string RefModel;
    float NotUsed = 0.0f;
    std::int32_t MaxSpeed = 0;
    std::int32_t MaxWagons = 0;
    std::int32_t Checksum = 0;
};

// One catalogue record: one XLI file of gAllXLI, one ID group of gDubXLI, the new file of gNewXLI.
// Invariants: Models.size() <= NumModels. A record read from a file holds the entries the reader reached (the
// complete ones, then at most one cut short), while NumModels keeps the number of entries counted in the
// file, which can be more; an entry that was counted but never reached is not held. Derived records hold
// exactly NumModels entries. Every record of one catalogue holds the same NumXLI, the number of records.
// `HeaderSet` tells which header numbers the reader stored (a failed or empty read leaves them unset).
struct xlimodels {
    std::int32_t NumXLI = 0;
    std::string xliFile;
    std::int32_t Header[2] = {0, 0};
    bool HeaderSet[2] = {false, false};
    std::int32_t NumModels = 0;
    std::vector<xlimodel> Models;
};

// A catalogue: its records in order. An empty vector is a catalogue without records (NumXLI 0 for every
// user).
using Catalogue = std::vector<xlimodels>;

// The number of records of a catalogue, taken from the first record's NumXLI (0 without records).
inline std::int32_t GetNumXLI(const Catalogue& c) {
    return c.empty() ? 0 : c.front().NumXLI;
}

// ---------------------------------------------------------------------------------------------------------------
// vektypes.cpp: the type-word table, the fields of each class, and the lookup by ID

enum class VekClass { None, Vehicle, Object };

struct VekTypeWord {
    const char* word;
    VekClass cls;
};
extern const VekTypeWord VekTypes[14];

// The class of the first word of VekTypes (in table order) that occurs in `text` as a substring,
// case-sensitive.
VekClass GetVekClass(std::string_view text);
// Whether `text` holds a vehicle word (isVehicle) or an object word (!isVehicle).
bool ContainsVekWord(std::string_view text, bool isVehicle);

// The fields of a model entry. An entry holds ten, in this order in its file: VekType, ID, XFile, Scale,
// DispName, the four of its class, Checksum.
enum class XliField {
    VekType,
    ID,
    XFile,
    Scale,
    DispName,
    TexturePath1, // objects only
    TexturePath2,
    RGBValue1,
    RGBValue2,
    RefModel, // vehicles only
    NotUsed,
    MaxSpeed,
    MaxWagons,
    Checksum,
};
constexpr int kXliEntryFields = 10;
// The ten fields of an entry of the class (isObject) in file order.
const XliField* GetXliEntryFields(bool isObject);
// The field's name as the record names it ("TexturePath1").
const char* GetXliFieldName(XliField field);
// Calls `visit` with the member of `m` that holds `field` (std::string, std::int32_t or float; const when `m`
// is) and gives back what it returns.
template <class Model, class F> decltype(auto) VisitXliField(Model& m, XliField field, F&& visit);

// Leaves only the fields of the model's own class set: the other class's texts empty, its numbers zero.
void ClearOtherClassFields(xlimodel& m);
// A deep copy of a model that carries only its own class's fields, as the derived catalogues copy models.
xlimodel CopyXliModel(const xlimodel& m);

// The first entry (records in order, entries in order) whose ID equals `ID`, or nullptr. The pointer stays
// valid as long as the catalogue is not changed.
const xlimodel* GetModelByID(const Catalogue& xliFileStruct, std::int32_t ID);

// ---------------------------------------------------------------------------------------------------------------
// text.cpp: decoding, tokens and numbers of the XLI format

// Decodes a file's bytes to valid UTF-8: the byte-order mark selects UTF-8/16/32 (LE, BE), otherwise UTF-8.
// Invalid sequences decode to U+FFFD; the mark is not part of the text.
std::string DecodeXliText(const std::uint8_t* data, std::size_t size);

// Splits decoded text into tokens at tab, LF, CR and space; pieces that are only white space are dropped.
// Calls `onToken(std::string_view)` for each token in order; stops early when it returns false.
template <class F> void ForEachXliToken(std::string_view text, F&& onToken);

// A text (valid UTF-8) as a new 8-bit string: characters U+0000..U+00FF become the byte of the same value; a
// text with any character above U+00FF becomes the empty string. The string ends at the first U+0000, as the
// zero-terminated strings of the file format do.
std::string SysStringToLPCSTR(std::string_view ToConvert);

// The reader's walk over the tokens of an XLI file. The first two tokens are the header numbers. An entry
// opens at a token that holds a type word (GetVekClass) while none is open and takes ten tokens, its fields
// 0..9 in file order; a type word inside an open entry fills the field it stands at and switches the entry's
// class. Calls `onToken(std::string_view token, std::int64_t index, int field, VekClass cls)` for each token
// in order: `index` counts tokens from 0, `field` is -1 outside entries (the header's tokens among them),
// `cls` is the class of the token's type word (None without one). Stops early when it returns false.
template <class F> void WalkXliEntries(std::string_view text, F&& onToken);

// The integer form of XLI files: optional sign, decimal digits, within signed 32 bits.
bool ParseXliInteger(std::string_view token, std::int32_t& value);
// The decimal form as read: optional sign, digits with at most one separator ('.' or ','), optional exponent;
// at least one digit before the exponent; within the 32-bit float range (values too small round to the
// nearest float). "5." and ".5" are valid; ".", "1e", inf, nan and hex are not.
bool ParseXliDecimal(std::string_view token, float& value);
// The decimal form as written: 7 significant digits, shortest form, plain for exponents -4..6, else
// d.dddE+XX.
std::string FormatXliDecimal(float value);

// ---------------------------------------------------------------------------------------------------------------
// reader.cpp

// The largest XLI file that is read (a game's lists are some KiB; the cap keeps a stray huge file from being
// read at all).
constexpr std::uint64_t kMaxXliFileBytes = std::uint64_t{64} << 20;

// Parses one XLI file held in memory into `xliFileStruct` (prepared: xliFile set, NumModels the room for
// entries; Models empty, or already holding places to fill). Entries found beyond the places held are
// appended, up to NumModels; entries beyond the room are read and dropped. Returns the number of complete
// entries stored. On a malformed number reports "Problem reading file!" with the latest warning through the
// message sink, as the file reader does.
std::int32_t IniXLIModelsFromMemory(const std::uint8_t* data, std::size_t size, xlimodels& xliFileStruct);
// The same for text already decoded (valid UTF-8).
std::int32_t IniXLIModelsFromText(std::string_view text, xlimodels& xliFileStruct);
// Makes `Directory` current, reads `xliFile` relative to it and parses it; reports a file that cannot be
// read.
std::int32_t IniXLIModelsFromFile(const std::string& xliFile, xlimodels& xliFileStruct,
                                  const std::string& Directory);

// ---------------------------------------------------------------------------------------------------------------
// loading.cpp

// The rule of the game and the loader for a file name: an XLI file has the extension ".xli" exactly (from the
// last '.'); ".XLI" and every other spelling are never read.
bool HasXliExtension(std::string_view name);
// The number of XLI files directly in `Directory` (extension exactly ".xli").
std::int32_t CountXLIFiles(const std::string& Directory);
// The names of the XLI files of `Directory`, sorted by name without regard to case. True when at least one.
bool ReadXLIFileNames(std::vector<std::string>& FoundFiles, const std::string& Directory);
// Counts the lines of one file in memory that hold a vehicle word and those that hold an object word, after
// upper-casing each line; a line ends at CR, LF or CR LF. (Both counting passes in one reading.)
void CountVekTypesInMemory(const std::uint8_t* data, std::size_t size, std::int32_t& vehicles,
                           std::int32_t& objects);
void CountVekTypesInText(std::string_view text, std::int32_t& vehicles, std::int32_t& objects);
// The number of lines of `xliFile` holding a vehicle word (isVehicle) or an object word; reports unreadable
// files.
std::int32_t CountVekTypes(const std::string& xliFile, const std::string& Directory, bool isVehicle);
// Builds the catalogue of every XLI file of `Directory`; writes the total of all NumModels into NumObjects
// (left unchanged when the directory holds no XLI file). With `stored`, also gives the reader's result per
// record.
Catalogue IniXLIModelsStruct(const std::string& Directory, std::int32_t& NumObjects,
                             std::vector<std::int32_t>* stored = nullptr);
// The building step of IniXLIModelsStruct for names already listed: one record per name, counted and read.
Catalogue IniXLIModelsFromNames(const std::vector<std::string>& names, const std::string& Directory,
                                std::int32_t& NumObjects, std::vector<std::int32_t>* stored = nullptr);

// The catalogue of all XLI files of the game directory, and the number of entries counted in them.
// Written by start-up and by the choice of a game directory; read by the dialogs, the duplicate check and the
// ID export.
extern Catalogue gAllXLI;
extern std::int32_t NumObjects;

// ---------------------------------------------------------------------------------------------------------------
// checksums.cpp: signed 32-bit arithmetic that wraps; pure functions but for the file size that an entry
// checksum takes.

std::int32_t CalcAsciiSum(std::string_view asciiStr);
std::int32_t CalcModelChecksum(std::int32_t sumASCII);
std::int32_t CalcXLIChecksum(std::int32_t sumASCII);
std::int32_t CalcXLIChecksumFromPath(std::string_view szPath);
double GetLastDigits(std::int32_t nValue, std::int32_t nDigits);
// The entry checksum of a model with X-file `xFile` in a new XLI file named `xliName`:
// CalcModelChecksum(sum(xliName) + 1) + CalcModelChecksum(sum(xFile) + 1) + last four digits of the size of
// szVekDir + "Scenes\xfiles\" + xFile (-1 when it cannot be opened) + 1337, in wrapping 32-bit arithmetic.
// The composer gives every new entry this checksum; the validator expects it of every entry.
std::int32_t CalcNewModelChecksum(std::string_view xliName, std::string_view xFile,
                                  const std::string& szVekDir);

// The name checksums of the game's base files (base_objects.xli, base_trains.xli, base2.xli), which no other
// XLI file may carry: the create dialog's guard refuses such a name, and the mod check reports one.
inline constexpr std::int32_t kGuardedNameChecksums[3] = {3095492, 2813095, 1140931};
// Whether the name checksum `nameChecksum` is one of kGuardedNameChecksums.
constexpr bool IsGuardedNameChecksum(std::int32_t nameChecksum) {
    for (std::int32_t guarded : kGuardedNameChecksums)
        if (guarded == nameChecksum) return true;
    return false;
}

// ---------------------------------------------------------------------------------------------------------------
// writer.cpp

// The bytes of an XLI file for one record: two header lines, six lines per entry, CR LF line ends, UTF-8.
std::string FormatXliFile(const xlimodels& record);
// What WriteNewXliFile did: wrote the file, found a file of that name (message 40024 shown, nothing written),
// or failed ("Problem writing file!" shown, or a catalogue without records; nothing written).
enum class XliWriteResult { Written, Existed, Failed };
// Writes the first record of `xliNewFileStruct` to szVekDir + its xliFile; refuses an existing file with
// message 40024 and reports a file that cannot be written ("Problem writing file!"). Leaves no partial file.
XliWriteResult WriteNewXliFile(const Catalogue& xliNewFileStruct, const std::string& szVekDir);

// ---------------------------------------------------------------------------------------------------------------
// texture_path.cpp: the texture rule of the game's X-files, shared by the viewer and the validator

// The texture file that a texture name of an .x file stands for: upper-cased, everything before "SCENES\"
// dropped and ".." put in front (relative to the X-file's directory, normally the game's "scenes\xfiles"),
// white space at both ends stripped, and every ".BMP" replaced by ".DDS". A name without "SCENES\" is taken
// as written, upper-cased and with ".BMP" replaced, relative to the X-file's directory.
std::string GetTexturePath(std::string_view textureName);
// The file that texture name `textureName` of an X-file in folder `xDir` stands for, as the viewer opens it
// with `xDir` current: GetTexturePath's result in `xDir`, or on its own when it starts at the root.
std::string GetTextureFileIn(std::string_view xDir, std::string_view textureName);

// ---------------------------------------------------------------------------------------------------------------

bool IsXliBlankPiece(std::string_view piece); // only white space in the sense of the token rule (text.cpp)

template <class Model, class F> decltype(auto) VisitXliField(Model& m, XliField field, F&& visit) {
    switch (field) {
    case XliField::VekType:
        return visit(m.VekType);
    case XliField::ID:
        return visit(m.ID);
    case XliField::XFile:
        return visit(m.XFile);
    case XliField::Scale:
        return visit(m.Scale);
    case XliField::DispName:
        return visit(m.DispName);
    case XliField::TexturePath1:
        return visit(m.TexturePath1);
    case XliField::TexturePath2:
        return visit(m.TexturePath2);
    case XliField::RGBValue1:
        return visit(m.RGBValue1);
    case XliField::RGBValue2:
        return visit(m.RGBValue2);
    case XliField::RefModel:
        return visit(m.RefModel);
    case XliField::NotUsed:
        return visit(m.NotUsed);
    case XliField::MaxSpeed:
        return visit(m.MaxSpeed);
    case XliField::MaxWagons:
        return visit(m.MaxWagons);
    case XliField::Checksum:
        break;
    }
    return visit(m.Checksum);
}

template <class F> void WalkXliEntries(std::string_view text, F&& onToken) {
    std::int64_t index = 0;
    int field = -1;
    ForEachXliToken(text, [&](std::string_view token) {
        const VekClass cls = GetVekClass(token);
        if (field < 0 && cls != VekClass::None) field = 0;
        const bool more = onToken(token, index++, field, cls);
        if (field >= 0 && ++field == kXliEntryFields) field = -1;
        return more;
    });
}

// A separator of the token rule: tab, LF, CR, space (one comparison for the bytes above the space).
inline bool IsXliSeparator(char c) {
    return static_cast<unsigned char>(c) <= ' ' && (c == ' ' || c == '\t' || c == '\n' || c == '\r');
}

// Whether any of the eight bytes at p is at most 0x20 (the separators and other control characters).
inline bool HasByteUpTo20(const char* p) {
    std::uint64_t v;
    std::memcpy(&v, p, sizeof v);
    return ((v - 0x2121212121212121u) & ~v & 0x8080808080808080u) != 0;
}

template <class F> void ForEachXliToken(std::string_view text, F&& onToken) {
    std::size_t i = 0;
    const std::size_t n = text.size();
    const char* const t = text.data();
    while (i < n) {
        while (i < n && IsXliSeparator(t[i]))
            ++i;
        const std::size_t start = i;
        while (i + 8 <= n && !HasByteUpTo20(t + i))
            i += 8;
        while (i < n && !IsXliSeparator(t[i]))
            ++i;
        if (i == start) break;
        const std::string_view piece = text.substr(start, i - start);
        // Only a piece that starts with VT, FF or a character beyond ASCII can be all white space.
        const auto first = static_cast<unsigned char>(t[start]);
        if ((first >= 0x80 || first == 0x0B || first == 0x0C) && IsXliBlankPiece(piece)) continue;
        if (!onToken(piece)) return;
    }
}
