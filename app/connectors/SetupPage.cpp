#include "app/connectors/private/SetupPage.h"

#include "app/connectors/private/LineText.h"
#include "app/connectors/private/PageCards.h"
#include "app/connectors/private/PluginMarks.h"
#include "app/state/PluginsState.h"
#include "app/state/WindowState.h"
#include "app/ui/Theme.h"
#include "core/base/Detach.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>

namespace pelmar {

namespace {

QCoro::Task<> setupPageSave(QPointer<PluginsModel> model, QHash<QString, QString> values, QPointer<WindowState> window)
{
    if (!model)
        co_return;
    const std::optional<QString> agent = window ? window->selected() : std::nullopt;
    co_await model->saveSetup(std::move(values), agent);
}

} // namespace

SetupField::Border SetupField::border(bool invalid, bool focused, bool dark)
{
    if (invalid)
        return Border::invalid;
    if (focused)
        return Border::focused;
    return dark ? Border::darkPlain : Border::lightPlain;
}

SetupField::SetupField(Theme& theme, const PluginEntry::Field& field, QWidget* parent)
    : QLineEdit(parent), m_theme(theme), m_field(field)
{
    setFrame(false);
    setAccessibleName(field.label);
    setEchoMode(field.isSecret ? QLineEdit::Password : QLineEdit::Normal);
    setPlaceholderText(field.placeholder.value_or(field.key));
    setAttribute(Qt::WA_MacShowFocusRect, false);
    followLook(theme, this, [this](const Look& look) {
        m_dark = look.dark;
        setFont(look.font(13));
        setFixedHeight(look.px(32));
        setTextMargins(look.px(10), 0, look.px(10), 0);
        QPalette palette = this->palette();
        palette.setColor(QPalette::Text, look.ink());
        palette.setColor(QPalette::PlaceholderText, look.ink(0.4));
        palette.setColor(QPalette::Base, Qt::transparent);
        setPalette(palette);
        update();
    });
}

void SetupField::setInvalid(bool invalid)
{
    if (invalid == m_invalid)
        return;
    m_invalid = invalid;
    update();
}

void SetupField::focusInEvent(QFocusEvent* event)
{
    QLineEdit::focusInEvent(event);
    update();
}

void SetupField::focusOutEvent(QFocusEvent* event)
{
    QLineEdit::focusOutEvent(event);
    update();
}

void SetupField::paintEvent(QPaintEvent* event)
{
    {
        const Look& look = m_theme.look();
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        const QRectF box = QRectF(rect());
        const qreal radius = look.pt(8);
        QPainterPath shape;
        shape.addRoundedRect(box, radius, radius);
        painter.fillPath(shape, look.inputFill());
        QColor colour;
        qreal width = look.pt(0.5);
        switch (border()) {
        case Border::invalid:
            colour = look.danger();
            width = look.pt(1);
            break;
        case Border::focused:
            colour = look.unread;
            width = look.pt(1);
            break;
        case Border::darkPlain:
            colour = Qt::transparent;
            break;
        case Border::lightPlain:
            colour = Look::shade(int(255 * 0.14))
;
            break;
        }
        if (colour.alpha() > 0) {
            painter.setPen(QPen(colour, width));
            painter.drawRoundedRect(box.adjusted(width / 2, width / 2, -width / 2, -width / 2), radius, radius);
        }
    }
    QLineEdit::paintEvent(event);
}

SetupPage::SetupPage(Theme& theme, PluginsState& plugins, WindowState& window, PluginEntry entry, bool editing,
                     QWidget* parent)
    : QWidget(parent), m_theme(theme), m_plugins(plugins), m_window(window), m_entry(std::move(entry)),
      m_fieldList(m_entry.fields.value_or(QList<PluginEntry::Field>()))
{
    const Look& look = theme.look();
    m_form.editing = editing;
    m_form.start(m_fieldList);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(look.px(16));
    column->addWidget(new Description(theme, Plugins::setupNote(m_entry.displayName, editing), this));
    auto* groups = new QVBoxLayout;
    groups->setSpacing(look.px(14));
    for (const PluginEntry::Field& field : m_fieldList) {
        auto* group = new QVBoxLayout;
        group->setSpacing(look.px(4));
        auto* label = new QLabel(this);
        label->setTextFormat(Qt::RichText);
        followLook(theme, label, [label, field](const Look& now) {
            const QString ink = now.ink().name(QColor::HexArgb);
            const QString faint = now.ink(0.4).name(QColor::HexArgb);
            label->setText(
                QStringLiteral("<span style=\"color:%1\">%2</span>").arg(ink, field.label.toHtmlEscaped()) +
                (field.isRequired ? QString()
                                  : QStringLiteral("<span style=\"color:%1\">%2</span>")
                                        .arg(faint, QStringLiteral(" (optional)"))));
            label->setFont(now.font(13, QFont::Medium));
        });
        auto* input = new SetupField(theme, field, this);
        input->setText(m_form.values.value(field.key));
        const QString key = field.key;
        connect(input, &QLineEdit::textEdited, this, [this, key](const QString& text) {
            m_form.values.insert(key, text);
            refresh();
        });
        connect(input, &QLineEdit::returnPressed, this, &SetupPage::submit);
        auto* note = new LineText(theme, 12, QFont::Normal, this);
        note->setAttribute(Qt::WA_TransparentForMouseEvents, false);
        group->addWidget(label);
        group->addWidget(input);
        group->addWidget(note);
        groups->addLayout(group);
        m_fields.append(input);
        m_notes.append(note);
    }
    column->addLayout(groups);
    auto* foot = new QHBoxLayout;
    foot->setSpacing(look.px(8));
    m_missing = new LineText(theme, 12, QFont::Normal, this);
    m_missing->setElide(Qt::ElideNone);
    m_missing->setColour([](const Look& shown) { return shown.ink(0.4); });
    m_pill = new PluginPill(theme, Plugins::setupButtonTitle(m_entry.displayName, editing), PluginPill::Kind::primary,
                            false, this);
    connect(m_pill, &QAbstractButton::clicked, this, &SetupPage::submit);
    foot->addStretch(1);
    foot->addWidget(m_missing);
    foot->addWidget(m_pill);
    column->addLayout(foot);
    column->addStretch(1);
    connect(&plugins.model(), &PluginsModel::busyChanged, this, &SetupPage::refresh);
    refresh();
}

QString SetupPage::noteOf(qsizetype index) const
{
    const LineText* note = m_notes.value(index);
    return note && !note->isHidden() ? note->text() : QString();
}

void SetupPage::refresh()
{
    const QList<PluginEntry::Field> missing = Plugins::missingRequiredFields(m_fieldList, m_form.values);
    for (qsizetype i = 0; i < m_fieldList.size(); ++i) {
        const PluginEntry::Field& field = m_fieldList[i];
        const bool invalid = m_form.tried && missing.contains(field);
        m_fields[i]->setInvalid(invalid);
        LineText* note = m_notes[i];
        if (invalid) {
            note->setText(Plugins::requiredFieldText(field.label));
            note->setColour([](const Look& look) { return look.danger(); });
            note->setToolTip(QString());
        } else if (field.hint) {
            note->setText(*field.hint);
            note->setColour([](const Look& look) { return look.ink(0.4); });
            note->setToolTip(*field.hint);
        }
        note->setVisible(invalid || field.hint.has_value());
    }
    const bool showMissing = m_form.tried && !missing.isEmpty();
    m_missing->setText(showMissing ? Plugins::fillInRequiredText(missing.size()) : QString());
    m_missing->setVisible(showMissing);
    m_pill->setDisabled(m_plugins.model().busy() > 0);
}

void SetupPage::submit()
{
    PluginsModel& model = m_plugins.model();
    m_form.tried = true;
    const bool missing = !Plugins::missingRequiredFields(m_fieldList, m_form.values).isEmpty();
    refresh();
    if (missing || model.busy() > 0)
        return;
    std::optional<Plugins::SetupValues> values = m_form.press(m_fieldList);
    if (!values)
        return;
    // The values leave the form with the save: secrets are wiped from their
    // fields, plain values stay to be seen.
    m_form.sent();
    for (SetupField* field : std::as_const(m_fields)) {
        if (field->field().isSecret)
            field->clear();
        else
            m_form.values.insert(field->field().key, field->text());
    }
    runDetached(setupPageSave(&model, std::move(*values), &m_window));
    refresh();
}

} // namespace pelmar

#include "private/moc_SetupPage.cpp"
