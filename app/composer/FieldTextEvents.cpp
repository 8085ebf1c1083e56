#include "app/composer/private/FieldTextEvents.h"

#include "app/composer/private/FieldAccessible.h"
#include "app/composer/FieldTextView.h"
#include "app/ui/AccessibleUpdates.h"

#include <QAccessible>
#include <QObject>

#include <algorithm>
#include <memory>
#include <utility>

namespace pelmar {

namespace {

// The field's spoken text as of its last event, kept with the field: an
// edit's removed words are read from it (the document no longer holds
// them).
class SeenText final : public QObject {
public:
    explicit SeenText(QObject* field) : QObject(field) { setObjectName(QLatin1String(name)); }
    FieldAccessible::Spoken spoken;

    static SeenText* of(FieldTextView& field, bool make)
    {
        for (QObject* child : field.children())
            if (child->objectName() == QLatin1String(name))
                if (auto* seen = dynamic_cast<SeenText*>(child))
                    return seen;
        return make ? new SeenText(&field) : nullptr;
    }

private:
    static constexpr const char* name = "pelmarSpokenSeen";
};

int spokenAt(const FieldAccessible::Spoken& spoken, int position)
{
    if (spoken.starts.isEmpty())
        return 0;
    return spoken.starts[std::clamp<qsizetype>(position, 0, spoken.starts.size() - 1)];
}

QString spokenBetween(const FieldAccessible::Spoken& spoken, int from, int to)
{
    const int start = spokenAt(spoken, from);
    return spoken.text.mid(start, std::max(0, spokenAt(spoken, to) - start));
}

// The event told in the spoken text; none when it needs no change.
std::unique_ptr<QAccessibleEvent> spokenEvent(QAccessibleEvent* event, FieldTextView& field)
{
    const bool knewBefore = SeenText::of(field, false) != nullptr;
    SeenText& seen = *SeenText::of(field, true);
    const FieldAccessible::Spoken before = std::exchange(seen.spoken, FieldAccessible::spoken(field));
    const FieldAccessible::Spoken& now = seen.spoken;
    switch (event->type()) {
    case QAccessible::TextCaretMoved: {
        const auto* moved = static_cast<QAccessibleTextCursorEvent*>(event);
        return std::make_unique<QAccessibleTextCursorEvent>(&field, spokenAt(now, moved->cursorPosition()));
    }
    case QAccessible::TextSelectionChanged: {
        const auto* chosen = static_cast<QAccessibleTextSelectionEvent*>(event);
        auto out = std::make_unique<QAccessibleTextSelectionEvent>(&field, spokenAt(now, chosen->selectionStart()),
                                                                   spokenAt(now, chosen->selectionEnd()));
        out->setCursorPosition(spokenAt(now, chosen->cursorPosition()));
        return out;
    }
    case QAccessible::TextInserted: {
        const auto* inserted = static_cast<QAccessibleTextInsertEvent*>(event);
        const int from = inserted->changePosition();
        const int added = int(inserted->textInserted().size());
        auto out = std::make_unique<QAccessibleTextInsertEvent>(&field, spokenAt(now, from),
                                                                spokenBetween(now, from, from + added));
        out->setCursorPosition(spokenAt(now, inserted->cursorPosition()));
        return out;
    }
    case QAccessible::TextRemoved: {
        const auto* removed = static_cast<QAccessibleTextRemoveEvent*>(event);
        const int from = removed->changePosition();
        const int gone = int(removed->textRemoved().size());
        const QString words = knewBefore ? spokenBetween(before, from, from + gone) : removed->textRemoved();
        auto out = std::make_unique<QAccessibleTextRemoveEvent>(&field, spokenAt(now, from), words);
        out->setCursorPosition(spokenAt(now, removed->cursorPosition()));
        return out;
    }
    case QAccessible::TextUpdated: {
        const auto* updated = static_cast<QAccessibleTextUpdateEvent*>(event);
        const int from = updated->changePosition();
        const int gone = int(updated->textRemoved().size());
        const int added = int(updated->textInserted().size());
        const QString removedWords = knewBefore ? spokenBetween(before, from, from + gone) : updated->textRemoved();
        auto out = std::make_unique<QAccessibleTextUpdateEvent>(&field, spokenAt(now, from), removedWords,
                                                                spokenBetween(now, from, from + added));
        out->setCursorPosition(spokenAt(now, updated->cursorPosition()));
        return out;
    }
    default:
        return nullptr;
    }
}

} // namespace

std::unique_ptr<QAccessibleEvent> FieldTextEvents::told(QAccessibleEvent* event)
{
    auto* field = qobject_cast<FieldTextView*>(event->object());
    if (!field)
        return nullptr;
    switch (event->type()) {
    case QAccessible::TextCaretMoved:
    case QAccessible::TextSelectionChanged:
    case QAccessible::TextInserted:
    case QAccessible::TextRemoved:
    case QAccessible::TextUpdated:
        return spokenEvent(event, *field);
    default:
        return nullptr;
    }
}

void FieldTextEvents::install()
{
    AccessibleUpdates::addTeller(&FieldTextEvents::told);
}

} // namespace pelmar
