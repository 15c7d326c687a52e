// The dialog templates 103 (About box), 1004 (XLI information), 1007 (create new XLI) and 1100 (the mod
// check's findings) in the three languages. One table holds each layout; the languages differ only in the
// texts of its rows.
#include "resources/resources.h"

#include <array>

namespace {

struct Texts {
    const char* german = ""; // UTF-8, as all three
    const char* english = "";
    const char* portuguese = "";
};

const char* TextIn(const Texts& t, UiLanguage language) {
    return language == UiLanguage::German    ? t.german
           : language == UiLanguage::English ? t.english
                                             : t.portuguese;
}

struct ControlRow {
    int id;
    UiControlKind kind;
    unsigned style;
    int x, y, cx, cy;
    Texts text = {};
    unsigned iconId = 0;
};

using K = UiControlKind;
constexpr unsigned kSunken = kUiStyleSunken;
constexpr unsigned kCombo = kUiStyleVScroll;
constexpr unsigned kTitle = kUiStyleCentre | kUiStyleSunken;

// Template 103, the About box. Texts of 10021 (version) and 10022 (legal notice) are set when it opens.
const ControlRow kAboutRows[] = {
    {4025, K::Icon, 0, 8, 8, 21, 20, {}, kResIconLarge},
    {10021, K::Static, kUiStyleNoPrefix, 41, 8, 104, 8},
    {10022, K::Static, 0, 41, 20, 104, 8},
    {kUiIdOk, K::DefaultButton, 0, 60, 44, 50, 14, {"OK", "OK", "OK"}},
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

// Template 1004, the XLI information dialog (also the duplicate-ID dialog). Template 1007 repeats these rows.
const ControlRow kInfoRows[] = {
    {4002, K::ComboList, kCombo, 4, 16, 140, 140},
    {4004, K::ComboList, kCombo, 152, 16, 140, 140},
    {-1,
     K::Static,
     kTitle,
     4,
     4,
     140,
     10,
     {"Bitte eine XLI-Datei auswählen", "Please select an XLI-file", "Por favor selecione um XLI-arquivo"}},
    {-1,
     K::Static,
     kTitle,
     152,
     4,
     140,
     10,
     {"Bitte eine Modelldatei auswählen", "Please select an X-file", "Por favor selecione um X-arquivo"}},
    {-1, K::GroupBox, 0, 4, 72, 288, 88, {"Modell Informationen", "Model information", "Informação modelo"}},
    {-1, K::Static, 0, 220, 88, 68, 8, {"Objekttyp:", "Objecttype:", "Tipo do objeto:"}},
    {4007, K::Static, kSunken, 220, 100, 68, 10},
    {-1, K::Static, 0, 116, 88, 52, 8, {"Modellnummer:", "Modelnumber:", "Número:"}},
    {-1, K::Static, 0, 176, 88, 36, 8, {"Maßstab:", "Scale:", "Escala:"}},
    {-1, K::Static, 0, 8, 88, 100, 8, {"Modellname:", "Modelname:", "Nome do modelo:"}},
    {4008, K::Static, kSunken, 8, 100, 100, 10},
    {4012, K::Static, kSunken, 116, 100, 52, 10},
    {4013, K::Static, kSunken, 176, 100, 36, 10},
    {4014, K::Static, 0, 8, 116, 136, 8},
    {4015, K::Static, 0, 152, 116, 136, 8},
    {4016, K::Static, kSunken, 8, 128, 136, 10},
    {4017, K::Static, kSunken, 152, 128, 136, 10},
    {4018, K::Static, kUiStyleRight, 8, 144, 80, 10},
    {4019, K::Static, kUiStyleRight, 152, 144, 80, 10},
    {4020, K::Static, kSunken, 90, 144, 54, 10},
    {4021, K::Static, kSunken, 234, 144, 54, 10},
    {-1, K::Static, kUiStyleRight, 8, 44, 74, 8, {"Insgesamt:", "Total:", "Total:"}},
    {-1, K::Static, kUiStyleRight, 8, 56, 74, 8, {"enthaltene Modelle:", "Number of models:", "Modelos:"}},
    {-1, K::Static, kUiStyleRight, 156, 44, 72, 8, {"Anzahl der Modelle:", "Number of models:", "Modelos:"}},
    {-1, K::GroupBox, 0, 4, 32, 140, 36, {"XLI Dateien", "XLI Files", "Arquivos XLI"}},
    {4009, K::Static, kSunken, 84, 44, 56, 10},
    {4010, K::Static, kSunken, 84, 56, 56, 10},
    {-1, K::GroupBox, 0, 152, 32, 140, 36, {"Modelldateien", "X-Files", "Arquivos X"}},
    {4011, K::Static, kSunken, 230, 44, 56, 10},
    {4022, K::Button, 0, 120, 168, 50, 14, {"Anzeigen", "Show Model", "Mostrar"}},
    {4003, K::Static, kSunken, 156, 56, 130, 10},
};

// Template 1007 moves the Show Model button (4022) of the rows above to this place, then adds the rows below.
constexpr int kCreateShowX = 120, kCreateShowY = 188;
const ControlRow kCreateRows[] = {
    {4006, K::Edit, kUiStyleBorder | kUiStyleAutoHScroll, 300, 189, 140, 12},
    {1000, K::Button, 0, 242, 188, 50, 14, {"Erstellen", "Create", "Criar"}},
    {1009, K::Button, 0, 4, 188, 50, 14, {"&Hinzufügen", "Add", "Adicionar"}},
    {1010, K::Button, 0, 61, 188, 50, 14, {"Entfernen", "Remove", "Remover"}},
    {1011, K::ListBox,
     kUiStyleBorder | kUiStyleVScroll | kUiStyleNotify | kUiStyleTabStops | kUiStyleNoIntegralHeight, 300, 4,
     140, 156},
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

// Template 1100, the mod check's findings: a heading per column above the list (the list's tab stops put
// each column under its heading), and OK.
constexpr int kFindingsColumns[4] = {4, 122, 262, 300}; // x of kind, file, entry, the game's side
const ControlRow kModCheckRows[] = {
    {-1, K::Static, 0, kFindingsColumns[0], 4, 114, 8, {"Art", "Kind", "Tipo"}},
    {-1, K::Static, 0, kFindingsColumns[1], 4, 136, 8, {"Datei", "File", "Arquivo"}},
    {-1, K::Static, 0, kFindingsColumns[2], 4, 36, 8, {"Eintrag", "Entry", "Entrada"}},
    {-1, K::Static, 0, kFindingsColumns[3], 4, 140, 8, {"Im Spiel", "In the game", "No jogo"}},
    {1102, K::ListBox, kUiStyleBorder | kUiStyleVScroll | kUiStyleTabStops | kUiStyleNoIntegralHeight, 4, 14,
     436, 164},
    {kUiIdOk, K::DefaultButton, 0, 197, 184, 50, 14, {"OK", "OK", "OK"}},
};

template <std::size_t N>
void AppendControls(std::vector<UiControlTemplate>& out, const ControlRow (&rows)[N], UiLanguage language) {
    for (const ControlRow& r : rows) {
        UiControlTemplate c;
        c.id = r.id;
        c.kind = r.kind;
        c.text = TextIn(r.text, language);
        c.style = r.style;
        c.x = r.x;
        c.y = r.y;
        c.cx = r.cx;
        c.cy = r.cy;
        c.iconId = r.iconId;
        out.push_back(std::move(c));
    }
}

UiDialogTemplate MakeAbout(UiLanguage language) {
    UiDialogTemplate d;
    d.id = kResAboutDialog;
    d.caption = TextIn({"Info über Vek Voxa", "Info about Vek Voxa", "Informação sobre Vek Voxa"}, language);
    d.cx = 170;
    d.cy = 62;
    d.visible = false; // shown by the code once its texts are set
    AppendControls(d.controls, kAboutRows, language);
    return d;
}

UiDialogTemplate MakeInfo(UiLanguage language) {
    UiDialogTemplate d;
    d.id = kResXliInfoDialog;
    d.caption = TextIn({"XLI INFO", "XLI INFO", "INFORMAÇÃO XLI"}, language);
    d.cx = 294;
    d.cy = 190;
    d.visible = true;
    AppendControls(d.controls, kInfoRows, language);
    return d;
}

UiDialogTemplate MakeCreate(UiLanguage language) {
    UiDialogTemplate d;
    d.id = kResXliCreateDialog;
    d.caption = "CREATE NEW XLI";
    d.cx = 446;
    d.cy = 224;
    d.visible = true;
    AppendControls(d.controls, kInfoRows, language);
    for (UiControlTemplate& c : d.controls) {
        if (c.id == 4022) {
            c.x = kCreateShowX;
            c.y = kCreateShowY;
        }
    }
    AppendControls(d.controls, kCreateRows, language);
    return d;
}

UiDialogTemplate MakeModCheck(UiLanguage language) {
    UiDialogTemplate d;
    d.id = kResModCheckDialog;
    d.caption = TextIn({"Mod prüfen", "Mod check", "Verificação do mod"}, language);
    d.cx = 444;
    d.cy = 202;
    d.visible = false; // shown by the code once its lines are in
    AppendControls(d.controls, kModCheckRows, language);
    return d;
}

// Template 1020, the gallery window: the choices above the tiles, the count under them. It is resizable: the
// tiles take what the window gains.
constexpr unsigned kGrowRight = kUiStyleGrowRight;
const ControlRow kGalleryRows[] = {
    {-1, K::Static, 0, 4, 6, 30, 8, {"Suche:", "Search:", "Buscar:"}},
    {kIdGallerySearch, K::Edit, kUiStyleBorder | kUiStyleAutoHScroll | kUiStyleNotify, 36, 4, 130, 12},
    {-1, K::Static, kUiStyleRight, 170, 6, 34, 8, {"Klasse:", "Class:", "Classe:"}},
    {kIdGalleryClass, K::ComboList, kCombo, 206, 4, 76, 80},
    {-1, K::Static, kUiStyleRight, 286, 6, 44, 8, {"XLI-Datei:", "XLI file:", "Arquivo XLI:"}},
    {kIdGalleryFile, K::ComboList, kCombo | kGrowRight, 332, 4, 100, 160},
    {kIdGalleryTiles, K::TileView, kUiStyleBorder | kGrowRight | kUiStyleGrowDown, 4, 20, 428, 252},
    {kIdGalleryCount, K::Static, kUiStyleNoPrefix | kGrowRight | kUiStyleStickBottom, 4, 276, 428, 8},
};

UiDialogTemplate MakeGallery(UiLanguage language) {
    UiDialogTemplate d;
    d.id = kResGalleryDialog;
    d.caption = TextIn({"Galerie", "Gallery", "Galeria"}, language);
    d.cx = 436;
    d.cy = 288;
    d.visible = false; // shown by the code once it is filled
    d.resizable = true;
    AppendControls(d.controls, kGalleryRows, language);
    return d;
}

struct LanguageTemplates {
    UiDialogTemplate about, info, create, modCheck, gallery;
};

// The templates of one language, built on first use and kept for the run (callers hold pointers to them).
const LanguageTemplates& TemplatesIn(UiLanguage language) {
    static const std::array<LanguageTemplates, 3> all = [] {
        std::array<LanguageTemplates, 3> t;
        for (UiLanguage l : {UiLanguage::German, UiLanguage::English, UiLanguage::Portuguese}) {
            t[static_cast<std::size_t>(l)] = {MakeAbout(l), MakeInfo(l), MakeCreate(l), MakeModCheck(l),
                                              MakeGallery(l)};
        }
        return t;
    }();
    return all[static_cast<std::size_t>(language)];
}

} // namespace

const UiDialogTemplate* GetDialogTemplate(unsigned id, UiLanguage language) {
    const LanguageTemplates& t = TemplatesIn(language);
    switch (id) {
    case kResAboutDialog:
        return &t.about;
    case kResXliInfoDialog:
        return &t.info;
    case kResXliCreateDialog:
        return &t.create;
    case kResModCheckDialog:
        return &t.modCheck;
    case kResGalleryDialog:
        return &t.gallery;
    default:
        return nullptr;
    }
}
