// The ID export vek_id.vox: built in memory as the private-profile writes would leave the file, written once.
#include "duplicates.h"

#include "platform/sys/sys.h"

#include <charconv>
#include <unordered_map>

std::string FormatIDsFile(const Catalogue& xliFileStruct) {
    std::string out;
    std::size_t bytes = 0;
    for (const xlimodels& r : xliFileStruct) {
        bytes += r.xliFile.size() + 25;
        for (const xlimodel& m : r.Models)
            bytes += m.DispName.size() + 14;
    }
    out.reserve(bytes);

    // Per section: the distinct IDs in order of first occurrence, each with the model whose value stands
    // last.
    std::vector<std::pair<std::int32_t, const xlimodel*>> keys;
    std::unordered_map<std::int32_t, std::size_t> keyIndex;
    const std::int32_t numXli = GetNumXLI(xliFileStruct);
    for (std::int32_t i = 0; i < numXli && static_cast<std::size_t>(i) < xliFileStruct.size(); ++i) {
        const xlimodels& r = xliFileStruct[i];
        keys.clear();
        keyIndex.clear();
        keyIndex.reserve(r.Models.size());
        for (const xlimodel& m : r.Models) {
            const auto [it, added] = keyIndex.try_emplace(m.ID, keys.size());
            if (added)
                keys.emplace_back(m.ID, &m);
            else
                keys[it->second].second = &m;
        }
        out += '[';
        out += r.xliFile;
        out += "]\r\n";
        for (const auto& [id, model] : keys) {
            char digits[16];
            const auto res = std::to_chars(digits, digits + sizeof digits, id);
            out.append(digits, res.ptr);
            out += '=';
            out += model->DispName;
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
