// The type-word table, the classification of texts by it, the fields of each class, and the lookup of a model
// by ID.
#include "catalogue_internal.h"

// The order of this table decides which class GetVekClass picks when a text holds several type
// words.
const VekTypeWord VekTypes[14] = {
    {"ENGINE_TYPE", VekClass::Vehicle}, {"CWAGON_TYPE", VekClass::Vehicle},
    {"PWAGON_TYPE", VekClass::Vehicle}, {"HOUSE_TYPE", VekClass::Object},
    {"RAILWAY_TYPE", VekClass::Object}, {"INDUSTRY_TYPE", VekClass::Object},
    {"PLANT_TYPE", VekClass::Object},   {"DUMMY_TYPE", VekClass::Object},
    {"LAMP_TYPE", VekClass::Object},    {"MISC_TYPE", VekClass::Object},
    {"TRACK_TYPE", VekClass::Object},   {"SCREENOBJ_TYPE", VekClass::Object},
    {"SIGN_TYPE", VekClass::Object},    {"ENVIR_TYPE", VekClass::Object},
};

const std::array<std::string_view, 14>& TypeWordPrefixes() {
    // Built once on first use: each word minus its five-character "_TYPE" tail, so "HOUSE_TYPE"
    // gives "HOUSE".
    static const std::array<std::string_view, 14> prefixes = [] {
        std::array<std::string_view, 14> a;
        for (std::size_t i = 0; i < a.size(); ++i) {
            const std::string_view word = VekTypes[i].word;
            a[i] = word.substr(0, word.size() - 5);
        }
        return a;
    }();
    return prefixes;
}

namespace {

// Every type word ends in "_TYPE" (and "_TYPE" cannot overlap itself), so a word occurs in a text exactly
// where one of the text's "_TYPE" is preceded by the rest of the word.
constexpr std::size_t kShortestWord = 9; // "LAMP_TYPE", "MISC_TYPE", "SIGN_TYPE"

// Whether the word of `prefix` ends at the "_TYPE" that starts at `suffix`.
bool WordEndsAt(std::string_view text, std::size_t suffix, std::string_view prefix) {
    // The prefix must fit before the suffix. For "XHOUSE_TYPE" the suffix starts at 6, and
    // substr(1, 5) is "HOUSE", so this is true.
    return suffix >= prefix.size() && text.substr(suffix - prefix.size(), prefix.size()) == prefix;
}

bool ContainsWord(std::string_view text, std::size_t firstSuffix, std::string_view prefix) {
    // Each step asks FindTypeSuffix for the next position after s, until it reports npos.
    for (std::size_t s = firstSuffix; s != std::string_view::npos; s = FindTypeSuffix(text, s + 1, false)) {
        if (WordEndsAt(text, s, prefix)) return true;
    }
    return false;
}

} // namespace

VekClass GetVekClass(std::string_view text) {
    // Texts without "_TYPE" (nearly all tokens) are settled by one scan.
    if (text.size() < kShortestWord) return VekClass::None;
    const std::size_t first = FindTypeSuffix(text, 0, false);
    if (first == std::string_view::npos) return VekClass::None;
    const auto& prefixes = TypeWordPrefixes();
    // The first prefix in table order that matches anywhere wins, not the first word in the text.
    // A text holding both "HOUSE_TYPE" and "ENGINE_TYPE" is classed Vehicle.
    for (std::size_t i = 0; i < prefixes.size(); ++i) {
        if (ContainsWord(text, first, prefixes[i])) return VekTypes[i].cls;
    }
    return VekClass::None;
}

// Only words of the wanted class count. In the example above, this returns true for objects,
// although GetVekClass calls that text a vehicle.
bool ContainsVekWord(std::string_view text, bool isVehicle) {
    if (text.size() < kShortestWord) return false;
    const std::size_t first = FindTypeSuffix(text, 0, false);
    if (first == std::string_view::npos) return false;
    const VekClass want = isVehicle ? VekClass::Vehicle : VekClass::Object;
    const auto& prefixes = TypeWordPrefixes();
    for (std::size_t s = first; s != std::string_view::npos; s = FindTypeSuffix(text, s + 1, false)) {
        for (std::size_t i = 0; i < prefixes.size(); ++i) {
            if (VekTypes[i].cls == want && WordEndsAt(text, s, prefixes[i])) return true;
        }
    }
    return false;
}

namespace {

// Both lists have ten fields that agree at positions 0 to 4 and at 9, and differ only at 5 to 8.
constexpr XliField kVehicleFields[kXliEntryFields] = {
    XliField::VekType,  XliField::ID,      XliField::XFile,    XliField::Scale,     XliField::DispName,
    XliField::RefModel, XliField::NotUsed, XliField::MaxSpeed, XliField::MaxWagons, XliField::Checksum};
constexpr XliField kObjectFields[kXliEntryFields] = {
    XliField::VekType,   XliField::ID,           XliField::XFile,        XliField::Scale,
    XliField::DispName,  XliField::TexturePath1, XliField::TexturePath2, XliField::RGBValue1,
    XliField::RGBValue2, XliField::Checksum};
// The fields that only one class has: 5..8 of its list.
constexpr int kFirstClassField = 5, kClassFields = 4;

} // namespace

const XliField* GetXliEntryFields(bool isObject) {
    return isObject ? kObjectFields : kVehicleFields;
}

// Checksum, and any value outside the listed cases, falls through to the final return.
const char* GetXliFieldName(XliField field) {
    switch (field) {
    case XliField::VekType:
        return "VekType";
    case XliField::ID:
        return "ID";
    case XliField::XFile:
        return "XFile";
    case XliField::Scale:
        return "Scale";
    case XliField::DispName:
        return "DispName";
    case XliField::TexturePath1:
        return "TexturePath1";
    case XliField::TexturePath2:
        return "TexturePath2";
    case XliField::RGBValue1:
        return "RGBValue1";
    case XliField::RGBValue2:
        return "RGBValue2";
    case XliField::RefModel:
        return "RefModel";
    case XliField::NotUsed:
        return "NotUsed";
    case XliField::MaxSpeed:
        return "MaxSpeed";
    case XliField::MaxWagons:
        return "MaxWagons";
    case XliField::Checksum:
        break;
    }
    return "Checksum";
}

void ClearOtherClassFields(xlimodel& m) {
    // The other class's fields at 5 to 8 are reset to their value-initialised state. For an
    // object, that means RefModel, NotUsed, MaxSpeed and MaxWagons.
    const XliField* other = GetXliEntryFields(!m.isObject);
    for (int i = kFirstClassField; i < kFirstClassField + kClassFields; ++i)
        VisitXliField(m, other[i], [](auto& value) { value = {}; });
}

xlimodel CopyXliModel(const xlimodel& m) {
    xlimodel copy = m;
    ClearOtherClassFields(copy);
    return copy;
}

const xlimodel* GetModelByID(const Catalogue& xliFileStruct, std::int32_t ID) {
    const std::int32_t n = GetNumXLI(xliFileStruct);
    // Only the first GetNumXLI records are searched, capped at the catalogue's size. The first
    // match in record order, then model order, wins. The pointer points into the catalogue, and
    // nullptr means no model has that ID.
    for (std::int32_t i = 0; i < n && i < static_cast<std::int32_t>(xliFileStruct.size()); ++i) {
        for (const xlimodel& m : xliFileStruct[i].Models) {
            if (m.ID == ID) return &m;
        }
    }
    return nullptr;
}
