#pragma once

#include <QColor>
#include <QFont>
#include <QWidget>

namespace pelmar {

// One line of plain text, cut with an ellipsis at the widget's width,
// never wrapped: names and titles in the pane.
class PaneLine final : public QWidget {
    Q_OBJECT

public:
    explicit PaneLine(QWidget* parent = nullptr);

    void setText(const QString& text);
    const QString& text() const { return m_text; }
    // The text as drawn at the current width.
    QString shownText() const;
    void setStyle(const QFont& font, const QColor& colour, Qt::Alignment alignment, int height);
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QString m_text;
    QColor m_colour;
    Qt::Alignment m_alignment = Qt::AlignLeft;
    int m_height = 20;
};

} // namespace pelmar
