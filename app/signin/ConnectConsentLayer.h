#pragma once

#include "core/connectors/ConnectConsent.h"

#include <QPointer>
#include <QWidget>

#include <functional>

class QAbstractButton;
class QLabel;
class QScrollArea;

namespace pelmar {

class BrowserSignIns;
class CardMotion;
class DesktopConnector;
class DialogKeyboard;
class Theme;
struct KeyHooks;

// The consent card: the connector's logo and name, a summary, what agents
// will do with it, the fine print and "Connect". Return and Enter connect
// (on the close button, they cancel), Escape and the close button dismiss.
class ConnectConsentDialog : public QWidget {
    Q_OBJECT

public:
    ConnectConsentDialog(Theme& theme, ConnectConsent consent, std::function<void()> connect,
                         std::function<void()> cancel, QWidget* parent = nullptr);

    const ConnectConsent& consent() const { return m_consent; }
    QAbstractButton* connectButton() const { return m_connect; }
    QAbstractButton* closeButton() const { return m_close; }
    QLabel* summaryLabel() const { return m_summary; }
    QScrollArea* scroller() const { return m_scroller; }
    // The fine-print lines shown, in order.
    QStringList finePrint() const;

    // Whether the key was used.
    bool handleKey(QKeyEvent* event);
    // Fits the card to the width it is given: its own 600 pt where that
    // much is given (a small window gives less).
    void fitWidth(int available);
    // Fits the card to the height it is given.
    void fitHeight(int available);
    // The card's entrance and exit.
    CardMotion* motion() const { return m_motion; }
    // How it holds the keyboard while it shows.
    DialogKeyboard* keyboard() const { return m_keyboard; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;

private:
    Theme& m_theme;
    // The width the window gives the card.
    int m_room = QWIDGETSIZE_MAX;
    ConnectConsent m_consent;
    std::function<void()> m_onConnect;
    std::function<void()> m_onCancel;
    QAbstractButton* m_connect = nullptr;
    QAbstractButton* m_close = nullptr;
    QLabel* m_summary = nullptr;
    QScrollArea* m_scroller = nullptr;
    QWidget* m_body = nullptr;
    QList<QLabel*> m_fine;
    CardMotion* m_motion = nullptr;
    DialogKeyboard* m_keyboard = nullptr;
};

// The window-wide layer of the consent question: over a dimmed backdrop
// while the connector asks; otherwise, while a sign-in waits in the
// browser, only the "Continue in your browser" strip at the foot of the
// window, whose "Cancel" gives the sign-in up.
class ConnectConsentLayer : public QWidget {
    Q_OBJECT

public:
    ConnectConsentLayer(Theme& theme, KeyHooks& keyHooks, DesktopConnector& connector, BrowserSignIns& browsers,
                        QWidget* parent = nullptr);
    ~ConnectConsentLayer() override;

    ConnectConsentDialog* dialog() const { return m_dialog; }
    // The card on its way out, until it is gone.
    ConnectConsentDialog* leavingDialog() const { return m_leaving; }
    // How much of the dim shows: it fades with the card.
    qreal dim() const;
    QWidget* strip() const { return m_strip; }
    QAbstractButton* stripCancel() const { return m_stripCancel; }
    // Shown only while there is a question or a sign-in in the browser.
    void setVisible(bool visible) override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void follow();
    void place();

    Theme& m_theme;
    KeyHooks& m_keyHooks;
    DesktopConnector& m_connector;
    BrowserSignIns& m_browsers;
    ConnectConsentDialog* m_dialog = nullptr;
    QPointer<ConnectConsentDialog> m_leaving;
    QWidget* m_strip = nullptr;
    QAbstractButton* m_stripCancel = nullptr;
};

} // namespace pelmar
