#include "app/feedback/DesktopFeedbackSheet.h"

#include "app/feedback/private/FeedbackSheetParts.h"
#include "app/kit/SettingsBlocks.h"
#include "app/ui/Controls.h"
#include "app/ui/Icons.h"
#include "app/ui/ProminentButton.h"
#include "app/ui/Theme.h"
#include "core/store/AgentRoster.h"

#include <QCoreApplication>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QGraphicsOpacityEffect>
#include <QHBoxLayout>
#include <QLabel>
#include <QMimeData>
#include <QPainter>
#include <QPlainTextEdit>
#include <QVBoxLayout>
#include <QVariantAnimation>

#include <algorithm>
#include <functional>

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

} // namespace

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
    // A stop of Tab, pressed by Space, Return and Enter as a click does.
    m_primary->setFocusPolicy(Qt::TabFocus);
    pressOnReturn(m_primary);
    connect(m_primary, &QAbstractButton::clicked, this, &DesktopFeedbackSheet::primaryPressed);
    auto* buttonRow = new QVBoxLayout;
    buttonRow->setContentsMargins(look.px(32), look.px(28), look.px(32), look.px(24));
    buttonRow->addWidget(m_primary);
    outer->addLayout(buttonRow);
    if (page() == Page::question) {
        auto* other = new FeedbackSheetTextButton(m_theme, feedbackSheetTr("Don\u2019t Include and Continue"), m_page);
        // Return with the keyboard on it answers as it says, not as the
        // sheet's default does.
        pressOnReturn(other);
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
    } else if (page() == Page::done) {
        // The field that had the keys went with the page it was on: the
        // keys stay in the sheet, on Done, so Return and Escape close it.
        m_primary->setFocus(Qt::OtherFocusReason);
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

    const QList<FeedbackAgent> choices = FeedbackAgent::choices(roster().agents());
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

} // namespace pelmar
