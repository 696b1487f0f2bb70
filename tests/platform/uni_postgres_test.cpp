// The data-access layer against the private PostgreSQL test server.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <functional>

#include "platform/uni_connection.h"
#include "platform/uni_metadata.h"
#include "platform/uni_query.h"
#include "platform/uni_script.h"
#include "support/freezable_proxy.h"
#include "support/test_support.h"

using namespace pelmora;
using pelmora::test::PgConfig;
using pelmora::test::PgExec;
using pelmora::test::PgScalar;
using pelmora::test::ColumnValues;
using pelmora::test::SetPgLogon;
using pelmora::test::TestSchemaName;

namespace {

// Each test gets a schema of its own, made and dropped through PgExec outside conn, and a
// connection opened to the test server.
class UniPostgres : public ::testing::Test {
protected:
  void SetUp() override {
    schema = TestSchemaName("dal_");
    // Dropping first clears a schema that a previous run may have left behind, which would make
    // the create fail.
    PgExec("drop schema if exists " + schema + " cascade; create schema " + schema);
    conn.SetProviderName("PostgreSQL");
    SetPgLogon(conn);
    conn.Connect();
  }
  void TearDown() override {
    // Disconnecting first ends any transaction the test left open, whose locks the drop would
    // otherwise wait on.
    conn.Disconnect();
    PgExec("drop schema if exists " + schema + " cascade");
  }
  std::string schema;
  TUniConnection conn;
};

}  // namespace

TEST_F(UniPostgres, BindsNamedParametersAndRoundTripsAwkwardValues) {
  conn.ExecSQL("create table " + schema +
               ".t(id bigint primary key, name varchar(20), price float8, note text, data bytea, ok boolean, "
               "amount numeric(12,3), at timestamptz, d date)");
  TUniQuery ins(&conn);
  ins.SetSQL("insert into " + schema +
             ".t values (:id, :name, :price, :note || '::x :no', :data, :ok, :amount, :at::timestamptz, :d)");
  ASSERT_EQ(ins.Params().Count(), 9);
  const std::string big(300000, 'y');
  const std::string bytes("\x00\xff\x0a", 3);
  // 9007199254740993 is 2^53 + 1, which a double cannot hold, so the round trip shows the value
  // never passes through one.
  ins.ParamByName("id").SetAsInteger(9007199254740993LL);
  ins.ParamByName("name").SetAsWideString("Grüße 😀 'q'");
  // 0.1 + 0.2 is 0.30000000000000004 as a double; reading back all 17 digits shows no precision
  // was lost.
  ins.ParamByName("price").SetAsFloat(0.1 + 0.2);
  ins.ParamByName("note").SetAsMemo(big);
  ins.ParamByName("data").SetAsBytes(bytes);
  ins.ParamByName("ok").SetAsBoolean(true);
  ins.ParamByName("amount").SetValue("123456789.125", ftFMTBcd);
  ins.ParamByName("at").SetAsString("2024-03-01 10:11:12.5+00");
  ins.ParamByName("d").SetAsString("2024-02-29");
  ins.Execute();
  EXPECT_EQ(ins.RowsAffected(), 1);
  ins.Prepare();  // the same statement again, prepared, with NULLs
  ins.ParamByName("id").SetAsInteger(2);
  // The NULLs are declared ftString even for the float, bytea, boolean, numeric, timestamp and
  // date columns.
  for (const char* p : {"name", "price", "data", "ok", "amount", "at", "d"}) ins.ParamByName(p).SetNull(ftString);
  // An empty note still yields the text '::x :no', as row 2 shows, because the empty string is not
  // NULL.
  ins.ParamByName("note").SetAsString("");
  ins.Execute();
  ins.UnPrepare();

  TUniQuery q(&conn);
  q.SetSQL("select * from " + schema + ".t where id in (:a, :b) order by id");
  q.ParamByName("a").SetAsInteger(2);
  // Rows are ordered by id, so the NULL row with id 2 comes first.
  q.ParamByName("b").SetAsInteger(9007199254740993LL);
  q.Open();
  ASSERT_EQ(q.FieldCount(), 9);
  EXPECT_EQ(q.Fields(3).AsString(), "::x :no");
  for (int c : {1, 2, 4, 5, 6, 7, 8}) EXPECT_TRUE(q.Fields(c).IsNull()) << c;
  q.Next();
  EXPECT_EQ(q.Fields(0).AsString(), "9007199254740993");
  EXPECT_EQ(q.Fields(1).AsString(), "Grüße 😀 'q'");
  EXPECT_EQ(q.Fields(2).AsString(), "0.30000000000000004");
  EXPECT_EQ(q.Fields(3).AsString(), big + "::x :no");
  EXPECT_EQ(q.Fields(4).AsBytes(), bytes);
  EXPECT_EQ(q.Fields(5).AsString(), "True");
  EXPECT_EQ(q.Fields(6).AsString(), "123456789.125");
  EXPECT_EQ(q.Fields(8).AsString(), "2024-02-29");
  TDateTimeValue at;
  ASSERT_TRUE(q.Fields(7).GetDateTime(at));
  // The .5 second of the stamp arrives as 500000 microseconds, with the offset kept.
  EXPECT_EQ(at.Microsecond, 500000);
  EXPECT_TRUE(at.HasOffset);
  const TFieldType kinds[] = {ftLargeint, ftString, ftFloat, ftMemo, ftBlob, ftBoolean, ftBCD, ftTimeStampOffset, ftDate};
  // Names are compared rather than enum values, so a failure prints readable types.
  for (int c = 0; c < 9; ++c) EXPECT_EQ(FieldTypeName(q.Fields(c).DataType()), FieldTypeName(kinds[c])) << c;
  // varchar(20) reports size 20, and numeric(12,3) reports precision 12 and scale 3.
  EXPECT_EQ(q.Fields(1).Size(), 20);
  EXPECT_EQ(q.Fields(6).Precision(), 12);
  EXPECT_EQ(q.Fields(6).Scale(), 3);
}

