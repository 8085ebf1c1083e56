#pragma once

#include "app/chat/ChatPaneParts.h"
#include "core/transcript/ChatFind.h"

#include <QPointer>
#include <QWidget>

class QMimeData;

#include <optional>

namespace pelmar {

class ChatControl;
class ChatHeader;
class ExchangeView;
class FindBar;
class TranscriptRows;
class TranscriptView;

// The whole conversation with one agent or group: the transcript, the
// header (or a thread's header), the low-disk banner, the composer, and
// over them the drop highlight, the find bar and the overlays of the chat.
// It owns the chat's `ChatControl`, and decides dropping files, Ctrl+F,
// revealing a message another part of the window asked for, handing
// staged files over from the new-chat pane, and giving the keyboard back
// to the composer. One pane per chat: another chat gets a new pane.
class ChatPane final : public QWidget {
    Q_OBJECT

public:
    // `underToLine`: the pane previews an existing chat under the new-chat
    // pane's "To:" line (no header, no banner, no keyboard).
    // `rows` draws the transcript's rows; it outlives the pane.
    ChatPane(ChatPaneParts parts, const TranscriptRows& rows, QString agentId, bool underToLine,
             QWidget* parent = nullptr);
    ~ChatPane() override;

    const QString& agentId() const { return m_agentId; }
    bool underToLine() const { return m_underToLine; }
    ChatControl& control() const { return *m_control; }
    TranscriptView* transcript() const { return m_transcript; }
    // The header shown now: the chat's, the thread's, or none.
    ChatHeader* chatHeader() const { return m_header; }
    QWidget* threadHeader() const { return m_threadHeader; }
    FindBar* findBar() const { return m_findBar; }
    // The agent exchange over the whole pane while a peer is set.
    ExchangeView* exchangeView() const { return m_exchange; }
    QWidget* banner() const { return m_banner; }
    bool dropping() const { return m_dropping; }
    // The find matches while the bar is open.
    const QList<ChatFind::Match>& matches() const { return m_matches; }

    // The composer's place at the bottom; the pane measures it into
    // `ChatControl.composerHeight`. A least stand-in until one is set.
    void setComposer(QWidget* composer);
    QWidget* composer() const { return m_composer; }
    // The banner's place; its height (when above 0) plus 8 becomes
    // `ChatControl.bannerHeight`.
    void setBanner(QWidget* banner);

    // Each new reveal request counts one up; a running reveal that finds a
    // newer count stops.
    quint64 revealRun() const { return m_revealRun; }
    // Gives the keyboard to the transcript on a revealed row, once the
    // requests of this turn are done.
    void landOn(const QString& rowId);

    // What a drop brings: its local files go to the composer, unless an
    // overlay covers the chat; whether any were taken.
    bool dropFiles(const QMimeData& data);

    // Ctrl+F as the window's key handling would deliver it; whether taken.
    bool findKey(int key, Qt::KeyboardModifiers modifiers);

protected:
    void resizeEvent(QResizeEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dragMoveEvent(QDragMoveEvent* event) override;
    void dragLeaveEvent(QDragLeaveEvent* event) override;
    void dropEvent(QDropEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void refreshHeader();
    void refreshFind();
    void refreshExchange();
    void arrange();
    void measureBanner();
    void measureComposer();
    void takeHandoff();
    void onThreadChanged();
    // What a reader hears of the message a find match lies in.
    QString foundWords(const ChatFind::Match& match) const;
    void startReveal();
    void setDropping(bool dropping);

    ChatPaneParts m_parts;
    QString m_agentId;
    bool m_underToLine;
    ChatControl* m_control = nullptr;
    TranscriptView* m_transcript = nullptr;
    ChatHeader* m_header = nullptr;
    QWidget* m_threadHeader = nullptr;
    std::optional<QString> m_shownThread;
    QWidget* m_banner = nullptr;
    QWidget* m_composer = nullptr;
    FindBar* m_findBar = nullptr;
    ExchangeView* m_exchange = nullptr;
    QWidget* m_dropOverlay = nullptr;
    bool m_dropping = false;
    QList<ChatFind::Match> m_matches;
    // The chat's searched texts, brought up to date when its entries or
    // outbox changed since the last search.
    ChatFind::SearchedTexts m_searched;
    bool m_searchedStale = true;
    quint64 m_revealRun = 0;
    bool m_landing = false;
};

} // namespace pelmar
