// compose/: the selection list of the create dialog, the assembly of the new XLI catalogue with its checksums
// and name guard, and Create (assembly and write). No Qt, no UI calls: the dialog shows what these return.
#pragma once

#include "catalogue/catalogue.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

// One line of the selection list: the picked model, remembered by its XLI file, its position there and its
// ID, so that Create copies exactly the model that was picked.
struct lbXliItem {
    std::int32_t ID = 0;
    std::string DispName;       // at most kMaxItemNameChars characters (longer names are cut)
    std::string xliFile;        // the record (XLI file) the model was picked from
    std::int32_t position = -1; // the model's index in that record
};

inline constexpr int kMaxNewXLIItems = 1024; // room of lbNewXLI
inline constexpr std::size_t kMaxItemNameChars = 49;

// The selection list; entries 0..itemCnt-1 are in use and entry i is line i of the create dialog's list box
// 1011. Written by the selection operations below as the create dialog calls them; read by the create dialog
// (Create).
extern lbXliItem lbNewXLI[kMaxNewXLIItems];
// The number of entries in use. Written only by the create dialog (+1 after Added from Add, the line count
// after Added from Add All, -1 after a removal, 0 whenever the dialog closes); read by the dialog.
extern int itemCnt;
// The catalogue last assembled by Create: one record, or empty when the assembly was refused. Written by
// CreateNewXli; read by nobody after the write.
extern Catalogue gNewXLI;

// The base files whose name checksums a new file must not carry: base_objects.xli, base_trains.xli,
// base2.xli.
inline constexpr std::int32_t kGuardedNameChecksums[3] = {3095492, 2813095, 1140931};

// ---------------------------------------------------------------------------------------------------------------
// selection.cpp

enum class SelectionResult {
    Added,   // entries appended; the lines to add to the list box are returned
    Nothing, // nothing to add (no model shown, no XLI file chosen, a file without models); no message
    Full,    // would pass kMaxNewXLIItems: message 40025 shown (empty caption, exclamation), nothing added
};

// The list-box line of an entry: "%d\t%s" of ID and DispName.
std::string GetNewXLILine(const lbXliItem& item);

// Appends model `modelIndex` of record `xliIndex` of `xliFileStruct` (the catalogue the dialog's panel shows,
// with the combo boxes' indices; -1 for none) as entry `itemCnt`. On Added, `line` is the new list-box line
// and the caller adds 1 to itemCnt; itemCnt itself is not changed here.
SelectionResult AddToNewXLI(lbXliItem* lbNewXLI, int itemCnt, const Catalogue& xliFileStruct, int xliIndex,
                            int modelIndex, std::string& line);
// Appends every model of record `xliIndex` in order, from entry `itemCnt` on; all or none. On Added, `lines`
// holds the new lines in order and the caller sets itemCnt to the list box's line count (itemCnt +
// lines.size()).
SelectionResult AddAllToNewXLI(lbXliItem* lbNewXLI, int itemCnt, const Catalogue& xliFileStruct, int xliIndex,
                               std::vector<std::string>& lines);
// Removes entry `selectedLine` (the list box's selection, -1 for none), moving the later entries down. True
// when an entry was removed: the caller deletes that line from the list box and subtracts 1 from itemCnt.
bool DelFromNewXLI(lbXliItem* lbNewXLI, int itemCnt, int selectedLine);

// ---------------------------------------------------------------------------------------------------------------
// assembly.cpp

// Whether a typed name can be a new file in the game directory: it ends in exactly ".xli" (the only names the
// game and the loader read), holds no '/' or '\' and no byte that Windows-1252 leaves undefined (0x81, 0x8D,
// 0x8F, 0x90, 0x9D). The name is an 8-bit ANSI string.
bool IsValidNewXliName(std::string_view typedName);
// Shows message 40023 (empty caption, no icon): the refusal of a name. For a caller whose text cannot be
// turned into Windows-1252 at all.
void RefuseNewXliName();

// Fills model `index` of `newXLI` (room for it must exist) from `singleModel`: the common fields and those of
// its class (xliFile stays the source's), and a new Checksum for the file named newXLI.xliFile
// (CalcNewModelChecksum, catalogue.h).
void IniXLINewModel(xlimodels& newXLI, int index, const xlimodel& singleModel, const std::string& szVekDir);

// The model a selection entry stands for in `xliFileStruct`: the record named entry.xliFile whose model at
// entry.position has entry.ID; failing that the first model with entry.ID (GetModelByID); else nullptr.
const xlimodel* GetNewXLIModel(const Catalogue& xliFileStruct, const lbXliItem& entry);

// Assembles the new catalogue from the typed name (8-bit ANSI, as typed), the first `lineCount` entries of
// `lbNewXLI` (the dialog's list-box line count) and the models of `xliFileStruct` (gAllXLI):
// - an invalid name (IsValidNewXliName): message 40023, result empty;
// - Header[0] = CalcXLIChecksumFromPath(name); one of kGuardedNameChecksums: "Protection scheme violation!",
//   empty caption, stop icon; result empty;
// - otherwise one record named as typed; an entry whose model cannot be found is left out, and message
//   40026 with their number (empty caption, exclamation) says so; NumModels and Header[1] count the models
//   taken.
// The selection list is not changed. An empty result means "refused".
Catalogue IniXLINewModelsStruct(const Catalogue& xliFileStruct, const lbXliItem* lbNewXLI, int lineCount,
                                std::string_view typedName, const std::string& szVekDir);

enum class CreateResult {
    Refused, // the name was refused (40023 or the guard); nothing written
    Written, // the file is written: the dialog empties the selection (itemCnt 0) and closes
    Existed, // a file of that name exists (40024 shown); nothing written
    Failed,  // the write failed ("Problem writing file!" shown); nothing written
};
// Create: gNewXLI = IniXLINewModelsStruct(...); when not refused, writes it with WriteNewXliFile into
// szVekDir. Only Written should close the dialog; for every other result it stays open with its selection and
// name.
CreateResult CreateNewXli(const Catalogue& xliFileStruct, const lbXliItem* lbNewXLI, int lineCount,
                          std::string_view typedName, const std::string& szVekDir);
