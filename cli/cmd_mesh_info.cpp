// vekvoxa-cli mesh-info XFILE [--json]: what the viewer makes of an .x file, without drawing it.
#include "cli.h"

#include "catalogue/catalogue.h"
#include "platform/sys/sys.h"
#include "viewer/viewer.h"

#include <cstdio>

namespace {

// Printed when any argument is a help flag, because RunMeshInfoCommand looks for help flags in a
// first pass before it checks any other argument.
const char kHelp[] = "usage: vekvoxa-cli mesh-info XFILE [--json]\n"
                     "\n"
                     "Loads the .x file as the viewer does and prints its face and vertex counts and, per "
                     "material, its colours\n"
                     "(the ambient colour is the diffuse colour, as the viewer draws it), the texture name "
                     "as written in the file,\n"
                     "the texture file that name stands for (relative to the X-file's directory) and whether "
                     "that file loads.\n"
                     "A file that does not load gives exit code 1 and the reason on stderr.\n"
                     "\n"
                     "  --json   one JSON object instead of the text lines\n";

// Writes the four channels as one JSON array, opening with "[" before the first channel and
// putting ", " before each of the others, so r, g, b, a come out as [r, g, b, a] with each number
// formatted by AppendJsonFloat.
void AppendColorJson(std::string& out, const GfxColor& c) {
    const float channels[4] = {c.r, c.g, c.b, c.a};
    for (int i = 0; i < 4; ++i) {
        out += i ? ", " : "[";
        AppendJsonFloat(out, channels[i]);
    }
    out += ']';
}

// The first n channels (r, g, b, a) as "%g" numbers separated by spaces.
std::string ColorText(const GfxColor& c, int n) {
    // n must be at most 4, the size of this array; the text output passes 4 for diffuse and
    // ambient and 3 for specular and emissive, so channels 1, 0.5, 0, 1 with n = 3 give "1 0.5 0".
    const float channels[4] = {c.r, c.g, c.b, c.a};
    std::string o;
    for (int i = 0; i < n; ++i) {
        char buf[32];
        std::snprintf(buf, sizeof buf, "%s%g", i ? " " : "", static_cast<double>(channels[i]));
        o += buf;
    }
    return o;
}

// file holds the XFILE argument after NativeToAnsiPath has converted it.
struct MeshInfoSettings {
    std::string file; // ANSI
    bool json = false;
};

// One entry per material, at the material's index; for a material that names no texture, resolved
// stays empty and loaded stays false.
struct TextureCheck {
    std::string resolved; // ANSI, relative to the X-file's directory
    bool loaded = false;
    // Filled by LoadTextureImage when the texture does not load, and printed only in that case.
    std::string why;
};

// Loads the mesh, checks each named texture under the X-file's directory, then prints either the
// JSON object or the text lines; the only non-success return is through Failure when the file does
// not load.
int WriteMeshInfo(const MeshInfoSettings& s) {
    XMesh mesh;
    XLoadError error;
    // On a load failure the command returns here, before the current directory is changed.
    if (!LoadXFile(s.file, mesh, error)) return Failure(error.describe());

    // Texture names are resolved relative to the X-file's directory, as the model switch makes it current,
    // and loaded as the viewer loads them.
    std::string dir, name;
    SplitPath(s.file, dir, name);
    // Saved so the current directory can be put back at the end of the loop; the loop has no early
    // exit, so the directory is always restored before any output.
    const std::string before = GetCurrentDir();
    SetCurrentDir(dir);
    // Sized to the material count so that index i of checks, mesh.materials and mesh.subsets all
    // describe the same material.
    std::vector<TextureCheck> checks(mesh.materials.size());
    for (std::size_t i = 0; i < mesh.materials.size(); ++i) {
        if (mesh.materials[i].textureFilename.empty()) continue;
        checks[i].resolved = GetTexturePath(mesh.materials[i].textureFilename);
        // The decoded image is thrown away; only the success flag and the reason are kept.
        Image image;
        checks[i].loaded = LoadTextureImage(checks[i].resolved, image, checks[i].why);
    }
    SetCurrentDir(before);

    if (s.json) {
        std::string o = "{\"file\": ";
        AppendJsonBytes(o, s.file);
        o += ", \"faces\": " + std::to_string(mesh.faceCount()) +
             ", \"vertices\": " + std::to_string(mesh.vertexCount()) + ", \"materials\": [";
        for (std::size_t i = 0; i < mesh.materials.size(); ++i) {
            const XMaterial& x = mesh.materials[i];
            // Colours are taken from the converted material, so the printed values are the ones
            // the viewer uses rather than the raw values in the file.
            const GfxMaterial m = ViewerMaterial(x);
            o += i ? ", " : "";
            // Reads the face count from subsets[i] by the material's index, so material i reports
            // the faces of subset i.
            o += "{\"faces\": " + std::to_string(mesh.subsets[i].faceCount) + ", \"diffuse\": ";
            AppendColorJson(o, m.diffuse);
            o += ", \"ambient\": ";
            AppendColorJson(o, m.ambient);
            o += ", \"specular\": ";
            AppendColorJson(o, m.specular);
            o += ", \"emissive\": ";
            AppendColorJson(o, m.emissive);
            o += ", \"power\": ";
            AppendJsonFloat(o, m.power);
            // A material without a texture still gets all three keys, with null, null and false,
            // so every material object has the same keys; "error" appears only when a named
            // texture fails to load.
            if (x.textureFilename.empty()) {
                o += ", \"texture\": null, \"resolved\": null, \"loaded\": false";
            } else {
                o += ", \"texture\": ";
                AppendJsonBytes(o, x.textureFilename);
                o += ", \"resolved\": ";
                AppendJsonBytes(o, checks[i].resolved);
                o += checks[i].loaded ? ", \"loaded\": true" : ", \"loaded\": false";
                if (!checks[i].loaded) {
                    o += ", \"error\": ";
                    AppendJsonBytes(o, checks[i].why);
                }
            }
            o += "}";
        }
        o += "]}\n";
        std::fputs(o.c_str(), stdout);
        return kExitOk;
    }

    // Names are converted from ANSI to UTF-8 for the terminal; face and vertex counts are printed
    // with %u.
    std::printf("file: %s\nfaces: %u\nvertices: %u\nmaterials: %zu\n", AnsiToUtf8(s.file).c_str(),
                mesh.faceCount(), mesh.vertexCount(), mesh.materials.size());
    for (std::size_t i = 0; i < mesh.materials.size(); ++i) {
        const XMaterial& x = mesh.materials[i];
        const GfxMaterial m = ViewerMaterial(x);
        std::printf("material %zu: %u faces\n", i, mesh.subsets[i].faceCount);
        std::printf("  diffuse  %s\n  ambient  %s\n  specular %s\n  emissive %s\n  power    %g\n",
                    ColorText(m.diffuse, 4).c_str(), ColorText(m.ambient, 4).c_str(),
                    ColorText(m.specular, 3).c_str(), ColorText(m.emissive, 3).c_str(),
                    static_cast<double>(m.power));
        if (x.textureFilename.empty()) {
            std::printf("  texture  none\n");
            continue;
        }
        // The temporary string built for "no (...)" lives until the end of the full expression, so
        // its c_str() stays valid while printf runs.
        std::printf("  texture  \"%s\"\n  resolved %s\n  loaded   %s\n",
                    AnsiToUtf8(x.textureFilename).c_str(), AnsiToUtf8(checks[i].resolved).c_str(),
                    checks[i].loaded ? "yes" : ("no (" + AnsiToUtf8(checks[i].why) + ")").c_str());
    }
    return kExitOk;
}

} // namespace

// Help wins wherever it appears, because the first loop returns before the second loop can report
// an error in any other argument.
int RunMeshInfoCommand(const CliArgs& args) {
    MeshInfoSettings s;
    bool haveFile = false;
    for (const std::string& a : args) {
        if (IsHelpFlag(a)) {
            std::fputs(kHelp, stdout);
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
            // A path that cannot be converted to ANSI goes through Failure instead of UsageError.
            if (!NativeToAnsiPath(a, s.file)) return Failure(PathRefusal(a));
            haveFile = true;
        }
    }
    if (!haveFile) return UsageError("mesh-info", "no XFILE given");
    return WriteMeshInfo(s);
}
