#pragma once

#include "app/composer/ComposerDocument.h"
#include "app/composer/ComposerParts.h"
#include "app/composer/ComposerPicks.h"
#include "app/composer/MessageField.h"
#include "app/composer/PickList.h"
#include "app/state/WindowState.h"
#include "app/ui/PaintCache.h"

#include <QAbstractButton>
#include <QHash>
#include <QPointer>
#include <QSet>
#include <QWidget>

#include <functional>
#include <optional>
#include <tuple>

namespace pelmar {

class AppStore;
class AttachButton;
class AttachmentStrip;
class ChatControl;
class Dictation;
class LocalAskDock;
class MicButton;
class PlanNoticeCard;
class RecordingChip;
class SendButton;
class Spinner;

// The box at the bottom of a chat where the person writes: one-line
// notices, the strip of staged files, the reply pill, and the input row
// (attach button, message field, send or microphone control). A pick list
// floats over the row while a trigger is typed; above the composer a dock
// holds the plan notice and the chat's pending local-tool request. The
// content is at most 960 points wide, centred, with at least 16 on each
// side; a gradient fades the transcript out behind it.
//
// It keeps the chat's draft (the text in the store, chips in memory), takes
// queued messages back for editing, and sends: to the store, or to
// `onSubmit` in the new-chat pane.
class Composer final : public QWidget {
    Q_OBJECT

public:
    static inline const QString newChatKey = QStringLiteral("__new-chat__");
    static constexpr qreal maxContentWidth = 960;

    struct NoticeLine {
        QString text;
        bool isError = false;
        QString id() const { return (isError ? QStringLiteral("error:") : QStringLiteral("files:")) + text; }
        bool operator==(const NoticeLine&) const = default;
    };
    struct PlanNotice {
        QString title;
        QString body;
        std::optional<QString> action;
        // Only a near-limit warning has a key, and so a close control.
        std::optional<QString> key;
        bool operator==(const PlanNotice&) const = default;
    };

    Composer(ComposerParts parts, ChatControl& control, QString agentId, QWidget* parent = nullptr);
    ~Composer() override;

    // The new-chat pane's hand-off: when set, a message goes here instead of
    // the store; an answer of true resets the composer.
    std::function<bool(const QString& text, const QList<StagedFile>& files)> onSubmit;
    // The chat's display name, used in the placeholder ("Message Ada").
    void setName(const QString& name);
    // Whether the field takes the keyboard when first shown.
    void setTakesKeys(bool takes);

    const QString& agentId() const { return m_agentId; }
    const std::optional<QString>& threadRoot() const { return m_threadRoot; }
    const QString& text() const { return m_text; }
    const QList<ComposerChip>& chips() const { return m_chips; }
    MessageField* field() const { return m_field; }
    AttachmentStrip* strip() const { return m_strip; }
    AttachButton* attachButton() const { return m_attach; }
    SendButton* sendButton() const { return m_send; }
    MicButton* micButton() const { return m_mic; }
    RecordingChip* recordingChip() const { return m_recording; }
    PickList* pickList() const { return m_pickList; }
    PlanNoticeCard* planCard() const { return m_planCard; }
    LocalAskDock* askDock() const { return m_askDock; }
    QWidget* replyPill() const { return m_replyPill; }
    ComposerPicks& picks() const { return *m_picks; }
    Dictation& dictation() const { return *m_dictation; }
    const FieldHandle& handle() const { return m_handle; }

