#pragma once

#include "app/ui/BannerLook.h"
#include "core/base/CancelToken.h"
#include "core/voice/CallBanner.h"
#include "core/voice/CallState.h"

#include <QWidget>

#include <functional>
#include <optional>

class QLabel;
class QVBoxLayout;

namespace pelmar {

class AgentRoster;
class BannerButton;
class BannerPointer;
class BannerTranscript;
class BannerWave;
class CallStore;
class Clock;
class Sleeper;
class Theme;

// The floating call card, 360 pt wide: the agent's picture and name, a
// status line that ticks each second, the wave while the call is live, the
// live transcript when opened, and the call's controls (the red disc while
// ringing; Mute, Transcript and End while live; Close once failed). It
// reports its height so the banner window can follow it, and dismisses a
// failed call 20 s after the pointer last left it, never while the pointer
// rests on it.
class CallBannerCard final : public QWidget {
    Q_OBJECT

public:
    static constexpr double width = 360;
    static constexpr double radius = 24;
    static constexpr int failedStaysSeconds = 20;

    CallBannerCard(CallStore& calls, const AgentRoster& roster, Theme& theme, const Clock& clock, Sleeper& sleeper,
                   BannerPointer& pointer, std::function<void(double)> resize, QWidget* parent = nullptr);
    ~CallBannerCard() override;

    // The panel is going: nothing more ticks or waits.
    void retire();

    // What shows, for tests and the gallery.
    QString name() const;
    QString status() const;
    bool showsHangUpDisc() const;
    bool showsWave() const;
    bool showsTranscript() const;
    QList<BannerButton*> buttons() const;
    BannerButton* button(const QString& title) const;
    BannerWave* wave() const { return m_wave; }
    BannerTranscript* transcript() const { return m_transcript; }
    QWidget* hangUpDisc() const { return m_disc; }
    // Where the keyboard lands in the card: the red disc while ringing,
    // Mute while live, Close once failed; none once ended.
    QWidget* firstControl() const;
    bool dismissalPending() const { return m_dismissing.has_value(); }
    // The card's rounded outline in its own coordinates.
    QPainterPath outline() const;

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;
    bool event(QEvent* event) override;

private:
    void refresh();
    void refreshStatus();
    void applyLook();
    void reportHeight();
    int measured() const;
    void scheduleDismiss();
    void startTicking();

    CallStore& m_calls;
    Theme& m_theme;
    const Clock& m_clock;
    Sleeper& m_sleeper;
    BannerPointer& m_pointer;
    std::function<void(double)> m_resize;
    BannerLook m_look;
    std::optional<CallBanner::Look> m_shownLook;
    std::optional<QString> m_agentId;
    bool m_transcriptOpen = false;
    bool m_hovering = false;
    std::optional<CancelToken> m_dismissing;
    CancelToken m_ticking;
    double m_reported = -1;

    QVBoxLayout* m_column = nullptr;
    QWidget* m_top = nullptr;
    QWidget* m_avatar = nullptr;
    QLabel* m_name = nullptr;
    QLabel* m_status = nullptr;
    QWidget* m_disc = nullptr;
    QWidget* m_waveBox = nullptr;
    BannerWave* m_wave = nullptr;
    QWidget* m_transcriptBox = nullptr;
    BannerTranscript* m_transcript = nullptr;
    QWidget* m_controls = nullptr;
    QWidget* m_closeRow = nullptr;
    BannerButton* m_mute = nullptr;
    BannerButton* m_lines = nullptr;
    BannerButton* m_end = nullptr;
    BannerButton* m_close = nullptr;
    QList<QWidget*> m_hairlines;
};

} // namespace pelmar
