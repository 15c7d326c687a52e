// The ID export vek_id.vox: built in memory as the private-profile writes would leave the file, written once.
#include "duplicates.h"

#include "platform/sys/sys.h"

#include <charconv>
#include <algorithm>

std::string FormatIDsFile(const Catalogue& xliFileStruct) {
    std::string out;
    std::size_t bytes = 0;
    for (const xlimodels& r : xliFileStruct) {
        bytes += r.xliFile.size() + 25;
        for (const xlimodel& m : r.Models)
            bytes += m.DispName.size() + 14;
    }
    out.reserve(bytes);

    // Per section, from one sort of (ID, position): each ID's line stands at its first model and holds the
    // display name of its last model, as a later private-profile write replaces the value in place.
    std::vector<std::pair<std::int32_t, std::int32_t>> byId;
    std::vector<std::int32_t> source; // per position: the model whose name the line holds, or -1 for no line
    const std::int32_t numXli = GetNumXLI(xliFileStruct);
    for (std::int32_t i = 0; i < numXli && static_cast<std::size_t>(i) < xliFileStruct.size(); ++i) {
        const xlimodels& r = xliFileStruct[static_cast<std::size_t>(i)];
        const auto n = static_cast<std::int32_t>(r.Models.size());
        byId.resize(static_cast<std::size_t>(n));
        for (std::int32_t k = 0; k < n; ++k)
            byId[static_cast<std::size_t>(k)] = {r.Models[static_cast<std::size_t>(k)].ID, k};
        // Files usually list their IDs ascending: then every ID is distinct and stands for itself.
        const bool ascending = std::adjacent_find(byId.begin(), byId.end(), [](const auto& a, const auto& b) {
                                   return a.first >= b.first;
                               }) == byId.end();
        if (!ascending) std::sort(byId.begin(), byId.end());
        source.assign(static_cast<std::size_t>(n), -1);
        for (std::size_t k = 0; k < byId.size();) {
            std::size_t end = k + 1;
            while (end < byId.size() && byId[end].first == byId[k].first)
                ++end;
            source[static_cast<std::size_t>(byId[k].second)] = byId[end - 1].second;
            k = end;
        }
        out += '[';
        out += r.xliFile;
        out += "]\r\n";
        for (std::int32_t k = 0; k < n; ++k) {
            const std::int32_t from = source[static_cast<std::size_t>(k)];
            if (from < 0) continue;
            char digits[16];
            const auto res =
                std::to_chars(digits, digits + sizeof digits, r.Models[static_cast<std::size_t>(k)].ID);
            out.append(digits, res.ptr);
            out += '=';
            out += r.Models[static_cast<std::size_t>(from)].DispName;
            out += "\r\n";
        }
        out += "===================\r\n";
    }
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
