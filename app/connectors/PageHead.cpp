#include "app/connectors/private/PageHead.h"

#include "app/connectors/private/LineText.h"
#include "app/connectors/private/PluginMarks.h"
#include "app/state/PluginsModel.h"
#include "app/ui/Theme.h"
#include "core/plugins/AppsComingSoon.h"

#include <QHBoxLayout>
#include <QVBoxLayout>

namespace pelmar {

PageHead::PageHead(Theme& theme, const QString& name, QWidget* icon, QWidget* meta, QWidget* action, QWidget* parent)
    : QWidget(parent)
{
    auto* line = new QHBoxLayout(this);
    line->setContentsMargins(0, 0, 0, 0);
    auto* texts = new QVBoxLayout;
    texts->setContentsMargins(0, 0, 0, 0);
    m_title = new LineText(theme, 13, QFont::Medium, this);
    m_title->setText(name);
    texts->addStretch(1);
    texts->addWidget(m_title);
    if (meta)
        texts->addWidget(meta);
    texts->addStretch(1);
    if (icon)
        line->addWidget(icon, 0, Qt::AlignVCenter);
    line->addLayout(texts, 1);
    if (action)
        line->addWidget(action, 0, Qt::AlignVCenter);
    followLook(theme, this, [this, line, texts](const Look& look) {
        line->setSpacing(look.px(12));
        texts->setSpacing(look.px(2));
        setMinimumHeight(look.px(48));
    });
}

PageActionView::Control PageActionView::choose(const Plugins::PageAction& action, bool adding, bool comingSoon,
                                               bool large)
{
    if (labelOf(action))
        return Control::label;
    if (std::holds_alternative<Plugins::PageAction::Uninstall>(action.value))
        return Control::nothing;
    if (comingSoon)
        return Control::soon;
    if (adding)
        return Control::spinner;
    return large ? Control::connectPill : Control::connectPrimary;
}

std::optional<QString> PageActionView::labelOf(const Plugins::PageAction& action)
{
    if (const auto* remove = std::get_if<Plugins::PageAction::Remove>(&action.value))
        return remove->label;
    if (const auto* managed = std::get_if<Plugins::PageAction::Managed>(&action.value))
        return managed->label;
    return std::nullopt;
}

PageActionView::PageActionView(Theme& theme, PluginsModel& model, QWidget* parent)
    : QWidget(parent), m_theme(theme), m_model(model), m_line(new QHBoxLayout(this))
{
    m_line->setContentsMargins(0, 0, 0, 0);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    connect(&model, &PluginsModel::busyChanged, this, &PageActionView::followBusy);
    m_action.value = Plugins::PageAction::Add{};
}

void PageActionView::set(const Plugins::PageAction& action, bool adding, const QString& name, bool comingSoon,
                         bool large)
{
    const Control next = choose(action, adding, comingSoon, large);
    const bool same = m_built && next == m_control && action == m_action && name == m_name;
    m_action = action;
    m_adding = adding;
    m_name = name;
    m_comingSoon = comingSoon;
    m_large = large;
    if (same) {
        followBusy();
        return;
    }
    m_built = true;
    m_control = next;
    // The keyboard on the page's action stays there as it turns into the
    // next (Connect into its spinner and back).
    const bool hadKeyboard = m_shown && m_shown->hasFocus();
    delete m_shown;
    m_shown = nullptr;
    switch (next) {
    case Control::nothing:
        break;
    case Control::label:
        m_shown = new PluginPill(m_theme, *labelOf(action), PluginPill::Kind::label, false, this);
        break;
    case Control::soon: {
        auto* pill = new PluginPill(m_theme, AppsComingSoon::label(), PluginPill::Kind::soon, false, this);
        pill->setAccessibleName(name + QStringLiteral(" is coming soon"));
        m_shown = pill;
        break;
    }
    case Control::spinner:
        m_shown = new AddingSpinner(m_theme, name, this);
        break;
    case Control::connectPill: {
        auto* pill = new ConnectPill(m_theme, this);
        // A stop of Tab on the page (in a list row the row takes the keys).
        pill->setFocusPolicy(Qt::StrongFocus);
        pill->setAccessibleName(QStringLiteral("Connect ") + name);
        connect(pill, &QAbstractButton::clicked, this, &PageActionView::add);
        m_shown = pill;
        break;
    }
    case Control::connectPrimary: {
        auto* pill = new PluginPill(m_theme, Plugins::connectWord(), PluginPill::Kind::primary, false, this);
        pill->setFocusPolicy(Qt::StrongFocus);
        pill->setAccessibleName(QStringLiteral("Connect ") + name);
        connect(pill, &QAbstractButton::clicked, this, &PageActionView::add);
        m_shown = pill;
        break;
    }
    }
    if (m_shown) {
        m_line->addWidget(m_shown);
        // Made after the page around it, it would come last to Tab: it
        // takes its place in reading order, after the last stop before this
        // line (Qt orders only after a widget that takes focus itself).
        for (QWidget* before = previousInFocusChain(); before != this && before != window();
             before = before->previousInFocusChain()) {
            if (before->focusPolicy() != Qt::NoFocus && !isAncestorOf(before)) {
                QWidget::setTabOrder(before, m_shown);
                break;
            }
        }
        m_shown->show();
        if (hadKeyboard && (m_shown->focusPolicy() & Qt::TabFocus))
            m_shown->setFocus(Qt::OtherFocusReason);
    }
    followBusy();
    updateGeometry();
}

void PageActionView::followBusy()
{
    const bool busy = m_model.busy() > 0;
    if (m_control == Control::connectPill)
        static_cast<ConnectPill*>(m_shown)->setDisabled(busy);
    else if (m_control == Control::connectPrimary)
        static_cast<PluginPill*>(m_shown)->setDisabled(busy);
}

std::optional<QString> RemoveGroup::title(const Plugins::PageAction& action)
{
    if (std::holds_alternative<Plugins::PageAction::Remove>(action.value))
        return QStringLiteral("Remove");
    if (std::holds_alternative<Plugins::PageAction::Uninstall>(action.value))
        return QStringLiteral("Uninstall");
    return std::nullopt;
}

RemoveGroup::RemoveGroup(Theme& theme, PluginsModel& model, const Plugins::PageAction& action, QWidget* parent)
    : QWidget(parent)
{
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, theme.look().px(8), 0, 0);
    const std::optional<QString> words = title(action);
    if (!words) {
        hide();
        return;
    }
    auto* group = new PlateGroup(theme, std::nullopt, this);
    m_row = new PlateActionRow(theme, *words, true, false, group);
    group->addRow(m_row);
    column->addWidget(group);
    connect(m_row, &QAbstractButton::clicked, this, &RemoveGroup::remove);
    auto follow = [this, &model] { m_row->setEnabled(model.busy() == 0); };
    connect(&model, &PluginsModel::busyChanged, this, follow);
    follow();
}

} // namespace pelmar

#include "private/moc_PageHead.cpp"
