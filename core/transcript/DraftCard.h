#pragma once

#include <QString>
#include <QStringList>

#include <optional>

namespace pelmar {

class JSON;
struct Entry;

// An e-mail or Slack message an agent drafted for the user to send.
struct DraftCard {
    enum class Kind { Email, Slack };

    Kind kind = Kind::Email;
    QString from;
    QStringList to;
    QStringList cc;
    QString subject;
    QString body;
    QString workspace;
    QString target;
    QString thread;
    QStringList attachments;
    bool isReply = false;
    // "editable", "sending" or "sent".
    QString state;
    bool isDismissed = false;

    static std::optional<Kind> kindFromRaw(QStringView raw);
    // `card` is the posted message ("type" and "draft"); the entry's payload
    // gives the send state and the dismissed flag.
    static std::optional<DraftCard> fromJSON(const JSON& card, const Entry& entry);

    QString statusText() const;
    QStringList attachmentNames() const;

    bool operator==(const DraftCard&) const;

    // Defined in DraftCard.cpp, not inline: each file that copies or
    // destroys one would otherwise compile all of it again (build size).
    DraftCard();
    DraftCard(const DraftCard& other);
    DraftCard(DraftCard&& other) noexcept;
    DraftCard& operator=(const DraftCard& other);
    DraftCard& operator=(DraftCard&& other) noexcept;
    ~DraftCard();
};

size_t qHash(const DraftCard& card, size_t seed = 0);

} // namespace pelmar
