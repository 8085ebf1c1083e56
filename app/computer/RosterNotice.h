#pragma once

#include <QWidget>

class QPushButton;

namespace pelmar {

class AppContext;

// The notices about the agents' computer that stand in the sidebar while
// the roster cannot be read. These are their least forms: the wording and a
// way to retry; the computer view's own issue completes them.

// A line over the known agents: "Reconnecting to your computer…" and
// "Retry" ("Retrying…" while the store retries).
class RosterLine final : public QWidget {
    Q_OBJECT

public:
    explicit RosterLine(AppContext& context, QWidget* parent = nullptr);
    QSize sizeHint() const override;
    QPushButton* retryButton() const { return m_retry; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void follow();
    AppContext& m_context;
    QPushButton* m_retry;
};

// The card in place of the agent list when no agent is known: the
// "display" symbol, "Your computer isn’t set up" while access is blocked,
// else "Can’t reach your computer", and "Retry".
class RosterCard final : public QWidget {
    Q_OBJECT

public:
    explicit RosterCard(AppContext& context, QWidget* parent = nullptr);
    QSize sizeHint() const override;
    QString title() const;
    QPushButton* retryButton() const { return m_retry; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void follow();
    AppContext& m_context;
    QPushButton* m_retry;
};

// The foot's offer of a new version of the agents' computer; hidden until
// the computer view's issue gives it its states.
class ComputerUpdatePill final : public QWidget {
    Q_OBJECT

public:
    explicit ComputerUpdatePill(AppContext& context, QWidget* parent = nullptr);
    QSize sizeHint() const override;
};

// The rail's tooltips for the notice symbol.
QString rosterNoticeTitle(bool accessBlocked);

} // namespace pelmar
