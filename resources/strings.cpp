// The string table by ID and language, and the registration of all resources at start-up.
#include "resources/resources.h"

#include <utility>

namespace {

struct StringEntry {
    unsigned id;
    const char* german; // UTF-8, as all three
    const char* english;
    const char* portuguese;
};

constexpr StringEntry kStringTable[] = {
#include "resources/string_table.inc"
};

} // namespace

// Scans the table from its first row and returns the first entry whose ID matches, so a duplicated
// ID would yield the earlier row's texts. Any language other than German or English reads the
// Portuguese column.
const char* GetResourceString(unsigned id, UiLanguage language) {
    for (const StringEntry& e : kStringTable) {
        if (e.id != id) continue;
        return language == UiLanguage::German    ? e.german
               : language == UiLanguage::English ? e.english
                                                 : e.portuguese;
    }
    return nullptr;
}

void RegisterResources() {
    SetStringTable(&GetResourceString);
    UiResources ui;
    // The lambdas capture nothing and call GetUiLanguage on every read. A language switch after
    // registration therefore changes what the windowing layer gets, with no need to register
    // again.
    ui.dialog = [](unsigned id) { return GetDialogTemplate(id, GetUiLanguage()); };
    ui.menu = [](unsigned id) { return GetMenu(id, GetUiLanguage()); };
    ui.accelerators = [](unsigned id) { return GetAccelerators(id, GetUiLanguage()); };
    ui.icon = [](unsigned id) { return GetIcon(id); };
    ui.version = [](const char* key) { return GetVersionString(key, GetUiLanguage()); };
    UiSetResources(std::move(ui));
}
