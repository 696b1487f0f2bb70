#include "write/sequence_sync.h"

#include "db/dialect_helper.h"
#include "platform/uni_connection.h"
#include "platform/uni_query.h"

namespace pelmora {

std::vector<std::string> AdvanceSequences(TUniConnection& connection, const TDBHelper& helper,
                                          const std::string& schema, const std::string& table) {
  const std::string qualified = helper.QualifiedName(schema, table);
  const std::string literal = "'" + helper.EscapeString(qualified) + "'";
  std::vector<std::pair<std::string, std::string>> owned;  // column, sequence
  std::string oid;
  {
    // A table that is not there (a load that failed before creating it) has nothing to move.
    TUniQuery q(&connection);
    q.SetParamCheck(false);
    q.SetSQL("select to_regclass(" + literal + ")::oid::text as oid");
    q.Open();
    if (!q.Eof()) oid = q.FieldByName("oid").AsString();
  }
  if (oid.empty()) return {};
  {
    TUniQuery q(&connection);
    q.SetParamCheck(false);
    q.SetSQL("select col, seq from (select a.attnum, a.attname as col, pg_get_serial_sequence(" + literal +
             ", a.attname) as seq from pg_attribute a where a.attrelid = " + oid +
             " and a.attnum > 0 and not a.attisdropped) c where seq is not null order by attnum");
    q.Open();
    for (; !q.Eof(); q.Next()) owned.emplace_back(q.FieldByName("col").AsString(), q.FieldByName("seq").AsString());
  }
  std::vector<std::string> lines;
  for (const auto& [column, sequence] : owned) {
    // Only ever forward: a sequence already past the ids (rows deleted, a higher start) keeps its
    // place, so ids handed out before are not handed out again.
    TUniQuery q(&connection);
    q.SetParamCheck(false);
    q.SetSQL("select setval('" + helper.EscapeString(sequence) + "', m.v) as v from (select max(" +
             helper.QuoteName(column) + ")::bigint as v from " + qualified + ") m, " + sequence +
             " s where m.v is not null and (s.last_value < m.v or (s.last_value = m.v and not s.is_called))");
    q.Open();
    if (!q.Eof()) lines.push_back("Sequence of " + table + "." + column + " set to " + q.FieldByName("v").AsString());
  }
  return lines;
}

}  // namespace pelmora
