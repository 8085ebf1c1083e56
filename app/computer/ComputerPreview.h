#pragma once

#include "app/computer/ComputerModels.h"
#include "app/ui/Controls.h"
#include "core/base/CancelToken.h"

#include <qcorotask.h>

#include <QDateTime>
#include <QPointer>
#include <QWidget>

#include <memory>
#include <optional>

class QLabel;

namespace pelmar {

class AgentPointerOverlay;
class ComputerAttention;
class ComputerPlaceholderView;
class ComputerScreenView;
class ScreenEvents;
class ScreenSpinner;
class Theme;

// The "Open" capsule in the middle of the preview while hovered.
class OpenPill final : public QWidget {
    Q_OBJECT

public:
    OpenPill(Theme& theme, QWidget* parent = nullptr);
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    Theme& m_theme;
};

// The small picture of an agent's computer in the side pane: the hand-off
// card while the agent needs the user, the view-only screen with the
// agent's pointer (or a spinner, a placeholder or a symbol) in a box that
// opens the full computer view when clicked, and a caption. A screen that
// has not connected 20.05 s after its spinner appeared gets a note.
class ComputerPreview final : public QWidget {
    Q_OBJECT

public:
    static constexpr int stuckMs = 20050;

    ComputerPreview(ComputerModels models, QString agentId, QWidget* parent = nullptr);
    ~ComputerPreview() override;

    // What the box shows.
    enum class Shows { openElsewhere, placeholder, symbol, connecting, live, unavailable };
    Shows shows() const;

    const QString& agentId() const { return m_agentId; }
    QString displayName() const;
    QString caption() const;
    const QString& phase() const { return m_phase; }
    bool connected() const { return m_connected; }
    bool stuck() const { return m_stuck; }
    bool hovering() const { return m_hovering; }
    std::optional<QString> screenAddress() const;
    // The stuck note's text, empty while it does not show.
    QString stuckNote() const;
    // "Screen preview unavailable" while it shows, else empty.
    QString unavailableText() const;

    ComputerAttention* attention() const;
    QAbstractButton* openButton() const { return m_open; }
    ComputerScreenView* screen() const;
    AgentPointerOverlay* overlay() const { return m_overlay; }
    ComputerPlaceholderView* placeholder() const { return m_placeholder; }
    ScreenSpinner* spinner() const { return m_spinner; }
    QWidget* box() const { return m_box; }
    bool pillShown() const;
    // The live screen shows (not hidden under the box's fill).
    bool screenShown() const;

    // The screen's phase reports (also driven by tests).
    void setPhase(const QString& phase);
    void openComputer();

    int heightForWidth(int width) const override;
    bool hasHeightForWidth() const override { return true; }
    QSize sizeHint() const override;

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    friend class ComputerPreviewOpen;
    static QCoro::Task<> watchStuck(QPointer<ComputerPreview> self, CancelToken token);
    void refresh();
    void followSpinning();
    void layoutParts();
    bool spinning() const;
    bool openHere() const;
    std::optional<QString> helperId() const;

    ComputerModels m_models;
    QString m_agentId;
    QString m_phase = QStringLiteral("starting");
    bool m_connected = false;
    std::optional<QDateTime> m_spinningSince;
    bool m_stuck = false;
    bool m_hovering = false;
    bool m_focused = false;
    bool m_appeared = false;
    bool m_wasSpinning = false;
    std::optional<QString> m_lastAddress;
    std::shared_ptr<ScreenEvents> m_events;
    CancelToken m_watch;
    QString m_attentionKey;

    QPointer<ComputerAttention> m_attention;
    QWidget* m_box;
    QPointer<ComputerScreenView> m_screen;
    AgentPointerOverlay* m_overlay;
    HandButton* m_open;
    OpenPill* m_pill;
    ScreenSpinner* m_spinner;
    QLabel* m_unavailable;
    ComputerPlaceholderView* m_placeholder;
    QLabel* m_symbol;
    QLabel* m_note;
    QLabel* m_caption;
};

} // namespace pelmar
