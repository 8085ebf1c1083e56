/*
 * Builds question options from JSON, turns a stored answer back into readable words, and hashes
 * options and cards. Each option carries a label to show and a value to store. `answerText` joins
 * the two again by looking up each line of the answer among the card's option values.
 */
#include "core/transcript/QuestionCard.h"

#include "core/wire/JSONRead.h"

#include <QHashFunctions>

namespace pelmar {

QuestionOption::QuestionOption(QString label, std::optional<QString> description, std::optional<QString> value,
                               Style style)
    : label(std::move(label)), description(std::move(description)), style(style)
{
    // `this->` is needed because the parameters hide the members. The `label` parameter has been
    // moved from by now, so the fallback must read the member.
    this->value = value ? std::move(*value) : this->label;
}

std::optional<QuestionOption::Style> QuestionOption::styleFromRaw(QStringView raw)
{
    if (raw == u"default")
        return Style::Plain;
    if (raw == u"primary")
        return Style::Primary;
    if (raw == u"danger")
        return Style::Danger;
    return std::nullopt;
}

// The inverse of `styleFromRaw`: a new style needs its word in both, or it will not survive being
// written and read back.
QString QuestionOption::rawStyle(Style style)
{
    switch (style) {
    case Style::Primary:
        return QStringLiteral("primary");
    case Style::Danger:
        return QStringLiteral("danger");
    case Style::Plain:
        break;
    }
    return QStringLiteral("default");
}

std::optional<QuestionOption> QuestionOption::fromJSON(const JSON& value)
{
    // A bare string becomes both label and value.
    if (const auto* s = value.stringPtr())
        return s->isEmpty() ? std::nullopt : std::optional(QuestionOption(*s, std::nullopt, std::nullopt));
    if (!value.objectPtr())
        return std::nullopt;
    auto label = JSONRead::text(value, u"label");
    if (!label)
        return std::nullopt;
    auto description = JSONRead::text(value, u"description");
    auto optionValue = JSONRead::text(value, u"value");
    Style style = Style::Plain;
    // An unknown style word falls back to Plain, so the option itself is kept.
    if (const QString* raw = JSONRead::string(value, u"style"))
        style = styleFromRaw(*raw).value_or(Style::Plain);
    return QuestionOption(std::move(*label), std::move(description), std::move(optionValue), style);
}

// Unusable elements are skipped and the rest keep their order; a value that is no array gives an
// empty list.
QList<QuestionOption> QuestionOption::listFromJSON(const JSON& array)
{
    QList<QuestionOption> options;
    if (const auto* elements = array.arrayPtr())
        for (const JSON& element : *elements)
            if (auto option = fromJSON(element))
                options.append(std::move(*option));
    return options;
}

QString QuestionCard::answerText(const QString& answer) const
{
    QStringList words;
    // With an option of value "a" and label "Alpha", the answer "a\n\nother" becomes "Alpha,
    // other": the empty line is skipped and the unmatched one stands for itself. If options share
    // a value, the first one's label is used.
    for (const QString& piece : answer.split(u'\n', Qt::SkipEmptyParts)) {
        QString word = piece;
        for (const QuestionOption& option : options) {
            if (option.value == piece) {
                word = option.label;
                break;
            }
        }
        words.append(word);
    }
    return words.join(QStringLiteral(", "));
}

QStringList QuestionCard::optionLabels() const
{
    QStringList labels;
    for (const QuestionOption& option : options)
        labels.append(option.label);
    return labels;
}

// The description is left out, so options differing only there collide, and `operator==` tells
// them apart.
size_t qHash(const QuestionOption& option, size_t seed)
{
    return qHashMulti(seed, option.label, option.value, int(option.style));
}

// Only the number of options goes in, and no answer hashes like an empty one. That is allowed
// because equality still compares everything; a hash must not include what equality ignores.
size_t qHash(const QuestionCard& card, size_t seed)
{
    return qHashMulti(seed, card.prompt, card.answer.value_or(QString()), card.options.size(), card.isDismissed,
                      card.isSkipped);
}

} // namespace pelmar
