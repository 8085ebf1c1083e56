#pragma once

#include "app/kit/Card.h"
#include "core/requests/ProductsCard.h"
#include "core/transcript/ChatRow.h"

#include <QAbstractButton>
#include <QImage>
#include <QPointer>
#include <QUrl>
#include <QWidget>

#include <optional>

namespace pelmar {

class Pictures;
class ProductSheetLayer;

// A product picture of any size (the caller sets the frame): the picture
// fitted whole or filling and cropped, on the backdrop, or the "bag" until
// one loads. It loads while shown, again whenever its address changes, and
// keeps its last picture until another one loads; a failed load keeps what
// it shows. Only https addresses load.
class DesktopProductPicture : public QWidget {
    Q_OBJECT

public:
    enum class Border { None, Inside, Centred };

    DesktopProductPicture(Pictures& pictures, QWidget* parent = nullptr);
    void set(const std::optional<QUrl>& url, const QString& agentId, const Look& look, bool fit, qreal radius,
             Border border, const QColor& hairline);

    bool hasPicture() const { return !m_loaded.isNull(); }
    const std::optional<QUrl>& url() const { return m_url; }
    // Loads started by this picture.
    int loads() const { return m_loads; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    void load();

    Pictures& m_pictures;
    std::optional<QUrl> m_url;
    QString m_agentId;
    Look m_look;
    bool m_fit = false;
    qreal m_radius = 0;
    Border m_border = Border::None;
    QColor m_hairline;
    QImage m_loaded;
    QString m_loadKey;
    int m_loads = 0;
};

// A price with its former price struck through beside it, both at `size`
// points with tabular digits, on one line.
namespace DesktopProductPrice {
qreal width(const QString& price, const std::optional<QString>& listPrice, qreal size, const Look& look);
qreal height(qreal size, const Look& look);
void paint(QPainter& painter, const QPointF& at, const QString& price, const std::optional<QString>& listPrice,
           const QColor& ink, const QColor& grey, qreal size, const Look& look);
} // namespace DesktopProductPrice

// The colours of the products card, by scheme.
struct ProductColours {
    QColor ink;
    QColor grey;
    QColor hairline;
    static ProductColours card(const Look& look);
};

// One product in the grid: its 168 pt picture, title (two lines always
// kept), shop, price and status pill; washed while hovered.
class DesktopProductCardTile : public QAbstractButton {
    Q_OBJECT

public:
    DesktopProductCardTile(Pictures& pictures, QWidget* parent = nullptr);
    void set(const ProductsCard::Product& product, std::optional<ProductsCard::Status> status, const QString& agentId,
             const Look& look);

    const ProductsCard::Product& product() const { return m_product; }
    std::optional<ProductsCard::Status> status() const { return m_status; }
    DesktopProductPicture* picture() const { return m_picture; }
    bool isHovering() const { return m_hovering; }
    static QSizeF size(const Look& look);
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;

private:
    ProductsCard::Product m_product;
    std::optional<ProductsCard::Status> m_status;
    Look m_look;
    bool m_hovering = false;
    DesktopProductPicture* m_picture = nullptr;
};

// One product in the list: its 72 pt picture, title, shop, price and pill.
class ProductListRow : public QAbstractButton {
    Q_OBJECT

public:
    ProductListRow(Pictures& pictures, QWidget* parent = nullptr);
    void set(const ProductsCard::Product& product, std::optional<ProductsCard::Status> status, const QString& agentId,
             bool washed, const Look& look);

    const ProductsCard::Product& product() const { return m_product; }
    std::optional<ProductsCard::Status> status() const { return m_status; }
    DesktopProductPicture* picture() const { return m_picture; }
    bool isWashed() const { return m_washed; }
    void setWashed(bool washed);
    static qreal height(const ProductsCard::Product& product, qreal width, const Look& look);

Q_SIGNALS:
    void entered();
    void left();

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;

private:
    ProductsCard::Product m_product;
    std::optional<ProductsCard::Status> m_status;
    Look m_look;
    bool m_washed = false;
    DesktopProductPicture* m_picture = nullptr;
};

// The products an agent found: a grid of tiles in rows of three when the
// chat gives it the room, else a list of rows with dividers. A product
// shows "Buying" as soon as the user asked for it; clicking one opens the
// product sheet over the window, whose Buy closes it and asks the agent to
// buy that product.
class ProductsCardView : public CardOf<ChatRow::Products> {
    Q_OBJECT

public:
    ProductsCardView(RowHost& host, QWidget* parent);
    ~ProductsCardView() override;

    void bind(const QString& entryId, const QString& agentId, const ChatRow::Products& card,
              const Look& look) override;
    int heightForWidth(int width) const override;

    // The card with the pressed product shown as being bought.
    ProductsCard effectiveCard() const;
    // The width the grid needs, in points (16 with no products).
    static qreal gridWidth(qsizetype count);
    bool showsGrid() const { return m_grid; }
    const QList<DesktopProductCardTile*>& tiles() const { return m_tiles; }
    const QList<ProductListRow*>& rows() const { return m_rows; }
    // Where the dividers between list rows lie.
    QList<QRectF> dividerRects() const;
    std::optional<qint64> hovered() const { return m_hovered; }

    void open(const ProductsCard::Product& product);
    ProductSheetLayer* sheet() const;
    Spoken spoken() const override;

protected:
    void refresh() override;
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void apply();
    void place();
    QSizeF panelSize(int width, bool* grid) const;

    ChatRow::Products m_card;
    bool m_grid = true;
    std::optional<qint64> m_hovered;
    QList<DesktopProductCardTile*> m_tiles;
    QList<ProductListRow*> m_rows;
};

} // namespace pelmar
