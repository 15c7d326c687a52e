// What the tests share: a scratch directory that is removed afterwards (the current directory kept), the
// verdict of a test that found no OpenGL device (require_gl.cpp), a case run as an unprivileged user
// (unprivileged.cpp), and a DDS file builder (dds_builder.cpp).
#pragma once

#include "platform/sys/sys.h"

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>
#include <unistd.h>

// Folder names outside ASCII that Windows-1252 holds (UTF-8 on disk), as German and Brazilian users have
// them: every path the programs take must work under each.
inline const char* const kNamesOutsideAscii[] = {"J\xC3\xBCrgen", "S\xC3\xA3o Paulo",
                                                 "\xE2\x82\xAC"
                                                 "uro"};

// The interface languages by name, for the names of tests run in each (Languages/DialogLayout.X/German).
inline std::string LanguageName(UiLanguage language) {
    return language == UiLanguage::German    ? "German"
           : language == UiLanguage::English ? "English"
                                             : "Portuguese";
}

// A fresh directory under the system's temporary directory; restores the current directory and removes the
// tree when it goes out of scope.
struct ScratchDir {
    std::string path; // absolute, ending with '/'
    std::filesystem::path savedCwd = std::filesystem::current_path();

    ScratchDir() {
        std::string templ = (std::filesystem::temp_directory_path() / "vekvoxa-test-XXXXXX").string();
        path = std::string(mkdtemp(templ.data())) + "/";
    }
    ~ScratchDir() {
        std::filesystem::current_path(savedCwd);
        std::error_code ec;
        std::filesystem::remove_all(path, ec);
    }
    ScratchDir(const ScratchDir&) = delete;
    ScratchDir& operator=(const ScratchDir&) = delete;

    void write(const std::string& name, const std::string& bytes) const {
        std::ofstream(path + name, std::ios::binary) << bytes;
    }
    std::string read(const std::string& name) const {
        std::ifstream in(path + name, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    }
};

// ---------------------------------------------------------------------------------------------------------------
// require_gl.cpp: a test that needs OpenGL and found no device

// Records the test as skipped, or as failed when the environment sets VV_REQUIRE_GL=1 (CI does: a broken
// driver setup must not pass as green). `why` says what was missing. The caller returns after it: use
// VV_SKIP_WITHOUT_GL.
void SkipOrFailWithoutGl(const std::string& why, const char* file, int line);

#define VV_SKIP_WITHOUT_GL(why)                                                                              \
    do {                                                                                                     \
        SkipOrFailWithoutGl(why, __FILE__, __LINE__);                                                        \
        return;                                                                                              \
    } while (0)

// unprivileged.cpp: runs `body` in a child process, as the unprivileged user nobody (65534) when this process
// is root, as this user otherwise, and returns what it returned ("child failed: ..." when the child did not
// get that far). Files the body must reach need to be open to that user.
std::string RunAsUnprivilegedUser(const std::function<std::string()>& body);
constexpr unsigned kNobodyId = 65534;

// ---------------------------------------------------------------------------------------------------------------
// dds_builder.cpp: DDS files as a writer would lay them out

constexpr std::uint32_t DdsFourCC(const char (&s)[5]) {
    return std::uint32_t(std::uint8_t(s[0])) | std::uint32_t(std::uint8_t(s[1])) << 8 |
           std::uint32_t(std::uint8_t(s[2])) << 16 | std::uint32_t(std::uint8_t(s[3])) << 24;
}

// The pixel format block of the header: flags, FourCC, bits per pixel and the channel masks.
struct DdsPixelFormat {
    std::uint32_t flags = 0, fourCC = 0, bits = 0, r = 0, g = 0, b = 0, a = 0;
};
constexpr std::uint32_t kDdsAlphaPixels = 0x1, kDdsAlpha = 0x2, kDdsFourCC = 0x4, kDdsRgb = 0x40,
                        kDdsLuminance = 0x20000;
inline DdsPixelFormat DdsCompressed(const char (&name)[5]) {
    return {kDdsFourCC, DdsFourCC(name)};
}

// The DX10 extension header.
struct DdsDx10 {
    std::uint32_t dxgi = 0, dimension = 3, misc = 0, arraySize = 1;
};

// A DDS file: magic, header, the DX10 header when given, then `data` as given.
std::vector<std::uint8_t> MakeDds(std::uint32_t width, std::uint32_t height, const DdsPixelFormat& pf,
                                  const std::vector<std::uint8_t>& data, std::uint32_t mips = 0,
                                  std::uint32_t caps2 = 0, const DdsDx10* dx10 = nullptr);
// An uncompressed A8R8G8B8 DDS file of `width` x `height` texels from RGBA bytes (rows top first), as a
// string.
std::string MakeDdsFromRgba(std::uint32_t width, std::uint32_t height, const std::vector<std::uint8_t>& rgba);
