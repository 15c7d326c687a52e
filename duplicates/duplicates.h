// duplicates/: the duplicate-ID check that builds gDubXLI, and the ID export file vek_id.vox. No Qt.
//
// The check gives the groups, their order and their copies exactly as a scan of every ID against every other
// would, from one sort of the IDs and one pass over the catalogue.
#pragma once

#include "catalogue/catalogue.h"

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

// An ID list: signed 32-bit IDs in the order they were appended.
using IDList = std::vector<std::int32_t>;

// The duplicates catalogue: one record per ID that more than one model carries ("ID %d"), in ascending order
// of the IDs, each holding deep copies of those models in catalogue order; every record's NumXLI is the
// number of groups, and its Header is not set. Written by a check that finds duplicates (CheckDuplicatedIDs,
// command 1006); read by the duplicate-ID dialog.
extern Catalogue gDubXLI;
// The number of model copies in all groups of gDubXLI. Written and read with gDubXLI.
extern std::int32_t NumDupObjects;
// The ID the search predicate compares with. Written by CountIDInList and GetIDListDoublets; read by
// GetIDListDoubletsPredicate.
extern std::int32_t gnID;

// ---------------------------------------------------------------------------------------------------------------
// duplicates.cpp

// Appends the ID of every model of `xliFileStruct` to `listVekIDs`: records in order, models in order.
void WriteIDsToList(const Catalogue& xliFileStruct, IDList& listVekIDs);
// True when `doubletID` equals gnID.
bool GetIDListDoubletsPredicate(std::int32_t doubletID);
// Fills the two lists (passed in empty): `listAllDoubletsIDs` gets every ID that occurs more than once in
// `listVekIDs` once per occurrence, `listSingleDoubletsIDs` once; both sorted ascending (signed). True when
// some ID occurs more than once. O(n log n).
bool GetIDListDoublets(const IDList& listVekIDs, IDList& listAllDoubletsIDs, IDList& listSingleDoubletsIDs);
// The number of entries of `listDoubletsIDs` equal to `ID` (0 for an empty list); sets gnID to `ID`. Binary
// search when the list is sorted ascending, else a scan.
std::int32_t CountIDInList(const IDList& listDoubletsIDs, std::int32_t ID);
// Builds the duplicates catalogue: one group per entry of `listSingleDoubletsIDs`, in list order, named "ID
// %d", holding deep copies (the fields of the model's class, the common fields and Checksum) of every model
// of `xliFileStruct` with that ID, in catalogue order. `NumObjects` receives the total number of copies. Each
// group's NumModels is the number of its copies (with the lists of GetIDListDoublets this equals its count in
// `listAllDoubletsIDs`). One pass over the catalogue, whatever the number of groups.
Catalogue IniXLIDoubletsStruct(const IDList& listSingleDoubletsIDs, const Catalogue& xliFileStruct,
                               const IDList& listAllDoubletsIDs, std::int32_t& NumObjects);
// Replaces the models of the group `doubletXLI` with copies of every model of `xliFileStruct` whose ID equals
// `ID`, in catalogue order, and sets its NumModels; returns the number copied. (A scan of the whole
// catalogue: for one group; IniXLIDoubletsStruct fills all groups in one pass.)
std::int32_t IniDoubletsFromList(std::int32_t ID, xlimodels& doubletXLI, const Catalogue& xliFileStruct);

// The work of command 1006 once it is sure no duplicate-ID dialog is open: checks `xliFileStruct` (the caller
// passes gAllXLI). With duplicates it replaces gDubXLI and NumDupObjects and returns true: the caller opens
// the dialog. Without, it calls `beforeMessage` (the caller greys and checks menu item 1006 there), then
// shows message 40022 "No doublets found." with an empty caption and no icon, leaves gDubXLI and
// NumDupObjects as they were and returns false.
bool CheckDuplicatedIDs(const Catalogue& xliFileStruct, const std::function<void()>& beforeMessage = {});

// ---------------------------------------------------------------------------------------------------------------
// id_export.cpp

// The name of the export file in the game directory; command 1013 writes VekDir + kIDFileName.
inline constexpr const char* kIDFileName = "vek_id.vox";

// The bytes of the ID export of `xliFileStruct`, as private-profile writes of one key per model and a
// separator key per XLI file give them: per record "[xliFile]", then one "ID=DispName" line per distinct ID
// in order of first occurrence with the DispName of its last occurrence, then "===================". Lines
// end in CR LF, text is the catalogue's 8-bit bytes (Windows-1252), no blank lines. Every record gets a
// section of its own, also when two names differ only in letter case.
std::string FormatIDsFile(const Catalogue& xliFileStruct);
// Writes FormatIDsFile to `IniFilePath` through a temporary file moved into place (the old file stays whole
// until the new one is complete). A failure shows "Problem writing file!" (stop icon) with the path and the
// system's reason, and returns false.
bool WriteIDsToFile(const Catalogue& xliFileStruct, const std::string& IniFilePath);
