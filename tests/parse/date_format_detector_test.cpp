/*
 * Checks the date format detector against the shared sample list. The detector's format table must
 * list the same formats in the same order as the samples. Each sample must be detected as its own
 * format or as an earlier one. The single combined match must pick the same index as trying each
 * table pattern in turn. Because samples and formats pair up by position, a format added to one
 * list needs a sample at the same index in the other.
 */
#include <gtest/gtest.h>

#include "parse/date_format_detector.h"
#include "parse/date_samples.h"

namespace pelmora {
namespace {

TEST(DateFormatDetector, TableHoldsTheFormatsInOrder) {
  const auto& samples = test::DateSamples();
  TDateFormatDetector detector;
  auto formats = detector.Formats();
  // Both counts are pinned so that a format added to only one list fails here, before the
  // comparison by index below falls out of step.
  ASSERT_EQ(formats.size(), 94u);
  ASSERT_EQ(samples.size(), 94u);
  // The index is streamed so that a mismatch names the position where the two lists part.
  for (size_t i = 0; i < formats.size(); ++i) EXPECT_EQ(formats[i], samples[i].format) << i;
  EXPECT_EQ(detector.PatternOf("YYYYMMDD"), R"(^(19|20)(\d{2})(1[0-2]|0[0-9])([1|2][0-9]|3[0-1]|0[0-9])$)");
  EXPECT_EQ(detector.PatternOf("dd/mon/yyyy:hh24:mi:ss TZR"),
            R"(^([1|2][0-9]|3[0-1]|0?[0-9])/([^\d\s\-\\]*)/(\d{4}):(2[0-4]|1[0-9]|0?[0-9]):([0-5]?[0-9]):)"
            R"((0?[0-9]|[1-5][0-9])\s+[+|-]?(2[0-4]|1[0-9]|0?[0-9]):?([0-5]?[0-9])?$)");
  EXPECT_EQ(detector.PatternOf("dd-mm-yy hh24:mi"),
            R"(^(\d{2})-(1[0-2]|0?[0-9])-([1|2][0-9]|3[0-1]|0?[0-9])\s+(2[0-4]|1[0-9]|0?[0-9]):([0-5]?[0-9])$)");
  // An unknown name gives an empty pattern rather than failing.
  EXPECT_EQ(detector.PatternOf("no such format"), "");
}

// A value written in each format is detected as that format or as an earlier entry; the chosen
// samples are unambiguous except where an earlier entry legitimately reads them.
TEST(DateFormatDetector, EveryFormatIsDetectedAsItselfOrAnEarlierEntry) {
  TDateFormatDetector detector;
  const auto& samples = test::DateSamples();
  for (size_t i = 0; i < samples.size(); ++i) {
    // The first matching entry wins, so an earlier entry can claim a sample. A negative index
    // means no pattern matched.
    int found = detector.DetectIndex(samples[i].value);
    ASSERT_GE(found, 0) << samples[i].value;
    EXPECT_LE(found, static_cast<int>(i)) << samples[i].value;
    // These two samples are also read by an earlier entry, so only their index bound is checked,
    // not the detected name.
    if (std::string(samples[i].format) != "dd/mm/yy" && std::string(samples[i].format) != "yy/mm/dd") {
      EXPECT_EQ(detector.Detect(samples[i].value), samples[i].format) << samples[i].value;
    }
  }
}

// The single combined match must answer exactly what trying the patterns one by one answers.
TEST(DateFormatDetector, CombinedMatchEqualsTryingEachPatternInOrder) {
  const auto& table = TDatePatternTable::Instance();
  // Edge inputs include empty text, single letters, bare and truncated numbers, an unclosed
  // prefix, out-of-range fields, a trailing newline and non-ASCII bytes.
  std::vector<std::string> values = {"", "x", "2020", "12", "123456", "1234567", "99999.9", "0.", "ISODATE(",
                                     "2020-13-01", "31/31/2020", "24:00:00", "2020-01-02 03:04:05 PM",
                                     "2020-01-02\n", "\xC3\xA4 2020"};
  for (const auto& s : test::DateSamples()) {
    std::string v = s.value;
    values.push_back(v);
    // Each sample is also tried with one extra digit and cut in half, so near misses on both sides
    // of every pattern are compared.
    values.push_back(v + "9");
    values.push_back(v.substr(0, v.size() / 2));
  }
  std::vector<TDateCapture> caps;
  for (const auto& v : values) {
    // expected stays -1 when no single pattern matches, and FirstMatch must answer the same -1.
    // The loop stops at the first hit, as the combined match must.
    int expected = -1;
    for (size_t i = 0; i < table.Count() && expected < 0; ++i)
      if (table.Match(i, v, caps)) expected = static_cast<int>(i);
    EXPECT_EQ(table.FirstMatch(v), expected) << v;
  }
}

TEST(DateFormatDetector, AnswersTheDocumentedExamples) {
  TDateFormatDetector d;
  struct Case {
    const char* value;
    const char* format;
  } cases[] = {
      {" '2020-01-02' ", "yyyy-mm-dd"},
      {"\"2020-01-02\"", "yyyy-mm-dd"},
      {"'it''s'", "Cannot Detect"},
      {"2020-01-02T03:04:05.123+08:00", "yyyy-mm-ddThh24:mi:ss.fffTZR"},
      {"2020-01-02t03:04:05", "yyyy-mm-ddThh24:mi:ss"},  // upper-cased before matching
      {"43831", "Excel Date"},
      {"0.5", "Excel Time"},
      {"", "Cannot Detect"},
      {"   ", "Cannot Detect"},
      {"01/02/2020", "mm/dd/yyyy"},
      {"25/12/2020", "dd/mm/yyyy"},
      {"20201231", "yyyymmdd"},
      {"20201231103000", "yyyymmddhh24miss"},
      {"2024-03-01 10:20:30.005", "yyyy-mm-dd hh24:mi:ss.fff"},
      {"2024-03-01 10:20:30.5", "yyyy-mm-dd hh24:mi:ss.f"},
      {"no date", "Cannot Detect"},
  };
  // 01/02/2020 reads month first, but in 25/12/2020 the 25 cannot be a month, so it falls to
  // dd/mm/yyyy. Quotes and outer blanks are stripped before matching, while blank text and text no
  // pattern reads give Cannot Detect.
  for (const auto& c : cases) EXPECT_EQ(d.Detect(c.value), c.format) << c.value;
}

TEST(DateFormatDetector, NormalizeDequotesOnlyWholeQuotedTexts) {
  // A doubled quote inside a quoted text becomes one quote, and the blanks around it go. An
  // unclosed opening quote leaves the text untouched, and nested quotes of the other kind are
  // stripped in turn.
  EXPECT_EQ(NormalizeDateText("  \"a\"\"b\"  "), "a\"b");
  EXPECT_EQ(NormalizeDateText("'x'"), "x");
  EXPECT_EQ(NormalizeDateText("'unterminated"), "'unterminated");
  EXPECT_EQ(NormalizeDateText("\"'2020-01-02'\""), "2020-01-02");
}

}  // namespace
}  // namespace pelmora
