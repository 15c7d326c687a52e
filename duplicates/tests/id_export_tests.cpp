// The ID export: the bytes the private-profile writes would leave, and how the file is written.
#include "duplicates/duplicates.h"
#include "testing/catalogue_builder.h"
#include "testing/test_support.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <random>

namespace {} // namespace

// Each row pairs a catalogue with the exact bytes expected, CR LF included. The trace names the
// failing row.
TEST(IdExport, Sections) {
    struct Row {
        const char* what;
        Catalogue catalogue;
        std::string bytes;
    } rows[] = {
        {"the worked example",
         MakeCatalogue({{"base_objects.xli", {{101, "Station_1"}, {102, "Signal_2"}}},
                        {"my_models.xli", {{250, "Loco_3"}}}}),
         "[base_objects.xli]\r\n101=Station_1\r\n102=Signal_2\r\n===================\r\n"
         "[my_models.xli]\r\n250=Loco_3\r\n===================\r\n"},
        {"a file without models", MakeCatalogue({{"empty.xli", {}}}),
         "[empty.xli]\r\n===================\r\n"},
        {"an ID twice in one file: first place, last name",
         MakeCatalogue({{"a.xli", {{300, "First"}, {5, "Five"}, {300, "Second"}}}}),
         "[a.xli]\r\n300=Second\r\n5=Five\r\n===================\r\n"},
        {"an ID in two files, a negative ID, an 8-bit name",
         MakeCatalogue({{"a.xli", {{300, "A"}, {-5, "K\xF6ln"}}}, {"b.xli", {{300, "B"}}}}),
         "[a.xli]\r\n300=A\r\n-5=K\xF6ln\r\n===================\r\n[b.xli]\r\n300=B\r\n==================="
         "\r\n"},
        {"names that differ in case keep their own sections",
         MakeCatalogue({{"Models.xli", {{1, "x"}}}, {"models.xli", {{2, "y"}}}}),
         "[Models.xli]\r\n1=x\r\n===================\r\n[models.xli]\r\n2=y\r\n===================\r\n"},
        {"no records", Catalogue{}, ""},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.what);
        EXPECT_EQ(FormatIDsFile(r.catalogue), r.bytes);
    }
}

// Large sections with many repeated IDs (the extremes of the range included) and long names against the
// private-profile writes done one by one: a key already in the section keeps its place and takes the new
// value.
TEST(IdExport, RepeatedIdsMatchWritesOneByOne) {
    std::mt19937 rng(13);
    Catalogue c;
    // The 3000-model section grows FirstSeenTable to 8192 slots (16 doubled until at least 6000).
    // The later sections of 40 and 700 reuse those slots under new stamps, so stale entries of the
    // large section must not match.
    for (const std::size_t n : {0u, 1u, 7u, 3000u, 40u, 700u}) {
        xlimodels r;
        r.xliFile = "f" + std::to_string(c.size()) + ".xli";
        for (std::size_t k = 0; k < n; ++k) {
            xlimodel m;
            // Picks 0 and 1 give the range ends. Other picks draw from about n/2 values offset by
            // -3 (for n = 3000, -3 to 1497), so IDs repeat often.
            const std::uint32_t pick = rng() % 8;
            // INT_MIN prints as 11 characters, the full digit room of kLineBytes.
            m.ID = pick == 0   ? INT_MIN
                   : pick == 1 ? INT_MAX
                               : static_cast<std::int32_t>(rng() % (n / 2 + 1)) - 3;
            // IDs alike in their low bits.
            if (pick == 2) m.ID = static_cast<std::int32_t>(rng() % 1024) << 20;
            // Every fifth name carries 100 extra bytes, beyond the 16 per line of the first size
            // guess, so the output must grow between sections.
            m.DispName = "n" + std::to_string(k) + std::string(k % 5 == 0 ? 100 : 0, 'x'); // some long names
            r.Models.push_back(m);
        }
        c.push_back(std::move(r));
    }
    for (xlimodels& r : c)
        r.NumXLI = static_cast<std::int32_t>(c.size());

    std::string expected;
    for (const xlimodels& r : c) {
        std::vector<std::pair<std::int32_t, std::string>> lines;
        for (const xlimodel& m : r.Models) {
            // A linear search over the lines already written, independent of the hashing under
            // test: a repeated ID keeps its place and takes the later name.
            auto it =
                std::find_if(lines.begin(), lines.end(), [&](const auto& l) { return l.first == m.ID; });
            if (it == lines.end())
                lines.emplace_back(m.ID, m.DispName);
            else
                it->second = m.DispName;
        }
        expected += "[" + r.xliFile + "]\r\n";
        for (const auto& [id, name] : lines)
            expected += std::to_string(id) + "=" + name + "\r\n";
        expected += "===================\r\n";
    }
    EXPECT_EQ(FormatIDsFile(c), expected);
}

TEST(IdExport, WritesAndReplacesTheFile) {
    ScratchDir dir;
    MessageRecorder recorder;
    // A long game directory (far beyond 100 characters) works.
    const std::string deep = dir.path + std::string(120, 'd') + "/";
    std::filesystem::create_directories(deep);
    const Catalogue c = MakeCatalogue({{"a.xli", {{1, "One"}}}});
    // The old file is longer than the export, so a leftover tail would show in the read below.
    dir.write(std::string(120, 'd') + "/" + kIDFileName, "old content that is longer than the export");
    EXPECT_TRUE(WriteIDsToFile(c, deep + kIDFileName));
    // The second write replaces the file, so the read finds one export and not two.
    EXPECT_TRUE(WriteIDsToFile(c, deep + kIDFileName)); // twice: the same file, not a doubled one
    EXPECT_EQ(dir.read(std::string(120, 'd') + "/vek_id.vox"), "[a.xli]\r\n1=One\r\n===================\r\n");
    EXPECT_TRUE(recorder.messages.empty());
}

TEST(IdExport, AFailedWriteIsReported) {
    ScratchDir dir;
    MessageRecorder recorder;
    // The directory `missing` is never created, so the write must fail.
    const std::string path = dir.path + "missing/vek_id.vox";
    EXPECT_FALSE(WriteIDsToFile(MakeCatalogue({{"a.xli", {{1, "One"}}}}), path));
    ASSERT_EQ(recorder.messages.size(), 1u);
    // The caption and stop icon are fixed, and the text starts with the path and a newline.
    EXPECT_EQ(recorder.messages[0].caption, "Problem writing file!");
    EXPECT_EQ(recorder.messages[0].text, path + "\nNo such file or directory");
    EXPECT_EQ(recorder.messages[0].icon, MsgIcon::Stop);
}
