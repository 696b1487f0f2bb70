#pragma once
// SQL highlighting for the plain-text editors of the SQL window and the message windows: key
// words, strings, quoted names, numbers and comments.
#include <QPlainTextEdit>
#include <QRegularExpression>
#include <QSyntaxHighlighter>
#include <vector>

namespace pelmora {

class TSqlHighlighter : public QSyntaxHighlighter {
  Q_OBJECT
public:
  explicit TSqlHighlighter(QTextDocument* document);

protected:
  void highlightBlock(const QString& text) override;

private:
  struct Rule {
    QRegularExpression pattern;
    QTextCharFormat format;
  };
  std::vector<Rule> rules_;
  QTextCharFormat commentFormat_;
};

// A plain-text editor set up for SQL: fixed-pitch font, no wrapping, SQL highlighting.
QPlainTextEdit* NewSqlEditor(QWidget* parent, const QString& objectName);

}  // namespace pelmora
