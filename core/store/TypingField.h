#pragma once

#include <QString>
#include <QStringView>

#include <optional>

namespace pelmar {

// The kind of input field that has the keyboard focus on an agent's computer
// screen, so a client can offer the matching keyboard.
enum class TypingField {
    none, // no field has the focus (the empty raw value)
    text,
    email,
    password,
    search,
    tel,
    url,
    number,
};

QString rawValue(TypingField field);
// Exactly the raw values; none for any other text.
std::optional<TypingField> typingFieldFromRaw(QStringView raw);

} // namespace pelmar
