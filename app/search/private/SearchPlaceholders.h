#pragma once

#include "app/state/SearchState.h"

#include <QWidget>

class QLabel;
class QVariantAnimation;

namespace pelmar {

class Sleeper;
class Theme;

// Five placeholder rows while results are pending. It shows only after
// 150 ms, fades in, then pulses between full and 0.6 opacity.
class Skeleton final : public QWidget {
    Q_OBJECT

public:
    Skeleton(Theme& theme, Sleeper& sleeper, QWidget* parent = nullptr);
    ~Skeleton() override;

    // The opacity it is drawn at now.
    qreal opacity() const { return m_opacity; }
    bool shown() const { return m_shown; }

protected:
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    void startPulse();

    Theme& m_theme;
    Sleeper& m_sleeper;
    bool m_shown = false;
    qreal m_opacity = 0;
    quint64 m_showing = 0;
    QVariantAnimation* m_animation = nullptr;
};

// What the result area says when there is no row: "No results" for a query
// with words, else the tab's empty text (or the unavailable one).
class Empty final : public QWidget {
    Q_OBJECT

public:
    Empty(Theme& theme, QWidget* parent = nullptr);

    void present(const SearchState::Listing& listing, SearchTab tab, bool unavailable);
    QString title() const;
    QString detail() const;
    // The symbol over the title; empty for "No results".
    const QString& symbol() const { return m_symbol; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void restyle();

    Theme& m_theme;
    QLabel* m_title;
    QLabel* m_detail;
    QWidget* m_mark;
    QString m_symbol;
    bool m_noResults = false;
};

} // namespace pelmar
