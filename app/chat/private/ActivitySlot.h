#pragma once

#include "app/chat/TranscriptParts.h"
#include "core/agents/ActivityHold.h"
#include "core/agents/Agent.h"

#include <QWidget>

#include <optional>

class QLabel;
class QVariantAnimation;

namespace pelmar {

class AppStore;
class Clock;
class ShimmerText;
class Sleeper;
class Theme;

// The line under the last row that tells what the agent is doing: typing,
// working, or its current step, with its mark and how long the step has
// stood. A new step replaces the shown one only after 0.8 s on screen; the
// row fades in and out.
class ActivitySlot final : public QWidget {
    Q_OBJECT

public:
    static constexpr double slotHeight = 40;
    static constexpr int exitMs = 140;

    explicit ActivitySlot(ActivitySlotParts parts, QWidget* parent = nullptr);

    // The chat's agent as the roster has it, and its activity line (none
    // while idle, unknown or asking for a local permission).
    void setInput(const std::optional<Agent>& agent, const std::optional<ActivityLine>& line);

    // The slot holds a row (entering, showing or leaving).
    bool isShowing() const { return m_shown.has_value(); }
    bool isExiting() const { return m_exiting; }
    // Points: 40 while a row is there, else 0.
    double heightPt() const { return isShowing() ? slotHeight : 0; }
    QString words() const;
    std::optional<QString> elapsed() const;
    QString spoken() const;
    const ActivityHold& hold() const { return m_hold; }
    // How much of the line shows as it fades in or out, 0 to 1.
    double opacity() const { return m_opacity; }

Q_SIGNALS:
    // A row came or went: the transcript's content height changed.
    void heightChanged();

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void receive(const std::optional<ActivityLine>& line);
    bool typingMode() const;
    void refresh();
    // Fades the slot from one opacity to another. The slot and its words
    // paint at that opacity themselves: through a graphics effect, each
    // frame of the shimmering words would repaint the whole line by way of
    // a picture of it.
    void fade(double from, double to, int ms);
    void setOpacity(double opacity);
    void armQueued();
    void armMinute();
    void armExit();
    std::optional<Agent> markAgent() const;
    double now() const;
    QRectF markRect() const;

    ActivitySlotParts m_parts;
    std::optional<Agent> m_agent;
    std::optional<ActivityLine> m_line;
    ActivityHold m_hold;
    std::optional<Agent> m_shown;
    bool m_exiting = false;
    int m_entrance = 0;
    int m_minute = 0;
    std::optional<ActivityLine> m_latest;
    quint64 m_queuedTimer = 0;
    quint64 m_minuteTimer = 0;
    quint64 m_exitTimer = 0;
    QString m_wordsKey;
    ShimmerText* m_words = nullptr;
    QLabel* m_elapsed = nullptr;
    double m_opacity = 1;
    QVariantAnimation* m_fadeAnimation = nullptr;
};

} // namespace pelmar