// Bytes reach a bytea parameter as they are, prepared or not; where the statement reads the
// parameter as another type they arrive as bytea's hex text. Values bound by reference arrive as
// copied ones do.
TEST_F(UniPostgres, BytesArriveWhereverTheParameterStands) {
  std::string bytes, hex;
  for (int i = 0; i < 256; ++i) {
    bytes += static_cast<char>(i);
    // Each byte i gives two lowercase hex digits, high nibble first: 171 gives a, then b.
    hex += "0123456789abcdef"[i >> 4];
    hex += "0123456789abcdef"[i & 15];
  }
  const std::string text = "it's \\ \t \xF0\x9F\x98\x80";
  for (bool prepared : {false, true}) {
    SCOPED_TRACE(prepared ? "prepared" : "unprepared");
    TUniQuery q(&conn);
    // :other is cast to text, so its two bytes come back in bytea's hex output form, a backslash,
    // x, then 01ff.
    q.SetSQL("select encode(:bytes, 'hex'), :other::text, :text, :copied::bytea");
    if (prepared) q.Prepare();
    // bytes and text are bound by reference and the other two by copy; both kinds must give the
    // same result.
    q.ParamByName("bytes").SetBytesRef(bytes, ftBlob);
    q.ParamByName("other").SetAsBytes(std::string("\x01\xff", 2));
    q.ParamByName("text").SetTextRef(text, ftMemo);
    q.ParamByName("copied").SetAsBytes(bytes);
    q.Open();
    EXPECT_EQ(q.Fields(0).AsString(), hex);
    EXPECT_EQ(q.Fields(1).AsString(), "\\x01ff");
    EXPECT_EQ(q.Fields(2).AsString(), text);
    EXPECT_EQ(q.Fields(3).AsBytes(), bytes);
  }
}

