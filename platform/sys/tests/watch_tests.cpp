// Changes on disk: real files in a scratch folder, changed as editors and users change them. inotify queues
// an event before the system call that caused it returns, so each change is read at once, without waiting.
#include "platform/sys/sys.h"
#include "testing/test_support.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

namespace {

namespace fs = std::filesystem;

// watch is declared after scratch, so it is destroyed first, while the folder still exists.
struct Watched {
    ScratchDir scratch;
    FileWatch watch;

    // Each instance starts with scenes/xfiles in its own scratch folder.
    Watched() { fs::create_directories(scratch.path + "scenes/xfiles"); }
    std::string P(const std::string& relative) const { return scratch.path + relative; }
    // Changed fails the test on overflow, so it is used only where the queue cannot fill up; the
    // overflow test reads ReadChanges directly.
    std::vector<std::string> Changed() {
        FileWatchChanges c = watch.ReadChanges();
        EXPECT_FALSE(c.overflow);
        return c.paths;
    }
};

using Paths = std::vector<std::string>;

} // namespace

TEST(FileWatch, SeesAFileChangedAsEditorsChangeIt) {
    struct Case {
        const char* what;
        std::function<void(const Watched&)> change;
        bool seen;
    };
    const Case cases[] = {
        {"written in place", [](const Watched& w) { w.scratch.write("scenes/xfiles/a.x", "new"); }, true},
        {"replaced by a rename",
         [](const Watched& w) {
             w.scratch.write("scenes/xfiles/.a.x.swp", "new");
             // The replacement is written under another name and renamed over a.x, as editors
             // save.
             fs::rename(w.P("scenes/xfiles/.a.x.swp"), w.P("scenes/xfiles/a.x"));
         },
         true},
        {"removed", [](const Watched& w) { fs::remove(w.P("scenes/xfiles/a.x")); }, true},
        {"removed and created again in other letter case",
         [](const Watched& w) {
             fs::remove(w.P("scenes/xfiles/a.x"));
             w.scratch.write("scenes/xfiles/A.X", "new");
         },
         true},
        {"made unreadable",
         [](const Watched& w) { fs::permissions(w.P("scenes/xfiles/a.x"), fs::perms::none); }, true},
        {"another file of the folder written",
         [](const Watched& w) { w.scratch.write("scenes/xfiles/b.x", "other"); }, false},
        {"a file of that name elsewhere", [](const Watched& w) { w.scratch.write("a.x", "other"); }, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // A fresh folder and watch for each case keep one case's events out of the next.
        Watched w;
        w.scratch.write("scenes/xfiles/a.x", "old");
        // Watch takes pairs of path and ending; an empty ending watches a single file.
        w.watch.Watch({{w.P("scenes/xfiles/a.x"), ""}});
        ASSERT_GE(w.watch.Fd(), 0);
        // Nothing may be reported before a change, not even the setup writes.
        EXPECT_EQ(w.Changed(), Paths{});
        c.change(w);
        EXPECT_EQ(w.Changed(), c.seen ? Paths{w.P("scenes/xfiles/a.x")} : Paths{});
        // A second read right after must be empty, so each change is drained by the read that
        // reports it.
        EXPECT_EQ(w.Changed(), Paths{}); // told once
    }
}

TEST(FileWatch, RelativePathsAndLetterCaseResolveAsTheViewerFindsFiles) {
    Watched w;
    w.scratch.write("scenes/xfiles/Tex.DDS", "old");
    ASSERT_TRUE(SetCurrentDir(w.P("scenes/xfiles")));
    // The path is relative and spelled with other letter case and backslashes.
    w.watch.Watch({{"..\\XFILES\\tex.dds", ""}});
    // The relative path was joined with the current directory at Watch time, so changing it
    // afterwards does not move the watch.
    ASSERT_TRUE(SetCurrentDir(w.scratch.path)); // the path stays where it was given
    w.scratch.write("scenes/xfiles/Tex.DDS", "new");
    const Paths changed = w.Changed();
    ASSERT_EQ(changed.size(), 1u);
    // The reported path is the given text after the old current directory, not the spelling found
    // on disk.
    EXPECT_EQ(changed[0], w.P("scenes/xfiles/..\\XFILES\\tex.dds"));
}

// In a folder, only entries whose names end in .xli, matched without case, count; added, changed
// and renamed-away entries each give one report naming the folder.
TEST(FileWatch, AFolderCountsItsEntriesWithTheEnding) {
    Watched w;
    w.watch.Watch({{w.P(""), ".xli"}});
    const Paths folder = {w.P("")};
    w.scratch.write("notes.txt", "x");
    EXPECT_EQ(w.Changed(), Paths{});
    w.scratch.write("MOD.XLI", "x"); // added
    EXPECT_EQ(w.Changed(), folder);
    w.scratch.write("MOD.XLI", "y"); // changed
    EXPECT_EQ(w.Changed(), folder);
    fs::rename(w.P("MOD.XLI"), w.P("mod.txt")); // gone by a rename
    EXPECT_EQ(w.Changed(), folder);
    fs::remove(w.P("mod.txt"));
    // mod.txt no longer matches the ending, so its removal is not reported.
    EXPECT_EQ(w.Changed(), Paths{});
}

TEST(FileWatch, AFolderRemovedOrRenamedIsAChangeAndItsReturnIsSeen) {
    // The parent folder of the watched file goes away, once by removal and once by a rename.
    for (const bool rename : {false, true}) {
        SCOPED_TRACE(rename ? "renamed" : "removed");
        Watched w;
        w.scratch.write("scenes/xfiles/a.x", "old");
        const std::string file = w.P("scenes/xfiles/a.x");
        w.watch.Watch({{file, ""}});
        if (rename)
            fs::rename(w.P("scenes/xfiles"), w.P("scenes/moved"));
        else
            fs::remove_all(w.P("scenes/xfiles"));
        // Losing the folder counts as a change to the file, reported once.
        EXPECT_EQ(w.Changed(), Paths{file});
        EXPECT_EQ(w.Changed(), Paths{});
        // Watching went on at the ancestor: what happens in the moved folder is not ours, the return is.
        if (rename) w.scratch.write("scenes/moved/a.x", "elsewhere");
        EXPECT_EQ(w.Changed(), Paths{});
        fs::create_directories(w.P("scenes/xfiles"));
        // Making the folder again is reported even before the file returns.
        EXPECT_EQ(w.Changed(), Paths{file});
        w.scratch.write("scenes/xfiles/a.x", "back");
        EXPECT_EQ(w.Changed(), Paths{file});
    }
}

TEST(FileWatch, AWatchedFolderRemovedAndMadeAgainIsSeenThroughItsParent) {
    Watched w;
    const std::string folder = w.P("game/");
    fs::create_directories(folder);
    w.watch.Watch({{folder, ".xli"}});
    fs::remove_all(w.P("game"));
    // The watched folder's own removal and its return are both seen, and after that a new matching
    // entry inside it.
    EXPECT_EQ(w.Changed(), Paths{folder});
    fs::create_directories(w.P("game"));
    EXPECT_EQ(w.Changed(), Paths{folder});
    w.scratch.write("game/a.xli", "x");
    EXPECT_EQ(w.Changed(), Paths{folder});
}

TEST(FileWatch, ABurstIsToldOnceAndALostQueueAsEverythingChanged) {
    Watched w;
    w.scratch.write("scenes/xfiles/a.x", "old");
    const std::string a = w.P("scenes/xfiles/a.x"), b = w.P("scenes/xfiles/b.x");
    w.watch.Watch({{a, ""}, {b, ""}});
    // 2000 appends to one file between two reads give a single report.
    for (int i = 0; i < 2000; ++i) {
        std::ofstream out(a, std::ios::app);
        out << i << '\n';
    }
    EXPECT_EQ(w.Changed(), Paths{a});

    // More events than the system queues: the queue's end says so, and every path counts as changed once.
    std::ifstream limitFile("/proc/sys/fs/inotify/max_queued_events");
    // 16384 is used when the system value cannot be read.
    long limit = 16384;
    limitFile >> limit;
    if (limit > 200000) GTEST_SKIP() << "the inotify queue is too long to fill here: " << limit;
    // More than half the limit in new files, each created and written, is meant to push the queued
    // events past the limit.
    for (long i = 0; i < limit / 2 + 10; ++i)
        w.scratch.write("scenes/xfiles/n" + std::to_string(i), "");
    FileWatchChanges changes;
    bool overflow = false;
    // The backlog is read in portions until a read reports nothing; each overflow read must list
    // every watched path, a and b.
    for (int portion = 0; portion < 1000; ++portion) { // the burst comes in portions
        changes = w.watch.ReadChanges();
        if (changes.overflow) {
            overflow = true;
            EXPECT_EQ(changes.paths, (Paths{a, b}));
        }
        if (!changes.any()) break;
    }
    EXPECT_TRUE(overflow);
    // After the overflow, single changes are reported again as before.
    w.scratch.write("scenes/xfiles/a.x", "after"); // watching goes on
    EXPECT_EQ(w.Changed(), Paths{a});
}
