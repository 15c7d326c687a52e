// The duplicate-ID check: the IDs gathered, sorted once, and the groups filled in one pass over the
// catalogue.
#include "duplicates.h"

#include "platform/sys/sys.h"

#include <algorithm>

Catalogue gDubXLI;              // see duplicates.h
std::int32_t NumDupObjects = 0; // see duplicates.h
std::int32_t gnID = 0;          // see duplicates.h

namespace {

// ID -> group index, open addressing over a power-of-two table. Small for the usual few duplicated IDs, so
// the lookups of the catalogue pass stay in the cache.
class GroupIndex {
  public:
    explicit GroupIndex(std::size_t groups) {
        std::size_t size = 16;
        while (size < groups * 2)
            size *= 2;
        mask_ = size - 1;
        slots_.assign(size, Slot{});
    }
    // Keeps the first index given for an ID.
    void insert(std::int32_t id, std::int32_t group) {
        for (std::size_t i = hash(id);; i = (i + 1) & mask_) {
            Slot& s = slots_[i];
            if (s.group < 0) {
                s = Slot{id, group};
                return;
            }
            if (s.id == id) return;
        }
    }
    std::int32_t find(std::int32_t id) const {
        for (std::size_t i = hash(id);; i = (i + 1) & mask_) {
            const Slot& s = slots_[i];
            if (s.group < 0) return -1;
            if (s.id == id) return s.group;
        }
    }

  private:
    struct Slot {
        std::int32_t id = 0;
        std::int32_t group = -1;
    };
    std::size_t hash(std::int32_t id) const {
        const auto x = static_cast<std::uint32_t>(id) * 0x9E3779B1u;
        return (x ^ (x >> 15)) & mask_;
    }
    std::vector<Slot> slots_;
    std::size_t mask_ = 0;
};

// Sorts signed IDs ascending: three counting passes over 11, 11 and 10 bits of the key with its sign bit
// flipped (an LSD radix sort; a few times faster than a comparison sort on a million IDs).
void SortIDs(IDList& ids) {
    if (ids.size() < 256) {
        std::sort(ids.begin(), ids.end());
        return;
    }
    std::vector<std::uint32_t> keys(ids.size()), scratch(ids.size());
    for (std::size_t i = 0; i < ids.size(); ++i)
        keys[i] = static_cast<std::uint32_t>(ids[i]) ^ 0x80000000u;
    constexpr int kShifts[3] = {0, 11, 22};
    for (int shift : kShifts) {
        std::vector<std::size_t> count(2049, 0);
        for (std::uint32_t k : keys)
            ++count[((k >> shift) & 2047u) + 1];
        for (std::size_t b = 1; b < count.size(); ++b)
            count[b] += count[b - 1];
        for (std::uint32_t k : keys)
            scratch[count[(k >> shift) & 2047u]++] = k;
        keys.swap(scratch);
    }
    for (std::size_t i = 0; i < ids.size(); ++i)
        ids[i] = static_cast<std::int32_t>(keys[i] ^ 0x80000000u);
}

} // namespace

void WriteIDsToList(const Catalogue& xliFileStruct, IDList& listVekIDs) {
    const std::int32_t n = GetNumXLI(xliFileStruct);
    std::size_t total = listVekIDs.size();
    for (std::int32_t i = 0; i < n && static_cast<std::size_t>(i) < xliFileStruct.size(); ++i)
        total += xliFileStruct[i].Models.size();
    listVekIDs.reserve(total);
    for (std::int32_t i = 0; i < n && static_cast<std::size_t>(i) < xliFileStruct.size(); ++i) {
        for (const xlimodel& m : xliFileStruct[i].Models)
            listVekIDs.push_back(m.ID);
    }
}

bool GetIDListDoubletsPredicate(std::int32_t doubletID) {
    return doubletID == gnID;
}

bool GetIDListDoublets(const IDList& listVekIDs, IDList& listAllDoubletsIDs, IDList& listSingleDoubletsIDs) {
    IDList sorted = listVekIDs;
    SortIDs(sorted);
    for (std::size_t i = 0; i < sorted.size();) {
        std::size_t j = i + 1;
        while (j < sorted.size() && sorted[j] == sorted[i])
            ++j;
        if (j - i > 1) {
            listAllDoubletsIDs.insert(listAllDoubletsIDs.end(), j - i, sorted[i]);
            listSingleDoubletsIDs.push_back(sorted[i]);
        }
        i = j;
    }
    if (!listVekIDs.empty()) gnID = listVekIDs.back(); // the last search compared with the last ID
    return listAllDoubletsIDs.size() > 1;
}

