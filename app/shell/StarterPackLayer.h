#pragma once

#include "app/state/DesktopServices.h"
#include "app/ui/CardLayer.h"

#include <QPointer>
#include <QWidget>

#include <functional>

class QAbstractButton;
class QLabel;
class QScrollArea;
class QVBoxLayout;

namespace pelmar {

class AppContext;
class CardMotion;
class GlassDiscButton;
class Theme;

// The starter-team card: the pack loading, the pack with its members and
// an add button, or why it couldn't be opened.
class StarterPackDialog final : public QWidget {
    Q_OBJECT

public:
    StarterPackDialog(Theme& theme, std::function<void()> add, std::function<void()> close,
                      QWidget* parent = nullptr);

    // Shows a request; `added` when its agents are in the sidebar already.
    void setAsk(const PackAsk& ask, bool added);
    const PackAsk& ask() const { return m_ask; }
    // Room the window leaves for the card; a taller body scrolls.
    void setAvailableHeight(int height);
    // The width the window leaves: the card's own 720 pt where it leaves
    // that much, else what it leaves.
    void setAvailableWidth(int width);

    // What the add button says now.
    QString buttonText() const;
    QAbstractButton* addButton() const { return m_addButton; }
    GlassDiscButton* closeButton() const { return m_closeButton; }
    // "Open “<folder>”".
    static QString openText(const QString& folder);
    // The card's keys, with no modifier held: Return and keypad Enter add
    // the team once it is loaded (taken either way), Escape closes; whether
    // the key was one of them.
    bool handleKey(const QKeyEvent& key);
    // What assistive tools read for a member's apps (the names as a list
    // in words) and for a member's whole row.
    static QString appsLabel(const QStringList& names);
    static QString memberLabel(const StarterPack::Member& member);
    // The card's entrance and exit.
    CardMotion* motion() const { return m_motion; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void rebuild();
    QWidget* buildBody();
    QWidget* buildMessage(const QString& title, const QString& text);
    void fitHeight();

    Theme& m_theme;
    std::function<void()> m_add;
    std::function<void()> m_close;
    PackAsk m_ask;
    bool m_added = false;
    bool m_built = false;
    int m_available = 0;
    int m_room = QWIDGETSIZE_MAX;
    QVBoxLayout* m_column = nullptr;
    QWidget* m_content = nullptr;
    QScrollArea* m_scroll = nullptr;
    QWidget* m_body = nullptr;
    QAbstractButton* m_addButton = nullptr;
    GlassDiscButton* m_closeButton = nullptr;
    CardMotion* m_motion = nullptr;
};

// The window-wide layer of the starter-team dialog: while a request is
// open, a dimmed window with the card in its middle; nothing (and no clicks
// taken) otherwise. The card takes the window's keys above every other
// layer while it is up and hands the keyboard back when it goes.
class StarterPackLayer final : public CardLayer {
    Q_OBJECT

public:
    StarterPackLayer(AppContext& context, DesktopServices& services, QWidget* parent = nullptr);
    ~StarterPackLayer() override;

    StarterPackDialog* dialog() const { return m_dialog; }
    // The card on its way out, until it is gone.
    StarterPackDialog* leavingDialog() const { return m_leaving; }

protected:
    QWidget* card() const override;
    qreal dim() const override;
    void backdropPressed() override;
    void fitCard(QWidget* card, QSize available) override;
    bool carded() const override { return m_dialog || m_leaving; }

private:
    void follow();

    AppContext& m_context;
    DesktopServices& m_services;
    StarterPackDialog* m_dialog = nullptr;
    // What held the keyboard when the first card came.
    QPointer<QWidget> m_focusBefore;
    QPointer<StarterPackDialog> m_leaving;
};

} // namespace pelmar
