#include "app/connectors/private/SkillPage.h"

#include "app/connectors/private/LineText.h"
#include "app/connectors/private/PageCards.h"
#include "app/connectors/private/PluginMarks.h"
#include "app/kit/PlateGroup.h"
#include "app/state/PluginsState.h"
#include "app/state/WindowState.h"
#include "app/ui/Theme.h"
#include "core/base/Detach.h"
#include "core/plugins/PluginSetupForm.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPainter>
#include <QPainterPath>
#include <QPlainTextEdit>
#include <QVBoxLayout>

#include <qcorotask.h>

namespace pelmar {

namespace {

// The rounded field ground behind a skill field's editor.
class SkillPageFieldGround final : public QWidget {
public:
    SkillPageFieldGround(Theme& theme, QWidget* parent) : QWidget(parent), m_theme(theme) {}

protected:
    void paintEvent(QPaintEvent*) override
    {
        const Look& look = m_theme.look();
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        const QRectF box = QRectF(rect());
        QPainterPath shape;
        shape.addRoundedRect(box, look.pt(8), look.pt(8));
        painter.fillPath(shape, look.inputFill());
        if (!look.dark) {
            const qreal w = look.pt(0.5);
            painter.setPen(QPen(Look::shade(int(255 * 0.14))
, w));
            painter.drawRoundedRect(box.adjusted(w / 2, w / 2, -w / 2, -w / 2), look.pt(8), look.pt(8));
        }
    }

private:
    Theme& m_theme;
};

} // namespace

SkillField::SkillField(Theme& theme, const QString& label, const QString& placeholder, bool lines, QWidget* parent)
    : QWidget(parent), m_theme(theme)
{
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    auto* title = new LineText(theme, 13, QFont::Medium, this);
    title->setText(label);
    title->setColour([](const Look& look) { return look.ink(0.6); });
    auto* ground = new SkillPageFieldGround(theme, this);
    auto* inner = new QVBoxLayout(ground);
    const Look& look = theme.look();
    inner->setContentsMargins(look.px(10), look.px(7), look.px(10), look.px(7));
    QWidget* editor = nullptr;
    if (lines) {
        m_block = new QPlainTextEdit(ground);
        m_block->setFrameShape(QFrame::NoFrame);
        m_block->setPlaceholderText(placeholder);
        m_block->setMinimumHeight(look.px(80));
        m_block->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        m_block->document()->setDocumentMargin(0);
        connect(m_block, &QPlainTextEdit::textChanged, this, [this] {
            const int height = int(m_block->document()->size().height() * m_block->fontMetrics().lineSpacing()) + 8;
            m_block->setFixedHeight(std::max(m_theme.look().px(80), height));
            if (m_block->hasFocus())
                Q_EMIT edited();
        });
        editor = m_block;
    } else {
        m_line = new QLineEdit(ground);
        m_line->setFrame(false);
        m_line->setPlaceholderText(placeholder);
        connect(m_line, &QLineEdit::textEdited, this, &SkillField::edited);
        editor = m_line;
    }
    editor->setAccessibleName(label);
    editor->setAttribute(Qt::WA_TranslucentBackground);
    inner->addWidget(editor);
    ground->setMinimumHeight(look.px(32));
    column->addWidget(title);
    column->addSpacing(look.px(8));
    column->addWidget(ground);
    followLook(theme, this, [editor](const Look& shown) {
        editor->setFont(shown.font(13));
        QPalette palette = editor->palette();
        palette.setColor(QPalette::Text, shown.ink());
        palette.setColor(QPalette::PlaceholderText, shown.ink(0.4));
        palette.setColor(QPalette::Base, Qt::transparent);
        editor->setPalette(palette);
    });
}

QString SkillField::text() const
{
    return m_line ? m_line->text() : m_block->toPlainText();
}

void SkillField::setText(const QString& text)
{
    if (text == this->text())
        return;
    if (m_line)
        m_line->setText(text);
    else
        m_block->setPlainText(text);
}

void SkillField::setReadOnly(bool readOnly)
{
    if (m_line)
        m_line->setEnabled(!readOnly);
    else
        m_block->setEnabled(!readOnly);
}

bool SkillField::eventFilter(QObject* watched, QEvent* event)
{
    return QWidget::eventFilter(watched, event);
}

SkillPage::SkillPage(Theme& theme, PluginsState& plugins, WindowState& window, AgentSkill skill, QWidget* parent)
    : QWidget(parent), m_theme(theme), m_plugins(plugins), m_window(window), m_skill(std::move(skill)),
      m_managed(m_skill.source == u"managed")
{
    const Look& look = theme.look();
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(look.px(16));

    auto* header = new QVBoxLayout;
    header->setSpacing(look.px(12));
    auto* top = new QHBoxLayout;
    top->setSpacing(look.px(12));
    auto* texts = new QVBoxLayout;
    texts->setSpacing(look.px(2));
    m_headName = new LineText(theme, 13, QFont::Medium, this);
    m_headSource = new LineText(theme, 13, QFont::Normal, this);
    m_headSource->setColour([](const Look& shown) { return shown.ink(0.6); });
    texts->addWidget(m_headName);
    texts->addWidget(m_headSource);
    top->addWidget(new SkillTile(theme, 48, this));
    top->addLayout(texts, 1);
    header->addLayout(top);
    m_headDescription = new Description(theme, QString(), this);
    header->addWidget(m_headDescription);
    column->addLayout(header);
    showHeader();

    m_name = new SkillField(theme, QStringLiteral("Name"), QString(), false, this);
    m_description = new SkillField(theme, QStringLiteral("Description"), QStringLiteral("Use when…"), false, this);
    m_hint = new LineText(theme, 12, QFont::Normal, this);
    m_hint->setText(Plugins::skillDescriptionHint());
    m_hint->setColour([](const Look& shown) { return shown.ink(0.4); });
    m_instructions = new SkillField(theme, QStringLiteral("Instructions"),
                                    QStringLiteral("Markdown instructions the agent follows when it runs this skill"),
                                    true, this);
    m_name->setText(m_skill.name);
    m_description->setText(m_skill.description);
    m_instructions->setText(m_skill.body);
    for (SkillField* field : {m_name, m_description, m_instructions}) {
        field->setReadOnly(m_managed);
        connect(field, &SkillField::edited, this, &SkillPage::refresh);
    }
    column->addWidget(m_name);
    auto* describe = new QVBoxLayout;
    describe->setSpacing(0);
    describe->addWidget(m_description);
    describe->addSpacing(look.px(4));
    describe->addWidget(m_hint);
    column->addLayout(describe);
    column->addWidget(m_instructions);
    if (!m_managed) {
        auto* foot = new QHBoxLayout;
        m_save = new PluginPill(theme, QStringLiteral("Save"), PluginPill::Kind::primary, true, this);
        connect(m_save, &QAbstractButton::clicked, this, &SkillPage::save);
        foot->addStretch(1);
        foot->addWidget(m_save);
        column->addLayout(foot);
        auto* group = new PlateGroup(theme, std::nullopt, this);
        m_delete = new PlateActionRow(theme, QStringLiteral("Delete skill"), true, false, group);
        group->addRow(m_delete);
        connect(m_delete, &QAbstractButton::clicked, this, [this] {
            if (const std::optional<QString>& agent = m_window.selected())
                runDetached(m_plugins.model().deleteSkill(m_skill, *agent));
        });
        m_deleteGroup = group;
        column->addWidget(group);
    }
    column->addStretch(1);
    connect(&window, &WindowState::selectedChanged, this, &SkillPage::refresh);
    refresh();
}

void SkillPage::setSkill(const AgentSkill& skill)
{
    if (skill == m_skill)
        return;
    // A field still holding the stored value is untouched and follows the
    // reload; one the user changed keeps the user's text.
    auto follow = [](SkillField* field, const QString& before, const QString& after) {
        if (field->text() == before)
            field->setText(after);
    };
    follow(m_name, m_skill.name, skill.name);
    follow(m_description, m_skill.description, skill.description);
    follow(m_instructions, m_skill.body, skill.body);
    m_skill = skill;
    showHeader();
    refresh();
}

void SkillPage::showHeader()
{
    m_headName->setText(m_skill.name);
    m_headSource->setText(m_skill.ownershipText());
    m_headDescription->setText(m_skill.description);
    m_headDescription->setVisible(!m_skill.description.isEmpty());
}

bool SkillPage::canSave() const
{
    const bool changed = m_name->text() != m_skill.name || m_description->text() != m_skill.description ||
                         m_instructions->text() != m_skill.body;
    return Plugins::canSaveSkill(m_window.selected().has_value(), changed, m_name->text(), m_description->text(),
                                 m_instructions->text(), m_working);
}

void SkillPage::refresh()
{
    m_hint->setVisible(!m_managed && m_description->text().trimmed().isEmpty());
    if (m_save)
        m_save->setDisabled(!canSave());
    if (m_deleteGroup)
        m_deleteGroup->setVisible(m_window.selected().has_value() && m_skill.source == u"workflow");
}

void SkillPage::save()
{
    const std::optional<QString> agent = m_window.selected();
    if (!agent || !canSave())
        return;
    m_working = true;
    refresh();
    runDetached(saveFor(this, &m_plugins.model(), m_skill, m_name->text(), m_description->text(),
                        m_instructions->text(), *agent));
}

QCoro::Task<> SkillPage::saveFor(QPointer<SkillPage> page, QPointer<PluginsModel> model, AgentSkill skill,
                                 QString name, QString description, QString body, QString agent)
{
    if (model)
        co_await model->saveSkill(std::move(skill), std::move(name), std::move(description), std::move(body),
                                  std::move(agent));
    if (page) {
        page->m_working = false;
        page->refresh();
    }
}

} // namespace pelmar

#include "private/moc_SkillPage.cpp"