std::int32_t CountIDInList(const IDList& listDoubletsIDs, std::int32_t ID) {
    gnID = ID;
    if (std::is_sorted(listDoubletsIDs.begin(), listDoubletsIDs.end())) {
        const auto range = std::equal_range(listDoubletsIDs.begin(), listDoubletsIDs.end(), ID);
        return static_cast<std::int32_t>(range.second - range.first);
    }
    return static_cast<std::int32_t>(
        std::count_if(listDoubletsIDs.begin(), listDoubletsIDs.end(), GetIDListDoubletsPredicate));
}

Catalogue IniXLIDoubletsStruct(const IDList& listSingleDoubletsIDs, const Catalogue& xliFileStruct,
                               const IDList& listAllDoubletsIDs, std::int32_t& NumObjectsOut) {
    const auto n = static_cast<std::int32_t>(listSingleDoubletsIDs.size());
    Catalogue groups(listSingleDoubletsIDs.size());
    GroupIndex index(listSingleDoubletsIDs.size());
    const bool sorted = std::is_sorted(listAllDoubletsIDs.begin(), listAllDoubletsIDs.end());
    for (std::int32_t i = 0; i < n; ++i) {
        const std::int32_t id = listSingleDoubletsIDs[i];
        xlimodels& g = groups[i];
        g.NumXLI = n;
        g.xliFile = "ID " + std::to_string(id);
        if (sorted) { // room for the group's copies; the count itself comes from the pass below
            const auto range = std::equal_range(listAllDoubletsIDs.begin(), listAllDoubletsIDs.end(), id);
            g.Models.reserve(static_cast<std::size_t>(range.second - range.first));
        }
        index.insert(id, i);
    }
    if (n > 0) gnID = listSingleDoubletsIDs.back();
    // One pass in catalogue order appends every model to its group, so each group keeps catalogue order. An
    // ID listed twice in listSingleDoubletsIDs fills its first group only.
    const std::int32_t numXli = GetNumXLI(xliFileStruct);
    for (std::int32_t r = 0; r < numXli && static_cast<std::size_t>(r) < xliFileStruct.size(); ++r) {
        for (const xlimodel& m : xliFileStruct[r].Models) {
            const std::int32_t g = index.find(m.ID);
            if (g >= 0) groups[g].Models.push_back(CopyXliModel(m));
        }
    }
    std::int32_t total = 0;
    for (xlimodels& g : groups) {
        g.NumModels = static_cast<std::int32_t>(g.Models.size());
        total += g.NumModels;
    }
    NumObjectsOut = total;
    return groups;
}

std::int32_t IniDoubletsFromList(std::int32_t ID, xlimodels& doubletXLI, const Catalogue& xliFileStruct) {
    doubletXLI.Models.clear();
    const std::int32_t numXli = GetNumXLI(xliFileStruct);
    for (std::int32_t r = 0; r < numXli && static_cast<std::size_t>(r) < xliFileStruct.size(); ++r) {
        for (const xlimodel& m : xliFileStruct[r].Models) {
            if (m.ID == ID) doubletXLI.Models.push_back(CopyXliModel(m));
        }
    }
    doubletXLI.NumModels = static_cast<std::int32_t>(doubletXLI.Models.size());
    return doubletXLI.NumModels;
}

bool CheckDuplicatedIDs(const Catalogue& xliFileStruct, const std::function<void()>& beforeMessage) {
    IDList listVekIDs, listAllDoubletsIDs, listSingleDoubletsIDs;
    WriteIDsToList(xliFileStruct, listVekIDs);
    if (GetIDListDoublets(listVekIDs, listAllDoubletsIDs, listSingleDoubletsIDs)) {
        gDubXLI =
            IniXLIDoubletsStruct(listSingleDoubletsIDs, xliFileStruct, listAllDoubletsIDs, NumDupObjects);
        return true;
    }
    if (beforeMessage) beforeMessage();
    ShowMessage(LoadStringA(40022), "", MsgIcon::None);
    return false;
}
