// The selection list of the create dialog.
#include "compose.h"

#include "platform/sys/sys.h"

// Entries 0 to itemCnt-1 match the dialog's selection list line for line, so a list index is also
// an index into this array.
lbXliItem lbNewXLI[kMaxNewXLIItems]; // see compose.h
int itemCnt = 0;                     // see compose.h

namespace {

// Checks the index against both GetNumXLI and the vector's real size, so a count that disagrees
// with the vector cannot index past its end. The -1 of an empty list selection also gives nullptr.
const xlimodels* RecordAt(const Catalogue& c, int xliIndex) {
    if (xliIndex < 0 || xliIndex >= GetNumXLI(c) || static_cast<std::size_t>(xliIndex) >= c.size())
        return nullptr;
    return &c[static_cast<std::size_t>(xliIndex)];
}

// The caller must pass a valid position. The item keeps the source file name and position so that
// the model can be found again later. The name is cut to kMaxItemNameChars: in the tests, a
// 60-character name keeps 49.
lbXliItem MakeItem(const xlimodels& record, int position) {
    const xlimodel& m = record.Models[static_cast<std::size_t>(position)];
    lbXliItem item;
    item.ID = m.ID;
    item.DispName = m.DispName.substr(0, kMaxItemNameChars);
    item.xliFile = record.xliFile;
    item.position = position;
    return item;
}

SelectionResult RefuseFull() {
    ShowMessage(LoadStringA(40025), "", MsgIcon::Exclamation);
    return SelectionResult::Full;
}

} // namespace

// ID 7 named "Seven" gives "7\tSeven". The tab matches the tab stop that the dialog sets on its
// list.
std::string GetNewXLILine(const lbXliItem& item) {
    return std::to_string(item.ID) + "\t" + item.DispName;
}

SelectionResult AddToNewXLI(lbXliItem* items, int count, const Catalogue& xliFileStruct, int xliIndex,
                            int modelIndex, std::string& line) {
    const xlimodels* record = RecordAt(xliFileStruct, xliIndex);
    if (!record || modelIndex < 0 || static_cast<std::size_t>(modelIndex) >= record->Models.size())
        return SelectionResult::Nothing;
    // The full check comes after the Nothing checks, so an empty or invalid pick never shows the
    // full message. A count of exactly kMaxNewXLIItems is refused.
    if (count < 0 || count >= kMaxNewXLIItems) return RefuseFull();
    items[count] = MakeItem(*record, modelIndex);
    line = GetNewXLILine(items[count]);
    return SelectionResult::Added;
}

SelectionResult AddAllToNewXLI(lbXliItem* items, int count, const Catalogue& xliFileStruct, int xliIndex,
                               std::vector<std::string>& lines) {
    lines.clear();
    const xlimodels* record = RecordAt(xliFileStruct, xliIndex);
    if (!record || record->Models.empty()) return SelectionResult::Nothing;
    // All or nothing, checked before anything is written. With count 1023 and two models, 2 >
    // 1024-1023 gives Full and leaves the list unchanged. The subtraction form cannot overflow.
    if (count < 0 || record->Models.size() > static_cast<std::size_t>(kMaxNewXLIItems - count))
        return RefuseFull();
    for (std::size_t k = 0; k < record->Models.size(); ++k) {
        lbXliItem& item = items[static_cast<std::size_t>(count) + k];
        item = MakeItem(*record, static_cast<int>(k));
        lines.push_back(GetNewXLILine(item));
    }
    return SelectionResult::Added;
}

bool DelFromNewXLI(lbXliItem* items, int count, int selectedLine) {
    // Shifts the later entries down one place and clears the last one. The caller lowers its count
    // and deletes the list line itself.
    if (count <= 0 || count > kMaxNewXLIItems || selectedLine < 0 || selectedLine >= count) return false;
    for (int i = selectedLine; i + 1 < count; ++i)
        items[i] = std::move(items[i + 1]);
    items[count - 1] = lbXliItem{};
    return true;
}
