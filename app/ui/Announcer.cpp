#include "app/ui/Announcer.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QLabel>
#include <QPointer>
#include <QTimer>
#include <QVBoxLayout>
#include <QWidget>

namespace pelmar {

namespace {

const char* const spotName = "pelmarAnnouncer";
const char* const lastProperty = "pelmarLastAnnounced";

// How long the notice stays up after its last words. A screen reader
// that is behind (a busy machine, a long echo of typed keys) takes the
// notice's show and hide from its queue together and drops both, so the
// words would be lost: the notice stays up long after any reader has
// caught up. The next words show it afresh whenever they come.
constexpr int showMs = 30000;

// The window's notice: a notification holding its words as a label, as a
// desktop notice does (readers speak a notification's labels as it shows).
class AnnounceSpot final : public QWidget {
public:
    explicit AnnounceSpot(QWidget* window) : QWidget(window)
    {
        setObjectName(QLatin1String(spotName));
        setAttribute(Qt::WA_TransparentForMouseEvents);
        setFocusPolicy(Qt::NoFocus);
        setGeometry(0, 0, 1, 1);
        m_words = new QLabel(this);
        m_words->setGeometry(0, 0, 1, 1);
        m_words->setAttribute(Qt::WA_TransparentForMouseEvents);
        // Nothing of it shows: the words are for the reader.
        m_words->setStyleSheet(QStringLiteral("color: transparent; background: transparent;"));
        m_words->setTextFormat(Qt::PlainText);
        hide();
        m_hide.setSingleShot(true);
        m_hide.setInterval(showMs);
        connect(&m_hide, &QTimer::timeout, this, &QWidget::hide);
    }

    const QString& words() const { return m_said; }

    void queue(const QString& words)
    {
        if (words.isEmpty() || m_pending.contains(words))
            return;
        m_pending.append(words);
        if (m_pending.size() == 1)
            QTimer::singleShot(0, this, [this] { flush(); });
    }

private:
    void flush()
    {
        if (m_pending.isEmpty())
            return;
        m_said = m_pending.join(QStringLiteral(". "));
        m_pending.clear();
        parentWidget()->setProperty(lastProperty, m_said);
        if (!QAccessible::isActive())
            return;
        // Shown afresh each time: the reader speaks a notice as it shows.
        hide();
        m_words->setText(m_said);
        QAccessibleEvent named(this, QAccessible::NameChanged);
        QAccessible::updateAccessibility(&named);
        raise();
        show();
        m_hide.start();
    }

    QLabel* m_words = nullptr;
    QStringList m_pending;
    QString m_said;
    QTimer m_hide;
};

class AnnounceAccessible final : public QAccessibleWidget {
public:
    explicit AnnounceAccessible(AnnounceSpot* spot) : QAccessibleWidget(spot, QAccessible::Notification) {}

    QString text(QAccessible::Text kind) const override
    {
        if (kind == QAccessible::Name)
            return static_cast<const AnnounceSpot*>(widget())->words();
        return QAccessibleWidget::text(kind);
    }
};

QAccessibleInterface* announceFactory(const QString&, QObject* object)
{
    if (object && object->isWidgetType() && object->objectName() == QLatin1String(spotName))
        if (auto* spot = dynamic_cast<AnnounceSpot*>(static_cast<QWidget*>(object)))
            return new AnnounceAccessible(spot);
    return nullptr;
}

AnnounceSpot* spotOf(QWidget* from, bool make)
{
    QWidget* window = from ? from->window() : nullptr;
    if (!window)
        return nullptr;
    for (QObject* child : window->children()) {
        if (child->objectName() == QLatin1String(spotName))
            if (auto* spot = dynamic_cast<AnnounceSpot*>(child))
                return spot;
    }
    if (!make)
        return nullptr;
    static const bool installed = [] {
        QAccessible::installFactory(announceFactory);
        return true;
    }();
    Q_UNUSED(installed);
    return new AnnounceSpot(window);
}

} // namespace

void Announcer::say(QWidget* from, const QString& words)
{
    if (words.trimmed().isEmpty())
        return;
    if (AnnounceSpot* spot = spotOf(from, true))
        spot->queue(words.trimmed());
}

QString Announcer::lastSaid(QWidget* from)
{
    QWidget* window = from ? from->window() : nullptr;
    return window ? window->property(lastProperty).toString() : QString();
}

} // namespace pelmar
