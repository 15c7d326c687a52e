// The 3D model viewer: the device and the overlay font, the mesh with its materials and textures and the
// model switch, and the frame with its overlay. One viewer per process: its state is the globals below, all
// used on the user-interface thread only.
#pragma once

#include "formats/image/image.h"
#include "formats/xfile/xfile.h"
#include "platform/gfx/gfx.h"

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// The failure result of the viewer's operations.
constexpr int kViewerFail = static_cast<int>(0x80004005u);

// Colours of the frame (0xAARRGGBB).
constexpr std::uint32_t kBackgroundColor = 0xFFD4D0C8u;  // the grey of the window background
constexpr std::uint32_t kOverlayTextColor = 0xFF007E4Eu; // dark green
constexpr std::uint32_t kWarningTextColor = 0xFFFF0000u; // the request to choose a game directory

// The message shown when no device at all can be created (fixed, not from the string table).
constexpr const char* kNoDeviceText =
    "Es konnte kein DirectX Device erstellt werden!\nFailed to create even the reference device!";
constexpr const char* kNoDeviceCaption = "Initialise DirectX 9";

// The default model, in "scenes/xfiles" of the program directory gVoxaDir.
constexpr const char* kDefaultModelName = "VekVoxa.x";

// ---------------------------------------------------------------------------------------------------------------
// viewer_device.cpp: device and font

// The render device of the main window; null until the first creation. Written by InitialiseDX9 and the model
// switch, released at the end of the main loop; read by everything that draws or loads.
extern GfxDevice* g_pDX9Device;
// The overlay font, made on the device current at its creation. Written by InitialiseFont and the model
// switch.
extern GfxFont* g_pFont;
// The main window's render area that devices are made for: its client size, and its GL context (none: an
// offscreen target of that size). Set by start-up (or the CLI) before the first device; read by InitialiseDX9
// through the model switch and by the overlay for its placement.
extern GfxWindow* g_pRenderWindow;

// Creates g_pDX9Device for the window (a device left from before is released first) and sets the white global
// ambient. Returns 1, or kViewerFail (after the fixed two-line message when no device can be had at all).
int InitialiseDX9(GfxWindow* hWnd);
// Creates g_pFont on g_pDX9Device: 20 pixels high, semi-bold, "Arial" (or the face the system substitutes).
void InitialiseFont();
// Releases what the viewer holds when the program ends: the model, then the device, then the font (all null
// afterwards).
void ReleaseViewer();

// ---------------------------------------------------------------------------------------------------------------
// viewer_files.cpp: meshes and textures from files (paths are ANSI and pass through the case-insensitive
// resolver)

// The viewer's material for a subset: the file's colours, the ambient colour made equal to the diffuse
// colour, specular and emissive with alpha 1.
GfxMaterial ViewerMaterial(const XMaterial& source);
// The .x reader's mesh as the device takes it (positions, normals, texture coordinates, indices, subsets).
GfxMeshData MeshDataOf(const XMesh& mesh);
// Reads and decodes a texture file as the viewer loads it (DDS, BMP, PNG, TGA). False with one sentence in
// `error`.
bool LoadTextureImage(std::string_view ansiPath, Image& image, std::string& error);
// Loads an .x file into a mesh on the device with its material list. Null on failure, with `error` filled
// (running out of memory included).
GfxMesh* CreateMeshFromX(GfxDevice* device, std::string_view ansiPath, std::vector<XMaterial>& materials,
                         XLoadError& error);
// Loads a texture file (LoadTextureImage) into a texture. Null on failure, with `error` set to one sentence.
GfxTexture* CreateTextureFromFile(GfxDevice* device, std::string_view ansiPath, std::string& error);

// ---------------------------------------------------------------------------------------------------------------
// viewer_mesh.cpp: mesh and materials, the model switch

// The loaded mesh (null when none). Written by LoadMeshFromX and ReleaseDX9Objects; read by RenderDX9.
extern GfxMesh* g_pMesh;
// Number of materials = number of subsets drawn (0 when no mesh). Written by LoadMeshFromX; read by the
// loaders and RenderDX9.
extern std::uint32_t g_dwNumMaterials;
// The material list of the last load, pending until LoadMaterialFromBuffer takes it over (then empty).
extern std::vector<XMaterial> g_DX9MtrlBuffer;
// Per-subset materials (ambient made equal to diffuse) and textures (null: untextured), g_dwNumMaterials
// each. Written by LoadMaterialFromBuffer, emptied by ReleaseDX9Objects; read by RenderDX9.
extern std::vector<GfxMaterial> g_pMeshMaterials;
extern std::vector<GfxTexture*> g_pMeshTextures;
// The most recently resolved texture path (a file path). Written by LoadMaterialFromBuffer.
extern std::string XTextureDir;
// The model's scale as decimal text ("0.5" at start). Written by the model switch; read by
// InitialiseWorldMatrix.
extern std::string gsvScale;
// The file name that the overlay shows ("VekVoxa.x" at start). Written by the model switch and the chooser.
extern std::string szFileName;
// The path of the X-file that the load command shows ("*.X" at start); the fallback writes the default name.
extern std::string szFile;
// The camera's X coordinate (-10 at start and after every model switch). Written by the switch and the zoom
// keys.
extern float ZoomFactor;