// Parameter values of a megabyte and more reach a prepared statement whole, whatever type it
// gives them, also where one parameter stands twice; the server keeps nothing of them after. A
// value the server refuses is refused with its own words, inside a transaction as outside.
TEST_F(UniPostgres, LargeParametersArriveWholeWhateverTheirType) {
  // varchar(4000000) leaves room for the 2 MiB text.
  conn.ExecSQL("create table " + schema + ".big(id int, j jsonb, v varchar(4000000), b bytea)");
  std::string json = "[0", text, bytes;
  int elements = 1;
  // 2u << 20 is 2 MiB. Each step appends one JSON string holding an escaped backslash; elements
  // starts at 1 for the leading 0, so it ends as the array's length.
  for (; json.size() < (2u << 20); ++elements) json += ",\"a\\\\b\"";
  json += "]";
  while (text.size() < (2u << 20)) text += "it's \\ \t \xC3\xA9\r\n";
  while (bytes.size() < (2u << 20)) bytes += static_cast<char>(bytes.size() * 7 + bytes.size() / 256);
  TUniQuery ins(&conn);
  // Every parameter stands twice, once per row, and the second row's id is :id + 1.
  ins.SetSQL("insert into " + schema + ".big values (:id, :j, :v, :b), (:id + 1, :j, :v, :b)");
  ins.Prepare();
  ins.ParamByName("id").SetAsInteger(1);
  ins.ParamByName("j").SetTextRef(json, ftMemo);
  ins.ParamByName("v").SetTextRef(text, ftMemo);
  ins.ParamByName("b").SetBytesRef(bytes, ftBlob);
  ins.Execute();
  EXPECT_EQ(ins.RowsAffected(), 2);
  TUniQuery q(&conn);
  // The last column reads the session's temporary table pelmora_param, which must therefore exist
  // after the insert and hold no rows.
  q.SetSQL("select jsonb_array_length(j), v, b, (select count(*) from pg_temp.pelmora_param) from " + schema +
           ".big order by id");
  q.Open();
  for (int row = 0; row < 2; ++row, q.Next()) {
    ASSERT_FALSE(q.Eof());
    EXPECT_EQ(q.Fields(0).AsString(), std::to_string(elements));
    // EXPECT_TRUE on == keeps a failure message down to the size instead of 2 MiB of text.
    EXPECT_TRUE(q.Fields(1).AsString() == text) << q.Fields(1).AsString().size();
    EXPECT_TRUE(q.Fields(2).AsBytes() == bytes) << q.Fields(2).AsBytes().size();
    EXPECT_EQ(q.Fields(3).AsString(), "0");
  }
  q.Close();

  // A trailing 0xFF byte makes the text invalid UTF-8.
  const std::string notUtf8 = text + "\xFF";
  for (bool inTransaction : {false, true}) {
    SCOPED_TRACE(inTransaction ? "in a transaction" : "alone");
    if (inTransaction) conn.StartTransaction();
    ins.ParamByName("id").SetAsInteger(3);
    ins.ParamByName("v").SetTextRef(notUtf8, ftMemo);
    try {
      ins.Execute();
      ADD_FAILURE() << "stored";
    } catch (const EDatabaseError& e) {
      EXPECT_NE(std::string(e.what()).find("invalid byte sequence for encoding \"UTF8\": 0xff"), std::string::npos)
          << e.what();
    }
    // A failed statement leaves the transaction aborted, so it is rolled back before the next
    // round.
    if (inTransaction) conn.Rollback();
  }
  // Neither attempt stored row 3: only the first two rows remain.
  EXPECT_EQ(PgScalar("select count(*) from " + schema + ".big"), "2");

  // Where the session may not make the temporary table, the value goes with the statement.
  conn.StartTransaction();
  conn.ExecSQL("set transaction read only");
  TUniQuery length(&conn);
  length.SetSQL("select octet_length(:v::text)");
  length.Prepare();
  length.ParamByName("v").SetTextRef(text, ftMemo);
  length.Open();
  // octet_length counts bytes, so the result must equal text.size(), where each é counts as two.
  EXPECT_EQ(length.Fields(0).AsString(), std::to_string(text.size()));
  length.Close();
  conn.Rollback();
}

