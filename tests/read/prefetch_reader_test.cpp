// The read-ahead reader against its inner reader: what a consumer sees must be what it would see
// reading the inner reader itself, errors included, whatever the ring's size; the rows read ahead
// stay within their bounds; halting or freeing it mid-stream ends its thread cleanly.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <memory>
#include <thread>

#include "fake_reader.h"
#include "platform/error.h"
#include "read/prefetch_reader.h"

using namespace pelmora;
using pelmora::test::TFakeReader;

namespace {

// A fake source that can fail where a damaged source would, and tells how far it was read.
class TFaultyReader : public TFakeReader {
public:
  using TFakeReader::TFakeReader;
  int FailValueRow = 0, FailValueColumn = 0;  // GetValue of that cell raises
  int FailNextRow = 0;                        // Next from that row raises
  int FailHasDataRow = 0;                     // HasData on that row raises
  std::atomic<int> FurthestRead{0};

  std::string GetRowText() override { return " Row " + std::to_string(RowIndex) + " of fake"; }
  std::string GetValue(int index) override {
    FurthestRead = std::max(FurthestRead.load(), RowIndex);
    if (RowIndex == FailValueRow && index == FailValueColumn)
      throw EPelmoraError("unreadable cell " + std::to_string(RowIndex));
    return TFakeReader::GetValue(index);
  }
  void Next() override {
    if (RowIndex == FailNextRow) {
      ++RowIndex;
      throw EPelmoraError("database disk image is malformed");
    }
    TFakeReader::Next();
  }
  bool HasData() override {
    if (RowIndex == FailHasDataRow) throw EPelmoraError("cannot step");
    return TFakeReader::HasData();
  }
};

std::vector<TFakeReader::Row> Rows(int n) {
  std::vector<TFakeReader::Row> rows;
  for (int i = 1; i <= n; ++i) {
    // NULL, empty text and text apart; a long value now and then.
    rows.push_back({std::to_string(i), i % 3 == 0 ? std::nullopt : std::optional<std::string>(i % 3 == 1 ? "" : "x"),
                    std::string(i % 7 == 0 ? 5000 : 3, 'a' + i % 26)});
  }
  return rows;
}

std::unique_ptr<TFaultyReader> Source(int n) {
  auto reader = std::make_unique<TFaultyReader>(std::vector<std::string>{"id", "v", "w"}, Rows(n));
  reader->Open();
  return reader;
}

// What a consumer sees, read the way the conversion loop reads: HasData, the row's number and
// text, every value with its NULL flag, Next; an error ends the line it happens on.
std::vector<std::string> Transcript(TDataReader& reader, int lastRow = -1) {
  std::vector<std::string> lines;
  try {
    while (reader.HasData()) {
      if (lastRow >= 0 && reader.GetRowIndex() > lastRow) break;
      std::string line = std::to_string(reader.GetRowIndex()) + reader.GetRowText() + ":";
      for (int i = 0; i < reader.GetFieldCount(); ++i) {
        try {
          const std::string value = reader.GetValueForFile(i);
          // A long value by its length and first letter, so a failure stays readable.
          const std::string shown = value.size() > 20 ? std::to_string(value.size()) + " x " + value[0] : value;
          line += reader.IsNull(i) ? " NULL" : " '" + shown + "'";
        } catch (const std::exception& e) {
          line += std::string(" error ") + e.what();
        }
      }
      lines.push_back(line);
      reader.Next();
    }
  } catch (const std::exception& e) {
    lines.push_back(std::string("error ") + e.what());
  }
  lines.push_back("end at " + std::to_string(reader.GetRowIndex()));
  return lines;
}

}  // namespace

