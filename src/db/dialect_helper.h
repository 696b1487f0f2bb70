#pragma once
// SQL dialect helpers: quoting, escaping, row limits, the upsert shape, the test statement and the
// transaction policy of one database kind. Stateless; created by name per use
// ("USqliteDBHelper.TSqliteDBHelper", "UPostgresDBHelper.TPostgresDBHelper").
#include <string>
#include <vector>

#include "platform/class_registry.h"
#include "platform/field_type.h"

namespace pelmora {

class TUniConnection;

class TDBHelper : public TObject {
public:
  virtual std::string ClassName() const { return "TDBHelper"; }

  // Table, schema, column, index or constraint name as one quoted identifier, whatever it holds:
  // a quote character inside is escaped, so no name can end the identifier early. The name is
  // taken as written (a name that looks quoted already is quoted once more).
  virtual std::string QuoteName(const std::string& name) const { return name; }
  // Text with every single quote doubled, for use inside a string literal.
  virtual std::string EscapeString(const std::string& text) const;
  // Whether the row-by-row writer wraps rows in transactions.
  virtual bool UseTransaction() const { return true; }
  virtual int GetCommitCount() const { return 1000; }
  // The statement that inserts a row or replaces the row with the same key. valueRefs are the
  // value expressions in column order; keyColumn names the key (compared as written).
  virtual std::string GetUpsertSql(const std::string& schema, const std::string& table,
                                   const std::vector<std::string>& valueRefs,
                                   const std::vector<std::string>& columns,
                                   const std::string& keyColumn) const = 0;
  virtual std::string GetParamRef(const std::string& paramName, const std::string& dbTypeName) const;
  virtual std::string GetLobParamRef(const std::string& paramName, const std::string& dbTypeName) const;
  virtual std::string GetDateKeyword() const { return {}; }
  virtual bool NeedsStringToDate() const = 0;
  // Name of the function that turns a text into a date-time; raises "Class: <name> Should
  // implement GetStringToDateFunction" when NeedsStringToDate is true but none is given.
  virtual std::string GetStringToDateFunction(TFieldType fieldKind) const;
  // Statement that proves a connection alive; empty when there is none.
  virtual std::string GetTestSql() const { return {}; }
  // sql with a row limit; the base class cannot limit and returns sql unchanged.
  virtual std::string AddLimit(const std::string& sql, int count) const { (void)count; return sql; }
  virtual std::string QuoteTableName(const std::string& name) const { return QuoteName(name); }
  virtual std::string QuoteColumnName(const std::string& name) const { return QuoteName(name); }
  virtual std::string GetBlobTypeName() const { return "BLOB"; }
  virtual std::string GetClobTypeName() const { return "CLOB"; }
  virtual bool CanUseRecordCount(TUniConnection* connection, const std::string& sql) const;
  // Adjusts "column=type" entries of a new table to the kind (no change by default).
  virtual void AdjustColumnTypes(std::vector<std::string>& columnTypes) const { (void)columnTypes; }
  // Longest identifier the database keeps, in bytes; 0 when it keeps any length.
  virtual int MaxNameBytes() const { return 0; }
  // The statements a generated SQL script file starts with, each ending in ";" and CR LF: the
  // session settings its literals are written for, so that the file means the same whatever the
  // settings of the session that runs it. utf8File: the file's text is UTF-8 (not UTF-16).
  virtual std::string GetScriptSettings(bool utf8File) const {
    (void)utf8File;
    return {};
  }

  // QuoteName of the table, preceded by QuoteName of the schema and "." when the schema is not
  // blank.
  std::string QualifiedName(const std::string& schema, const std::string& table) const;
  // Quoted names joined by "," without blanks.
  std::string QuoteNameList(const std::vector<std::string>& names) const;
};

class TSqliteDBHelper : public TDBHelper {
public:
  std::string ClassName() const override { return "TSqliteDBHelper"; }
  // "[" + name + "]"; a name holding "]" (which brackets cannot hold) is double-quoted instead,
  // inner double quotes doubled.
  std::string QuoteName(const std::string& name) const override;
  std::string GetUpsertSql(const std::string& schema, const std::string& table,
                           const std::vector<std::string>& valueRefs, const std::vector<std::string>& columns,
                           const std::string& keyColumn) const override;
  bool NeedsStringToDate() const override { return false; }
  std::string AddLimit(const std::string& sql, int count) const override;
};

class TPostgresDBHelper : public TDBHelper {
public:
  std::string ClassName() const override { return "TPostgresDBHelper"; }
  // Double-quoted, inner double quotes doubled.
  std::string QuoteName(const std::string& name) const override;
  bool UseTransaction() const override { return false; }
  std::string GetUpsertSql(const std::string& schema, const std::string& table,
                           const std::vector<std::string>& valueRefs, const std::vector<std::string>& columns,
                           const std::string& keyColumn) const override;
  bool NeedsStringToDate() const override { return true; }
  std::string GetStringToDateFunction(TFieldType fieldKind) const override;
  std::string GetTestSql() const override { return "select now()"; }
  std::string AddLimit(const std::string& sql, int count) const override;
  std::string GetBlobTypeName() const override { return "BYTEA"; }
  std::string GetClobTypeName() const override { return "TEXT"; }
  int MaxNameBytes() const override { return 63; }
  // standard_conforming_strings on (a backslash in a literal is a plain character, as the
  // literals are written) and the client encoding of a UTF-8 file.
  std::string GetScriptSettings(bool utf8File) const override;
};

// name itself when it has at most maxBytes bytes; otherwise its longest head that fits, cut
// between UTF-8 characters, with "_" and eight hex digits of a hash of the whole name, so that
// long names that share their head stay apart. maxBytes 0 (or less than 10) keeps every name.
std::string FitName(const std::string& name, int maxBytes);
// The longest head of name with at most maxBytes bytes that does not split a UTF-8 character.
std::string CutName(const std::string& name, int maxBytes);

}  // namespace pelmora
