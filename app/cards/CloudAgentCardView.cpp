#include "app/cards/CloudAgentCardView.h"

#include "app/kit/CardButton.h"
#include "app/kit/CardParts.h"
#include "app/kit/CardShell.h"
#include "app/kit/ContentParts.h"
#include "app/kit/StatusPill.h"
#include "core/base/CancelToken.h"
#include "core/base/Clock.h"
#include "core/base/Detach.h"
#include "core/store/CardAnswers.h"

#include <QCoreApplication>
#include <QHBoxLayout>
#include <QVBoxLayout>

#include <chrono>

namespace pelmar {

namespace {

QString cloudAgentWords(const char* text)
{
    return QCoreApplication::translate("CloudAgentCardView", text);
}

QColor cloudAgentRemovalRed(const Look& look)
{
    return look.danger();
}

// One loop per binding: it ends when the card goes, is bound to another
// run, hides, or the delay says stop. A read under way when that happens
// may still land (the state outlives the card).
QCoro::Task<> cloudAgentPoll(QPointer<CloudAgentCardView> self, CardAnswers& cards, Sleeper& sleeper,
                             std::shared_ptr<CloudAgentCardView::State> state, QString bcId,
                             std::function<bool()> current, std::function<void()> landed,
                             std::function<void()> ended)
{
    while (self && current()) {
        const CloudAgentInfo::Read read = co_await cards.cloudAgentRead(bcId);
        if (const auto* info = std::get_if<CloudAgentInfo>(&read))
            state->info = *info;
        if (self)
            landed();
        const std::optional<double> delay = CloudAgentInfo::pollDelay(read, state->info);
        if (!delay || !self || !current())
            break;
        try {
            co_await sleeper.sleep(std::chrono::milliseconds(qint64(*delay * 1000)));
        } catch (...) {
            break;
        }
    }
    ended();
}

} // namespace

CloudAgentCardView::CloudAgentCardView(RowHost& host, QWidget* parent) : CardOf(host, parent)
{
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    m_shell = new CardShell(this, 12);
    outer->addWidget(m_shell);

    auto* details = new QVBoxLayout;
    details->setSpacing(4);
    auto* header = new QHBoxLayout;
    header->setSpacing(8);
    m_title = new CardTextButton(m_shell);
    m_title->setToolTip(cloudAgentWords("Open the pull request"));
    connect(m_title, &QAbstractButton::clicked, this, &CloudAgentCardView::openPullRequest);
    header->addWidget(m_title, 1);
    m_pill = new StatusPill(m_shell);
    header->addWidget(m_pill, 0);
    details->addLayout(header);

    m_prompt = new CardText(m_shell);
    m_prompt->setOneLine(Qt::ElideRight);
    details->addWidget(m_prompt);

    m_branchLine = new QWidget(m_shell);
    auto* branchRow = new QHBoxLayout(m_branchLine);
    branchRow->setContentsMargins(0, 0, 0, 0);
    branchRow->setSpacing(4);
    m_branchSymbol = new CardSymbol(m_branchLine);
    branchRow->addWidget(m_branchSymbol);
    m_branch = new CardText(m_branchLine);
    m_branch->setOneLine(Qt::ElideMiddle);
    m_branch->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    branchRow->addWidget(m_branch, 0);
    m_number = new CardTextButton(m_branchLine);
    m_number->setHugsText(true);
    m_number->setToolTip(cloudAgentWords("Open the pull request"));
    connect(m_number, &QAbstractButton::clicked, this, &CloudAgentCardView::openPullRequest);
    branchRow->addWidget(m_number);
    branchRow->addStretch(0);
    details->addWidget(m_branchLine);

    m_changeLine = new QWidget(m_shell);
    auto* changeRow = new QHBoxLayout(m_changeLine);
    changeRow->setContentsMargins(0, 0, 0, 0);
    changeRow->setSpacing(8);
    auto* filesRow = new QHBoxLayout;
    filesRow->setSpacing(4);
    m_docSymbol = new CardSymbol(m_changeLine);
    filesRow->addWidget(m_docSymbol);
    m_files = new CardText(m_changeLine);
    m_files->setOneLine();
    filesRow->addWidget(m_files);
    changeRow->addLayout(filesRow);
    auto* counts = new QHBoxLayout;
    counts->setSpacing(4);
    m_added = new CardText(m_changeLine);
    m_added->setOneLine();
    m_removed = new CardText(m_changeLine);
    m_removed->setOneLine();
    for (CardText* text : {m_files, m_added, m_removed})
        text->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    counts->addWidget(m_added);
    counts->addWidget(m_removed);
    changeRow->addLayout(counts);
    changeRow->addStretch(1);
    details->addWidget(m_changeLine);
    m_shell->column()->addLayout(details);

    m_buttons = new QWidget(m_shell);
    auto* buttonRow = new QHBoxLayout(m_buttons);
    buttonRow->setContentsMargins(0, 0, 0, 0);
    buttonRow->setSpacing(8);
    m_view = new CardButton(cloudAgentWords("View PR"), true, m_buttons, [this] { openPullRequest(); });
    m_view->setToolTip(cloudAgentWords("Open the pull request"));
    buttonRow->addWidget(m_view);
    buttonRow->addStretch(1);
    m_shell->column()->addWidget(m_buttons);
}

CloudAgentCardView::~CloudAgentCardView() = default;

void CloudAgentCardView::bind(const QString& entryId, const QString&, const ChatRow::CloudAgent& card, const Look& look)
{
    const bool newRun = !m_state || card.bcId != m_card.bcId || entryId != this->entryId() || !m_polling;
    m_card = card;
    m_state = viewState().get<State>(entryId, qHash(card.bcId));
    m_shell->setLook(look);
    apply();
    contentChanged();
    if (newRun) {
        stopPolling();
        if (isVisible())
            startPolling();
    }
}

int CloudAgentCardView::heightForWidth(int width) const
{
    Card::heightForWidth(width);
    const int shell = m_shell->hasHeightForWidth() ? m_shell->heightForWidth(width) : -1;
    return contentsMargins().top() + (shell >= 0 ? shell : m_shell->sizeHint().height());
}

const CloudAgentInfo& CloudAgentCardView::shown() const
{
    return m_state && m_state->info ? *m_state->info : CloudAgentInfo::placeholder();
}

std::optional<QUrl> CloudAgentCardView::pullRequestAddress() const
{
    const QString& text = shown().pullRequestURL;
    if (text.isEmpty())
        return std::nullopt;
    const QUrl url(text, QUrl::StrictMode);
    if (!url.isValid() || url.scheme() != u"https")
        return std::nullopt;
    return url;
}

void CloudAgentCardView::openPullRequest()
{
    if (const std::optional<QUrl> url = pullRequestAddress())
        host().opens.link(*url);
}

void CloudAgentCardView::startPolling()
{
    if (isMeasuring() || !m_state || m_card.bcId.isEmpty())
        return;
    const quint64 run = ++m_run;
    m_polling = true;
    QPointer<CloudAgentCardView> self(this);
    const QString entry = entryId();
    const std::function<bool()> current = [self, run] { return self && self->m_run == run; };
    const std::function<void()> landed = [self, entry] {
        if (!self)
            return;
        ++self->m_reads;
        // Every card showing the entry (this one and the measurer) redraws.
        self->viewState().touch(entry);
    };
    const std::function<void()> ended = [self, run] {
        if (self && self->m_run == run)
            self->m_polling = false;
    };
    runDetached(cloudAgentPoll(self, host().cards, host().sleeper, m_state, m_card.bcId, current, landed, ended));
}

void CloudAgentCardView::stopPolling()
{
    ++m_run;
    m_polling = false;
}

void CloudAgentCardView::showEvent(QShowEvent* event)
{
    CardOf::showEvent(event);
    if (!m_polling)
        startPolling();
}

void CloudAgentCardView::hideEvent(QHideEvent* event)
{
    CardOf::hideEvent(event);
    stopPolling();
}

void CloudAgentCardView::refresh()
{
    apply();
    contentChanged();
}

void CloudAgentCardView::apply()
{
    const Look& look = m_shell->look();
    const CloudAgentInfo& info = shown();
    const bool hasAddress = pullRequestAddress().has_value();

    m_title->set(info.name.isEmpty() ? cloudAgentWords("Cloud agent") : info.name,
                 cardFont(look, 14, QFont::Medium), look.ink());
    m_title->setEnabled(hasAddress);

    StatusPill::Colours colours;
    if (info.status == CloudAgentInfo::Status::Finished) {
        colours = {look.working, look.success(), look.statusWash(look.working)};
    } else if (info.status == CloudAgentInfo::Status::Error) {
        colours = {look.statusRed, cloudAgentRemovalRed(look),
                   Look::withAlpha(look.statusRed, look.dark ? 0.16 : 0.09)};
    }
    m_pill->set(info.statusText(), look, colours, true);

    m_prompt->set(info.prompt, cardFont(look, 14), look.ink());
    m_prompt->setVisible(!info.prompt.isEmpty());

    const bool branchLine = !info.branch.isEmpty() || info.pullRequestNumber.has_value();
    m_branchLine->setVisible(branchLine);
    m_branchSymbol->set(QStringLiteral("arrow.triangle.branch"), 10, 12, look.ink(0.6), look);
    m_branch->set(info.branch, cardFont(look, 14), look.ink(0.6));
    m_branch->setVisible(!info.branch.isEmpty());
    if (info.pullRequestNumber)
        m_number->set(cloudAgentWords("PR #%1").arg(*info.pullRequestNumber), cardFont(look, 14), look.ink(0.4));
    m_number->setVisible(info.pullRequestNumber.has_value());

    const std::optional<QString> files = info.filesChangedText();
    m_changeLine->setVisible(files.has_value());
    m_docSymbol->set(QStringLiteral("doc"), 10, 12, look.ink(0.6), look);
    m_files->set(files.value_or(QString()), cardFont(look, 14), look.ink(0.6));
    m_added->set(cloudAgentWords("+%1").arg(info.linesAdded), cardFont(look, 14), look.success());
    m_removed->set(cloudAgentWords("-%1").arg(info.linesRemoved), cardFont(look, 14), cloudAgentRemovalRed(look));

    m_buttons->setVisible(hasAddress);
    m_view->setLook(look);
}

Card::Spoken CloudAgentCardView::spoken() const
{
    // Where it stands is part of its name: it comes with the agent's
    // info, loaded as the card shows, which is no news to announce.
    const CloudAgentInfo& info = shown();
    QString name = info.name.isEmpty() ? cloudAgentWords("Cloud agent") : info.name;
    if (!info.prompt.isEmpty())
        name += u": " + info.prompt;
    if (const QString status = info.statusText(); !status.isEmpty())
        name += u", " + status;
    return {name, {}};
}

} // namespace pelmar

#include "moc_CloudAgentCardView.cpp"
