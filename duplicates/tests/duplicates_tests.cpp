// The duplicate-ID check: groups, their order and copies, against a direct scan of every ID against every
// other.
#include "duplicates/duplicates.h"
#include "testing/test_support.h"

#include <gtest/gtest.h>

#include <random>

namespace {

// Objects get texture and RGB fields, vehicles get RefModel, NotUsed, MaxSpeed and MaxWagons, so a
// copy that takes the wrong class's fields shows up. Checksum is ID times 10 (ID 500 gives 5000),
// which ties a copy to its source.
xlimodel Model(const std::string& file, std::int32_t id, const std::string& name, bool isObject = false) {
    xlimodel m;
    m.xliFile = file;
    m.VekType = isObject ? "HOUSE_TYPE" : "ENGINE_TYPE";
    m.isObject = isObject;
    m.ID = id;
    m.XFile = name + ".x";
    m.Scale = 0.5f;
    m.DispName = name;
    m.Checksum = id * 10;
    if (isObject) {
        m.TexturePath1 = "t1";
        m.TexturePath2 = "t2";
        m.RGBValue1 = "200";
        m.RGBValue2 = "100";
    } else {
        m.RefModel = "ref";
        m.NotUsed = 1.5f;
        m.MaxSpeed = 120;
        m.MaxWagons = 8;
    }
    return m;
}

// A catalogue from (file name, [(ID, display name)]) in order.
Catalogue
MakeCatalogue(const std::vector<std::pair<std::string, std::vector<std::pair<int, std::string>>>>& files) {
    Catalogue c;
    for (const auto& [file, models] : files) {
        xlimodels r;
        r.xliFile = file;
        // Models at odd positions are objects, so a file of two or more models mixes both classes.
        for (std::size_t k = 0; k < models.size(); ++k)
            r.Models.push_back(Model(file, models[k].first, models[k].second, k % 2 == 1));
        r.NumModels = static_cast<std::int32_t>(r.Models.size());
        c.push_back(std::move(r));
    }
    // NumXLI is set only after every record is added, so each record carries the final count.
    for (xlimodels& r : c)
        r.NumXLI = static_cast<std::int32_t>(c.size());
    return c;
}

// The check as a scan of every ID against every other, one catalogue pass per group: the reference.
Catalogue ReferenceCheck(const Catalogue& c, std::int32_t& total) {
    IDList ids, all, single;
    WriteIDsToList(c, ids);
    // This is quadratic: each ID is counted against the whole list. `all` gets a duplicated ID
    // once per occurrence and `single` gets it once, as GetIDListDoublets promises.
    for (std::int32_t id : ids) {
        if (std::count(ids.begin(), ids.end(), id) > 1) {
            all.push_back(id);
            if (std::find(single.begin(), single.end(), id) == single.end()) {
                single.push_back(id);
            }
        }
    }
    // Sorting both lists gives the ascending signed order that the groups must follow.
    std::sort(all.begin(), all.end());
    std::sort(single.begin(), single.end());
    Catalogue groups(single.size());
    total = 0;
    for (std::size_t i = 0; i < single.size(); ++i) {
        groups[i].NumXLI = static_cast<std::int32_t>(single.size());
        groups[i].xliFile = "ID " + std::to_string(single[i]);
        // IniDoubletsFromList scans the whole catalogue once per group, so the reference never
        // touches the one-pass fill or its hash index.
        total += IniDoubletsFromList(single[i], groups[i], c);
    }
    return groups;
}

// Compares the fields that tell copies apart (source file, ID, names, class and Checksum), not
// every field of the model.
void ExpectSameModel(const xlimodel& a, const xlimodel& b) {
    EXPECT_EQ(a.xliFile, b.xliFile);
    EXPECT_EQ(a.ID, b.ID);
    EXPECT_EQ(a.DispName, b.DispName);
    EXPECT_EQ(a.XFile, b.XFile);
    EXPECT_EQ(a.isObject, b.isObject);
    EXPECT_EQ(a.Checksum, b.Checksum);
}

Catalogue RunCheck(const Catalogue& c, std::int32_t& total, IDList* allOut = nullptr) {
    IDList ids, all, single;
    WriteIDsToList(c, ids);
    // Without duplicates this returns an empty catalogue and leaves `total` as it was.
    if (!GetIDListDoublets(ids, all, single)) return {};
    if (allOut) *allOut = all;
    return IniXLIDoubletsStruct(single, c, all, total);
}

} // namespace

