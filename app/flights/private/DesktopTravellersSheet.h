#pragma once

#include "core/requests/FlightBookingAnswer.h"
#include "core/requests/FlightPassengersCard.h"

#include <QDateTime>
#include <QList>
#include <QPointer>
#include <QWidget>

#include <functional>
#include <optional>

class QLabel;
class QScrollArea;
class QVBoxLayout;

namespace pelmar {

class AirlineMark;
class CardAnswers;
class Clock;
class DesktopTravellerGroup;
class GlassDiscButton;
class ProminentButton;
class RemoteLogos;
class OutsideClickCatcher;
class StatusPill;
class Theme;
struct OverlayFlags;

// What the traveller sheet does, without widgets: one traveller per seat
// from the agent's prefill, the checks before sending (the first problem
// only), the answer's message under the traveller it names, and whether
// the sheet may close (never while sending).
class TravellersSheetFlow {
public:
    struct Problem {
        qsizetype index = 0;
        QString message;
        bool operator==(const Problem&) const = default;
    };

    explicit TravellersSheetFlow(FlightPassengersCard card);

    const FlightPassengersCard& card() const { return m_card; }
    QList<Traveller>& travellers() { return m_travellers; }
    const QList<Traveller>& travellers() const { return m_travellers; }
    const std::optional<Problem>& problem() const { return m_problem; }
    bool sending() const { return m_sending; }

    // One traveller per seat, once: later calls change nothing.
    void fillIfEmpty();
    // Checks every traveller in order. At the first that fails, keeps its
    // problem and answers false (nothing is sent); else clears the problem,
    // starts sending and answers true.
    bool startSending(const QDateTime& now);
    // The store's answer: true when the agent took the travellers (the
    // sheet closes); else its message (or "That didn't work.") is kept
    // under the index it names (or the first traveller).
    bool finish(const FlightBookingAnswer& answer);
    bool mayClose() const { return !m_sending; }
    // The message shown under group `index` of `count`: an index that names
    // no group shows under the first.
    std::optional<QString> problemFor(qsizetype index) const;

    static QString fallbackMessage();

private:
    FlightPassengersCard m_card;
    QList<Traveller> m_travellers;
    std::optional<Problem> m_problem;
    bool m_sending = false;
};

// The sheet in which the user gives the travellers' particulars for a
// flight the agent is booking: the flight, one group per seat prefilled
// from the agent, and "Continue", which checks every traveller here first
// and only then sends them through the store. It closes on success, by its
// close disc, Escape or a click outside it, but never while sending.
class DesktopTravellersSheet final : public QWidget {
    Q_OBJECT

public:
    DesktopTravellersSheet(CardAnswers& cards, Theme& theme, Clock& clock, RemoteLogos& logos, QString entryId,
                           QString agentId, FlightPassengersCard card, std::function<void()> dismiss,
                           QWidget* parent = nullptr);
    ~DesktopTravellersSheet() override;

    TravellersSheetFlow& flow() { return m_flow; }
    const QList<DesktopTravellerGroup*>& groups() const { return m_groups; }
    GlassDiscButton* closeButton() const { return m_close; }
    ProminentButton* continueButton() const { return m_continue; }
    QScrollArea* scrollArea() const { return m_scroll; }
    // The message shown when there is no group to show it under.
    QLabel* looseProblem() const { return m_looseProblem; }
    QLabel* routeLabel() const { return m_route; }

    // "Continue": checks, then sends.
    void send();
    // A click outside, Escape or the close disc: closes unless sending.
    void closeUnlessSending();
    // The answer of the store, as the send task hands it back.
    void answered(const FlightBookingAnswer& answer);

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    void restyle();
    void showState();
    // Scrolls the problem shown into view.
    void showProblem();

    CardAnswers& m_cards;
    Theme& m_theme;
    Clock& m_clock;
    QString m_entryId;
    QString m_agentId;
    std::function<void()> m_dismiss;
    TravellersSheetFlow m_flow;
    QLabel* m_title = nullptr;
    GlassDiscButton* m_close = nullptr;
    QScrollArea* m_scroll = nullptr;
    QWidget* m_panel = nullptr;
    AirlineMark* m_mark = nullptr;
    QLabel* m_route = nullptr;
    StatusPill* m_test = nullptr;
    QLabel* m_times = nullptr;
    QLabel* m_price = nullptr;
    QLabel* m_changed = nullptr;
    QLabel* m_hint = nullptr;
    QList<DesktopTravellerGroup*> m_groups;
    QLabel* m_looseProblem = nullptr;
    ProminentButton* m_continue = nullptr;
};

// The traveller sheet as an in-window layer: the window behind dims, the
// sheet sits in its middle, and a click outside it closes it unless it is
// sending. While it is up the window's key handling leaves the keys to it.
class DesktopTravellersLayer final : public QWidget {
    Q_OBJECT

public:
    // What the sheet reads: the answers it sends through, the theme, the
    // clock (the travellers' ages), the airlines' logos and the window's
    // overlay flags.
    struct Parts {
        CardAnswers& cards;
        Theme& theme;
        Clock& clock;
        RemoteLogos& logos;
        OverlayFlags& flags;
    };
    // Shows the sheet over `window` (a main window's content, under its
    // menu bar); it deletes itself when the sheet closes.
    static DesktopTravellersLayer* present(const Parts& parts, QWidget* window, const QString& entryId,
                                           const QString& agentId, const FlightPassengersCard& card);
    ~DesktopTravellersLayer() override;

    DesktopTravellersSheet* sheet() const { return m_sheet; }
    // The layer up over `window` now, if any.
    static DesktopTravellersLayer* current(QWidget* window);

Q_SIGNALS:
    void closed();

protected:
    void paintEvent(QPaintEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    DesktopTravellersLayer(Theme& theme, OverlayFlags& flags, QWidget* window);
    void place();
    void dismiss();

    Theme& m_theme;
    OverlayFlags& m_flags;
    DesktopTravellersSheet* m_sheet = nullptr;
    OutsideClickCatcher* m_outside = nullptr;
    bool m_closing = false;
};

} // namespace pelmar
