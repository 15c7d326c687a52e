// vekvoxa-cli thumbnails DIR -o OUTDIR: one picture per model of DIR's catalogue (models that share an X-file
// share one picture), with index.json and the contact sheet index.html beside them.
#include "cli.h"
#include "cli_xli.h"

#include "platform/sys/sys.h"
#include "thumbnails/thumbnails.h"

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cstring>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <map>
#include <set>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Printed when any argument is a help flag, before the other arguments are parsed.
const char kHelp[] =
    "usage: vekvoxa-cli thumbnails DIR -o OUTDIR [--size N] [--jobs N]\n"
    "\n"
    "Loads every XLI file of DIR as 'list' does and writes the picture of every model into OUTDIR (created\n"
    "if missing): what 'render XFILE --thumbnail --size N' draws of the model's X-file (in scenes/xfiles of\n"
    "DIR), as a PNG named after the X-file; models that share an X-file share its picture. Beside them:\n"
    "  index.json   directory, size, and models in catalogue order: xliFile, entry (from 1), ID, name,\n"
    "               class (vehicle or object), xFile, and png (the file in OUTDIR), or png null with error\n"
    "  index.html   a contact sheet of every model, to open in a browser\n"
    "Exit code 0 when every model has its picture, 1 when any has not (the rest is still written).\n"
    "\n"
    "  -o OUTDIR    the folder of the pictures\n"
    "  --size N     pictures of N x N pixels, 16 to 1024 (default 128)\n"
    "  --jobs N     drawing processes, 1 to 256 (default: the number of processor cores)\n";

// jobs is replaced in RunThumbnailsCommand by the number of online processor cores, limited to 1
// to 256.
struct ThumbnailsSettings {
    std::string directory; // as given (UTF-8)
    std::string output;    // as given (UTF-8)
    int size = kDefaultThumbnailSize;
    int jobs = 1;
};

// One model of the catalogue and where its picture comes from.
struct ModelRow {
    // Points into game.catalogue, so each row is valid only while the LoadedGame in
    // WriteThumbnails is alive.
    const xlimodels* record = nullptr;
    int entry = 0; // from 1 within its XLI file
    const xlimodel* model = nullptr;
    // The same index is used in jobs, pngs, modelsOfJob and the outcomes of DrawThumbnails; it
    // stays -1 only for an entry that names no X-file, and such a row always has an error.
    std::ptrdiff_t job = -1; // into the jobs, or -1
    std::string error;       // why there is no picture (UTF-8)
};

std::string U(const std::string& ansi) {
    return AnsiToUtf8(ansi);
}

// Works byte by byte: bytes that are part of multi-byte UTF-8 characters are never ASCII, so they
// pass through unchanged; A&B "x" becomes A&amp;B &quot;x&quot;.
std::string HtmlEscape(std::string_view utf8) {
    std::string out;
    out.reserve(utf8.size());
    for (char c : utf8) {
        switch (c) {
        case '&':
            out += "&amp;";
            break;
        case '<':
            out += "&lt;";
            break;
        case '>':
            out += "&gt;";
            break;
        case '"':
            out += "&quot;";
            break;
        case '\'':
            out += "&#39;";
            break;
        default:
            out += c;
        }
    }
    return out;
}

// Rows are written in catalogue order; pngs[job] is read only when the row has no error, which
// guarantees job is not -1.
std::string IndexJson(const ThumbnailsSettings& s, const std::vector<ModelRow>& rows,
                      const std::vector<std::string>& pngs) {
    std::string out = "{\n  \"directory\": ";
    AppendJsonString(out, s.directory);
    out += ",\n  \"size\": ";
    AppendJsonInt(out, s.size);
    out += ",\n  \"models\": [";
    for (std::size_t i = 0; i < rows.size(); ++i) {
        const ModelRow& r = rows[i];
        // The first model follows the opening bracket after a newline alone; every later model is
        // preceded by a comma and a newline.
        out += i ? ",\n    {\"xliFile\": " : "\n    {\"xliFile\": ";
        AppendJsonString(out, U(r.record->xliFile));
        out += ", \"entry\": ";
        AppendJsonInt(out, r.entry);
        out += ", \"ID\": ";
        AppendJsonInt(out, r.model->ID);
        out += ", \"name\": ";
        AppendJsonString(out, U(r.model->DispName));
        out += r.model->isObject ? ", \"class\": \"object\", \"xFile\": "
                                 : ", \"class\": \"vehicle\", \"xFile\": ";
        AppendJsonString(out, U(r.model->XFile));
        out += ", \"png\": ";
        if (r.error.empty()) {
            AppendJsonString(out, pngs[static_cast<std::size_t>(r.job)]);
        } else {
            out += "null, \"error\": ";
            AppendJsonString(out, r.error);
        }
        out += '}';
    }
    // With no models the array closes on the same line, giving "models": [].
    out += rows.empty() ? "]\n}\n" : "\n  ]\n}\n";
    return out;
}

