/*
 * Reads a drafted message out of posted JSON into a plain value, then derives display text from
 * that value alone. The content comes from the card's "draft" member, while the send state and
 * dismissal come from the entry around it, so the same draft can yield unequal cards as its entry
 * changes.
 */
#include "core/transcript/DraftCard.h"

#include "core/agents/Entry.h"
#include "core/wire/JSONRead.h"
#include "core/common/L10n.h"

#include <QHashFunctions>

namespace pelmar {

namespace {

// Accepts either a single string or a list under the key; the single form becomes a list of one.
QStringList recipients(const JSON& draft, QStringView key)
{
    if (const auto one = JSONRead::text(draft, key))
        return {*one};
    return JSONRead::texts(draft, key);
}

} // namespace

std::optional<DraftCard::Kind> DraftCard::kindFromRaw(QStringView raw)
{
    if (raw == u"email")
        return Kind::Email;
    if (raw == u"slack")
        return Kind::Slack;
    return std::nullopt;
}

std::optional<DraftCard> DraftCard::fromJSON(const JSON& card, const Entry& entry)
{
    const JSON::Object* members = card.objectPtr();
    // This check is what makes dereferencing the result of find below valid.
    if (!members || members->isEmpty() || !members->contains(u"draft"))
        return std::nullopt;
    const JSON& draft = *card.find(u"draft");
    using namespace JSONRead;
    DraftCard result;
    // Any type other than "slack-draft", a missing one included, gives an e-mail card.
    result.kind = hasText(card, u"type", u"slack-draft") ? Kind::Slack : Kind::Email;
    result.from = stringOr(draft, u"from");
    result.to = recipients(draft, u"to");
    result.cc = recipients(draft, u"cc");
    result.subject = stringOr(draft, u"subject");
    result.body = stringOr(draft, u"body");
    result.workspace = stringOr(draft, u"workspace");
    result.target = stringOr(draft, u"target");
    result.thread = stringOr(draft, u"thread");
    result.attachments = recipients(draft, u"attachments");
    const JSON* replyTo = JSONRead::object(draft, u"replyTo");
    // An empty "replyTo" object does not count as a reply.
    result.isReply = replyTo && !replyTo->objectPtr()->isEmpty();
    result.state = stringOr(entry.raw, u"draftSendState", QStringLiteral("editable"));
    result.isDismissed = flag(entry.raw, u"widgetDismissed");
    return result;
}

QString DraftCard::statusText() const
{
    // Dismissal wins over the send state: a dismissed card in state "sent" reads "Discarded".
    if (isDismissed)
        return L10n::string("Discarded");
    if (state == u"sending")
        return L10n::string("Sending…");
    if (state == u"sent")
        return L10n::string("Sent");
    // Unrecognised states end up here along with "editable".
    return L10n::string("Ready to send");
}

QStringList DraftCard::attachmentNames() const
{
    QStringList names;
    for (const QString& attachment : attachments) {
        const QStringList pieces = attachment.split(u'/', Qt::SkipEmptyParts);
        // Skipping empty parts turns "docs/a.pdf" into "a.pdf" and "docs/" into "docs"; "/" leaves
        // no pieces and is kept whole, so names match attachments one to one.
        names.append(pieces.isEmpty() ? attachment : pieces.last());
    }
    return names;
}

size_t qHash(const DraftCard& card, size_t seed)
{
    // Covers only some of the compared fields: equal cards hash alike, and cards differing only
    // in, say, recipients collide and are told apart by operator==.
    return qHashMulti(seed, int(card.kind), card.subject, card.body, card.state, card.isDismissed);
}

DraftCard::DraftCard() = default;
DraftCard::DraftCard(const DraftCard& other) = default;
DraftCard::DraftCard(DraftCard&& other) noexcept = default;
DraftCard& DraftCard::operator=(const DraftCard& other) = default;
DraftCard& DraftCard::operator=(DraftCard&& other) noexcept = default;
DraftCard::~DraftCard() = default;
bool DraftCard::operator==(const DraftCard& other) const = default;

} // namespace pelmar
