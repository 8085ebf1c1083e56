// The permissions page: the auto-review switch and its two rule lists, with
// the rule rows, their inline editor, the add rows and their small controls.

#include "app/settings/private/SettingsPermissionsPage.h"

#include "app/kit/SettingsBlocks.h"
#include "app/settings/private/SettingsGeneralPage.h"
#include "app/state/GeneralSettingsModel.h"
#include "app/ui/Controls.h"
#include "app/ui/Icons.h"
#include "app/ui/Look.h"
#include "app/ui/MenuBlocks.h"
#include "app/ui/Spinner.h"
#include "app/ui/Theme.h"
#include "core/base/Detach.h"
#include "core/common/L10n.h"
#include "core/store/ServiceLink.h"

#include <QAbstractTextDocumentLayout>
#include <QBoxLayout>
#include <QEnterEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QMenu>
#include <QPainter>
#include <QPointer>
#include <QScrollBar>
#include <QTextBlock>

#include <algorithm>
#include <cmath>

namespace pelmar {

namespace {

using RulesBehavior = AutoReviewInstructions::Behavior;

// The plus of an add row, drawn in a 20 pt wide frame.
class SettingsPermissionsPlus final : public QWidget {
public:
    SettingsPermissionsPlus(Theme& theme, QWidget* parent) : QWidget(parent), m_theme(theme)
    {
        // The plus is only a picture, so a press on it goes through to the row it sits in.
        setAttribute(Qt::WA_TransparentForMouseEvents);
    }
    void setColour(const QColor& colour)
    {
        m_colour = colour;
        update();
    }
    const QColor& colour() const { return m_colour; }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        const qreal side = m_theme.look().pt(15);
        const QRectF box(QRectF(rect()).center() - QPointF(side / 2, side / 2), QSizeF(side, side));
        Icons::paint(painter, box, u"plus.circle.fill", m_colour);
    }

private:
    Theme& m_theme;
    QColor m_colour;
};

// Changes two roles on a copy of the widget's own palette, so the other colours stay as they were.
// A label draws its text with WindowText; Text is set along with it for widgets that read that
// role.
void settingsPermissionsInk(QWidget* widget, const QColor& colour)
{
    QPalette palette = widget->palette();
    palette.setColor(QPalette::WindowText, colour);
    palette.setColor(QPalette::Text, colour);
    widget->setPalette(palette);
}

} // namespace

// ---- Rule field -------------------------------------------------------------

RuleField::RuleField(Theme& theme, QString prompt, bool boxed, QWidget* parent)
    : QWidget(parent), m_theme(theme), m_boxed(boxed)
{
    // The field is a thin frame round a plain text editor. Typing reaches changed(), which cuts
    // the text to the limit, refits the height and emits edited(); the editor's keys and resizes
    // pass through eventFilter() first. With `boxed` the field paints its own rounded box, without
    // it the row's background shows.
    auto* column = new QVBoxLayout(this);
    m_editor = new QPlainTextEdit(this);
    m_editor->setFrameShape(QFrame::NoFrame);
    m_editor->setPlaceholderText(prompt);
    m_editor->setAccessibleName(prompt);
    // Tab moves on to the next control instead of putting a tab character into the rule.
    m_editor->setTabChangesFocus(true);
    m_editor->setLineWrapMode(QPlainTextEdit::WidgetWidth);
    m_editor->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_editor->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    // fit() works the height out from lines and frame alone, so the document must not add a margin
    // of its own.
    m_editor->document()->setDocumentMargin(0);
    // Together with the transparent Base colour set in restyle(), this lets the box drawn by
    // paintEvent() show behind the text.
    m_editor->viewport()->setAutoFillBackground(false);
    m_editor->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    m_editor->installEventFilter(this);
    column->addWidget(m_editor);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    connect(m_editor, &QPlainTextEdit::textChanged, this, &RuleField::changed);
    followLook(theme, this, [this](const Look&) { restyle(); });
}

