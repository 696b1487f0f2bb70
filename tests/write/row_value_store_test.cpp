// Rows kept for later by the value store: what comes back is what went in, NULLs apart from empty
// texts, whether a value was copied in, referred to or taken over.
#include <gtest/gtest.h>

#include "write/data_writer.h"

using namespace pelmora;

TEST(RowValueStore, RowsComeBackAsTheyWentInWhetherCopiedReferredOrAdopted) {
  const std::string large(10000, 'L');
  const std::vector<std::vector<std::string>> rows = {
      {"1", "", "ignored", large}, {"2", large + "2", "small", ""}, {"3", "", "", "x"}};
  const std::vector<std::vector<char>> nulls = {{0, 0, 1, 0}, {0, 0, 0, 1}, {0, 0, 0, 0}};
  TRowValueStore store;
  std::vector<std::vector<std::string>> source = rows;
  for (size_t r = 0; r < rows.size(); ++r) store.Add(source[r], nulls[r], 1000);
  // Row 1 takes its large value over; row 0 still refers to its own.
  store.Adopt(1, source[1]);
  EXPECT_TRUE(source[1][1].empty());
  EXPECT_EQ(source[1][2], "small");
  EXPECT_EQ(source[0][3], large);
  ASSERT_EQ(store.Count(), rows.size());
  for (size_t r : {2, 0, 1}) {
    std::vector<std::string> values{"stale"};
    std::vector<char> gotNulls;
    store.Get(r, values, gotNulls);
    EXPECT_EQ(gotNulls, nulls[r]) << r;
    for (size_t i = 0; i < rows[r].size(); ++i) EXPECT_EQ(values[i], nulls[r][i] ? "" : rows[r][i]) << r << "/" << i;
  }
  store.Clear();
  EXPECT_EQ(store.Count(), 0u);
  std::vector<std::string> again = rows[0];
  store.Add(again, nulls[0], 1000);
  store.Adopt(0, again);
  again[3] = "changed after the store took it";
  std::vector<std::string> values;
  std::vector<char> gotNulls;
  store.Get(0, values, gotNulls);
  EXPECT_EQ(values[3], large);
}
