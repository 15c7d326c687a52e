// The version data of Vek Voxa in the three languages: the title, the About box, --version and the desktop
// entry read it.
#include "resources/resources.h"

#include "resources/version_number.h"

#include <cstring>

namespace {

struct VersionRow {
    const char* key;
    const char* german; // UTF-8, as all three
    const char* english;
    const char* portuguese;
};

// Every text fits the 100-character buffers of its readers (at most 99 characters in the 8-bit code page).
const VersionRow kVersionRows[] = {
    {"FileVersion", VV_FILE_VERSION, VV_FILE_VERSION, VV_FILE_VERSION},
    {"ProductVersion", "1.0.0.0", "1.0.0.0", "1.0.0.0"},
    {"ProductName", "Vek Voxa", "Vek Voxa", "Vek Voxa"},
    {"FileDescription", "Modellbetrachter für Vek", "Modelviewer for Vek", "Visor de modelos por Vek"},
    {"CompanyName", "Vek Voxa-Team", "Vek Voxa team", "Equipe Vek Voxa"},
    // One line of the About box (control 10022 is 104 dialog units wide): the copyright holder only.
    {"LegalCopyright", "© Vek Voxa-Team", "© Vek Voxa team", "© Equipe Vek Voxa"},
    {"Comments", "Fragen und Fehlerberichte bitte über die Vek Voxa Homepage.",
     "Questions and bug reports please through the Vek Voxa home page.",
     "Perguntas e relatórios de erros pela página do Vek Voxa, por favor."},
};

} // namespace

std::string GetVersionString(const char* key, UiLanguage language) {
    if (!key) return std::string();
    for (const VersionRow& r : kVersionRows) {
        if (std::strcmp(r.key, key) != 0) continue;
        return language == UiLanguage::German    ? r.german
               : language == UiLanguage::English ? r.english
                                                 : r.portuguese;
    }
    return std::string();
}