void RuleField::restyle()
{
    const Look& look = m_theme.look();
    if (auto* column = qobject_cast<QVBoxLayout*>(layout())) {
        if (m_boxed)
            column->setContentsMargins(look.px(10), look.px(8), look.px(10), look.px(8));
        else
            column->setContentsMargins(0, 0, 0, 0);
    }
    // The font comes before fit(), which measures with the editor's current font; the other way
    // round the height would belong to the old look.
    m_editor->setFont(SettingsFont::body(look));
    QPalette palette = m_editor->palette();
    palette.setColor(QPalette::Base, Qt::transparent);
    palette.setColor(QPalette::Text, SettingsColours::text(look));
    palette.setColor(QPalette::PlaceholderText, SettingsColours::text(look, 0.4));
    m_editor->setPalette(palette);
    fit();
    update();
}

QString RuleField::text() const
{
    return m_editor->toPlainText();
}

// Takes the text from the model without reporting it back: m_quiet makes changed() return while
// the editor is filled, so no edited() comes from here.
void RuleField::setText(const QString& text)
{
    const QString cut = AutoReviewInstructions::limitRuleText(text);
    // The owning lines hand the model's text back from their follow(), also while the user types.
    // Equal text must leave the editor alone, since setPlainText() would throw away the cursor's
    // place and the undo history.
    if (cut == m_editor->toPlainText())
        return;
    m_quiet = true;
    m_editor->setPlainText(cut);
    // setPlainText() leaves the cursor at the start; typing should go on after the text.
    m_editor->moveCursor(QTextCursor::End);
    m_quiet = false;
    fit();
}

void RuleField::changed()
{
    if (m_quiet)
        return;
    const QString full = m_editor->toPlainText();
    const QString cut = AutoReviewInstructions::limitRuleText(full);
    if (cut.size() != full.size()) {
        // Whatever came in past the limit is dropped where it landed; the
        // cursor stays as near as the shorter text allows.
        const int position = std::min<int>(m_editor->textCursor().position(), int(cut.size()));
        // setPlainText() fires textChanged at once and would enter changed() again. The flag stops
        // that inner call, so one change by the user gives one edited(), sent below with the cut
        // text.
        m_quiet = true;
        m_editor->setPlainText(cut);
        QTextCursor cursor = m_editor->textCursor();
        cursor.setPosition(position);
        m_editor->setTextCursor(cursor);
        m_quiet = false;
    }
    fit();
    Q_EMIT edited(cut);
}

int RuleField::visibleLines() const
{
    // The plain text layout measures its document in lines, wrapped ones
    // included.
    const qreal lines = m_editor->document()->documentLayout()->documentSize().height();
    // An empty field still takes one line. A text of six wrapped lines gives 4, and the rest is
    // reached with the vertical scroll bar.
    return std::clamp(int(std::ceil(lines)), 1, 4);
}

// Fixes the editor's height to its visible lines. With a line spacing of 18, no frame and three
// lines this gives 3 * 18 + 0 + 2 = 56.
void RuleField::fit()
{
    const QFontMetrics metrics(m_editor->font());
    const int height = visibleLines() * metrics.lineSpacing() + 2 * m_editor->frameWidth() + 2;
    // Setting the height resizes the editor, and the resize comes back here through eventFilter();
    // the comparison ends that round. The minimum is checked too, as the height may match by
    // chance before it was ever fixed.
    if (m_editor->height() != height || m_editor->minimumHeight() != height)
        m_editor->setFixedHeight(height);
}

bool RuleField::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_editor) {
        if (event->type() == QEvent::KeyPress) {
            auto* key = static_cast<QKeyEvent*>(event);
            const bool isReturn = key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter;
            // Only Shift and Alt turn Return into a line break. Other modifiers do not count, so
            // Enter on the number pad, which carries its own modifier, submits as well.
            if (isReturn && !(key->modifiers() & (Qt::ShiftModifier | Qt::AltModifier))) {
                // Return never breaks the line; it submits where the owner asks.
                if (m_submit)
                    m_submit();
                return true;
            }
            if (isReturn) {
                // The break is inserted as text, so it fires textChanged and goes through the same
                // limit and refit as typed characters.
                m_editor->insertPlainText(QStringLiteral("\n"));
                return true;
            }
        } else if (event->type() == QEvent::Resize) {
            // A new width can wrap the same text into more or fewer lines, so the height is worked
            // out again.
            fit();
        }
    }
    return QWidget::eventFilter(watched, event);
}

