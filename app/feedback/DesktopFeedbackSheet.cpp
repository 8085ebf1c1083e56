#include "app/feedback/DesktopFeedbackSheet.h"

#include "app/feedback/private/FeedbackSheetParts.h"
#include "app/kit/SettingsBlocks.h"
#include "app/state/ViewerWork.h"
#include "app/ui/Controls.h"
#include "app/ui/Icons.h"
#include "app/ui/ProminentButton.h"
#include "app/ui/Theme.h"
#include "app/ui/WindowSheet.h"
#include "core/account/PelmarAPIError.h"
#include "core/base/Detach.h"
#include "core/common/AppLanguage.h"
#include "core/diagnostics/RecentActivity.h"
#include "core/feedback/DeviceFacts.h"
#include "core/feedback/Diagnostics.h"
#include "core/store/AppStore.h"
#include "desktop/DesktopPaths.h"
#include "desktop/FeedbackPictures.h"

#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFile>
#include <QFileDialog>
#include <QGraphicsOpacityEffect>
#include <QHBoxLayout>
#include <QImageReader>
#include <QKeyEvent>
#include <QLabel>
#include <QMimeData>
#include <QPainter>
#include <QPlainTextEdit>
#include <QVBoxLayout>
#include <QVariantAnimation>

#include <algorithm>
#include <cmath>

