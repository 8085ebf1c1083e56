#include "app/computer/private/RebuildDialog.h"

#include "app/computer/private/ComputerBar.h"
#include "app/computer/private/DialogCard.h"
#include "app/ui/Icons.h"
#include "app/ui/Look.h"
#include "app/ui/Theme.h"
#include "core/computer/RebuildDriver.h"
#include "core/computer/RebuildWords.h"
#include "core/store/ComputerStore.h"

#include <QEasingCurve>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QScrollArea>
#include <QScrollBar>
#include <QVariantAnimation>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

namespace pelmar {

namespace {

constexpr double rebuildDialogWidth = 520;
constexpr double rebuildStepsMaxHeight = 368;

QString rebuildStepEnding(RebuildSteps::State state)
{
    switch (state) {
    case RebuildSteps::State::done:
        return RebuildDialog::tr(", completed");
    case RebuildSteps::State::active:
        return RebuildDialog::tr(", in progress");
    case RebuildSteps::State::pending:
        return RebuildDialog::tr(", not started");
    }
    return {};
}

} // namespace

double RebuildProgressMemory::take(const QString& key, double progress)
{
    const double shown = std::max(progress, furthest.value(key, 0.0));
    furthest.insert(key, shown);
    return shown;
}

// --- Step row -----------------------------------------------------------------

RebuildStepRow::RebuildStepRow(Theme& theme, QWidget* parent) : QWidget(parent), m_theme(theme)
{
    const Look& look = theme.look();
    m_spinner = new ScreenSpinner(theme, DialogSurface::text(look), 13, 1.0, this);
    m_spinner->hide();
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

void RebuildStepRow::setStep(const RebuildSteps::Step& step)
{
    if (step == m_step && !m_step.label.isEmpty())
        return;
    m_step = step;
    m_spinner->setVisible(step.state == RebuildSteps::State::active);
    setAccessibleName(step.label + rebuildStepEnding(step.state));
    update();
}

QSize RebuildStepRow::sizeHint() const
{
    return {m_theme.look().px(200), m_theme.look().px(18)};
}

void RebuildStepRow::resizeEvent(QResizeEvent*)
{
    const Look& look = m_theme.look();
    const QSize spinner = m_spinner->sizeHint();
    const int box = look.px(18);
    m_spinner->setGeometry((box - spinner.width()) / 2, (height() - spinner.height()) / 2, spinner.width(),
                           spinner.height());
}

void RebuildStepRow::paintEvent(QPaintEvent*)
{
    const Look& look = m_theme.look();
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const double box = look.pt(18);
    const double glyph = look.pt(13);
    const QRectF icon((box - glyph) / 2, (height() - glyph) / 2, glyph, glyph);
    if (m_step.state == RebuildSteps::State::done)
        Icons::paint(painter, icon, u"checkmark.circle", DialogSurface::text(look, 0.4));
    else if (m_step.state == RebuildSteps::State::pending)
        Icons::paint(painter, icon, u"circle", DialogSurface::text(look, 0.6));
    QFont font = look.font(13);
    font.setLetterSpacing(QFont::AbsoluteSpacing, -0.08 * look.scale);
    painter.setFont(font);
    painter.setPen(DialogSurface::text(look));
    const double x = box + look.pt(4);
    painter.drawText(QRectF(x, 0, width() - x, height()), Qt::AlignVCenter | Qt::AlignLeft,
                     painter.fontMetrics().elidedText(m_step.label, Qt::ElideRight, int(width() - x)));
}

// --- Progress row -------------------------------------------------------------

RebuildProgressRow::RebuildProgressRow(Theme& theme, QWidget* parent)
    : QWidget(parent), m_theme(theme), m_ease(new QVariantAnimation(this))
{
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    setAccessibleName(percentText(0));
    m_ease->setDuration(200);
    m_ease->setEasingCurve(QEasingCurve::OutCubic);
    connect(m_ease, &QVariantAnimation::valueChanged, this, [this](const QVariant& value) {
        m_drawn = value.toDouble();
        update();
    });
}

QString RebuildProgressRow::percentText(double progress)
{
    return QStringLiteral("%1%").arg(qint64(std::round(progress * 100)));
}

void RebuildProgressRow::setProgress(double progress)
{
    if (progress == m_progress)
        return;
    m_progress = progress;
    setAccessibleName(percentText(progress));
    m_ease->stop();
    if (isVisible() && !m_theme.reduceMotion()) {
        m_ease->setStartValue(m_drawn);
        m_ease->setEndValue(progress);
        m_ease->start();
    } else {
        m_drawn = progress;
    }
    update();
}

QSize RebuildProgressRow::sizeHint() const
{
    return {m_theme.look().px(200), m_theme.look().px(18)};
}

void RebuildProgressRow::paintEvent(QPaintEvent*)
{
    const Look& look = m_theme.look();
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QFont font = look.font(13);
    font.setStyleHint(QFont::Monospace);
    painter.setFont(font);
    const QString text = percentText(m_progress);
    const double textWidth = painter.fontMetrics().horizontalAdvance(QStringLiteral("100%"));
    const double barWidth = std::max(0.0, width() - textWidth - look.pt(8));
    const double barHeight = look.pt(6);
    const QRectF track(0, (height() - barHeight) / 2, barWidth, barHeight);
    QPainterPath capsule;
    capsule.addRoundedRect(track, barHeight / 2, barHeight / 2);
    painter.fillPath(capsule, DialogSurface::text(look, 0.15));
    const double fraction = std::clamp(m_drawn, 0.0, 1.0);
    if (fraction > 0) {
        QPainterPath filled;
        filled.addRoundedRect(QRectF(track.left(), track.top(), std::max(barHeight, barWidth * fraction), barHeight),
                              barHeight / 2, barHeight / 2);
        painter.fillPath(filled, DialogSurface::text(look));
    }
    painter.setPen(DialogSurface::text(look));
    painter.drawText(QRectF(barWidth + look.pt(8), 0, textWidth, height()), Qt::AlignVCenter | Qt::AlignRight, text);
}

// --- The dialog -----------------------------------------------------------------

RebuildDialog::RebuildDialog(ComputerStore& computers, Theme& theme, RebuildLock::Kind kind, QWidget* parent)
    : QWidget(parent), m_computers(computers), m_theme(theme), m_kind(kind)
{
    setObjectName(QStringLiteral("rebuildDialog"));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    m_title = new QLabel(this);
    m_title->setTextFormat(Qt::PlainText);
    m_title->setWordWrap(true);
    m_title->setText(RebuildWords::title(kind));
    setAccessibleName(m_title->text());
    // Padded by its layout: a label's own margins may be styled away.
    auto* titleBox = new QVBoxLayout;
    titleBox->addWidget(m_title);
    column->addLayout(titleBox);

    for (QWidget*& rule : m_rules) {
        rule = new QWidget(this);
        rule->setAutoFillBackground(true);
    }
    column->addWidget(m_rules[0]);

    m_area = new QScrollArea(this);
    m_area->setFrameShape(QFrame::NoFrame);
    m_area->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_area->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    m_area->setWidgetResizable(true);
    m_area->viewport()->setAutoFillBackground(false);
    m_content = new QWidget;
    m_content->setAutoFillBackground(false);
    auto* inner = new QVBoxLayout(m_content);
    m_steps = new QVBoxLayout;
    inner->addLayout(m_steps);
    m_progress = new RebuildProgressRow(theme, m_content);
    inner->addWidget(m_progress);
    m_area->setWidget(m_content);
    // The list lies on the dialog's surface.
    m_content->setAutoFillBackground(false);
    m_area->setStyleSheet(QStringLiteral("QScrollArea { background: transparent; }"));
    column->addWidget(m_area);

    column->addWidget(m_rules[1]);
    auto* row = new QHBoxLayout;
    row->setObjectName(QStringLiteral("rebuildButtonRow"));
    row->addStretch(1);
    m_button = new DialogButton(
        theme, RebuildWords::continueInBackground(), DialogButton::Style::neutral, true, false,
        [&computers] { computers.rebuild().continueInBackground(); }, this);
    row->addWidget(m_button);
    column->addLayout(row);

    connect(&theme, &Theme::lookChanged, this, &RebuildDialog::restyle);
    restyle();
    refresh();
}

QString RebuildDialog::progressKey(RebuildLock::Kind kind, const std::optional<QString>& operationId)
{
    return rawValue(kind) + u':' + operationId.value_or(QString());
}

QString RebuildDialog::title() const
{
    return m_title->text();
}

void RebuildDialog::restyle()
{
    const Look& look = m_theme.look();
    setFixedWidth(look.px(rebuildDialogWidth));
    QFont title = look.font(14, QFont::DemiBold);
    title.setLetterSpacing(QFont::AbsoluteSpacing, -0.15 * look.scale);
    m_title->setFont(title);
    setInk(m_title, DialogSurface::text(look));
    m_title->setFixedWidth(look.px(rebuildDialogWidth - 32));
    static_cast<QVBoxLayout*>(layout()->itemAt(0)->layout())
        ->setContentsMargins(look.px(16), look.px(16), look.px(16), look.px(16));
    for (QWidget* rule : m_rules) {
        rule->setFixedHeight(std::max(1, look.px(1)));
        QPalette palette = rule->palette();
        palette.setColor(QPalette::Window, DialogSurface::text(look, 0.15));
        rule->setPalette(palette);
    }
    auto* inner = static_cast<QVBoxLayout*>(m_content->layout());
    inner->setContentsMargins(look.px(16), look.px(16), look.px(16), look.px(16));
    inner->setSpacing(look.px(12));
    m_steps->setSpacing(look.px(12));
    const int ring = m_button->ringMargin();
    auto* row = static_cast<QHBoxLayout*>(static_cast<QVBoxLayout*>(layout())->itemAt(4)->layout());
    row->setContentsMargins(look.px(16) - ring, look.px(12) - ring, look.px(12) - ring, look.px(12) - ring);
    update();
}

void RebuildDialog::refresh()
{
    ComputerStore& computers = m_computers;
    const RebuildSteps steps = computers.rebuildSteps(m_kind);
    const QString key = progressKey(m_kind, computers.rebuild().lock().operationId);
    m_shown = m_memory.take(key, steps.progress);
    m_progress->setProgress(m_shown);

    while (m_rows.size() < steps.steps.size()) {
        auto* row = new RebuildStepRow(m_theme, m_content);
        m_steps->addWidget(row);
        m_rows.append(row);
    }
    while (m_rows.size() > steps.steps.size()) {
        RebuildStepRow* row = m_rows.takeLast();
        m_steps->removeWidget(row);
        delete row;
    }
    for (qsizetype i = 0; i < steps.steps.size(); ++i)
        m_rows[i]->setStep(steps.steps[i]);

    // The list's area is as tall as its content, up to 368 points.
    const Look& look = m_theme.look();
    m_content->adjustSize();
    const int content = m_content->layout()->sizeHint().height();
    m_area->setFixedHeight(std::min(content, look.px(rebuildStepsMaxHeight)));
}

void RebuildDialog::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    DialogSurface::paint(painter, rect(), m_theme.look());
}

} // namespace pelmar

#include "private/moc_RebuildDialog.cpp"