void RuleField::paintEvent(QPaintEvent*)
{
    if (!m_boxed)
        return;
    const Look& look = m_theme.look();
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const qreal radius = look.pt(8);
    // Half a pixel in on each side keeps the whole 1-wide outline inside the widget, where it
    // would otherwise be clipped at the edges.
    const QRectF box = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    painter.setPen(QPen(SettingsColours::text(look, 0.1), 1));
    painter.setBrush(look.sheetFill());
    painter.drawRoundedRect(box, radius, radius);
}

// ---- Behaviour menu ---------------------------------------------------------

BehaviorMenu::BehaviorMenu(Theme& theme, Behavior value, QWidget* parent)
    : QAbstractButton(parent), m_theme(theme), m_value(value)
{
    setAccessibleName(tr("Rule behavior"));
    setAccessibleDescription(AutoReviewInstructions::label(value));
    setHandCursor(this);
    // Tab reaches the button, but a click does not take the focus, so a text field being typed in
    // keeps the keyboard.
    setFocusPolicy(Qt::TabFocus);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    connect(this, &QAbstractButton::clicked, this, &BehaviorMenu::popUp);
    connect(&theme, &Theme::lookChanged, this, [this] {
        updateGeometry();
        update();
    });
}

// Shows a value without emitting picked(), so a line can write the model's value here without
// starting another change.
void BehaviorMenu::setValue(Behavior value)
{
    if (m_value == value)
        return;
    m_value = value;
    setAccessibleDescription(AutoReviewInstructions::label(value));
    // The size hint is measured from the label, so another value can need another width.
    updateGeometry();
    update();
}

QSize BehaviorMenu::sizeHint() const
{
    return SettingsMenuLabel::measure(m_theme.look(), AutoReviewInstructions::label(m_value));
}

// Builds a menu with the present value ticked. Picking an entry leaves m_value alone and only
// emits picked(); the shown value changes when the owner calls setValue().
QMenu* BehaviorMenu::buildMenu(QWidget* parent) const
{
    auto* menu = new QMenu(parent);
    // The menu belongs to `parent`, which need not be this button, so the button may be gone when
    // an entry is triggered. The guarded pointer turns that case into nothing.
    QPointer<const BehaviorMenu> self(this);
    for (const Behavior behavior : AutoReviewInstructions::allBehaviors) {
        QAction* action = menu->addAction(AutoReviewInstructions::label(behavior));
        action->setCheckable(true);
        action->setChecked(behavior == m_value);
        QObject::connect(action, &QAction::triggered, menu, [self, behavior] {
            if (self)
                Q_EMIT const_cast<BehaviorMenu*>(self.data())->picked(behavior);
        });
    }
    return menu;
}

void BehaviorMenu::popUp()
{
    QMenu* menu = buildMenu(this);
    // Each opening builds a new menu; without this the closed ones would pile up as children of
    // the button.
    menu->setAttribute(Qt::WA_DeleteOnClose);
    Menus::popup(menu, Menus::under(this));
}

void BehaviorMenu::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    SettingsMenuLabel::paint(painter, rect(), m_theme.look(), AutoReviewInstructions::label(m_value),
                             isEnabled() ? 1.0 : 0.5);
}

// ---- Rule icon --------------------------------------------------------------

RuleIcon::RuleIcon(Theme& theme, QString symbol, const QString& label, QWidget* parent)
    : QAbstractButton(parent), m_theme(theme), m_symbol(std::move(symbol))
{
    setAccessibleName(label);
    setHandCursor(this);
    // Asks for a repaint as the pointer comes and goes, which paintEvent() needs because it reads
    // the lit state from underMouse().
    setAttribute(Qt::WA_Hover);
    setFocusPolicy(Qt::TabFocus);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    connect(&theme, &Theme::lookChanged, this, [this] {
        updateGeometry();
        update();
    });
}

// A veiled icon paints nothing but keeps its place in the layout, so the row does not shift when
// the pointer enters or leaves.
void RuleIcon::setVeiled(bool veiled)
{
    if (m_veiled == veiled)
        return;
    m_veiled = veiled;
    update();
}

QSize RuleIcon::sizeHint() const
{
    const int side = m_theme.look().px(28);
    return {side, side};
}