TEST_F(UniPostgres, CopyInStoresEveryTextExactly) {
  // Characters COPY escapes at every position around its eight-character steps, texts longer than
  // one send, other bytes as they are; a NULL stays NULL and a NUL text is refused unsent.
  std::vector<std::string> texts = {"", "plain", "tab\there", "\\", "end\\", "a\r\nb", "\n", "ünïcödé \t €",
                                    std::string(70000, 'x') + "\t" + std::string(10, 'y')};
  // Seven awkward characters at each of 20 positions add 140 texts to the first nine.
  for (size_t at = 0; at < 20; ++at)
    for (char c : {'\t', '\n', '\r', '\\', '\x0b', '\x01', '\x7f'}) {
      std::string t(20, 'a');
      t[at] = c;
      texts.push_back(t);
    }
  PgExec("create table " + schema + ".c (id int, note text)");
  TUniCopyIn copy(&conn);
  copy.Begin("copy " + schema + ".c (id, note) from stdin");
  TUniParam id("id"), note("note");
  // add writes one line as id, tab, value; when the value cannot be written, the line is dropped
  // and false returned.
  auto add = [&](int n, const TUniParam& value) {
    // BeginLine hands out the line being built; AddLine queues it and DropLine discards it.
    std::string& line = copy.BeginLine();
    id.SetAsInteger(n);
    if (!AppendCopyField(line, id)) return false;
    line += '\t';
    const size_t before = line.size();
    if (!AppendCopyField(line, value)) {
      EXPECT_EQ(line.size(), before);  // the field added nothing
      copy.DropLine();
      return false;
    }
    copy.AddLine();
    return true;
  };
  for (size_t i = 0; i < texts.size(); ++i) {
    note.SetAsString(texts[i]);
    ASSERT_TRUE(add(static_cast<int>(i), note));
  }
  note.SetAsString(std::string("ab\0cd", 5));
  EXPECT_FALSE(add(-1, note));
  // Clear leaves the parameter NULL, which must come back as NULL.
  note.Clear();
  ASSERT_TRUE(add(-2, note));
  // End answers the rows stored: the 149 texts plus the NULL row, but not the refused line.
  EXPECT_EQ(copy.End(), static_cast<long long>(texts.size()) + 1);

  TUniQuery q(&conn);
  q.SetSQL("select id, note from " + schema + ".c order by id");
  q.Open();
  ASSERT_FALSE(q.Eof());
  // Ordered by id, the NULL row -2 comes first; -1 never arrived.
  EXPECT_EQ(q.Fields(0).AsInteger(), -2);
  EXPECT_TRUE(q.Fields(1).IsNull());
  q.Next();
  for (size_t i = 0; i < texts.size(); ++i, q.Next()) {
    ASSERT_FALSE(q.Eof());
    EXPECT_EQ(q.Fields(0).AsInteger(), static_cast<int>(i));
    EXPECT_EQ(q.Fields(1).AsString(), texts[i]) << i;
  }
  EXPECT_TRUE(q.Eof());
}

TEST_F(UniPostgres, StreamsMoreRowsThanTheFetchSizeAndCounts) {
  conn.ExecSQL("create table " + schema + ".n as select g as id from generate_series(1, 1000) g");
  for (bool queryRecCount : {true, false}) {
    TUniQuery q(&conn);
    // Rows are fetched 50 at a time, so the 990 matching rows take many fetches.
    q.SetFetchRows(50);
    q.SetQueryRecCount(queryRecCount);
    q.SetSQL("select id from " + schema + ".n where id > :m order by id");
    q.ParamByName("m").SetAsInteger(10);
    q.Open();
    q.Next();
    // RecordCount must be the full 990 whether or not QueryRecCount asks for a count, though only
    // two rows have been read so far.
    EXPECT_EQ(q.RecordCount(), 990) << queryRecCount;
    // Another statement on the same connection while the result is open.
    TUniQuery other(&conn);
    other.SetSQL("select count(*) from " + schema + ".n");
    other.Open();
    EXPECT_EQ(other.Fields(0).AsString(), "1000");
    other.Close();
    // After Open and one Next, q stands on id 12; the loop visits ids 13 to 1000, which is 988
    // rows, so n ends at 989.
    long long n = 1, last = 0;
    for (q.Next(); !q.Eof(); q.Next()) {
      ++n;
      last = q.Fields(0).AsLargeInt();
    }
    EXPECT_EQ(n, 989);
    EXPECT_EQ(last, 1000);
  }
  // A result closed half read leaves the connection usable.
  TUniQuery q(&conn);
  q.SetFetchRows(10);
  q.SetSQL("select id from " + schema + ".n");
  q.Open();
  // Closed right after Open with the rows unread; the update that follows must still work and
  // report 5 rows.
  q.Close();
  EXPECT_EQ(conn.ExecSQL("update " + schema + ".n set id = id where id <= 5"), 5);
}

