// The data-access layer's text handling: :name parameters, script splitting, date-time texts,
// field kinds of declared types.
#include <gtest/gtest.h>

#include "platform/field_type.h"
#include "platform/uni_internal.h"
#include "platform/uni_script.h"

using namespace pelmora;

// Each :name outside quotes, comments, dollar-quoted bodies and :: casts becomes $n when the
// second argument is true, otherwise ?n. A repeated name reuses its first number regardless of
// case: "a", "B", "A" give $1, $2, $1, and ParamNames keeps only the first spelling of each.
TEST(UniSqlText, ParametersOnlyInCode) {
  struct Case {
    const char* sql;
    bool pg;
    const char* expected;
    std::vector<std::string> names;
  };
  // A colon inside [ ] or before a digit (the slice arr[1:2]) starts no parameter. Text after an
  // unterminated quote is all treated as quoted, so it yields no names.
  const Case cases[] = {
      {"select * from t where a=:a and b=:B or a2=:A", true, "select * from t where a=$1 and b=$2 or a2=$1", {"a", "B"}},
      {"select ':x', \":y\", x::text, $$ :z $$, $f$ :w $f$ from t -- :c\n/* :d */ where k=:k", true,
       "select ':x', \":y\", x::text, $$ :z $$, $f$ :w $f$ from t -- :c\n/* :d */ where k=$1", {"k"}},
      {"select E'it\\'s :no', 'a''b :no', :yes", true, "select E'it\\'s :no', 'a''b :no', $1", {"yes"}},
      {"select [a:b], :p from t", false, "select [a:b], ?1 from t", {"p"}},
      {"select arr[1:2] from t", true, "select arr[1:2] from t", {}},
      {"update t set x=:v where id=:id and y=:v", false, "update t set x=?1 where id=?2 and y=?1", {"v", "id"}},
      {"select 'unterminated :x", true, "select 'unterminated :x", {}},
  };
  for (const Case& c : cases) {
    TParsedSql p = ParseSqlParams(c.sql, c.pg);
    EXPECT_EQ(p.Sql, c.expected) << c.sql;
    EXPECT_EQ(p.ParamNames, c.names) << c.sql;
  }
}

// Splitting happens only at semicolons outside quotes, comments, $tag$ bodies and a trigger's
// BEGIN…END block. The separating semicolon is dropped, a leading comment stays with the statement
// after it, and pieces holding only comments or whitespace are discarded.
TEST(UniSqlText, SplitsScripts) {
  struct Case {
    const char* script;
    std::vector<std::string> statements;
  };
  const Case cases[] = {
      {"select 1; select 2;", {"select 1", "select 2"}},
      {"insert into t values ('a;b');\n-- x;y\nselect \"c;d\" from t", {"insert into t values ('a;b')", "-- x;y\nselect \"c;d\" from t"}},
      {"create function f() returns int as $$ begin return 1; end; $$ language plpgsql; select f();",
       {"create function f() returns int as $$ begin return 1; end; $$ language plpgsql", "select f()"}},
      {"create function g() returns int as $body$ select 1; $body$ language sql;", {"create function g() returns int as $body$ select 1; $body$ language sql"}},
      {"CREATE TRIGGER tr AFTER INSERT ON t BEGIN\n  UPDATE t SET a = CASE WHEN 1 THEN 2 END;\n  DELETE FROM u;\nEND;\nselect 1",
       {"CREATE TRIGGER tr AFTER INSERT ON t BEGIN\n  UPDATE t SET a = CASE WHEN 1 THEN 2 END;\n  DELETE FROM u;\nEND", "select 1"}},
      {"create temp trigger t2 before delete on t begin select 1; end; begin; commit;",
       {"create temp trigger t2 before delete on t begin select 1; end", "begin", "commit"}},
      {"/* only ; a comment */ ;  ; -- nothing\n", {}},
      {"select 1 /* ; */", {"select 1 /* ; */"}},
  };
  for (const Case& c : cases) {
    std::vector<std::string> got;
    for (const TScriptStatement& s : SplitSqlScript(c.script)) got.push_back(s.Text);
    EXPECT_EQ(got, c.statements) << c.script;
  }
  auto st = SplitSqlScript("select 1;\n\n  select\n 2;");
  ASSERT_EQ(st.size(), 2u);
  EXPECT_EQ(st[1].StartLine, 3);
}

// &name is replaced only outside quotes and comments, and && is not a macro. Names match
// regardless of case, so &col and &Col are listed once and both take the value set as "COL".
TEST(UniSqlText, Macros) {
  TUniScript s;
  s.SetSQL("select &col from t where a = '&no' and b = &&def and c = &Col -- &cmt");
  EXPECT_EQ(s.FindMacros(), (std::vector<std::string>{"col"}));
  s.SetMacro("COL", "x");
  EXPECT_EQ(s.ApplyMacros(s.SQL()), "select x from t where a = '&no' and b = &&def and c = x -- &cmt");
}