void RuleIcon::paintEvent(QPaintEvent*)
{
    if (m_veiled)
        return;
    const Look& look = m_theme.look();
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const bool lit = underMouse() && isEnabled();
    if (lit) {
        painter.setPen(Qt::NoPen);
        painter.setBrush(look.rowHighlight());
        painter.drawRoundedRect(QRectF(rect()), look.pt(6), look.pt(6));
    }
    const qreal side = look.pt(12);
    const QRectF box(QRectF(rect()).center() - QPointF(side / 2, side / 2), QSizeF(side, side));
    Icons::paint(painter, box, m_symbol, SettingsColours::text(look, lit ? 1.0 : 0.6));
}

// ---- Rule line --------------------------------------------------------------

RuleLine::RuleLine(Theme& theme, GeneralSettingsModel& model, AppStore& store, Rule rule, QWidget* parent)
    : QWidget(parent), m_theme(theme), m_model(model), m_store(store), m_rule(std::move(rule))
{
    // One rule as a row with two faces: the plain line with its Edit and Delete icons, and an
    // inline editor below it in the same column. follow() shows one or the other from the model's
    // editing state, so the row keeps no editing flag of its own.
    setAttribute(Qt::WA_Hover);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    m_line = new SettingsLine(theme, m_rule.text, this);
    auto* icons = new QWidget;
    auto* iconRow = new QHBoxLayout(icons);
    iconRow->setContentsMargins(0, 0, 0, 0);
    m_edit = new RuleIcon(theme, QStringLiteral("square.and.pencil"), tr("Edit rule"), icons);
    m_delete = new RuleIcon(theme, QStringLiteral("trash"), tr("Delete rule"), icons);
    iconRow->addWidget(m_edit);
    iconRow->addWidget(m_delete);
    m_line->setTrailing(icons);
    column->addWidget(m_line);
    // m_field is null until follow() has built the editor, which happens when editingChanged
    // arrives during beginEditing(). isEditing() is therefore asked again before the field is
    // touched.
    connect(m_edit, &QAbstractButton::clicked, this, [this] {
        m_model.beginEditing(m_rule);
        if (isEditing())
            m_field->editor()->setFocus(Qt::OtherFocusReason);
    });
    connect(m_delete, &QAbstractButton::clicked, this, [this] { m_model.deleteRule(m_rule, m_store); });

    connect(&model, &GeneralSettingsModel::editingChanged, this, &RuleLine::follow);
    connect(&model, &GeneralSettingsModel::rulesChanged, this, &RuleLine::follow);
    followLook(theme, this, [this](const Look&) { restyle(); });
    // Veils both icons from the start, until the pointer enters the row.
    setHovering(false);
    follow();
}

void RuleLine::buildEditor()
{
    // Most rules are never edited: their editor is made the first time.
    m_editor = new QWidget(this);
    auto* editorColumn = new QVBoxLayout(m_editor);
    m_field = new RuleField(m_theme, tr("Action"), true, m_editor);
    editorColumn->addWidget(m_field);
    auto* controls = new QHBoxLayout;
    m_menu = new BehaviorMenu(m_theme, m_rule.behavior, m_editor);
    m_note = new QLabel(AutoReviewInstructions::maxRulesText(), m_editor);
    m_note->setTextFormat(Qt::PlainText);
    m_cancel = new SettingsPill(m_theme, tr("Cancel"), m_editor);
    m_save = new SettingsPill(m_theme, tr("Save Rule"), m_editor);
    m_save->setPrimary(true);
    controls->addWidget(m_menu);
    controls->addStretch(1);
    controls->addWidget(m_note);
    controls->addWidget(m_cancel);
    controls->addWidget(m_save);
    editorColumn->addLayout(controls);
    static_cast<QVBoxLayout*>(layout())->addWidget(m_editor);

    // The edit in progress lives in the model: its state is copied, changed in one member and put
    // back whole, so the text and the behavior do not overwrite each other. The isEditing() test
    // keeps a row from writing into another rule's edit.
    connect(m_field, &RuleField::edited, this, [this](const QString& text) {
        if (std::optional<GeneralSettingsModel::Editing> editing = m_model.editing(); editing && isEditing()) {
            editing->text = text;
            m_model.setEditing(editing);
        }
    });
    connect(m_menu, &BehaviorMenu::picked, this, [this](RulesBehavior behavior) {
        if (std::optional<GeneralSettingsModel::Editing> editing = m_model.editing(); editing && isEditing()) {
            editing->behavior = behavior;
            m_model.setEditing(editing);
        }
    });
    // Clearing the editing state closes the editor through follow(). The test keeps this row from
    // ending an edit that belongs to another rule.
    connect(m_cancel, &QAbstractButton::clicked, this, [this] {
        if (isEditing())
            m_model.setEditing(std::nullopt);
    });
    connect(m_save, &QAbstractButton::clicked, this, [this] { m_model.saveEdit(m_store); });

    // The look was applied when the row was made, before these widgets existed, so they are styled
    // here once.
    restyleEditor();
}

