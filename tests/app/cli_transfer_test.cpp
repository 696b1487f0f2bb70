// A whole file or one query copied with one command (no session file), connection URIs and TLS
// from the command line, and dry runs.
#include <cstdlib>

#include "cli_fixture.h"
#include "platform/ini_file.h"
#include "platform/uni_connection.h"
#include "platform/uni_query.h"

namespace pelmora::test {
namespace {

// Reads a required environment variable. When it is unset or empty, it records a non-fatal test
// failure that names the variable and the command that sets it, then returns an empty string so
// the test still runs to its checks.
std::string Env(const char* name) {
  const char* v = std::getenv(name);
  if (!v || !*v) ADD_FAILURE() << name << " is missing: eval \"$(bash scripts/pg_test_server.sh env)\"";
  return v ? v : "";
}

// Opens a SQLite connection of its own on the file and returns the first column of the first row
// as text. The tests use it to show that the source file was left as it was.
std::string SqliteScalar(const std::string& file, const std::string& sql) {
  TUniConnection c;
  c.SetProviderName("SQLite");
  c.SetDatabase(file);
  c.Connect();
  TUniQuery q(&c);
  q.SetSQL(sql);
  q.Open();
  return q.Fields(0).AsString();
}

// Adds to the shared CLI fixture a logon given as a URI with TLS, and a listing of the tables in
// the test schema.
class CliTransferTest : public CliTest {
 protected:
  // The server as a URI verified against the test CA, the password apart.
  std::vector<std::string> UriLogon(const std::string& host) const {
    // Whether verification passes depends on the host passed in. The TLS host fits the server's
    // certificate; the plain configured host does not, which the last step of the first test
    // relies on. The password is sent as its own parameter, outside the URI.
    const PgTestConfig& pg = PgConfig();
    return {"sqlite_database=" + sqlite,
            "postgres_uri=postgresql://" + pg.user + "@" + host + ":" + pg.port + "/" + pg.database +
                "?sslmode=verify-full&sslrootcert=" + Env("PELMORA_TEST_PGSSLROOTCERT"),
            "postgres_password=" + pg.password};
  }
  std::string Tables() {
    // coalesce turns an empty schema into "" instead of NULL, which the nonsense test compares
    // against. Sorting by name makes the list stable, as in "customers,orders".
    return PgScalar(
        "select coalesce(string_agg(tablename, ',' order by tablename), '') from pg_tables where "
        "schemaname = '" +
        schema + "'");
  }
  // Read once for each fixture instance. If it is missing, Env has already marked the test failed.
  const std::string tlsHost = Env("PELMORA_TEST_PGSSLHOST");
};

TEST_F(CliTransferTest, WholeFileInOneCommandOverVerifiedTls) {
  const std::string saved = dir.File("shop");
  TProgramResult r =
      RunPelmora(With(UriLogon(tlsHost), {"tables=*", "target_schema=" + schema, "mode=Replace",
                                          "save_session=" + saved, "logfile=" + dir.File("a.log")}),
                 dir.Path());
  // The log is added to the failure output because the stderr text alone may not say which step of
  // the copy failed.
  ASSERT_EQ(r.ExitCode, 0) << r.Err << ReadFileText(dir.File("a.log"));
  EXPECT_EQ(Tables(), "customers,orders");
  EXPECT_EQ(
      PgScalar(
          "select string_agg(id || ':' || name || ':' || coalesce(joined::text, 'NULL'), ' ' order by id) "
          "from " +
          schema + ".customers"),
      "1:Ann:2021-03-04 2:Björn \"B\":NULL 3::2022-12-31");
  EXPECT_EQ(Count("orders"), "2");
  // Two primary keys in the schema means each copied table kept its key.
  EXPECT_EQ(PgScalar("select count(*) from pg_constraint where contype = 'p' and connamespace = '" + schema +
                     "'::regnamespace"),
            "2");

  // The saved session (extension added) runs on its own; it holds the TLS settings but no password.
  const std::string file = saved + ".ula";
  const std::string text = ReadFileText(file);
  // The password text must appear nowhere in the saved file, not only under its key.
  EXPECT_EQ(text.find(PgConfig().password), std::string::npos);
  TIniFile ini(file);
  EXPECT_NE(ini.ReadString("TargetDB", "ConnectionString", "").find("sslmode=verify-full"),
            std::string::npos);
  // The default "x" tells a missing key apart from a present empty one: the check passes only when
  // the key is written with no value.
  EXPECT_EQ(ini.ReadString("TargetDB", "Password", "x"), "");
  PgExec("delete from " + schema + ".orders");
  // The saved session holds no password, so PGPASSWORD supplies it. Because orders was emptied
  // just before, a count of 2 afterwards shows this run wrote the rows.
  r = RunPelmora({"session=" + file}, dir.Path(), false, PELMORA_EXE, {"PGPASSWORD=" + PgConfig().password});
  EXPECT_EQ(r.ExitCode, 0) << r.Err;
  EXPECT_EQ(Count("orders"), "2");

  // Named by its address the server's certificate does not fit: a logon failure, nothing runs.
  PgExec("drop table " + schema + ".orders");
  // Exit code 3 is a logon failure. The table list still reads "customers", since orders was
  // dropped and nothing was created.
  r = RunPelmora(With(UriLogon(PgConfig().host), {"tables=orders", "target_schema=" + schema}), dir.Path());
  EXPECT_EQ(r.ExitCode, 3);
  EXPECT_NE(r.Err.find("does not match host name"), std::string::npos) << r.Err;
  EXPECT_EQ(Tables(), "customers");
}

TEST_F(CliTransferTest, QueryIntoATableCreatedWhereMissing) {
  const std::vector<std::string> query = {
      "query=select id, upper(name) as name, joined from customers where id < 3;", "target_table=Recent",
      "target_schema=" + schema};
  TProgramResult r = RunPelmora(With(LogonParams(), query), dir.Path());
  ASSERT_EQ(r.ExitCode, 0) << r.Err;
  const std::string table = Tables();
  // The target name given as "Recent" arrives as lowercase "recent".
  ASSERT_EQ(table, "recent");
  EXPECT_EQ(
      PgScalar(
          "select string_agg(id || ':' || name || ':' || coalesce(joined::text, 'NULL'), ' ' order by id) "
          "from " +
          schema + ".recent"),
      "1:ANN:2021-03-04 2:BJöRN \"B\":NULL");  // SQLite's upper() is ASCII only
  // Again into the table that is there now: its columns are matched by name.
  r = RunPelmora(With(LogonParams(), With(query, {"mode=Replace"})), dir.Path());
  EXPECT_EQ(r.ExitCode, 0) << r.Err;
  EXPECT_EQ(Count("recent"), "2");
  // This run appends the same two rows again, for 4 in all, and saves the session under a .ulq
  // name.
  r = RunPelmora(With(LogonParams(), With(query, {"mode=Append", "save_session=" + dir.File("q.ulq")})),
                 dir.Path());
  EXPECT_EQ(r.ExitCode, 0) << r.Err;
  EXPECT_EQ(Count("recent"), "4");
  EXPECT_EQ(TIniFile(dir.File("q.ulq")).ReadString("Load", "ConvertType", ""), "QueryToTable");
  // The saved session names the source file by its full path, so it runs from any folder.
  EXPECT_EQ(TIniFile(dir.File("q.ulq")).ReadString("SourceDB", "Database", ""), sqlite);
}

// Parameters that do not fit together, or name what is not there, end with exit 4 before anything
// is written.
TEST_F(CliTransferTest, NonsenseEndsBeforeWriting) {
  // A source table whose name holds a space, so the case with a quoted name in tables= can show
  // that the name is found while "nope" and "no pe" are reported missing.
  SqliteExec(sqlite, "create table \"order lines\" (id integer primary key)");
  const struct {
    std::vector<std::string> params;
    std::string message;
  } cases[] = {
      {{"tables=*", "query=select 1", "target_table=t"}, "cannot be used together"},
      {{"query=select 1"}, "needs target_table="},
      {{"tables=*", "target_table=t"}, "target_table= goes with query="},
      {{"tables=*", "session=" + dir.File("x.ula")}, "cannot be used with session="},
      {{"tables=*", "mode=Upsert"}, "goes with query="},
      {{"tables=*", "mode=Sideways"}, "Unknown mode \"Sideways\""},
      {{"tables=*", "save_session=" + dir.File("x.txt")}, "must name a .ula file"},
      {{"tables=*", "save_password=1"}, "save_password= goes with save_session="},
      {{"tables=*", "dry_run=1", "save_session=" + dir.File("x.ula")}, "writes nothing"},
      {{"target_schema=" + schema}, "target_schema= goes with tables= or query="},
      {{"dry_run=1", "workspace=" + dir.File("x.txt")}, "dry_run= goes with tables=, query= or session="},
      {{"dry_run=1", "session=" + dir.File("x.ula")}, "not exists"},
      {{"tables=customers,\"order lines\",nope,\"no pe\""}, "Tables \"nope\", \"no pe\" do not exist"},
      {{"tables=*", "target_schema=no_such_schema"}, "Schema \"no_such_schema\" does not exist"},
      {{"query=delete from customers", "target_table=t"}, "The query cannot be read"},
      {{"query=select nothing from customers", "target_table=t"}, "The query cannot be read"},
      {{"query=select id from customers", "target_table=t", "mode=Update"}, "needs an existing table"},
  };
  // Each case is a run of its own. Every one must end with exit code 4 and its own message in
  // stderr.
  for (const auto& c : cases) {
    // The trace label is the first one or two parameters, enough to tell the cases apart.
    SCOPED_TRACE(c.params[0] + " " + (c.params.size() > 1 ? c.params[1] : ""));
    TProgramResult r = RunPelmora(With(LogonParams(), c.params), dir.Path());
    EXPECT_EQ(r.ExitCode, 4) << r.Err;
    EXPECT_NE(r.Err.find(c.message), std::string::npos) << r.Err;
  }
  // After all the cases, the target schema is still empty, the source still holds its 3 customers,
  // and no session file was saved.
  EXPECT_EQ(Tables(), "");
  EXPECT_EQ(SqliteScalar(sqlite, "select count(*) from customers"), "3");
  EXPECT_FALSE(std::filesystem::exists(dir.File("x.ula")));
}

TEST_F(CliTransferTest, DryRunShowsStatementsAndCountsAndWritesNothing) {
  // This index exists only in the source. Because the target orders already exists, its
  // create-index statement must not be shown.
  SqliteExec(sqlite, "create index ix_orders_customer on orders (customer_id)");
  // orders is created in advance with a single column, so the dry run reports it as "exists" while
  // customers is reported as "created".
  PgExec("create table " + schema + ".orders (id integer primary key)");
  TProgramResult r =
      RunPelmora(With(LogonParams(), {"tables=*", "target_schema=" + schema, "dry_run=1"}), dir.Path());
  ASSERT_EQ(r.ExitCode, 0) << r.Err;
  EXPECT_NE(r.Out.find("-- customers: 3 rows into " + schema + ".customers (created; rows: Append)"),
            std::string::npos)
      << r.Out;
  EXPECT_NE(r.Out.find("-- orders: 2 rows into " + schema + ".orders (exists; rows: Append)"),
            std::string::npos)
      << r.Out;
  EXPECT_NE(r.Out.find("create table \"" + schema + "\".\"customers\""), std::string::npos) << r.Out;
  EXPECT_EQ(r.Out.find("ix_orders_customer"), std::string::npos) << r.Out;  // orders is there already
  // Only the table made in advance is there, and it is still empty: the dry run created and wrote
  // nothing.
  EXPECT_EQ(Tables(), "orders");
  EXPECT_EQ(Count("orders"), "0");

  r = RunPelmora(With(LogonParams(), {"query=select id, name from customers", "target_table=names",
                                      "target_schema=" + schema, "dry_run=1"}),
                 dir.Path());
  ASSERT_EQ(r.ExitCode, 0) << r.Err;
  EXPECT_NE(r.Out.find("-- query: 3 rows into " + schema + ".names (created; rows: Append)"),
            std::string::npos)
      << r.Out;
  EXPECT_NE(r.Out.find("create table \"" + schema + "\".\"names\""), std::string::npos) << r.Out;
  EXPECT_EQ(Tables(), "orders");

  // A session file tried out: its table map's target names, nothing created.
  const std::string session =
      WriteTablesSession("s.ula", "customers,orders", "-1;customers;clients|-1;orders;orders", "Replace");
  // A dry run of a session uses the target names from its table map, so customers is reported as
  // going into "clients".
  r = RunPelmora(With(LogonParams(), {"session=" + session, "dry_run=1"}), dir.Path());
  ASSERT_EQ(r.ExitCode, 0) << r.Err;
  EXPECT_NE(r.Out.find("-- customers: 3 rows into " + schema + ".clients (created; rows: Replace)"),
            std::string::npos)
      << r.Out;
  EXPECT_NE(r.Out.find("-- orders: 2 rows into " + schema + ".orders (exists; rows: Replace)"),
            std::string::npos)
      << r.Out;
  EXPECT_EQ(Tables(), "orders");

  // A dry run logs on as a run does: a wrong password is a logon failure.
  r = RunPelmora(With(LogonParams("wrong"), {"tables=*", "dry_run=1"}), dir.Path());
  // Exit code 3, as in a real run, shows the dry run really logs on.
  EXPECT_EQ(r.ExitCode, 3) << r.Err;
}

}  // namespace
}  // namespace pelmora::test
