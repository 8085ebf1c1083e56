#include "app/chat/private/ExchangeList.h"

#include "app/chat/private/ExchangeView.h"
#include "app/chat/private/HoverBar.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QCoreApplication>
#include <QHash>
#include <QPointer>
#include <QWindow>

// The exchange list as assistive technology reads it.

namespace pelmar {

namespace {

class ExchangeListAccessible;

// One message on screen: its sender and words as name, "Agent message" as
// description.
class ExchangeMessageAccessible final : public QAccessibleInterface {
public:
    ExchangeMessageAccessible(ExchangeList* list, QString id) : m_list(list), m_id(std::move(id)) {}

    bool isValid() const override { return m_list && m_list->spoken(m_id).has_value(); }
    QObject* object() const override { return nullptr; }
    QWindow* window() const override { return m_list ? m_list->window()->windowHandle() : nullptr; }
    QAccessibleInterface* parent() const override
    {
        return m_list ? QAccessible::queryAccessibleInterface(m_list.data()) : nullptr;
    }
    QAccessibleInterface* child(int) const override { return nullptr; }
    int childCount() const override { return 0; }
    int indexOfChild(const QAccessibleInterface*) const override { return -1; }
    QAccessibleInterface* childAt(int, int) const override { return nullptr; }
    QString text(QAccessible::Text kind) const override
    {
        if (!m_list)
            return {};
        if (kind == QAccessible::Name)
            return m_list->spoken(m_id).value_or(QString());
        if (kind == QAccessible::Description)
            return ExchangeView::tr("Agent message");
        return {};
    }
    void setText(QAccessible::Text, const QString&) override {}
    QRect rect() const override
    {
        const std::optional<QRect> box = m_list ? m_list->bubbleRect(m_id) : std::nullopt;
        if (!box)
            return {};
        return QRect(m_list->viewport()->mapToGlobal(box->topLeft()), box->size());
    }
    QAccessible::Role role() const override { return QAccessible::ListItem; }
    QAccessible::State state() const override
    {
        QAccessible::State state;
        state.readOnly = true;
        if (!m_list || !m_list->isVisible())
            state.invisible = true;
        return state;
    }

private:
    QPointer<ExchangeList> m_list;
    QString m_id;
};

// The list: the messages on screen, then the actions button over them.
// Elements are made as they are asked for and go when their message leaves
// the screen.
class ExchangeListAccessible final : public QAccessibleWidget {
public:
    explicit ExchangeListAccessible(ExchangeList* list) : QAccessibleWidget(list, QAccessible::List) {}
    ~ExchangeListAccessible() override
    {
        if (!QCoreApplication::instance())
            return;
        for (const QAccessible::Id id : std::as_const(m_ids))
            QAccessible::deleteAccessibleInterface(id);
    }

    int childCount() const override { return int(listed().size()); }
    QAccessibleInterface* child(int index) const override { return listed().value(index); }
    int indexOfChild(const QAccessibleInterface* child) const override
    {
        return child ? int(listed().indexOf(const_cast<QAccessibleInterface*>(child))) : -1;
    }
    QAccessibleInterface* childAt(int x, int y) const override
    {
        const QList<QAccessibleInterface*> all = listed();
        for (auto it = all.crbegin(); it != all.crend(); ++it)
            if ((*it)->rect().contains(x, y))
                return *it;
        return nullptr;
    }

private:
    ExchangeList* list() const { return static_cast<ExchangeList*>(widget()); }
    QList<QAccessibleInterface*> listed() const
    {
        QList<QAccessibleInterface*> all;
        const QStringList shown = list()->messagesInView();
        for (auto it = m_ids.begin(); it != m_ids.end();) {
            if (shown.contains(it.key())) {
                ++it;
                continue;
            }
            QAccessible::deleteAccessibleInterface(it.value());
            it = m_ids.erase(it);
        }
        for (const QString& id : shown) {
            auto found = m_ids.constFind(id);
            if (found == m_ids.constEnd())
                found = m_ids.insert(id, QAccessible::registerAccessibleInterface(
                                             new ExchangeMessageAccessible(list(), id)));
            all.append(QAccessible::accessibleInterface(*found));
        }
        if (BarButton* button = list()->button())
            if (QAccessibleInterface* own = QAccessible::queryAccessibleInterface(button))
                all.append(own);
        return all;
    }

    mutable QHash<QString, QAccessible::Id> m_ids;
};

} // namespace

QAccessibleInterface* exchangeListAccessibleFactory(const QString&, QObject* object)
{
    if (auto* list = dynamic_cast<ExchangeList*>(object))
        return new ExchangeListAccessible(list);
    return nullptr;
}

} // namespace pelmar
