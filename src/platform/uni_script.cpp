/*
 * Splits an SQL script into statements and runs them one after another through a single TUniQuery
 * on the script's connection. Execute first replaces the &name macros that have values, then
 * splits the text and copies the settings of dataSet_, when there is one, onto the work query.
 * Each statement's row result goes into dataSet_ or is closed. OnError chooses whether an error
 * fails, aborts or skips the statement, and AfterExecute sees each statement that succeeded.
 */
#include "platform/uni_script.h"

#include <cctype>

#include "platform/stop_signal.h"
#include "platform/strings.h"
#include "platform/uni_internal.h"

namespace pelmora {
namespace {

bool IsWordStart(unsigned char c) { return std::isalpha(c) || c == '_' || c >= 0x80; }
// '$' may continue a word but not begin one, and bytes from 0x80 up count as word characters, so
// UTF-8 names stay whole.
bool IsWordChar(unsigned char c) { return std::isalnum(c) || c == '_' || c == '$' || c >= 0x80; }

// True for a statement that writes (insert, update, delete, merge, or a WITH that holds one):
// when it returns rows, its outcome is known only once they have all been read.
bool WritesRows(std::string_view text) {
  // Only the first word decides, except after WITH, where any later writing word counts. "with x
  // as (select 1) delete from t" gives true; "select 1 where 'insert'" gives false.
  bool first = true, with = false;
  for (const SqlSpan& sp : ScanSql(text, true)) {
    if (sp.part != SqlPart::Code) continue;
    size_t i = sp.begin;
    while (i < sp.end) {
      if (!IsWordStart(static_cast<unsigned char>(text[i]))) {
        ++i;
        continue;
      }
      size_t j = i;
      while (j < sp.end && IsWordChar(static_cast<unsigned char>(text[j]))) ++j;
      const std::string w = LowerCase(text.substr(i, j - i));
      const bool writes = w == "insert" || w == "update" || w == "delete" || w == "merge";
      if (first) {
        if (writes) return true;
        if (w != "with") return false;
        with = true;
        first = false;
      } else if (with && writes) {
        return true;
      }
      i = j;
    }
  }
  return false;
}

}  // namespace

std::vector<TScriptStatement> SplitSqlScript(std::string_view text) {
  std::vector<TScriptStatement> out;
  size_t start = 0;
  bool hasCode = false;
  // SQLite trigger bodies hold semicolons between BEGIN and END; CASE ... END inside them too.
  std::vector<std::string> firstWords;
  // A trigger is a statement starting "create trigger" or "create temp/temporary trigger"; its
  // body runs from the first BEGIN to the matching END.
  bool trigger = false, body = false, bodyEnded = false;
  int caseDepth = 0;
  // Line numbers are counted on from the previous statement's start, so long scripts split in
  // linear time.
  size_t counted = 0;
  // counted is the text position up to which newlines have been counted into line.
  int line = 1;

  auto finish = [&](size_t end) {
    if (hasCode) {
      std::string_view raw = text.substr(start, end - start);
      size_t lead = 0;
      while (lead < raw.size() && std::isspace(static_cast<unsigned char>(raw[lead]))) ++lead;
      TScriptStatement st;
      st.Text = Trim(raw);
      for (; counted < start + lead; ++counted)
        if (text[counted] == '\n') ++line;
      st.StartLine = line;
      out.push_back(std::move(st));
    }
    // +1 steps over the ';', which belongs to neither statement. A statement holding only blanks
    // or comments is dropped.
    start = end + 1;
    hasCode = false;
    firstWords.clear();
    trigger = body = bodyEnded = false;
    caseDepth = 0;
  };

  for (const SqlSpan& sp : ScanSql(text, true)) {
    // Literals and quoted identifiers make the statement non-empty, but their words and semicolons
    // are never looked at.
    if (sp.part == SqlPart::Literal || sp.part == SqlPart::Identifier) {
      hasCode = true;
      continue;
    }
    if (sp.part == SqlPart::Comment) continue;
    size_t i = sp.begin;
    while (i < sp.end) {
      unsigned char c = static_cast<unsigned char>(text[i]);
      if (IsWordStart(c)) {
        size_t j = i;
        while (j < sp.end && IsWordChar(static_cast<unsigned char>(text[j]))) ++j;
        std::string w = LowerCase(text.substr(i, j - i));
        hasCode = true;
        if (firstWords.size() < 3) {
          firstWords.push_back(w);
          trigger = firstWords[0] == "create" && firstWords.size() >= 2 &&
                    (firstWords[1] == "trigger" ||
                     (firstWords.size() == 3 && (firstWords[1] == "temp" || firstWords[1] == "temporary") &&
                      firstWords[2] == "trigger"));
        }
        if (trigger && !bodyEnded) {
          if (!body && w == "begin") body = true;
          else if (body && w == "case") ++caseDepth;
          else if (body && w == "end") {
            // Each CASE in the body needs its own END; only an END at depth 0 closes the body.
            if (caseDepth > 0) --caseDepth;
            else bodyEnded = true;
          }
        }
        i = j;
        continue;
      }
      // "create trigger t after insert on a begin update b set n=1; end;" stays one statement: the
      // inner ';' is inside the open body.
      if (c == ';' && !(trigger && body && !bodyEnded)) {
        finish(i);
        ++i;
        continue;
      }
      if (!std::isspace(c)) hasCode = true;
      ++i;
    }
  }
  // Text after the last ';' becomes a statement when it holds code.
  finish(text.size());
  return out;
}

TUniScript::TUniScript(TUniConnection* connection) : connection_(connection) {}
TUniScript::~TUniScript() = default;

namespace {

// Calls f(nameBegin, nameEnd) for every &name macro in the code of text ("&&name" is not one).
template <class F>
void ForEachMacro(std::string_view text, F&& f) {
  for (const SqlSpan& sp : ScanSql(text, true)) {
    if (sp.part != SqlPart::Code) continue;
    size_t i = sp.begin;
    while (i < sp.end) {
      if (text[i] != '&') {
        ++i;
        continue;
      }
      // "&&name" is skipped whole, so its name is never read as a macro.
      if (i + 1 < sp.end && text[i + 1] == '&') {
        i += 2;
        while (i < sp.end && IsWordChar(static_cast<unsigned char>(text[i]))) ++i;
        continue;
      }
      size_t j = i + 1;
      if (j < sp.end && IsWordStart(static_cast<unsigned char>(text[j]))) {
        while (j < sp.end && IsWordChar(static_cast<unsigned char>(text[j])) && text[j] != '$') ++j;
        f(i, j);
      }
      i = j;
    }
  }
}

}  // namespace

std::vector<std::string> TUniScript::FindMacros() const {
  std::vector<std::string> names;
  // Names are kept once, compared without case, in the spelling first seen.
  ForEachMacro(sql_, [&](size_t b, size_t e) {
    std::string n = sql_.substr(b + 1, e - b - 1);
    for (const auto& x : names)
      if (SameText(x, n)) return;
    names.push_back(n);
  });
  return names;
}

void TUniScript::SetMacro(const std::string& name, const std::string& value) {
  for (auto& [n, v] : macros_)
    if (SameText(n, name)) {
      v = value;
      return;
    }
  macros_.emplace_back(name, value);
}

std::string TUniScript::ApplyMacros(const std::string& text) const {
  if (macros_.empty()) return text;
  std::string out;
  size_t last = 0;
  // Only macros with a value are replaced; others stay as written. Values are inserted as given
  // and not searched again.
  ForEachMacro(text, [&](size_t b, size_t e) {
    std::string n = text.substr(b + 1, e - b - 1);
    for (const auto& [name, value] : macros_)
      if (SameText(name, n)) {
        out.append(text, last, b - last);
        out += value;
        last = e;
        return;
      }
  });
  out.append(text, last, std::string::npos);
  return out;
}

// Returns false when stopped by signal, aborted by OnError or broken off by break_, and also when
// any statement's error was skipped.
bool TUniScript::Execute() {
  if (!connection_) throw EDatabaseError("Connection is not defined");
  break_ = false;
  totalAffected_ = 0;
  // Macros are applied before splitting, so a value holding ';' adds statements.
  std::vector<TScriptStatement> statements = SplitSqlScript(ApplyMacros(sql_));
  TUniQuery work(connection_);
  work.SetParamCheck(false);  // script text runs as written: a ':' is never a parameter here
  if (dataSet_) {
    work.SetFetchRows(dataSet_->FetchRows());
    work.SetQueryRecCount(dataSet_->QueryRecCount());
    work.SetTrimFixedChar(dataSet_->TrimFixedChar());
    work.SpecificOptions() = dataSet_->SpecificOptions();
  }
  // Read once, because each statement overwrites FetchAll in the work query's options.
  const bool fetchAll = work.SpecificOptions().BoolValue("FetchAll", false);
  bool ok = true;
  for (const TScriptStatement& st : statements) {
    if (StopRequestedBySignal()) return false;  // a stop by signal ends the script between statements
    bool rows = false;
    long long affected = 0;
    try {
      work.SetSQL(st.Text);
      // The rows of a statement that writes are read at once: outside a transaction it is
      // committed after its last row, and an error of that commit (a deferred check) is its own.
      work.SpecificOptions().SetValue("FetchAll", fetchAll || WritesRows(st.Text) ? "True" : "False");
      work.Execute();
      rows = work.IsQuery();
      affected = rows ? 0 : work.RowsAffected();
      // Each row result replaces the previous one in dataSet_, so the last row-returning
      // statement's result is what stays.
      if (rows && dataSet_) work.MoveResultTo(*dataSet_);
      else work.Close();
    } catch (const EDatabaseError& e) {
      // Without OnError the error is raised again. Any action other than eaFail or eaAbort skips
      // the statement: nothing is added to totalAffected_ and AfterExecute is not called.
      TErrorAction action = eaFail;
      if (OnError) OnError(e, st.Text, action);
      if (action == eaFail) throw;
      if (action == eaAbort) return false;
      ok = false;
      continue;
    }
    totalAffected_ += affected;
    if (AfterExecute) AfterExecute(st.Text, rows, affected);
    // break_ is checked after AfterExecute, so that handler can end the script.
    if (break_) return false;
  }
  return ok;
}

}  // namespace pelmora