// The edit is matched by the whole rule. As the model holds one edit at a time, starting one on
// another rule makes this row go back to its plain line.
bool RuleLine::isEditing() const
{
    const std::optional<GeneralSettingsModel::Editing>& editing = m_model.editing();
    return editing && editing->rule == m_rule;
}

void RuleLine::setDivided(bool divided)
{
    m_divided = divided;
    m_line->setDivided(divided);
    update();
}

void RuleLine::restyle()
{
    const Look& look = m_theme.look();
    if (auto* iconRow = qobject_cast<QHBoxLayout*>(m_edit->parentWidget()->layout()))
        iconRow->setSpacing(look.px(4));
    restyleEditor();
    update();
}

void RuleLine::restyleEditor()
{
    // restyle() also runs for rows that have no editor yet.
    if (!m_editor)
        return;
    const Look& look = m_theme.look();
    if (auto* editorColumn = qobject_cast<QVBoxLayout*>(m_editor->layout())) {
        editorColumn->setContentsMargins(look.px(18), look.px(14), look.px(18), look.px(14));
        editorColumn->setSpacing(look.px(10));
        // Item 1 is the controls row, as buildEditor() adds the field first and the controls
        // second. A new item between them would need this index changed.
        if (auto* controls = qobject_cast<QHBoxLayout*>(editorColumn->itemAt(1)->layout()))
            controls->setSpacing(look.px(8));
    }
    m_note->setFont(look.font(11));
    settingsPermissionsInk(m_note, look.info());
}

// Brings the row in line with the model after any change of the rules or of the edit. The editor
// must be built before the lower part, which uses its field, menu, note and button without
// checking them.
void RuleLine::follow()
{
    const bool editing = isEditing();
    const bool pending = m_model.rulesPending();
    if (editing && !m_editor)
        buildEditor();
    m_line->setVisible(!editing);
    if (m_editor)
        m_editor->setVisible(editing);
    // Edit is off while any rule is being edited, not just this one, so a half-written edit is not
    // replaced by starting another. Delete waits only for a pending save.
    m_edit->setEnabled(!m_model.editing() && !pending);
    m_delete->setEnabled(!pending);
    if (editing) {
        const GeneralSettingsModel::Editing& edit = *m_model.editing();
        // While the user types, this is the text that just came from the field, and setText()
        // returns early for it.
        m_field->setText(edit.text);
        m_menu->setValue(edit.behavior);
        // The note appears only when the edit would move the rule into a full list. Switching an
        // Allow rule to Ask while Ask is full shows it; switching back hides it, as the rule
        // already has its place under Allow.
        m_note->setVisible(edit.behavior != m_rule.behavior &&
                           AutoReviewInstructions::isFull(m_model.rules().list(edit.behavior)));
        m_save->setEnabled(m_model.canSaveEdit());
    }
    update();
}

void RuleLine::setHovering(bool hovering)
{
    m_hovering = hovering;
    m_edit->setVeiled(!hovering);
    m_delete->setVeiled(!hovering);
}

void RuleLine::enterEvent(QEnterEvent* event)
{
    setHovering(true);
    QWidget::enterEvent(event);
}

void RuleLine::leaveEvent(QEvent* event)
{
    setHovering(false);
    QWidget::leaveEvent(event);
}

