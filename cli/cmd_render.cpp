// vekvoxa-cli render XFILE -o OUT.png: one frame of the viewer drawn headless into a PNG.
#include "cli.h"

#include "formats/image/image.h"
#include "install/gamedir.h"
#include "resources/resources.h"
#include "platform/sys/sys.h"
#include "thumbnails/thumbnails.h"
#include "viewer/viewer.h"

#include <charconv>
#include <cmath>
#include <cstdio>
#include <optional>

namespace {

// Shown when any argument is a help flag, since RunRenderCommand scans for help flags before it
// parses anything else.
const char kHelp[] =
    "usage: vekvoxa-cli render XFILE -o OUT.png [options]\n"
    "\n"
    "Draws one frame of the viewer into a PNG, headless (no X server needed): the model of XFILE loaded as "
    "the\n"
    "viewer's model switch loads it (textures resolved from the X-file's directory; a file that does not "
    "load\n"
    "falls back to the default model), turned and scaled for the moment given, with the five-line overlay.\n"
    "Messages of the viewer go to stderr.\n"
    "\n"
    "  -o OUT.png       the picture to write\n"
    "  --size WxH       size of the picture in pixels (default 640x480)\n"
    "  --scale TEXT     the model's scale text (default \"0.5\": the model's own size)\n"
    "  --time-ms MS     the clock's milliseconds for the turn (default 0)\n"
    "  --zoom Z         the camera's X coordinate (default -10)\n"
    "  --game-dir DIR   the game directory the overlay shows (without it: the request to choose one)\n"
    "  --thumbnail      the model alone instead: framed so that its bounding sphere fills the picture, seen\n"
    "                   as at clock 0, no overlay, a transparent background; the picture that 'thumbnails'\n"
    "                   makes. --size then also takes N for NxN (16 to 1024); --scale, --time-ms and --zoom\n"
    "                   do not apply, and an X-file that does not load is an error (no default model).\n"
    "                   Its default size is 128x128\n";

// With --thumbnail and no --size, the 640x480 default is replaced by kDefaultThumbnailSize on both
// sides; scale stays as text because LoadModel takes it as text.
struct RenderSettings {
    std::string file; // ANSI
    std::string out;  // native
    int width = 640, height = 480;
    std::string scale = "0.5";
    std::uint32_t timeMs = 0;
    float zoom = -10.0f;
    bool hasGameDir = false;
    std::string gameDir; // ANSI
    bool thumbnail = false;
};

// Writes the PNG of the frame, aside and moved into place: a failure leaves an earlier file of that name
// whole.
int WritePng(const Image& frame, const std::string& given, const std::string& ansiOut) {
    std::string png;
    // EncodePng fills png with the encoded file; a failure here writes nothing to disk.
    if (!EncodePng(frame, png)) return Failure(given + ": the frame cannot be encoded as PNG");
    const std::string why = WriteFileAtomic(ansiOut, png, false);
    if (!why.empty()) return Failure(given + ": " + why);
    return kExitOk;
}

// --thumbnail: the picture of the thumbnails command, drawn by the same code.
int WriteThumbnail(const RenderSettings& s, const std::string& ansiOut) {
    // Only the size of the target matters to CreateDevice here; no viewer window is involved.
    GfxWindow target;
    target.clientWidth = s.width;
    target.clientHeight = s.height;
    std::string why;
    GfxDevice* device = CreateDevice(target, &why);
    if (!device) return Failure("no graphics device (" + why + ")");
    // The X-file's directory stands where the model switch would make it current, as for the frame.
    std::string dir, name;
    SplitPath(s.file, dir, name);
    Thumbnail t = DrawThumbnail(device, dir, name);
    // The device is released right after drawing, before messages are shown or the result is
    // checked, so every path below runs without it.
    ReleaseDevice(device);
    // A texture that did not load is reported as the viewer reports it; the subset is drawn without it.
    for (const std::string& path : t.missingTextures)
        ShowMessage(path, LoadStringA(40015), MsgIcon::Exclamation);
    // A drawing error is reported only after any missing-texture messages, and it stops the
    // command before the PNG is written.
    if (!t.error.empty()) return Failure(AnsiToUtf8(s.file) + ": " + t.error);
    return WritePng(t.picture, s.out, ansiOut);
}

// Sets the viewer's globals for one frame, loads the model, draws it, reads the pixels back,
// releases the viewer, and only then writes the PNG.
int WriteRender(const RenderSettings& s) {
    std::string out; // ANSI, as every path the program writes
    // OUT is made absolute here, before any model is loaded, so a relative OUT stays under the
    // directory the command was started from.
    if (!NativeToAnsiPath(AbsolutePath(s.out), out)) return Failure(PathRefusal(s.out));
    // The thumbnail touches none of the viewer's globals.
    if (s.thumbnail) return WriteThumbnail(s, out);

    GfxWindow window;
    window.clientWidth = s.width;
    window.clientHeight = s.height;
    const std::string programDir = ProgramDirectory();
    // gVoxaDir receives the program's own directory in ANSI form; a directory that cannot be
    // converted stops the command.
    if (!NativeToAnsiPath(programDir, gVoxaDir)) return Failure(PathRefusal(programDir));
    // Points at the local window, which supplies the frame's size; the pointer is cleared once the
    // viewer has been released.
    g_pRenderWindow = &window;
    if (s.hasGameDir) {
        VekDir = s.gameDir;
        // Adds a trailing separator, so a game directory of "/games/vek" becomes "/games/vek/".
        if (VekDir.back() != '/' && VekDir.back() != '\\') VekDir += '/';
        isVekDir = 1;
    }
    // A fixed clock makes the turn depend only on --time-ms, so the same arguments produce the
    // same picture.
    SetFixedClock(s.timeMs);

    std::string dir, name;
    SplitPath(s.file, dir, name);
    LoadModel(name, s.scale, dir);
    ZoomFactor = s.zoom;
    // The device is checked only after LoadModel has run.
    if (!g_pDX9Device)
        return Failure("no graphics device (neither the system's OpenGL nor Mesa's software one)");
    RenderDX9();
    const std::vector<std::uint8_t> rgba = ReadTargetPixels(g_pDX9Device);

    // The viewer is released before the read-back result is checked, so an empty read still tears
    // the viewer down.
    ReleaseViewer();
    g_pRenderWindow = nullptr;

    if (rgba.empty()) return Failure("the frame could not be read back");
    Image frame;
    frame.width = static_cast<std::uint32_t>(s.width);
    frame.height = static_cast<std::uint32_t>(s.height);
    // The frame takes the pixels as returned, which are expected to hold width x height RGBA
    // pixels.
    frame.rgba = rgba;
    return WritePng(frame, s.out, out);
}

// "800x600" and "800X600" give 800 and 600; "800", "800x", "800x600px", "0x10" and sides above
// 16384 are all rejected, and from_chars also rejects a leading '+'.
bool ParseSize(const std::string& text, int& w, int& h) {
    const char* p = text.data();
    const char* end = p + text.size();
    auto r = std::from_chars(p, end, w);
    if (r.ec != std::errc() || r.ptr == end || (*r.ptr != 'x' && *r.ptr != 'X')) return false;
    auto r2 = std::from_chars(r.ptr + 1, end, h);
    return r2.ec == std::errc() && r2.ptr == end && w > 0 && h > 0 && w <= 16384 && h <= 16384;
}

} // namespace