TEST_F(UniPostgres, ErrorsCarryStatementAndMessage) {
  TUniQuery q(&conn);
  q.SetSQL("select * from " + schema + ".missing");
  try {
    q.Open();
    FAIL();
  } catch (const EDatabaseError& e) {
    // The message is the statement's SQL, a newline, then the server's text; 42P01 is
    // undefined_table.
    EXPECT_EQ(std::string(e.what()), q.SQL() + "\nrelation \"" + schema + ".missing\" does not exist");
    EXPECT_EQ(e.SqlState(), "42P01");
  }
  EXPECT_EQ(conn.ExecSQL("select 1"), 0);  // the connection is still usable
}

TEST_F(UniPostgres, AnErrorOfTheImplicitCommitIsTheStatementsOwn) {
  // A deferred check runs when the statement is committed, after it has answered: that error must
  // reach the caller whichever way the statement went, and nothing of it may be stored.
  conn.ExecSQL("create table " + schema + ".t(id int primary key, u text unique deferrable initially deferred, "
               "p int references " + schema + ".t deferrable initially deferred, big text)");
  conn.ExecSQL("insert into " + schema + ".t values (1, 'a')");
  // Runs one way of writing and expects an error of SQLSTATE class 23, the integrity violations;
  // the table must still hold only row 1a, and no transaction may be left open.
  auto expectRefused = [&](const std::function<void()>& run, const std::string& how) {
    SCOPED_TRACE(how);
    try {
      run();
      ADD_FAILURE() << "no error";
    } catch (const EDatabaseError& e) {
      EXPECT_EQ(e.SqlState().substr(0, 2), "23") << e.what();
    }
    EXPECT_EQ(PgScalar("select string_agg(id || u, ',' order by id) from " + schema + ".t"), "1a");
    EXPECT_FALSE(conn.InTransaction());
  };
  TUniQuery q(&conn);
  q.SetSQL("insert into " + schema + ".t values (:id, :u, :p, :big)");
  q.ParamByName("id").SetAsInteger(2);
  // u 'a' repeats row 1's u, which the deferred unique check refuses at commit.
  q.ParamByName("u").SetAsString("a");
  q.ParamByName("p").SetAsInteger(1);
  q.ParamByName("big").SetAsString("b");
  expectRefused([&] { q.Execute(); }, "unprepared");
  q.Prepare();
  expectRefused([&] { q.Execute(); }, "prepared");
  // A value large enough to be sent ahead of the statement; the row refers to no row.
  const std::string big(2u << 20, 'b');
  q.ParamByName("u").SetAsString("b");
  // u 'b' is new, but p 99 names no row, so this time the deferred reference check fails.
  q.ParamByName("p").SetAsInteger(99);
  q.ParamByName("big").SetAsMemo(big);
  expectRefused([&] { q.Execute(); }, "a value sent ahead");
  q.UnPrepare();
  // Rows returned before the commit: the error comes with them at the latest.
  TUniQuery r(&conn);
  // Row 3 repeats u 'a' while row 4 is fine; the error may come with the rows or, at the latest,
  // at the last Next.
  r.SetSQL("insert into " + schema + ".t (id, u) values (3, 'a'), (4, 'b') returning id");
  expectRefused([&] {
    r.Open();
    while (!r.Eof()) r.Next();
  }, "returning rows");
  r.SetSQL("insert into " + schema + ".t (id, u) select 5, 'a' where false returning id");
  r.Open();  // nothing inserted: nothing to refuse
  EXPECT_TRUE(r.Eof());
  r.SetSQL("with x as (insert into " + schema + ".t (id, u) values (6, 'a') returning id) select id from x");
  expectRefused([&] {
    r.Open();
    while (!r.Eof()) r.Next();
  }, "written in a WITH");
  // A script: the failing statement is reported as it runs, even when it returns rows.
  for (const std::string& statement : {"insert into " + schema + ".t (id, u) values (7, 'a')",
                                       "insert into " + schema + ".t (id, u) values (7, 'a') returning id"}) {
    TUniQuery result(&conn);
    TUniScript script(&conn);
    script.SetDataSet(&result);
    script.SetSQL(statement + ";\nselect 1;");
    std::string failed;
    // OnError keeps the server's message and asks to stop; Execute then answers false.
    script.OnError = [&](const EDatabaseError& e, const std::string&, TErrorAction& action) {
      failed = e.DBMessage();
      action = eaAbort;
    };
    EXPECT_FALSE(script.Execute()) << statement;
    EXPECT_NE(failed.find("duplicate key"), std::string::npos) << statement << ": " << failed;
  }
  // COPY outside a transaction block.
  TUniCopyIn copy(&conn);
  copy.Begin("copy " + schema + ".t (id, u) from stdin");
  // BeginLine returns the line to append to directly: id 8 and u 'a', a repeat.
  copy.BeginLine() += "8\ta";
  copy.AddLine();
  expectRefused([&] { copy.End(); }, "copy");
}

