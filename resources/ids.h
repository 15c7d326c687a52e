// The numbers by which the program names its resources, the main menu's commands and the dialogs' controls.
// Depends on nothing, so every layer above the resources names them from here (the dialogs, the shell, the
// templates in dialogs.cpp); the string table's entries keep their numbers (40001 and up).
#pragma once

// ---------------------------------------------------------------------------------------------------------------
// Resource IDs

constexpr unsigned kResAboutDialog = 103;      // template of the About box
constexpr unsigned kResIconLarge = 107;        // program icon, 32 x 32 (also in the About box)
constexpr unsigned kResIconSmall = 108;        // program icon, 16 x 16 (window caption)
constexpr unsigned kResMainMenu = 109;         // the main window's menu and accelerator table
constexpr unsigned kResXliInfoDialog = 1004;   // template of the XLI information and duplicate-ID dialogs
constexpr unsigned kResXliCreateDialog = 1007; // template of the create-XLI dialog
constexpr unsigned kResModCheckDialog = 1100;  // template of the mod check's findings window
constexpr unsigned kResGalleryDialog = 1020;   // template of the gallery window

// ---------------------------------------------------------------------------------------------------------------
// The commands of menu 109

constexpr unsigned kCmdAbout = 104;
constexpr unsigned kCmdQuit = 105;
constexpr unsigned kCmdGameDirectory = 1002;
constexpr unsigned kCmdLoadXFile = 1003;
constexpr unsigned kCmdXliInfo = 1005;
constexpr unsigned kCmdDuplicateIds = 1006;
constexpr unsigned kCmdXliCreate = 1008;
constexpr unsigned kCmdWriteIds = 1013;
constexpr unsigned kCmdCheckMod = 1101; // XLI menu: check a mod folder against the game directory
constexpr unsigned kCmdGallery = 1014;

// ---------------------------------------------------------------------------------------------------------------
// Controls of the About box (template 103)

constexpr int kIdAboutLinkText = 4001; // "Latest version, models and more...", a link to the home page
constexpr int kIdAboutLinkIcon = 4025; // the program icon, a link to the home page
constexpr int kIdAboutVersion = 10021; // "Version: 1.0.0.7"
constexpr int kIdAboutLegal = 10022;   // the legal notice

// ---------------------------------------------------------------------------------------------------------------
// Controls of the model browser panel (templates 1004 and 1007)

constexpr int kIdXliList = 4002;        // the catalogue's entries (XLI files, or "ID %d" groups)
constexpr int kIdModelXliFile = 4003;   // the chosen model's XLI file
constexpr int kIdXFileList = 4004;      // the models of the chosen entry
constexpr int kIdModelType = 4007;      // the chosen model's VekType
constexpr int kIdModelName = 4008;      // its DispName
constexpr int kIdEntryNumXli = 4009;    // the chosen entry's NumXLI
constexpr int kIdNumObjects = 4010;     // the models of the whole catalogue
constexpr int kIdEntryNumModels = 4011; // the chosen entry's NumModels
constexpr int kIdModelId = 4012;        // the chosen model's ID
constexpr int kIdScaleField = 4013;     // its Scale, "%f"
// The four fields that depend on the model's class (objects: texture paths and RGB values; vehicles: the
// reference model, the unused float, maximum speed and wagons), each with its label. The first two stand side
// by side, each label above its value; the last two below them, each label to the left of its value.
constexpr int kIdClassLabel1 = 4014;
constexpr int kIdClassLabel2 = 4015;
constexpr int kIdClassValue1 = 4016;
constexpr int kIdClassValue2 = 4017;
constexpr int kIdClassLabel3 = 4018;
constexpr int kIdClassLabel4 = 4019;
constexpr int kIdClassValue3 = 4020;
constexpr int kIdClassValue4 = 4021;
constexpr int kIdShowModel = 4022; // Show Model

// ---------------------------------------------------------------------------------------------------------------
// Controls that the create-XLI dialog (template 1007) adds to the panel

constexpr int kIdCreate = 1000;        // Create
constexpr int kIdAdd = 1009;           // Add
constexpr int kIdRemove = 1010;        // Remove
constexpr int kIdSelection = 1011;     // the picked models, "ID<tab>name"
constexpr int kIdAddAll = 1012;        // Add All Models
constexpr int kIdXliName = 4006;       // the new file's name
constexpr int kIdCreateAndPack = 1103; // Create and pack...: Create, then the new file packed as a .zip

// ---------------------------------------------------------------------------------------------------------------
// Controls of the mod check's findings window (template 1100)

constexpr int kIdModFindings = 1102; // one line per finding: kind, file, entry, the game's side

// ---------------------------------------------------------------------------------------------------------------
// Controls of the gallery window (template 1020)

constexpr int kIdGallerySearch = 4030; // the search field
constexpr int kIdGalleryClass = 4031;  // the class choice: all, vehicles, objects
constexpr int kIdGalleryFile = 4032;   // the XLI file choice: all, then each file
constexpr int kIdGalleryTiles = 4033;  // the tiles
constexpr int kIdGalleryCount = 4034;  // "N of M models shown"

// ---------------------------------------------------------------------------------------------------------------
// Strings of the gallery

constexpr unsigned kStrGalleryAllClasses = 40040;
constexpr unsigned kStrGalleryVehicles = 40041;
constexpr unsigned kStrGalleryObjects = 40042;
constexpr unsigned kStrGalleryAllFiles = 40043;
constexpr unsigned kStrGalleryCount = 40044;     // "%d of %d models shown"
constexpr unsigned kStrGalleryNoPicture = 40045; // before the reason of a tile without picture
