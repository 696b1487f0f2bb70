// Whole SQLite files copied tables-to-tables into created tables: every cell arrives as it was, and
// the created schema means what the source's meant (types, NOT NULL, defaults, keys, indexes,
// CHECK constraints, foreign keys).
#include <filesystem>

#include "cli_fixture.h"
#include "db/import_settings.h"

namespace pelmora::test {
namespace {

class CliSchemaTest : public CliTest {
protected:
  void TearDown() override {
    std::filesystem::remove(TDBImportSettings::ConfigFileName());
    CliTest::TearDown();
  }

  // Copies the named tables of the test's SQLite file, all created, in Replace mode.
  TProgramResult Copy(const std::string& name, const std::vector<std::string>& tables,
                      const std::vector<std::string>& more = {}) {
    std::vector<std::string> maps;
    for (const auto& t : tables) maps.push_back("-1;" + t + ";To Be Created");
    const std::string session = WriteTablesSession(name + ".ula", JoinStrings(tables, ","), JoinStrings(maps, "|"));
    return RunPelmora(With(With({"session=" + session, "logfile=" + dir.File(name + ".log")}, LogonParams()), more),
                      dir.Path());
  }

  // Every row of a created table as PostgreSQL writes it, in key order.
  std::string Rows(const std::string& table, const std::string& order) {
    return PgScalar("select coalesce(string_agg(whole_row::text, ' ' order by " + order + "), '') from " + schema +
                    "." + table + " whole_row");
  }
  // column: type, NOT NULL and default of every column of a table, in column order.
  std::string Columns(const std::string& table) {
    return PgScalar(
        "select string_agg(a.attname || ' ' || format_type(a.atttypid, a.atttypmod) || case when a.attnotnull then "
        "' not null' else '' end || coalesce(' default ' || pg_get_expr(d.adbin, d.adrelid), ''), ', ' order by "
        "a.attnum) from pg_attribute a left join pg_attrdef d on d.adrelid = a.attrelid and d.adnum = a.attnum "
        "where a.attrelid = '" + schema + "." + table + "'::regclass and a.attnum > 0 and not a.attisdropped");
  }
  // The table's constraints (key, check, foreign key) and the indexes that are no constraint's.
  std::string Constraints(const std::string& table) {
    return PgScalar("select coalesce(string_agg(pg_get_constraintdef(oid), ' | ' order by pg_get_constraintdef(oid)), "
                    "'') from pg_constraint where conrelid = '" + schema + "." + table + "'::regclass");
  }
  std::string Indexes(const std::string& table) {
    return PgScalar("select coalesce(string_agg(replace(indexdef, '" + schema + ".', ''), ' | ' order by indexdef), '') "
                    "from pg_indexes where schemaname = '" + schema + "' and tablename = '" + table +
                    "' and indexname not in (select conname from pg_constraint where connamespace = '" + schema +
                    "'::regnamespace)");
  }
};

// The faults found on real databases, one table each, all in one file copied with both write
// strategies (they bind booleans and numbers in different places).
TEST_F(CliSchemaTest, RealDatabaseTablesArriveWithTheirSchema) {
  SqliteExec(sqlite, R"(
    create table p(id integer primary key, name text);
    create table c(id integer primary key, p_id smallint unsigned references p(id), n tinyint unsigned, y year,
                   l long, b bool, x, e enum);
    insert into p values (1,'one'),(2,'two');
    insert into c values (1, 2, 7, 2024, 1310123781413883, 1, 'any', 's'), (2, 1, 0, null, 2.5, 0, 3, 'm'),
                         (3, null, null, null, null, null, null, null);
    create table u(id integer primary key, url longvarchar, short varchar(10) not null, amount numeric(5,2));
    insert into u values (1, 'http://' || replace(hex(zeroblob(150)),'0','x'), 'forty characters, in a varchar(10) col.',
                          1.2345), (2, '', 'fits', 12.5);
    create table t(id integer primary key, code char(8), c2 character(20), flag boolean);
    insert into t values (1, 'ab', 'cd', 1), (2, '  x  ', '', 2);
    create table m(name text, value text not null); create unique index mn on m(name);
    insert into m values (null,'a'), (null,'b'), ('x','c');
    create table j(a integer, b integer, c text, primary key(a,b)); create index j_b on j(b);
    create unique index j_ac on j(a,c); create unique index j_ab on j(a, b);
    create unique index j_c on j(c) where c <> 'x';
    insert into j values (1,1,'x'), (1,2,'y'), (2,1,'x');
    create table a(id text primary key, t text); insert into a values (null,'a'), (null,'b'), ('k','c');
    create table b(id integer primary key, fk integer default null references p(id), t datetime default 0,
                   d date default current_date, s text default "", n integer default '"0"',
                   w datetime default (datetime('now')), lit date default '2024-02-29', q text default 'it''s');
    insert into b(id, fk, t, d, n, w) values (1, null, '2024-01-02 03:04:05', '2024-01-02', 5, '2020-05-06 07:08:09');
    create table k(id integer primary key, qty integer check (qty >= 0), [Name] text,
                   kind text check (typeof(kind) = 'text'), constraint name_len check (length([Name]) <= 10));
    insert into k values (1, 3, 'Ann', 'x');
  )");
  const std::vector<std::string> tables = {"p", "c", "u", "t", "m", "j", "a", "b", "k"};
  for (const char* strategy : {"bulk", "one_by_one"}) {
    SCOPED_TRACE(strategy);
    PgExec("drop schema " + schema + " cascade; create schema " + schema);
    const std::string name = std::string("copy_") + strategy;
    TProgramResult r = Copy(name, tables, {std::string("write_strategy=") + strategy});
    const std::string log = ReadFileText(dir.File(name + ".log"));
    EXPECT_EQ(r.ExitCode, 0) << log;

    // 1. Declared types the table does not know: numbers as numbers, bool as boolean, lengths SQLite
    // never enforced widened, what a typeless column holds kept.
    EXPECT_EQ(Columns("c"), "id bigint not null, p_id bigint, n bigint, y numeric, l numeric, b boolean, x text, e text");
    EXPECT_EQ(Rows("c", "id"), "(1,2,7,2024,1310123781413883,t,any,s) (2,1,0,,2.5,f,3,m) (3,,,,,,,)");
    EXPECT_EQ(Columns("u"), "id bigint not null, url text, short text not null, amount numeric");
    EXPECT_EQ(Rows("u", "id"), "(1,http://" + std::string(300, 'x') +
                                   ",\"forty characters, in a varchar(10) col.\",1.2345) (2,\"\",fits,12.5)");
    // 2. Fixed-length characters come back as they went in.
    EXPECT_EQ(Columns("t"), "id bigint not null, code character varying(8), c2 character varying(20), flag text");
    EXPECT_EQ(Rows("t", "id"), "(1,ab,cd,True) (2,\"  x  \",\"\",2)");
    // 4. Constraints: a unique index allows NULLs, NOT NULL is kept, indexes over key columns are
    // made (the one identical to the key is not), a partial index keeps its condition, a key
    // holding NULL becomes a unique index.
    EXPECT_EQ(Columns("m"), "name text, value text not null");
    EXPECT_EQ(Rows("m", "value"), "(,a) (,b) (x,c)");
    EXPECT_EQ(Indexes("m"), "CREATE UNIQUE INDEX mn_m ON m USING btree (name)");
    EXPECT_EQ(Constraints("j"), "PRIMARY KEY (a, b)");
    EXPECT_EQ(Indexes("j"), "CREATE INDEX j_b_j ON j USING btree (b) | CREATE UNIQUE INDEX j_ac_j ON j USING btree (a, c) | "
                            "CREATE UNIQUE INDEX j_c_j ON j USING btree (c) WHERE (c <> 'x'::text)");
    EXPECT_EQ(Rows("j", "a, b"), "(1,1,x) (1,2,y) (2,1,x)");
    EXPECT_EQ(Columns("a"), "id text, t text");
    EXPECT_EQ(Constraints("a"), "");
    EXPECT_EQ(Indexes("a"), "CREATE UNIQUE INDEX pk_a ON a USING btree (id)");
    EXPECT_EQ(Rows("a", "t"), "(,a) (,b) (k,c)");
    EXPECT_NE(log.find("Primary key (id) of table a holds NULL in 2 rows"), std::string::npos) << log;
    EXPECT_EQ(Constraints("k"), "CHECK ((length(\"Name\") <= 10)) | CHECK ((qty >= 0)) | PRIMARY KEY (id)");
    EXPECT_NE(log.find("CHECK constraint check (typeof(\"kind\") = 'text') of table k left out: function typeof"),
              std::string::npos)
        << log;
    EXPECT_EQ(Rows("k", "id"), "(1,3,Ann,x)");
    // 5. Defaults keep their meaning.
    EXPECT_EQ(Columns("b"),
              "id bigint not null, fk bigint, t timestamp without time zone, d date default CURRENT_DATE, "
              "s text default ''::text, n bigint, w timestamp without time zone default CURRENT_TIMESTAMP, "
              "lit date default '2024-02-29'::date, q text default 'it''s'::text");
    EXPECT_NE(log.find("Default '0' of column t of table b left out"), std::string::npos) << log;
    EXPECT_NE(log.find("Default '\"0\"' of column n of table b left out"), std::string::npos) << log;
    EXPECT_EQ(Rows("b", "id"), "(1,,\"2024-01-02 03:04:05\",2024-01-02,\"\",5,\"2020-05-06 07:08:09\",2024-02-29,it's)");
    // Foreign keys between such columns are made.
    EXPECT_EQ(Constraints("c"), "FOREIGN KEY (p_id) REFERENCES " + schema + ".p(id) | PRIMARY KEY (id)");
    EXPECT_EQ(Constraints("b"), "FOREIGN KEY (fk) REFERENCES " + schema + ".p(id) | PRIMARY KEY (id)");
    PgExec("insert into " + schema + ".b(id) values (2)");  // DEFAULT NULL keeps the key content
  }
}

// NOT NULL stays; a value that becomes NULL on the way (an empty text in a number column) is
// refused with its reason. config.ini's NotNullColumns=0 leaves the NOT NULL of non-key columns out.
TEST_F(CliSchemaTest, NotNullIsKeptAndCanBeLeftOut) {
  SqliteExec(sqlite, "create table nn(id integer primary key, q integer not null, s text not null);"
                     "insert into nn values (1, 5, 'a'), (2, '', '');");
  TProgramResult r = Copy("kept", {"nn"});
  const std::string log = ReadFileText(dir.File("kept.log"));
  EXPECT_EQ(r.ExitCode, 6) << log;
  EXPECT_EQ(Columns("nn"), "id bigint not null, q bigint not null, s text not null");
  EXPECT_EQ(Rows("nn", "id"), "(1,5,a)");
  EXPECT_NE(log.find("not-null constraint"), std::string::npos) << log;

  PgExec("drop schema " + schema + " cascade; create schema " + schema);
  WriteFileText(TDBImportSettings::ConfigFileName(), "[DBImport]\r\nNotNullColumns=0\r\n");
  r = Copy("left_out", {"nn"});
  EXPECT_EQ(r.ExitCode, 0) << ReadFileText(dir.File("left_out.log"));
  EXPECT_EQ(Columns("nn"), "id bigint not null, q bigint, s text");
  EXPECT_EQ(Rows("nn", "id"), "(1,5,a) (2,,\"\")");
}

}  // namespace
}  // namespace pelmora::test
