#pragma once

#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

namespace pelmar {

class JSON;

// One choice of an agent's question.
struct QuestionOption {
    enum class Style { Plain, Primary, Danger };

    QString label;
    std::optional<QString> description;
    QString value;
    Style style = Style::Plain;

    QuestionOption() = default;
    // The value defaults to the label.
    QuestionOption(QString label, std::optional<QString> description, std::optional<QString> value,
                   Style style = Style::Plain);

    // "default", "primary", "danger"; anything else is none.
    static std::optional<Style> styleFromRaw(QStringView raw);
    static QString rawStyle(Style style);

    // A non-empty string, or an object with a non-empty "label".
    static std::optional<QuestionOption> fromJSON(const JSON& value);
    static QList<QuestionOption> listFromJSON(const JSON& array);

    bool operator==(const QuestionOption&) const = default;
};

// A question an agent put to the user.
struct QuestionCard {
    QString prompt;
    std::optional<QString> help;
    QList<QuestionOption> options;
    bool allowsOwnAnswer = false;
    bool multiSelect = false;
    // The chosen values, one a line; none while unanswered.
    std::optional<QString> answer;
    bool isDismissed = false;
    bool isSkipped = false;

    // The answer in words: each line's option label, or the line itself.
    QString answerText(const QString& answer) const;
    QStringList optionLabels() const;
    bool isOpen() const { return !answer && !isDismissed && !isSkipped; }

    bool operator==(const QuestionCard&) const = default;
};

size_t qHash(const QuestionOption& option, size_t seed = 0);
size_t qHash(const QuestionCard& card, size_t seed = 0);

} // namespace pelmar
