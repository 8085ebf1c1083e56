#pragma once

#include <QColor>
#include <QWidget>

class QTimer;

namespace pelmar {

// The small indeterminate progress wheel.
class Spinner : public QWidget {
    Q_OBJECT

public:
    explicit Spinner(QWidget* parent = nullptr);

    void setColour(const QColor& colour);
    QSize sizeHint() const override { return {16, 16}; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    QColor m_colour;
    int m_step = 0;
    QTimer* m_timer = nullptr;
};

} // namespace pelmar