void RuleLine::paintEvent(QPaintEvent*)
{
    // The plain line draws its own divider; the editor's is drawn here.
    if (!m_divided || !isEditing())
        return;
    QPainter painter(this);
    SettingsDivider::paint(painter, rect(), m_theme.look());
}

// ---- New rule line ----------------------------------------------------------

NewRuleLine::NewRuleLine(Theme& theme, GeneralSettingsModel& model, AppStore& store, Behavior behavior,
                         QWidget* parent)
    : QWidget(parent), m_theme(theme), m_model(model), m_store(store), m_behavior(behavior)
{
    // The row for adding a rule. The note and the field share the stretching middle, and follow()
    // shows one of them: the note when the list is full, the field with the Add button otherwise.
    auto* row = new QHBoxLayout(this);
    m_plus = new SettingsPermissionsPlus(theme, this);
    m_note = new QLabel(AutoReviewInstructions::maxRulesText(), this);
    m_note->setTextFormat(Qt::PlainText);
    m_note->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    m_field = new RuleField(theme,
                            behavior == Behavior::Ask ? tr("e.g. reply to emails for me") : tr("e.g. read my calendar"),
                            false, this);
    // The field names itself after its prompt, which here is an example rule; a screen reader
    // should hear what the field is for.
    m_field->editor()->setAccessibleName(tr("Add Rule"));
    // Return in the field and the Add button below run the same call.
    m_field->setSubmit([this] { m_model.addRule(m_behavior, m_store); });
    m_spinner = new Spinner(this);
    m_add = new SettingsPill(theme, tr("Add"), this);
    row->addWidget(m_plus);
    row->addWidget(m_note, 1);
    row->addWidget(m_field, 1);
    row->addWidget(m_spinner);
    row->addWidget(m_add);
    // The draft is kept in the model, so follow() can fill the field from there at any time, and a
    // draft the model clears empties the field too.
    connect(m_field, &RuleField::edited, this, [this](const QString& text) { m_model.setDraft(m_behavior, text); });
    connect(m_add, &QAbstractButton::clicked, this, [this] { m_model.addRule(m_behavior, m_store); });
    connect(&model, &GeneralSettingsModel::rulesChanged, this, &NewRuleLine::follow);
    connect(&model, &GeneralSettingsModel::draftsChanged, this, &NewRuleLine::follow);
    connect(&model, &GeneralSettingsModel::editingChanged, this, &NewRuleLine::follow);
    followLook(theme, this, [this](const Look&) { restyle(); });
}

bool NewRuleLine::isFull() const
{
    return AutoReviewInstructions::isFull(m_model.rules().list(m_behavior));
}

QColor NewRuleLine::plusColour() const
{
    return static_cast<SettingsPermissionsPlus*>(m_plus)->colour();
}

void NewRuleLine::setDivided(bool divided)
{
    m_divided = divided;
    update();
}

void NewRuleLine::restyle()
{
    const Look& look = m_theme.look();
    if (auto* row = qobject_cast<QHBoxLayout*>(layout())) {
        row->setContentsMargins(look.px(18), look.px(14), look.px(18), look.px(14));
        row->setSpacing(look.px(12));
    }
    setMinimumHeight(look.px(56));
    m_plus->setFixedWidth(look.px(20));
    m_plus->setMinimumHeight(look.px(15));
    m_note->setFont(SettingsFont::body(look));
    settingsPermissionsInk(m_note, SettingsColours::text(look, 0.6));
    m_spinner->setColour(SettingsColours::text(look, 0.6));
    // The colour of the plus is picked in follow() from the current look, so a new look has to run
    // it again.
    follow();
}

void NewRuleLine::follow()
{
    const Look& look = m_theme.look();
    const bool full = isFull();
    static_cast<SettingsPermissionsPlus*>(m_plus)->setColour(full ? SettingsColours::text(look, 0.4)
                                                                  : look.action());
    m_note->setVisible(full);
    m_field->setVisible(!full);
    m_add->setVisible(!full);
    const QString draft = m_model.draft(m_behavior);
    m_field->setText(draft);
    // Both lists' add rows see the same pending state, and the draft tells them apart: with text
    // drafted under Allow and none under Ask, a pending save spins only in the Allow row. A save
    // with no draft, such as a deletion, spins in neither.
    m_spinner->setVisible(!full && m_model.rulesPending() && !draft.isEmpty());
    m_add->setEnabled(m_model.canAdd(m_behavior));
    update();
}

