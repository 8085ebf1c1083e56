#pragma once

#include <QLabel>
#include <QWidget>

#include <functional>
#include <optional>

class QLineEdit;

namespace pelmar {

class AgentEditing;
class AgentRoster;
class NotificationsCard;
class PaneTextArea;
class Theme;

// The caption over a field: 13 points in the caption grey, 16 high, with 14
// points above it unless it is the first.
class PaneLabel final : public QLabel {
    Q_OBJECT

public:
    PaneLabel(Theme& theme, const QString& text, bool first, QWidget* parent = nullptr);
};

// A one-line field that looks like text over an underline until clicked.
// Leaving it (Return, a click elsewhere, the section going away) commits
// the trimmed text when it differs from the stored value, once until the
// store echoes it; Escape brings the stored value back. A required field
// refuses an empty value and reverts.
class PaneLineField final : public QWidget {
    Q_OBJECT

public:
    struct Setup {
        QString label;
        QString placeholder;
        QString stored;
        bool first = false;
        bool readOnly = false;
        bool required = false;
        std::function<void(const QString&)> commit;
    };

    PaneLineField(Theme& theme, Setup setup, QWidget* parent = nullptr);

    // The store's value changed.
    void setStored(const QString& stored);
    const QString& stored() const { return m_setup.stored; }
    QString draft() const;
    bool isReadOnly() const { return m_setup.readOnly; }
    // The editor, or none for a read-only field.
    QLineEdit* editor() const { return m_editor; }
    // The selectable text of a read-only field.
    QLabel* text() const { return m_text; }
    void commitDraft();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    void restyle();

    Theme& m_theme;
    Setup m_setup;
    QLineEdit* m_editor = nullptr;
    QLabel* m_text = nullptr;
    QWidget* m_row = nullptr;
    bool m_editing = false;
    std::optional<QString> m_sent;
};

// The description: a text area that grows with its text from 27 to 143
// points (then scrolls), with a placeholder while empty. Commits like the
// line field when it loses focus; Escape reverts first.
class PaneDescriptionField final : public QWidget {
    Q_OBJECT

public:
    PaneDescriptionField(Theme& theme, QString stored, bool readOnly, std::function<void(const QString&)> commit,
                         QWidget* parent = nullptr);

    static constexpr double minBox = 27;
    static constexpr double maxBox = 143;

    void setStored(const QString& stored);
    const QString& stored() const { return m_stored; }
    PaneTextArea* area() const { return m_area; }
    QLabel* placeholder() const { return m_placeholder; }
    // The box's height in points.
    double boxHeight() const { return m_box; }
    void commitDraft();

protected:
    void hideEvent(QHideEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void restyle();
    void setBox(double textHeight);

    Theme& m_theme;
    QString m_stored;
    bool m_readOnly;
    std::function<void(const QString&)> m_commit;
    PaneTextArea* m_area;
    QLabel* m_placeholder;
    PaneLabel* m_caption;
    bool m_focused = false;
    double m_box = minBox;
    std::optional<QString> m_sent;
};

// The profile section: the name (editable for everyone), an agent's title
// and the description (both read-only for the chief of staff, who shows
// their display forms), and under them an agent's notifications card.
class ProfileBody final : public QWidget {
    Q_OBJECT

public:
    ProfileBody(const AgentRoster& roster, AgentEditing& edits, Theme& theme, const QString& agentId,
                QWidget* parent = nullptr);

    PaneLineField* nameField() const { return m_name; }
    // None for a group.
    PaneLineField* titleField() const { return m_title; }
    PaneDescriptionField* descriptionField() const { return m_description; }
    NotificationsCard* notifications() const { return m_notifications; }

    // Sends one changed value with the others as the store holds them now.
    void save(std::optional<QString> name, std::optional<QString> description, std::optional<QString> title);

private:
    void follow();
    bool isChief() const;

    const AgentRoster& m_roster;
    AgentEditing& m_edits;
    Theme& m_theme;
    QString m_agentId;
    PaneLineField* m_name = nullptr;
    PaneLineField* m_title = nullptr;
    PaneDescriptionField* m_description = nullptr;
    NotificationsCard* m_notifications = nullptr;
};

} // namespace pelmar
