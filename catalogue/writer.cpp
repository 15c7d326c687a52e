// The XLI writer: one catalogue record as a new file, never over an existing one.
#include "catalogue.h"

#include "platform/sys/sys.h"

#include <cerrno>
#include <cstring>
#include <type_traits>

namespace {

void AddText(std::string& fs, std::string_view value) {
    fs += AnsiToUtf8(value);
}

// A field's value as written: a text as UTF-8, a number in its form.
void AddField(std::string& fs, const xlimodel& m, XliField field) {
    VisitXliField(m, field, [&](const auto& value) {
        using T = std::decay_t<decltype(value)>;
        if constexpr (std::is_same_v<T, std::string>)
            AddText(fs, value);
        else if constexpr (std::is_same_v<T, float>)
            fs += FormatXliDecimal(value);
        else
            fs += std::to_string(value);
    });
}

} // namespace

std::string FormatXliFile(const xlimodels& record) {
    std::string fs;
    fs += std::to_string(record.Header[0]) + "\r\n";
    fs += std::to_string(record.Header[1]) + "\r\n";
    for (const xlimodel& m : record.Models) {
        // The first five fields on one line, separated by tabs; each further field on a line of its own,
        // indented by a tab.
        const XliField* fields = GetXliEntryFields(m.isObject);
        for (int i = 0; i < kXliEntryFields; ++i) {
            AddField(fs, m, fields[i]);
            fs += i < 4 ? "\t" : i < kXliEntryFields - 1 ? "\r\n\t" : "\r\n";
        }
    }
    return fs;
}

XliWriteResult WriteNewXliFile(const Catalogue& xliNewFileStruct, const std::string& szVekDir) {
    if (xliNewFileStruct.empty()) return XliWriteResult::Failed;
    const xlimodels& record = xliNewFileStruct.front();
    const std::string path = szVekDir + record.xliFile;
    if (FileExists(path)) {
        ShowMessage(LoadStringA(40024), "", MsgIcon::None);
        return XliWriteResult::Existed;
    }
    int code = 0;
    const std::string error = WriteFileAtomic(path, FormatXliFile(record), true, &code);
    if (error.empty()) return XliWriteResult::Written;
    if (code == EEXIST) {
        // Someone created the file between the test and the write: the same refusal.
        ShowMessage(LoadStringA(40024), "", MsgIcon::None);
        return XliWriteResult::Existed;
    }
    std::string reason;
    if (!Utf8ToAnsi(error, reason)) reason = error;
    ShowMessage(path + "\n" + reason, "Problem writing file!", MsgIcon::Stop);
    return XliWriteResult::Failed;
}