void NewRuleLine::paintEvent(QPaintEvent*)
{
    if (!m_divided)
        return;
    QPainter painter(this);
    SettingsDivider::paint(painter, rect(), m_theme.look());
}

// ---- Rule list --------------------------------------------------------------

RuleList::RuleList(Theme& theme, GeneralSettingsModel& model, AppStore& store, Behavior behavior, QWidget* parent)
    : QWidget(parent), m_theme(theme), m_model(model), m_store(store), m_behavior(behavior)
{
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    m_group = new SettingsGroup(theme, AutoReviewInstructions::label(behavior), this);
    m_group->setFooter(behavior == Behavior::Ask
                           ? tr("Pelmar asks you before doing these. When two rules disagree, it asks.")
                           : tr("Pelmar does these without asking you."));
    column->addWidget(m_group);
    // The add row goes into the card first; follow() inserts the rules from index 0, which keeps
    // it at the bottom.
    m_add = new NewRuleLine(theme, model, store, behavior);
    m_group->addRow(m_add);
    connect(&model, &GeneralSettingsModel::rulesChanged, this, &RuleList::follow);
    follow();
}

// Matches the rows to the model's rules of this behavior, in the model's order. With rows A, B, C
// and rules A, C, D, the widgets of A and C are kept, D gets a new one and B is left in `old` to
// be removed.
void RuleList::follow()
{
    QList<AutoReviewInstructions::Rule> wanted;
    for (const AutoReviewInstructions::Rule& rule : m_model.rules().rules()) {
        if (rule.behavior == m_behavior)
            wanted.append(rule);
    }
    bool same = wanted.size() == m_lines.size();
    for (qsizetype i = 0; same && i < wanted.size(); ++i)
        same = m_lines.at(i)->rule() == wanted.at(i);
    // A change that touches only the other list or the switch ends here, without moving a widget.
    if (same)
        return;
    // Rows are known by their whole rule: one that is still there keeps its
    // widget (and its hover and focus), the others go or come.
    QList<RuleLine*> kept;
    QList<RuleLine*> old = m_lines;
    for (const AutoReviewInstructions::Rule& rule : wanted) {
        auto found = std::find_if(old.begin(), old.end(), [&rule](RuleLine* line) { return line->rule() == rule; });
        if (found != old.end()) {
            kept.append(*found);
            // A matched row is taken out of `old`, so two equal rules get two rows instead of
            // sharing one. What remains at the end has no rule any more.
            old.erase(found);
        } else {
            kept.append(new RuleLine(m_theme, m_model, m_store, rule));
        }
    }
    for (RuleLine* gone : old) {
        m_group->card()->rows()->removeWidget(gone);
        gone->hide();
        // The deletion waits for the event loop, because this can run from a click on that very
        // row's Delete icon. Hiding it first takes it off the screen at once.
        gone->deleteLater();
    }
    // Kept rows leave the layout but stay alive, so the loop below can put them back in the new
    // order; for rows made just now this does nothing.
    for (RuleLine* line : kept)
        m_group->card()->rows()->removeWidget(line);
    for (qsizetype i = 0; i < kept.size(); ++i) {
        m_group->card()->insertRow(int(i), kept.at(i));
        // The first row has no divider, as there is nothing above it. The add row follows the same
        // rule below: it gets one only when there are rules.
        kept.at(i)->setDivided(i > 0);
        kept.at(i)->show();
    }
    m_lines = kept;
    m_add->setDivided(!m_lines.isEmpty());
}

// ---- Page -------------------------------------------------------------------

SettingsPermissionsPage::SettingsPermissionsPage(Theme& theme, AppStore& store, ServiceLink& service,
                                                 DesktopServices* services, QWidget* parent)
    : SettingsPermissionsPage(theme, store, service, services, Setup{}, parent)
{
}

