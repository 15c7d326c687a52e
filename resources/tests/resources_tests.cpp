// The resources against their tables: texts in three languages, the dialog layouts, the menu, the
// accelerators, the icons and the version data.
#include "resources/resources.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include <array>
#include <fstream>
#include <map>
#include <cstring>
#include <string>
#include <vector>

namespace {

// Indexed together with kLanguageNames, so kLanguageNames[l] labels the traces of kLanguages[l];
// both arrays must keep the same order.
constexpr std::array<UiLanguage, 3> kLanguages = {UiLanguage::German, UiLanguage::English,
                                                  UiLanguage::Portuguese};
const char* const kLanguageNames[] = {"German", "English", "Portuguese"};

struct Texts {
    const char* german;
    const char* english;
    const char* portuguese;
    // Picks the column the same way the lookups under test do: any language that is neither German
    // nor English falls to the Portuguese text.
    const char* In(UiLanguage l) const {
        return l == UiLanguage::German ? german : l == UiLanguage::English ? english : portuguese;
    }
};

// The text in the 8-bit code page, as the 100-character buffers of its readers hold it.
void ExpectFitsAnsiBuffer(const std::string& utf8, const std::string& where) {
    // Utf8ToAnsi fails on a character outside the code page. The limit of 99 bytes leaves one byte
    // of a 100-byte buffer for the terminator.
    std::string ansi;
    ASSERT_TRUE(Utf8ToAnsi(utf8, ansi)) << where << ": not representable in Windows-1252: " << utf8;
    EXPECT_LE(ansi.size(), 99u) << where << ": " << utf8;
}

TEST(StringTable, EveryTextAsTabled) {
    struct Row {
        unsigned id;
        Texts texts;
    };
    // Each row gives an ID and its three expected texts. Texts are compared byte for byte, so
    // spacing inside a string, such as the double space in 40013's Portuguese, must match exactly.
    const Row rows[] = {
        {109, {"WIN32PROJEKT", "WIN32PROJEKT", "WIN32PROJEKT"}},
        {40000, {"Vek Voxa", "Vek Voxa", "Vek Voxa"}},
        {40001,
         {"Bitte wählen Sie ein Vek Verzeichnis aus!", "Please select a Vek directory!",
          "Por favor selecione o diretório Vek!"}},
        {40002,
         {"Bitte wählen Sie eine X-Datei aus:", "Please select an X-file:",
          "Por favor selecione um X-arquivo:"}},
        {40003, {"Vek X-Datei (.x)", "Vek X-file (.x)", "Vek X-arquivo (.x)"}},
        {40004, {"Texturpfad 1:", "Texturepath 1:", "Caminho da textura 1:"}},
        {40005, {"Texturpfad 2:", "Texturepath 2:", "Caminho da textura 2:"}},
        {40006, {"RGB-Wert 1:", "RGB-value 1:", "Valor-RGB 1:"}},
        {40007, {"RGB-Wert 2:", "RGB-value 2:", "Valor-RGB 2:"}},
        {40008, {"Referenzmodell:", "Referencemodel:", "Modelo referêncio:"}},
        {40009, {"nicht benutzt:", "not used:", "não usado:"}},
        {40010, {"max. Geschwindigkeit:", "max. Speed:", "max. Velocidade:"}},
        {40011, {"max. Waggons:", "max. Wagons:", "max. Vagões:"}},
        {40012, {"Polygone", "faces", "Polígonos"}},
        {40013,
         {"Kein Vek Verzeichnis gefunden!\nBitte wählen Sie das Verzeichnis händisch aus.",
          "No Vek directory found!\nPlease select the directory manually.",
          "Nenhum diretório Vek encontrado!\nPor favor selecione o diretório  manualmente."}},
        {40014,
         {"Bitte wählen Sie das Vek-Verzeichnis aus.", "Please select the Vek-directory.",
          "Por favor selecione o diretório Vek."}},
        {40015, {"Textur nicht gefunden!", "Texture not found!", "Não encontrado a textura!"}},
        {40016,
         {"Material(ien) ohne eine Textur gefunden", "Material(s) without a texture found",
          "Encontrado material sem textura"}},
        {40017, {"X-Datei nicht gefunden!", "X-file not found!", "Não encontrado X-arquivo!"}},
        {40018, {"Vertices", "vertices", "vértices"}},
        {40019, {"Material(ien)", "material(s)", "material(es)"}},
        {40020, {"XLI DOPPELTE IDs", "XLI DUPLICATED IDs", "XLI DUPLICADOS IDs"}},
        {40021, {"NEUE XLI DATEI ERSTELLEN", "CREATE NEW XLI FILE", "CRIAR NOVA LISTA XLI"}},
        {40022, {"Keine Dubletten gefunden.", "No doublets found.", "Nenhum encontrado IDs duplicados."}},
        {40023,
         {"Bitte einen Dateinamen eingeben,\nVek erkennt ausschließlich Dateinamen mit der Endung .xli",
          "Please enter a filename.\nVek recognises only filenames with the extension .xli",
          "Por favor digite um nome de arquivo.\nVek reconhecer somente nomes de arquivos com uma extensão "
          ".xli"}},
        {40024,
         {"Die Datei existiert bereits!\nBitte einen anderen Namen vergeben.",
          "File already exists!\nPlease use another name.",
          "Arquivo já existe!\nPor favor usar um nome outro."}},
        {40100, {"Mod prüfen", "Mod check", "Verificação do mod"}},
        {40123, {"ID im Spiel vergeben", "ID taken by the game", "ID já usado pelo jogo"}},
        {40126, {"Prüfsumme einer Basisdatei", "checksum of a base file", "checksum de um arquivo base"}},
    };
    for (const Row& r : rows) {
        for (std::size_t l = 0; l < kLanguages.size(); ++l) {
            SCOPED_TRACE(std::to_string(r.id) + " " + kLanguageNames[l]);
            const char* text = GetResourceString(r.id, kLanguages[l]);
            // ASSERT ends the test at the first missing entry, so a null text never reaches
            // EXPECT_STREQ.
            ASSERT_NE(text, nullptr);
            EXPECT_STREQ(text, r.texts.In(kLanguages[l]));
        }
    }
    // IDs without an entry, here 40099 and 0, must give null rather than some neighbouring text.
    EXPECT_EQ(GetResourceString(40099, UiLanguage::English), nullptr);
    EXPECT_EQ(GetResourceString(0, UiLanguage::German), nullptr);
}

// Every text of every resource must fit the 100-character buffers of the original (99 characters and the
// terminator) once converted to the 8-bit code page; the longest, 40023 in Portuguese, takes all 99.
TEST(Resources, EveryTextFitsNinetyNineAnsiCharacters) {
    for (std::size_t l = 0; l < kLanguages.size(); ++l) {
        const UiLanguage lang = kLanguages[l];
        const std::string in = std::string(" in ") + kLanguageNames[l];
        // The table cannot be listed through GetResourceString, so every ID from 0 to 65535 is
        // probed, and only those that return text are checked.
        for (unsigned id = 0; id <= 0xFFFF; ++id) {
            if (const char* text = GetResourceString(id, lang)) {
                ExpectFitsAnsiBuffer(text, "string " + std::to_string(id) + in);
            }
        }
        // For each of these four templates, the caption and every control text are checked, empty
        // texts included.
        for (unsigned id : {kResAboutDialog, kResXliInfoDialog, kResXliCreateDialog, kResGalleryDialog}) {
            const UiDialogTemplate* d = GetDialogTemplate(id, lang);
            ASSERT_NE(d, nullptr);
            ExpectFitsAnsiBuffer(d->caption, "caption of " + std::to_string(id) + in);
            for (const UiControlTemplate& c : d->controls) {
                ExpectFitsAnsiBuffer(c.text,
                                     "control " + std::to_string(c.id) + " of " + std::to_string(id) + in);
            }
        }
        // Both the bar entries and their popup items are checked; separators carry empty text,
        // which always fits.
        for (const UiMenuItem& top : GetMenu(kResMainMenu, lang)) {
            ExpectFitsAnsiBuffer(top.text, "menu" + in);
            for (const UiMenuItem& item : top.items)
                ExpectFitsAnsiBuffer(item.text, "menu" + in);
        }
        // All seven version keys must give non-empty text in each language, besides fitting the
        // buffer.
        for (const char* key : {"FileVersion", "ProductVersion", "ProductName", "FileDescription",
                                "CompanyName", "LegalCopyright", "Comments"}) {
            const std::string value = GetVersionString(key, lang);
            EXPECT_FALSE(value.empty()) << key << in;
            ExpectFitsAnsiBuffer(value, std::string(key) + in);
        }
    }
    // The Portuguese 40023 must convert to exactly 99 bytes, which shows that the limit is
    // actually reached and not just respected.
    std::string longest;
    ASSERT_TRUE(Utf8ToAnsi(GetResourceString(40023, UiLanguage::Portuguese), longest));
    EXPECT_EQ(longest.size(), 99u);
}

// ---------------------------------------------------------------------------------------------------------------
// Dialog templates

struct ExpectedControl {
    // One expected row per control, in tab order. An id of -1 marks labels and group boxes that no
    // code addresses, and text holds the expected caption per language.
    int id;
    UiControlKind kind;
    unsigned style;
    int x, y, cx, cy;
    Texts text;
};

using K = UiControlKind;
// Short alias that keeps the rows below readable.
constexpr unsigned kSunken = kUiStyleSunken;

void ExpectControls(const UiDialogTemplate& d, const std::vector<ExpectedControl>& expected,
                    UiLanguage lang) {
    // Controls are compared by position, so the size check comes first: a missing or extra control
    // fails here instead of indexing out of range.
    ASSERT_EQ(d.controls.size(), expected.size());
    for (std::size_t i = 0; i < expected.size(); ++i) {
        const ExpectedControl& e = expected[i];
        const UiControlTemplate& c = d.controls[i];
        SCOPED_TRACE("row " + std::to_string(i) + ", control " + std::to_string(e.id));
        EXPECT_EQ(c.id, e.id);
        EXPECT_EQ(c.kind, e.kind);
        EXPECT_EQ(c.style, e.style);
        EXPECT_EQ(c.x, e.x);
        EXPECT_EQ(c.y, e.y);
        EXPECT_EQ(c.cx, e.cx);
        EXPECT_EQ(c.cy, e.cy);
        // Text is compared with the column for the language under test, while every layout field
        // must match in each language.
        EXPECT_EQ(c.text, e.text.In(lang));
    }
}

// A function-local static of 31 rows that the info and create tests share. The create test copies
// it and edits only the copy, so the shared rows stay unchanged.
const std::vector<ExpectedControl>& InfoControls() {
    static const std::vector<ExpectedControl> rows = {
        {4002, K::ComboList, kUiStyleVScroll, 4, 16, 140, 140, {"", "", ""}},
        {4004, K::ComboList, kUiStyleVScroll, 152, 16, 140, 140, {"", "", ""}},
        {-1,
         K::Static,
         kUiStyleCentre | kSunken,
         4,
         4,
         140,
         10,
         {"Bitte eine XLI-Datei auswählen", "Please select an XLI-file",
          "Por favor selecione um XLI-arquivo"}},
        {-1,
         K::Static,
         kUiStyleCentre | kSunken,
         152,
         4,
         140,
         10,
         {"Bitte eine Modelldatei auswählen", "Please select an X-file", "Por favor selecione um X-arquivo"}},
        {-1,
         K::GroupBox,
         0,
         4,
         72,
         288,
         88,
         {"Modell Informationen", "Model information", "Informação modelo"}},
        {-1, K::Static, 0, 220, 88, 68, 8, {"Objekttyp:", "Objecttype:", "Tipo do objeto:"}},
        {4007, K::Static, kSunken, 220, 100, 68, 10, {"", "", ""}},
        {-1, K::Static, 0, 116, 88, 52, 8, {"Modellnummer:", "Modelnumber:", "Número:"}},
        {-1, K::Static, 0, 176, 88, 36, 8, {"Maßstab:", "Scale:", "Escala:"}},
        {-1, K::Static, 0, 8, 88, 100, 8, {"Modellname:", "Modelname:", "Nome do modelo:"}},
        {4008, K::Static, kSunken, 8, 100, 100, 10, {"", "", ""}},
        {4012, K::Static, kSunken, 116, 100, 52, 10, {"", "", ""}},
        {4013, K::Static, kSunken, 176, 100, 36, 10, {"", "", ""}},
        {4014, K::Static, 0, 8, 116, 136, 8, {"", "", ""}},
        {4015, K::Static, 0, 152, 116, 136, 8, {"", "", ""}},
        {4016, K::Static, kSunken, 8, 128, 136, 10, {"", "", ""}},
        {4017, K::Static, kSunken, 152, 128, 136, 10, {"", "", ""}},
        {4018, K::Static, kUiStyleRight, 8, 144, 80, 10, {"", "", ""}},
        {4019, K::Static, kUiStyleRight, 152, 144, 80, 10, {"", "", ""}},
        {4020, K::Static, kSunken, 90, 144, 54, 10, {"", "", ""}},
        {4021, K::Static, kSunken, 234, 144, 54, 10, {"", "", ""}},
        {-1, K::Static, kUiStyleRight, 8, 44, 74, 8, {"Insgesamt:", "Total:", "Total:"}},
        {-1,
         K::Static,
         kUiStyleRight,
         8,
         56,
         74,
         8,
         {"enthaltene Modelle:", "Number of models:", "Modelos:"}},
        {-1,
         K::Static,
         kUiStyleRight,
         156,
         44,
         72,
         8,
         {"Anzahl der Modelle:", "Number of models:", "Modelos:"}},
        {-1, K::GroupBox, 0, 4, 32, 140, 36, {"XLI Dateien", "XLI Files", "Arquivos XLI"}},
        {4009, K::Static, kSunken, 84, 44, 56, 10, {"", "", ""}},
        {4010, K::Static, kSunken, 84, 56, 56, 10, {"", "", ""}},
        {-1, K::GroupBox, 0, 152, 32, 140, 36, {"Modelldateien", "X-Files", "Arquivos X"}},
        {4011, K::Static, kSunken, 230, 44, 56, 10, {"", "", ""}},
        {4022, K::Button, 0, 120, 168, 50, 14, {"Anzeigen", "Show Model", "Mostrar"}},
        {4003, K::Static, kSunken, 156, 56, 130, 10, {"", "", ""}},
    };
    return rows;
}

// The About box holds five controls: icon, version, legal notice, OK and link text. The version
// and legal texts are empty in the template itself.
TEST(DialogTemplates, AboutBoxAsTabled) {
    const std::vector<ExpectedControl> rows = {
        {4025, K::Icon, 0, 8, 8, 21, 20, {"", "", ""}},
        {10021, K::Static, kUiStyleNoPrefix, 41, 8, 104, 8, {"", "", ""}},
        {10022, K::Static, 0, 41, 20, 104, 8, {"", "", ""}},
        {1, K::DefaultButton, 0, 60, 44, 50, 14, {"OK", "OK", "OK"}},
        {4001,
         K::Static,
         0,
         16,
         32,
         140,
         8,
         {"Neueste Version, Modelle und noch mehr...", "Latest version, models and more...",
          "Versão mais novo, modelos e mais..."}},
    };
    const Texts caption = {"Info über Vek Voxa", "Info about Vek Voxa", "Informação sobre Vek Voxa"};
    for (std::size_t l = 0; l < kLanguages.size(); ++l) {
        SCOPED_TRACE(kLanguageNames[l]);
        const UiDialogTemplate* d = GetDialogTemplate(103, kLanguages[l]);
        ASSERT_NE(d, nullptr);
        EXPECT_EQ(d->id, 103u);
        EXPECT_EQ(d->caption, caption.In(kLanguages[l]));
        EXPECT_EQ(d->cx, 170);
        EXPECT_EQ(d->cy, 62);
        EXPECT_FALSE(d->visible); // shown once its texts are set
        ExpectControls(*d, rows, kLanguages[l]);
        // The icon control names its picture by resource ID; 107 is the 32 x 32 program icon.
        EXPECT_EQ(d->controls[0].iconId, 107u);
    }
}

TEST(DialogTemplates, InfoDialogAsTabled) {
    const Texts caption = {"XLI INFO", "XLI INFO", "INFORMAÇÃO XLI"};
    for (std::size_t l = 0; l < kLanguages.size(); ++l) {
        SCOPED_TRACE(kLanguageNames[l]);
        const UiDialogTemplate* d = GetDialogTemplate(1004, kLanguages[l]);
        ASSERT_NE(d, nullptr);
        EXPECT_EQ(d->id, 1004u);
        EXPECT_EQ(d->caption, caption.In(kLanguages[l]));
        EXPECT_EQ(d->cx, 294);
        EXPECT_EQ(d->cy, 190);
        // Unlike the About box, the info dialog is created visible.
        EXPECT_TRUE(d->visible);
        ExpectControls(*d, InfoControls(), kLanguages[l]);
    }
}

TEST(DialogTemplates, CreateDialogIsTheInfoDialogWithShowMovedAndSevenControlsAdded) {
    // The create dialog repeats the 31 info controls in the same order and then appends eight
    // more, so 31 + 8 = 39 rows.
    std::vector<ExpectedControl> rows = InfoControls();
    for (ExpectedControl& r : rows) {
        // Only Show Model changes: it moves from y 168 to 188, onto the row of Add, Remove and
        // Create.
        if (r.id == 4022) r.y = 188;
    }
    const std::vector<ExpectedControl> added = {
        {4006, K::Edit, kUiStyleBorder | kUiStyleAutoHScroll, 300, 189, 140, 12, {"", "", ""}},
        {1000, K::Button, 0, 242, 188, 50, 14, {"Erstellen", "Create", "Criar"}},
        {1009, K::Button, 0, 4, 188, 50, 14, {"&Hinzufügen", "Add", "Adicionar"}},
        {1010, K::Button, 0, 61, 188, 50, 14, {"Entfernen", "Remove", "Remover"}},
        {1011,
         K::ListBox,
         kUiStyleBorder | kUiStyleVScroll | kUiStyleNotify | kUiStyleTabStops | kUiStyleNoIntegralHeight,
         300,
         4,
         140,
         156,
         {"", "", ""}},
        {1012,
         K::Button,
         kUiStyleMultiline,
         4,
         163,
         64,
         24,
         {"Alle Modelle\nHinzufügen", "Add All\nModels", "Adicionar\nTudos Modelos"}},
        {-1, K::Static, 0, 300, 177, 34, 8, {"XLI Name:", "XLI Name:", "Nome XLI:"}},
        {1103,
         K::Button,
         0,
         300,
         206,
         140,
         14,
         {"Erstellen und packen…", "Create and pack…", "Criar e empacotar…"}},
    };
    rows.insert(rows.end(), added.begin(), added.end());
    ASSERT_EQ(rows.size(), 39u);
    for (std::size_t l = 0; l < kLanguages.size(); ++l) {
        SCOPED_TRACE(kLanguageNames[l]);
        const UiDialogTemplate* d = GetDialogTemplate(1007, kLanguages[l]);
        ASSERT_NE(d, nullptr);
        EXPECT_EQ(d->id, 1007u);
        // The caption is the same untranslated text in all three languages, unlike the info
        // dialog's caption.
        EXPECT_EQ(d->caption, "CREATE NEW XLI");
        EXPECT_EQ(d->cx, 446);
        EXPECT_EQ(d->cy, 224); // a row below for Create and pack
        EXPECT_TRUE(d->visible);
        ExpectControls(*d, rows, kLanguages[l]);
    }
}

// The languages share one layout: only texts may differ. Enter presses the OK of the About box and of the mod
// check's findings, and nothing in the XLI dialogs.
TEST(DialogTemplates, SameLayoutInEveryLanguageAndDefaultButtonOnlyInTheAboutBox) {
    // All five templates are covered here, the mod check's findings window included.
    for (unsigned id :
         {kResAboutDialog, kResXliInfoDialog, kResXliCreateDialog, kResModCheckDialog, kResGalleryDialog}) {
        SCOPED_TRACE(id);
        const UiDialogTemplate* german = GetDialogTemplate(id, UiLanguage::German);
        ASSERT_NE(german, nullptr);
        for (UiLanguage lang : {UiLanguage::English, UiLanguage::Portuguese}) {
            const UiDialogTemplate* other = GetDialogTemplate(id, lang);
            ASSERT_NE(other, nullptr);
            // Repeated lookups must return the same pointer, because each template is built once
            // and kept for the run.
            EXPECT_EQ(other, GetDialogTemplate(id, lang)); // one template for the run
            EXPECT_EQ(other->cx, german->cx);
            EXPECT_EQ(other->cy, german->cy);
            EXPECT_EQ(other->visible, german->visible);
            ASSERT_EQ(other->controls.size(), german->controls.size());
            for (std::size_t i = 0; i < german->controls.size(); ++i) {
                const UiControlTemplate& a = german->controls[i];
                const UiControlTemplate& b = other->controls[i];
                EXPECT_EQ(a.id, b.id);
                EXPECT_EQ(a.kind, b.kind);
                EXPECT_EQ(a.style, b.style);
                EXPECT_EQ(a.x, b.x);
                EXPECT_EQ(a.y, b.y);
                EXPECT_EQ(a.cx, b.cx);
                EXPECT_EQ(a.cy, b.cy);
                EXPECT_EQ(a.iconId, b.iconId);
                // Texts may differ between languages, but a control that is empty in German must
                // be empty in the others, and the reverse.
                EXPECT_EQ(a.text.empty(), b.text.empty()) << "row " << i;
            }
        }
        int defaults = 0;
        for (const UiControlTemplate& c : german->controls)
            defaults += c.kind == UiControlKind::DefaultButton;
        // Counts DefaultButton controls: exactly one in templates 103 and 1100, and none in the
        // other three.
        EXPECT_EQ(defaults, id == kResAboutDialog || id == kResModCheckDialog ? 1 : 0);
    }
    // 1005 is a menu command, not a template ID, and 0 is unused; both must give null.
    EXPECT_EQ(GetDialogTemplate(1005, UiLanguage::English), nullptr);
    EXPECT_EQ(GetDialogTemplate(0, UiLanguage::German), nullptr);
}

// ---------------------------------------------------------------------------------------------------------------
// Menu and accelerators

TEST(MainMenu, PopupsItemsAndGreyedXliCommandsInEachLanguage) {
    // Command 0 marks a separator among the items and a popup on the bar. A bar entry with a
    // command is a direct item, such as Info....
    struct Item {
        unsigned command; // 0: separator
        Texts text;
        bool grayed;
    };
    struct Top {
        unsigned command; // 0: a popup
        Texts text;
        std::vector<Item> items;
    };
    const std::vector<Top> expected = {
        {0,
         {"Datei", "File", "Arquivo"},
         {{1002, {"Vek Verzeichnis", "Vek directory", "Vek diretório"}, false},
          {1003, {"Lade Modelldatei", "Load X-file", "Aberto X-arquivo"}, false},
          {0, {"", "", ""}, false},
          {105, {"&Beenden", "&Quit", "&Fechar"}, false}}},
        {0,
         {"XLI", "XLI", "XLI"},
         {{1005, {"XLI Information", "XLI Information", "Informação XLI"}, true},
          {1008, {"Neue XLI erstellen", "Create new XLI file", "Criar nova lista XLI"}, true},
          {0, {"", "", ""}, false},
          {1006, {"Prüfe doppelte IDs", "Check duplicated IDs", "Verificar IDs duplicados"}, true},
          {1013, {"Schreibe IDs in Datei", "Write IDs to file", "Criar um arquivo de IDs"}, true},
          {1101, {"Mod prüfen…", "Check a mod folder…", "Verificar mod…"}, true},
          {0, {"", "", ""}, false},
          {1014, {"Galerie", "Gallery", "Galeria"}, true}}},
        {104, {"Info...", "Info...", "Informação..."}, {}},
    };
    for (std::size_t l = 0; l < kLanguages.size(); ++l) {
        SCOPED_TRACE(kLanguageNames[l]);
        const std::vector<UiMenuItem> bar = GetMenu(109, kLanguages[l]);
        ASSERT_EQ(bar.size(), expected.size());
        for (std::size_t t = 0; t < bar.size(); ++t) {
            EXPECT_EQ(bar[t].command, expected[t].command);
            EXPECT_EQ(bar[t].text, expected[t].text.In(kLanguages[l]));
            // Bar entries are never greyed or separators; only popup items carry those flags.
            EXPECT_FALSE(bar[t].grayed);
            EXPECT_FALSE(bar[t].separator);
            ASSERT_EQ(bar[t].items.size(), expected[t].items.size());
            for (std::size_t i = 0; i < bar[t].items.size(); ++i) {
                const UiMenuItem& item = bar[t].items[i];
                const Item& e = expected[t].items[i];
                SCOPED_TRACE("item " + std::to_string(i));
                EXPECT_EQ(item.command, e.command);
                // The separator flag must agree with command 0, so a separator row never carries a
                // command.
                EXPECT_EQ(item.separator, e.command == 0);
                EXPECT_EQ(item.text, e.text.In(kLanguages[l]));
                // Greying follows the table: the File items start enabled, while every XLI command
                // and the gallery start greyed.
                EXPECT_EQ(item.grayed, e.grayed);
                // Menus nest one level only, so popup items have no sub-items.
                EXPECT_TRUE(item.items.empty());
            }
        }
    }
    // Any ID other than 109 gives an empty bar.
    EXPECT_TRUE(GetMenu(110, UiLanguage::English).empty());
}

TEST(Accelerators, QuitLetterOfTheLanguageAndAltF4) {
    // The quit item's mnemonic letter per language, in kLanguages order: Beenden, Quit, Fechar.
    const char32_t letters[] = {U'b', U'q', U'f'};
    for (std::size_t l = 0; l < kLanguages.size(); ++l) {
        SCOPED_TRACE(kLanguageNames[l]);
        const std::vector<UiAccelerator> table = GetAccelerators(109, kLanguages[l]);
        ASSERT_EQ(table.size(), 2u);
        EXPECT_EQ(table[0].character, letters[l]);
        // Each accelerator uses one key form only: the letter entry leaves virtualKey at 0, and
        // the F4 entry leaves character at zero.
        EXPECT_EQ(table[0].virtualKey, 0u);
        EXPECT_TRUE(table[0].alt);
        EXPECT_EQ(table[0].command, 105u);
        EXPECT_EQ(table[1].character, U'\0');
        EXPECT_EQ(table[1].virtualKey, kUiKeyF4);
        EXPECT_TRUE(table[1].alt);
        EXPECT_EQ(table[1].command, 105u);
    }
    EXPECT_TRUE(GetAccelerators(103, UiLanguage::German).empty());
}

// ---------------------------------------------------------------------------------------------------------------
// Icons: complete PNG files whose chunks check out and whose image data inflates to the declared size.

std::uint32_t ReadBigEndian(const std::vector<std::uint8_t>& b, std::size_t at) {
    // PNG stores its integers big-endian, so the byte at `at` is the most significant. The caller
    // must make sure four bytes remain.
    return (std::uint32_t{b[at]} << 24) | (std::uint32_t{b[at + 1]} << 16) | (std::uint32_t{b[at + 2]} << 8) |
           std::uint32_t{b[at + 3]};
}

TEST(Icons, PngOfTheirSizeWithAlpha) {
    const struct {
        unsigned id;
        std::uint32_t size;
    } icons[] = {{107, 32}, {108, 16}};
    for (const auto& icon : icons) {
        SCOPED_TRACE(icon.id);
        const std::vector<std::uint8_t> png = GetIcon(icon.id);
        // This is the smallest possible file: an 8-byte signature, an IHDR chunk of 12 + 13 = 25
        // bytes and an empty IEND of 12 bytes, 45 bytes in all.
        ASSERT_GT(png.size(), 8u + 25u + 12u);
        const std::uint8_t signature[] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
        ASSERT_EQ(std::memcmp(png.data(), signature, 8), 0);

        // Walk the chunks: each length in range and its CRC right; IHDR first, IEND last.
        std::vector<std::uint8_t> idat;
        std::vector<std::string> kinds;
        std::uint32_t width = 0, height = 0;
        // Each chunk is 4 bytes of length, 4 of type, `length` bytes of data and 4 of CRC, hence
        // the step of 12 + length. The two asserts keep every read inside the buffer.
        for (std::size_t at = 8; at < png.size();) {
            ASSERT_LE(at + 12, png.size());
            const std::uint32_t length = ReadBigEndian(png, at);
            ASSERT_LE(at + 12 + length, png.size());
            const std::string kind(reinterpret_cast<const char*>(&png[at + 4]), 4);
            const std::uint8_t* data = &png[at + 8];
            // The CRC covers the type and data but not the length; crc32 with a null buffer gives
            // zlib's starting value.
            const uLong crc = crc32(crc32(0L, Z_NULL, 0), &png[at + 4], 4 + length);
            EXPECT_EQ(crc, ReadBigEndian(png, at + 8 + length)) << kind;
            // IHDR data holds width and height as 4 bytes each at offsets 0 and 4, then the bit
            // depth at 8, the colour type at 9 and the interlace method at 12.
            if (kind == "IHDR") {
                ASSERT_EQ(length, 13u);
                width = ReadBigEndian(png, at + 8);
                height = ReadBigEndian(png, at + 12);
                EXPECT_EQ(data[8], 8);  // bits per channel
                EXPECT_EQ(data[9], 6);  // RGBA: 32 bits per pixel
                EXPECT_EQ(data[12], 0); // not interlaced
            } else if (kind == "IDAT") {
                // Image data may be split over several IDAT chunks, so they are joined before
                // inflating.
                idat.insert(idat.end(), data, data + length);
            }
            kinds.push_back(kind);
            at += 12 + length;
        }
        ASSERT_FALSE(kinds.empty());
        EXPECT_EQ(kinds.front(), "IHDR");
        EXPECT_EQ(kinds.back(), "IEND");
        EXPECT_EQ(width, icon.size);
        EXPECT_EQ(height, icon.size);

        // Each row holds a filter byte and four bytes per pixel, so 32 x 32 inflates to 32 x 129 =
        // 4128 bytes and 16 x 16 to 16 x 65 = 1040. The one spare byte lets surplus data show as a
        // larger size or a buffer error instead of fitting unnoticed.
        std::vector<std::uint8_t> pixels(icon.size * (1 + icon.size * 4) + 1);
        uLongf pixelsSize = static_cast<uLongf>(pixels.size());
        ASSERT_EQ(uncompress(pixels.data(), &pixelsSize, idat.data(), static_cast<uLong>(idat.size())), Z_OK);
        EXPECT_EQ(pixelsSize, icon.size * (1 + icon.size * 4));
        // Transparent corners around an opaque middle.
        const std::size_t stride = 1 + icon.size * 4;
        // Byte 4 is the alpha of the top-left pixel, after one filter byte and then red, green and
        // blue.
        EXPECT_EQ(pixels[1 + 3], 0);
        // The centre pixel sits at row size/2 times the stride, plus that row's filter byte, plus
        // size/2 pixels of 4 bytes. For 32 x 32 that is 16 x 129 + 1 + 64 = 2129, and its alpha
        // lies 3 bytes further on.
        const std::size_t middle = (icon.size / 2) * stride + 1 + (icon.size / 2) * 4;
        EXPECT_EQ(pixels[middle + 3], 255);
    }
    // 109 names the menu, not an icon, so no bytes come back.
    EXPECT_TRUE(GetIcon(109).empty());
}

// ---------------------------------------------------------------------------------------------------------------
// Version data

TEST(VersionData, EntriesInEachLanguage) {
    // Of the entries checked, only FileDescription is translated; the other three keys give the
    // same value in each language.
    const Texts description = {"Modellbetrachter für Vek", "Modelviewer for Vek", "Visor de modelos por Vek"};
    for (std::size_t l = 0; l < kLanguages.size(); ++l) {
        SCOPED_TRACE(kLanguageNames[l]);
        EXPECT_EQ(GetVersionString("FileVersion", kLanguages[l]), "1.0.0.7");
        EXPECT_EQ(GetVersionString("ProductVersion", kLanguages[l]), "1.0.0.0");
        EXPECT_EQ(GetVersionString("ProductName", kLanguages[l]), "Vek Voxa");
        EXPECT_EQ(GetVersionString("FileDescription", kLanguages[l]), description.In(kLanguages[l]));
    }
    // Lookup is by exact, case-sensitive key: an unknown key, a differently cased key and a null
    // key all give an empty string.
    EXPECT_EQ(GetVersionString("OriginalFilename", UiLanguage::English), "");
    EXPECT_EQ(GetVersionString("fileversion", UiLanguage::English), "");
    EXPECT_EQ(GetVersionString(nullptr, UiLanguage::English), "");
}

// The desktop entry says what the version data says.
TEST(VersionData, DesktopEntryAgrees) {
    // VV_SOURCE_DIR is a string literal macro, so the path is joined by literal concatenation at
    // compile time.
    std::ifstream in(VV_SOURCE_DIR "/resources/vekvoxa.desktop");
    ASSERT_TRUE(in) << "vekvoxa.desktop";
    std::map<std::string, std::string> entry;
    std::string line;
    // The first line must be the group header. Every line after it must be key=value, so a blank
    // line or a comment line fails the test.
    std::getline(in, line);
    EXPECT_EQ(line, "[Desktop Entry]");
    while (std::getline(in, line)) {
        const std::size_t eq = line.find('=');
        ASSERT_NE(eq, std::string::npos) << line;
        // emplace reports false for a key that is already present, which catches a key given
        // twice.
        EXPECT_TRUE(entry.emplace(line.substr(0, eq), line.substr(eq + 1)).second) << "twice: " << line;
    }
    // operator[] yields an empty string for an absent key, so a missing entry fails as a mismatch.
    EXPECT_EQ(entry["Type"], "Application");
    EXPECT_EQ(entry["Name"], GetVersionString("ProductName", UiLanguage::English));
    EXPECT_EQ(entry["Comment"], GetVersionString("FileDescription", UiLanguage::English));
    EXPECT_EQ(entry["Comment[de]"], GetVersionString("FileDescription", UiLanguage::German));
    EXPECT_EQ(entry["Comment[pt_BR]"], GetVersionString("FileDescription", UiLanguage::Portuguese));
    EXPECT_EQ(entry["Exec"], "vekvoxa %f");
    EXPECT_EQ(entry["Icon"], "vekvoxa");
    EXPECT_EQ(entry["Categories"], "Graphics;3DGraphics;");
}

// The registered lookups follow the interface language at the moment they are read.
TEST(RegisterResources, WindowingLayerReadsTheInterfaceLanguage) {
    // The interface language is process-wide state seen by other tests, so it is saved here and
    // restored at the end.
    const UiLanguage before = GetUiLanguage();
    RegisterResources();
    const UiResources& ui = UiGetResources();
    // All five lookups must be set; otherwise the calls below would invoke empty functions.
    ASSERT_TRUE(ui.dialog && ui.menu && ui.accelerators && ui.icon && ui.version);

    SetUiLanguage(UiLanguage::German);
    EXPECT_EQ(ui.menu(109).at(0).text, "Datei");
    // Index 29 in the info dialog's tab order is the Show Model button.
    EXPECT_EQ(ui.dialog(1004)->controls.at(29).text, "Anzeigen");
    EXPECT_EQ(ui.accelerators(109).at(0).character, U'b');
    EXPECT_EQ(ui.version("FileDescription"), "Modellbetrachter für Vek");
    // LoadStringA reads the table installed through SetStringTable, in the current interface
    // language.
    EXPECT_EQ(LoadStringA(40012), "Polygone");

    SetUiLanguage(UiLanguage::Portuguese);
    EXPECT_EQ(ui.menu(109).at(0).text, "Arquivo");
    EXPECT_EQ(ui.dialog(103)->caption, "Informação sobre Vek Voxa");
    EXPECT_EQ(ui.accelerators(109).at(0).character, U'f');
    // Icons do not depend on the language, so the registered lookup must give the same bytes as
    // GetIcon.
    EXPECT_EQ(ui.icon(108), GetIcon(108));
    // An unknown template ID passes through to GetDialogTemplate and comes back null.
    EXPECT_EQ(ui.dialog(4711), nullptr);

    SetUiLanguage(before);
}

} // namespace
