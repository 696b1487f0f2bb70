// A whole SQLite file copied tables-to-tables, twice in a row: every cell and the schema the run
// creates (keys, indexes, NOT NULL, foreign keys, views) are compared with the source after each
// run, and the summary and the exit code say what happened.
#include <libpq-fe.h>
#include <sqlite3.h>

#include <charconv>
#include <map>
#include <set>

#include "cli_fixture.h"
#include "platform/paths.h"

namespace pelmora::test {
namespace {

using TRows = std::vector<std::vector<std::string>>;  // the first row holds the column names

constexpr const char* kNull = "<null>";

std::string Hex(const unsigned char* bytes, int size) {
  static const char* digits = "0123456789abcdef";
  std::string out = "\\x";
  for (int i = 0; i < size; ++i) {
    out += digits[bytes[i] >> 4];
    out += digits[bytes[i] & 15];
  }
  return out;
}

// Every cell as PostgreSQL's text output would show the same value: integers and texts as they
// are, reals in their shortest exact form, blobs as \x and hex.
TRows SqliteRows(const std::string& file, const std::string& sql) {
  sqlite3* db = nullptr;
  sqlite3_open_v2(file.c_str(), &db, SQLITE_OPEN_READONLY, nullptr);
  sqlite3_stmt* stmt = nullptr;
  EXPECT_EQ(sqlite3_prepare_v2(db, sql.c_str(), -1, &stmt, nullptr), SQLITE_OK) << sqlite3_errmsg(db);
  TRows rows(1);
  for (int c = 0; stmt && c < sqlite3_column_count(stmt); ++c) rows[0].push_back(sqlite3_column_name(stmt, c));
  while (stmt && sqlite3_step(stmt) == SQLITE_ROW) {
    std::vector<std::string> row;
    for (int c = 0; c < sqlite3_column_count(stmt); ++c) {
      switch (sqlite3_column_type(stmt, c)) {
        case SQLITE_NULL: row.push_back(kNull); break;
        case SQLITE_INTEGER: row.push_back(std::to_string(sqlite3_column_int64(stmt, c))); break;
        case SQLITE_FLOAT: {
          char buf[32];
          auto r = std::to_chars(buf, buf + sizeof buf, sqlite3_column_double(stmt, c));
          row.emplace_back(buf, r.ptr);
          break;
        }
        case SQLITE_BLOB:
          row.push_back(Hex(static_cast<const unsigned char*>(sqlite3_column_blob(stmt, c)), sqlite3_column_bytes(stmt, c)));
          break;
        default:
          row.emplace_back(reinterpret_cast<const char*>(sqlite3_column_text(stmt, c)),
                           static_cast<size_t>(sqlite3_column_bytes(stmt, c)));
      }
    }
    rows.push_back(std::move(row));
  }
  sqlite3_finalize(stmt);
  sqlite3_close(db);
  return rows;
}

// The rows of a query on the test server in its text output; booleans as 1 and 0, as SQLite has them.
TRows PgRows(const std::string& sql) {
  PGconn* conn = PQconnectdb(PgConnInfo().c_str());
  PGresult* res = PQexec(conn, sql.c_str());
  EXPECT_EQ(PQresultStatus(res), PGRES_TUPLES_OK) << PQerrorMessage(conn) << sql;
  TRows rows(1);
  for (int c = 0; c < PQnfields(res); ++c) rows[0].push_back(PQfname(res, c));
  for (int r = 0; r < PQntuples(res); ++r) {
    std::vector<std::string> row;
    for (int c = 0; c < PQnfields(res); ++c) {
      std::string value = PQgetisnull(res, r, c) ? kNull : PQgetvalue(res, r, c);
      if (PQftype(res, c) == 16 && value != kNull) value = value == "t" ? "1" : "0";  // boolean
      row.push_back(std::move(value));
    }
    rows.push_back(std::move(row));
  }
  PQclear(res);
  PQfinish(conn);
  return rows;
}

std::string Joined(const TRows& rows) {
  std::string text;
  for (const auto& row : rows) {
    for (const auto& cell : row) text += cell + " | ";
    text += "\n";
  }
  return text;
}

class CliWholeFileTest : public CliTest {
protected:
  // The reproductions in one file, with the awkward values every table should carry.
  void SetUp() override {
    CliTest::SetUp();
    sqlite = dir.File("whole.db");
    SqliteExec(sqlite,
               // Relations, one of them cascading; the child sorts before its parent.
               "create table p (id integer primary key, n text);"
               "create table c (id integer primary key, p_id integer references p(id) on delete cascade);"
               "insert into p values (1, 'a'), (2, '(null)'); insert into c values (1, 1), (2, 2);"
               // Values that must arrive as they are.
               "create table v (id integer primary key, t text, r real, b blob, i integer, u text);"
               "insert into v values (1, 'it''s \"q\" \\ x', 0.1, x'00ff0a275c', 9007199254740993, '(null)');"
               "insert into v values (2, '', -1e-7, x'', -9223372036854775808, 'NULL');"
               "insert into v values (3, null, null, null, null, '\xF0\x9F\x98\x80 line1' || char(13,10) || 'line2');"
               "create index v_i on v(i); create unique index v_tr on v(t, r);"
               // Numbers in date columns: only those with one reading become dates.
               "create table s (id integer primary key, t datetime, d date);"
               "insert into s values (1, 2024, 20240115), (2, 0, 0), (3, '2024-01-15 10:30:00', '2024-01-15'),"
               " (4, 1705321800, 20240229), (5, 20240115123000, null);"
               // A view and a trigger.
               "create view p_names as select [n] as name, `id` from p;"
               "create trigger p_upper after insert on p begin select 1; end;"
               // Declared types outside the usual names, a key between them, a text longer than
               // anything such a type suggests.
               "create table p1(id integer primary key, name text);"
               "create table c1(id integer primary key, p_id smallint unsigned references p1(id), n tinyint unsigned,"
               " y year, l long, b bool, x);"
               "insert into p1 values (1,'one'),(2,'two');"
               "insert into c1 values (1, 2, 7, 2024, 1310123781413883, 1, 'any'), (2, 1, 0, null, -1, 0, 'other');"
               "create table u(id integer primary key, url longvarchar);"
               "insert into u values (1, 'http://' || replace(hex(zeroblob(150)),'0','x'));"
               // char(n) is not padded.
               "create table t(id integer primary key, code char(8), c2 character(20)); insert into t values (1,'ab','cd');"
               // Constraints: a unique index over NULLs, indexes over key columns, a key holding NULL,
               // NOT NULL of a non-key column.
               "create table m(name text, value text); create unique index mn on m(name);"
               "insert into m values (null,'a'),(null,'b'),('x','c');"
               "create table j(a integer, b integer, c text, primary key(a,b)); create index j_b on j(b);"
               "create unique index j_ac on j(a,c); insert into j values (1, 1, 'x'), (1, 2, 'y'), (2, 1, 'x');"
               "create table a(id text primary key, t text); insert into a values (null,'a'),(null,'b'),('k','c');"
               "create table nn(id integer primary key, must text not null); insert into nn values (1, '');"
               // Defaults.
               "create table b(id integer primary key, fk integer default null, t datetime default 0,"
               " d date default current_date, s text default \"\", n integer default '\"0\"');"
               "insert into b values (1, null, '2024-01-15 10:00:00', '2024-01-15', 'x', 5);");
  }

