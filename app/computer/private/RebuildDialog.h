#pragma once

#include "core/computer/RebuildLock.h"
#include "core/computer/RebuildSteps.h"

#include <QHash>
#include <QList>
#include <QWidget>

class QLabel;
class QScrollArea;
class QVariantAnimation;
class QVBoxLayout;

namespace pelmar {

class ComputerStore;
class DialogButton;
class ScreenSpinner;
class Theme;

// The highest progress shown per progress key ("kind:operationId"): within
// one operation the bar never moves back; a new key starts from the store.
struct RebuildProgressMemory {
    QHash<QString, double> furthest;
    // The progress to show now, remembered under `key`.
    double take(const QString& key, double progress);
};

// One step of a running rebuild: a check mark when done, a spinner while
// active, an empty circle when not started, and its label.
class RebuildStepRow final : public QWidget {
    Q_OBJECT

public:
    explicit RebuildStepRow(Theme& theme, QWidget* parent = nullptr);
    void setStep(const RebuildSteps::Step& step);
    const RebuildSteps::Step& step() const { return m_step; }
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    Theme& m_theme;
    RebuildSteps::Step m_step;
    ScreenSpinner* m_spinner;
};

// The bar and "42%" under the steps.
class RebuildProgressRow final : public QWidget {
    Q_OBJECT

public:
    explicit RebuildProgressRow(Theme& theme, QWidget* parent = nullptr);
    // The percentage changes at once; the bar eases there over 0.2 s once
    // it is on screen (at once under Reduce Motion).
    void setProgress(double progress);
    double progress() const { return m_progress; }
    // The fraction the bar draws now.
    double drawnProgress() const { return m_drawn; }
    // The progress × 100, rounded halves away from zero, and "%".
    static QString percentText(double progress);
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    Theme& m_theme;
    double m_progress = 0;
    double m_drawn = 0;
    QVariantAnimation* m_ease;
};

// The progress of a rebuild in the foreground: its title, its steps, a bar
// that never moves back within one operation, and "Continue in Background".
class RebuildDialog final : public QWidget {
    Q_OBJECT

public:
    RebuildDialog(ComputerStore& computers, Theme& theme, RebuildLock::Kind kind, QWidget* parent = nullptr);

    RebuildLock::Kind kind() const { return m_kind; }
    // "update:" and the lock's operation id (empty while it has none).
    static QString progressKey(RebuildLock::Kind kind, const std::optional<QString>& operationId);
    // Reads the store again.
    void refresh();

    QString title() const;
    double shownProgress() const { return m_shown; }
    const QHash<QString, double>& furthest() const { return m_memory.furthest; }
    QList<RebuildStepRow*> stepRows() const { return m_rows; }
    QScrollArea* stepsArea() const { return m_area; }
    RebuildProgressRow* progressRow() const { return m_progress; }
    DialogButton* backgroundButton() const { return m_button; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void restyle();

    ComputerStore& m_computers;
    Theme& m_theme;
    RebuildLock::Kind m_kind;
    RebuildProgressMemory m_memory;
    double m_shown = 0;
    QLabel* m_title;
    QScrollArea* m_area;
    QWidget* m_content;
    QVBoxLayout* m_steps;
    QList<RebuildStepRow*> m_rows;
    RebuildProgressRow* m_progress;
    DialogButton* m_button;
    QWidget* m_rules[2];
};

} // namespace pelmar
