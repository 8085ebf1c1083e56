#include "app/ui/Links.h"

#include "desktop/SystemPrograms.h"

#include <QAccessible>
#include <QApplication>
#include <QClipboard>
#include <QCoreApplication>
#include <QDesktopServices>
#include <QEvent>
#include <QFileInfo>
#include <QFontMetrics>
#include <QHBoxLayout>
#include <QLabel>
#include <QStringList>
#include <QLoggingCategory>
#include <QMainWindow>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <QProcess>
#include <QPushButton>
#include <QStandardPaths>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>
#include <memory>

namespace pelmar {

namespace {

Q_LOGGING_CATEGORY(linksLog, "pelmar.links")

QString linksTr(const char* text)
{
    return QCoreApplication::translate("Links", text);
}

const QString linksNoticeName = QStringLiteral("linkFailureNotice");
constexpr int linksNoticeShown = 15000;

// Where a window's notices lie: its content, under the menu bar.
QWidget* linksContent(QWidget* window)
{
    if (auto* main = qobject_cast<QMainWindow*>(window); main && main->centralWidget())
        return main->centralWidget();
    return window;
}

// The card at the top of the window that tells of a link the desktop did
// not take: what failed, the link, Copy Link and a close button. A file of
// this computer that no application opens is told as a file, with its
// path to copy.
class LinkFailureNotice final : public QWidget {
public:
    LinkFailureNotice(const QUrl& url, QWidget* content)
        : QWidget(content), m_url(url), m_shown(url.isLocalFile() ? url.toLocalFile() : url.toString()),
          m_content(content)
    {
        setObjectName(linksNoticeName);
        const bool web = url.scheme() == u"http" || url.scheme() == u"https";
        const QString said = url.isLocalFile() ? linksTr("No app on this computer can open this file")
            : web                              ? linksTr("Couldn't open the browser")
                                               : linksTr("Couldn't open the link");
        setAccessibleName(said);
        setAccessibleDescription(m_shown);

        auto* title = new QLabel(said, this);
        title->setObjectName(QStringLiteral("linkFailureTitle"));
        QFont bold = title->font();
        bold.setWeight(QFont::DemiBold);
        title->setFont(bold);
        m_link = new QLabel(this);
        m_link->setObjectName(QStringLiteral("linkFailureLink"));
        m_link->setTextFormat(Qt::PlainText);
        m_link->setTextInteractionFlags(Qt::TextSelectableByMouse);
        m_link->setToolTip(m_shown);
        QPalette faint = m_link->palette();
        faint.setColor(QPalette::WindowText, faint.color(QPalette::PlaceholderText));
        m_link->setPalette(faint);
        auto* column = new QVBoxLayout;
        column->setSpacing(2);
        column->addWidget(title);
        column->addWidget(m_link);

        m_copy = new QPushButton(url.isLocalFile() ? linksTr("Copy Path") : linksTr("Copy Link"), this);
        m_copy->setObjectName(QStringLiteral("linkFailureCopy"));
        connect(m_copy, &QPushButton::clicked, this, [this] {
            QGuiApplication::clipboard()->setText(m_shown);
            m_copy->setText(linksTr("Copied"));
        });
        auto* close = new QToolButton(this);
        close->setObjectName(QStringLiteral("linkFailureClose"));
        close->setText(QStringLiteral("\u2715"));
        close->setAutoRaise(true);
        close->setAccessibleName(linksTr("Close"));
        close->setToolTip(linksTr("Close"));
        connect(close, &QToolButton::clicked, this, &QObject::deleteLater);

        auto* row = new QHBoxLayout(this);
        row->setContentsMargins(16, 10, 10, 10);
        row->setSpacing(12);
        row->addLayout(column, 1);
        row->addWidget(m_copy);
        row->addWidget(close);
        content->installEventFilter(this);
        place();
        // Said for long enough to read and copy, then out of the way.
        QTimer::singleShot(linksNoticeShown, this, &QObject::deleteLater);
    }

    const QUrl& url() const { return m_url; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (watched == m_content && event->type() == QEvent::Resize)
            place();
        return false;
    }

    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        QPainterPath shape;
        shape.addRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 10, 10);
        painter.fillPath(shape, palette().color(QPalette::Base));
        QColor edge = palette().color(QPalette::WindowText);
        edge.setAlphaF(0.16);
        painter.setPen(QPen(edge, 1));
        painter.drawPath(shape);
    }

private:
    void place()
    {
        const int width = std::min(560, std::max(0, m_content->width() - 32));
        m_link->setText(QFontMetrics(m_link->font()).elidedText(m_shown, Qt::ElideMiddle, std::max(80, width - 220)));
        const int height = std::max(sizeHint().height(), minimumSizeHint().height());
        // Low in the window, over the end of a transcript and clear of the
        // composer, where a chat's and the settings' headings are not.
        setGeometry((m_content->width() - width) / 2, std::max(0, m_content->height() - height - 96), width, height);
    }

    QUrl m_url;
    QString m_shown;
    QWidget* m_content;
    QLabel* m_link = nullptr;
    QPushButton* m_copy = nullptr;
};

