/*
 * Turns the statement SQLite keeps for a view into a PostgreSQL create view. PostgresViewSql scans
 * for the first AS at parenthesis depth zero and takes the first top-level parenthesised group
 * before it as the column list. SkipPiece lets that scan and DoubleQuotedNames step over quoted
 * texts, quoted names and comments as single pieces, so an AS, bracket or parenthesis inside them
 * is never matched. DoubleQuotedNames then rewrites bracketed and backquoted names as
 * double-quoted ones and copies every other piece unchanged.
 */
#include "schema/view_sql.h"

#include <cctype>

#include "db/dialect_helper.h"
#include "platform/strings.h"

namespace pelmora {

namespace {

bool IsWordChar(char c) { return std::isalnum(static_cast<unsigned char>(c)) || c == '_' || c == '$'; }

// The position after the quoted piece, comment or character that starts at i.
size_t SkipPiece(const std::string& sql, size_t i) {
  const char c = sql[i];
  // Returns one past the closing character, or the text's end when the piece is never closed; for
  // 'it''s' the scan steps over the doubled quote and ends after the last one.
  auto until = [&](char close, size_t from) {
    // A doubled closing character stands for itself ('it''s', "a""b").
    for (size_t j = from; j < sql.size(); ++j) {
      if (sql[j] != close) continue;
      // Brackets have no doubled form, so a name in brackets ends at its first ']'.
      if (close != ']' && j + 1 < sql.size() && sql[j + 1] == close) {
        ++j;
        continue;
      }
      return j + 1;
    }
    return sql.size();
  };
  if (c == '\'' || c == '"' || c == '`') return until(c, i + 1);
  if (c == '[') return until(']', i + 1);
  // The piece of a line comment includes its newline, so the newline is kept in the output.
  if (c == '-' && i + 1 < sql.size() && sql[i + 1] == '-') {
    const size_t end = sql.find('\n', i);
    return end == std::string::npos ? sql.size() : end + 1;
  }
  if (c == '/' && i + 1 < sql.size() && sql[i + 1] == '*') {
    const size_t end = sql.find("*/", i + 2);
    return end == std::string::npos ? sql.size() : end + 2;
  }
  return i + 1;
}

std::string DoubleQuoted(const std::string& name) { return "\"" + ReplaceAll(name, "\"", "\"\"") + "\""; }

}  // namespace

std::string DoubleQuotedNames(const std::string& sql) {
  std::string out;
  for (size_t i = 0; i < sql.size();) {
    const size_t next = SkipPiece(sql, i);
    const char c = sql[i];
    // Checking the last character leaves an unclosed bracket piece, which runs to the end of the
    // text, as written; for "[a b]" the result is "a b" in double quotes.
    if (c == '[' && next - i >= 2 && sql[next - 1] == ']') {
      out += DoubleQuoted(sql.substr(i + 1, next - i - 2));
    } else if (c == '`' && next - i >= 2 && sql[next - 1] == '`') {
      // A doubled backquote inside the name becomes one before DoubleQuoted doubles any double
      // quote.
      out += DoubleQuoted(ReplaceAll(sql.substr(i + 1, next - i - 2), "``", "`"));
    } else {
      out.append(sql, i, next - i);
    }
    i = next;
  }
  return out;
}

std::string PostgresViewSql(const TDBHelper& helper, const std::string& schema, const std::string& name,
                            const std::string& sqliteSql) {
  // The first AS outside parentheses, texts and quoted names ends the head of the statement.
  int depth = 0;
  size_t as = std::string::npos, columnsFrom = std::string::npos, columnsTo = std::string::npos;
  for (size_t i = 0; i < sqliteSql.size();) {
    const char c = sqliteSql[i];
    if (c == '(') {
      // Only the first top-level group is recorded: in "CREATE VIEW v(a,b) AS SELECT ..." it is
      // "(a,b)".
      if (depth++ == 0 && columnsFrom == std::string::npos) columnsFrom = i;
    } else if (c == ')') {
      if (--depth == 0 && columnsTo == std::string::npos) columnsTo = i + 1;
    } else if (depth == 0 && (c == 'a' || c == 'A') && i + 1 < sqliteSql.size() &&
               (sqliteSql[i + 1] == 's' || sqliteSql[i + 1] == 'S') && (i == 0 || !IsWordChar(sqliteSql[i - 1])) &&
               (i + 2 >= sqliteSql.size() || !IsWordChar(sqliteSql[i + 2]))) {
      as = i;
      break;
    } else if (IsWordChar(c)) {
      while (i < sqliteSql.size() && IsWordChar(sqliteSql[i])) ++i;
      continue;
    }
    i = SkipPiece(sqliteSql, i);
  }
  if (as == std::string::npos) return {};
  // The two letters of AS are skipped; what follows is the select.
  std::string body = Trim(sqliteSql.substr(as + 2));
  while (!body.empty() && (body.back() == ';' || std::isspace(static_cast<unsigned char>(body.back()))))
    body.pop_back();
  if (body.empty()) return {};
  std::string sql = "create view " + helper.QualifiedName(schema, name);
  // The group counts as the column list only when it closed before the AS.
  if (columnsFrom != std::string::npos && columnsTo != std::string::npos && columnsTo <= as)
    sql += " " + DoubleQuotedNames(sqliteSql.substr(columnsFrom, columnsTo - columnsFrom));
  return sql + " as " + DoubleQuotedNames(body);
}

}  // namespace pelmora
