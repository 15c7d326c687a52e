// The mod room's own cases that the command line cannot reach easily: a link out of the game directory, a
// file that vanishes while packing, a folder the user cannot write or read.
#include "mods/mods.h"

#include "testing/test_support.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <sys/stat.h>

namespace fs = std::filesystem;

namespace {

const std::string kSamples = std::string(VV_SOURCE_DIR) + "/samples/game/";

// A copy of the demo game directory with a small XLI file of the tree and the wagon, and room beside it.
struct PackFixture : ScratchDir {
    std::string game = path + "game/";
    PackFixture() {
        fs::copy(kSamples, game, fs::copy_options::recursive);
        write("game/mine.xli",
              "1\r\n2\r\nPLANT_TYPE\t9003\ttree.x\t0.5\tTree\r\n\t-\r\n\t-\r\n\t0\r\n\t0\r\n\t1\r\n"
              "CWAGON_TYPE\t9002\twagon.x\t0.5\tWagon\r\n\tRef\r\n\t0\r\n\t100\r\n\t0\r\n\t1\r\n");
    }
    // The names directly in the scratch folder (what a pack left beside the game).
    std::vector<std::string> Beside() const {
        std::vector<std::string> names;
        for (const auto& e : fs::directory_iterator(path))
            names.push_back(e.path().filename().string());
        std::sort(names.begin(), names.end());
        return names;
    }
};

TEST(ModPack, PlansEveryNeededFileOnceInPathOrder) {
    PackFixture f;
    const ModPackPlan plan = PlanModPack(f.game, "MINE.xli"); // letter case ignored when no exact name
    ASSERT_EQ(plan.error, "");
    EXPECT_TRUE(plan.missing.empty());
    std::vector<std::string> rel;
    for (const ModPackFile& file : plan.files)
        rel.push_back(file.relPath);
    EXPECT_EQ(rel, (std::vector<std::string>{"mine.xli", "scenes/textures/tree.dds",
                                             "scenes/textures/wagon.dds", "scenes/textures/white.dds",
                                             "scenes/xfiles/tree.x", "scenes/xfiles/wagon.x"}));
}

TEST(ModPack, ALinkOutOfTheGameDirectoryIsRefusedAsAMissingFileIs) {
    PackFixture f;
    f.write("secret.dds", "not the game's");
    fs::remove(f.game + "scenes/textures/tree.dds");
    fs::create_symlink(f.path + "secret.dds", f.game + "scenes/textures/tree.dds");
    const ModPackPlan plan = PlanModPack(f.game, "mine.xli");
    ASSERT_EQ(plan.missing.size(), 1u);
    EXPECT_EQ(plan.missing[0].file, "scenes/TEXTURES/TREE.DDS");
    EXPECT_EQ(plan.missing[0].why, "outside the game directory");
    EXPECT_EQ(plan.missing[0].model, "mine.xli:1 (ID 9003, Tree), texture of scenes/xfiles/tree.x");
    EXPECT_EQ(WriteModPack(plan, f.path + "out.zip"), "the pack is incomplete");
    EXPECT_FALSE(fs::exists(f.path + "out.zip"));
}

// A needed file that cannot be read while packing: no archive or folder, no temporary left.
TEST(ModPack, AFailedWriteLeavesNothingBehind) {
    for (const char* out : {"out.zip", "out"}) {
        SCOPED_TRACE(out);
        PackFixture f;
        const ModPackPlan plan = PlanModPack(f.game, "mine.xli");
        ASSERT_TRUE(plan.missing.empty());
        fs::remove(f.game + "scenes/xfiles/wagon.x");
        const std::string why = WriteModPack(plan, f.path + out);
        EXPECT_NE(why.find("scenes/xfiles/wagon.x: "), std::string::npos) << why;
        EXPECT_EQ(f.Beside(), std::vector<std::string>{"game"});
    }
}

TEST(ModPack, AFolderThatCannotBeWrittenIsReported) {
    PackFixture f;
    const ModPackPlan plan = PlanModPack(f.game, "mine.xli");
    ASSERT_TRUE(plan.missing.empty());
    ASSERT_EQ(chmod(f.path.c_str(), 0755), 0);
    fs::permissions(f.game, fs::perms::all, fs::perm_options::add); // readable for the unprivileged child
    fs::permissions(f.path, fs::perms::others_read | fs::perms::others_exec, fs::perm_options::add);
    const std::string why = RunAsUnprivilegedUser([&] { return WriteModPack(plan, f.path + "out.zip"); });
    EXPECT_EQ(why, "cannot write in '" + f.path.substr(0, f.path.size() - 1) + "': Permission denied");
    EXPECT_EQ(f.Beside(), std::vector<std::string>{"game"});
}

TEST(ModCheck, FoldersThatCannotBeReadAreNoMod) {
    ScratchDir d;
    fs::create_directories(d.path + "game");
    fs::create_directories(d.path + "mod");
    d.write("mod/a.xli", "1\r\n0\r\n");
    ASSERT_EQ(chmod(d.path.c_str(), 0755), 0);
    ASSERT_EQ(chmod((d.path + "mod").c_str(), 0700), 0);
    EXPECT_EQ(GetModDirProblem(d.path + "game", d.path + "mod"), ModDirProblem::None);
    const std::string seen = RunAsUnprivilegedUser(
        [&] { return std::to_string(static_cast<int>(GetModDirProblem(d.path + "game", d.path + "mod"))); });
    EXPECT_EQ(seen, std::to_string(static_cast<int>(ModDirProblem::Unreadable)));
    // A link to the game directory is the game directory.
    fs::create_directory_symlink(d.path + "game", d.path + "link");
    EXPECT_EQ(GetModDirProblem(d.path + "game", d.path + "link"), ModDirProblem::SameAsGame);
}

} // namespace
