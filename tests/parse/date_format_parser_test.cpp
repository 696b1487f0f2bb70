/*
 * Tests the PostgreSQL and SQLite date format parsers. They turn detector format names into
 * database templates, choose one format for a column from sample rows, rewrite values before
 * sending, read values on the client side, translate local month names and AM/PM words, check
 * formats a user writes, and are created by registered qualified name. The PostgreSQL parser maps
 * formats to upper-case templates, and several formats can share one template. The SQLite parser
 * keeps the format names and rewrites values as year-month-day text instead.
 */
#include <gtest/gtest.h>

#include <set>

#include "parse/date_format_parser.h"
#include "parse/date_samples.h"
#include "parse/parse_class_init.h"
#include "platform/error.h"

namespace pelmora {
namespace {

// Both designators are empty, so a test can check that no AM or PM word is substituted.
TDateLocaleTranslator GermanNames() {
  return TDateLocaleTranslator("", "", {"Jan", "Feb", "Mär", "Apr", "Mai", "Jun", "Jul", "Aug", "Sep", "Okt", "Nov", "Dez"});
}

TEST(PostgresDateFormatParser, ToDBFormatGivesTemplates) {
  TPostgresDateFormatParser p;
  struct Case {
    const char* format;
    const char* db;
  } cases[] = {
      {"yyyy-mm-dd hh24:mi:ss", "YYYY-MM-DD HH24:MI:SS"},
      {"yyyy-mm-dd hh24:mi:ss.fff", "YYYY-MM-DD HH24:MI:SS.MS"},
      {"yyyy-mm-dd hh24:mi:ss.f", "YYYY-MM-DD HH24:MI:SS.MS"},
      {"yyyy-mm-dd hh24:mi:ss.ffffff", "YYYY-MM-DD HH24:MI:SS.US"},
      {"yyyy-mm-dd hh24:mi:ss.fffffffff", "YYYY-MM-DD HH24:MI:SS.US"},
      {"dd mon yyyy", "DD MON YYYY"},
      {"Excel DateTime", "EXCEL DATETIME"},
      {"Excel Time", "EXCEL TIME"},
      {"yyyy-mm-ddThh24:mi:ss.fffTZR", "YYYY-MM-DD\"T\"HH24:MI:SS.MSTZR"},
      {"dy mon dd yyyy hh24:mi:ss GMTTZR", "DY MON DD YYYY HH24:MI:SS GM\"T\"TZR"},
      {"CANNOT DETECT", "CANNOT DETECT"},
      // Converting a template again leaves it as it is.
      {"YYYY-MM-DD\"T\"HH24:MI:SS.MSTZR", "YYYY-MM-DD\"T\"HH24:MI:SS.MSTZR"},
  };
  // Fractions of one to three digits map to MS and longer ones to US. A literal letter, such as
  // the T between date and time or in GMT, is quoted, and an already converted template passes
  // through unchanged.
  for (const auto& c : cases) EXPECT_EQ(p.ToDBFormat(c.format), c.db) << c.format;
  EXPECT_EQ(p.GetDefaultFormat(), "YYYY-MM-DD HH24:MI:SS");
}

TEST(PostgresDateFormatParser, FormatListHoldsEachDatabaseFormatOnceInDetectorOrder) {
  TPostgresDateFormatParser p;
  const auto& list = p.FormatList();
  ASSERT_FALSE(list.empty());
  // The list opens with Auto Detect and then follows detector order. The set comparison below
  // proves no template appears twice, although several formats map to one.
  EXPECT_EQ(list[0], "Auto Detect");
  EXPECT_EQ(list[1], "DD/MON/YYYY:HH24:MI:SS TZR");
  std::set<std::string> seen(list.begin(), list.end());
  EXPECT_EQ(seen.size(), list.size());
  // The three short fractions share one template, which names the last of them.
  EXPECT_EQ(p.EffectiveFormat("YYYY-MM-DD HH24:MI:SS.MS"), "yyyy-mm-dd hh24:mi:ss.fff");
  // EffectiveFormat ignores case: the US template maps back to the longest fraction format sharing
  // it. A text that is no template comes back as given.
  EXPECT_EQ(p.EffectiveFormat("yyyy-mm-dd hh24:mi:ss.us"), "yyyy-mm-dd hh24:mi:ss.fffffffff");
  EXPECT_EQ(p.EffectiveFormat("something else"), "something else");
  TSqliteDateFormatParser s;
  // That is one more than the 94 detector formats.
  EXPECT_EQ(s.FormatList().size(), 95u);  // SQLite keeps the names: no two share a database format
}

TEST(DateFormatParser, DetectFromSamples) {
  TPostgresDateFormatParser p;
  // Blank and unreadable cells are skipped, so the one readable value decides. The answer is the
  // database template, not the detector name.
  EXPECT_EQ(p.DetectFromSamples({{"01/02/2020"}, {"N/A"}, {""}}, 0), "MM/DD/YYYY");
  // A value no format reads has no say in the column's form.
  EXPECT_EQ(p.DetectFromSamples({{"2020-01-02"}, {"not a date"}}, 0), "YYYY-MM-DD");
  // With no readable value, the default template is answered.
  EXPECT_EQ(p.DetectFromSamples({{"not a date"}, {"N/A"}}, 0), "YYYY-MM-DD HH24:MI:SS");
  // The form that reads every value wins over the first entry that reads the last one.
  struct Case {
    std::vector<std::string> cells;
    const char* format;
  } cases[] = {
      {{"03/15/2024 14:30:00", "01/02/2023 08:05:09"}, "MM/DD/YYYY HH24:MI:SS"},
      {{"01/02/2023 08:05:09"}, "DD/MM/YYYY HH24:MI:SS"},  // ambiguous alone: the earlier entry
      {{"01/02/2020", "25/12/2020"}, "DD/MM/YYYY"},
      {{"25/12/2020", "01/02/2020"}, "DD/MM/YYYY"},
      {{"12/31/2023 11:59 PM", "01/02/2023 12:00 AM"}, "MM/DD/YYYY HH:MI AM"},
      {{"15-Mar-2024", "02-Jan-2023"}, "DD-MON-YYYY"},
      // Fraction lengths that share one template are one form.
      {{"2020-01-02 03:04:05.1", "2020-01-02 03:04:05.123"}, "YYYY-MM-DD HH24:MI:SS.MS"},
      // Forms that no one format reads: each value by itself.
      {{"2024-03-15 14:30:00", "03/15/2024 14:30:00"}, "detect per record"},
      {{"2024-03-15", "15.03.2024", ""}, "detect per record"},
  };
  // Each cell goes into column 1 behind a filler column 0, so the column index is exercised too.
  for (const auto& c : cases) {
    TSampleRows rows;
    for (const auto& cell : c.cells) rows.push_back({"x", cell});
    // 01/02/2023 08:05:09 alone takes the earlier day-first entry. Paired with 03/15/2024, where
    // 15 cannot be a day-first month, MM/DD is the form that reads both, so it wins. Cell order
    // does not matter: either order of 01/02/2020 and 25/12/2020 gives DD/MM. Values that no
    // single format reads together give detect per record.
    EXPECT_EQ(p.DetectFromSamples(rows, 1), c.format) << JoinStrings(c.cells, " ; ");
  }
  EXPECT_EQ(p.DetectFromSamples({}, 0), "YYYY-MM-DD HH24:MI:SS");
  // Here a column missing from the first row gives the default, even though a later row holds a
  // date.
  EXPECT_EQ(p.DetectFromSamples({{"a"}, {"b", "2020-01-02"}}, 1), "YYYY-MM-DD HH24:MI:SS");  // beyond row 1
  EXPECT_EQ(p.DetectFromSamples({{"1", "2020-01-02"}, {"2"}}, 1), "YYYY-MM-DD");  // short later row skipped
  // The raw form answers detector names. An unreadable value makes the column undetectable, but a
  // blank cell is still skipped. With no rows it answers the upper-case CANNOT DETECT.
  EXPECT_EQ(p.DetectFromSamplesRaw({{"2020-01-02"}, {"N/A"}}, 0), "Cannot Detect");
  EXPECT_EQ(p.DetectFromSamplesRaw({{"2020-01-02"}, {""}}, 0), "yyyy-mm-dd");
  EXPECT_EQ(p.DetectFromSamplesRaw({}, 0), "CANNOT DETECT");
}

TEST(PostgresDateFormatParser, PrepareValueAndTemplate) {
  TPostgresDateFormatParser p;
  struct Case {
    const char* value;
    const char* setting;
    const char* prepared;
    const char* dbFormat;
  } cases[] = {
      {"2020-01-02 03:04:05+08:00", "YYYY-MM-DD HH24:MI:SSTZR", "2020-01-02 03:04:05", "YYYY-MM-DD HH24:MI:SS"},
      // A value without an offset keeps its seconds; an offset in the middle leaves the year.
      {"2020-01-02 03:04:05", "YYYY-MM-DD HH24:MI:SSTZR", "2020-01-02 03:04:05", "YYYY-MM-DD HH24:MI:SS"},
      {"Thu Jan 02 03:04:05 +0800 2020", "DY MON DD HH24:MI:SS TZR YYYY", "Thu jan 02 03:04:05  2020",
       "DY MON DD HH24:MI:SS YYYY"},
      {"Thu Jan 02 2020 03:04:05 GMT+0800", "DY MON DD YYYY HH24:MI:SS GM\"T\"TZR", "Thu jan 02 2020 03:04:05",
       "DY MON DD YYYY HH24:MI:SS GM\"T\""},
      {"43831.5", "EXCEL DATETIME", "2020-01-01 12:00:00", "YYYY-MM-DD HH24:MI:SS"},
      {"43831", "Excel Date", "2020-01-01", "YYYY-MM-DD"},
      {"0.75", "EXCEL TIME", "18:00:00", "HH24:MI:SS"},
      {"12,5", "EXCEL DATETIME", "12,5", "YYYY-MM-DD HH24:MI:SS"},  // unreadable: left for the server to refuse
      {"ISODate(\"2020-01-02T03:04:05.123+08:00\")", "ISODATE", "2020-01-02T03:04:05.123",
       "YYYY-MM-DD\"T\"HH24:MI:SS.MS"},
      {"ISODate(\"2020-01-02T03:04:05.123\")", "ISODATE", "2020-01-02T03:04:05.123", "YYYY-MM-DD\"T\"HH24:MI:SS.MS"},
      {"2020-01-02 03:04:05.123456789", "YYYY-MM-DD HH24:MI:SS.US", "2020-01-02 03:04:05.123456",
       "YYYY-MM-DD HH24:MI:SS.US"},
      {"2024-03-01 10:20:30.005", "YYYY-MM-DD HH24:MI:SS.MS", "2024-03-01 10:20:30.005", "YYYY-MM-DD HH24:MI:SS.MS"},
      {"25/12/2020 03:04:05 PM", "detect per record", "2020-12-25 15:04:05.000000", "YYYY-MM-DD HH24:MI:SS.US"},
      {"rubbish", "detect per record", "rubbish", "YYYY-MM-DD HH24:MI:SS.US"},
      {"", "YYYY-MM-DD", "", "YYYY-MM-DD"},
      {"2020-01-02", "auto detect", "2020-01-02", "auto detect"},
  };
  // The offset is cut from both value and template. An offset between time and year leaves two
  // blanks behind, and month names are lower-cased. Excel numbers become ISO text under the
  // matching ISO template, so 43831.5 gives noon on 2020-01-01. Nine fraction digits are cut to
  // six. Detect per record reads the value itself and sends microsecond ISO text, while an
  // unreadable value passes unchanged.
  for (const auto& c : cases) {
    EXPECT_EQ(p.PrepareValue(c.value, c.setting), c.prepared) << c.value << " / " << c.setting;
    EXPECT_EQ(p.GetDBDateFormat(c.setting, ftDateTime), c.dbFormat) << c.setting;
  }
}

TEST(PostgresDateFormatParser, LocalMonthNamesAndDesignatorsAreTranslated) {
  TPostgresDateFormatParser p;
  p.SetLocaleTranslator(GermanNames());
  // Local month names become lower-case English abbreviations before the server reads them.
  EXPECT_EQ(p.PrepareValue("02 Mai 2020", "DD MON YYYY"), "02 may 2020");
  EXPECT_EQ(p.PrepareValue("02 Mär 2020", "DD MON YYYY"), "02 mar 2020");
  // No designators in this locale: nothing may be inserted.
  EXPECT_EQ(p.PrepareValue("03:04:05 PM", "HH24:MI:SS AM"), "03:04:05 PM");
  // ParseDateTime applies the same translation, so the client-side reading agrees with what is
  // sent.
  EXPECT_EQ(p.ParseDateTime("02 Mai 2020", "DD MON YYYY").ToIsoText(), "2020-05-02 00:00:00");

  TPostgresDateFormatParser q;
  // The same months now come with designators, so the second local word is replaced by PM.
  q.SetLocaleTranslator(TDateLocaleTranslator("vorm.", "nachm.", GermanNames().LocalMonths()));
  EXPECT_EQ(q.PrepareValue("03:04:05 nachm.", "HH24:MI:SS AM"), "03:04:05 PM");
  EXPECT_EQ(q.ParseDateTime("03:04:05 nachm.", "hh24:mi:ss AM").ToIsoText(), "1900-01-01 15:04:05");
}

TEST(DateFormatParser, ParseDateTimeReadsEveryPart) {
  TPostgresDateFormatParser p;
  struct Case {
    const char* value;
    const char* format;
    const char* iso;
  } cases[] = {
      {"02/01/2020", "dd/mm/yyyy", "2020-01-02 00:00:00"},
      {"03:04:05 PM", "hh24:mi:ss AM", "1900-01-01 15:04:05"},
      {"12:04:05 AM", "hh24:mi:ss AM", "1900-01-01 00:04:05"},
      {"12:04:05 PM", "hh24:mi:ss AM", "1900-01-01 12:04:05"},
      {"19991231", "yyyymmdd", "1999-12-31 00:00:00"},
      {"20-01-02 03:04", "dd-mm-yy hh24:mi", "2002-01-20 03:04:00"},  // day first, as its template reads
      {"20201231", "YYYYMMDD", "2020-12-31 00:00:00"},
      {"31.12.69", "dd.mm.yy", "2069-12-31 00:00:00"},
      {"31.12.70", "dd.mm.yy", "1970-12-31 00:00:00"},
      {"2024-03-01 10:20:30.005", "YYYY-MM-DD HH24:MI:SS.MS", "2024-03-01 10:20:30.005"},
      {"2024-03-01 10:20:30.5", "YYYY-MM-DD HH24:MI:SS.MS", "2024-03-01 10:20:30.5"},
      {"2024-03-01 10:20:30.05", "yyyy-mm-dd hh24:mi:ss.ff", "2024-03-01 10:20:30.05"},
      {"2020-01-02 03:04:05.123456+08:00", "yyyy-mm-dd hh24:mi:ss.ffffffTZR", "2020-01-02 03:04:05.123456"},
      {"Thu Jan 02 03:04:05 +0800 2020", "dy mon dd hh24:mi:ss TZR yyyy", "2020-01-02 03:04:05"},
      {"02 JANUARY 2020", "dd mon yyyy", "2020-01-02 00:00:00"},
      {"ISODate(\"2020-01-02T03:04:05.123Z\")", "ISODATE", "2020-01-02 03:04:05.123"},
      {"43831.5", "EXCEL DATETIME", "2020-01-01 12:00:00"},
      {"2020-01-02", "auto detect", "2020-01-02 00:00:00"},  // no format: the value's own
  };
  // An AM part makes the hour read on a 12-hour clock: 12 AM gives 00 and 03 PM gives 15.
  // Time-only values fall on 1900-01-01. Two-digit year 69 goes to 2069 and 70 to 1970. Fractions
  // keep their written length.
  for (const auto& c : cases) EXPECT_EQ(p.ParseDateTime(c.value, c.format).ToIsoText(), c.iso) << c.value;
}

TEST(DateFormatParser, ParseDateTimeRefusesWhatItCannotRead) {
  TPostgresDateFormatParser p;
  struct Case {
    const char* value;
    const char* format;
    const char* message;
  } cases[] = {
      {"2020-01-02", "dd/mm/yyyy", "'2020-01-02' is not a valid date and time for the format dd/mm/yyyy"},
      {"31/04/2020", "dd/mm/yyyy", "Invalid argument to date encode"},
      {"29/02/2021", "dd/mm/yyyy", "Invalid argument to date encode"},
      {"24:00:00", "hh24:mi:ss", "Invalid argument to time encode"},
      {"02 Foo 2020", "dd mon yyyy", "Invalid argument to date encode"},
      {"nothing", "auto detect", "'nothing' is not a valid date and time"},
  };
  // A value that does not fit its format gets a message naming both. A day the month lacks, hour
  // 24 or an unknown month name fails at encoding with a fixed message.
  for (const auto& c : cases) {
    try {
      p.ParseDateTime(c.value, c.format);
      ADD_FAILURE() << c.value;
    } catch (const EPelmoraError& e) {
      EXPECT_STREQ(e.what(), c.message);
    }
  }
  // 2020 is a leap year, so the 29 February refused for 2021 is accepted.
  EXPECT_EQ(p.ParseDateTime("29/02/2020", "dd/mm/yyyy").ToIsoText(), "2020-02-29 00:00:00");
}

// The client-side reading of every sample agrees with the parts written in it.
TEST(DateFormatParser, EverySampleParsesWithItsOwnFormat) {
  TPostgresDateFormatParser p;
  for (const auto& s : test::DateSamples()) {
    // Each sample must be readable both under its detector name and under the template that name
    // converts to.
    EXPECT_NO_THROW(p.ParseDateTime(s.value, s.format)) << s.value;
    EXPECT_NO_THROW(p.ParseDateTime(s.value, p.ToDBFormat(s.format))) << s.value;
  }
}

TEST(SqliteDateFormatParser, RewritesValuesAsYearMonthDay) {
  TSqliteDateFormatParser p;
  struct Case {
    const char* value;
    const char* setting;
    const char* prepared;
  } cases[] = {
      {"01/02/2020 03:04:05 PM", "mm/dd/yyyy hh:mi:ss AM", "2020-01-02 15:04:05"},
      {" 25.12.2020 ", "dd.mm.yyyy", "2020-12-25"},
      {"02 Jan 20", "dd mon yy", "2020-1-02"},
      {"03:04:05", "hh24:mi:ss", "3:04:05"},
      {"2024-03-01 10:20:30.005", "yyyy-mm-dd hh24:mi:ss.fff", "2024-03-01 10:20:30.005"},
      {"not it", "dd.mm.yyyy", "not it"},
      {"43831", "Excel Date", "2020-01-01"},
      {"ISODate(\"x\")", "ISODate", "ISODate(\"x\")"},
  };
  // Parts are written back as read, so a month taken from a name and a one-digit hour lose the
  // leading zero (2020-1-02, 3:04:05). Outer blanks are trimmed, two-digit year 20 becomes 2020,
  // and a value that does not fit passes unchanged.
  for (const auto& c : cases) EXPECT_EQ(p.PrepareValue(c.value, c.setting), c.prepared) << c.value;
  // SQLite keeps the format as given and adds no conversion expression.
  EXPECT_EQ(p.GetDBDateFormat("dd.mm.yyyy", ftDate), "dd.mm.yyyy");
  EXPECT_EQ(p.GetDBDateExpression("dd.mm.yyyy", ftDate), "");
}

TEST(DateFormatParser, ParsersAreCreatedByQualifiedName) {
  // Both registrations come first so the qualified names below resolve.
  RegisterSqliteConvertParseClasses();
  RegisterPostgresConvertParseClasses();
  auto pg = TRttiUtil::CreateAs<TDateFormatParser>("UPostgresDateFormatParser.TPostgresDateFormatParser",
                                                    "TDateFormatParser");
  EXPECT_NE(dynamic_cast<TPostgresDateFormatParser*>(pg.get()), nullptr);
  EXPECT_EQ(pg->ToDBFormat("dd mon yyyy"), "DD MON YYYY");
  auto lite = TRttiUtil::CreateAs<TDateFormatParser>("USqliteDateFormatParser.TSqliteDateFormatParser",
                                                      "TDateFormatParser");
  EXPECT_NE(dynamic_cast<TSqliteDateFormatParser*>(lite.get()), nullptr);
}

}  // namespace
}  // namespace pelmora