std::string IndexHtml(const ThumbnailsSettings& s, const std::vector<ModelRow>& rows,
                      const std::vector<std::string>& pngs, std::size_t failed) {
    // The same side value sets the CSS box and the img width and height; min-width keeps each card
    // at least 128 px wide, even for 16-pixel pictures.
    const std::string side = std::to_string(s.size);
    std::string out =
        "<!DOCTYPE html>\n<html lang=\"en\">\n<head>\n<meta charset=\"utf-8\">\n<title>Vek Voxa: " +
        HtmlEscape(s.directory) +
        "</title>\n<style>\n"
        "body{font-family:sans-serif;background:#d4d0c8;margin:1em}\n"
        "ul{list-style:none;padding:0;display:flex;flex-wrap:wrap;gap:8px}\n"
        "li{width:" +
        side +
        "px;min-width:128px;background:#fff;border:1px solid #999;padding:4px;"
        "font-size:12px;overflow-wrap:anywhere}\n"
        "li img,li .none{display:block;width:" +
        side + "px;height:" + side +
        "px;max-width:100%;"
        "object-fit:contain;background:repeating-conic-gradient(#eee 0 25%,#fff 0 50%) 0 0/16px 16px}\n"
        "li.failed{border-color:#c00;background:#fee}\nli .why{color:#c00}\n.name{font-weight:bold}\n"
        "</style>\n</head>\n<body>\n<h1>" +
        HtmlEscape(s.directory) + "</h1>\n<p>" + std::to_string(rows.size()) + " models, " +
        std::to_string(failed) + " without a picture.</p>\n<ul>\n";
    for (const ModelRow& r : rows) {
        const std::string name = HtmlEscape(U(r.model->DispName));
        out += r.error.empty() ? "<li>" : "<li class=\"failed\">";
        if (r.error.empty())
            out += "<img src=\"" + HtmlEscape(pngs[static_cast<std::size_t>(r.job)]) + "\" alt=\"" + name +
                   "\" width=\"" + side + "\" height=\"" + side + "\" loading=\"lazy\">";
        else
            out += "<div class=\"none\"></div>";
        out += "<div class=\"name\">" + name + "</div><div>ID " + std::to_string(r.model->ID) +
               "</div><div>" + HtmlEscape(U(r.record->xliFile)) + " #" + std::to_string(r.entry) + "</div>";
        if (!r.error.empty())
            out +=
                "<div class=\"why\">" + HtmlEscape(U(r.model->XFile)) + ": " + HtmlEscape(r.error) + "</div>";
        out += "</li>\n";
    }
    out += "</ul>\n</body>\n</html>\n";
    return out;
}

// Progress on a terminal: done / total models and models per second, at most ten times a second.
struct Progress {
    bool terminal = false;
    std::size_t total = 0, done = 0;
    // shown starts at the clock's epoch, so the first Add on a terminal always prints.
    std::chrono::steady_clock::time_point start = std::chrono::steady_clock::now(), shown;
    double Seconds() const {
        return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    }
    // done is counted even when stderr is not a terminal; printing is throttled to once per 100
    // ms, except that the line is always printed when done reaches total, so the final count
    // shows.
    void Add(std::size_t models) {
        done += models;
        if (!terminal) return;
        const auto now = std::chrono::steady_clock::now();
        if (done < total && now - shown < std::chrono::milliseconds(100)) return;
        shown = now;
        const double t = Seconds();
        std::fprintf(stderr, "\r%zu / %zu models, %.1f models/s", done, total,
                     t > 0 ? static_cast<double>(done) / t : 0.0);
        std::fflush(stderr);
    }
};

