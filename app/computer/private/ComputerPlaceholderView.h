#pragma once

#include "app/ui/Controls.h"
#include "core/computer/ComputerPlaceholder.h"

#include <QWidget>

#include <functional>

class QLabel;
class QVariantAnimation;

namespace pelmar {

class ComputerBar;
class ComputerStreamLog;
class Theme;

// The capsule "Retry" of a placeholder on a pane's surface.
class PaneRetry final : public HandButton {
    Q_OBJECT

public:
    PaneRetry(Theme& theme, QWidget* parent = nullptr);
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    Theme& m_theme;
};

// The glassy capsule "Retry" over the black screen area; its fill doubles
// under the pointer (eased over 0.12 s).
class CoverRetry final : public HandButton {
    Q_OBJECT

public:
    CoverRetry(Theme& theme, QWidget* parent = nullptr);
    QSize sizeHint() const override;
    bool hovering() const { return m_hovering; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;

private:
    Theme& m_theme;
    bool m_hovering = false;
    double m_hover = 0;
    QVariantAnimation* m_fade;
};

// What stands where a computer's screen would: its sentence, a progress
// bar while something is under way, and on failure a retry with a line
// saying why (from the stream log's reason).
class ComputerPlaceholderView final : public QWidget {
    Q_OBJECT

public:
    enum class Tone { pane, cover };

    ComputerPlaceholderView(Theme& theme, ComputerStreamLog& log, Tone tone, std::function<void()> retry,
                            QWidget* parent = nullptr);

    void setCopy(const ComputerPlaceholder& copy);
    const ComputerPlaceholder& copy() const { return m_copy; }
    QString message() const;
    // The failure line, empty without a retry.
    QString failureLine() const;
    QAbstractButton* retryButton() const { return m_retry; }
    ComputerBar* bar() const { return m_bar; }

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void restyle();
    void fitLines();

    Theme& m_theme;
    ComputerStreamLog& m_log;
    Tone m_tone;
    std::function<void()> m_retryAction;
    ComputerPlaceholder m_copy;
    QLabel* m_message;
    ComputerBar* m_bar;
    HandButton* m_retry;
    QLabel* m_failure;
};

} // namespace pelmar