TEST_F(UniPostgres, TransactionsAndTheFailedState) {
  conn.ExecSQL("create table " + schema + ".t(id int primary key)");
  conn.StartTransaction();
  EXPECT_TRUE(conn.InTransaction());
  conn.ExecSQL("insert into " + schema + ".t values (1)");
  // A repeat of id 1 fails inside the transaction, which stays open but aborted.
  EXPECT_THROW(conn.ExecSQL("insert into " + schema + ".t values (1)"), EDatabaseError);
  EXPECT_TRUE(conn.InTransaction());  // failed, still to be ended
  conn.Rollback();
  EXPECT_FALSE(conn.InTransaction());
  conn.StartTransaction();
  conn.ExecSQL("insert into " + schema + ".t values (2)");
  // Counting a result inside a transaction must not spoil the transaction when the count fails.
  TUniQuery q(&conn);
  q.SetQueryRecCount(true);
  q.SetSQL("select id from " + schema + ".t");
  q.Open();
  EXPECT_EQ(q.RecordCount(), 1);
  q.Close();
  conn.Commit();
  // Only 2 remains: row 1 went with the rollback.
  EXPECT_EQ(PgScalar("select string_agg(id::text, ',') from " + schema + ".t"), "2");
}

TEST_F(UniPostgres, ScriptWithDollarQuotesStopsAtAFailingStatement) {
  TUniQuery result(&conn);
  TUniScript script(&conn);
  script.SetDataSet(&result);
  // The semicolons inside the dollar-quoted body and the literal 'a;b', and the :x inside a
  // literal, must neither split the script nor make parameters.
  script.SetSQL("create table " + schema + ".s(id int, t text);\n"
                "create function " + schema + ".f() returns int as $$ begin return 1; end; $$ language plpgsql;\n"
                "insert into " + schema + ".s values (" + schema + ".f(), 'a;b'), (2, ':x');\n"
                "select id, t from " + schema + ".s order by id;\n");
  std::vector<std::pair<bool, long long>> seen;
  // Records, for each statement, whether it returned rows and how many rows it changed.
  script.AfterExecute = [&](const std::string&, bool rows, long long affected) { seen.emplace_back(rows, affected); };
  EXPECT_TRUE(script.Execute());
  ASSERT_EQ(seen.size(), 4u);
  // The third statement, the insert, changed two rows; the fourth, the select, returned rows.
  EXPECT_EQ(seen[2], std::make_pair(false, 2LL));
  EXPECT_TRUE(seen[3].first);
  EXPECT_EQ(ColumnValues(result, 1), (std::vector<std::string>{"a;b", ":x"}));

  // The first delete takes effect alone, leaving one row; abort stops the script at the division,
  // so the last delete, which would empty the table, never runs.
  script.SetSQL("delete from " + schema + ".s where id = 1; select 1/0; delete from " + schema + ".s;");
  script.AfterExecute = nullptr;
  std::string failed;
  script.OnError = [&](const EDatabaseError& e, const std::string&, TErrorAction& action) {
    failed = e.DBMessage();
    action = eaAbort;
  };
  EXPECT_FALSE(script.Execute());
  EXPECT_EQ(failed, "division by zero");
  EXPECT_EQ(PgScalar("select count(*) from " + schema + ".s"), "1");
}

