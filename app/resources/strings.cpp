// The string table by ID and language.
#include "app/resources/resources.h"

namespace {

struct StringEntry {
    unsigned id;
    const char* german; // UTF-8, as all three
    const char* english;
    const char* portuguese;
};

// Searched front to back by GetResourceString, so if an ID appears twice only its first entry is
// ever returned.
constexpr StringEntry kStringTable[] = {
#include "app/resources/string_table.inc"
};

} // namespace

const char* GetResourceString(unsigned id, UiLanguage language) {
    for (const StringEntry& e : kStringTable) {
        if (e.id != id) continue;
        // Any language besides German and English gets the Portuguese text; an ID not in the table
        // falls through to null.
        return language == UiLanguage::German    ? e.german
               : language == UiLanguage::English ? e.english
                                                 : e.portuguese;
    }
    return nullptr;
}

void RegisterResources() { SetStringTable(&GetResourceString); }