TEST(PrefetchReader, ConsumerSeesWhatTheInnerReaderGives) {
  struct Case {
    const char* name;
    int rows, lastRow, maxRows;
    size_t maxBytes;
    void (*fault)(TFaultyReader&);
  } cases[] = {
      {"plain, ring wraps many times", 200, -1, 4, 1 << 20, [](TFaultyReader&) {}},
      {"one row at a time", 20, -1, 1, 1, [](TFaultyReader&) {}},
      {"row limit", 20, 7, 4, 1 << 20, [](TFaultyReader&) {}},
      {"no rows", 0, -1, 4, 1 << 20, [](TFaultyReader&) {}},
      {"unreadable value at row 9",
       30, -1, 4, 1 << 20, [](TFaultyReader& r) { r.FailValueRow = 9, r.FailValueColumn = 1; }},
      {"Next fails after row 12", 30, -1, 4, 1 << 20, [](TFaultyReader& r) { r.FailNextRow = 12; }},
      {"HasData fails on row 5", 30, -1, 4, 1 << 20, [](TFaultyReader& r) { r.FailHasDataRow = 5; }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto plain = Source(c.rows);
    c.fault(*plain);
    const std::vector<std::string> expected = Transcript(*plain, c.lastRow);

    auto inner = Source(c.rows);
    c.fault(*inner);
    TPrefetchDataReader reader(inner.get(), c.maxRows, c.maxBytes);
    reader.Start(c.lastRow);
    EXPECT_EQ(Transcript(reader, c.lastRow), expected);
    // Afterwards the inner reader stands where the consumer does.
    EXPECT_EQ(reader.GetRowIndex(), inner->GetRowIndex());
  }
}

TEST(PrefetchReader, RowsReadAheadStayWithinRowsAndBytes) {
  struct Case {
    const char* name;
    int maxRows;
    size_t maxBytes;
    size_t firstValueSize;
    int furthest;  // the furthest row read while the consumer stays on row 1
  } cases[] = {
      {"row bound", 4, 1 << 20, 10, 4},
      {"byte bound", 100, 1000, 600, 2},
      // A value beyond the byte bound is read alone: nothing more while the consumer holds it.
      {"one large value", 100, 1 << 20, 3 << 20, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<TFakeReader::Row> rows;
    for (int i = 1; i <= 50; ++i) rows.push_back({std::string(i == 1 ? c.firstValueSize : 600, 'v')});
    TFaultyReader inner({"v"}, rows);
    inner.Open();
    TPrefetchDataReader reader(&inner, c.maxRows, c.maxBytes);
    reader.Start();
    ASSERT_TRUE(reader.HasData());
    EXPECT_EQ(reader.CurrentRow().Values[0].size(), c.firstValueSize);
    // Room enough in time for the thread to overrun any bound it does not keep.
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    EXPECT_EQ(inner.FurthestRead.load(), c.furthest);
    reader.Next();
    ASSERT_TRUE(reader.HasData());
    EXPECT_EQ(reader.GetRowIndex(), 2);
  }
}

TEST(PrefetchReader, HaltingOrFreeingMidStreamEndsTheThread) {
  // Halted with rows read ahead: those rows come first, then the inner reader's own, each once.
  {
    auto plain = Source(100);
    const std::vector<std::string> expected = Transcript(*plain);
    auto inner = Source(100);
    TPrefetchDataReader reader(inner.get(), 8, 1 << 20);
    reader.Start();
    for (int i = 0; i < 3; ++i) {
      ASSERT_TRUE(reader.HasData());
      reader.Next();
    }
    reader.Halt();
    EXPECT_LE(inner->GetRowIndex(), 3 + 8 + 1);
    EXPECT_EQ(Transcript(reader), std::vector<std::string>(expected.begin() + 3, expected.end()));
  }
  // Freed while its thread waits for room, or while it reads: no hang, no crash; Close after
  // Halt leaves the inner reader closed.
  for (int consumed : {0, 1, 50}) {
    auto inner = Source(10000);
    auto reader = std::make_unique<TPrefetchDataReader>(inner.get(), 16, 1 << 20);
    reader->Start();
    ASSERT_TRUE(reader->HasData());
    for (int i = 0; i < consumed; ++i) {
      reader->Next();
      ASSERT_TRUE(reader->HasData());
    }
    if (consumed == 50) reader->Close();
    reader.reset();
    EXPECT_LE(inner->FurthestRead.load(), consumed + 16 + 1);
  }
}
