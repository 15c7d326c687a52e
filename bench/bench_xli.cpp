// The duplicate-ID check on 1,000,000 models against std::sort of the same IDs, and the ID export of 100,000
// models against writing the same bytes: one write, one write with fsync, and the durable replace by hand.
#include "duplicates/duplicates.h"
#include "platform/sys/sys.h"

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <random>
#include <unistd.h>

namespace {

// `files` XLI files of `perFile` models; about one model in a hundred repeats an earlier model's ID.
Catalogue MakeCatalogue(int files, int perFile) {
    std::mt19937 rng(1006);
    Catalogue c(static_cast<std::size_t>(files));
    std::int32_t next = 1;
    std::vector<std::int32_t> used;
    used.reserve(static_cast<std::size_t>(files) * static_cast<std::size_t>(perFile));
    for (int f = 0; f < files; ++f) {
        xlimodels& r = c[static_cast<std::size_t>(f)];
        r.NumXLI = files;
        r.xliFile = "bench_" + std::to_string(f) + ".xli";
        r.Models.resize(static_cast<std::size_t>(perFile));
        for (xlimodel& m : r.Models) {
            m.xliFile = r.xliFile;
            m.isObject = (next % 3) != 0;
            m.VekType = m.isObject ? "HOUSE_TYPE" : "ENGINE_TYPE";
            m.ID = (!used.empty() && rng() % 100 == 0) ? used[rng() % used.size()] : next++ * 7 % 1000003;
            used.push_back(m.ID);
            m.XFile = "m" + std::to_string(m.ID) + ".x";
            m.Scale = 0.5f;
            m.DispName = "Model_" + std::to_string(m.ID);
            m.Checksum = m.ID;
        }
        r.NumModels = perFile;
    }
    return c;
}

const Catalogue& Million() {
    static const Catalogue c = MakeCatalogue(2000, 500);
    return c;
}

const Catalogue& HundredThousand() {
    static const Catalogue c = MakeCatalogue(200, 500);
    return c;
}

void BM_DuplicateCheck(benchmark::State& state) {
    const Catalogue& c = Million();
    std::size_t groups = 0;
    for (auto _ : state) {
        IDList ids, all, single;
        WriteIDsToList(c, ids);
        GetIDListDoublets(ids, all, single);
        std::int32_t total = 0;
        Catalogue dub = IniXLIDoubletsStruct(single, c, all, total);
        groups = dub.size();
        benchmark::DoNotOptimize(dub.data());
    }
    state.counters["groups"] = static_cast<double>(groups);
}
BENCHMARK(BM_DuplicateCheck)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_SortIds(benchmark::State& state) {
    IDList source;
    WriteIDsToList(Million(), source);
    for (auto _ : state) {
        IDList ids = source;
        std::sort(ids.begin(), ids.end());
        benchmark::DoNotOptimize(ids.data());
    }
}
BENCHMARK(BM_SortIds)->Unit(benchmark::kMillisecond)->UseRealTime();

// Where the export is written: VV_BENCH_DIR, else the system's temporary directory.
std::string ExportPath() {
    const char* dir = std::getenv("VV_BENCH_DIR");
    return (std::filesystem::path(dir && *dir ? dir : std::filesystem::temp_directory_path().string()) /
            "vekvoxa-bench-vek_id.vox")
        .string();
}

void BM_WriteIDsToFile(benchmark::State& state) {
    const Catalogue& c = HundredThousand();
    const std::string path = ExportPath();
    for (auto _ : state) {
        if (!WriteIDsToFile(c, path)) state.SkipWithError("write failed");
    }
    state.counters["bytes"] = static_cast<double>(std::filesystem::file_size(path));
    std::filesystem::remove(path);
}
BENCHMARK(BM_WriteIDsToFile)->Unit(benchmark::kMillisecond)->UseRealTime();

// The baselines below write the bytes that FormatIDsFile gives (built once, outside the loop) over the
// previous iteration's file. One write: open with O_TRUNC, one write, close; no fsync, so nothing is on disk
// when it returns.
void BM_WriteBytesOnce(benchmark::State& state) {
    const std::string bytes = FormatIDsFile(HundredThousand());
    const std::string path = ExportPath();
    for (auto _ : state) {
        const int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        if (fd < 0 || write(fd, bytes.data(), bytes.size()) != static_cast<ssize_t>(bytes.size()))
            state.SkipWithError("write failed");
        if (fd >= 0) close(fd);
    }
    std::filesystem::remove(path);
}
BENCHMARK(BM_WriteBytesOnce)->Unit(benchmark::kMillisecond)->UseRealTime();

// One write and fsync before close: the bytes are on disk when it returns, but a failure can leave a partial
// file.
void BM_WriteBytesOnceSynced(benchmark::State& state) {
    const std::string bytes = FormatIDsFile(HundredThousand());
    const std::string path = ExportPath();
    for (auto _ : state) {
        const int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        if (fd < 0 || write(fd, bytes.data(), bytes.size()) != static_cast<ssize_t>(bytes.size()) ||
            fsync(fd) != 0)
            state.SkipWithError("write failed");
        if (fd >= 0) close(fd);
    }
    std::filesystem::remove(path);
}
BENCHMARK(BM_WriteBytesOnceSynced)->Unit(benchmark::kMillisecond)->UseRealTime();

// The same bytes replaced as WriteFileAtomic replaces a file, by hand: a temporary file in the same
// directory, one write, fsync, close, rename over the old file, fsync of the directory. The floor that these
// safety steps set for the export; BM_WriteIDsToFile minus this is the building of the bytes and our own
// overhead.
void BM_ReplaceBytesDurably(benchmark::State& state) {
    const std::string bytes = FormatIDsFile(HundredThousand());
    const std::string path = ExportPath();
    const std::string dir = std::filesystem::path(path).parent_path().string();
    for (auto _ : state) {
        std::string tmp = path + ".XXXXXX";
        const int fd = mkstemp(tmp.data());
        bool ok = fd >= 0 && write(fd, bytes.data(), bytes.size()) == static_cast<ssize_t>(bytes.size()) &&
                  fsync(fd) == 0;
        if (fd >= 0) ok = close(fd) == 0 && ok;
        ok = ok && rename(tmp.c_str(), path.c_str()) == 0;
        const int dfd = open(dir.c_str(), O_RDONLY | O_DIRECTORY);
        ok = ok && dfd >= 0 && fsync(dfd) == 0;
        if (dfd >= 0) close(dfd);
        if (!ok) {
            unlink(tmp.c_str());
            state.SkipWithError("write failed");
        }
    }
    std::filesystem::remove(path);
}
BENCHMARK(BM_ReplaceBytesDurably)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_FormatIDsFile(benchmark::State& state) {
    const Catalogue& c = HundredThousand();
    for (auto _ : state) {
        std::string bytes = FormatIDsFile(c);
        benchmark::DoNotOptimize(bytes.data());
    }
}
BENCHMARK(BM_FormatIDsFile)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace
BENCHMARK_MAIN();
