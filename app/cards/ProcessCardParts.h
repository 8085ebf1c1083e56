#pragma once

#include "app/ui/Look.h"

#include <QAbstractButton>
#include <QUrl>
#include <QWidget>

#include <optional>

class QPainter;
class QVariantAnimation;

namespace pelmar {

class ComputerStore;
class WindowState;

// The colours the hand-off, purchase and products cards share, by scheme.
namespace ProcessColours {
// Titles and primary text: (245, 245, 247) / (29, 29, 31).
QColor ink(const Look& look);
// Secondary text: (152, 152, 157) / (110, 110, 115).
QColor grey(const Look& look);
// The cards' panel: (44, 44, 46) / (233, 233, 235).
QColor fill(const Look& look);
// Tiles, backdrops and neutral buttons: (58, 58, 60) / white.
QColor raised(const Look& look);
// White in the dark scheme, black in the light one, at an opacity.
QColor hairline(const Look& look, double darkOpacity = 0.08, double lightOpacity = 0.08);
} // namespace ProcessColours

// Opens the agent's cloud computer in the window: asks the service to keep
// it running, shows its main screen (no helper), and takes the keyboard
// focus from whatever held it in the active window.
void openAgentComputer(ComputerStore& computers, WindowState& window, const QString& agentId);

// Opens a service address in the browser only when it is https with a
// host; anything else opens nothing. True when it was handed on.
bool openSecureAddress(const std::optional<QUrl>& url);

// Text painted into a box: wrapped onto at most `maxLines` lines (0: no
// limit), the last one cut with "…" when text is left over. Gives the
// height used; with no painter it only measures.
qreal paintCardLines(QPainter* painter, const QRectF& box, const QString& text, const QFont& font,
                     const QColor& colour, int maxLines);

// A picture tile's gentle zoom under the pointer: its scale eases to the
// target over 0.3 s, or jumps there when motion is still. The owner is
// repainted at every step.
class HoverZoom final {
public:
    explicit HoverZoom(QWidget* owner) : m_owner(owner) {}
    qreal scale() const { return m_scale; }
    void setStill(bool still) { m_still = still; }
    void scaleTo(qreal target);

private:
    QWidget* m_owner;
    bool m_still = false;
    qreal m_scale = 1.0;
    QVariantAnimation* m_grow = nullptr;
};

// The panel the process cards stand in: filled, radius 20, never wider
// than `maxWidth` points; its children go into its own layout.
class ProcessPanel : public QWidget {
    Q_OBJECT

public:
    explicit ProcessPanel(QWidget* parent = nullptr);
    void setLook(const Look& look);
    const Look& look() const { return m_look; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    Look m_look;
};

// The capsule button of the process cards: a one-line title in 14 pt
// medium, 16 pt at either side, at least 88 × 32, on a filled capsule that
// is also its hit shape. Never stretched; `dimmed` draws it at that opacity
// (Allow held back while a card must be chosen).
class CapsuleButton : public QAbstractButton {
    Q_OBJECT

public:
    explicit CapsuleButton(QWidget* parent = nullptr);
    void set(const QString& title, const QColor& textColour, const QColor& fill, const Look& look);
    void setDimmed(double opacity);
    double dimmed() const { return m_opacity; }
    const QColor& fill() const { return m_fill; }
    const QColor& textColour() const { return m_text; }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent* event) override;
    bool hitButton(const QPoint& pos) const override;

private:
    QColor m_text;
    QColor m_fill;
    Look m_look;
    double m_opacity = 1.0;
};

// The 44 pt icon tile at the head of a process card: a symbol at 18 pt on
// the raised fill, radius 12.
class ProcessIconTile : public QWidget {
    Q_OBJECT

public:
    explicit ProcessIconTile(QWidget* parent = nullptr);
    void set(const QString& symbol, const Look& look);
    const QString& symbol() const { return m_symbol; }
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QString m_symbol;
    Look m_look;
};

} // namespace pelmar
