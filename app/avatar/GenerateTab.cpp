#include "app/avatar/private/GenerateTab.h"

#include "app/avatar/AvatarEditorModel.h"
#include "app/avatar/private/EditorButtons.h"
#include "app/avatar/private/UploadTab.h"
#include "app/ui/Look.h"
#include "app/ui/Theme.h"

#include <QEasingCurve>
#include <QKeyEvent>
#include <QLabel>
#include <QPainter>
#include <QPlainTextEdit>
#include <QRegularExpression>
#include <QVBoxLayout>
#include <QVariantAnimation>

namespace pelmar {

namespace {

// The description field's box: field fill with a faint edge.
class GenerateTabField final : public QWidget {
public:
    GenerateTabField(Theme& theme, QWidget* parent) : QWidget(parent), m_theme(theme) {}

protected:
    void paintEvent(QPaintEvent*) override
    {
        const Look& look = m_theme.look();
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setBrush(look.ground());
        painter.setPen(QPen(EditorColours::ink(look, 0.15), 1));
        const qreal radius = look.pt(10);
        painter.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), radius, radius);
    }

private:
    Theme& m_theme;
};

// The one-line description while generating, in the same box.
class GenerateTabLine final : public QLabel {
public:
    GenerateTabLine(Theme& theme, QWidget* parent) : QLabel(parent), m_theme(theme)
    {
        setTextFormat(Qt::PlainText);
    }

    void setWhole(const QString& text)
    {
        m_whole = text;
        update();
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        const Look& look = m_theme.look();
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setBrush(look.ground());
        painter.setPen(QPen(EditorColours::ink(look, 0.15), 1));
        const qreal radius = look.pt(10);
        painter.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), radius, radius);
        painter.setFont(look.font(14));
        painter.setPen(EditorColours::ink(look));
        const QRectF inside = QRectF(rect()).adjusted(look.pt(10), 0, -look.pt(10), 0);
        painter.drawText(inside, Qt::AlignLeft | Qt::AlignVCenter,
                         painter.fontMetrics().elidedText(m_whole, Qt::ElideRight, int(inside.width())));
    }

private:
    Theme& m_theme;
    QString m_whole;
};

} // namespace

// --- GeneratingDisc --------------------------------------------------------------------

GeneratingDisc::GeneratingDisc(Theme& theme, QWidget* parent) : QWidget(parent), m_theme(theme)
{
    setAccessibleName(tr("Generating avatar"));
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    m_pulse = new QVariantAnimation(this);
    // From 1 to 0.55 and back, 1.2 s each way, for as long as it shows.
    m_pulse->setDuration(2400);
    m_pulse->setStartValue(1.0);
    m_pulse->setKeyValueAt(0.5, 0.55);
    m_pulse->setEndValue(1.0);
    m_pulse->setEasingCurve(QEasingCurve::InOutSine);
    m_pulse->setLoopCount(-1);
    connect(m_pulse, &QVariantAnimation::valueChanged, this, [this](const QVariant& value) {
        m_opacity = value.toDouble();
        update();
    });
    followLook(theme, this, [this](const Look& look) {
        setFixedSize(look.px(96), look.px(96));
        update();
    });
}

QSize GeneratingDisc::sizeHint() const
{
    const int side = m_theme.look().px(96);
    return QSize(side, side);
}

void GeneratingDisc::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    if (m_theme.reduceMotion()) {
        m_pulse->stop();
        m_opacity = 0.55;
        update();
        return;
    }
    m_pulse->start();
}

void GeneratingDisc::hideEvent(QHideEvent* event)
{
    m_pulse->stop();
    QWidget::hideEvent(event);
}

void GeneratingDisc::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setOpacity(m_opacity);
    painter.setPen(Qt::NoPen);
    painter.setBrush(EditorColours::shade(m_theme.look()));
    painter.drawEllipse(QRectF(rect()));
}

// --- GenerateTab -----------------------------------------------------------------------

QString GenerateTab::oneLine(const QString& prompt)
{
    static const QRegularExpression spaces(QStringLiteral("\\s+"));
    return prompt.split(spaces, Qt::SkipEmptyParts).join(u' ');
}