  // Every table of the file, and the column its rows are compared in order of.
  const std::vector<std::pair<std::string, std::string>> tables_ = {
      {"a", "2"}, {"b", "1"}, {"c", "1"}, {"c1", "1"}, {"j", "1, 2"}, {"m", "2"}, {"nn", "1"},
      {"p", "1"}, {"p1", "1"}, {"s", "1"}, {"t", "1"}, {"u", "1"}, {"v", "1"}};

  TProgramResult Run(const std::string& name) {
    std::vector<std::string> names, maps;
    for (const auto& [table, order] : tables_) {
      names.push_back(table);
      maps.push_back("-1;" + table + ";To Be Created");
    }
    const std::string session = WriteTablesSession(name + ".ula", JoinStrings(names, ","), JoinStrings(maps, "|"));
    return RunPelmora(With({"session=" + session, "logfile=" + dir.File(name + ".log"),
                            "summary=" + dir.File(name + ".json")},
                           LogonParams()),
                      dir.Path());
  }

  // Every cell of a table that arrives as it is.
  void ExpectSameCells(const std::string& table, const std::string& order) {
    const TRows source = SqliteRows(sqlite, "select * from \"" + table + "\" order by " + order);
    const TRows target = PgRows("select * from " + schema + ".\"" + table + "\" order by " + order);
    EXPECT_EQ(target, source) << table << "\nsource:\n" << Joined(source) << "target:\n" << Joined(target);
  }

