// The PostgreSQL pieces of the date parser against the private test server: the prepared value
// and the value expression must give the date-time written in the source, in any session zone.
#include <gtest/gtest.h>
#include <libpq-fe.h>

#include <memory>

#include "parse/date_format_parser.h"
#include "parse/date_samples.h"
#include "support/test_support.h"

namespace pelmora {
namespace {

struct PgConnCloser {
  void operator()(PGconn* c) const { PQfinish(c); }
};
struct PgResultClear {
  void operator()(PGresult* r) const { PQclear(r); }
};
using ConnPtr = std::unique_ptr<PGconn, PgConnCloser>;
using ResultPtr = std::unique_ptr<PGresult, PgResultClear>;

ConnPtr Connect() {
  ConnPtr c(PQconnectdb(test::PgConnInfo().c_str()));
  if (PQstatus(c.get()) != CONNECTION_OK) throw std::runtime_error(PQerrorMessage(c.get()));
  return c;
}

void Exec(PGconn* c, const std::string& sql) {
  ResultPtr r(PQexec(c, sql.c_str()));
  auto st = PQresultStatus(r.get());
  if (st != PGRES_COMMAND_OK && st != PGRES_TUPLES_OK) throw std::runtime_error(sql + "\n" + PQerrorMessage(c));
}

// Runs sql with one text parameter $1 and answers the first value, or "ERROR: ..." on failure.
std::string Scalar(PGconn* c, const std::string& sql, const std::string& param) {
  const char* values[1] = {param.c_str()};
  ResultPtr r(PQexecParams(c, sql.c_str(), 1, nullptr, values, nullptr, nullptr, 0));
  if (PQresultStatus(r.get()) != PGRES_TUPLES_OK) return std::string("ERROR: ") + PQerrorMessage(c);
  return PQgetisnull(r.get(), 0, 0) ? "<null>" : PQgetvalue(r.get(), 0, 0);
}

std::string WithParam(const std::string& expression, const std::string& ref) {
  std::string e = expression;
  e.replace(e.find("ParamName"), 9, ref);
  return e;
}

// Every sample, prepared and bound under its column's database format, reaches the server as the
// date-time that the client-side reading of the same value gives.
TEST(PostgresDateTemplate, EverySampleRoundTripsThroughTheServer) {
  ConnPtr c = Connect();
  Exec(c.get(), "SET TimeZone = 'Europe/Berlin'");
  TPostgresDateFormatParser p;
  for (const auto& s : test::DateSamples()) {
    std::string setting = p.ToDBFormat(s.format);
    std::string prepared = p.PrepareValue(s.value, setting);
    std::string expr = p.GetDBDateExpression(setting, ftDateTime);
    ASSERT_NE(expr.find("ParamName"), std::string::npos) << setting;
    TParsedDateTime expected = p.ParseDateTime(s.value, setting);
    std::string iso = expected.ToIsoText();
    bool timeOnly = std::string(s.format).find("yy") == std::string::npos &&
                    std::string(s.format).find("Excel D") == std::string::npos &&
                    std::string(s.format) != "ISODate";
    std::string sql = "select (" + WithParam(expr, "$1") + ")" + (timeOnly ? "::time" : "") + "::text";
    std::string got = Scalar(c.get(), sql, prepared);
    EXPECT_EQ(got, timeOnly ? iso.substr(11) : iso)
        << s.format << ": '" << s.value << "' prepared '" << prepared << "' sql " << sql;
  }
}

// A wall-clock time that does not exist in the session's zone (a daylight-saving gap) is stored
// in timestamp, date and time columns exactly as written.
TEST(PostgresDateTemplate, DaylightSavingGapsAreStoredAsWritten) {
  ConnPtr c = Connect();
  TPostgresDateFormatParser p;
  const std::string table = "parse_dst_gap_" + std::to_string(::getpid());
  Exec(c.get(), "set client_min_messages = warning");
  Exec(c.get(), "drop table if exists " + table);
  Exec(c.get(), "create table " + table + " (ts timestamp, d date, t time, tz timestamptz)");
  struct Case {
    const char* zone;
    const char* value;
  } cases[] = {
      {"Europe/Berlin", "2024-03-31 02:30:00"},      // clocks jump from 02:00 to 03:00
      {"America/Sao_Paulo", "2018-11-04 00:30:00"},  // the day starts at 01:00
      {"UTC", "2024-03-31 02:30:00"},
  };
  const std::string setting = "YYYY-MM-DD HH24:MI:SS";
  for (const auto& k : cases) {
    Exec(c.get(), std::string("SET TimeZone = '") + k.zone + "'");
    Exec(c.get(), "truncate " + table);
    std::string sql = "insert into " + table + " values (" +
                      WithParam(p.GetDBDateExpression(setting, ftDateTime), "$1") + "," +
                      WithParam(p.GetDBDateExpression(setting, ftDate), "$1") + "," +
                      WithParam(p.GetDBDateExpression(setting, ftTime), "$1") + "," +
                      WithParam(p.GetDBDateExpression(setting, ftTimeStampOffset), "$1") + ") returning 1";
    ASSERT_EQ(Scalar(c.get(), sql, p.PrepareValue(k.value, setting)), "1");
    std::string value = k.value;
    EXPECT_EQ(Scalar(c.get(), "select ts::text from " + table + " where $1<>''", "x"), value) << k.zone;
    EXPECT_EQ(Scalar(c.get(), "select d::text from " + table + " where $1<>''", "x"), value.substr(0, 10)) << k.zone;
    EXPECT_EQ(Scalar(c.get(), "select t::text from " + table + " where $1<>''", "x"), value.substr(11)) << k.zone;
    // The plain to_timestamp call, which the expression replaces, moves such a time in a gap zone.
    std::string naive = Scalar(c.get(), "select to_timestamp($1,'" + setting + "')::timestamp::text", value);
    if (std::string(k.zone) == "UTC")
      EXPECT_EQ(naive, value);
    else
      EXPECT_NE(naive, value) << k.zone;
  }
  Exec(c.get(), "drop table " + table);
}

}  // namespace
}  // namespace pelmora
