#pragma once

#include "core/computer/ComputerHelper.h"

#include <QPointer>
#include <QWidget>

#include <functional>
#include <memory>
#include <optional>

class QAbstractButton;
class QMenu;

namespace pelmar {

class Theme;
class ComputerScreenView;
struct ComputerModels;
class ScreenEvents;

// A helper's small live screen: an empty rounded tile until its screen
// connects, then the screen (view-only, taking no clicks).
class HelperThumb final : public QWidget {
    Q_OBJECT

public:
    HelperThumb(const ComputerModels& models, std::optional<QString> vncUrl, QWidget* parent = nullptr);

    const QString& phase() const { return m_phase; }
    ComputerScreenView* screen() const { return m_screen; }
    bool screenShown() const;
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    Theme& m_theme;
    QString m_phase = QStringLiteral("starting");
    std::shared_ptr<ScreenEvents> m_events;
    ComputerScreenView* m_screen = nullptr;
};

// The row of the agent's other helpers under the large screen: up to four
// tiles, or three and one that counts the rest and opens a menu of them.
class HelperStrip final : public QWidget {
    Q_OBJECT

public:
    HelperStrip(const ComputerModels& models, QList<ComputerHelper> helpers, std::optional<QString> vncUrl,
                std::function<void(const QString&)> pick, QWidget* parent = nullptr);

    const QList<ComputerHelper>& helpers() const { return m_helpers; }
    // The tiles, the overflow tile last when there is one.
    QList<QAbstractButton*> tiles() const { return m_tiles; }
    QAbstractButton* moreTile() const { return m_more; }
    // The overflow menu, built for the hidden helpers (helpers 4 to n).
    QMenu* makeMoreMenu(QWidget* parent) const;
    void showMoreMenu();

    QSize sizeHint() const override;

private:
    Theme& m_theme;
    QList<ComputerHelper> m_helpers;
    std::function<void(const QString&)> m_pick;
    QList<QAbstractButton*> m_tiles;
    QAbstractButton* m_more = nullptr;
};

} // namespace pelmar
