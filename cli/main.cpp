#include "cli.h"

#include "resources/resources.h"

#include <cstdio>
#include <cstring>
#include <new>

namespace {

const CliCommand kCommands[] = {
    {"list", "list DIR [--json]          load every XLI file of DIR and print the catalogue", RunListCommand},
    {"checksum", "checksum NAME...           print the name checksum of each XLI file name",
     RunChecksumCommand},
    {"dups", "dups DIR [--json]          the duplicate-ID check on the catalogue of DIR", RunDupsCommand},
    {"export-ids", "export-ids DIR [-o FILE]   write the ID export (DIR/vek_id.vox)", RunExportIdsCommand},
    {"compose", "compose DIR NAME MODEL...  write a new XLI file from models of DIR (FILE:N or ID)",
     RunComposeCommand},
#ifdef VV_WITH_VIEWER
    {"check", "check DIR [--json]         report what is wrong with the XLI files of DIR", RunCheckCommand},
    {"mesh-info", "mesh-info XFILE [--json]   faces, vertices and materials of an .x file",
     RunMeshInfoCommand},
    {"render", "render XFILE -o OUT.png    draw one frame of an .x file into a PNG, headless",
     RunRenderCommand},
    {"thumbnails", "thumbnails DIR -o OUTDIR    one PNG per model of DIR, with index.json and index.html",
     RunThumbnailsCommand},
#endif
};

void PrintUsage(std::FILE* to) {
    std::fputs("usage: vekvoxa-cli COMMAND [ARGS...]\n\ncommands:\n", to);
    for (const CliCommand& c : kCommands)
        std::fprintf(to, "  %s\n", c.synopsis);
    std::fputs("\n'vekvoxa-cli COMMAND --help' describes a command.\n", to);
}

} // namespace

int main(int argc, char** argv) {
    RegisterResources();
    if (argc < 2) {
        PrintUsage(stderr);
        return kExitUsage;
    }
    const std::string name = argv[1];
    if (IsHelpFlag(name)) {
        PrintUsage(stdout);
        return kExitOk;
    }
    for (const CliCommand& c : kCommands) {
        if (name != c.name) continue;
        try {
            return c.run(CliArgs(argv + 2, argv + argc));
        } catch (const std::bad_alloc&) {
            return Failure("not enough memory");
        }
    }
    std::fprintf(stderr, "vekvoxa-cli: unknown command '%s'\n\n", name.c_str());
    PrintUsage(stderr);
    return kExitUsage;
}
