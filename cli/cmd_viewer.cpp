// vekvoxa-cli mesh-info and render: the viewer's mesh loading and frame, headless.
#include "cli.h"

#include "install/gamedir.h"
#include "formats/image/image.h"
#include "platform/sys/sys.h"
#include "viewer/viewer.h"
#include "formats/xfile/xfile.h"

#define STB_IMAGE_WRITE_IMPLEMENTATION
#include <stb/stb_image_write.h>

#include <charconv>
#include <cstdio>
#include <limits.h>
#include <unistd.h>

namespace {

const char kMeshInfoHelp[] =
    "usage: vekvoxa-cli mesh-info XFILE [--json]\n"
    "\n"
    "Loads the .x file as the viewer does and prints its face and vertex counts and, per material, its colours\n"
    "(the ambient colour is the diffuse colour, as the viewer draws it), the texture name as written in the file,\n"
    "the texture file that name stands for (relative to the X-file's directory) and whether that file loads.\n"
    "A file that does not load gives exit code 1 and the reason on stderr.\n"
    "\n"
    "  --json   one JSON object instead of the text lines\n";

const char kRenderHelp[] =
    "usage: vekvoxa-cli render XFILE -o OUT.png [options]\n"
    "\n"
    "Draws one frame of the viewer into a PNG, headless (no X server needed): the model of XFILE loaded as the\n"
    "viewer's model switch loads it (textures resolved from the X-file's directory; a file that does not load\n"
    "falls back to the default model), turned and scaled for the moment given, with the five-line overlay.\n"
    "Messages of the viewer go to stderr.\n"
    "\n"
    "  -o OUT.png       the picture to write\n"
    "  --size WxH       size of the picture in pixels (default 640x480)\n"
    "  --scale TEXT     the model's scale text (default \"0.5\": the model's own size)\n"
    "  --time-ms MS     the clock's milliseconds for the turn (default 0)\n"
    "  --zoom Z         the camera's X coordinate (default -10)\n"
    "  --game-dir DIR   the game directory the overlay shows (without it: the request to choose one)\n";

// The directory part of a path ("." when it has none) and the name part.
void SplitPath(const std::string& path, std::string& dir, std::string& name) {
    // Both '/' and '\\' count as separators, so "C:\\x\\a.x" splits at its last backslash.
    const std::size_t slash = path.find_last_of("/\\");
    if (slash == std::string::npos) {
        dir = ".";
        name = path;
    } else {
        // A slash at index 0 keeps the root: "/a.x" gives dir "/" and name "a.x", and "models/a.x"
        // gives "models".
        dir = slash == 0 ? path.substr(0, 1) : path.substr(0, slash);
        name = path.substr(slash + 1);
    }
}

// The directory of the running program, as an ANSI string.
std::string ProgramDirectory() {
    char buf[PATH_MAX];
    // readlink does not terminate the buffer, so only the length n it returns is used, with one
    // byte kept spare.
    const ssize_t n = readlink("/proc/self/exe", buf, sizeof buf - 1);
    // If the link cannot be read, the current directory stands in for the program's directory.
    if (n <= 0) return GetCurrentDir();
    std::string exe(buf, static_cast<std::size_t>(n));
    std::string dir, name, ansi;
    SplitPath(exe, dir, name);
    // If the UTF-8 path cannot be converted, the unconverted path is returned rather than nothing.
    return Utf8ToAnsi(dir, ansi) ? ansi : dir;
}

// Joins n floats through JsonFloat as a JSON array with ", " between items, so n = 4 gives "[a, b,
// c, d]".
std::string ColorJson(const float* c, int n) {
    std::string o = "[";
    for (int i = 0; i < n; ++i) o += (i ? ", " : "") + JsonFloat(c[i]);
    return o + "]";
}

// Joins n floats in %g form with single spaces, so {1, 0.5, 0} prints as "1 0.5 0".
std::string ColorText(const float* c, int n) {
    std::string o;
    for (int i = 0; i < n; ++i) {
        char buf[32];
        std::snprintf(buf, sizeof buf, "%s%g", i ? " " : "", static_cast<double>(c[i]));
        o += buf;
    }
    return o;
}

struct MeshInfoSettings {
    std::string file; // ANSI
    bool json = false;
};

// The outcome of loading one material's texture. A material without a texture name keeps the
// defaults: empty paths and loaded false.
struct TextureCheck {
    std::string resolved; // ANSI, relative to the X-file's directory
    bool loaded = false;
    std::string why;
};

// Loads the mesh, then checks each material's texture from the X-file's directory, then prints
// everything as one JSON line or as text. It returns kExitOk after printing, or Failure's code
// when the file does not load.
int WriteMeshInfo(const MeshInfoSettings& s) {
    XMesh mesh;
    XLoadError error;
    // A load failure ends the command here, before any output, with the loader's description as
    // the message.
    if (!LoadXFile(s.file, mesh, error)) return Failure(error.describe());

    // Texture names are resolved relative to the X-file's directory, as the model switch makes it current.
    std::string dir, name;
    SplitPath(s.file, dir, name);
    // The working directory changes only for the texture loop and is restored before anything
    // prints. Meanwhile GetTexturePath and LoadImageFile resolve names relative to the X-file's
    // folder.
    const std::string before = GetCurrentDir();
    SetCurrentDir(dir);
    // There is one slot per material, indexed like mesh.materials, so both print loops read
    // checks[i] with the same i.
    std::vector<TextureCheck> checks(mesh.materials.size());
    for (std::size_t i = 0; i < mesh.materials.size(); ++i) {
        if (mesh.materials[i].textureFilename.empty()) continue;
        checks[i].resolved = GetTexturePath(mesh.materials[i].textureFilename);
        Image image;
        checks[i].loaded = LoadImageFile(checks[i].resolved, image, checks[i].why);
    }
    SetCurrentDir(before);

    if (s.json) {
        std::string o = "{\"file\": " + JsonBytes(s.file) + ", \"faces\": " + std::to_string(mesh.faceCount()) +
                        ", \"vertices\": " + std::to_string(mesh.vertexCount()) + ", \"materials\": [";
        for (std::size_t i = 0; i < mesh.materials.size(); ++i) {
            const XMaterial& m = mesh.materials[i];
            // JSON colours always have four components. Specular and emissive hold three in the
            // material and get alpha 1.0 added here, while the text form prints only their three.
            const float specular[4] = {m.specular[0], m.specular[1], m.specular[2], 1.0f};
            const float emissive[4] = {m.emissive[0], m.emissive[1], m.emissive[2], 1.0f};
            o += i ? ", " : "";
            // ambient is written from diffuse, as the help text says. faces comes from the subset
            // with the same index as the material.
            o += "{\"faces\": " + std::to_string(mesh.subsets[i].faceCount) + ", \"diffuse\": " +
                 ColorJson(m.diffuse, 4) + ", \"ambient\": " + ColorJson(m.diffuse, 4) + ", \"specular\": " +
                 ColorJson(specular, 4) + ", \"emissive\": " + ColorJson(emissive, 4) +
                 ", \"power\": " + JsonFloat(m.power);
            // Without a texture name the texture fields are null, null and false, so every
            // material object has the same keys.
            if (m.textureFilename.empty()) {
                o += ", \"texture\": null, \"resolved\": null, \"loaded\": false";
            } else {
                o += ", \"texture\": " + JsonBytes(m.textureFilename) + ", \"resolved\": " +
                     JsonBytes(checks[i].resolved) + ", \"loaded\": " + (checks[i].loaded ? "true" : "false");
                // The error key appears only after a failed load and holds LoadImageFile's reason.
                if (!checks[i].loaded) o += ", \"error\": " + JsonBytes(checks[i].why);
            }
            o += "}";
        }
        o += "]}\n";
        std::fputs(o.c_str(), stdout);
        return kExitOk;
    }

    // Names are kept as ANSI and converted to UTF-8 for printing.
    std::printf("file: %s\nfaces: %u\nvertices: %u\nmaterials: %zu\n", AnsiToUtf8(s.file).c_str(), mesh.faceCount(),
                mesh.vertexCount(), mesh.materials.size());
    for (std::size_t i = 0; i < mesh.materials.size(); ++i) {
        const XMaterial& m = mesh.materials[i];
        std::printf("material %zu: %u faces\n", i, mesh.subsets[i].faceCount);
        std::printf("  diffuse  %s\n  ambient  %s\n  specular %s\n  emissive %s\n  power    %g\n",
                    ColorText(m.diffuse, 4).c_str(), ColorText(m.diffuse, 4).c_str(),
                    ColorText(m.specular, 3).c_str(), ColorText(m.emissive, 3).c_str(),
                    static_cast<double>(m.power));
        if (m.textureFilename.empty()) {
            std::printf("  texture  none\n");
            continue;
        }
        std::printf("  texture  \"%s\"\n  resolved %s\n  loaded   %s\n", AnsiToUtf8(m.textureFilename).c_str(),
                    AnsiToUtf8(checks[i].resolved).c_str(),
                    checks[i].loaded ? "yes" : ("no (" + AnsiToUtf8(checks[i].why) + ")").c_str());
    }
    return kExitOk;
}

struct RenderSettings {
    std::string file; // ANSI
    std::string out;  // native
    int width = 640, height = 480;
    std::string scale = "0.5";
    std::uint32_t timeMs = 0;
    float zoom = -10.0f;
    bool hasGameDir = false;
    std::string gameDir; // ANSI
};

// Sets up the viewer's globals for one offscreen frame, loads the model, draws it and copies the
// pixels out. It then releases the viewer and writes the PNG last. Each failure returns through
// Failure.
int WriteRender(const RenderSettings& s) {
    GfxWindow window;
    window.clientWidth = s.width;
    window.clientHeight = s.height;
    // The global points at this local window only while the frame is made, and it is cleared again
    // before the PNG is written.
    g_pRenderWindow = &window;
    gVoxaDir = ProgramDirectory();
    if (s.hasGameDir) {
        VekDir = s.gameDir;
        // Adds a trailing separator, so "/games/vek" becomes "/games/vek/". back() needs a
        // non-empty string, which holds because the parser refuses an empty --game-dir.
        if (VekDir.back() != '/' && VekDir.back() != '\\') VekDir += '/';
        isVekDir = 1;
    }
    SetFixedClock(s.timeMs);
    // The output path is made absolute before LoadModel, which can make the X-file's directory
    // current. That way a relative -o stays relative to where the program was started.
    const std::string out = AbsolutePath(s.out);

    std::string dir, name;
    SplitPath(s.file, dir, name);
    // The name and directory are passed apart, as the model switch takes them. Per the help text,
    // a file that fails to load falls back to the default model instead of ending the command.
    LoadModel(name, s.scale, dir);
    // Assigned after LoadModel, so the frame uses the given camera X whatever the load set.
    ZoomFactor = s.zoom;
    if (!g_pDX9Device) return Failure("no graphics device (neither the system's OpenGL nor Mesa's software one)");
    RenderDX9();
    const std::vector<std::uint8_t> rgba = ReadTargetPixels(g_pDX9Device);

    ReleaseViewer();
    g_pRenderWindow = nullptr;

    if (rgba.empty()) return Failure("the frame could not be read back");
    // Writes four channels per pixel with rows width*4 bytes apart. At the default 640x480 that is
    // 2560-byte rows and 1,228,800 bytes. stbi_write_png returns 0 on failure.
    if (!stbi_write_png(out.c_str(), s.width, s.height, 4, rgba.data(), s.width * 4))
        return Failure(s.out + ": the PNG file cannot be written");
    return kExitOk;
}

// Accepts "WxH" or "WXH" with both sides plain decimals from 1 to 16384 and nothing around them.
// "64x48" gives 64 and 48; "0x10", "64x", "x48" and " 64x48" fail.
bool ParseSize(const std::string& text, int& w, int& h) {
    const char* p = text.data();
    const char* end = p + text.size();
    auto r = std::from_chars(p, end, w);
    // from_chars accepts no '+' and no spaces, and the first number must be followed directly by
    // the separator.
    if (r.ec != std::errc() || r.ptr == end || (*r.ptr != 'x' && *r.ptr != 'X')) return false;
    auto r2 = std::from_chars(r.ptr + 1, end, h);
    // The range check runs after parsing, so "-5x5" parses but is refused by w > 0.
    return r2.ec == std::errc() && r2.ptr == end && w > 0 && h > 0 && w <= 16384 && h <= 16384;
}

} // namespace

