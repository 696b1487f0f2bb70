/*
 * Implements the DEFINE and &&name substitution over the caller's lines. ParseDefines has to run
 * before ApplyDefines, because ApplyDefines only replaces names already in definitions_ and
 * returns at once when it is empty. Both steps cut text with the same character rules:
 * CommandLineTokens splits a DEFINE line into tokens, and IsNameChar ends an &&name.
 */
#include "ui/main/defined_values_parser.h"

#include <QInputDialog>
#include <QApplication>

#include "platform/strings.h"

namespace pelmora {

namespace {

bool IsBlank(unsigned char c) { return c >= 1 && c <= 32; }
// What "[\d|\w]" takes with ASCII classes: letters, digits, underscore and the bar.
bool IsNameChar(unsigned char c) { return std::isalnum(c) || c == '_' || c == '|'; }

}  // namespace

std::vector<std::string> TDefinedValuesParser::CommandLineTokens(const std::string& text) {
  std::vector<std::string> tokens;
  size_t i = 0;
  const size_t n = text.size();
  // Reading past the end gives 0, so every loop stops at the end of the text as well as at a NUL
  // byte inside it.
  auto at = [&](size_t k) -> unsigned char { return k < n ? static_cast<unsigned char>(text[k]) : 0; };
  for (;;) {
    for (;;) {
      while (at(i) != 0 && IsBlank(at(i))) ++i;
      // An empty quoted pair in front of a token is skipped together with the blanks after it, so
      // "" never yields an empty token.
      if (at(i) == '"' && at(i + 1) == '"') i += 2;
      else break;
    }
    if (at(i) == 0) break;
    std::string token;
    while (at(i) != 0 && !IsBlank(at(i))) {
      // A quote copies everything, blanks included, up to the next quote; a quote that is never
      // closed runs to the end of the text.
      if (at(i) == '"') {
        ++i;
        while (at(i) != 0 && at(i) != '"') token += static_cast<char>(at(i++));
        if (at(i) != 0) ++i;
      } else {
        token += static_cast<char>(at(i++));
      }
    }
    tokens.push_back(std::move(token));
  }
  return tokens;
}

void TDefinedValuesParser::ParseDefines() {
  definitions_.Clear();
  for (const std::string& line : lines_) {
    size_t at = line.find("DEFINE");
    if (at == std::string::npos) continue;
    // From DEFINE on, one blank on each side of "=" is dropped, so `DEFINE a = "x y"` becomes
    // `DEFINE a="x y"`, whose tokens are DEFINE and `a=x y`, giving a the value "x y".
    std::string match = ReplaceAll(ReplaceAll(line.substr(at), " =", "="), "= ", "=");
    std::vector<std::string> tokens = CommandLineTokens(match);
    // Token 0 is the DEFINE word itself.
    for (size_t k = 1; k < tokens.size(); ++k) {
      // A token without "=" names nothing; a name defined twice keeps its first value.
      size_t eq = tokens[k].find('=');
      if (eq == std::string::npos || eq == 0) continue;
      std::string name = tokens[k].substr(0, eq);
      if (!definitions_.Contains(name)) definitions_.SetValue(name, tokens[k].substr(eq + 1));
    }
  }
}

void TDefinedValuesParser::ApplyDefines() {
  if (definitions_.Empty()) return;
  std::string text = JoinStrings(lines_, "\n");
  // The uses are found once, on the text before any replacement.
  std::vector<std::string> names;
  for (size_t i = 0; i + 1 < text.size(); ++i) {
    if (text.compare(i, 2, "&&") != 0) continue;
    size_t j = i + 2;
    while (j < text.size() && IsNameChar(static_cast<unsigned char>(text[j]))) ++j;
    if (j > i + 2) {
      names.push_back(text.substr(i + 2, j - i - 2));
      // Scanning resumes after the name. A name used twice is listed twice; the later pass finds
      // no use left to replace.
      i = j - 1;
    }
  }
  for (const std::string& name : names) {
    if (!definitions_.Contains(name)) continue;
    const std::string value = definitions_.Value(name);
    const std::string use = "&&" + name;
    // Only whole uses: with a and ab both in the text, defining a must not rewrite "&&ab".
    std::string out;
    size_t last = 0;
    for (size_t p = text.find(use); p != std::string::npos; p = text.find(use, p + use.size())) {
      size_t end = p + use.size();
      // A use followed by another name character is skipped without moving last. With a defined,
      // "&&ab &&a" keeps "&&ab" and rewrites only the final "&&a".
      if (end < text.size() && IsNameChar(static_cast<unsigned char>(text[end]))) continue;
      out.append(text, last, p - last);
      out += value;
      last = end;
    }
    out.append(text, last, std::string::npos);
    text = std::move(out);
  }
  // The text is split again at "\n", so a value holding line breaks changes the number of lines.
  lines_ = SplitString(text, "\n");
}

std::string TDefinedValuesParser::AskValue(const std::string& name) const {
  // When ValueAsker is set, no dialog is shown at all.
  if (ValueAsker) return ValueAsker(name);
  bool ok = false;
  QString value = QInputDialog::getText(QApplication::activeWindow(), "Set Value",
                                        QString::fromStdString("Enter value for \"" + name + "\""),
                                        QLineEdit::Normal, QString(), &ok);
  return ok ? value.toStdString() : std::string();
}

}  // namespace pelmora
