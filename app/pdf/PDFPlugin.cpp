// The PDF module: QtPdf's document and view behind the file viewer's PDF
// body, loaded on first use through HeavyModules.

#include "app/modules/PDFModule.h"

#include <QBuffer>
#include <QCoreApplication>
#include <QGuiApplication>
#include <QHash>
#include <QPainter>
#include <QPdfDocument>
#include <QPdfPageRenderer>
#include <QPdfSelection>
#include <QPdfView>
#include <QPointer>
#include <QResizeEvent>
#include <QScreen>
#include <QScrollBar>

#include <cmath>
#include <cstdlib>

namespace pelmar {

namespace {

const int pdfPluginSideMargin = 16;
const int pdfPluginTopMargin = 8;

// The view: refits when its width moves by more than half a point, draws
// each page's number in a pill at its foot, tells which page is in view,
// and never keeps a page drawn for a size it no longer shows.
class FittedPDFView final : public QPdfView {
public:
    explicit FittedPDFView(QWidget* parent) : QPdfView(parent)
    {
        // QPdfView draws pages off the GUI thread and keeps the last drawing
        // of each page, scaled to the page's place. When the zoom moves while
        // a page is being drawn, the drawing for the old size can land after
        // the zoom has cleared the kept ones: the view then scales it up for
        // good and the page stays blurred. A drawing that lands for a size
        // the page no longer has clears the kept drawings again, so the next
        // paint asks for the page at the size it shows. (The view's own
        // handler has kept the drawing by the time this one runs.)
        if (auto* renderer = findChild<QPdfPageRenderer*>(QString(), Qt::FindDirectChildrenOnly)) {
            connect(renderer, &QPdfPageRenderer::pageRendered, this,
                    [this](int page, QSize size, const QImage&, QPdfDocumentRenderOptions, quint64) {
                        m_landed[page] = size;
                        // A pixel or two is rounding, not an old size; and
                        // should the sizes never agree, a few tries for the
                        // pages in view end it.
                        const bool stale = std::abs(size.width() - drawnSize(page).width()) > 2;
                        m_staleInARow = stale ? m_staleInARow + 1 : 0;
                        if (stale && m_staleInARow <= 8)
                            redraw();
                    });
        }
    }

    std::function<void()> onWidth;
    std::function<void()> onScroll;

    // The size, in device pixels, the view asks page `index` to be drawn at
    // (as QPdfView computes it: the page's points at the screen's
    // resolution and the zoom, rounded, times the pixel ratio).
    QSize drawnSize(int index) const
    {
        QPdfDocument* doc = document();
        if (!doc)
            return {};
        const QSize shown = QSizeF(doc->pagePointSize(index) * resolutionScale() * zoomFactor()).toSize();
        return shown * devicePixelRatioF();
    }

    // Whether some page was drawn and every page's last drawing was for the
    // size it shows.
    bool drawnAtShownSize() const
    {
        if (m_landed.isEmpty())
            return false;
        for (auto it = m_landed.cbegin(); it != m_landed.cend(); ++it)
            if (std::abs(it.value().width() - drawnSize(it.key()).width()) > 2)
                return false;
        return true;
    }

    // Where page `index` lies in the viewport (as the view lays pages out:
    // one column, centred, spaced by the margins).
    QRectF pageRect(int index) const
    {
        QPdfDocument* doc = document();
        if (!doc)
            return {};
        const qreal resolution = resolutionScale() * zoomFactor();
        qreal widest = 0;
        for (int i = 0; i < doc->pageCount(); ++i)
            widest = std::max(widest, doc->pagePointSize(i).width() * resolution);
        const qreal total = std::max<qreal>(widest + 2 * pdfPluginSideMargin, viewport()->width());
        qreal y = documentMargins().top();
        for (int i = 0; i < index; ++i)
            y += std::floor(doc->pagePointSize(i).height() * resolution) + pageSpacing();
        const QSizeF size = doc->pagePointSize(index) * resolution;
        const qreal x = (total - size.width()) / 2;
        return QRectF(QPointF(x - horizontalScrollBar()->value(), y - verticalScrollBar()->value()), size);
    }