// The files of the shown model, as its last load (start-up, the model switch) found them. Written by
// LoadMeshFromX (folder and name, even when the load fails) and LoadMaterialFromBuffer (textures), and by a
// reload that shows a new picture; read by the reload and by whoever watches the files.
struct ShownModel {
    std::string dir;   // the current directory of the load (absolute ANSI; empty when it had no ANSI name)
    std::string xFile; // as LoadMeshFromX was given it
    std::vector<std::string> texturePaths;    // per subset, resolved from dir; empty: no texture name
    std::vector<std::string> textureFailures; // per subset: why its texture did not load; empty: it did
};
extern ShownModel gShownModel;

// Runs after every load of a model's materials (start-up, the model switch), when the shown model's files may
// be others: the shell watches them anew there. Empty: nothing runs.
void SetModelShownListener(std::function<void()> listener);

// What LoadSubsets makes of a material list: per subset its material, texture (null: none or failed), the
// resolved texture path (empty: no texture name) and why the texture failed (empty: it loaded or has none).
struct SubsetLoad {
    std::vector<GfxMaterial> materials;
    std::vector<GfxTexture*> textures;
    std::vector<std::string> texturePaths;
    std::vector<std::string> failures;
    int withoutTexture = 0;
};
// Materials and textures of `count` subsets from `buffer` (missing entries: default materials), the textures
// resolved from the current directory and loaded on `device`. Shows nothing.
SubsetLoad LoadSubsets(GfxDevice* device, const std::vector<XMaterial>& buffer, std::uint32_t count);

// Loads the .x file (relative to the current directory or absolute) into g_pMesh, g_DX9MtrlBuffer and
// g_dwNumMaterials. Returns 1, or kViewerFail after message 40017 (also without a device); the text says why
// on its next line unless the file does not exist.
int LoadMeshFromX(std::string_view szXFile);
// Builds g_pMeshMaterials and g_pMeshTextures from g_DX9MtrlBuffer while the current directory is the
// X-file's: each texture name is resolved (GetTexturePath, catalogue.h) and loaded; a missing one is reported
// (40015), and the materials without texture name are counted in one message (40016). Empties
// g_DX9MtrlBuffer.
void LoadMaterialFromBuffer();
// Gives up the textures, both arrays and the mesh. The device and the font stay.
void ReleaseDX9Objects();
// The model switch: shows the X-file `xFileName` (relative to `xDir`, or absolute) at the scale text `scale`.
// Releases the model and the device, makes a new device for g_pRenderWindow, makes `xDir` current, loads the
// mesh (falling back to the default model when it cannot be loaded or `xDir` cannot be made current), its
// materials and textures, resets the zoom and makes the font anew.
void LoadModel(std::string_view xFileName, std::string_view scale, std::string_view xDir);

// ---------------------------------------------------------------------------------------------------------------
// viewer_reload.cpp: the shown model read again when its files change on disk

// Why the last reload kept the former picture: the overlay's last line (ANSI), empty after a reload that
// showed the new picture and after every load. Written by ReloadShownModel and LoadMeshFromX; read by the
// overlay.
extern std::string gReloadProblem;
// The files the shown model is made of, for watching: the X-file and every texture path, absolute where the
// load's folder is known. Empty before the first load.
std::vector<std::string> ShownModelFiles();
// Reads the shown model's X-file and textures again and, when all is well, shows them in place of the former
// ones, keeping the device, the font, the zoom, the turn and the scale. A file that cannot be read (a texture
// that also failed in the shown picture aside) keeps the former picture and says why in gReloadProblem; no
// message is shown. The current directory is the same afterwards. True when the new picture is shown.
bool ReloadShownModel();

// ---------------------------------------------------------------------------------------------------------------
// viewer_chooser.cpp: the X-file chooser (needs a backend of platform/ui)

// Lets the user choose an existing .x file, starting in the game's "scenes/xfiles". Returns 1 when one was
// chosen: szFile then holds its full path, szFileName its name, and its directory is current. Returns 0 on a
// cancel, and nothing changes; also for a file whose path Windows-1252 cannot hold, after its refusal.
int LoadXFileDlg();

// ---------------------------------------------------------------------------------------------------------------
// viewer_render.cpp: the frame

// The millisecond clock of the frames: the system's tick count (GetTickMs), or, while a fixed value is set,
// that value (the CLI's headless renders of a given moment, tests).
std::uint32_t GetClockMs();
void SetFixedClock(std::optional<std::uint32_t> ms);
// The states a model is drawn with, in the window and in thumbnails: depth test, no culling, alpha test and
// source-alpha blending.
void SetModelDrawStates(GfxDevice* d);
// Draws and presents one frame: the model turning about Z, then the five-line overlay. Does nothing without a
// device; without a mesh only the overlay is drawn; with ZoomFactor exactly 0 (no camera direction) the model
// is left out of the frame.
void RenderDX9();
// Sets the world transform of the moment: scaling by twice the scale text's value, then the turn about Z by
// the clock's milliseconds / 2500 radians.
void InitialiseWorldMatrix();
// Draws the overlay lines (counts, game directory or the request for one, file name) in the lower left
// corner.
void WriteXFileName();
// The value of a decimal text as the C library's atof reads it in the C locale (leading white space skipped,
// the conversion stops at the first character that does not fit, 0 without a number), whatever the process
// locale.
double GetScaleValue(std::string_view text);
