#pragma once

#include "app/ui/Look.h"
#include "core/requests/ProductsCard.h"

#include <QAbstractButton>
#include <QWidget>

#include <functional>
#include <optional>

class QHBoxLayout;
class QScrollArea;
class QVariantAnimation;
class QVBoxLayout;

namespace pelmar {

class CardAnswers;
class CardText;
class DesktopProductPicture;
class GlassDiscButton;
class OutsideClickCatcher;
class Pictures;
class Theme;
struct OverlayFlags;

// The sheet's buy button: the label in 15 pt medium on a capsule 38 high
// across its column; dimmed to 55 % while buying, green on pale green once
// bought, and pressable only with no status.
class DesktopProductBuyButton : public QAbstractButton {
    Q_OBJECT

public:
    explicit DesktopProductBuyButton(QWidget* parent = nullptr);
    void set(const QString& label, std::optional<ProductsCard::Status> status, const Look& look);
    std::optional<ProductsCard::Status> status() const { return m_status; }
    // The capsule's fill as painted.
    QColor fill() const;
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    bool hitButton(const QPoint& pos) const override;

private:
    std::optional<ProductsCard::Status> m_status;
    Look m_look;
};

// A product's description as inline Markdown (emphasis, code spans,
// links), three lines while folded; "See more" shows when the whole text is
// taller than that, and "See less" folds it again.
class DesktopProductDescription : public QWidget {
    Q_OBJECT

public:
    explicit DesktopProductDescription(QWidget* parent = nullptr);
    void set(const QString& text, const QColor& ink, const QColor& grey, const Look& look);
    bool isOpen() const { return m_open; }
    void toggle();
    QAbstractButton* moreButton() const { return m_more; }
    // Heights in pixels for a width: the whole text and as shown.
    qreal wholeHeight(qreal width) const;
    qreal shownHeight(qreal width) const;

    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    qreal textHeight(qreal width, int maxLines) const;
    bool foldsAway(qreal width) const;

    QString m_text;
    QColor m_ink;
    QColor m_grey;
    Look m_look;
    bool m_open = false;
    QAbstractButton* m_more = nullptr;
};

// Five star marks and the rating and count beside them.
class DesktopProductStars : public QWidget {
    Q_OBJECT

public:
    explicit DesktopProductStars(QWidget* parent = nullptr);
    void set(const ProductsCard::Product& product, const QColor& ink, const QColor& grey, const Look& look);
    // The marks as painted: "star.fill", "star.leadinghalf.filled", "star".
    QStringList symbols() const;
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    ProductsCard::Product m_product;
    QColor m_ink;
    QColor m_grey;
    Look m_look;
};

// A product in the sheet's strip: its picture, title, shop and price.
class DesktopProductTile : public QAbstractButton {
    Q_OBJECT

public:
    DesktopProductTile(Pictures& pictures, QWidget* parent = nullptr);
    void set(const ProductsCard::Product& product, const QString& agentId, const Look& look);
    const ProductsCard::Product& product() const { return m_product; }
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    ProductsCard::Product m_product;
    Look m_look;
    DesktopProductPicture* m_picture = nullptr;
};

// One product shown large: picture, shop, title, price, Buy, "View
// website", the description and the reviews, then "More like this" with
// the card's other products. Choosing one of those shows it instead and
// brings the page back to its top with a spring (a jump with Reduce
// Motion); choosing the one already shown moves nothing. Escape and the
// close disc dismiss it; Return presses Buy when it can be pressed.
class DesktopProductSheet : public QWidget {
    Q_OBJECT

public:
    DesktopProductSheet(CardAnswers& cards, Theme& theme, Pictures& pictures, QString entryId, QString agentId,
                        QString agentName, ProductsCard card, ProductsCard::Product current, QWidget* parent = nullptr);
    ~DesktopProductSheet() override;

    // The card as the chat holds it now (a purchase the service reports
    // shows at once).
    void setCard(const ProductsCard& card);
    void setCurrent(const ProductsCard::Product& product);
    // Shows the store's pressed product again.
    void refresh();
    void setActions(std::function<void(const ProductsCard::Product&)> buy, std::function<void()> dismiss);

    // The derived values the sheet shows.
    ProductsCard effectiveCard() const;
    ProductsCard::Product shownProduct() const;
    std::optional<ProductsCard::Status> status() const;

