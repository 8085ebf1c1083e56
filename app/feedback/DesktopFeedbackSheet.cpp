/*
 * Runs a feedback dialog whose current page is worked out, not stored: page() reads m_sent,
 * m_asked and m_kind, and the handlers change those flags and then call rebuild(). The sheet's
 * height follows its layout through fitHeight(), except while m_ease is moving it between two
 * pages. Escape, the Close disc and reject() all meet in closeUnlessSending(), which m_sending
 * blocks. The function at the end ties one live sheet at a time to the kind that a FeedbackSheets
 * object says is showing.
 */
#include "app/feedback/DesktopFeedbackSheet.h"

#include "app/feedback/private/FeedbackSheetParts.h"
#include "app/ui/Controls.h"
#include "app/ui/DialogKeyboard.h"
#include "app/ui/ProminentButton.h"
#include "app/ui/Theme.h"
#include "app/ui/WindowSheet.h"

#include <QGraphicsOpacityEffect>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPlainTextEdit>
#include <QVBoxLayout>
#include <QVariantAnimation>

#include <algorithm>
#include <cmath>
#include <memory>

namespace pelmar {

namespace {

QColor feedbackSheetGround(const Look& look)
{
    return look.sheetFill();
}

} // namespace

// m_asked starts true for the feedback kind, so page() goes straight to its form; the issue kind
// starts on the question.
DesktopFeedbackSheet::DesktopFeedbackSheet(AppStore& store, Theme& theme, Kind kind, QWidget* parent)
    : QDialog(parent), m_store(store), m_theme(theme), m_kind(kind), m_report(kind), m_asked(kind == Kind::feedback)
{
    setObjectName(QStringLiteral("feedbackSheet"));
    // A sheet of its window, not a window of its own: a press in the window
    // closes it.
    setWindowModality(Qt::NonModal);
    new WindowSheet(this, [this] { closeUnlessSending(); });
    // Closing only hides the sheet; presentFeedbackSheets() deletes it once finished() has been
    // handled.
    setAttribute(Qt::WA_DeleteOnClose, false);
    setWindowTitle(kind == Kind::issue ? tr("Report an Issue") : tr("Send Feedback"));
    // Tab goes round the page's own controls, whichever page shows, and
    // never out of the sheet; the keyboard lands on the message, else on
    // the page's button.
    auto* keys = new DialogKeyboard(this, windowTitle());
    // Looked up when called and not captured, since neither m_editor nor m_primary exists yet at
    // this point.
    keys->setFirst([this]() -> QWidget* {
        if (m_editor)
            return m_editor->field();
        return m_primary;
    });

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
    // The title is in no layout, so nothing else would resize it; eventFilter() gives it the
    // header's full rectangle at each resize.
    header->installEventFilter(this);

    // A page change eases the sheet's height over the new page fading in.
    m_ease = new QVariantAnimation(this);
    m_ease->setDuration(180);
    m_ease->setEasingCurve(QEasingCurve::OutCubic);
    m_ease->setStartValue(0.0);
    m_ease->setEndValue(1.0);
    connect(m_ease, &QVariantAnimation::valueChanged, this, [this](const QVariant& value) {
        const double t = value.toDouble();
        // The value already carries the easing curve. From 300 to 420, a value of 0.5 gives 300 +
        // 60 = 360, and the page's opacity is 0.5 at the same moment.
        setFixedHeight(m_easeFrom + int(std::lround((m_easeTo - m_easeFrom) * t)));
        if (auto* effect = qobject_cast<QGraphicsOpacityEffect*>(m_page ? m_page->graphicsEffect() : nullptr))
            effect->setOpacity(t);
    });
    connect(m_ease, &QAbstractAnimation::finished, this, [this] {
        if (m_page)
            m_page->setGraphicsEffect(nullptr);
        // fitHeight() does nothing while the animation runs, so the layout is switched on and
        // measured here, once it has stopped.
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
        // isHidden() looks at the label's own state, so the texts are also found while the sheet
        // itself is not on screen.
        if (!label->text().isEmpty() && !label->isHidden())
            texts.append(label->text());
    }
    return texts;
}

void DesktopFeedbackSheet::settle()
{
    // Jumping to the end sends out the last value and finished(), whose handler drops the effect
    // and fits the height. A plain stop() halfway would skip that handler.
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
    // This runs on every layout request, so an unchanged size is not set again.
    if (minimumSize() != fitted || maximumSize() != fitted)
        setFixedSize(fitted);
}

bool DesktopFeedbackSheet::event(QEvent* event)
{
    // The base class handles the event first, and the height is measured after that.
    const bool done = QDialog::event(event);
    if (event->type() == QEvent::LayoutRequest)
        fitHeight();
    return done;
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
    // The question and the closing page ask nothing of the report; the two forms need it to be
    // ready.
    const bool enabled = now == Page::question || now == Page::done || m_report.isReady();
    m_primary->setEnabled(enabled && !m_sending);
}

void DesktopFeedbackSheet::placeHeaderDiscs()
{
    // The discs move only when Back comes or goes, not at every rebuild of
    // the same page (a failed send shows its text on a fresh page).
    if (m_discsWithBack == showsBack())
        return;
    // The optional starts empty and then equals neither true nor false, so the first call always
    // lays the discs out.
    m_discsWithBack = showsBack();
    m_back->setVisible(showsBack());
    // With Back shown, Close moves to the far end.
    auto* headerRow = static_cast<QHBoxLayout*>(m_close->parentWidget()->layout());
    headerRow->removeWidget(m_close);
    headerRow->removeWidget(m_back);
    // The old stretch is still in the row and would pile up with each change. takeAt() hands over
    // ownership, so the item is deleted here.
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
    // The title covers the whole header, so it goes beneath the discs to leave them visible and
    // clickable.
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
    // Only the answer is withdrawn; the report keeps its topics and other contents for when the
    // form shows again.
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

void DesktopFeedbackSheet::closeUnlessSending()
{
    // Names the base class because reject() is overridden to call this method; an unqualified call
    // would recurse without end.
    if (!m_sending)
        QDialog::reject();
}

void DesktopFeedbackSheet::reject()
{
    // QDialog also calls reject() when its window is closed, so that way out is refused during a
    // send as well.
    closeUnlessSending();
}

void DesktopFeedbackSheet::keyPressEvent(QKeyEvent* event)
{
    // Enter on the number pad carries the keypad modifier, which is dropped so that it counts as a
    // plain Enter.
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
            // Swallows the key, so the field does not see it and keyPressEvent() does not submit a
            // second time.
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
        // Centred across, with a third of the spare height above: a 900 high host and a 300 high
        // sheet give (900 - 300) / 3 = 200. A sheet taller than its host starts at the host's top.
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
            // The shared pointer is emptied before the old sheet goes, so a late finished() from
            // it fails the check below and cannot clear the new kind.
            DesktopFeedbackSheet* old = *sheet;
            *sheet = nullptr;
            old->hide();
            old->deleteLater();
        }
        // Nothing to do if no kind is set or the right sheet is already up. After a change from
        // feedback to issue the pointer is empty, so a new sheet is made.
        if (!kind || *sheet || !host->window())
            return;
        // Every showing starts from an empty report.
        auto* made = new DesktopFeedbackSheet(store, theme, *kind, host->window());
        *sheet = made;
        QObject::connect(made, &QDialog::finished, host, [&sheets, sheet, made] {
            if (*sheet == made) {
                *sheet = nullptr;
                made->deleteLater();
                // Comes last, since a change of kind can run the follow function again at once; it
                // then finds no sheet left to take down.
                sheets.setShowing(std::nullopt);
            }
        });
        made->show();
    };
    QObject::connect(&sheets, &FeedbackSheets::showingChanged, host, follow);
    // The signal tells only of later changes, so a kind that is already set is shown now.
    if (sheets.showing())
        follow();
}

} // namespace pelmar

#include "moc_DesktopFeedbackSheet.cpp"
