#pragma once

#include <QPixmap>
#include <QWidget>

class QVariantAnimation;

namespace pelmar {

// A window's picture as it was, laid over the whole window (its menu bar
// too) and faded out while the window repaints underneath in a new look.
// It keeps above everything the window raises or adds meanwhile, so no part
// of the window runs ahead of the rest, and it always goes: when its fade
// ends, when the fade is stopped, and at the latest a moment after the
// fade should have ended.
class CrossFadeCover final : public QWidget {
    Q_OBJECT

public:
    static constexpr int duration = 300;

    // Covers `window` with its own picture and starts the fade.
    static void fade(QWidget* window);

    qreal opacity() const { return m_opacity; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    CrossFadeCover(QWidget* window, QPixmap picture);
    void keepOnTop();

    QPixmap m_picture;
    qreal m_opacity = 1;
    QVariantAnimation* m_fade = nullptr;
};

} // namespace pelmar