TEST_F(UniPostgres, MetadataRows) {
  // The quoted name keeps its capital O.
  conn.ExecSQL("create table " + schema + ".\"Orders\"(id int primary key, code varchar(10) not null, "
               "amount numeric(10,2) default 0, note text)");
  conn.ExecSQL("create unique index ux_code on " + schema + ".\"Orders\"(code)");
  conn.ExecSQL("create index ix_two on " + schema + ".\"Orders\"(amount, code desc)");
  conn.ExecSQL("create view " + schema + ".v as select 1 as x");
  TUniMetaData md(&conn);
  md.SetMetaDataKind("Tables");
  md.SetRestriction("TABLE_CATALOG", conn.Database());
  md.SetRestriction("TABLE_SCHEMA", schema);
  md.SetRestriction("TABLE_TYPE", "TABLE");
  md.Open();
  ASSERT_EQ(md.RecordCount(), 1);
  EXPECT_EQ(md.AsString("TABLE_NAME"), "Orders");
  // Only TABLE_TYPE changes; reopening applies it and finds just the view.
  md.SetRestriction("TABLE_TYPE", "VIEW");
  md.Open();
  ASSERT_EQ(md.RecordCount(), 1);
  EXPECT_EQ(md.AsString("TABLE_NAME"), "v");

  md.SetMetaDataKind("Columns");
  md.Restrictions().Clear();
  md.SetRestriction("TABLE_SCHEMA", schema);
  md.SetRestriction("TABLE_NAME", "\"Orders\"");  // quoted: exact name
  md.Open();
  std::vector<std::string> cols;
  for (; !md.Eof(); md.Next())
    cols.push_back(md.AsString("COLUMN_NAME") + ":" + md.AsString("DATA_TYPE") + ":" + md.AsString("DATA_LENGTH") +
                   ":" + md.AsString("DATA_PRECISION") + ":" + md.AsString("DATA_SCALE") + ":" +
                   md.AsString("NULLABLE") + ":" + md.AsString("DEFAULT_VALUE"));
  // Each entry is name:type:length:precision:scale:nullable:default; id, the primary key, is not
  // nullable, and only amount has a default.
  EXPECT_EQ(cols, (std::vector<std::string>{"id:int4::::0:", "code:varchar:10:::0:", "amount:numeric::10:2:1:0",
                                            "note:text::::1:"}));
  md.SetRestriction("TABLE_NAME", "orders");  // PostgreSQL names keep their case
  md.Open();
  EXPECT_EQ(md.RecordCount(), 0);

  md.SetMetaDataKind("Indexes");
  // Given unquoted, Orders still matches, while the lower-case orders above found nothing.
  md.SetRestriction("TABLE_NAME", "Orders");
  md.Open();
  std::vector<std::string> idx;
  for (; !md.Eof(); md.Next()) idx.push_back(md.AsString("INDEX_NAME") + ":" + md.AsString("UNIQUE"));
  // The expected order is that of the names compared byte by byte, upper case first, not the order
  // in which the indexes were made.
  EXPECT_EQ(idx, (std::vector<std::string>{"Orders_pkey:1", "ix_two:0", "ux_code:1"}));

  md.SetMetaDataKind("IndexColumns");
  md.SetRestriction("INDEX_NAME", "ix_two");
  md.Open();
  std::vector<std::string> ic;
  for (; !md.Eof(); md.Next())
    ic.push_back(md.AsString("COLUMN_NAME") + ":" + md.AsString("COLUMN_POSITION") + ":" + md.AsString("SORT_ORDER"));
  // Positions count from 1, and the desc column reports DESC.
  EXPECT_EQ(ic, (std::vector<std::string>{"amount:1:ASC", "code:2:DESC"}));
}