// Prepares OUTDIR, gives one job to each distinct X-file, draws all jobs, copies job errors into
// the rows, then writes index.json and index.html whether or not any picture failed.
int WriteThumbnails(const ThumbnailsSettings& s) {
    std::string dir, error;
    if (!GameDirectory(s.directory, dir, error)) return Failure(error);
    // The output folder: absolute before loading makes the game directory current; created when missing.
    const std::string outNative = AbsolutePath(s.output);
    std::string outAnsi;
    if (!NativeToAnsiPath(outNative, outAnsi)) return Failure(PathRefusal(s.output));
    struct stat st {};
    // An existing non-directory is refused; a missing folder is created together with any missing
    // parents.
    if (stat(outNative.c_str(), &st) == 0) {
        if (!S_ISDIR(st.st_mode)) return Failure("'" + s.output + "' exists and is not a directory");
    } else {
        std::error_code ec;
        std::filesystem::create_directories(outNative, ec);
        if (ec) return Failure("'" + s.output + "' cannot be created: " + ec.message());
    }
    // The folder needs write and search permission for the pictures to be created in it; the
    // reason shown comes from errno as set by access.
    if (access(outNative.c_str(), W_OK | X_OK) != 0)
        return Failure("'" + s.output + "' cannot be written: " + std::strerror(errno));
    // The trailing '/' lets PNG names and index file names be appended directly.
    if (outAnsi.back() != '/') outAnsi += '/';

    const LoadedGame game = LoadGame(dir);
    // Where the XLI dialog's "Show Model" has the viewer load a model's X-file.
    const std::string xfilesDir = dir + "scenes\\xfiles";

    // One job per distinct X-file (as resolved on disk), in the order of first use.
    std::vector<ModelRow> rows;
    std::vector<ThumbnailJob> jobs;
    std::vector<std::string> pngs;
    std::vector<std::size_t> modelsOfJob;
    std::map<std::string, std::size_t> jobOfFile;
    std::set<std::string> taken;
    for (const xlimodels& record : game.catalogue) {
        for (std::size_t k = 0; k < record.Models.size(); ++k) {
            ModelRow r;
            r.record = &record;
            r.entry = static_cast<int>(k) + 1;
            r.model = &record.Models[k];
            if (r.model->XFile.empty()) {
                r.error = "the entry names no X-file";
            } else {
                // emplace keeps the first job for a path already seen; added is then false and it
                // points at that existing job.
                auto [it, added] =
                    jobOfFile.emplace(DiskPath(GetPathIn(xfilesDir, r.model->XFile)), jobs.size());
                if (added) {
                    // The same taken set is passed to every GetThumbnailFileName call, across all
                    // jobs.
                    pngs.push_back(GetThumbnailFileName(r.model->XFile, taken));
                    jobs.push_back(ThumbnailJob{xfilesDir, r.model->XFile, outAnsi + pngs.back()});
                    modelsOfJob.push_back(0);
                }
                r.job = static_cast<std::ptrdiff_t>(it->second);
                // Counts the rows each job serves, so three entries naming one X-file give 3, and
                // finishing that one picture moves the progress on by three models.
                ++modelsOfJob[it->second];
            }
            rows.push_back(std::move(r));
        }
    }

    Progress progress;
    progress.terminal = isatty(STDERR_FILENO) == 1;
    progress.total = rows.size();
    // Rows with no job can never be drawn, so they are counted as done at once; 10 rows of which 8
    // have a job start the count at 2.
    progress.Add(rows.size() - [&] {
        std::size_t n = 0;
        for (std::size_t m : modelsOfJob)
            n += m;
        return n;
    }());
    const std::vector<ThumbnailOutcome> outcomes = DrawThumbnails(
        jobs, s.size, s.size, s.jobs, [&](std::size_t job) { progress.Add(modelsOfJob[job]); });
    // Ends the progress line, which was rewritten in place with '\r'.
    if (progress.terminal) std::fputc('\n', stderr);

    std::size_t failed = 0;
    for (ModelRow& r : rows) {
        // A failed job's error is copied into every row that shares it; rows that already have
        // their own error keep it.
        if (r.job >= 0 && !outcomes[static_cast<std::size_t>(r.job)].written)
            r.error = outcomes[static_cast<std::size_t>(r.job)].error;
        if (!r.error.empty()) ++failed;
    }
    std::size_t drawn = 0, withoutDevice = 0;
    for (const ThumbnailOutcome& o : outcomes) {
        drawn += o.written ? 1 : 0;
        // rfind at position 0 tests for the prefix, so only device failures are counted here.
        withoutDevice += o.error.rfind("no graphics device", 0) == 0 ? 1 : 0;
    }
    // Said once on stderr as well: no picture at all can be made on this system.
    if (withoutDevice != 0 && withoutDevice == outcomes.size()) Failure(outcomes.front().error);

    // Both index files are attempted even after a failed one; a write failure replaces the exit
    // code with the code that Failure returns.
    int code = failed == 0 ? kExitOk : kExitFailure;
    for (const auto& [name, text] :
         {std::pair<const char*, std::string>{"index.json", IndexJson(s, rows, pngs)},
          std::pair<const char*, std::string>{"index.html", IndexHtml(s, rows, pngs, failed)}}) {
        const std::string why = WriteFileAtomic(outAnsi + name, text, false);
        if (!why.empty()) code = Failure(AnsiToUtf8(outAnsi) + name + ": " + why);
    }
    const double seconds = progress.Seconds();
    // The summary always goes to stderr, whether or not it is a terminal; pictures can be fewer
    // than X-files when jobs failed.
    std::fprintf(stderr,
                 "thumbnails: %zu of %zu models have a picture (%zu pictures of %zu X-files) in %.2f s, %.1f "
                 "models/s\n",
                 rows.size() - failed, rows.size(), drawn, jobs.size(), seconds,
                 seconds > 0 ? static_cast<double>(rows.size()) / seconds : 0.0);
    return code;
}