namespace pelmar {

namespace {

QString feedbackSheetTr(const char* text)
{
    return QCoreApplication::translate("DesktopFeedbackSheet", text);
}

QLabel* feedbackSheetLabel(const QString& text, const QFont& font, const QColor& colour, QWidget* parent)
{
    auto* label = new QLabel(text, parent);
    label->setTextFormat(Qt::PlainText);
    label->setWordWrap(true);
    label->setFont(font);
    QPalette palette = label->palette();
    palette.setColor(QPalette::WindowText, colour);
    label->setPalette(palette);
    return label;
}

// "Don’t Include and Continue": a line of tinted text, the whole width
// clickable.
class FeedbackSheetTextButton final : public HandButton {
public:
    FeedbackSheetTextButton(Theme& theme, const QString& text, QWidget* parent) : HandButton(parent), m_theme(theme)
    {
        setText(text);
        setAccessibleName(text);
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    }
    QSize sizeHint() const override { return {m_theme.look().px(200), m_theme.look().px(28)}; }

protected:
    void paintEvent(QPaintEvent*) override
    {
        const Look& look = m_theme.look();
        QPainter painter(this);
        painter.setFont(look.font(13, QFont::Medium));
        painter.setPen(look.toggleTint());
        painter.drawText(rect(), Qt::AlignCenter, text());
    }

private:
    Theme& m_theme;
};

// The screenshots row: the tiles, and a target for dropped files.
class FeedbackSheetShotsRow final : public QWidget {
public:
    FeedbackSheetShotsRow(std::function<bool(const QList<QUrl>&)> take, QWidget* parent)
        : QWidget(parent), m_take(std::move(take))
    {
        setAcceptDrops(true);
    }

protected:
    void dragEnterEvent(QDragEnterEvent* event) override
    {
        if (event->mimeData()->hasUrls())
            event->acceptProposedAction();
    }
    void dragMoveEvent(QDragMoveEvent* event) override
    {
        if (event->mimeData()->hasUrls())
            event->acceptProposedAction();
    }
    void dropEvent(QDropEvent* event) override
    {
        if (m_take(event->mimeData()->urls()))
            event->acceptProposedAction();
    }

private:
    std::function<bool(const QList<QUrl>&)> m_take;
};

QColor feedbackSheetGround(const Look& look)
{
    return look.sheetFill();
}

} // namespace

// The send runs as a coroutine of its own, holding the sheet weakly: a sheet
// gone meanwhile hears nothing.
struct DesktopFeedbackSheetSend {
    static QCoro::Task<> run(QPointer<DesktopFeedbackSheet> sheet, FeedbackReport copy, DeviceFacts facts,
                             std::optional<QString> diagnostics, QPointer<AppStore> store)
    {
        std::exception_ptr failure;
        try {
            if (!store)
                throw PelmarAPIError(QStringLiteral("Sign in to Pelmar first."), 401);
            co_await copy.send(facts, diagnostics, *store);
        } catch (...) {
            failure = std::current_exception();
        }
        if (sheet)
            sheet->finishSend(failure);
    }
};

DesktopFeedbackSheet::DesktopFeedbackSheet(AppStore& store, Theme& theme, Kind kind, QWidget* parent)
    : QDialog(parent), m_store(store), m_theme(theme), m_kind(kind), m_report(kind), m_asked(kind == Kind::feedback)
{
    setObjectName(QStringLiteral("feedbackSheet"));
    // A sheet of its window, not a window of its own: a press in the window
    // closes it.
    setWindowModality(Qt::NonModal);
    new WindowSheet(this, [this] { closeUnlessSending(); });
    setAttribute(Qt::WA_DeleteOnClose, false);
    setWindowTitle(kind == Kind::issue ? tr("Report an Issue") : tr("Send Feedback"));

    auto* root = new QVBoxLayout(this);
    root->setContentsMargins(0, 0, 0, 0);
    root->setSpacing(0);

    auto* header = new QWidget(this);
    auto* headerRow = new QHBoxLayout(header);
    m_back = new GlassDiscButton(theme, QStringLiteral("chevron.left"), tr("Back"), 32, false, header);
    m_back->setToolTip(tr("Back"));
    m_back->setFocusPolicy(Qt::NoFocus);
    connect(m_back, &QAbstractButton::clicked, this, &DesktopFeedbackSheet::goBack);
    m_close = new GlassDiscButton(theme, QStringLiteral("xmark"), tr("Close"), 32, false, header);
    m_close->setToolTip(tr("Close"));
    m_close->setFocusPolicy(Qt::NoFocus);
    connect(m_close, &QAbstractButton::clicked, this, &DesktopFeedbackSheet::closeUnlessSending);
    m_title = new QLabel(windowTitle(), header);
    m_title->setAlignment(Qt::AlignCenter);
    m_title->setAccessibleName(windowTitle());
    headerRow->addWidget(m_back);
    headerRow->addWidget(m_close);
    headerRow->addStretch(1);
    root->addWidget(header);
    // The title spans the sheet, centred whatever discs show.
    m_title->setParent(header);
    header->installEventFilter(this);

    // A page change eases the sheet's height over the new page fading in.
    m_ease = new QVariantAnimation(this);
    m_ease->setDuration(180);
    m_ease->setEasingCurve(QEasingCurve::OutCubic);
    m_ease->setStartValue(0.0);
    m_ease->setEndValue(1.0);
    connect(m_ease, &QVariantAnimation::valueChanged, this, [this](const QVariant& value) {
        const double t = value.toDouble();
        setFixedHeight(m_easeFrom + int(std::lround((m_easeTo - m_easeFrom) * t)));
        if (auto* effect = qobject_cast<QGraphicsOpacityEffect*>(m_page ? m_page->graphicsEffect() : nullptr))
            effect->setOpacity(t);
    });
    connect(m_ease, &QAbstractAnimation::finished, this, [this] {
        if (m_page)
            m_page->setGraphicsEffect(nullptr);
        layout()->setEnabled(true);
        fitHeight();
    });

    followLook(theme, this, [this, headerRow](const Look& look) {
        setFixedWidth(look.px(sheetWidth));
        headerRow->setContentsMargins(look.px(16), look.px(16), look.px(16), look.px(8));
        m_title->setFont(look.font(17, QFont::Medium));
        QPalette palette = m_title->palette();
        palette.setColor(QPalette::WindowText, look.ink());
        m_title->setPalette(palette);
        QPalette ground = this->palette();
        ground.setColor(QPalette::Window, feedbackSheetGround(look));
        setPalette(ground);
        setAutoFillBackground(true);
        rebuild();
    });
}

DesktopFeedbackSheet::~DesktopFeedbackSheet() = default;

DesktopFeedbackSheet::Page DesktopFeedbackSheet::page() const
{
    if (m_sent)
        return Page::done;
    if (m_asked)
        return m_kind == Kind::issue ? Page::issue : Page::feedback;
    return Page::question;
}

QStringList DesktopFeedbackSheet::pageTexts() const
{
    QStringList texts;
    if (!m_page)
        return texts;
    for (const QLabel* label : m_page->findChildren<QLabel*>()) {
        if (!label->text().isEmpty() && !label->isHidden())
            texts.append(label->text());
    }
    return texts;
}

void DesktopFeedbackSheet::rebuild(bool eased)
{
    const Look& look = m_theme.look();
    settle();
    const int before = height();
    auto* root = static_cast<QVBoxLayout*>(layout());
    if (m_page) {
        // Taken out now: a layout held still by a page change would miss
        // the page's going.
        root->removeWidget(m_page);
        m_page->hide();
        m_page->deleteLater();
    }
    m_editor = nullptr;
    m_agentMenu = nullptr;
    m_shotsRow = nullptr;
    m_addTile = nullptr;
    m_secondary = nullptr;
    m_page = new QWidget(this);
    auto* outer = new QVBoxLayout(m_page);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->setSpacing(0);
    auto* column = new QVBoxLayout;
    outer->addLayout(column);
    switch (page()) {
    case Page::question:
        buildQuestion(column);
        break;
    case Page::feedback:
        buildFeedback(column);
        break;
    case Page::issue:
        buildIssue(column);
        break;
    case Page::done:
        buildDone(column);
        break;
    }
    static const char* const titles[] = {"Include and Continue", "Send Feedback", "Submit", "Done"};
    m_primary = new ProminentButton(m_theme, feedbackSheetTr(titles[int(page())]), m_page);
    m_primary->setAutoDefault(false);
    m_primary->setFocusPolicy(Qt::NoFocus);
    connect(m_primary, &QAbstractButton::clicked, this, &DesktopFeedbackSheet::primaryPressed);
    auto* buttonRow = new QVBoxLayout;
    buttonRow->setContentsMargins(look.px(32), look.px(28), look.px(32), look.px(24));
    buttonRow->addWidget(m_primary);
    outer->addLayout(buttonRow);
    if (page() == Page::question) {
        auto* other = new FeedbackSheetTextButton(m_theme, feedbackSheetTr("Don\u2019t Include and Continue"), m_page);
        connect(other, &QAbstractButton::clicked, this, [this] { chooseDiagnostics(false); });
        m_secondary = other;
        auto* otherRow = new QVBoxLayout;
        // It rises into the primary button's bottom padding.
        otherRow->setContentsMargins(look.px(32), 0, look.px(32), look.px(20));
        buttonRow->setContentsMargins(look.px(32), look.px(28), look.px(32), look.px(12));
        otherRow->addWidget(other);
        outer->addLayout(otherRow);
    }
    root->addWidget(m_page);
    m_page->show();
    placeHeaderDiscs();
    refreshPrimary();
    if (m_editor) {
        m_editor->setText(m_report.message);
        // Back on the page, writing goes on where it stopped.
        m_editor->field()->moveCursor(QTextCursor::End);
        m_editor->field()->setFocus(Qt::OtherFocusReason);
    }
    fitHeight();
    if (eased && isVisible() && !m_theme.reduceMotion() && before != height()) {
        // The new page is laid out at its full height, then uncovered.
        m_easeFrom = before;
        m_easeTo = height();
        layout()->setEnabled(false);
        auto* effect = new QGraphicsOpacityEffect(m_page);
        effect->setOpacity(0);
        m_page->setGraphicsEffect(effect);
        setFixedHeight(before);
        m_ease->start();
    }
}

void DesktopFeedbackSheet::settle()
{
    if (m_ease->state() == QAbstractAnimation::Running)
        m_ease->setCurrentTime(m_ease->duration());
}

void DesktopFeedbackSheet::fitHeight()
{
    if (m_ease->state() == QAbstractAnimation::Running)
        return;
    // The sheet keeps its width; the pages' wrapped texts and topics decide
    // the height for it.
    const int width = m_theme.look().px(sheetWidth);
    layout()->activate();
    const QSize fitted(width, layout()->totalHeightForWidth(width));
    if (minimumSize() != fitted || maximumSize() != fitted)
        setFixedSize(fitted);
}

bool DesktopFeedbackSheet::event(QEvent* event)
{
    const bool done = QDialog::event(event);
    if (event->type() == QEvent::LayoutRequest)
        fitHeight();
    return done;
}

void DesktopFeedbackSheet::buildQuestion(QVBoxLayout* column)
{
    const Look& look = m_theme.look();
    column->setContentsMargins(look.px(32), look.px(8), look.px(32), 0);
    column->setSpacing(look.px(12));
    column->addWidget(feedbackSheetLabel(feedbackSheetTr("Include logs and diagnostics?"), look.font(20, QFont::Medium),
                                         look.ink(), m_page));
    for (const char* text :
         {"Your device, the app\u2019s version and your account always come with a report, so we can find the problem.",
          "You can also include the app\u2019s recent activity: what it asked our server and when, and how the "
          "connections to your computer went. Never your messages.",
          "Next, you\u2019ll say what went wrong and can add screenshots. What you send goes to Quillfen and is only "
          "used to fix the problem."})
        column->addWidget(feedbackSheetLabel(feedbackSheetTr(text), look.font(13), look.ink(0.6), m_page));
}

void DesktopFeedbackSheet::buildFeedback(QVBoxLayout* column)
{
    const Look& look = m_theme.look();
    Theme& theme = m_theme;
    column->setContentsMargins(look.px(32), look.px(8), look.px(32), 0);
    column->setSpacing(look.px(22));
    auto* message = new SettingsGroup(theme, std::nullopt, m_page);
    message->setFooter(feedbackSheetTr("Ideas, questions, things you\u2019d change. We read every one."));
    m_editor = new DesktopFeedbackEditor(theme, feedbackSheetTr("What\u2019s on your mind?"), message);
    connect(m_editor, &DesktopFeedbackEditor::textChanged, this, [this](const QString& text) {
        m_report.message = text;
        refreshSendable();
    });
    message->addRow(m_editor);
    m_editor->field()->installEventFilter(this);
    column->addWidget(message);

    const QList<FeedbackAgent> choices = FeedbackAgent::choices(m_store.agents());
    if (!choices.isEmpty()) {
        auto* about = new SettingsGroup(theme, feedbackSheetTr("Was it about one of your agents?"), m_page);
        // The settings pages' menu picker: its face is the chosen agent's
        // label, the menu "None" and then every choice.
        SettingsMenu::Options options{{QVariant(), feedbackSheetTr("None")}};
        for (const FeedbackAgent& choice : choices)
            options.append({choice.id, choice.label()});
        const QVariant current = m_report.agent ? QVariant(m_report.agent->id) : QVariant();
        auto* line = new SettingsMenu(theme, feedbackSheetTr("Agent"), options, current, about);
        line->setDivided(false);
        connect(line, &SettingsMenu::picked, this, [this, line, choices](const QVariant& value) {
            const auto chosen = std::find_if(choices.begin(), choices.end(),
                                             [&](const FeedbackAgent& choice) { return choice.id == value.toString(); });
            setAgent(value.isNull() || chosen == choices.end() ? std::nullopt : std::optional(*chosen));
            line->setValue(m_report.agent ? QVariant(m_report.agent->id) : QVariant());
        });
        m_agentMenu = line;
        about->addRow(line);
        column->addWidget(about);
    }
    if (m_failure)
        column->addWidget(feedbackSheetLabel(*m_failure, look.font(12), look.danger(), m_page));
}

void DesktopFeedbackSheet::buildIssue(QVBoxLayout* column)
{
    const Look& look = m_theme.look();
    Theme& theme = m_theme;
    column->setContentsMargins(look.px(32), look.px(8), look.px(32), 0);
    column->setSpacing(look.px(22));
    auto* message = new SettingsGroup(theme, feedbackSheetTr("What went wrong?"), m_page);
    m_editor = new DesktopFeedbackEditor(theme, feedbackSheetTr("What happened, and what did you expect?"), message);
    connect(m_editor, &DesktopFeedbackEditor::textChanged, this, [this](const QString& text) {
        m_report.message = text;
        refreshSendable();
    });
    message->addRow(m_editor);
    m_editor->field()->installEventFilter(this);
    column->addWidget(message);

    auto heading = [&](const char* text) {
        QLabel* label = feedbackSheetLabel(feedbackSheetTr(text), look.font(13, QFont::Medium), look.ink(0.6), m_page);
        label->setAccessibleDescription(QStringLiteral("heading"));
        return label;
    };
    auto* shots = new QVBoxLayout;
    shots->setSpacing(look.px(8));
    shots->addWidget(heading("Screenshots"));
    m_shotsRow = new FeedbackSheetShotsRow([this](const QList<QUrl>& urls) { return takeDrop(urls); }, m_page);
    auto* shotsLine = new QHBoxLayout(m_shotsRow);
    shotsLine->setContentsMargins(0, 0, 0, 0);
    shotsLine->setSpacing(look.px(10));
    shots->addWidget(m_shotsRow);
    column->addLayout(shots);
    rebuildShots();

    auto* topics = new QVBoxLayout;
    topics->setSpacing(look.px(8));
    topics->addWidget(heading("What\u2019s it about?"));
    auto* chips = new QWidget(m_page);
    auto* flow = new DesktopFeedbackFlow(chips);
    flow->setFlowSpacing(look.px(8));
    for (const FeedbackTopic& topic : FeedbackTopic::all()) {
        auto* chip = new DesktopFeedbackChip(theme, topic, chips);
        chip->setOn(m_report.topics.contains(topic.id));
        connect(chip, &QAbstractButton::clicked, this, [this, id = topic.id] { toggleTopic(id); });
        flow->addWidget(chip);
    }
    QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    policy.setHeightForWidth(true);
    chips->setSizePolicy(policy);
    topics->addWidget(chips);
    column->addLayout(topics);

    auto* notes = new QVBoxLayout;
    notes->setSpacing(look.px(6));
    if (m_failure)
        notes->addWidget(feedbackSheetLabel(*m_failure, look.font(12), look.danger(), m_page));
    notes->addWidget(feedbackSheetLabel(
        feedbackSheetTr("What you send goes to Quillfen and is only used to fix the problem."), look.font(12),
        look.ink(0.6), m_page));
    column->addLayout(notes);
}

void DesktopFeedbackSheet::buildDone(QVBoxLayout* column)
{
    const Look& look = m_theme.look();
    column->setContentsMargins(look.px(32), look.px(20), look.px(32), 0);
    column->setSpacing(look.px(10));
    auto* mark = new QLabel(m_page);
    const int side = look.px(40);
    mark->setPixmap(Icons::pixmap(u"checkmark.circle.fill", look.pt(40), look.toggleTint(), devicePixelRatioF()));
    mark->setMinimumHeight(side);
    mark->setAlignment(Qt::AlignCenter);
    column->addWidget(mark);
    const bool issue = m_kind == Kind::issue;
    QLabel* title = feedbackSheetLabel(feedbackSheetTr(issue ? "Report sent" : "Feedback sent"),
                                       look.font(17, QFont::Medium), look.ink(), m_page);
    QLabel* thanks = feedbackSheetLabel(
        feedbackSheetTr(issue ? "Thank you. We\u2019ll look into it." : "Thank you. We read every one."), look.font(13),
        look.ink(0.6), m_page);
    for (QLabel* label : {title, thanks}) {
        label->setAlignment(Qt::AlignCenter);
        column->addWidget(label);
    }
}

void DesktopFeedbackSheet::rebuildShots()
{
    if (!m_shotsRow)
        return;
    auto* line = static_cast<QHBoxLayout*>(m_shotsRow->layout());
    while (QLayoutItem* item = line->takeAt(0)) {
        if (QWidget* widget = item->widget()) {
            widget->hide();
            widget->deleteLater();
        }
        delete item;
    }
    m_addTile = nullptr;
    Theme& theme = m_theme;
    for (qsizetype i = 0; i < m_report.screenshots.size(); ++i) {
        auto* shot = new DesktopFeedbackShot(theme, m_report.screenshots[i], m_shotsRow);
        connect(shot, &DesktopFeedbackShot::removeRequested, this, [this, i] { removeScreenshot(i); });
        line->addWidget(shot);
    }
    if (m_report.screenshotsLeft() > 0) {
        m_addTile = new DesktopFeedbackAddTile(theme, m_shotsRow);
        connect(m_addTile, &QAbstractButton::clicked, this, &DesktopFeedbackSheet::pickScreenshots);
        line->addWidget(m_addTile);
    }
    line->addStretch(1);
    if (m_addTile || !m_report.screenshots.isEmpty())
        m_shotsRow->setMinimumHeight(m_theme.look().px(64));
}

void DesktopFeedbackSheet::refreshPrimary()
{
    if (!m_primary)
        return;
    refreshSendable();
    m_primary->setBusy(m_sending);
    m_close->setEnabled(!m_sending);
    m_back->setEnabled(!m_sending);
}

// A keystroke changes only whether the report may go: the header and the
// rest of the page stay as they are.
void DesktopFeedbackSheet::refreshSendable()
{
    if (!m_primary)
        return;
    const Page now = page();
    const bool enabled = now == Page::question || now == Page::done || m_report.isReady();
    m_primary->setEnabled(enabled && !m_sending);
}

void DesktopFeedbackSheet::placeHeaderDiscs()
{
    // The discs move only when Back comes or goes, not at every rebuild of
    // the same page (a failed send shows its text on a fresh page).
    if (m_discsWithBack == showsBack())
        return;
    m_discsWithBack = showsBack();
    m_back->setVisible(showsBack());
    // With Back shown, Close moves to the far end.
    auto* headerRow = static_cast<QHBoxLayout*>(m_close->parentWidget()->layout());
    headerRow->removeWidget(m_close);
    headerRow->removeWidget(m_back);
    while (QLayoutItem* item = headerRow->takeAt(0))
        delete item;
    if (showsBack()) {
        headerRow->addWidget(m_back);
        headerRow->addStretch(1);
        headerRow->addWidget(m_close);
    } else {
        headerRow->addWidget(m_close);
        headerRow->addStretch(1);
    }
    m_title->setGeometry(m_close->parentWidget()->rect());
    m_title->lower();
}

void DesktopFeedbackSheet::primaryPressed()
{
    switch (page()) {
    case Page::question:
        chooseDiagnostics(true);
        break;
    case Page::feedback:
    case Page::issue:
        submit();
        break;
    case Page::done:
        closeUnlessSending();
        break;
    }
}

void DesktopFeedbackSheet::chooseDiagnostics(bool include)
{
    m_report.includesDiagnostics = include;
    m_asked = true;
    rebuild(true);
}

void DesktopFeedbackSheet::goBack()
{
    if (m_sending || !showsBack())
        return;
    m_asked = false;
    rebuild();
}

void DesktopFeedbackSheet::toggleTopic(const QString& id)
{
    m_report.toggleTopic(id);
    // The chip shows the report's choice, however the topic was toggled.
    if (m_page) {
        for (DesktopFeedbackChip* chip : m_page->findChildren<DesktopFeedbackChip*>())
            chip->setOn(m_report.topics.contains(chip->topic().id));
    }
}

void DesktopFeedbackSheet::setAgent(const std::optional<FeedbackAgent>& agent)
{
    m_report.agent = agent;
}

void DesktopFeedbackSheet::submit()
{
    if (!m_report.isReady() || m_sending)
        return;
    m_sending = true;
    m_failure.reset();
    refreshPrimary();
    // What is sent is the report as it stands now, whatever is typed next.
    FeedbackReport copy = m_report;
    const QString language = AppLanguage::currentCode();
    std::optional<QStringList> storeLines;
    QStringList activity;
    if (copy.includesDiagnostics) {
        storeLines = Diagnostics::storeLines(m_store);
        activity = RecentActivity::lines();
    }
    const QString folder = copy.includesDiagnostics ? DesktopPaths::appData() : QString();
    struct Gathered {
        DeviceFacts facts;
        std::optional<QString> diagnostics;
    };
    // The facts and the logs come from files: read off the GUI thread.
    runOffThread(
        this,
        [language, storeLines, activity, folder]() {
            Gathered gathered;
            gathered.facts = DeviceFacts::current();
            gathered.facts.language = language;
            if (storeLines)
                gathered.diagnostics =
                    Diagnostics::text(gathered.facts, *storeLines, activity, Diagnostics::logTails(folder));
            return gathered;
        },
        [this, copy](Gathered gathered) { startSend(copy, gathered.facts, gathered.diagnostics); });
}

void DesktopFeedbackSheet::startSend(FeedbackReport copy, DeviceFacts facts, std::optional<QString> diagnostics)
{
    runDetached(DesktopFeedbackSheetSend::run(QPointer<DesktopFeedbackSheet>(this), std::move(copy), std::move(facts),
                                              std::move(diagnostics), QPointer<AppStore>(&m_store)));
}

void DesktopFeedbackSheet::finishSend(std::exception_ptr failure)
{
    m_sending = false;
    if (!failure) {
        m_sent = true;
        rebuild(true);
        return;
    }
    QString text = tr("Couldn\u2019t send it. Check your connection and try again.");
    try {
        std::rethrow_exception(failure);
    } catch (const PelmarAPIError& error) {
        // The service's own words for a refused report, as plain text.
        if (error.status() == 400 && !error.description().isEmpty())
            text = error.description();
    } catch (...) {
    }
    m_failure = text;
    rebuild();
}

void DesktopFeedbackSheet::addScreenshots(const QStringList& paths)
{
    const QStringList kept = paths.mid(0, m_report.screenshotsLeft());
    if (kept.isEmpty())
        return;
    ++m_reading;
    runOffThread(
        this,
        [kept]() {
            QList<QByteArray> pictures;
            for (const QString& path : kept) {
                QFile file(path);
                if (!file.open(QIODevice::ReadOnly))
                    continue;
                if (std::optional<QByteArray> jpeg = FeedbackPictures::jpeg(file.readAll()))
                    pictures.append(*jpeg);
            }
            return pictures;
        },
        [this](QList<QByteArray> pictures) {
            --m_reading;
            // The room is measured again: another addition may have come first.
            m_report.screenshots.append(pictures.mid(0, m_report.screenshotsLeft()));
            rebuildShots();
            fitHeight();
            Q_EMIT screenshotsChanged();
        });
}

bool DesktopFeedbackSheet::takeDrop(const QList<QUrl>& urls)
{
    QStringList paths;
    for (const QUrl& url : urls) {
        if (url.isLocalFile())
            paths.append(url.toLocalFile());
    }
    // Taken whenever an address came, room or not.
    if (paths.isEmpty())
        return false;
    addScreenshots(paths);
    return true;
}

void DesktopFeedbackSheet::removeScreenshot(qsizetype index)
{
    if (index < 0 || index >= m_report.screenshots.size())
        return;
    m_report.screenshots.removeAt(index);
    rebuildShots();
    fitHeight();
    Q_EMIT screenshotsChanged();
}

void DesktopFeedbackSheet::pickScreenshots()
{
    QStringList patterns;
    for (const QByteArray& format : QImageReader::supportedImageFormats())
        patterns.append(QStringLiteral("*.") + QString::fromLatin1(format));
    auto* dialog = new QFileDialog(nullptr, tr("Choose screenshots to add"));
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->setFileMode(QFileDialog::ExistingFiles);
    dialog->setNameFilter(tr("Images (%1)").arg(patterns.join(u' ')));
    QPointer<DesktopFeedbackSheet> self(this);
    connect(dialog, &QFileDialog::filesSelected, this, [self](const QStringList& files) {
        if (self)
            self->addScreenshots(files);
    });
    dialog->open();
}

void DesktopFeedbackSheet::closeUnlessSending()
{
    if (!m_sending)
        QDialog::reject();
}

void DesktopFeedbackSheet::reject()
{
    closeUnlessSending();
}

void DesktopFeedbackSheet::keyPressEvent(QKeyEvent* event)
{
    const Qt::KeyboardModifiers mods = event->modifiers() & ~Qt::KeypadModifier;
    const bool enter = event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter;
    if (event->key() == Qt::Key_Escape && mods == Qt::NoModifier) {
        closeUnlessSending();
        return;
    }
    if (enter && mods == Qt::NoModifier && (page() == Page::question || page() == Page::done)) {
        primaryPressed();
        return;
    }
    if (enter && mods == Qt::ControlModifier && (page() == Page::feedback || page() == Page::issue)) {
        submit();
        return;
    }
    QDialog::keyPressEvent(event);
}

bool DesktopFeedbackSheet::eventFilter(QObject* watched, QEvent* event)
{
    if (m_close && watched == m_close->parentWidget() && event->type() == QEvent::Resize) {
        m_title->setGeometry(m_close->parentWidget()->rect());
        return false;
    }
    if (m_editor && watched == m_editor->field() && event->type() == QEvent::KeyPress) {
        // Ctrl+Return sends from inside the message; plain Return is a line.
        const auto* key = static_cast<QKeyEvent*>(event);
        const bool enter = key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter;
        if (enter && (key->modifiers() & ~Qt::KeypadModifier) == Qt::ControlModifier) {
            submit();
            return true;
        }
        return false;
    }
    return QDialog::eventFilter(watched, event);
}

void DesktopFeedbackSheet::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    // In its window, the sheet's layer places it.
    if (!isWindow())
        return;
    if (QWidget* host = parentWidget() ? parentWidget()->window() : nullptr) {
        const QRect frame = host->geometry();
        move(frame.center().x() - width() / 2, frame.top() + std::max(0, (frame.height() - height()) / 3));
    }
}

void presentFeedbackSheets(FeedbackSheets& sheets, AppStore& store, Theme& theme, QWidget* host)
{
    auto sheet = std::make_shared<QPointer<DesktopFeedbackSheet>>();
    auto follow = [&sheets, &store, &theme, host, sheet] {
        const std::optional<FeedbackSheets::Kind> kind = sheets.showing();
        if (*sheet && (!kind || (*sheet)->kind() != *kind)) {
            DesktopFeedbackSheet* old = *sheet;
            *sheet = nullptr;
            old->hide();
            old->deleteLater();
        }
        if (!kind || *sheet || !host->window())
            return;
        // Every showing starts from an empty report.
        auto* made = new DesktopFeedbackSheet(store, theme, *kind, host->window());
        *sheet = made;
        QObject::connect(made, &QDialog::finished, host, [&sheets, sheet, made] {
            if (*sheet == made) {
                *sheet = nullptr;
                made->deleteLater();
                sheets.setShowing(std::nullopt);
            }
        });
        made->show();
    };
    QObject::connect(&sheets, &FeedbackSheets::showingChanged, host, follow);
    if (sheets.showing())
        follow();
}

} // namespace pelmar

#include "moc_DesktopFeedbackSheet.cpp"
