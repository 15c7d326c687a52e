// The XLI reader: one file into one catalogue record, token by token.
#include "catalogue_internal.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <type_traits>

namespace {

// The message buffer of one read holds at most 259 characters.
constexpr std::size_t kMessageBufferChars = 259;

// Keeps only the latest warning: each call replaces the buffer and cuts the text to
// kMessageBufferChars, so a warning built around a 400-character X-file name arrives as 259
// characters.
void SetWarning(std::string& buffer, std::string text) {
    if (text.size() > kMessageBufferChars) text.resize(kMessageBufferChars);
    buffer = std::move(text);
}

// Reads a field that holds no check of its own: a text as an 8-bit string, a number in its form. False for a
// malformed number.
bool ReadXliField(xlimodel& m, XliField field, std::string_view token) {
    // VisitXliField hands the lambda a reference to the member behind field, and the branch is
    // chosen at compile time by that member's type. So every member that is neither a string nor a
    // float goes to ParseXliInteger.
    return VisitXliField(m, field, [&](auto& value) {
        using T = std::decay_t<decltype(value)>;
        if constexpr (std::is_same_v<T, std::string>) {
            // A token with any character above U+00FF becomes an empty string here and still
            // counts as read, not as a failure.
            value = SysStringToLPCSTR(token);
            return true;
        } else if constexpr (std::is_same_v<T, float>) {
            return ParseXliDecimal(token, value);
        } else {
            return ParseXliInteger(token, value);
        }
    });
}

} // namespace

// The bytes are decoded to UTF-8 first, so the token walk never sees a byte-order mark or UTF-16.
// A mark picks UTF-8, UTF-16 or UTF-32, and invalid bytes become U+FFFD.
std::int32_t IniXLIModelsFromMemory(const std::uint8_t* data, std::size_t size, xlimodels& xliFileStruct) {
    return IniXLIModelsFromText(DecodeXliText(data, size), xliFileStruct);
}

// Returns the count of complete entries stored in Models, also when reading stops early. Models
// may hold one more, partly filled entry that the walk reached but did not finish.
std::int32_t IniXLIModelsFromText(std::string_view text, xlimodels& xliFileStruct) {
    if (text.empty()) return 0;

    // Room for NumModels entries (or as many as Models already holds). Entries are appended as they are
    // found, so memory follows the entries of the file, not the count of lines that name a type word.
    std::vector<xlimodel>& models = xliFileStruct.Models;
    // A NumModels below zero counts as zero. For example, NumModels -3 with two models present
    // gives room 2, and NumModels 5 with an empty vector gives room 5 while the vector grows one
    // slot per entry found.
    const std::size_t room =
        std::max(models.size(), static_cast<std::size_t>(std::max<std::int32_t>(xliFileStruct.NumModels, 0)));
    xlimodel surplus; // entries beyond the room are read here and dropped
    std::int32_t entryIndex = 0;
    // The warning is shown only when a failure stops the read. It appears as an empty text if no
    // warning came before the failure.
    std::string messageBuffer;
    bool failed = false;
    const std::string& fileName = xliFileStruct.xliFile;

    // Returning false stops the walk. index is the token's place in the whole text, field its
    // place inside the current entry (negative outside one), and cls the class of a type word in
    // the token, or None.
    WalkXliEntries(text, [&](std::string_view token, std::int64_t index, int field, VekClass cls) {
        // The first two tokens are parsed as header numbers before any entry test. So a text that
        // opens with ENGINE_TYPE fails at its first token and shows an empty message.
        if (index < 2) {
            const int h = static_cast<int>(index);
            if (!ParseXliInteger(token, xliFileStruct.Header[h])) {
                failed = true;
                return false;
            }
            xliFileStruct.HeaderSet[h] = true;
        }
        // Header numbers, a third number after them and remarks between entries arrive here and
        // are skipped.
        if (field < 0) return true;
        const auto slot = static_cast<std::size_t>(entryIndex);
        // A slot is appended only when the vector has not reached it yet; a presized vector is
        // filled in place. With room 1, the second entry goes to surplus.
        if (slot < room && slot >= models.size()) models.emplace_back();
        xlimodel& m = slot < room ? models[slot] : surplus;
        // At field 0 the type word only records the class. A word of the other class later in the
        // entry switches the class and clears the old class's fields, and the field table below
        // switches with it. For example, ENGINE_TYPE as the seventh token of a HOUSE_TYPE entry is
        // itself read as the float NotUsed and fails the file.
        if (cls != VekClass::None) {
            const bool isObject = cls == VekClass::Object;
            if (field != 0 && m.isObject != isObject) {
                m.isObject = isObject;
                ClearOtherClassFields(m);
            }
            m.isObject = isObject;
        }

        bool ok = true;
        switch (field) {
        case 0:
            m.VekType = SysStringToLPCSTR(token);
            m.xliFile = fileName;
            // A VekType under nine characters, including one emptied by SysStringToLPCSTR, only
            // warns and reading goes on.
            if (m.VekType.size() < 9) SetWarning(messageBuffer, "No VekType in: " + fileName);
            break;
        case 1:
            ok = ParseXliInteger(token, m.ID);
            if (ok && m.ID == 0) SetWarning(messageBuffer, "No ID in: " + fileName);
            break;
        case 2:
            m.XFile = SysStringToLPCSTR(token);
            if (m.XFile.size() < 2) SetWarning(messageBuffer, "No XFile in: " + fileName);
            break;
        case 3:
            ok = ParseXliDecimal(token, m.Scale);
            // Exact zero warns, including a token that underflows, such as 1e-50.
            if (ok && m.Scale == 0.0f) SetWarning(messageBuffer, "No Scale in: " + fileName);
            break;
        case 4:
            m.DispName = SysStringToLPCSTR(token);
            // A name under two characters, or one emptied for a character above U+00FF, gives way
            // to the X-file name, and the entry still counts.
            if (m.DispName.size() < 2) {
                m.DispName = m.XFile;
                SetWarning(messageBuffer, "No DispName in: " + fileName + "\nUsing the X-filename " +
                                              m.XFile + "  instead.");
            }
            break;
        default: // the four fields of the class, then Checksum
            // Positions from 5 on index the table chosen by isObject. So the same position is
            // RefModel for a vehicle and TexturePath1 for an object.
            ok = ReadXliField(m, GetXliEntryFields(m.isObject)[field], token);
            break;
        }
        if (!ok) {
            failed = true;
            return false;
        }
        // The last field completes the entry. Inside the room the index moves on to the next slot;
        // beyond it the count stays and surplus is reset, so one surplus entry's fields do not
        // carry into the next.
        if (field == kXliEntryFields - 1) {
            if (static_cast<std::size_t>(entryIndex) < room)
                ++entryIndex;
            else
                surplus = xlimodel();
        }
        return true;
    });

    // A read that ends without failure shows nothing, even with a warning pending.
    if (failed) ShowMessage(messageBuffer, "Problem reading file!", MsgIcon::Exclamation);
    return entryIndex;
}