    static qreal resolutionScale()
    {
        const QScreen* screen = QGuiApplication::primaryScreen();
        return (screen ? screen->logicalDotsPerInch() : 96.0) / 72.0;
    }

protected:
    void resizeEvent(QResizeEvent* event) override
    {
        QPdfView::resizeEvent(event);
        if (std::abs(event->size().width() - m_width) > 0.5) {
            m_width = event->size().width();
            if (onWidth)
                onWidth();
        }
    }

    void scrollContentsBy(int dx, int dy) override
    {
        QPdfView::scrollContentsBy(dx, dy);
        if (onScroll)
            onScroll();
    }

    void paintEvent(QPaintEvent* event) override
    {
        QPdfView::paintEvent(event);
        QPdfDocument* doc = document();
        if (!doc)
            return;
        QPainter painter(viewport());
        painter.setRenderHint(QPainter::Antialiasing);
        QFont font = painter.font();
        font.setPixelSize(11);
        painter.setFont(font);
        const QFontMetricsF metrics(font);
        for (int i = 0; i < doc->pageCount(); ++i) {
            const QRectF page = pageRect(i);
            if (page.bottom() < 0 || page.top() > viewport()->height())
                continue;
            const QString label = QString::number(i + 1);
            const qreal width = std::max(std::ceil(metrics.horizontalAdvance(label)) + 16, 22.0);
            const QRectF pill(page.center().x() - width / 2, page.bottom() - 8 - 18, width, 18);
            painter.setPen(Qt::NoPen);
            painter.setBrush(QColor(0, 0, 0, qRound(0.55 * 255)));
            painter.drawRoundedRect(pill, 9, 9);
            painter.setPen(QColor(255, 255, 255, qRound(0.9 * 255)));
            painter.drawText(pill, Qt::AlignCenter, label);
        }
    }

private:
    // Clears the kept drawings: the margins move by a pixel and back, which
    // QPdfView takes as a new layout.
    void redraw()
    {
        const QMargins margins = documentMargins();
        setDocumentMargins(margins + QMargins(0, 0, 0, 1));
        setDocumentMargins(margins);
    }

    qreal m_width = -1;
    QHash<int, QSize> m_landed;
    int m_staleInARow = 0;
};

class PDFViewImpl final : public PDFView {
public:
    PDFViewImpl(const QByteArray& bytes, QWidget* parent, Callbacks callbacks) : m_callbacks(std::move(callbacks))
    {
        m_view = new FittedPDFView(parent);
        m_document = new QPdfDocument(m_view);
        m_buffer = new QBuffer(m_document);
        m_buffer->setData(bytes);
        m_buffer->open(QIODevice::ReadOnly);
        m_view->setPageMode(QPdfView::PageMode::MultiPage);
        m_view->setZoomMode(QPdfView::ZoomMode::Custom);
        m_view->setDocumentMargins(QMargins(pdfPluginSideMargin, pdfPluginTopMargin, pdfPluginSideMargin, pdfPluginTopMargin));
        m_view->setPageSpacing(2 * pdfPluginTopMargin);
        m_view->setFrameShape(QFrame::NoFrame);
        // Reachable by the keyboard, where the arrows scroll and a reader
        // reads the page.
        m_view->setFocusPolicy(Qt::StrongFocus);
        m_view->onWidth = [this] { fit(); };
        m_view->onScroll = [this] { followPage(); };
        QObject::connect(m_document, &QPdfDocument::statusChanged, m_view, [this](QPdfDocument::Status status) {
            if (status == QPdfDocument::Status::Ready)
                report(m_document->pageCount());
            else if (status == QPdfDocument::Status::Error)
                report(0);
        });
        m_document->load(m_buffer);
    }