TEST(Duplicates, GroupsInIdOrderWithModelsInCatalogueOrder) {
    // IDs 7 three times (twice in one file), -1 twice, 12 once.
    const Catalogue c = MakeCatalogue({{"a.xli", {{7, "A7"}, {12, "A12"}, {-1, "Aminus"}}},
                                       {"b.xli", {{-1, "Bminus"}, {7, "B7a"}, {7, "B7b"}}}});
    std::int32_t total = 0;
    IDList all;
    const Catalogue g = RunCheck(c, total, &all);
    // The IDs 7, 12, -1, -1, 7, 7 sort to -1, -1, 7, 7, 7, 12. The runs longer than one give two
    // -1s and three 7s, and 12 drops out.
    EXPECT_EQ(all, (IDList{-1, -1, 7, 7, 7}));
    ASSERT_EQ(g.size(), 2u);
    EXPECT_EQ(total, 5);
    // -1 comes before 7 because the order is signed.
    EXPECT_EQ(g[0].xliFile, "ID -1");
    EXPECT_EQ(g[1].xliFile, "ID 7");
    for (const xlimodels& r : g)
        EXPECT_EQ(r.NumXLI, 2);
    ASSERT_EQ(g[0].NumModels, 2);
    EXPECT_EQ(g[0].Models[0].DispName, "Aminus");
    EXPECT_EQ(g[0].Models[1].DispName, "Bminus");
    ASSERT_EQ(g[1].NumModels, 3);
    ASSERT_EQ(g[1].Models.size(), 3u);
    EXPECT_EQ(g[1].Models[0].DispName, "A7");
    // The middle copy of ID 7 is B7a from b.xli, after A7 from a.xli: copies follow catalogue
    // order.
    EXPECT_EQ(g[1].Models[1].xliFile, "b.xli");
    EXPECT_EQ(g[1].Models[2].DispName, "B7b");
}

TEST(Duplicates, TheSameAsTheScanOfEveryIdOnRandomCatalogues) {
    // The fixed seed makes the rounds repeatable. There are 0 to 6 files (so the catalogue can be
    // empty), and IDs are drawn from 81 values, so repeats are common. At most 6 × 30 = 180 IDs
    // stays below the 256 at which SortIDs leaves std::sort.
    std::mt19937 rng(8);
    for (int round = 0; round < 40; ++round) {
        SCOPED_TRACE(round);
        std::uniform_int_distribution<int> files(0, 6), models(0, 30), id(-20, 60);
        Catalogue c;
        const int nFiles = files(rng);
        for (int f = 0; f < nFiles; ++f) {
            xlimodels r;
            r.xliFile = "f" + std::to_string(f) + ".xli";
            const int n = models(rng);
            for (int k = 0; k < n; ++k)
                r.Models.push_back(Model(r.xliFile, id(rng), "m" + std::to_string(k)));
            r.NumModels = n;
            c.push_back(std::move(r));
        }
        for (xlimodels& r : c)
            r.NumXLI = nFiles;
        // Both start at -1. RunCheck leaves `got` unwritten when there are no duplicates, while
        // the reference sets `want` to 0, so totals are compared only when groups exist.
        std::int32_t want = -1, got = -1;
        const Catalogue expected = ReferenceCheck(c, want);
        const Catalogue actual = RunCheck(c, got);
        ASSERT_EQ(actual.size(), expected.size());
        if (!expected.empty()) {
            EXPECT_EQ(got, want);
        }
        for (std::size_t i = 0; i < expected.size(); ++i) {
            EXPECT_EQ(actual[i].xliFile, expected[i].xliFile);
            EXPECT_EQ(actual[i].NumXLI, expected[i].NumXLI);
            ASSERT_EQ(actual[i].NumModels, expected[i].NumModels);
            for (std::size_t k = 0; k < expected[i].Models.size(); ++k)
                ExpectSameModel(actual[i].Models[k], expected[i].Models[k]);
        }
    }
}

