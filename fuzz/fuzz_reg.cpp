// Fuzzes the reader of a Wine prefix's registry file with the queries the game-directory search asks.
#include "platform/sys/settings.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const std::vector<RegQuery> queries = {
        {"Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\Vek!", "UninstallString"},
        {"Software\\Wow6432Node\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\Vek_is1", "InstallLocation"},
        {"Software\\Vek", ""},
        {"a", "b"},
    };
    std::vector<RegAnswer> answers;
    const bool valid = QueryWineRegistry(data, size, queries, answers);
    if (answers.size() != queries.size()) __builtin_trap();
    for (const RegAnswer& a : answers)
        if (!valid && a.found) __builtin_trap();
    return 0;
}
