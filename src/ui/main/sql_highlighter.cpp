#include "ui/main/sql_highlighter.h"

#include <QFontDatabase>

namespace pelmora {

namespace {

const char* const kKeywords[] = {
    "add", "all", "alter", "and", "as", "asc", "begin", "between", "by", "case", "cast", "check", "column",
    "commit", "constraint", "create", "cross", "default", "define", "delete", "desc", "distinct", "drop", "else",
    "end", "except", "exists", "false", "foreign", "from", "full", "group", "having", "if", "in", "index",
    "inner", "insert", "intersect", "into", "is", "join", "key", "left", "like", "limit", "not", "null",
    "offset", "on", "or", "order", "outer", "pragma", "primary", "references", "returning", "right",
    "rollback", "schema", "select", "set", "table", "then", "transaction", "trigger", "true", "union",
    "unique", "update", "using", "values", "view", "when", "where", "with"};

}  // namespace

TSqlHighlighter::TSqlHighlighter(QTextDocument* document) : QSyntaxHighlighter(document) {
  QTextCharFormat keyword;
  keyword.setForeground(QColor(0, 0, 160));
  keyword.setFontWeight(QFont::Bold);
  QStringList words;
  for (const char* w : kKeywords) words << QString::fromLatin1(w);
  // One case-insensitive alternation with \b on both sides, so "SELECT" matches but "selected" or
  // "reorder" do not.
  rules_.push_back({QRegularExpression("\\b(" + words.join('|') + ")\\b", QRegularExpression::CaseInsensitiveOption),
                    keyword});
  QTextCharFormat number;
  number.setForeground(QColor(128, 0, 128));
  // The \b anchors keep digits inside identifiers plain: in "t1" there is no word boundary before
  // the 1, while "3.14" matches whole.
  rules_.push_back({QRegularExpression("\\b\\d+(\\.\\d+)?\\b"), number});
  QTextCharFormat name;
  name.setForeground(QColor(0, 110, 110));
  // A double-quoted name or a [bracketed] name, neither spanning lines.
  rules_.push_back({QRegularExpression("\"[^\"]*\"|\\[[^\\]]*\\]"), name});
  QTextCharFormat text;
  text.setForeground(QColor(160, 0, 0));
  // A doubled quote stays inside the literal, so 'it''s' matches as one string rather than two.
  rules_.push_back({QRegularExpression("'([^']|'')*'"), text});
  commentFormat_.setForeground(QColor(0, 128, 0));
  commentFormat_.setFontItalic(true);
}

void TSqlHighlighter::highlightBlock(const QString& text) {
  for (const Rule& rule : rules_) {
    auto it = rule.pattern.globalMatch(text);
    while (it.hasNext()) {
      auto m = it.next();
      setFormat(static_cast<int>(m.capturedStart()), static_cast<int>(m.capturedLength()), rule.format);
    }
  }
  // Block comments may span lines: state 1 means "inside /* */" at the end of the block.
  int start = previousBlockState() == 1 ? 0 : -1;
  int pos = 0;
  setCurrentBlockState(0);
  while (pos <= text.size()) {
    if (start < 0) {
      int line = text.indexOf("--", pos);
      int block = text.indexOf("/*", pos);
      if (line >= 0 && (block < 0 || line < block)) {
        setFormat(line, static_cast<int>(text.size()) - line, commentFormat_);
        return;
      }
      if (block < 0) return;
      start = block;
      pos = block + 2;
    }
    int end = text.indexOf("*/", pos);
    if (end < 0) {
      setFormat(start, static_cast<int>(text.size()) - start, commentFormat_);
      setCurrentBlockState(1);
      return;
    }
    setFormat(start, end + 2 - start, commentFormat_);
    pos = end + 2;
    start = -1;
  }
}

QPlainTextEdit* NewSqlEditor(QWidget* parent, const QString& objectName) {
  auto* editor = new QPlainTextEdit(parent);
  editor->setObjectName(objectName);
  QFont font = QFontDatabase::systemFont(QFontDatabase::FixedFont);
  font.setPixelSize(13);
  editor->setFont(font);
  editor->setLineWrapMode(QPlainTextEdit::NoWrap);
  // The highlighter is given the document as its parent, so the editor's document owns it.
  new TSqlHighlighter(editor->document());
  return editor;
}

}  // namespace pelmora