// Turns a failed read into one message box, and ReadFailure::None shows none. The last three kinds
// add the reason text the read supplied.
void ReportXliReadFailure(const std::string& xliFile, const ReadResult& file) {
    switch (file.failure) {
    case ReadFailure::None:
        break;
    case ReadFailure::FileNotFound:
        ShowMessage("Could not locate: " + xliFile + "!", "Not found", MsgIcon::Stop);
        break;
    case ReadFailure::DirectoryNotFound:
        ShowMessage("DirectoryNotFoundException", "Not found", MsgIcon::Stop);
        break;
    case ReadFailure::IoError:
        ShowMessage("IOException", "Not found", MsgIcon::Stop);
        break;
    case ReadFailure::AccessDenied:
    case ReadFailure::IsDirectory:
        // Nothing was read, so the message buffer is still empty.
        ShowMessage("", "Problem reading file!", MsgIcon::Exclamation);
        break;
    case ReadFailure::NotRegularFile:
    case ReadFailure::TooLarge:
    case ReadFailure::OutOfMemory:
        ShowMessage(xliFile + ": " + file.reason, "Problem reading file!", MsgIcon::Exclamation);
        break;
    }
}

ReadResult ReadXliFileIn(const std::string& Directory, const std::string& xliFile) {
    // Makes Directory the process's current directory and reads xliFile by its relative name,
    // capped at kMaxXliFileBytes. The new current directory stays after the call.
    if (SetCurrentDir(Directory)) return ReadWholeFile(xliFile, kMaxXliFileBytes);
    // errno is saved straight after the failed change, before another call can overwrite it. No
    // read is tried, so a same-named file in the old current directory is not read.
    const int err = errno;
    ReadResult r;
    r.reason = std::strerror(err);
    // A missing directory and a path through a plain file both report as DirectoryNotFound.
    if (err == ENOENT || err == ENOTDIR)
        r.failure = ReadFailure::DirectoryNotFound;
    else if (err == EACCES || err == EPERM)
        r.failure = ReadFailure::AccessDenied;
    else
        r.failure = ReadFailure::IoError;
    return r;
}

std::int32_t IniXLIModelsFromFile(const std::string& xliFile, xlimodels& xliFileStruct,
                                  const std::string& Directory) {
    const ReadResult file = ReadXliFileIn(Directory, xliFile);
    if (file.failure == ReadFailure::None)
        return IniXLIModelsFromMemory(file.bytes.data(), file.bytes.size(), xliFileStruct);
    ReportXliReadFailure(xliFile, file);
    return 0;
}
