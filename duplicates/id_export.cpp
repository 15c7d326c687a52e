// The ID export vek_id.vox: built in memory as the private-profile writes would leave the file, written once.
#include "duplicates.h"

#include "platform/sys/sys.h"

#include <algorithm>
#include <charconv>
#include <cstring>
#include <string_view>
#include <vector>

namespace {

// The IDs of one section and the position of each one's first model: open addressing with linear probing. The
// slots are reused from section to section; a slot belongs to the current section when its stamp is the
// section's, so nothing is cleared or allocated per section unless a larger section needs more slots.
struct FirstSeenTable {
    struct Slot {
        std::int32_t id = 0;
        std::int32_t first = 0;
        std::uint32_t stamp = 0;
    };
    std::vector<Slot> slots;
    std::size_t mask = 0;
    int shift = 64; // 64 minus log2 of the number of slots: the hash is the product's top bits
    std::uint32_t stamp = 0;

    // Starts a new section of `n` models (the table stays at most half full).
    void Begin(std::size_t n) {
        std::size_t want = 16;
        int bits = 4;
        while (want < 2 * n) {
            want *= 2;
            ++bits;
        }
        if (want > slots.size()) {
            slots.assign(want, Slot{});
            stamp = 0;
            mask = want - 1;
            shift = 64 - bits;
        }
        ++stamp;
    }

    // The position of the first model with `id` in this section; `k` when it is the first.
    std::int32_t FirstOf(std::int32_t id, std::int32_t k) {
        std::size_t h = static_cast<std::size_t>(
            (static_cast<std::uint64_t>(static_cast<std::uint32_t>(id)) * 0x9E3779B97F4A7C15ull) >> shift);
        for (;; ++h) {
            Slot& s = slots[h & mask];
            if (s.stamp != stamp) {
                s = {id, k, stamp};
                return k;
            }
            if (s.id == id) return s.first;
        }
    }
};

// "[name]\r\n" plus "===================\r\n"; a line is at most 11 digits and sign, '=', the name and CR LF.
constexpr std::string_view kSectionEnd = "===================\r\n";
constexpr std::size_t kSectionBytes = 4 + kSectionEnd.size();
constexpr std::size_t kLineBytes = 11 + 1 + 2;

char* Put(char* p, std::string_view s) {
    std::memcpy(p, s.data(), s.size());
    return p + s.size();
}

} // namespace

std::string FormatIDsFile(const Catalogue& xliFileStruct) {
    const std::int32_t numXli = GetNumXLI(xliFileStruct);
    const std::size_t records =
        numXli <= 0 ? 0 : std::min(xliFileStruct.size(), static_cast<std::size_t>(numXli));

    // A first guess of the size from the counts alone; each section makes room for its own bound before it is
    // written, so every section's models are read from memory once and then found in the cache.
    std::size_t guess = 0, most = 0;
    for (std::size_t i = 0; i < records; ++i) {
        const xlimodels& r = xliFileStruct[i];
        guess += r.xliFile.size() + kSectionBytes + r.Models.size() * (kLineBytes + 16);
        most = std::max(most, r.Models.size());
    }
    std::string out(guess, '\0');
    std::size_t used = 0;

    // Per section: each ID's line stands at its first model and holds the display name of its last model, as
    // a later private-profile write replaces the value in place.
    FirstSeenTable table;
    std::vector<std::int32_t> source(most); // per position: the model whose name the line holds, or -1
    for (std::size_t i = 0; i < records; ++i) {
        const xlimodels& r = xliFileStruct[i];
        const auto n = static_cast<std::int32_t>(r.Models.size());
        // At most: every model named once (a line holds the name of the last model with its ID, and that
        // model holds no other line).
        std::size_t bound = r.xliFile.size() + kSectionBytes;
        table.Begin(r.Models.size());
        for (std::int32_t k = 0; k < n; ++k) {
            const xlimodel& m = r.Models[static_cast<std::size_t>(k)];
            bound += m.DispName.size() + kLineBytes;
            const std::int32_t first = table.FirstOf(m.ID, k);
            source[static_cast<std::size_t>(k)] = first == k ? k : -1;
            source[static_cast<std::size_t>(first)] = k;
        }
        if (out.size() - used < bound) out.resize(std::max(out.size() * 2, used + bound));

        char* p = out.data() + used;
        *p++ = '[';
        p = Put(p, r.xliFile);
        p = Put(p, "]\r\n");
        for (std::int32_t k = 0; k < n; ++k) {
            const std::int32_t from = source[static_cast<std::size_t>(k)];
            if (from < 0) continue;
            p = std::to_chars(p, p + 11, r.Models[static_cast<std::size_t>(k)].ID).ptr;
            *p++ = '=';
            p = Put(p, r.Models[static_cast<std::size_t>(from)].DispName);
            *p++ = '\r';
            *p++ = '\n';
        }
        p = Put(p, kSectionEnd);
        used = static_cast<std::size_t>(p - out.data());
    }
    out.resize(used);
    return out;
}

bool WriteIDsToFile(const Catalogue& xliFileStruct, const std::string& IniFilePath) {
    const std::string error = WriteFileAtomic(IniFilePath, FormatIDsFile(xliFileStruct), false);
    if (error.empty()) return true;
    std::string reason;
    if (!Utf8ToAnsi(error, reason)) reason = error;
    ShowMessage(IniFilePath + "\n" + reason, "Problem writing file!", MsgIcon::Stop);
    return false;
}