TEST(UniPostgresConnect, WithoutDatabaseAndWithBadPassword) {
  TUniConnection c;
  const auto& cfg = PgConfig();
  c.SetProviderName("PostgreSQL");
  SetPgLogon(c, false);
  // No database: libpq's choice (PGDATABASE, else the user's name), which the program never overrides.
  setenv("PGDATABASE", "postgres", 1);
  c.Connect();
  unsetenv("PGDATABASE");
  EXPECT_EQ(c.ActiveDatabase(), "postgres");
  TUniQuery q(&c);
  q.SetSQL("SELECT datname FROM pg_database WHERE datname = :d");
  // The configured database must be listed by the server the connection reached.
  q.ParamByName("d").SetAsString(cfg.database);
  q.Open();
  EXPECT_FALSE(q.Eof());
  EXPECT_FALSE(c.ServerVersion().empty());
  c.Disconnect();
  // Disconnecting closes the query opened on the connection.
  EXPECT_FALSE(q.Active());
  c.SetPassword(cfg.password + "-wrong");
  c.SetDatabase(cfg.database);
  // A wrong password makes Connect throw and leaves the connection closed.
  EXPECT_THROW(c.Connect(), EDatabaseError);
  EXPECT_FALSE(c.Connected());
}

// A server that stops answering must not hold a statement for ever: the server cancels what runs
// longer than the statement timeout, and a server that does not even do that (its process
// stopped: the kernel still takes the bytes, nothing comes back) is given up ServerTimeout later.
TEST(UniPostgresConnect, StatementTimeoutAndAStoppedServerEndTheWait) {
  const auto& cfg = PgConfig();
  // A proxy stands between the connection and the test server; after Freeze, no answers come back
  // through it.
  test::TFreezableProxy proxy(cfg.host, std::stoi(cfg.port));
  TUniConnection c;
  c.SetProviderName("PostgreSQL");
  SetPgLogon(c);
  c.SetPort(proxy.Port());
  // The 4 seconds in the message expected below are StatementTimeout 1 plus ServerTimeout 3.
  c.SpecificOptions().SetValue("StatementTimeout", "1");
  c.SpecificOptions().SetValue("ServerTimeout", "3");
  c.Connect();
  TUniQuery q(&c);
  q.SetSQL("select pg_sleep(5)");
  try {
    q.Execute();
    ADD_FAILURE() << "the statement timeout did not cancel the statement";
  } catch (const EDatabaseError& e) {
    // 57014 is query_canceled: pg_sleep(5) outlived the statement timeout.
    EXPECT_EQ(e.SqlState(), "57014") << e.what();  // canceled by the server
  }
  // The connection still works after the cancel.
  q.SetSQL("select 7");
  q.Open();
  EXPECT_EQ(q.Fields(0).AsString(), "7");
  q.Close();

  // One statement waits in a prepared form, one plainly: both ways end.
  TUniQuery prepared(&c);
  prepared.SetSQL("select :n::int + 1");
  prepared.ParamByName("n").SetAsInteger(1);
  prepared.Prepare();
  // Frozen after Prepare, so only the run of the prepared statement meets the silent server.
  proxy.Freeze();
  const auto start = std::chrono::steady_clock::now();
  try {
    prepared.Open();
    ADD_FAILURE() << "a frozen server answered";
  } catch (const EDatabaseError& e) {
    EXPECT_EQ(e.DBMessage().find("The PostgreSQL server did not answer within 4 seconds"), 0u) << e.what();
  }
  const auto waited = std::chrono::steady_clock::now() - start;
  // The wait is at least the 3 seconds of ServerTimeout, and well below 30.
  EXPECT_GE(waited, std::chrono::seconds(3));
  EXPECT_LT(waited, std::chrono::seconds(30));
  // The connection is given up: what follows fails at once instead of waiting again.
  const auto again = std::chrono::steady_clock::now();
  EXPECT_THROW(c.ExecSQL("select 1"), EDatabaseError);
  // The next statement fails within 2 seconds instead of waiting again.
  EXPECT_LT(std::chrono::steady_clock::now() - again, std::chrono::seconds(2));
  c.Disconnect();
}
