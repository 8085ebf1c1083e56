#pragma once

#include <QString>

namespace pelmar {

// Decides whether a failure text from the service or an agent's computer may
// be shown as it is, and otherwise puts a short plain sentence in its place.
namespace PlainWords {

// "Pelmar isn’t available at the moment. Try again in a little while."
const QString& serviceUnavailable();
// "Your agent couldn’t answer right now. Try again in a little while."
const QString& agentUnavailable();

// Longer than 220 characters, or holding vendor names, jargon, codes,
// addresses, file names or crash words.
bool looksTechnical(const QString& text);
// The trimmed text when it is plain, the empty text when blank, else the
// fallback.
QString orFallback(const QString& text, const QString& fallback = serviceUnavailable());
// As `orFallback`, but a technical text with a short plain head before ": "
// becomes "<head>. Try again in a little while."
QString forError(const QString& text, const QString& fallback = serviceUnavailable());

} // namespace PlainWords

} // namespace pelmar