int RunRenderCommand(const CliArgs& args) {
    for (const std::string& a : args) {
        if (IsHelpFlag(a)) {
            std::fputs(kHelp, stdout);
            return kExitOk;
        }
    }
    RenderSettings s;
    bool haveFile = false, haveOut = false;
    // Kept as text because its meaning depends on --thumbnail, which may come after --size.
    std::optional<std::string> size; // checked once --thumbnail is known
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& a = args[i];
        // An option that takes a value always consumes the next argument, so "--zoom -5" sets the
        // zoom to -5 rather than being read as an unknown option.
        const bool takesValue = a == "-o" || a == "--size" || a == "--scale" || a == "--time-ms" ||
                                a == "--zoom" || a == "--game-dir";
        if (takesValue && i + 1 >= args.size()) return UsageError("render", a + " needs a value");
        const std::string value = takesValue ? args[i + 1] : std::string();
        if (takesValue) ++i;
        if (a == "-o") {
            s.out = value;
            // "-o" followed by an empty value leaves haveOut false, so the error reported later is
            // "no output given".
            haveOut = !value.empty();
        } else if (a == "--size") {
            // If --size is given more than once, the last one wins.
            size = value;
        } else if (a == "--thumbnail") {
            s.thumbnail = true;
        } else if (a == "--scale") {
            if (!ArgToAnsi(value, s.scale))
                return UsageError("render", "--scale holds characters outside Windows-1252");
        } else if (a == "--time-ms") {
            // Parsing into a uint32 rejects "-1" and reports "4294967296" as out of range;
            // trailing characters such as "10ms" are rejected too.
            auto r = std::from_chars(value.data(), value.data() + value.size(), s.timeMs);
            if (r.ec != std::errc() || r.ptr != value.data() + value.size())
                return UsageError("render",
                                  "--time-ms wants milliseconds from 0 to 4294967295, not '" + value + "'");
        } else if (a == "--zoom") {
            // from_chars accepts "inf" and "nan", so isfinite is needed to turn those away.
            auto r = std::from_chars(value.data(), value.data() + value.size(), s.zoom);
            if (r.ec != std::errc() || r.ptr != value.data() + value.size() || !std::isfinite(s.zoom))
                return UsageError("render", "--zoom wants a number, not '" + value + "'");
        } else if (a == "--game-dir") {
            if (value.empty()) return UsageError("render", "--game-dir needs a directory");
            if (!NativeToAnsiPath(AbsolutePath(value), s.gameDir))
                return UsageError("render", PathRefusal(value));
            s.hasGameDir = true;
        } else if (!a.empty() && a[0] == '-') {
            return UsageError("render", "unknown option '" + a + "'");
        } else if (haveFile) {
            return UsageError("render", "more than one XFILE given");
        } else {
            if (!NativeToAnsiPath(a, s.file)) return Failure(PathRefusal(a));
            haveFile = true;
        }
    }
    if (s.thumbnail && !size) s.width = s.height = kDefaultThumbnailSize;
    if (size) {
        // With --thumbnail a bare number is the side of a square picture.
        const bool square = s.thumbnail && !size->empty() && size->find_first_of("xX") == std::string::npos;
        if (square) {
            if (!ParseThumbnailSize(*size, s.width)) return UsageError("render", ThumbnailSizeError(*size));
            s.height = s.width;
        } else if (!ParseSize(*size, s.width, s.height)) {
            return UsageError("render", "--size wants WIDTHxHEIGHT in pixels (1 to 16384)" +
                                            std::string(s.thumbnail ? " or N (16 to 1024)" : "") + ", not '" +
                                            *size + "'");
        }
    }
    // These checks come after the size check, so a bad --size is reported before a missing XFILE
    // or output.
    if (!haveFile) return UsageError("render", "no XFILE given");
    if (!haveOut) return UsageError("render", "no output given (-o OUT.png)");
    return WriteRender(s);
}