void linksTellFailure(const QUrl& url, QWidget* near)
{
    QWidget* window = near ? near->window() : QApplication::activeWindow();
    if (!window) {
        // No active window (the link came while another application was in
        // front): the first main window shown.
        for (QWidget* top : QApplication::topLevelWidgets()) {
            if (qobject_cast<QMainWindow*>(top) && top->isVisible()) {
                window = top;
                break;
            }
        }
    }
    if (!window)
        return;
    QWidget* content = linksContent(window);
    // One notice at a time: the newest link's.
    const QList<QWidget*> old = content->findChildren<QWidget*>(linksNoticeName, Qt::FindDirectChildrenOnly);
    qDeleteAll(old);
    auto* notice = new LinkFailureNotice(url, content);
    notice->show();
    notice->raise();
    QAccessibleEvent told(notice, QAccessible::Alert);
    QAccessible::updateAccessibility(&told);
}

// Whether links go to xdg-open through a watched process, and which one
// when not the system's (see `watchDesktopOpener`); set once at launch.
bool linksWatchOpener = false;
QString linksOpener;

// How long xdg-open may take to say it found nothing; past that, it has
// handed the link on (it stays while a browser it started runs).
constexpr int linksOpenerVerdict = 10000;

// Runs xdg-open on the link and tells the window when it ends in failure:
// Debian's xdg-open exits 3 or 4 when no browser or handler is found,
// which a detached start (QDesktopServices') never hears of.
bool linksRunOpener(const QString& opener, const QUrl& url, QWidget* near)
{
    auto* process = new QProcess(QCoreApplication::instance());
    process->setProgram(opener);
    process->setArguments({url.toString(QUrl::FullyEncoded)});
    // No pipes: a browser it starts inherits nothing of ours.
    process->setStandardInputFile(QProcess::nullDevice());
    process->setStandardOutputFile(QProcess::nullDevice());
    process->setStandardErrorFile(QProcess::nullDevice());
    QPointer<QWidget> from(near);
    auto verdict = std::make_shared<bool>(false);
    const auto fail = [url, from, verdict] {
        if (*verdict)
            return;
        *verdict = true;
        qCWarning(linksLog) << "xdg-open found nothing to open a link to" << url.scheme() << url.host();
        linksTellFailure(url, from);
    };
    QObject::connect(process, &QProcess::finished, process, [process, fail, verdict](int code, QProcess::ExitStatus status) {
        if (status != QProcess::NormalExit || code != 0)
            fail();
        *verdict = true;
        process->deleteLater();
    });
    QObject::connect(process, &QProcess::errorOccurred, process, [process, fail](QProcess::ProcessError error) {
        if (error == QProcess::FailedToStart) {
            fail();
            process->deleteLater();
        }
    });
    QTimer::singleShot(linksOpenerVerdict, process, [verdict] { *verdict = true; });
    process->start();
    return true;
}

} // namespace

namespace Links {

bool allowed(const QUrl& url)
{
    static const QStringList schemes{QStringLiteral("http"), QStringLiteral("https"), QStringLiteral("mailto"),
                                     QStringLiteral("obsidian"), QStringLiteral("tel")};
    // An invalid address would reach the system's handler as an empty text,
    // and a web address without a host ("http:/etc/passwd") names no site.
    if (!url.isValid())
        return false;
    const QString scheme = url.scheme().toLower();
    if ((scheme == u"http" || scheme == u"https") && url.host().isEmpty())
        return false;
    return schemes.contains(scheme);
}

bool openAllowed(const QUrl& url)
{
    return allowed(url) && open(url);
}

void watchDesktopOpener(bool watch, const QString& opener)
{
    linksWatchOpener = watch;
    linksOpener = opener;
}

bool open(const QUrl& url, QWidget* near)
{
    if (linksWatchOpener) {
        QString opener =
            linksOpener.isEmpty() ? systemProgram(QStringLiteral("xdg-open")).value_or(QString()) : linksOpener;
        if (!opener.isEmpty() && !QFileInfo(opener).isExecutable())
            opener.clear();
        if (!opener.isEmpty())
            return linksRunOpener(opener, url, near);
        // Qt's own way would run an xdg-open it finds on the PATH, which is
        // never the system's here: the link is shown to be copied instead.
        if (!QStandardPaths::findExecutable(QStringLiteral("xdg-open")).isEmpty()) {
            qCWarning(linksLog) << "nothing could open a link to" << url.scheme() << url.host()
                                << "(an xdg-open on the PATH is not the system's)";
            linksTellFailure(url, near);
            return false;
        }
    }
    if (QDesktopServices::openUrl(url))
        return true;
    // The link's host only: its path and query may carry what no log keeps.
    qCWarning(linksLog) << "nothing could open a link to" << url.scheme() << url.host();
    linksTellFailure(url, near);
    return false;
}

QWidget* failureNotice(QWidget* window)
{
    if (!window)
        return nullptr;
    QWidget* content = linksContent(window);
    for (QWidget* notice : content->findChildren<QWidget*>(linksNoticeName, Qt::FindDirectChildrenOnly)) {
        if (notice->isVisible())
            return notice;
    }
    return nullptr;
}

} // namespace Links

} // namespace pelmar