    QList<NoticeLine> noticeLines() const;
    QString placeholder() const;
    std::optional<PlanNotice> planNotice() const;
    bool hasDock() const;
    // Side padding in points: max((room − 960) / 2, 16).
    qreal sidePadding() const;
    // Where an open pick list's bottom-left corner hangs, in points from the
    // input row's top-left: its left edge follows the trigger (`anchor`, in
    // the field's points) but stays within the content (`contentWidth`),
    // reaching at most 16 into the padding; its bottom sits 4 above the
    // trigger's line.
    static QPointF pickListOrigin(const QRectF& anchor, qreal contentWidth, PickRequest::Kind kind);
    // The stack's height in points (notices, strip, pill, input row).
    qreal stackHeight() const;
    // What the chat's transcript keeps clear: the stack, and the dock with
    // its 8-point gap when there is one.
    qreal reportedHeight() const;
    // Whether there is something to send.
    bool canSend() const;

    // Sends (or hands on) the message; see the class comment.
    void submit();
    // Empties the text, chips, staged files and the draft after a send.
    void resetAfterSend(const QString& sent);
    // The Escape chain: dictation, reply, new-chat pane, side pane.
    bool handleEscape();
    void restoreDraft();
    void takeCanceledDraft();

    QSize sizeHint() const override;

Q_SIGNALS:
    void reportedHeightChanged();

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;

private:
    void onEdited(const QString& text, const QList<ComposerChip>& chips);
    void keepDraft();
    // Announces each message sent from here once the service has it, or
    // once it failed.
    void followSends();
    void setChips(const QList<ComposerChip>& chips);
    void refresh();
    void refreshTrailing();
    void showPlaceholder();
    // What a screen reader calls the field for the placeholder it shows:
    // the placeholder, except that a thread's field says it answers in the
    // thread (its placeholder is the chat's).
    QString spokenName(const QString& placeholder) const;
    void refreshReply();
    void refreshDock();
    void refreshPickList();
    void relayout();
    void startTasks();
    PickTarget pickTarget();
    void applyLook();
    qreal capsuleHeight() const;

    ComposerParts m_parts;
    ChatControl& m_control;
    QString m_agentId;
    // The messages sent from here still on their way, by client nonce.
    QSet<QString> m_onTheirWay;
    QString m_name;
    std::optional<QString> m_threadRoot;
    bool m_takesKeys = true;
    QString m_text;
    QList<ComposerChip> m_chips;
    qreal m_fieldHeight = MessageField::lineHeight;
    bool m_restored = false;
    bool m_running = false;
    qreal m_lastReported = -1;

    std::unique_ptr<ComposerPicks> m_picks;
    std::unique_ptr<Dictation> m_dictation;
    FieldHandle m_handle;

    MessageField* m_field = nullptr;
    QWidget* m_capsule = nullptr;
    AttachmentStrip* m_strip = nullptr;
    QWidget* m_replyPill = nullptr;
    AttachButton* m_attach = nullptr;
    SendButton* m_send = nullptr;
    MicButton* m_mic = nullptr;
    RecordingChip* m_recording = nullptr;
    Spinner* m_spinner = nullptr;
    QPointer<PickList> m_pickList;
    QWidget* m_dock = nullptr;
    PlanNoticeCard* m_planCard = nullptr;
    LocalAskDock* m_askDock = nullptr;
    PaintCache<std::tuple<LookKey, qreal, QRectF>> m_glass;
};

// The plan notice above the composer: a title, a body, an action button
// that opens the Usage settings, and for a near-limit warning a close
// control.
class PlanNoticeCard final : public QWidget {
    Q_OBJECT

public:
    explicit PlanNoticeCard(QWidget* parent = nullptr);
    void setNotice(const Composer::PlanNotice& notice, const Look& look);
    const Composer::PlanNotice& notice() const { return m_notice; }
    QAbstractButton* actionButton() const { return m_actionButton; }
    QAbstractButton* closeButton() const { return m_closeButton; }
    int heightForWidth(int width) const override;
    bool hasHeightForWidth() const override { return true; }

Q_SIGNALS:
    void actionClicked();
    void closeClicked();

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void place();

    Composer::PlanNotice m_notice;
    Look m_look;
    QAbstractButton* m_actionButton = nullptr;
    QAbstractButton* m_closeButton = nullptr;
};

} // namespace pelmar
