#pragma once

#include "app/ui/Look.h"
#include "core/requests/PurchaseCard.h"

#include <QAbstractButton>
#include <QList>
#include <QWidget>

#include <functional>
#include <optional>

class QVBoxLayout;

namespace pelmar {

class CardText;

// The mark of a payment card's brand, always 40 × 27 points: a drawn Visa,
// Mastercard, American Express or Discover mark, or the generic card symbol
// for any other brand. The brand is compared lower-cased and whole ("VISA"
// is Visa, "visa " is not); only "amex" lies on blue, the rest on white.
// A thin `edge` line runs inside its rounded outline.
class DesktopPaymentMark : public QWidget {
    Q_OBJECT

public:
    enum class Content { Visa, Mastercard, Amex, Discover, Generic };

    explicit DesktopPaymentMark(QWidget* parent = nullptr);
    void set(const std::optional<QString>& brand, const QColor& edge, const Look& look);

    static Content content(const std::optional<QString>& brand);
    static QColor ground(const std::optional<QString>& brand);
    // The mark painted into a 40 × 27 pt box at `at`.
    static void paint(QPainter& painter, const QPointF& at, const std::optional<QString>& brand, const QColor& edge,
                      const Look& look);

    Content shownContent() const { return content(m_brand); }
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    std::optional<QString> m_brand;
    QColor m_edge;
    Look m_look;
};

// The wallet that pays: its 12 pt logo (when bundled) and its name in 12 pt
// `grey`, "Link by Stripe" or "Shop". A missing logo leaves the name alone.
class DesktopLinkByStripe : public QWidget {
    Q_OBJECT

public:
    explicit DesktopLinkByStripe(QWidget* parent = nullptr);
    void set(const QColor& grey, PurchaseCard::Wallet wallet, const Look& look);

    static QString logoFile(PurchaseCard::Wallet wallet);
    static QString name(PurchaseCard::Wallet wallet);
    bool showsLogo() const { return m_logo; }
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QColor m_grey;
    PurchaseCard::Wallet m_wallet = PurchaseCard::Wallet::Link;
    Look m_look;
    bool m_logo = false;
};

// One card of the chooser: its mark, its name (the brand when it has
// none) over its brand and masked number, and a check mark when it pays.
class CardChoiceRow : public QAbstractButton {
    Q_OBJECT

public:
    explicit CardChoiceRow(QWidget* parent = nullptr);
    void set(const PurchaseCard::Choice& choice, bool selected, bool washed, const Look& look);

    const PurchaseCard::Choice& choice() const { return m_choice; }
    bool isSelected() const { return m_selected; }
    bool isWashed() const { return m_washed; }
    void setWashed(bool washed);
    QString nameLine() const;
    QString numberLine() const;
    QSize sizeHint() const override;

Q_SIGNALS:
    void entered();
    void left();

protected:
    void paintEvent(QPaintEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;

private:
    PurchaseCard::Choice m_choice;
    bool m_selected = false;
    bool m_washed = false;
    Look m_look;
};

// The list the user picks the paying card from: "Pay with", one row per
// card, and the footer. It never changes the selection itself: `pick`
// hands the clicked card to the caller.
class DesktopCardChooser : public QWidget {
    Q_OBJECT

public:
    explicit DesktopCardChooser(QWidget* parent = nullptr);
    void set(const QList<PurchaseCard::Choice>& cards, const std::optional<QString>& selected, const Look& look,
             const QString& footer, std::function<void(const PurchaseCard::Choice&)> pick);

    const QList<CardChoiceRow*>& rows() const { return m_rows; }
    const std::optional<QString>& hovered() const { return m_hovered; }
    CardText* footer() const { return m_footer; }

private:
    void rewash();

    QVBoxLayout* m_column = nullptr;
    QVBoxLayout* m_titleBox = nullptr;
    QVBoxLayout* m_footerBox = nullptr;
    CardText* m_title = nullptr;
    CardText* m_footer = nullptr;
    QList<CardChoiceRow*> m_rows;
    std::optional<QString> m_hovered;
    std::function<void(const PurchaseCard::Choice&)> m_pick;
    Look m_look;
};

} // namespace pelmar