GenerateTab::GenerateTab(Theme& theme, AgentEditing& edits, std::shared_ptr<AvatarEditorModel> model,
                         std::function<void()> close, QWidget* parent)
    : QWidget(parent), m_theme(theme), m_edits(edits), m_model(std::move(model)), m_close(std::move(close))
{
    setObjectName(QStringLiteral("generateTab"));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);

    m_form = new QWidget(this);
    auto* formColumn = new QVBoxLayout(m_form);
    formColumn->setContentsMargins(0, 0, 0, 0);
    m_fieldBox = new GenerateTabField(theme, m_form);
    m_fieldBox->setAccessibleName(tr("Describe your avatar"));
    auto* fieldLayout = new QVBoxLayout(m_fieldBox);
    m_field = new QPlainTextEdit(m_fieldBox);
    m_field->setObjectName(QStringLiteral("prompt"));
    m_field->setFrameShape(QFrame::NoFrame);
    m_field->viewport()->setAutoFillBackground(false);
    m_field->setAutoFillBackground(false);
    m_field->setStyleSheet(QStringLiteral("QPlainTextEdit { background: transparent; }"));
    m_field->setPlainText(m_model->prompt());
    fieldLayout->addWidget(m_field);
    m_placeholder = new QLabel(tr("Describe your avatar…"), m_fieldBox);
    m_placeholder->setTextFormat(Qt::PlainText);
    m_placeholder->setAttribute(Qt::WA_TransparentForMouseEvents);
    formColumn->addWidget(m_fieldBox);
    m_generate = new EditorButton(theme, tr("Generate"), true, true, m_form);
    m_generate->setObjectName(QStringLiteral("generate"));
    formColumn->addWidget(m_generate);
    column->addWidget(m_form);

    m_progress = new QWidget(this);
    auto* progressColumn = new QVBoxLayout(m_progress);
    progressColumn->setContentsMargins(0, 0, 0, 0);
    m_line = new GenerateTabLine(theme, m_progress);
    m_line->setObjectName(QStringLiteral("descriptionLine"));
    progressColumn->addWidget(m_line);
    m_disc = new GeneratingDisc(theme, m_progress);
    // 16 points above and below the disc.
    progressColumn->addSpacing(theme.look().px(16));
    progressColumn->addWidget(m_disc, 0, Qt::AlignHCenter);
    progressColumn->addSpacing(theme.look().px(16));
    m_generatingButton = new EditorButton(theme, tr("Generating…"), false, true, m_progress);
    m_generatingButton->setEnabled(false);
    progressColumn->addWidget(m_generatingButton);
    column->addWidget(m_progress);

    m_field->installEventFilter(this);
    connect(m_field, &QPlainTextEdit::textChanged, this, [this] { m_model->setPrompt(m_field->toPlainText()); });
    connect(m_generate, &QAbstractButton::clicked, this, [this] { m_model->generate(m_edits); });
    connect(m_model.get(), &AvatarEditorModel::promptChanged, this, [this] {
        if (m_field->toPlainText() != m_model->prompt())
            m_field->setPlainText(m_model->prompt());
        refresh();
    });
    connect(m_model.get(), &AvatarEditorModel::generatingChanged, this, &GenerateTab::refresh);
    connect(m_model.get(), &AvatarEditorModel::candidateChanged, this, &GenerateTab::refresh);
    followLook(theme, this,
               [this, column, formColumn, fieldLayout, progressColumn](const Look& look) {
                   column->setSpacing(look.px(12));
                   formColumn->setSpacing(look.px(12));
                   progressColumn->setSpacing(look.px(12));
                   progressColumn->setContentsMargins(0, 0, 0, 0);
                   fieldLayout->setContentsMargins(look.px(5), look.px(8), look.px(5), look.px(8));
                   m_fieldBox->setMinimumHeight(look.px(150));
                   m_field->setFont(look.font(14));
                   QPalette palette = m_field->palette();
                   palette.setColor(QPalette::Text, EditorColours::ink(look));
                   m_field->setPalette(palette);
                   m_placeholder->setFont(look.font(14));
                   setInk(m_placeholder, EditorColours::ink(look, 0.4));
                   m_placeholder->move(look.px(10), look.px(8) + look.px(4));
                   m_placeholder->adjustSize();
                   m_line->setFixedHeight(look.px(36));
               });
    refresh();
}

void GenerateTab::refresh()
{
    const bool hasCandidate = m_model->candidate().has_value();
    if (hasCandidate && !m_crop) {
        m_crop = new CropView(m_theme, m_edits, m_model, m_close, this);
        layout()->addWidget(m_crop);
    } else if (!hasCandidate && m_crop) {
        m_crop->hide();
        m_crop->deleteLater();
        m_crop = nullptr;
    }
    const bool generating = !hasCandidate && m_model->generating();
    m_form->setVisible(!hasCandidate && !generating);
    m_progress->setVisible(generating);
    if (m_crop)
        m_crop->show();
    static_cast<GenerateTabLine*>(m_line)->setWhole(oneLine(m_model->prompt()));
    m_placeholder->setVisible(m_model->prompt().isEmpty());
    m_placeholder->raise();
    m_generate->setEnabled(!m_model->prompt().trimmed().isEmpty());
}

bool GenerateTab::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_field && event->type() == QEvent::KeyPress) {
        auto* key = static_cast<QKeyEvent*>(event);
        if ((key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) && (key->modifiers() & Qt::ControlModifier)) {
            m_model->generate(m_edits);
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

} // namespace pelmar

#include "private/moc_GenerateTab.cpp"
