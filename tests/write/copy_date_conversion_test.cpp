// Dates read on the client for COPY, against the server's own reading of the same to_timestamp
// call: whatever the client accepts must be exactly what the server stores, and what it cannot be
// sure of it must leave to the server.
#include <gtest/gtest.h>

#include "platform/strings.h"
#include "support/test_support.h"
#include "write/copy_date_conversion.h"

namespace pelmora {
namespace {

// Wraps a value as an SQL string literal, doubling each single quote inside, so it's becomes
// 'it''s'.
std::string Quoted(const std::string& s) { return "'" + ReplaceAll(s, "'", "''") + "'"; }

// The two calls the statement builder writes, around the parameter (or any SQL expression).
std::string WallClockCall(const std::string& arg, const std::string& tmpl) {
  // Puts a zero offset in front of the text and reads it with TZH, so the instant is fixed in UTC
  // whatever the session zone; AT TIME ZONE 'UTC' then turns it back into the same wall-clock
  // timestamp without time zone.
  return "(to_timestamp('+00 ' || " + arg + ",'TZH " + tmpl + "') AT TIME ZONE 'UTC')";
}
std::string SessionZoneCall(const std::string& arg, const std::string& tmpl) {
  // Plain to_timestamp, which reads the text in the session's time zone.
  return "to_timestamp(" + arg + ",'" + tmpl + "')";
}

// Runs each template with both call shapes and all three column types. A refused value must return
// false and leave the output alone, and every accepted value must give exactly what the server
// stores for the same call.
TEST(CopyDateConversionTest, AcceptedValuesAreStoredAsTheServersCallStoresThem) {
  struct Case {
    std::string tmpl;
    std::vector<std::string> accepted, refused;
  } cases[] = {
      {"YYYY-MM-DD",
       {"2024-01-05", "2024-02-29", "2000-02-29", "0001-01-01", "9999-12-31"},
       {"2023-02-29", "1900-02-29", "2024-02-30", "2024-04-31", "2024-1-5", "2024/01/05", "0000-01-01", "2024-13-01",
        "2024-00-10", "2024-01-05x", "2024-01-05 ", "20240105", "", "x"}},
      {"YYYY-MM-DD HH24:MI:SS.MS",
       {"2024-01-05 00:00:00.5", "2024-01-05 10:11:12.05", "2024-01-05 10:11:12.123", "2024-12-31 23:59:59.999"},
       {"2024-01-05 24:00:00.000", "2024-01-05 10:11:12", "2024-01-05 10:11:12.1234", "2024-01-05 10:60:00.0",
        "2024-01-05 10:00:60.0", "2024-01-05 1:00:00.0", "2024-01-05 10:11:12."}},
      {"YYYY-MM-DD HH24:MI:SS.US",
       {"2024-01-05 10:11:12.000001", "2024-01-05 10:11:12.5", "2024-01-05 10:11:12.123456"},
       {"2024-01-05 10:11:12.1234567"}},
      {"MM/DD/YYYY HH:MI:SS AM",
       {"01/05/2024 12:00:00 AM", "01/05/2024 12:30:00 PM", "01/05/2024 01:00:00 PM", "01/05/2024 11:59:59 AM"},
       {"01/05/2024 00:10:00 AM", "01/05/2024 13:00:00 PM", "01/05/2024 01:00:00 pm", "01/05/2024 01:00:00"}},
      {"HH12:MI YYYY-MM-DD", {"12:30 2024-01-05", "01:30 2024-01-05"}, {"00:30 2024-01-05"}},
      {"YYYYMMDDHH24MISS", {"20240105101112", "20240229000000"}, {"2024010510111", "202401051011123"}},
      {"DD.MM.YYYY\"T\"HH24:MI", {"05.01.2024T10:11"}, {"05.01.2024 10:11"}},
  };
  const char* types[] = {"date", "timestamp without time zone", "timestamp with time zone"};
  for (const auto& c : cases) {
    for (bool wallClock : {true, false}) {
      // The expression as the statement builder writes it around the placeholder :p, which Create
      // is also told to look for.
      const std::string ref = wallClock ? WallClockCall(":p", c.tmpl) : SessionZoneCall(":p", c.tmpl);
      for (const char* type : types) {
        SCOPED_TRACE(ref + " into " + type);
        // Zone UTC matches what the check query sets, so a session-zone call reads the same zone
        // here and on the server.
        auto conversion = TCopyDateConversion::Create(ref, ":p", type, "UTC");
        ASSERT_TRUE(conversion);
        for (const auto& v : c.refused) {
          // Preset so that a refusal which wrote anything into the output would show.
          std::string out = "kept";
          EXPECT_FALSE(conversion->Append(v, out)) << v;
          EXPECT_EQ(out, "kept");
        }
        // Every accepted value in one query: the rows where the server stores something else.
        std::vector<std::string> pairs;
        for (const auto& v : c.accepted) {
          std::string out;
          ASSERT_TRUE(conversion->Append(v, out)) << v;
          pairs.push_back("(" + Quoted(v) + "," + Quoted(out) + ")");
        }
        // The same call around column v of the VALUES list, so the server parses each accepted
        // text itself.
        const std::string call = wallClock ? WallClockCall("v", c.tmpl) : SessionZoneCall("v", c.tmpl);
        const std::string stored = "(" + call + ")::" + type;
        // string_agg over the filtered rows is NULL when no row differs, which PgScalar shows as
        // <null>; a differing row would appear as text -> server value not client value.
        EXPECT_EQ(test::PgScalar("set timezone to 'UTC'; select string_agg(v || ' -> ' || " + stored + "::text || ' not ' || "
                                 "mine, ', ') filter (where " + stored + " is distinct from mine::" + type +
                                 ") from (values " + JoinStrings(pairs, ",") + ") x(v, mine)"),
                  "<null>");
      }
    }
  }
}

// Create must refuse any expression, parameter, column type, zone or template it cannot match
// exactly, so those rows still go through the server's call.
TEST(CopyDateConversionTest, LeavesToTheServerWhatItCannotBeSureOf) {
  const std::string date = "date", ts = "timestamp without time zone", tz = "timestamp with time zone";
  struct Case {
    std::string ref, type, zone;
    // Whether Create returns a conversion rather than null.
    bool converted;
  } cases[] = {
      // A wall-clock time into a date or timestamp meets no zone; anything else only UTC's.
      {WallClockCall(":p", "YYYY-MM-DD"), date, "Europe/Berlin", true},
      {WallClockCall(":p", "YYYY-MM-DD HH24:MI"), ts, "America/New_York", true},
      {WallClockCall(":p", "YYYY-MM-DD HH24:MI"), tz, "Europe/Berlin", false},
      {WallClockCall(":p", "YYYY-MM-DD HH24:MI"), tz, "Etc/UTC", true},
      {SessionZoneCall(":p", "YYYY-MM-DD"), date, "Europe/Berlin", false},
      {SessionZoneCall(":p", "YYYY-MM-DD"), tz, "utc", true},
      // Other column types, other expressions, another parameter.
      {WallClockCall(":p", "YYYY-MM-DD"), "time without time zone", "UTC", false},
      {WallClockCall(":p", "YYYY-MM-DD"), "text", "UTC", false},
      {"to_date(:p,'YYYY-MM-DD')", date, "UTC", false},
      {WallClockCall(":q", "YYYY-MM-DD"), date, "UTC", false},
      // Templates with fields read here only in part, or not at all.
      {WallClockCall(":p", "DD MON YYYY"), date, "UTC", false},
      {WallClockCall(":p", "YY-MM-DD"), date, "UTC", false},
      {WallClockCall(":p", "YYYY-MM-DDD"), date, "UTC", false},
      {WallClockCall(":p", "YYYY-MM-DD SSSS"), ts, "UTC", false},
      {WallClockCall(":p", "FXYYYY-MM-DD"), date, "UTC", false},
      {WallClockCall(":p", "YYYY-MM-DDTH"), date, "UTC", false},
      {WallClockCall(":p", "HH24:MI:SS"), ts, "UTC", false},
      {WallClockCall(":p", "YYYY-MM-DD HH24:MI AM"), ts, "UTC", false},
      {WallClockCall(":p", "YYYY-MM-DD YYYY"), date, "UTC", false},
      {WallClockCall(":p", "YYYY-MM-DD HH24:MI:SSMS"), ts, "UTC", false},
      {WallClockCall(":p", "YYYY-MM-DD\"T"), date, "UTC", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.ref + " into " + c.type + " in " + c.zone);
    // Only whether Create returns null is compared; a null means the value is left to the server.
    EXPECT_EQ(TCopyDateConversion::Create(c.ref, ":p", c.type, c.zone) != nullptr, c.converted);
  }
}

}  // namespace
}  // namespace pelmora