SettingsPermissionsPage::SettingsPermissionsPage(Theme& theme, AppStore& store, ServiceLink& service,
                                                 DesktopServices* services, Setup setup, QWidget* parent)
    : QWidget(parent), m_theme(theme), m_store(store), m_service(service)
{
    // A permission given in `setup` takes the place of the one reached through the services.
    DesktopLocalPermission& local = setup.local ? *setup.local : settingsLocalPermission(services);
    m_model = new GeneralSettingsModel(local, std::nullopt, this);

    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    m_switchGroup = new SettingsGroup(theme, std::nullopt, this);
    m_switch = new SettingsSwitch(theme, tr("Auto-review"));
    m_switch->setDetail(tr("Pelmar checks each action before it runs and asks you first when needed."));
    m_switch->setSymbol(QStringLiteral("checkmark.shield"));
    m_switchGroup->addRow(m_switch);
    connect(m_switch, &SettingsSwitch::flipped, this, [this](bool on) {
        // The switch shows the stored flag until the service took the new one.
        m_switch->setOn(m_model->rules().isEnabled);
        // Starts from a copy of all the rules and changes the flag alone, so both lists are saved
        // as they stand.
        AutoReviewInstructions next = m_model->rules();
        next.isEnabled = on;
        m_model->saveRules(next, m_store);
    });
    column->addWidget(m_switchGroup);
    // Takes up the spare height so the groups stay at the top; the rule lists are later inserted
    // before it.
    column->addStretch(1);
    followLook(theme, this, [column](const Look& look) { column->setSpacing(look.px(24)); });

    connect(m_model, &GeneralSettingsModel::rulesChanged, this, &SettingsPermissionsPage::follow);
    connect(m_model, &GeneralSettingsModel::hostReadChanged, this, &SettingsPermissionsPage::follow);
    connect(&theme, &Theme::lookChanged, this, &SettingsPermissionsPage::follow);
    // A first read that failed or never ran is tried again once the
    // connection is live; after a good read a new connection reads nothing.
    service.onIsLiveChanged(this, [this] {
        // Before the page is first shown nothing is read here, as showEvent() starts that first
        // read itself.
        if (m_shown && m_service.isLive() && !m_model->hostRead().loaded)
            load();
    });
    follow();
}

void SettingsPermissionsPage::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    // Later shows, such as after the window was hidden, do not read again.
    if (m_shown)
        return;
    m_shown = true;
    load();
}

void SettingsPermissionsPage::load()
{
    // The page does not wait for the read; its outcome arrives through the model's signals, which
    // run follow().
    runDetached(m_model->load(m_store));
}

void SettingsPermissionsPage::follow()
{
    const HostSettingsLoad& read = m_model->hostRead();
    const AutoReviewInstructions& rules = m_model->rules();
    m_switch->setOn(rules.isEnabled);
    // Until the rules are read the switch has no true value to change, and while a save is pending
    // a second flip would start from rules that are about to change.
    m_switch->setDisabled(!read.loaded || m_model->rulesPending());
    if (read.failed)
        m_switchGroup->setFooter(L10n::string("Couldn't load your settings"), m_theme.look().danger());
    else
        m_switchGroup->setFooter(std::nullopt);
    const bool lists = read.loaded && rules.isEnabled;
    // The two lists are made together, so m_allow stands for both.
    if (lists && !m_allow) {
        // Made once there are rules to show: the page's first frame after a
        // switch carries only the switch, and its text fields are not
        // polished for a list that may never show.
        auto* column = static_cast<QVBoxLayout*>(layout());
        Theme& theme = m_theme;
        AppStore& store = m_store;
        m_allow = new RuleList(theme, *m_model, store, AutoReviewInstructions::Behavior::Allow, this);
        m_ask = new RuleList(theme, *m_model, store, AutoReviewInstructions::Behavior::Ask, this);
        // Index 0 is the switch group, so Allow goes to 1 and Ask to 2, and the stretch moves down
        // to 3.
        column->insertWidget(1, m_allow);
        column->insertWidget(2, m_ask);
    }
    // Turning the switch off hides the lists instead of deleting them, so turning it on again
    // shows the same widgets. Before the first time there are rules to show, both are null.
    if (m_allow) {
        m_allow->setVisible(lists);
        m_ask->setVisible(lists);
    }
}

} // namespace pelmar

#include "private/moc_SettingsPermissionsPage.cpp"