// ParseDateTimeText accepts only real calendar dates and times: 2023 has no 29 February, month 13
// and hour 25 fail, and words or a trailing era are refused. FormatDateTime shapes the output by
// kind: ftDateTime trims .250 to .25, ftTimeStamp adds seconds, ftTime keeps six fraction digits,
// and ftTimeStampOffset shows the local time without its offset.
TEST(UniSqlText, DateTimeTexts) {
  struct Case {
    const char* text;
    bool ok;
    TFieldType kind;
    const char* formatted;
  };
  const Case cases[] = {
      {"2024-02-29", true, ftDate, "2024-02-29"},
      {"2024-02-29 23:59:58.250", true, ftDateTime, "2024-02-29 23:59:58.25"},
      {"2024-02-29T07:08", true, ftTimeStamp, "2024-02-29 07:08:00"},
      {"07:08:09.123456", true, ftTime, "07:08:09.123456"},
      {"2023-02-29", false, ftDate, ""},
      {"2024-13-01", false, ftDate, ""},
      {"25:00", false, ftTime, ""},
      {"yesterday", false, ftDate, ""},
      {"2024-01-01 10:00 BC", false, ftDate, ""},
      {"2024-01-02 03:04:05+05:30", true, ftTimeStampOffset, "2024-01-02 03:04:05"},
  };
  for (const Case& c : cases) {
    TDateTimeValue v;
    bool d, t, z;
    ASSERT_EQ(ParseDateTimeText(c.text, v, d, t, z), c.ok) << c.text;
    if (c.ok) {
      EXPECT_EQ(FormatDateTime(v, c.kind), c.formatted) << c.text;
    }
  }
  TDateTimeValue v;
  bool d, t, z;
  // The parsed offset is -60 minutes. Adding 60 moves 00:30 to 01:30, and taking off 120 more
  // crosses midnight and the year into 2023-12-31 23:30.
  ASSERT_TRUE(ParseDateTimeText("2024-01-01 00:30-01:00", v, d, t, z));
  EXPECT_EQ(v.OffsetMinutes, -60);
  AddMinutes(v, -v.OffsetMinutes);
  EXPECT_EQ(FormatDateTime(v, ftDateTime), "2024-01-01 01:30:00");
  AddMinutes(v, -120);
  EXPECT_EQ(FormatDateTime(v, ftDateTime), "2023-12-31 23:30:00");
  // -1000 ms is one second before the Unix epoch, so the date falls on the last second of 1969.
  EXPECT_EQ(FormatDateTime(DateTimeFromUnixMs(-1000), ftDateTime), "1969-12-31 23:59:59");
}

// A length or precision in the declaration decides the kind. varchar(50) is ftString of size 50,
// but bare varchar is ftMemo. NUMERIC(10,2) and decimal(20, 4) become ftBCD and ftFMTBcd with
// their precision and scale, while bare numeric is ftFloat. An empty declaration is ftUnknown, and
// an unrecognised one like json becomes ftMemo.
TEST(UniSqlText, SqliteDeclaredTypes) {
  struct Case {
    const char* decl;
    TFieldType type;
    int size, precision, scale;
  };
  const Case cases[] = {
      {"INTEGER", ftLargeint, 0, 0, 0},     {"int", ftLargeint, 0, 0, 0},        {"SMALLINT", ftSmallint, 0, 0, 0},
      {"varchar(50)", ftString, 50, 0, 0},  {"NVARCHAR(10)", ftWideString, 10, 0, 0}, {"TEXT", ftMemo, 0, 0, 0},
      {"varchar", ftMemo, 0, 0, 0},         {"BLOB", ftBlob, 0, 0, 0},           {"REAL", ftFloat, 0, 0, 0},
      {"double precision", ftFloat, 0, 0, 0}, {"NUMERIC(10,2)", ftBCD, 0, 10, 2}, {"decimal(20, 4)", ftFMTBcd, 0, 20, 4},
      {"numeric", ftFloat, 0, 0, 0},        {"DATE", ftDate, 0, 0, 0},           {"DATETIME", ftDateTime, 0, 0, 0},
      {"TIMESTAMP", ftTimeStamp, 0, 0, 0},  {"TIME", ftTime, 0, 0, 0},           {"BOOLEAN", ftBoolean, 0, 0, 0},
      {"", ftUnknown, 0, 0, 0},             {"json", ftMemo, 0, 0, 0},
  };
  for (const Case& c : cases) {
    TFieldTypeInfo i = FieldTypeOfSqliteDecl(c.decl);
    // Comparing by name makes a failure print readable type names.
    EXPECT_EQ(FieldTypeName(i.Type), FieldTypeName(c.type)) << c.decl;
    EXPECT_EQ(i.Size, c.size) << c.decl;
    EXPECT_EQ(i.Precision, c.precision) << c.decl;
    EXPECT_EQ(i.Scale, c.scale) << c.decl;
  }
  // Lookup by name ignores case, and an unknown name gives ftUnknown instead of an error.
  EXPECT_EQ(FieldTypeFromName("FTWIDEMEMO"), ftWideMemo);
  EXPECT_EQ(FieldTypeFromName("nothing"), ftUnknown);
}
