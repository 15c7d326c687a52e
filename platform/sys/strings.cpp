// The string table by ID in the interface language.
#include "sys.h"

#include <cstdlib>
#include <optional>

namespace {

// The registered string table. Written by SetStringTable (a program's start-up), read by LoadStringA.
StringTableLookup gStringTable = nullptr;

// The language chosen by SetUiLanguage; empty while the environment decides. Written by SetUiLanguage (CLI,
// tests), read by GetUiLanguage.
std::optional<UiLanguage> gUiLanguageOverride;

} // namespace

UiLanguage GetUiLanguage() {
    if (gUiLanguageOverride) return *gUiLanguageOverride;
    for (const char* var : {"LANGUAGE", "LC_ALL", "LC_MESSAGES", "LANG"}) {
        const char* v = std::getenv(var);
        if (!v || !*v) continue;
        const std::string value(v);
        if (value.rfind("de", 0) == 0) return UiLanguage::German;
        if (value.rfind("pt", 0) == 0) return UiLanguage::Portuguese;
        return UiLanguage::English;
    }
    return UiLanguage::English;
}

void SetUiLanguage(UiLanguage language) {
    gUiLanguageOverride = language;
}

void SetStringTable(StringTableLookup lookup) {
    gStringTable = lookup;
}

std::string LoadStringA(unsigned id) {
    const char* text = gStringTable ? gStringTable(id, GetUiLanguage()) : nullptr;
    if (!text) return std::string();
    std::string ansi;
    if (!Utf8ToAnsi(text, ansi)) return std::string();
    if (ansi.size() > 99) ansi.resize(99);
    return ansi;
}
