// The thumbnail cache: a kept picture is found again only while the X-file and its textures are unchanged;
// a folder that cannot be written is no error.
#include "thumbnails/thumbnail_cache.h"

#include "platform/sys/sys.h"
#include "testing/test_support.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

namespace {

namespace fs = std::filesystem;

// Each test works on a copy of the demo scenes in its own scratch directory, so it can change
// times, sizes and permissions freely.
class Cache : public ::testing::Test {
  protected:
    ScratchDir scratch;
    std::string xFile;                 // a copy of the demo house (ANSI = native here)
    std::vector<std::string> textures; // what it uses
    Image picture;

    void SetUp() override {
        const std::string demo = std::string(VV_SOURCE_DIR) + "/samples/game/scenes/";
        fs::create_directories(scratch.path + "scenes");
        fs::copy(demo, scratch.path + "scenes", fs::copy_options::recursive);
        xFile = scratch.path + "scenes/xfiles/house.x";
        // The texture list comes from the same lookup the thumbnail drawing uses; Store records it
        // with the picture.
        textures = GetThumbnailTextures(scratch.path + "scenes/xfiles", "house.x");
        picture.width = picture.height = 16;
        // One red, opaque texel, so the comparison below fails on a blank picture.
        picture.rgba.assign(16 * 16 * 4, 0);
        picture.rgba[0] = 200;
        picture.rgba[3] = 255;
    }
    // Moves the modification time forward without rewriting, so only the time differs from what
    // was kept.
    static void Touch(const std::string& path, int secondsLater) {
        fs::last_write_time(path, fs::last_write_time(path) + std::chrono::seconds(secondsLater));
    }
};

TEST_F(Cache, TexturesAreThoseTheDrawingResolves) {
    ASSERT_FALSE(textures.empty());
    for (const std::string& t : textures)
        EXPECT_EQ(t.rfind(scratch.path + "scenes/xfiles/", 0), 0u) << t;
    // An unknown model gives an empty list, not an error.
    EXPECT_TRUE(GetThumbnailTextures(scratch.path, "nothing.x").empty());
}

TEST_F(Cache, KeptPictureIsFoundUntilTheXFileOrATextureChanges) {
    const ThumbnailCache cache(scratch.path + "cache");
    Image found;
    EXPECT_FALSE(cache.Find(xFile, 16, found));
    ASSERT_TRUE(cache.Store(xFile, 16, picture, textures));
    ASSERT_TRUE(cache.Find(xFile, 16, found));
    EXPECT_EQ(found.width, 16u);
    EXPECT_EQ(found.rgba, picture.rgba);
    EXPECT_FALSE(cache.Find(xFile, 32, found)); // another size is another picture

    // A texture's modification time changes: a miss; kept anew, found again.
    const std::string texture = [&] {
        for (const std::string& t : textures)
            if (fs::exists(DiskPath(t))) return DiskPath(t);
        return textures.front();
    }();
    ASSERT_TRUE(fs::exists(texture)) << "the demo house has a texture on disk";
    Touch(texture, 5);
    EXPECT_FALSE(cache.Find(xFile, 16, found));
    ASSERT_TRUE(cache.Store(xFile, 16, picture, textures));
    EXPECT_TRUE(cache.Find(xFile, 16, found));

    // The X-file's time, then its size.
    Touch(xFile, 5);
    EXPECT_FALSE(cache.Find(xFile, 16, found));
    ASSERT_TRUE(cache.Store(xFile, 16, picture, textures));
    // Kept anew after the time change, then one byte appended: a size change alone must also give
    // a miss.
    std::ofstream(xFile, std::ios::app) << "\n";
    EXPECT_FALSE(cache.Find(xFile, 16, found));
}

TEST_F(Cache, MissingTextureThatAppearsGivesANewPicture) {
    const ThumbnailCache cache(scratch.path + "cache");
    const std::string absent = scratch.path + "scenes/xfiles/later.dds";
    // A texture absent when the picture is kept is recorded as absent; creating it later must
    // invalidate the picture.
    ASSERT_TRUE(cache.Store(xFile, 16, picture, {absent}));
    Image found;
    EXPECT_TRUE(cache.Find(xFile, 16, found));
    std::ofstream(absent) << "now here";
    EXPECT_FALSE(cache.Find(xFile, 16, found));
}

TEST_F(Cache, BrokenOrForeignFilesAndUnwritableFoldersAreMissesNotErrors) {
    const std::string dir = scratch.path + "cache/";
    const ThumbnailCache cache(dir);
    ASSERT_TRUE(cache.Store(xFile, 16, picture, textures));
    // Every kept file cut short: nothing is found, nothing fails.
    for (const auto& e : fs::directory_iterator(dir))
        fs::resize_file(e.path(), fs::file_size(e.path()) / 2);
    Image found;
    EXPECT_FALSE(cache.Find(xFile, 16, found));

    // A folder that cannot be made, and no folder at all.
    std::ofstream(scratch.path + "file") << "x";
    const ThumbnailCache blocked(scratch.path + "file/cache");
    EXPECT_FALSE(blocked.Store(xFile, 16, picture, textures));
    EXPECT_FALSE(blocked.Find(xFile, 16, found));
    const ThumbnailCache none("");
    EXPECT_FALSE(none.Store(xFile, 16, picture, textures));
    EXPECT_FALSE(none.Find(xFile, 16, found));
    // A missing X-file is never kept.
    EXPECT_FALSE(cache.Store(scratch.path + "gone.x", 16, picture, {}));
}

TEST_F(Cache, ReadOnlyFolderKeepsNothingAndFindsWhatWasKeptBefore) {
    const std::string dir = scratch.path + "cache/";
    ASSERT_TRUE(ThumbnailCache(dir).Store(xFile, 16, picture, textures));
    // Opens the scratch root so the child can get through it, which a private temporary directory
    // would not allow.
    fs::permissions(scratch.path, fs::perms::all & ~fs::perms::others_write & ~fs::perms::group_write);
    // Nobody, the owner included, may write in the cache folder, so the check holds whether or not
    // the tests run as root.
    fs::permissions(dir, fs::perms::owner_read | fs::perms::owner_exec | fs::perms::group_read |
                             fs::perms::group_exec | fs::perms::others_read | fs::perms::others_exec);
    // The child, possibly running as nobody, must still read the X-file and its textures to check
    // them.
    for (const auto& e : fs::recursive_directory_iterator(scratch.path + "scenes"))
        fs::permissions(e.path(), fs::perms::others_read | fs::perms::others_exec, fs::perm_options::add);
    const std::string result = RunAsUnprivilegedUser([&] {
        const ThumbnailCache cache(dir);
        Image found;
        if (!cache.Find(xFile, 16, found)) return std::string("the kept picture is not found");
        if (cache.Store(xFile, 32, picture, textures))
            return std::string("a read-only folder took a picture");
        // A refused Store must leave nothing that a later Find could take for a kept picture.
        if (cache.Find(xFile, 32, found)) return std::string("a picture that was not kept is found");
        return std::string("ok");
    });
    EXPECT_EQ(result, "ok");
}

TEST(CacheDir, FollowsXdgCacheHomeElseHome) {
    // The environment is shared by every test in the process, so the old value is put back or
    // removed at the end.
    const char* savedXdg = std::getenv("XDG_CACHE_HOME");
    const std::string xdg = savedXdg ? savedXdg : "";
    setenv("XDG_CACHE_HOME", "/tmp/xdg", 1);
    EXPECT_EQ(GetThumbnailCacheDir(), "/tmp/xdg/vekvoxa/thumbnails/");
    // A relative value is ignored in favour of HOME/.cache.
    setenv("XDG_CACHE_HOME", "relative", 1); // not absolute: ignored
    EXPECT_EQ(GetThumbnailCacheDir(), std::string(std::getenv("HOME")) + "/.cache/vekvoxa/thumbnails/");
    if (savedXdg)
        setenv("XDG_CACHE_HOME", xdg.c_str(), 1);
    else
        unsetenv("XDG_CACHE_HOME");
}

} // namespace