// Rejects empty text, trailing characters ("12px") and values outside low to high; "08" parses as
// 8.
bool ParseCount(const std::string& text, int low, int high, int& n) {
    const char* end = text.data() + text.size();
    const auto r = std::from_chars(text.data(), end, n);
    return !text.empty() && r.ec == std::errc() && r.ptr == end && n >= low && n <= high;
}

} // namespace

// Also called by render for --thumbnail, so both commands accept the same sizes.
bool ParseThumbnailSize(const std::string& text, int& n) {
    return ParseCount(text, kMinThumbnailSize, kMaxThumbnailSize, n);
}

std::string ThumbnailSizeError(const std::string& text) {
    return "--size wants the side of the picture in pixels, " + std::to_string(kMinThumbnailSize) + " to " +
           std::to_string(kMaxThumbnailSize) + ", not '" + text + "'";
}

int RunThumbnailsCommand(const CliArgs& args) {
    for (const std::string& a : args) {
        if (IsHelpFlag(a)) {
            std::fputs(kHelp, stdout);
            return kExitOk;
        }
    }
    ThumbnailsSettings s;
    // sysconf returns -1 on error, which the clamp turns into one process; 512 cores would give
    // 256.
    const long cores = sysconf(_SC_NPROCESSORS_ONLN);
    s.jobs = static_cast<int>(std::clamp<long>(cores, 1, 256));
    bool haveDir = false, haveOut = false;
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& a = args[i];
        const bool takesValue = a == "-o" || a == "--size" || a == "--jobs";
        if (takesValue && i + 1 >= args.size()) return UsageError("thumbnails", a + " needs a value");
        // The value is consumed here, so "-o --size" makes "--size" the output folder.
        const std::string value = takesValue ? args[++i] : std::string();
        if (a == "-o") {
            if (value.empty()) return UsageError("thumbnails", "-o wants a folder");
            s.output = value;
            haveOut = true;
        } else if (a == "--size") {
            if (!ParseThumbnailSize(value, s.size))
                return UsageError("thumbnails", ThumbnailSizeError(value));
        } else if (a == "--jobs") {
            if (!ParseCount(value, 1, 256, s.jobs))
                return UsageError("thumbnails",
                                  "--jobs wants a number of processes, 1 to 256, not '" + value + "'");
        } else if (!a.empty() && a[0] == '-') {
            return UsageError("thumbnails", "unknown option '" + a + "'");
        } else if (haveDir) {
            return UsageError("thumbnails", "more than one DIR given");
        } else {
            // Kept as typed; GameDirectory checks and converts it in WriteThumbnails.
            s.directory = a;
            haveDir = true;
        }
    }
    if (!haveDir) return UsageError("thumbnails", "no DIR given");
    if (!haveOut) return UsageError("thumbnails", "no output folder given (-o OUTDIR)");
    return WriteThumbnails(s);
}
