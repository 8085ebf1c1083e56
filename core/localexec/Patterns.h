#pragma once

#include <QRegularExpression>
#include <QString>

#include <functional>

namespace pelmar::Patterns {

// A compiled pattern (Unicode white space and case rules, as the shell
// texts need), from a per-thread cache: the rules build the same few
// patterns for every command, and compiling them again each time would
// dominate a scan. An invalid pattern comes back invalid; callers skip it.
QRegularExpression compiled(const QString& pattern,
                              QRegularExpression::PatternOptions options = QRegularExpression::NoPatternOption);

// Every match replaced by what `replacement` makes of it, the text between
// matches kept. Never reads the replacement as a template, so inserted
// paths and names stay literal.
QString replaceAll(const QString& text, const QRegularExpression& pattern,
                   const std::function<QString(const QRegularExpressionMatch&)>& replacement);
// The same with a fixed replacement text.
QString replaceAll(const QString& text, const QRegularExpression& pattern, const QString& replacement);
// Group 1 of each match, then `text`: the usual "$1" + literal template.
QString replaceKeepingGroup1(const QString& text, const QRegularExpression& pattern, const QString& after);

} // namespace pelmar::Patterns
