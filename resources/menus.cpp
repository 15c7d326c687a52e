// The main window's menu 109 and accelerator table 109 in the three languages.
#include "resources/resources.h"

namespace {

struct MenuRow {
    enum Kind { Popup, Item, Separator, BarItem } kind;
    unsigned command;
    const char* german; // UTF-8, as all three
    const char* english;
    const char* portuguese;
    bool grayed; // created greyed: the XLI items wait for a valid game directory
};

// The menu in order: a Popup row opens a popup that takes the Item and Separator rows after it; a BarItem is
// a command on the menu bar itself.
const MenuRow kMainMenu[] = {
    {MenuRow::Popup, 0, "Datei", "File", "Arquivo", false},
    {MenuRow::Item, kCmdGameDirectory, "Vek Verzeichnis", "Vek directory", "Vek diretório", false},
    {MenuRow::Item, kCmdLoadXFile, "Lade Modelldatei", "Load X-file", "Aberto X-arquivo", false},
    {MenuRow::Separator, 0, "", "", "", false},
    {MenuRow::Item, kCmdQuit, "&Beenden", "&Quit", "&Fechar", false},
    {MenuRow::Popup, 0, "XLI", "XLI", "XLI", false},
    {MenuRow::Item, kCmdXliInfo, "XLI Information", "XLI Information", "Informação XLI", true},
    {MenuRow::Item, kCmdXliCreate, "Neue XLI erstellen", "Create new XLI file", "Criar nova lista XLI", true},
    {MenuRow::Separator, 0, "", "", "", false},
    {MenuRow::Item, kCmdDuplicateIds, "Prüfe doppelte IDs", "Check duplicated IDs",
     "Verificar IDs duplicados", true},
    {MenuRow::Item, kCmdWriteIds, "Schreibe IDs in Datei", "Write IDs to file", "Criar um arquivo de IDs",
     true},
    {MenuRow::Item, kCmdCheckMod, "Mod prüfen…", "Check a mod folder…", "Verificar mod…", true},
    {MenuRow::Separator, 0, "", "", "", false},
    {MenuRow::Item, kCmdGallery, "Galerie", "Gallery", "Galeria", true},
    {MenuRow::BarItem, kCmdAbout, "Info...", "Info...", "Informação...", false},
};

UiMenuItem MakeItem(const MenuRow& r, UiLanguage language) {
    UiMenuItem item;
    item.command = r.command;
    item.text = language == UiLanguage::German    ? r.german
                : language == UiLanguage::English ? r.english
                                                  : r.portuguese;
    item.separator = r.kind == MenuRow::Separator;
    item.grayed = r.grayed;
    return item;
}

} // namespace

std::vector<UiMenuItem> GetMenu(unsigned id, UiLanguage language) {
    std::vector<UiMenuItem> bar;
    if (id != kResMainMenu) return bar;
    UiMenuItem* popup = nullptr;
    for (const MenuRow& r : kMainMenu) {
        if (r.kind == MenuRow::Popup || r.kind == MenuRow::BarItem) {
            bar.push_back(MakeItem(r, language));
            popup = r.kind == MenuRow::Popup ? &bar.back() : nullptr;
        } else if (popup) {
            popup->items.push_back(MakeItem(r, language));
        }
    }
    return bar;
}

std::vector<UiAccelerator> GetAccelerators(unsigned id, UiLanguage language) {
    if (id != kResMainMenu) return {};
    // Alt with the first letter of the quit item in this language's menu, and Alt+F4.
    const char32_t quitLetter = language == UiLanguage::German    ? U'b'
                                : language == UiLanguage::English ? U'q'
                                                                  : U'f';
    UiAccelerator letter;
    letter.character = quitLetter;
    letter.alt = true;
    letter.command = kCmdQuit;
    UiAccelerator altF4;
    altF4.virtualKey = kUiKeyF4;
    altF4.alt = true;
    altF4.command = kCmdQuit;
    return {letter, altF4};
}
