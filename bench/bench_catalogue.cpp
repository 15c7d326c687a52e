// Loading a large game directory: 200 XLI files with 100,000 models in all, against `wc -w` over the same
// files, in two shapes:
//  - plain (vekvoxa-bench-game): short ASCII names, two type words, the same few values again and again;
//  - varied (vekvoxa-bench-game-varied): long names (X-files, display names, textures in subfolders) with
//    letters of Windows-1252 beyond ASCII, all fourteen type words, scales, IDs and checksums spread wide.
// The directories are written on first use, under $TMPDIR (else /tmp); bench/run_cli_list.sh and
// bench/run_cli_check.sh use them too.
#include "catalogue/catalogue.h"
#include "platform/sys/sys.h"

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

namespace {

constexpr int kFiles = 200;
constexpr int kModelsPerFile = 500;

enum Shape { kPlain = 0, kVaried = 1, kPlainWithXFiles = 2 };

// A small text .x file: one triangle whose material names the model's texture, as the plain shape's XLI files
// name it.
std::string SmallXFile(std::int32_t id) {
    return "xof 0303txt 0032\nMesh {\n 3;\n 0.0;0.0;0.0;,\n 1.0;0.0;0.0;,\n 0.0;1.0;0.0;;\n 1;\n 3;0,1,2;;\n"
           " MeshMaterialList {\n  1;\n  1;\n  0;;\n  Material {\n   1.0;1.0;1.0;1.0;;\n   0.0;\n"
           "   0.0;0.0;0.0;;\n   0.0;0.0;0.0;;\n   TextureFilename {\n    \"scenes\\textures\\tex_" +
           std::to_string(id) + ".bmp\";\n   }\n  }\n }\n}\n";
}

void FillPlain(xlimodel& m, int k, std::int32_t id) {
    m.isObject = k % 3 != 0;
    m.VekType = m.isObject ? "HOUSE_TYPE" : "ENGINE_TYPE";
    m.ID = id;
    m.XFile = "model_" + std::to_string(id) + ".x";
    m.Scale = 0.5f + static_cast<float>(k % 7) * 0.125f;
    m.DispName = "Model_Number_" + std::to_string(id);
    if (m.isObject) {
        m.TexturePath1 = "scenes\\textures\\tex_" + std::to_string(id) + ".bmp";
        m.TexturePath2 = "scenes\\textures\\roof_" + std::to_string(id) + ".bmp";
        m.RGBValue1 = "200";
        m.RGBValue2 = "100";
    } else {
        m.RefModel = "Ref_" + std::to_string(id);
        m.MaxSpeed = 120;
        m.MaxWagons = 8;
    }
    m.Checksum = 1000000 + id;
}

// Names as a mod's lists hold them: words of several languages (ANSI bytes, written as UTF-8), numbers.
void FillVaried(xlimodel& m, int k, std::int32_t id) {
    static const char* const kWords[] = {"G\xFCterwagen_Gro\xDFraum",  "Esta\xE7\xE3o_S\xE3o_Paulo",
                                         "Bahnhof_Empfangsgeb\xE4ude", "Locomotiva_El\xE9trica",
                                         "Stellwerk_Fahrdienstleiter", "Armaz\xE9m_de_Cargas",
                                         "Dampflokomotive_Baureihe",   "Caixa_d'\xC1gua"};
    const VekTypeWord& type = VekTypes[static_cast<std::size_t>(k) % 14];
    const std::string word = kWords[static_cast<std::size_t>(id) % 8];
    const std::string n = std::to_string(id);
    m.isObject = type.cls == VekClass::Object;
    m.VekType = type.word;
    m.ID = static_cast<std::int32_t>((static_cast<std::int64_t>(id) * 104729) % 2000000000);
    m.XFile = word + "_Variante_" + n + (k % 5 == 0 ? "_lod0.X" : ".x");
    m.Scale = static_cast<float>(k % 97 + 1) * 0.0137f + static_cast<float>(id % 11);
    m.DispName = word + "_" + n + "_(Epoche_" + std::to_string(k % 6 + 1) + ")";
    if (m.isObject) {
        m.TexturePath1 = "..\\..\\scenes\\textures\\" + word + "\\Wand_" + n + ".dds";
        m.TexturePath2 = "..\\..\\scenes\\textures\\" + word + "\\Dach_" + n + "_verwittert.dds";
        m.RGBValue1 = std::to_string((id * 37) % 256);
        m.RGBValue2 = std::to_string((id * 101) % 65536);
    } else {
        m.RefModel = "Ref_" + word + "_" + n;
        m.NotUsed = static_cast<float>(id % 1000) / 7.0f;
        m.MaxSpeed = 40 + (id * 13) % 260;
        m.MaxWagons = 1 + id % 60;
    }
    m.Checksum = static_cast<std::int32_t>(static_cast<std::uint32_t>(id) * 2654435761u);
}

// Writes the directory of a shape once per process, in the layout of the program's own writer. The third
// shape is the plain one with its X-files (scenes/xfiles/model_N.x) and every other model's texture (for
// vekvoxa-cli check).
const std::string& GameDirectory(Shape shape) {
    static std::string dirs[3];
    static const char* const kNames[3] = {"vekvoxa-bench-game", "vekvoxa-bench-game-varied",
                                          "vekvoxa-bench-game-xfiles"};
    std::string& path = dirs[shape];
    if (!path.empty()) return path;
    path = (std::filesystem::temp_directory_path() / kNames[shape]).string() + "/";
    std::filesystem::remove_all(path);
    std::filesystem::create_directories(path);
    if (shape == kPlainWithXFiles) {
        std::filesystem::create_directories(path + "scenes/xfiles");
        std::filesystem::create_directories(path + "scenes/textures");
    }
    std::int32_t id = 1;
    for (int f = 0; f < kFiles; ++f) {
        xlimodels r;
        r.xliFile = (shape == kVaried ? "Erweiterung_Stra\xDF"
                                        "enbahn_Linie_"
                                      : "bench_") +
                    std::to_string(f) + ".xli";
        r.Header[0] = CalcXLIChecksumFromPath(r.xliFile);
        r.Header[1] = kModelsPerFile;
        for (int k = 0; k < kModelsPerFile; ++k, ++id) {
            xlimodel m;
            if (shape == kVaried)
                FillVaried(m, k, id);
            else
                FillPlain(m, k, id);
            if (shape == kPlainWithXFiles) {
                // Written plainly: a hundred thousand synced writes would take minutes.
                std::ofstream(path + "scenes/xfiles/" + m.XFile) << SmallXFile(id);
                if (id % 2 == 0) std::ofstream(path + "scenes/textures/tex_" + std::to_string(id) + ".dds");
            }
            r.Models.push_back(std::move(m));
        }
        r.NumModels = kModelsPerFile;
        if (!WriteFileAtomic(path + r.xliFile, FormatXliFile(r), false).empty()) std::abort();
    }
    return path;
}

void BM_LoadCatalogue(benchmark::State& state) {
    const std::string& dir = GameDirectory(static_cast<Shape>(state.range(0)));
    const std::string cwd = GetCurrentDir();
    std::int32_t models = 0;
    for (auto _ : state) {
        std::int32_t numObjects = 0;
        Catalogue c = IniXLIModelsStruct(dir, numObjects);
        benchmark::DoNotOptimize(c.data());
        models = numObjects;
    }
    SetCurrentDir(cwd);
    state.counters["models"] = models;
}
BENCHMARK(BM_LoadCatalogue)->Arg(kPlain)->Arg(kVaried)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_WcWords(benchmark::State& state) {
    const std::string& dir = GameDirectory(static_cast<Shape>(state.range(0)));
    const std::string cmd = "wc -w '" + dir + "'*.xli > /dev/null";
    for (auto _ : state) {
        if (std::system(cmd.c_str()) != 0) state.SkipWithError("wc failed");
    }
}
BENCHMARK(BM_WcWords)->Arg(kPlain)->Arg(kVaried)->Unit(benchmark::kMillisecond)->UseRealTime();

// Writes the directory with X-files for bench/run_cli_check.sh (nothing to measure here).
void BM_WriteXFiles(benchmark::State& state) {
    GameDirectory(kPlainWithXFiles);
    for (auto _ : state) {
    }
}
BENCHMARK(BM_WriteXFiles)->Iterations(1);

} // namespace

BENCHMARK_MAIN();
