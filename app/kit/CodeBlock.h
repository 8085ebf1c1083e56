#pragma once

#include "app/render/MessageTextView.h"
#include "app/render/TranscriptSelection.h"
#include "app/ui/Look.h"

#include <QWidget>

#include <memory>
#include <optional>

namespace pelmar {

class MessageBlocks;

// A code block as a message draws it, for a card: the message renderer's
// block (monospaced lines on a rounded panel that scrolls sideways, the
// copy button while the pointer is over it), as a widget of its own. A
// drag chooses text, which Ctrl+C copies; with none chosen, Ctrl+C copies
// the whole code.
class CodeBlock final : public QWidget {
    Q_OBJECT

public:
    explicit CodeBlock(QWidget* parent = nullptr);
    ~CodeBlock() override;

    void set(const QString& text, const Look& look);
    const QString& text() const { return m_text; }
    // The chosen text, none while nothing is chosen.
    std::optional<QString> chosenText() const;
    // The copy button's place while it shows (the pointer is over the
    // block), else none.
    std::optional<QRectF> copyButton() const;

    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    void point(std::optional<QPointF> at);

    QString m_text;
    Look m_look;
    std::unique_ptr<MessageBlocks> m_blocks;
    std::optional<QPointF> m_anchor;
    std::optional<WordSpan> m_span;
    mutable ChosenWords m_chosen;
    std::optional<QPointF> m_pointer;
};

} // namespace pelmar
