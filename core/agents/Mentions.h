#pragma once

#include "core/agents/AgentPictureSource.h"
#include "core/agents/BrandMention.h"

#include <QList>
#include <QRegularExpression>
#include <QString>
#include <QStringList>

#include <optional>
#include <utility>
#include <variant>

namespace pelmar {

// Where a message names a known outside service (a brand of the table) or
// an agent of the roster, so that the view can draw those spans as pills.
// Brand names count on word boundaries, exactly as written; names that are
// also ordinary words count only with supporting context. An agent's name
// is dropped where the words around it show a product, a company or a
// thing is meant. Positions are UTF-16 units of the whole message text.
namespace Mentions {

struct AgentRef {
    QString id;
    bool operator==(const AgentRef&) const = default;
};

// A brand row, or the id of an agent.
using Kind = std::variant<BrandMention, AgentRef>;

struct Match {
    qsizetype location = 0;
    qsizetype length = 0;
    Kind kind;

    bool operator==(const Match&) const = default;
};

// A name to look for, with the agent it stands for and its picture for the
// pill.
struct AgentName {
    QString name;
    QString id;
    std::optional<AgentPictureSource> picture;

    bool operator==(const AgentName&) const = default;
};

struct Range {
    qsizetype location = 0;
    qsizetype length = 0;
};

// The brand and agent spans of `text`, ordered by location. With `range`,
// only matches wholly inside it are returned, while the words around them
// are still read from the whole text. `personName` is the user's own name,
// `speaker` the id of the agent who wrote the message, `introducing` true
// when the message introduces its speaker. Any thread.
QList<Match> find(const QString& text, std::optional<Range> range, const QList<AgentName>& agents,
                  const std::optional<QString>& personName, const std::optional<QString>& speaker, bool introducing);

// One pattern matching any of `names` on word boundaries, case-sensitive.
// May be invalid (a name too long to compile).
QRegularExpression namePattern(const QStringList& names);
// The same, cached by the set of names; none when it cannot compile.
std::optional<QRegularExpression> cachedPattern(const QStringList& names);

// Context tests over UTF-16 positions.
bool acceptsOrdinaryBrand(QStringView text, qsizetype index, const QList<std::pair<qsizetype, qsizetype>>& ranges);
bool isProductUse(QStringView text, qsizetype location, qsizetype length);
bool atSentenceStart(QStringView text, qsizetype position);
bool joinsList(QStringView text, qsizetype from, qsizetype to);

struct WordAfter {
    QString word;
    bool possessive = false;
};
std::optional<WordAfter> wordAfter(QStringView text, qsizetype position);

struct WordBefore {
    QString word;
    qsizetype start = 0;
};
std::optional<WordBefore> wordBefore(QStringView text, qsizetype position, QStringView extra = {});

} // namespace Mentions

size_t qHash(const Mentions::AgentName& name, size_t seed = 0);
size_t qHash(const Mentions::Match& match, size_t seed = 0);

} // namespace pelmar
