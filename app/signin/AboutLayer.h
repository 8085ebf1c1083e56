#pragma once

#include "app/ui/CardLayer.h"

#include <QAbstractButton>
#include <QWidget>

#include <qcorotask.h>

class QLabel;

namespace pelmar {

class AccountState;
class GlassDiscButton;
class Sleeper;
class Theme;

// "Copy version info": puts the version details on the clipboard and says
// "Copied" until 1.2 s after the latest copy.
class CopyVersionButton : public QAbstractButton {
    Q_OBJECT

public:
    CopyVersionButton(Theme& theme, Sleeper& sleeper, QString info, QWidget* parent = nullptr);

    bool isCopied() const { return m_copied; }
    const QString& info() const { return m_info; }
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    void copy();
    QCoro::Task<> settle(int count);

    Theme& m_theme;
    Sleeper& m_sleeper;
    QString m_info;
    bool m_copied = false;
    int m_copies = 0;
    bool m_hovering = false;
};

// The About card: the icon, "Pelmar", the version, the legal line and the
// copy button, with a close button in its corner.
class AboutCard : public QWidget {
    Q_OBJECT

public:
    AboutCard(Theme& theme, Sleeper& sleeper, QString version, QWidget* parent = nullptr);

    QLabel* versionLabel() const { return m_version; }
    CopyVersionButton* copyButton() const { return m_copy; }
    QAbstractButton* closeButton() const { return m_close; }

Q_SIGNALS:
    void closeAsked();

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    Theme& m_theme;
    Sleeper& m_sleeper;
    QWidget* m_icon = nullptr;
    QLabel* m_version = nullptr;
    CopyVersionButton* m_copy = nullptr;
    QAbstractButton* m_close = nullptr;
};

// The About panel over the window while `AccountState.aboutOpen`: a dimmed
// backdrop that closes it, the card, and the keys: Escape closes, Return
// and Enter go nowhere.
class AboutLayer : public CardLayer {
    Q_OBJECT

public:
    AboutLayer(Theme& theme, Sleeper& sleeper, AccountState& account, QWidget* parent = nullptr);

    AboutCard* aboutCard() const { return m_card; }
    void close();
    // Shown only while the panel is open, whoever asks.
    void setVisible(bool visible) override;

protected:
    QWidget* card() const override;
    void backdropPressed() override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    void follow();

    Theme& m_theme;
    Sleeper& m_sleeper;
    AccountState& m_account;
    AboutCard* m_card = nullptr;
};

} // namespace pelmar
