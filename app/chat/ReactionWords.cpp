#include "app/chat/private/ReactionWords.h"

#include "app/ui/Announcer.h"
#include "core/agents/EmojiCatalog.h"
#include "core/transcript/PlainText.h"

#include <QCoreApplication>

namespace pelmar {

namespace {

QString reactionTr(const char* text)
{
    return QCoreApplication::translate("ReactionWords", text);
}

QString withoutVariation(QString emoji)
{
    return emoji.remove(QChar(0xFE0F));
}

// Enough of the message to know it by: the words of its first line, without
// Markdown marks, cut at a word after about forty characters.
QString messageStart(const QString& text)
{
    constexpr qsizetype enough = 40;
    QString line = Chat::plainText(text.trimmed().section(u'\n', 0, 0));
    if (line.size() <= enough)
        return line;
    qsizetype cut = line.lastIndexOf(u' ', enough);
    if (cut <= 0)
        cut = enough;
    return line.left(cut) + QChar(0x2026);
}

} // namespace

QString ReactionWords::nameOf(const QString& emoji)
{
    const QString bare = withoutVariation(emoji);
    for (const Emoji& known : EmojiCatalog::all()) {
        if (known.character == emoji || withoutVariation(known.character) == bare)
            return known.name;
    }
    return {};
}

QString ReactionWords::words(const Bubble& bubble, const QString& emoji)
{
    const QString name = nameOf(emoji);
    const QString said = name.isEmpty() ? emoji : emoji + u' ' + name;
    const QString message = messageStart(bubble.text);
    const bool removes = bubble.myReactions.contains(emoji);
    if (message.isEmpty())
        return removes ? reactionTr("Removed your %1 reaction").arg(said) : reactionTr("Reacted %1").arg(said);
    const QString quoted = QChar(0x201C) + message + QChar(0x201D);
    return removes ? reactionTr("Removed your %1 reaction from %2").arg(said, quoted)
                   : reactionTr("Reacted %1 to %2").arg(said, quoted);
}

void ReactionWords::announce(QWidget* from, const Bubble& bubble, const QString& emoji)
{
    if (from)
        Announcer::say(from, words(bubble, emoji));
}

} // namespace pelmar