    ~PDFViewImpl() override
    {
        if (m_view) {
            QObject::disconnect(m_document, nullptr, m_view, nullptr);
            m_view->onWidth = nullptr;
            m_view->onScroll = nullptr;
            m_view->hide();
            m_view->deleteLater();
        }
    }

    QWidget* widget() const override { return m_view; }

    void setZoom(double zoom) override
    {
        if (zoom == m_zoom)
            return;
        m_zoom = zoom;
        fit();
    }

    void setBackground(const QColor& colour) override
    {
        QPalette palette = m_view->palette();
        palette.setColor(QPalette::Dark, colour);
        palette.setColor(QPalette::Window, colour);
        palette.setColor(QPalette::Base, colour);
        m_view->setPalette(palette);
        m_view->viewport()->setPalette(palette);
        m_view->viewport()->setBackgroundRole(QPalette::Window);
        m_view->viewport()->setAutoFillBackground(true);
    }

    double scale() const override { return m_scale; }
    bool drawnAtShownSize() const override { return m_view && m_view->drawnAtShownSize(); }

private:
    void report(int pages)
    {
        if (m_reported)
            return;
        m_reported = true;
        if (pages > 0) {
            m_view->setDocument(m_document);
            speakPage();
        }
        fit();
        // Told after `open` has returned, even when the load ended inside it.
        // The news waits on an object of this view's own, so a view dropped
        // before it arrives (its widget goes later) is told nothing.
        QMetaObject::invokeMethod(
            &m_life,
            [this, pages] {
                if (m_callbacks.loaded)
                    m_callbacks.loaded(pages);
            },
            Qt::QueuedConnection);
    }

    void fit()
    {
        if (!m_view || !m_view->document() || m_document->pageCount() <= 0)
            return;
        const qreal w = m_document->pagePointSize(0).width();
        const int available = m_view->viewport()->width();
        if (w <= 0 || available <= 32)
            return;
        const qreal f = std::clamp((available - 32) / w, 0.25, 4.0);
        m_scale = m_zoom * f;
        m_view->setZoomFactor(m_scale / FittedPDFView::resolutionScale());
    }

    void followPage()
    {
        if (!m_view || !m_view->document())
            return;
        int page = 0;
        for (int i = 0; i < m_document->pageCount(); ++i) {
            const QRectF rect = m_view->pageRect(i);
            if (rect.bottom() > m_view->viewport()->height() / 3.0) {
                page = i;
                break;
            }
            page = i;
        }
        if (page + 1 != m_page) {
            m_page = page + 1;
            speakPage();
            if (m_callbacks.pageChanged)
                m_callbacks.pageChanged(m_page);
        }
    }

    // The page in view to assistive technology: its number as the view's
    // name, its words as the view's description.
    void speakPage()
    {
        if (!m_view || m_document->pageCount() <= 0)
            return;
        m_view->setAccessibleName(
            QCoreApplication::translate("PDFView", "Page %1 of %2").arg(m_page).arg(m_document->pageCount()));
        m_view->setAccessibleDescription(m_document->getAllText(m_page - 1).text());
    }

    Callbacks m_callbacks;
    // Gone with this view: what was queued for it is dropped.
    QObject m_life;
    QPointer<FittedPDFView> m_view;
    QPdfDocument* m_document = nullptr;
    QBuffer* m_buffer = nullptr;
    double m_zoom = 1.0;
    double m_scale = 1.0;
    int m_page = 1;
    bool m_reported = false;
};

} // namespace

class PDFPlugin final : public QObject, public PDFModule {
    Q_OBJECT
    Q_PLUGIN_METADATA(IID PelmarPDFModule_iid)
    Q_INTERFACES(pelmar::PDFModule)

public:
    std::unique_ptr<PDFView> open(const QByteArray& bytes, QWidget* parent, PDFView::Callbacks callbacks) override
    {
        return std::make_unique<PDFViewImpl>(bytes, parent, std::move(callbacks));
    }
};

} // namespace pelmar

#include "PDFPlugin.moc"