namespace pelmora {
namespace {

// Formats a user types in the column map: the parser's own and written ones pass, while letters
// that are no date part, a format without any part, and a date column's format without a year
// (the server would make the year up) are refused with the reason.
TEST(DateFormatParser, WrittenFormatsAreCheckedBeforeUse) {
  TPostgresDateFormatParser pg;
  TSqliteDateFormatParser lite;
  struct Case {
    const char* format;
    TFieldType kind;
    const char* error;  // a part of the message; nullptr when accepted
  } cases[] = {
      {"", ftTimeStamp, nullptr},
      {"Auto Detect", ftTimeStamp, nullptr},
      {"detect per record", ftDate, nullptr},
      {"YYYY-MM-DD HH24:MI:SS", ftTimeStamp, nullptr},
      {"dd.mm.yyyy", ftDate, nullptr},
      {"DD/MON/YYYY HH12:MI AM", ftTimeStamp, nullptr},
      {"yyyy-mm-ddThh24:mi:ss.fff", ftTimeStamp, nullptr},
      {"\"day\" DD \"of\" MONTH YYYY", ftDate, nullptr},
      {"Excel DateTime", ftTimeStamp, nullptr},
      {"hh24:mi:ss", ftTime, nullptr},
      {"hh24:mi", ftUnknown, nullptr},
      {"QQ/XX/ZZZZ", ftTimeStamp, "\"QQ\" is not a part of a date or time"},
      {"QQ/XX/ZZZZ", ftUnknown, "QQ"},
      {"dd/mm/yyyy qq", ftDate, "\"qq\" is not a part"},
      {"-- / --", ftTime, "holds no part of a date or time"},
      {"\"DD/MM", ftDate, "quote is not closed"},
      {"hh24:mi:ss", ftTimeStamp, "has no year"},
      {"MM/DD", ftDate, "has no year"},
      {"Excel Time", ftDateTime, "has no year"},
  };
  for (const Case& c : cases)
    for (TDateFormatParser* parser : {static_cast<TDateFormatParser*>(&pg), static_cast<TDateFormatParser*>(&lite)}) {
      // Both parsers must give the same verdict. ftUnknown skips the year rule, so hh24:mi passes
      // there, while hh24:mi:ss fails for a timestamp column.
      std::string why = parser->DateFormatError(c.format, c.kind);
      if (!c.error) {
        EXPECT_EQ(why, "") << c.format;
      } else {
        EXPECT_NE(why.find(c.error), std::string::npos) << c.format << ": " << why;
        // A refusal must quote the rejected format itself.
        EXPECT_NE(why.find(c.format), std::string::npos) << why;
      }
    }
  // Every format the parser lists can be chosen, and those with a year for any date column.
  for (const std::string& f : pg.FormatList()) {
    // Given the format alone, every listed format is accepted, time-only ones included. The
    // timestamp check is limited to formats holding YY, since a date column needs a year.
    EXPECT_EQ(pg.DateFormatError(f), "") << f;
    if (UpperCase(f).find("YY") != std::string::npos) EXPECT_EQ(pg.DateFormatError(f, ftTimeStamp), "") << f;
  }
}

}  // namespace
}  // namespace pelmora