TEST(Duplicates, CopiesAreDeepAndHoldOnlyTheirClassFields) {
    Catalogue c = MakeCatalogue({{"a.xli", {{500, "Loco"}, {500, "House"}}}});
    c[0].Models[0].TexturePath1 = "stray"; // a vehicle's object field is not copied
    std::int32_t total = 0;
    const Catalogue g = RunCheck(c, total);
    c = Catalogue{}; // the source catalogue goes away
    ASSERT_EQ(g.size(), 1u);
    const xlimodel& loco = g[0].Models[0];
    EXPECT_EQ(loco.DispName, "Loco");
    EXPECT_EQ(loco.RefModel, "ref");
    EXPECT_EQ(loco.NotUsed, 1.5f);
    EXPECT_EQ(loco.TexturePath1, "");
    const xlimodel& house = g[0].Models[1];
    EXPECT_EQ(house.RGBValue2, "100");
    EXPECT_EQ(house.RefModel, "");
    // 5000 is 500 × 10 from Model, so the common field Checksum is copied for an object too.
    EXPECT_EQ(house.Checksum, 5000);
}

TEST(Duplicates, CountIDInList) {
    // An empty list counts as sorted, so the binary search gives 0.
    EXPECT_EQ(CountIDInList({}, 3), 0);
    EXPECT_EQ(CountIDInList({1, 3, 3, 3, 9}, 3), 3); // sorted
    EXPECT_EQ(CountIDInList({3, 1, 3, 9, 3}, 3), 3); // not sorted
    EXPECT_EQ(gnID, 3);
    EXPECT_EQ(CountIDInList({-5, -5}, -5), 2);
    // This holds because the call above left gnID at -5.
    EXPECT_TRUE(GetIDListDoubletsPredicate(-5));
}

TEST(Duplicates, CommandWithAndWithoutDuplicates) {
    MessageRecorder recorder;
    // Resetting the globals makes the values checked below come from this test's calls only.
    gDubXLI.clear();
    NumDupObjects = 0;
    // ID 500 in both files makes one group of two copies, the first from a.xli. ID 3 occurs once
    // and is left out.
    const Catalogue withDups = MakeCatalogue({{"a.xli", {{500, "x"}}}, {"b.xli", {{500, "y"}, {3, "z"}}}});
    bool greyed = false;
    EXPECT_TRUE(CheckDuplicatedIDs(withDups, [&] { greyed = true; }));
    // The callback belongs only to the no-duplicate path.
    EXPECT_FALSE(greyed);
    EXPECT_TRUE(recorder.messages.empty());
    ASSERT_EQ(gDubXLI.size(), 1u);
    EXPECT_EQ(gDubXLI[0].Models[0].xliFile, "a.xli");
    EXPECT_EQ(NumDupObjects, 2);

    // Without duplicates: the caller's step first, then message 40022; gDubXLI and NumDupObjects stay.
    std::size_t messagesWhenGreyed = 99;
    const Catalogue without = MakeCatalogue({{"a.xli", {{1, "x"}, {2, "y"}}}});
    EXPECT_FALSE(CheckDuplicatedIDs(without, [&] { messagesWhenGreyed = recorder.messages.size(); }));
    // 0 shows the callback ran before message 40022 was shown. The sentinel 99 would remain if it
    // never ran.
    EXPECT_EQ(messagesWhenGreyed, 0u);
    ASSERT_EQ(recorder.messages.size(), 1u);
    EXPECT_EQ(recorder.messages[0].text, "No doublets found.");
    EXPECT_EQ(recorder.messages[0].caption, "");
    EXPECT_EQ(recorder.messages[0].icon, MsgIcon::None);
    // A check without duplicates keeps the groups of the first call.
    EXPECT_EQ(gDubXLI.size(), 1u);
    EXPECT_EQ(NumDupObjects, 2);

    // A catalogue without records has no duplicates either.
    EXPECT_FALSE(CheckDuplicatedIDs(Catalogue{}));
    EXPECT_EQ(recorder.messages.size(), 2u);
}
