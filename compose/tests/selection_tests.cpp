// The selection list: add, add all, remove, and the limit of 1024 entries.
#include "compose/compose.h"
#include "testing/catalogue_builder.h"
#include "testing/test_support.h"

#include <gtest/gtest.h>

namespace {

// The dialog's bookkeeping around the operations, with its list box as a vector of lines.
struct Selection {
    std::vector<lbXliItem> items = std::vector<lbXliItem>(kMaxNewXLIItems);
    int count = 0;
    std::vector<std::string> listBox;

    SelectionResult add(const Catalogue& c, int xli, int model) {
        std::string line;
        const SelectionResult r = AddToNewXLI(items.data(), count, c, xli, model, line);
        if (r == SelectionResult::Added) {
            listBox.push_back(line);
            ++count;
        }
        return r;
    }
    SelectionResult addAll(const Catalogue& c, int xli) {
        std::vector<std::string> lines;
        const SelectionResult r = AddAllToNewXLI(items.data(), count, c, xli, lines);
        listBox.insert(listBox.end(), lines.begin(), lines.end());
        count = static_cast<int>(listBox.size());
        return r;
    }
    bool remove(int line) {
        if (!DelFromNewXLI(items.data(), count, line)) return false;
        listBox.erase(listBox.begin() + line);
        if (count > 0) --count;
        return true;
    }
};

} // namespace

TEST(Selection, AddAddAllAndRemoveKeepListAndEntriesTogether) {
    const std::string longName(60, 'N');
    const Catalogue c =
        MakeCatalogue({{"a.xli", {{7, "Seven"}, {-3, longName}}}, {"b.xli", {{9, "Nine"}}}, {"e.xli", {}}});
    Selection s;
    EXPECT_EQ(s.addAll(c, 0), SelectionResult::Added);
    EXPECT_EQ(s.add(c, 1, 0), SelectionResult::Added);
    EXPECT_EQ(s.add(c, 1, 0), SelectionResult::Added); // the same model twice: two equal lines
    EXPECT_EQ(s.listBox,
              (std::vector<std::string>{"7\tSeven", "-3\t" + std::string(49, 'N'), "9\tNine", "9\tNine"}));
    EXPECT_EQ(s.count, 4);
    EXPECT_EQ(s.items[1].xliFile, "a.xli");
    EXPECT_EQ(s.items[1].position, 1);
    EXPECT_EQ(s.items[3].xliFile, "b.xli");
    EXPECT_EQ(s.items[3].position, 0);

    // Removing line 1 of 4 moves the later ones down; without a selection nothing happens.
    EXPECT_TRUE(s.remove(1));
    EXPECT_EQ(s.listBox, (std::vector<std::string>{"7\tSeven", "9\tNine", "9\tNine"}));
    EXPECT_EQ(s.items[1].ID, 9);
    EXPECT_EQ(s.items[3].ID, 0); // the entry that was last is cleared
    EXPECT_EQ(s.count, 3);
    EXPECT_FALSE(s.remove(-1));
    EXPECT_FALSE(s.remove(3));
    EXPECT_EQ(s.count, 3);

    // Nothing to add: no model shown, no XLI file chosen, a file without models.
    EXPECT_EQ(s.add(c, 0, -1), SelectionResult::Nothing);
    EXPECT_EQ(s.add(c, -1, 0), SelectionResult::Nothing);
    EXPECT_EQ(s.add(c, 2, 0), SelectionResult::Nothing);
    EXPECT_EQ(s.addAll(c, 2), SelectionResult::Nothing);
    EXPECT_EQ(s.addAll(c, -1), SelectionResult::Nothing);
    EXPECT_EQ(s.addAll(Catalogue{}, 0), SelectionResult::Nothing);
    EXPECT_EQ(s.count, 3);

    Selection empty;
    EXPECT_FALSE(empty.remove(0));
}

TEST(Selection, The1025thLineIsRefused) {
    std::vector<std::pair<int, std::string>> many;
    for (int i = 0; i < 1000; ++i)
        many.emplace_back(i, "m");
    const Catalogue c = MakeCatalogue({{"big.xli", many}, {"small.xli", {{1, "a"}, {2, "b"}}}});
    Selection s;
    MessageRecorder recorder;
    EXPECT_EQ(s.addAll(c, 0), SelectionResult::Added);
    for (int i = 0; i < 23; ++i)
        ASSERT_EQ(s.add(c, 1, 0), SelectionResult::Added);
    EXPECT_EQ(s.count, 1023);
    // Add All that would pass 1024 adds nothing.
    EXPECT_EQ(s.addAll(c, 1), SelectionResult::Full);
    EXPECT_EQ(s.count, 1023);
    EXPECT_EQ(s.add(c, 1, 1), SelectionResult::Added);
    EXPECT_EQ(s.add(c, 1, 1), SelectionResult::Full);
    EXPECT_EQ(s.count, 1024);
    ASSERT_EQ(recorder.messages.size(), 2u);
    for (const Message& m : recorder.messages) {
        EXPECT_EQ(m.text, "The list is full (at most 1024 models).");
        EXPECT_EQ(m.caption, "");
        EXPECT_EQ(m.icon, MsgIcon::Exclamation);
    }
}
