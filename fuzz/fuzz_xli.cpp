// Fuzzes the XLI reader and the counting pass with whole files held in memory, and checks that what the
// writer makes of the entries read reads back to the same entries.
#include "catalogue/catalogue.h"
#include "platform/sys/sys.h"

#include <cstddef>
#include <cstdint>

namespace {

// A text field that the writer's file gives back as it is: one token of printable ASCII without a type word.
// (An empty field leaves no token, and the reader's 8-bit conversion is Latin-1 while the writer's is
// Windows-1252, so other bytes need not survive.)
bool Survives(const std::string& field, bool typeWordAllowed) {
    if (field.empty()) return false;
    for (char c : field)
        if (c < 0x21 || c > 0x7E) return false;
    if (typeWordAllowed) return true;
    std::int32_t v = 0, o = 0;
    CountVekTypesInText(field, v, o);
    return v == 0 && o == 0;
}

// An entry whose fields all survive, and whose class is its type word's (a type word of the other class
// inside an entry switches the entry's class but not its type token, and the writer writes the class's
// fields).
bool EntrySurvives(const xlimodel& m) {
    if (!Survives(m.VekType, true) || !Survives(m.XFile, false) || !Survives(m.DispName, false)) return false;
    std::int32_t vehicleWords = 0, objectWords = 0;
    CountVekTypesInText(m.VekType, vehicleWords, objectWords);
    if ((vehicleWords > 0) == (objectWords > 0) || (objectWords > 0) != m.isObject) return false;
    if (m.isObject)
        return Survives(m.TexturePath1, false) && Survives(m.TexturePath2, false) &&
               Survives(m.RGBValue1, false) && Survives(m.RGBValue2, false);
    return Survives(m.RefModel, false);
}

// The value a decimal of the file stands for once written: the writer keeps 7 significant digits.
float AsWritten(float value) {
    float back = 0;
    return ParseXliDecimal(FormatXliDecimal(value), back) ? back : value;
}

bool SameEntry(const xlimodel& a, const xlimodel& b) {
    return a.VekType == b.VekType && a.isObject == b.isObject && a.ID == b.ID && a.XFile == b.XFile &&
           AsWritten(a.Scale) == b.Scale && a.DispName == b.DispName && a.TexturePath1 == b.TexturePath1 &&
           a.TexturePath2 == b.TexturePath2 && a.RGBValue1 == b.RGBValue1 && a.RGBValue2 == b.RGBValue2 &&
           a.RefModel == b.RefModel && AsWritten(a.NotUsed) == b.NotUsed && a.MaxSpeed == b.MaxSpeed &&
           a.MaxWagons == b.MaxWagons && a.Checksum == b.Checksum;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const MessageSink quiet = SetMessageSink([](const Message&) {});
    (void)quiet;
    const std::string text = DecodeXliText(data, size);
    std::int32_t vehicles = 0, objects = 0;
    CountVekTypesInText(text, vehicles, objects);
    xlimodels record;
    record.xliFile = "fuzz.xli";
    record.NumModels = vehicles + objects;
    record.Models.resize(static_cast<std::size_t>(record.NumModels));
    const std::int32_t stored = IniXLIModelsFromText(text, record);
    if (stored < 0 || stored > record.NumModels) __builtin_trap();

    record.Models.resize(static_cast<std::size_t>(stored));
    record.NumModels = stored;
    for (const xlimodel& m : record.Models)
        if (!EntrySurvives(m)) return 0;
    const std::string written = FormatXliFile(record);
    std::int32_t v2 = 0, o2 = 0;
    CountVekTypesInText(written, v2, o2);
    xlimodels back;
    back.xliFile = record.xliFile;
    back.NumModels = v2 + o2;
    back.Models.resize(static_cast<std::size_t>(back.NumModels));
    const std::int32_t storedBack = IniXLIModelsFromText(written, back);
    if (storedBack != stored) __builtin_trap();
    for (std::int32_t i = 0; i < stored; ++i)
        if (!SameEntry(record.Models[static_cast<std::size_t>(i)], back.Models[static_cast<std::size_t>(i)]))
            __builtin_trap();
    return 0;
}
