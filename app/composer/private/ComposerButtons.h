#pragma once

#include "app/ui/Look.h"
#include "app/ui/PaintCache.h"

#include <QAbstractButton>
#include <QPointer>

#include <tuple>

namespace pelmar {

class Dictation;

// The composer's round buttons: one symbol in a fixed square with a round
// hit shape, the pointing hand over it, dimmed to 40 % and inert while
// disabled.
class ComposerRoundButton : public QAbstractButton {
    Q_OBJECT

public:
    enum class Ground { None, Glass, Accent };

    ComposerRoundButton(QString symbol, qreal symbolPoints, qreal side, qreal disc, Ground ground,
                        const QString& help, const Look& look, QWidget* parent = nullptr);
    void setLook(const Look& look);
    // Where letters typed while the button has the keyboard go: that widget
    // takes the keyboard and the key, so typing after a stray Shift+Tab
    // isn't lost. Space and Return still press the button.
    void setTypingTarget(QWidget* target) { m_typingTarget = target; }
    const QString& symbol() const { return m_symbol; }
    // The square the symbol is drawn in, in the widget's pixels.
    QRectF symbolRect() const;
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    bool hitButton(const QPoint& pos) const override;
    void keyPressEvent(QKeyEvent* event) override;
    virtual QColor symbolColour() const;

    Look m_look;

private:
    QPointer<QWidget> m_typingTarget;
    QString m_symbol;
    qreal m_symbolPoints;
    qreal m_side;
    qreal m_disc;
    Ground m_ground;
    PaintCache<std::tuple<LookKey, bool, QString, QRgb>> m_picture;
};

// "Attach file": a plus on a glass disc, 40 points; disabled while six files
// are staged (`full`).
class AttachButton final : public ComposerRoundButton {
    Q_OBJECT

public:
    explicit AttachButton(const Look& look, QWidget* parent = nullptr);
    void setFull(bool full);
    bool full() const { return !isEnabled(); }

protected:
    QColor symbolColour() const override;
};

// "Send message": a white arrow on the accent disc, 30 points in 36;
// disabled while sending is paused.
class SendButton final : public ComposerRoundButton {
    Q_OBJECT

public:
    explicit SendButton(const Look& look, QWidget* parent = nullptr);
    void setPaused(bool paused) { setEnabled(!paused); }

protected:
    QColor symbolColour() const override;
};

// "Start voice input": a microphone, 36 points, no ground.
class MicButton final : public ComposerRoundButton {
    Q_OBJECT

public:
    explicit MicButton(const Look& look, QWidget* parent = nullptr);

protected:
    QColor symbolColour() const override;
};

// The pill shown while dictation asks and records: a stop mark, the time and
// a five-bar level meter; pressing it stops the dictation.
class RecordingChip final : public QAbstractButton {
    Q_OBJECT

public:
    RecordingChip(Dictation& dictation, const Look& look, QWidget* parent = nullptr);
    void setLook(const Look& look);
    QSize sizeHint() const override;
    // The meter bars' heights in points, oldest first.
    QList<double> barHeights() const;
    QString timeText() const;

protected:
    void paintEvent(QPaintEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;

private:
    Dictation& m_dictation;
    Look m_look;
    bool m_hovered = false;
};

} // namespace pelmar
