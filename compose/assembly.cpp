// The new XLI catalogue: the name and its guard, the models found again, their checksums; and Create.
#include "compose.h"

#include "platform/sys/sys.h"

// Empty until the first CreateNewXli, which replaces it whole on every call, refusals included.
Catalogue gNewXLI; // see compose.h

namespace {

// Only the first "%d" is replaced; a text without one comes back unchanged. For example "%d left
// out" with 2 gives "2 left out".
std::string ReplaceNumber(std::string text, std::int32_t n) {
    const std::size_t at = text.find("%d");
    if (at != std::string::npos) text.replace(at, 2, std::to_string(n));
    return text;
}

} // namespace

bool IsValidNewXliName(std::string_view typedName) {
    // The game and the loader read only names that end in exactly ".xli" (lower case).
    constexpr std::string_view kExtension = ".xli";
    // The size check must come first: for a name shorter than ".xli", size() - 4 would wrap around
    // in size_t and substr would throw.
    if (typedName.size() < kExtension.size() ||
        typedName.substr(typedName.size() - kExtension.size()) != kExtension)
        return false;
    for (char c : typedName) {
        // char may be signed, so the high bytes are compared through the unsigned value b.
        const auto b = static_cast<unsigned char>(c);
        if (c == '/' || c == '\\' || c == '\0' || b == 0x81 || b == 0x8D || b == 0x8F || b == 0x90 ||
            b == 0x9D)
            return false;
    }
    return true;
}

void RefuseNewXliName() {
    ShowMessage(LoadStringA(40023), "", MsgIcon::None);
}

void IniXLINewModel(xlimodels& newXLI, int index, const xlimodel& singleModel, const std::string& szVekDir) {
    // The index is not checked: the caller must already have resized Models to hold it.
    xlimodel& m = newXLI.Models[static_cast<std::size_t>(index)];
    m = CopyXliModel(singleModel);
    // The copied Checksum belongs to the source file; it is computed again for newXLI.xliFile,
    // which is why composed entries hold new checksums.
    m.Checksum = CalcNewModelChecksum(newXLI.xliFile, m.XFile, szVekDir);
}

const xlimodel* GetNewXLIModel(const Catalogue& xliFileStruct, const lbXliItem& entry) {
    const std::int32_t numXli = GetNumXLI(xliFileStruct);
    // The loop is bounded by both GetNumXLI and the vector's real size, so a count larger than the
    // vector cannot index past its end.
    for (std::int32_t r = 0; r < numXli && static_cast<std::size_t>(r) < xliFileStruct.size(); ++r) {
        const xlimodels& record = xliFileStruct[static_cast<std::size_t>(r)];
        if (record.xliFile != entry.xliFile) continue;
        // The remembered position is used only if it is in range and the model there still has the
        // entry's ID; otherwise the lookup falls back to the first model with that ID.
        if (entry.position >= 0 && static_cast<std::size_t>(entry.position) < record.Models.size() &&
            record.Models[static_cast<std::size_t>(entry.position)].ID == entry.ID)
            return &record.Models[static_cast<std::size_t>(entry.position)];
        // The first record with the entry's file name decides; no later record is searched.
        break; // names of one catalogue are distinct
    }
    return GetModelByID(xliFileStruct, entry.ID);
}

Catalogue IniXLINewModelsStruct(const Catalogue& xliFileStruct, const lbXliItem* items, int lineCount,
                                std::string_view typedName, const std::string& szVekDir) {
    // The name is checked before the guard, so an invalid name gets message 40023, never the
    // protection message.
    if (!IsValidNewXliName(typedName)) {
        RefuseNewXliName();
        return {};
    }
    xlimodels record;
    record.NumXLI = 1;
    record.xliFile = std::string(typedName);
    record.Header[0] = CalcXLIChecksumFromPath(typedName);
    record.HeaderSet[0] = record.HeaderSet[1] = true;
    for (std::int32_t guarded : kGuardedNameChecksums) {
        if (record.Header[0] == guarded) {
            ShowMessage("Protection scheme violation!", "", MsgIcon::Stop);
            return {};
        }
    }
    // lineCount is clamped to 0..kMaxNewXLIItems; for example 2000 lines are cut to 1024, and
    // lines past that are dropped without a message.
    if (lineCount < 0) lineCount = 0;
    if (lineCount > kMaxNewXLIItems) lineCount = kMaxNewXLIItems;
    std::vector<const xlimodel*> found;
    found.reserve(static_cast<std::size_t>(lineCount));
    std::int32_t leftOut = 0;
    for (int i = 0; i < lineCount; ++i) {
        const xlimodel* m = GetNewXLIModel(xliFileStruct, items[i]);
        if (m)
            found.push_back(m);
        else
            ++leftOut;
    }
    // The count is of models found, not lines: 5 lines with 1 not found give NumModels 4,
    // Header[1] 4, and message 40026 with 1.
    record.NumModels = static_cast<std::int32_t>(found.size());
    record.Header[1] = record.NumModels;
    // Models is resized before IniXLINewModel runs, because that function indexes without
    // checking.
    record.Models.resize(found.size());
    for (std::size_t i = 0; i < found.size(); ++i)
        IniXLINewModel(record, static_cast<int>(i), *found[i], szVekDir);
    // The warning does not refuse anything: the record with the models that were found is still
    // returned and written.
    if (leftOut > 0) ShowMessage(ReplaceNumber(LoadStringA(40026), leftOut), "", MsgIcon::Exclamation);
    Catalogue result;
    result.push_back(std::move(record));
    return result;
}

CreateResult CreateNewXli(const Catalogue& xliFileStruct, const lbXliItem* items, int lineCount,
                          std::string_view typedName, const std::string& szVekDir) {
    // The result is stored before it is checked, so a refusal leaves gNewXLI empty.
    gNewXLI = IniXLINewModelsStruct(xliFileStruct, items, lineCount, typedName, szVekDir);
    if (gNewXLI.empty()) return CreateResult::Refused;
    switch (WriteNewXliFile(gNewXLI, szVekDir)) {
    case XliWriteResult::Written:
        return CreateResult::Written;
    case XliWriteResult::Existed:
        return CreateResult::Existed;
    // Failed breaks out of the switch and reaches the final return, as would any value the switch
    // does not list.
    case XliWriteResult::Failed:
        break;
    }
    return CreateResult::Failed;
}
