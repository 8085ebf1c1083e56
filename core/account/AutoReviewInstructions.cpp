/*
 * Reads, edits and writes two lists of rule texts. decode cleans stored JSON on the way in,
 * decodeRaw keeps its strings untouched, and json writes both lists back under the keys they were
 * read from. Edits leave the object alone and return a changed copy, so a Rule's listIndex fits
 * only the value it was taken from. Reading, finding and saving share one equivalence test and so
 * agree on what counts as a repeat.
 */
#include "core/account/AutoReviewInstructions.h"

#include "core/base/Graphemes.h"
#include "core/common/L10n.h"
#include "core/wire/JSONRead.h"

namespace pelmar {

namespace {

const QString allowKey = QStringLiteral("allowInstructions");
const QString askKey = QStringLiteral("blockInstructions");

// Plain equality settles the common case before the costlier normalising. Form C makes a
// precomposed "é" equal to "e" followed by a combining accent, while letter case and outer spaces
// still make a difference.
bool same(const QString& a, const QString& b)
{
    return a == b || a.normalized(QString::NormalizationForm_C) == b.normalized(QString::NormalizationForm_C);
}

qsizetype indexOf(const QStringList& list, const QString& text)
{
    for (qsizetype i = 0; i < list.size(); ++i) {
        if (same(list[i], text))
            return i;
    }
    return -1;
}

// Counts as on when there is no JSON or no boolean can be read from it; only a stored false
// switches the rules off.
bool isEnabledIn(const std::optional<JSON>& json)
{
    return !json || JSONRead::boolean(*json, u"isEnabled").value_or(true);
}

// Null stands for nothing to read, which callers treat as an empty list: no JSON, a value that is
// not an object, or an object without members.
const JSON::Array* arrayUnder(const QString& key, const std::optional<JSON>& json)
{
    if (!json || !json->objectPtr() || json->objectPtr()->isEmpty())
        return nullptr;
    return JSONRead::array(*json, key);
}

QStringList rawList(const QString& key, const std::optional<JSON>& json)
{
    QStringList list;
    if (const JSON::Array* elements = arrayUnder(key, json)) {
        for (const JSON& element : *elements) {
            if (const QString* text = element.stringPtr())
                list.append(*text);
        }
    }
    return list;
}

} // namespace

QString AutoReviewInstructions::rawValue(Behavior behavior)
{
    return behavior == Behavior::Allow ? QStringLiteral("allow") : QStringLiteral("ask");
}

std::optional<AutoReviewInstructions::Behavior> AutoReviewInstructions::behaviorFromRaw(const QString& raw)
{
    // Searching through rawValue keeps the spelling of each behavior in one place for both
    // directions.
    for (Behavior behavior : allBehaviors) {
        if (rawValue(behavior) == raw)
            return behavior;
    }
    return std::nullopt;
}

QString AutoReviewInstructions::label(Behavior behavior)
{
    return behavior == Behavior::Allow ? L10n::string("Allow automatically") : L10n::string("Ask first");
}

const QString& AutoReviewInstructions::maxRulesText()
{
    static const QString text = L10n::string("max %1 rules").arg(maxRules);
    return text;
}

QString AutoReviewInstructions::limitRuleText(const QString& text)
{
    // Cheap test first: a text of at most 1000 code units has at most 1000
    // characters.
    if (text.size() <= maxRuleLength)
        return text;
    // Cuts between user-perceived characters, so an emoji or accent sequence is not split. A text
    // of 600 emoji with two code units each has 1200 units, fails the cheap test and still comes
    // back whole.
    return Graphemes::prefix(text, maxRuleLength).toString();
}

QStringList AutoReviewInstructions::readRuleList(const QString& key, const std::optional<JSON>& json)
{
    QStringList list;
    const JSON::Array* elements = arrayUnder(key, json);
    if (!elements)
        return list;
    for (const JSON& element : *elements) {
        const QString* raw = element.stringPtr();
        if (!raw)
            continue;
        // Trimming comes before cutting, and the cut is not trimmed again.
        const QString text = limitRuleText(raw->trimmed());
        // Compared after the cut, so two rules that differ only beyond character 1000 are repeats
        // and the first one stays. A rule of nothing but white space is empty by now.
        if (text.isEmpty() || indexOf(list, text) >= 0)
            continue;
        list.append(text);
        // Counts the rules kept, not the elements read, so skipped elements take no room from
        // later ones.
        if (list.size() == maxRules)
            break;
    }
    return list;
}

AutoReviewInstructions AutoReviewInstructions::decode(const std::optional<JSON>& json)
{
    return {isEnabledIn(json), readRuleList(allowKey, json), readRuleList(askKey, json)};
}

AutoReviewInstructions AutoReviewInstructions::decodeRaw(const std::optional<JSON>& json)
{
    return {isEnabledIn(json), rawList(allowKey, json), rawList(askKey, json)};
}

JSON AutoReviewInstructions::json() const
{
    return JSON::object({{QStringLiteral("isEnabled"), isEnabled},
                         {allowKey, JSON::fromStrings(allow)},
                         {askKey, JSON::fromStrings(ask)}});
}

const QStringList& AutoReviewInstructions::list(Behavior behavior) const
{
    return behavior == Behavior::Allow ? allow : ask;
}

// Checks neither length nor repeats; that is up to the caller, as saveRule does before it gets
// here.
AutoReviewInstructions AutoReviewInstructions::withList(Behavior behavior, QStringList list) const
{
    AutoReviewInstructions result = *this;
    (behavior == Behavior::Allow ? result.allow : result.ask) = std::move(list);
    return result;
}

QList<AutoReviewInstructions::Rule> AutoReviewInstructions::rules() const
{
    QList<Rule> result;
    for (Behavior behavior : allBehaviors) {
        const QStringList& texts = list(behavior);
        // Positions start again at 0 for the ask rules, so an index means something only together
        // with its behavior.
        for (qsizetype i = 0; i < texts.size(); ++i)
            result.append(Rule{behavior, texts[i], i});
    }
    return result;
}

bool AutoReviewInstructions::isFull(const QStringList& list)
{
    // At least, not exactly: decodeRaw sets no limit, so a list may already hold more than
    // maxRules.
    return list.size() >= maxRules;
}

std::optional<AutoReviewInstructions::Rule> AutoReviewInstructions::findRule(Behavior behavior,
                                                                            const QString& text) const
{
    const QStringList& texts = list(behavior);
    const qsizetype index = indexOf(texts, text);
    if (index < 0)
        return std::nullopt;
    // Gives the text as stored, which may be composed differently from the one asked for.
    return Rule{behavior, texts[index], index};
}

AutoReviewInstructions AutoReviewInstructions::removeRule(Behavior behavior, qsizetype listIndex) const
{
    QStringList texts = list(behavior);
    if (listIndex >= 0 && listIndex < texts.size())
        texts.removeAt(listIndex);
    return withList(behavior, std::move(texts));
}

// Stores `text` as given, without trimming or shortening it. The repeat check runs before the
// limit checks and covers the target list only; the same text may stand in the other list.
std::optional<AutoReviewInstructions> AutoReviewInstructions::saveRule(const QString& text, Behavior behavior,
                                                                      const std::optional<Rule>& editing) const
{
    QStringList target = list(behavior);
    const bool staysInList = editing && editing->behavior == behavior;
    for (qsizetype i = 0; i < target.size(); ++i) {
        // The edited rule is passed over at its own position; otherwise saving it unchanged would
        // be refused as a repeat of itself.
        if (same(target[i], text) && !(staysInList && i == editing->listIndex))
            return std::nullopt;
    }

    if (!editing) {
        if (isFull(target))
            return std::nullopt;
        target.append(text);
        return withList(behavior, std::move(target));
    }
    if (staysInList) {
        if (editing->listIndex >= 0 && editing->listIndex < target.size())
            target[editing->listIndex] = text;
        else
            target.append(text);
        return withList(behavior, std::move(target));
    }
    if (isFull(target))
        return std::nullopt;
    target.append(text);
    // A moved rule leaves one list and joins the other, so the removal cannot shift positions in
    // `target`. Moving one of 3 allow rules to 5 ask rules leaves 2 and 6.
    return removeRule(editing->behavior, editing->listIndex).withList(behavior, std::move(target));
}

} // namespace pelmar
