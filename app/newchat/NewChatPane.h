#pragma once

#include "app/newchat/NewChatPaneParts.h"
#include "core/search/NewChat.h"

#include <QPointer>
#include <QWidget>

#include <optional>

namespace pelmar {

class AgentRoster;
class TranscriptRows;
class CardMotion;
class Composer;
class HandButton;
class RecipientMenu;
class Theme;
class ToField;

// A chosen recipient on the To line: its mark (or a plus disc), its name
// (at most 200 wide) and a remove button, on a soft-tinted capsule 24 high.
class Chip final : public QWidget {
    Q_OBJECT

public:
    Chip(const AgentRoster& roster, Theme& theme, NewChat::Recipient recipient, QWidget* parent = nullptr);

    const NewChat::Recipient& recipient() const { return m_recipient; }
    HandButton* removeButton() const { return m_remove; }
    QSize sizeHint() const override;

Q_SIGNALS:
    void removeClicked();

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    const AgentRoster& m_roster;
    Theme& m_theme;
    NewChat::Recipient m_recipient;
    HandButton* m_remove = nullptr;
};

// The To bar, 43 high: "To:", the chips, the recipient field, and while a
// recipient is chosen the close button; a hairline under it.
class ToLine final : public QWidget {
    Q_OBJECT

public:
    static constexpr qreal barHeight = 43;

    explicit ToLine(NewChatModels models, QWidget* parent = nullptr);

    ToField* field() const { return m_field; }
    HandButton* closeButton() const { return m_close; }
    QList<Chip*> chips() const { return m_chips; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    // Tells a reader of the recipients that came or went since last told.
    void tellRecipients();
    void refreshChips();
    void refreshField();
    void arrange();

    NewChatModels m_models;
    ToField* m_field = nullptr;
    HandButton* m_close = nullptr;
    QList<Chip*> m_chips;
    QStringList m_toldRecipients;
};

// The new-chat pane in place of the chat: the page, the draft area (the
// chosen agent's own chat, or the draft composer at the bottom), the To
// bar, and the recipient menu floating under it while it is open and no
// recipient is chosen.
class NewChatPane final : public QWidget {
    Q_OBJECT

public:
    // The menu's width and highest height for a pane of w × h points.
    static qreal menuWidth(qreal paneWidth);
    static qreal menuMaxHeight(qreal paneHeight);
    // The draft composer's recipient name: the names joined, or "Agent".
    static QString composerName(const QList<NewChat::Recipient>& recipients);

    // `rows` draws the draft chat's transcript; it outlives the pane.
    NewChatPane(NewChatPaneParts parts, const TranscriptRows& rows, QWidget* parent = nullptr);
    ~NewChatPane() override;

    ToLine* toLine() const { return m_toLine; }
    RecipientMenu* menu() const { return m_menu; }
    // The menu's entrance and exit.
    CardMotion* menuMotion() const { return m_menuMotion; }
    // The draft composer, when no chosen agent's chat shows.
    Composer* draftComposer() const;
    // The chosen agent's chat under the To line, when it shows.
    QWidget* chat() const;

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void refreshDraftArea();
    void refreshMenu();
    void arrange();

    NewChatPaneParts m_parts;
    const TranscriptRows& m_rows;
    ToLine* m_toLine = nullptr;
    RecipientMenu* m_menu = nullptr;
    CardMotion* m_menuMotion = nullptr;
    QPointer<QWidget> m_draftArea;
    std::optional<QString> m_draftAgent;
    bool m_draftMade = false;
};

} // namespace pelmar