// Works in two passes. First, a help flag anywhere prints the help, even next to invalid options.
// Then each argument must be --json, an unknown option, or the single XFILE.
int RunMeshInfoCommand(const CliArgs& args) {
    MeshInfoSettings s;
    bool haveFile = false;
    for (const std::string& a : args) {
        if (IsHelpFlag(a)) {
            std::fputs(kMeshInfoHelp, stdout);
            return kExitOk;
        }
    }
    for (const std::string& a : args) {
        if (a == "--json") {
            s.json = true;
        } else if (!a.empty() && a[0] == '-') {
            return UsageError("mesh-info", "unknown option '" + a + "'");
        } else if (haveFile) {
            return UsageError("mesh-info", "more than one XFILE given");
        } else {
            // A name that cannot be written in Windows-1252 is a failure, not a usage error.
            if (!ArgToAnsi(a, s.file)) return Failure("'" + a + "' holds characters outside Windows-1252");
            haveFile = true;
        }
    }
    if (!haveFile) return UsageError("mesh-info", "no XFILE given");
    return WriteMeshInfo(s);
}

int RunRenderCommand(const CliArgs& args) {
    for (const std::string& a : args) {
        if (IsHelpFlag(a)) {
            std::fputs(kRenderHelp, stdout);
            return kExitOk;
        }
    }
    RenderSettings s;
    bool haveFile = false, haveOut = false;
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& a = args[i];
        // An option that takes a value always consumes the next argument, whatever it looks like,
        // so "-o --size" sets the output to "--size".
        const bool takesValue = a == "-o" || a == "--size" || a == "--scale" || a == "--time-ms" || a == "--zoom" ||
                                a == "--game-dir";
        // A value option in last place has nothing to consume and is a usage error.
        if (takesValue && i + 1 >= args.size()) return UsageError("render", a + " needs a value");
        const std::string value = takesValue ? args[i + 1] : std::string();
        if (takesValue) ++i;
        if (a == "-o") {
            s.out = value;
            // An empty -o value leaves haveOut false and is later reported as no output. A
            // repeated option keeps its last value.
            haveOut = !value.empty();
        } else if (a == "--size") {
            if (!ParseSize(value, s.width, s.height))
                return UsageError("render", "--size wants WIDTHxHEIGHT in pixels (1 to 16384), not '" + value + "'");
        } else if (a == "--scale") {
            if (!ArgToAnsi(value, s.scale)) return UsageError("render", "--scale holds characters outside Windows-1252");
        } else if (a == "--time-ms") {
            // Parsing into uint32_t refuses a minus sign and reports out of range above
            // 4294967295. Any trailing character fails the whole-string check.
            auto r = std::from_chars(value.data(), value.data() + value.size(), s.timeMs);
            if (r.ec != std::errc() || r.ptr != value.data() + value.size())
                return UsageError("render", "--time-ms wants milliseconds from 0 to 4294967295, not '" + value + "'");
        } else if (a == "--zoom") {
            auto r = std::from_chars(value.data(), value.data() + value.size(), s.zoom);
            if (r.ec != std::errc() || r.ptr != value.data() + value.size())
                return UsageError("render", "--zoom wants a number, not '" + value + "'");
        } else if (a == "--game-dir") {
            // The directory is made absolute before conversion, so VekDir gets a full path.
            // Whether the directory exists is not checked here.
            if (value.empty() || !ArgToAnsi(AbsolutePath(value), s.gameDir))
                return UsageError("render", "--game-dir wants a directory whose name fits Windows-1252");
            s.hasGameDir = true;
        } else if (!a.empty() && a[0] == '-') {
            return UsageError("render", "unknown option '" + a + "'");
        } else if (haveFile) {
            return UsageError("render", "more than one XFILE given");
        } else {
            if (!ArgToAnsi(a, s.file)) return Failure("'" + a + "' holds characters outside Windows-1252");
            haveFile = true;
        }
    }
    // A missing file is reported before a missing output.
    if (!haveFile) return UsageError("render", "no XFILE given");
    if (!haveOut) return UsageError("render", "no output given (-o OUT.png)");
    return WriteRender(s);
}
