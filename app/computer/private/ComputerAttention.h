#pragma once

#include "app/ui/Controls.h"

#include <QColor>
#include <QWidget>

#include <functional>

class QLabel;

namespace pelmar {

class ComputerStore;
class Theme;

// One answer of the attention card: a 24 pt rounded button in its fill.
class AttentionButton final : public HandButton {
    Q_OBJECT

public:
    AttentionButton(Theme& theme, QString title, std::function<QColor()> fill, std::function<QColor()> ink,
                    std::function<void()> action, QWidget* parent = nullptr);
    QColor fill() const { return m_fill(); }
    QColor ink() const { return m_ink(); }
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    Theme& m_theme;
    std::function<QColor()> m_fill;
    std::function<QColor()> m_ink;
};

// The card over the preview while the agent asks the user to do a step on
// its computer: "Needs your attention", the instruction (or "<name> needs
// you"), and the two answers, which hand the computer back. Answers may
// repeat; the card leaves when a status without the request arrives.
class ComputerAttention final : public QWidget {
    Q_OBJECT

public:
    ComputerAttention(ComputerStore& computers, Theme& theme, QString agentId, QString name, QString instruction,
                      QWidget* parent = nullptr);

    // The instruction as received, or "<name> needs you" when it is blank.
    static QString bodyFor(const QString& name, const QString& instruction);
    QString body() const;
    AttentionButton* skipButton() const { return m_skip; }
    AttentionButton* continueButton() const { return m_continue; }

    int heightForWidth(int width) const override;
    bool hasHeightForWidth() const override { return true; }
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void answer(bool dismissed);
    void restyle();

    ComputerStore& m_computers;
    Theme& m_theme;
    QString m_agentId;
    QLabel* m_headline;
    QLabel* m_body;
    AttentionButton* m_skip;
    AttentionButton* m_continue;
};

} // namespace pelmar
