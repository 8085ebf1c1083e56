#pragma once

#include "app/cards/ProcessCardParts.h"
#include "app/kit/Card.h"
#include "core/computer/HandoffCardState.h"
#include "core/transcript/RequestCard.h"

#include <QAbstractButton>
#include <QImage>

#include <optional>

class QHBoxLayout;
class QVariantAnimation;

namespace pelmar {

class CapsuleButton;
class CardText;
class ProcessIconTile;
class ProcessPanel;
class StatusPill;

// The dot beside "Waiting for you": 7 pt, blue while waiting (grey
// otherwise), with a ring that breathes out and in every 0.9 s once it
// starts pulsing; it starts when it is first shown waiting or when waiting
// turns on, and never stops. With Reduce Motion the ring stays still.
class HandoffDot : public QWidget {
    Q_OBJECT

public:
    explicit HandoffDot(QWidget* parent = nullptr);
    void set(bool waiting, const QColor& blue, const QColor& grey, const Look& look, bool still);

    bool isWaiting() const { return m_waiting; }
    bool isPulsing() const { return m_pulse; }
    bool isAnimating() const;
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    void startPulse();

    bool m_waiting = false;
    bool m_pulse = false;
    bool m_still = false;
    QColor m_blue;
    QColor m_grey;
    Look m_look;
    QVariantAnimation* m_ring = nullptr;
};

// The screen snapshot of a waiting hand-off: the picture filling a 1.6 : 1
// box with radius 12, grown to 1.02 while hovered (0.3 s ease-out, still
// with Reduce Motion). Clicking it takes the computer over.
class HandoffSnapshot : public QAbstractButton {
    Q_OBJECT

public:
    explicit HandoffSnapshot(QWidget* parent = nullptr);
    void set(const QImage& image, const Look& look, bool still);
    const QImage& image() const { return m_image; }
    qreal scale() const { return m_zoom.scale(); }

    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;

private:
    QImage m_image;
    Look m_look;
    HoverZoom m_zoom{this};
};

// A step on the agent's cloud computer handed to the user. While it waits
// it says "Your turn on the computer" with a pulsing dot, the instruction,
// the screen's snapshot when the computer's status carries one, and Skip,
// "I’m done" and "Take over"; once resolved it shows "Computer" with the
// outcome's pill, the instruction in grey and "Open computer". The live
// status wins while it names this request; the entry's resolution decides
// otherwise. At most 520 pt wide.
class ComputerHandoffCard : public CardOf<RequestCard::Computer> {
    Q_OBJECT

public:
    struct State {
        // The snapshot decoded off the GUI thread, for the address it was
        // decoded from.
        size_t snapshotKey = 0;
        bool decoding = false;
        std::optional<QImage> snapshot;
    };

    ComputerHandoffCard(RowHost& host, QWidget* parent);
    ~ComputerHandoffCard() override;

    void bind(const QString& entryId, const QString& agentId, const RequestCard::Computer& card,
              const Look& look) override;
    int heightForWidth(int width) const override;

    // The picture of a "data:" address: the text after the first comma as
    // Base64 (characters outside its alphabet skipped, the media type not
    // read); none without a comma, for another beginning (compared exactly,
    // lower case), an empty or broken Base64 part, or bytes that are no
    // picture (or one of more than `maxImagePixels`).
    static std::optional<QImage> snapshotImage(const QString& address);
    // The pill's colour for an outcome: success for done and answered, info
    // for skipped, danger for canceled.
    static QColor outcomeColour(HandoffOutcome outcome, const Look& look);

    const HandoffCardState& shown() const { return m_shown; }
    void takeOver();
    void skip();
    void finish();

    ProcessPanel* panel() const { return m_panel; }
    CardText* title() const { return m_title; }
    Spoken spoken() const override;
    CardText* waitingLine() const { return m_waitingLine; }
    HandoffDot* dot() const { return m_dot; }
    StatusPill* pill() const { return m_pill; }
    CardText* instruction() const { return m_instruction; }
    HandoffSnapshot* snapshot() const { return m_snapshot; }
    QAbstractButton* skipButton() const { return m_skip; }
    CapsuleButton* doneButton() const { return m_done; }
    CapsuleButton* takeOverButton() const { return m_takeOver; }
    CapsuleButton* openButton() const { return m_open; }

protected:
    void refresh() override;

private:
    void apply();
    void decodeSnapshot(const QString& address);

    RequestCard::Computer m_card;
    HandoffCardState m_shown;
    std::shared_ptr<State> m_state;

    ProcessPanel* m_panel = nullptr;
    ProcessIconTile* m_icon = nullptr;
    QWidget* m_waitingHead = nullptr;
    CardText* m_title = nullptr;
    CardText* m_waitingLine = nullptr;
    HandoffDot* m_dot = nullptr;
    QWidget* m_resolvedHead = nullptr;
    CardText* m_resolvedTitle = nullptr;
    StatusPill* m_pill = nullptr;
    CardText* m_instruction = nullptr;
    HandoffSnapshot* m_snapshot = nullptr;
    QWidget* m_waitingRow = nullptr;
    QAbstractButton* m_skip = nullptr;
    CapsuleButton* m_done = nullptr;
    CapsuleButton* m_takeOver = nullptr;
    QWidget* m_resolvedRow = nullptr;
    CapsuleButton* m_open = nullptr;
};

} // namespace pelmar
