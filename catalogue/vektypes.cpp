// The type-word table, the classification of texts by it, the fields of each class, and the lookup of a model
// by ID.
#include "catalogue.h"

const VekTypeWord VekTypes[14] = {
    {"ENGINE_TYPE", VekClass::Vehicle}, {"CWAGON_TYPE", VekClass::Vehicle},
    {"PWAGON_TYPE", VekClass::Vehicle}, {"HOUSE_TYPE", VekClass::Object},
    {"RAILWAY_TYPE", VekClass::Object}, {"INDUSTRY_TYPE", VekClass::Object},
    {"PLANT_TYPE", VekClass::Object},   {"DUMMY_TYPE", VekClass::Object},
    {"LAMP_TYPE", VekClass::Object},    {"MISC_TYPE", VekClass::Object},
    {"TRACK_TYPE", VekClass::Object},   {"SCREENOBJ_TYPE", VekClass::Object},
    {"SIGN_TYPE", VekClass::Object},    {"ENVIR_TYPE", VekClass::Object},
};

VekClass GetVekClass(std::string_view text) {
    // Every word ends in "_TYPE": texts without it (nearly all tokens) are settled by one search.
    if (text.find("_TYPE") == std::string_view::npos) return VekClass::None;
    for (const VekTypeWord& w : VekTypes) {
        if (text.find(w.word) != std::string_view::npos) return w.cls;
    }
    return VekClass::None;
}

bool ContainsVekWord(std::string_view text, bool isVehicle) {
    if (text.find("_TYPE") == std::string_view::npos) return false;
    const VekClass want = isVehicle ? VekClass::Vehicle : VekClass::Object;
    for (const VekTypeWord& w : VekTypes) {
        if (w.cls == want && text.find(w.word) != std::string_view::npos) return true;
    }
    return false;
}

namespace {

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
    for (std::int32_t i = 0; i < n && i < static_cast<std::int32_t>(xliFileStruct.size()); ++i) {
        for (const xlimodel& m : xliFileStruct[i].Models) {
            if (m.ID == ID) return &m;
        }
    }
    return nullptr;
}
