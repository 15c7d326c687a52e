// Fuzzes the INI reader: parse, look up, update and format; what is formatted must parse to the same values.
#include "platform/sys/settings.h"

#include <cstddef>
#include <cstdint>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    IniDocument doc = ParseIniText(text);
    const std::string* before = GetIniValue(doc, "setup", "VekDir");
    const std::string kept = before ? *before : std::string();
    SetIniValue(doc, "Other", "key", "value");
    const std::string formatted = FormatIniText(doc);
    const IniDocument again = ParseIniText(formatted);
    const std::string* after = GetIniValue(again, "SETUP", "vekdir");
    if ((before != nullptr) != (after != nullptr) || (after && *after != kept)) __builtin_trap();
    const std::string* added = GetIniValue(again, "other", "KEY");
    if (!added || *added != "value") __builtin_trap();
    return 0;
}