  // Foreign keys as "table(columns) -> table(columns) ON DELETE action", from both sides.
  std::set<std::string> SourceKeys() {
    std::set<std::string> keys;
    for (const auto& [table, order] : tables_) {
      const TRows rows = SqliteRows(sqlite, "select \"from\", \"table\", \"to\", on_delete from pragma_foreign_key_list('" +
                                                table + "')");
      for (size_t i = 1; i < rows.size(); ++i)
        keys.insert(table + "(" + rows[i][0] + ") -> " + rows[i][1] + "(" + rows[i][2] + ") ON DELETE " +
                    rows[i][3]);
    }
    return keys;
  }
  std::set<std::string> TargetKeys() {
    const TRows rows = PgRows(
        "select t.relname, a.attname, r.relname, ra.attname, case c.confdeltype when 'c' then 'CASCADE' when 'n' then "
        "'SET NULL' when 'd' then 'SET DEFAULT' when 'r' then 'RESTRICT' else 'NO ACTION' end "
        "from pg_constraint c join pg_class t on t.oid = c.conrelid join pg_class r on r.oid = c.confrelid "
        "join pg_attribute a on a.attrelid = c.conrelid and a.attnum = c.conkey[1] "
        "join pg_attribute ra on ra.attrelid = c.confrelid and ra.attnum = c.confkey[1] "
        "where c.contype = 'f' and c.connamespace = '" + schema + "'::regnamespace");
    std::set<std::string> keys;
    for (size_t i = 1; i < rows.size(); ++i)
      keys.insert(rows[i][0] + "(" + rows[i][1] + ") -> " + rows[i][2] + "(" + rows[i][3] + ") ON DELETE " + rows[i][4]);
    return keys;
  }
  // Indexes other than the primary key as "table: [unique ]columns", from both sides.
  std::set<std::string> SourceIndexes() {
    std::set<std::string> indexes;
    for (const auto& [table, order] : tables_) {
      const TRows list = SqliteRows(sqlite, "select name, \"unique\", origin from pragma_index_list('" + table + "')");
      for (size_t i = 1; i < list.size(); ++i) {
        if (list[i][2] == "pk") continue;
        const TRows columns =
            SqliteRows(sqlite, "select group_concat(name, ',') from pragma_index_info('" + list[i][0] + "')");
        indexes.insert(table + ": " + (list[i][1] == "1" ? "unique " : "") + columns[1][0]);
      }
    }
    return indexes;
  }
  std::set<std::string> TargetIndexes() {
    const TRows rows = PgRows(
        "select t.relname, i.indisunique, (select string_agg(a.attname, ',' order by k.n) from unnest(i.indkey) "
        "with ordinality k(attnum, n) join pg_attribute a on a.attrelid = i.indrelid and a.attnum = k.attnum) "
        "from pg_index i join pg_class t on t.oid = i.indrelid where not i.indisprimary and "
        "t.relnamespace = '" + schema + "'::regnamespace");
    std::set<std::string> indexes;
    for (size_t i = 1; i < rows.size(); ++i)
      indexes.insert(rows[i][0] + ": " + (rows[i][1] == "1" ? "unique " : "") + rows[i][2]);
    return indexes;
  }
  // "table.column" of every primary-key column, and of every NOT NULL column, from both sides.
  std::set<std::string> SourceKeyColumns() {
    std::set<std::string> columns;
    for (const auto& [table, order] : tables_) {
      const TRows rows = SqliteRows(sqlite, "select name, pk, \"notnull\" from pragma_table_info('" + table + "')");
      for (size_t i = 1; i < rows.size(); ++i)
        if (rows[i][1] != "0" || rows[i][2] != "0") columns.insert(table + "." + rows[i][0]);
    }
    return columns;
  }
  std::set<std::string> TargetNotNullColumns() {
    const TRows rows = PgRows("select c.relname || '.' || a.attname from pg_attribute a join pg_class c on c.oid = "
                              "a.attrelid where a.attnotnull and a.attnum > 0 and c.relkind = 'r' and "
                              "c.relnamespace = '" + schema + "'::regnamespace");
    std::set<std::string> columns;
    for (size_t i = 1; i < rows.size(); ++i) columns.insert(rows[i][0]);
    return columns;
  }
};

TEST_F(CliWholeFileTest, ArrivesExactlyAndRunsAgain) {
  for (const char* name : {"first", "second"}) {
    SCOPED_TRACE(name);
    TProgramResult r = Run(name);
    const std::string log = ReadFileText(dir.File(std::string(name) + ".log"));
    // Two rows hold numbers that are no dates: refused, and the exit code says so.
    EXPECT_EQ(r.ExitCode, 6) << log;
    for (const auto& [table, order] : tables_)
      if (table != "s") ExpectSameCells(table, order);
    EXPECT_EQ(PgRows("select id, t::text, d::text from " + schema + ".s order by 1"),
              (TRows{{"id", "t", "d"},
                     {"3", "2024-01-15 10:30:00", "2024-01-15"},
                     {"4", "2024-01-15 12:30:00", "2024-02-29"},
                     {"5", "2024-01-15 12:30:00", kNull}}))
        << log;
    EXPECT_EQ(TargetKeys(), SourceKeys());
    // The key of "a" holds NULL: it is a unique index there, and its column allows NULL.
    std::set<std::string> indexes = SourceIndexes();
    indexes.insert("a: unique id");
    EXPECT_EQ(TargetIndexes(), indexes);
    std::set<std::string> notNull = SourceKeyColumns();
    notNull.erase("a.id");
    EXPECT_EQ(TargetNotNullColumns(), notNull);
    // Defaults that keep their meaning; DEFAULT NULL, a number on a date and '"0"' on an integer are none.
    EXPECT_EQ(PgRows("select c.relname || '.' || a.attname, pg_get_expr(d.adbin, d.adrelid) from pg_attrdef d "
                     "join pg_class c on c.oid = d.adrelid join pg_attribute a on a.attrelid = d.adrelid and "
                     "a.attnum = d.adnum where c.relnamespace = '" + schema + "'::regnamespace order by 1"),
              (TRows{{"?column?", "pg_get_expr"}, {"b.d", "CURRENT_DATE"}, {"b.s", "''::text"}}));
    EXPECT_EQ(PgScalar("select string_agg(name || '=' || id, ',' order by id) from " + schema + ".p_names"),
              "a=1,(null)=2");
    // Every changed value is in the log, and so is every refused one with its reason.
    EXPECT_NE(log.find("number 20240115 read as 2024-01-15 (yyyymmdd)"), std::string::npos) << log;
    EXPECT_NE(log.find("number 1705321800 read as 2024-01-15 12:30:00 (Unix time in seconds)"), std::string::npos)
        << log;
    EXPECT_NE(log.find("The number 2024 in date column \"t\" is no date"), std::string::npos) << log;
    EXPECT_NE(log.find("Trigger \"p_upper\" of table \"p\" is not copied"), std::string::npos) << log;
    // The summary tells the same: the dates table lost two rows to its rejected-rows file, the others none.
    std::string summary = ReadFileText(dir.File(std::string(name) + ".json"));
    std::erase_if(summary, [](char ch) { return ch == ' ' || ch == '\n' || ch == '\r'; });
    EXPECT_NE(summary.find("\"source\":\"s\",\"target\":\"s\",\"rows_read\":5,\"rows_written\":3,\"rows_rejected\":2"),
              std::string::npos)
        << summary;
    EXPECT_NE(summary.find("\"message\":\"Onrecordindex5,PleaseseetheBadFile:"), std::string::npos) << summary;
    EXPECT_NE(summary.find("\"items\":13,\"succeeded\":12,\"failed\":1,"), std::string::npos) << summary;
    EXPECT_NE(summary.find("\"rows_rejected\":2},\"log_file_error\":null,\"exit_code\":6"),
              std::string::npos)
        << summary;
  }
  // The rejected rows hold the refused number as stored (and a number that is a date as read).
  EXPECT_EQ(ReadFileText(DocumentsFolder() + "/Pelmora/s_bad.csv"),
            "\xEF\xBB\xBF\"1\",\"2024\",\"2024-01-15\"\r\n\"2\",\"0\",\"0\"\r\n");
}

}  // namespace
}  // namespace pelmora::test