    void buy();
    void dismiss();
    // Brings the page's top into view: with the spring, or at once.
    void scrollToTop();
    // Scrolls to the top started since the sheet was made.
    int scrollResets() const { return m_resets; }
    QVariantAnimation* scrollAnimation() const { return m_scroll; }

    QScrollArea* scrollArea() const { return m_area; }
    CardText* soldBy() const { return m_soldBy; }
    CardText* title() const { return m_title; }
    QWidget* price() const { return m_price; }
    DesktopProductBuyButton* buyButton() const { return m_buy; }
    QAbstractButton* websiteButton() const { return m_website; }
    DesktopProductDescription* description() const { return m_description; }
    QWidget* reviews() const { return m_reviewsBox; }
    DesktopProductStars* stars() const { return m_stars; }
    QWidget* moreLikeThis() const { return m_moreBox; }
    const QList<DesktopProductTile*>& strip() const { return m_strip; }
    GlassDiscButton* closeButton() const { return m_close; }

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    void apply();
    void openPage();
    // The large picture's side for the sheet's width now.
    int pictureSide() const;

    CardAnswers& m_cards;
    Theme& m_theme;
    Pictures& m_pictures;
    QString m_entryId;
    QString m_agentId;
    QString m_agentName;
    ProductsCard m_card;
    ProductsCard::Product m_current;
    std::function<void(const ProductsCard::Product&)> m_buyAction;
    std::function<void()> m_dismiss;
    Look m_look;
    int m_resets = 0;

    QScrollArea* m_area = nullptr;
    QWidget* m_page = nullptr;
    DesktopProductPicture* m_picture = nullptr;
    CardText* m_soldBy = nullptr;
    CardText* m_title = nullptr;
    QWidget* m_price = nullptr;
    DesktopProductBuyButton* m_buy = nullptr;
    QAbstractButton* m_website = nullptr;
    DesktopProductDescription* m_description = nullptr;
    QWidget* m_reviewsBox = nullptr;
    CardText* m_reviewsTitle = nullptr;
    QAbstractButton* m_reviewsRow = nullptr;
    DesktopProductPicture* m_reviewsPicture = nullptr;
    CardText* m_reviewsName = nullptr;
    DesktopProductStars* m_stars = nullptr;
    QWidget* m_moreBox = nullptr;
    CardText* m_moreTitle = nullptr;
    QScrollArea* m_stripArea = nullptr;
    QHBoxLayout* m_stripRow = nullptr;
    QList<DesktopProductTile*> m_strip;
    GlassDiscButton* m_close = nullptr;
    QVariantAnimation* m_scroll = nullptr;
};

// The product sheet as an in-window layer: the window dimmed behind it and
// the sheet centred. A click outside the sheet, the close disc and Escape
// close it; Buy closes it and asks the agent to buy the product.
class ProductSheetLayer final : public QWidget {
    Q_OBJECT

public:
    // Shows the sheet for a product over `window`, replacing any other: it
    // buys through the answers, and reads the theme, the pictures and the
    // window's overlay flags.
    static ProductSheetLayer* show(CardAnswers& cards, Theme& theme, Pictures& pictures, OverlayFlags& flags,
                                   QWidget* window, const QString& entryId, const QString& agentId,
                                   const QString& agentName, const ProductsCard& card,
                                   const ProductsCard::Product& product);

    ProductSheetLayer(CardAnswers& cards, Theme& theme, Pictures& pictures, OverlayFlags& flags, QWidget* window,
                      const QString& entryId, const QString& agentId, const QString& agentName,
                      const ProductsCard& card, const ProductsCard::Product& product);
    ~ProductSheetLayer() override;

    const QString& entryId() const { return m_entryId; }
    DesktopProductSheet* sheet() const { return m_sheet; }
    OutsideClickCatcher* outsideClicks() const { return m_outside; }
    // Closes the layer (it goes once the event loop turns).
    void close();

protected:
    void paintEvent(QPaintEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void place();

    Theme& m_theme;
    OverlayFlags& m_flags;
    QString m_entryId;
    QString m_agentId;
    DesktopProductSheet* m_sheet = nullptr;
    OutsideClickCatcher* m_outside = nullptr;
    bool m_closing = false;
};

} // namespace pelmar
