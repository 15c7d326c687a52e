// The texture rule of the game's X-files: which file a texture name written in an .x file stands for.
#include "catalogue.h"

#include "platform/sys/sys.h"

namespace {

// Blank means a space, any byte from tab to carriage return (tab, line feed, vertical tab, form
// feed, carriage return), or the byte 0xA0.
bool IsBlank(char c) {
    const auto b = static_cast<unsigned char>(c);
    return b == ' ' || (b >= '\t' && b <= '\r') || b == 0xA0;
}

void ReplaceAll(std::string& s, std::string_view from, std::string_view to) {
    // The search resumes after the inserted text, so a replacement that contains `from` is never
    // scanned again.
    for (std::size_t at = s.find(from); at != std::string::npos; at = s.find(from, at + to.size()))
        s.replace(at, from.size(), to);
}

} // namespace

std::string GetTexturePath(std::string_view textureName) {
    std::string upper(textureName);
    for (char& c : upper)
        c = UpperWindows1252(c);
    std::string path;
    const std::size_t marker = upper.find("SCENES\\");
    if (marker == std::string::npos) {
        path = upper;
    } else {
        // marker + 6 keeps the backslash after "SCENES": "C:\GAME\SCENES\TEX\A.BMP" gives
        // "\TEX\A.BMP", which becomes "..\TEX\A.DDS".
        std::size_t begin = marker + 6, end = upper.size();
        while (begin < end && IsBlank(upper[begin]))
            ++begin;
        while (end > begin && IsBlank(upper[end - 1]))
            --end;
        path = ".." + upper.substr(begin, end - begin);
    }
    // The name is already upper case, so ".bmp" in any case matches.
    ReplaceAll(path, ".BMP", ".DDS");
    return path;
}

std::string GetTextureFileIn(std::string_view xDir, std::string_view textureName) {
    const std::string resolved = GetTexturePath(textureName);
    // Only names starting with a slash or backslash skip the directory, so "..\TEX\A.DDS" is
    // joined to xDir.
    const bool rooted = !resolved.empty() && (resolved[0] == '/' || resolved[0] == '\\');
    if (rooted || xDir.empty()) return resolved;
    std::string path(xDir);
    // back() is safe here because an empty xDir has already returned.
    if (path.back() != '/' && path.back() != '\\') path += '/';
    return path + resolved;
}
