#pragma once

#include "app/ui/CardLayer.h"
#include "desktop/DeepLink.h"

#include <QPointer>
#include <QWidget>

#include <functional>

class QLabel;

namespace pelmar {

class AppContext;
class DesktopServices;
class HandButton;
class Theme;

// The small card that confirms the application's links work and shows how
// the link that opened it was read.
class DeepLinksDialog final : public QWidget {
    Q_OBJECT

public:
    DeepLinksDialog(Theme& theme, DeepLink::Source source, std::function<void()> close, QWidget* parent = nullptr);

    void setSource(DeepLink::Source source);
    DeepLink::Source source() const { return m_source; }
    // "Custom protocol (pelmar://)" or "HTTPS link".
    static QString sourceText(DeepLink::Source source);
    QString sourceShown() const;
    // Escape, Return or keypad Enter with no modifier closes the card;
    // whether the key was one of them.
    bool handleKey(const QKeyEvent& key);

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;

private:
    void applyLook();

    Theme& m_theme;
    DeepLink::Source m_source;
    std::function<void()> m_close;
    QLabel* m_title = nullptr;
    QLabel* m_subtitle = nullptr;
    QList<QLabel*> m_rowLabels;
    QList<QLabel*> m_values;
    QLabel* m_sourceValue = nullptr;
    HandButton* m_closeButton = nullptr;
    HandButton* m_done = nullptr;
    QWidget* m_divider = nullptr;
};

// The window-wide layer of the deep-link help: a dimmed window with the
// card in its middle while a help link is shown; nothing (and no clicks
// taken) otherwise. The card takes the window's keys above every other
// layer while it is up and hands the keyboard back when it goes.
class DeepLinksLayer final : public CardLayer {
    Q_OBJECT

public:
    DeepLinksLayer(AppContext& context, DesktopServices& services, QWidget* parent = nullptr);
    ~DeepLinksLayer() override;

    DeepLinksDialog* dialog() const { return m_dialog; }

protected:
    QWidget* card() const override;
    void backdropPressed() override;

private:
    void follow();

    AppContext& m_context;
    DesktopServices& m_services;
    DeepLinksDialog* m_dialog = nullptr;
    // What held the keyboard when the card came.
    QPointer<QWidget> m_focusBefore;
};

} // namespace pelmar
