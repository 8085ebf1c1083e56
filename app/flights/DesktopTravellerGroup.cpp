#include "app/flights/private/DesktopTravellerGroup.h"

#include "app/flights/private/DesktopAddRow.h"
#include "app/flights/private/DesktopDayRow.h"
#include "app/kit/DesktopCountryName.h"
#include "app/ui/Theme.h"

#include <QCoreApplication>
#include <QFontMetrics>
#include <QLabel>
#include <QVBoxLayout>

#include <algorithm>

namespace pelmar {

namespace {

QString travellerGroupText(const char* text)
{
    return QCoreApplication::translate("DesktopTravellerGroup", text);
}

// "Title" is kept under its own key, so a translation can tell it from
// other titles.
QString travellerGroupTitleLabel()
{
    const QString translated = QCoreApplication::translate("DesktopTravellerGroup", "traveller.title");
    return translated == u"traveller.title" ? QStringLiteral("Title") : translated;
}

// Whole calendar years from `now`, at the same time of day.
QDateTime travellerGroupYears(const QDateTime& now, int years)
{
    return now.addYears(years);
}

} // namespace

// --- The text row ------------------------------------------------------------------

DesktopTextRow::DesktopTextRow(Theme& theme, QString label, Content content, bool divided,
                               std::function<QString()> read, std::function<void(const QString&)> write,
                               QWidget* parent)
    : SettingsLine(theme, label, parent), m_theme(theme), m_read(std::move(read))
{
    setDivided(divided);
    m_field = new QLineEdit(this);
    m_field->setFrame(false);
    m_field->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    m_field->setAccessibleName(label);
    m_field->setPlaceholderText(travellerGroupText("Required"));
    m_field->setAutoFillBackground(false);
    m_field->setAttribute(Qt::WA_MacShowFocusRect, false);
    // Linux has no form autofill; the hints tell input methods what goes in.
    switch (content) {
    case Content::email:
        m_field->setInputMethodHints(Qt::ImhEmailCharactersOnly | Qt::ImhNoAutoUppercase);
        break;
    case Content::phone:
        m_field->setInputMethodHints(Qt::ImhDialableCharactersOnly);
        break;
    case Content::givenName:
    case Content::familyName:
    case Content::none:
        m_field->setInputMethodHints(Qt::ImhNoPredictiveText);
        break;
    }
    connect(m_field, &QLineEdit::textEdited, this,
            [write = std::move(write)](const QString& text) { write(text); });
    setTrailing(m_field);
    followLook(theme, this, [this](const Look&) { restyle(); });
    refresh();
}

void DesktopTextRow::restyle()
{
    const Look& look = m_theme.look();
    m_field->setFont(look.font(13));
    fitField();
    QPalette palette = m_field->palette();
    palette.setColor(QPalette::Base, Qt::transparent);
    palette.setColor(QPalette::Text, look.ink());
    palette.setColor(QPalette::PlaceholderText, look.ink(0.4));
    m_field->setPalette(palette);
}

void DesktopTextRow::resizeEvent(QResizeEvent* event)
{
    fitField();
    SettingsLine::resizeEvent(event);
}

void DesktopTextRow::fitField()
{
    // 300 pt wide where the row has room for it beside its label on one
    // line; in a narrower row (a small window) the field gives way, down to
    // 140 pt, before the label wraps.
    const Look& look = m_theme.look();
    const int labelWidth = QFontMetrics(SettingsFont::body(look)).horizontalAdvance(label()) + 1;
    const int room = width() - look.px(18 + 18 + 12) - labelWidth;
    const int widest = look.px(300);
    const int fitted = width() > 0 ? std::clamp(room, look.px(140), widest) : widest;
    if (m_field->minimumWidth() != fitted || m_field->maximumWidth() != fitted)
        m_field->setFixedWidth(fitted);
}

void DesktopTextRow::refresh()
{
    const QString text = m_read();
    if (m_field->text() != text)
        m_field->setText(text);
}

// --- The group ------------------------------------------------------------------------

DesktopTravellerGroup::DesktopTravellerGroup(Theme& theme, QString heading, bool passportNeeded,
                                             std::function<Traveller()> read,
                                             std::function<void(const Traveller&)> write,
                                             std::function<QDateTime()> now, QWidget* parent)
    : SettingsGroup(theme, std::move(heading), parent), m_theme(theme), m_passportNeeded(passportNeeded),
      m_read(std::move(read)), m_write(std::move(write)), m_now(std::move(now))
{
    auto textRow = [this](const char* label, DesktopTextRow::Content content, bool divided, QString Traveller::*field) {
        return new DesktopTextRow(
            m_theme, travellerGroupText(label), content, divided, [this, field] { return m_read().*field; },
            [this, field](const QString& text) { edit([&](Traveller& t) { t.*field = text; }); }, this);
    };
    m_givenName = textRow("First name", DesktopTextRow::Content::givenName, false, &Traveller::givenName);
    m_familyName = textRow("Last name", DesktopTextRow::Content::familyName, true, &Traveller::familyName);

    SettingsMenu::Options titles;
    for (Traveller::Title title :
         {Traveller::Title::Mr, Traveller::Title::Ms, Traveller::Title::Mrs, Traveller::Title::Miss, Traveller::Title::Dr})
        titles.append({Traveller::rawValue(title), Traveller::label(title)});
    m_title = new SettingsMenu(theme, travellerGroupTitleLabel(), titles, QVariant(), this);
    m_title->setDivided(true);
    connect(m_title, &SettingsMenu::picked, this, [this](const QVariant& value) {
        const std::optional<Traveller::Title> title = Traveller::titleFrom(value.toString());
        edit([&](Traveller& t) { t.title = title; });
    });

    SettingsMenu::Options genders;
    for (Traveller::Gender gender : {Traveller::Gender::F, Traveller::Gender::M})
        genders.append({Traveller::rawValue(gender), Traveller::label(gender)});
    m_gender = new SettingsMenu(theme, travellerGroupText("Gender on ID"), genders, QVariant(), this);
    m_gender->setDivided(true);
    connect(m_gender, &SettingsMenu::picked, this, [this](const QVariant& value) {
        const std::optional<Traveller::Gender> gender = Traveller::genderFrom(value.toString());
        edit([&](Traveller& t) { t.gender = gender; });
    });

    m_born = new DesktopDayRow(
        theme, travellerGroupText("Date of birth"), [this] { return m_read().bornOn; },
        [this](const QString& text) { edit([&](Traveller& t) { t.bornOn = text; }); }, this);
    // Birth from 120 years ago to now, counted from the moment it is asked.
    m_born->setBounds([this] {
        const QDateTime now = m_now().toLocalTime();
        return DesktopDayRow::Bounds{{travellerGroupYears(now, -120), now}, travellerGroupYears(now, -30), now.date()};
    });
    m_email = textRow("Email", DesktopTextRow::Content::email, true, &Traveller::email);
    m_phone = textRow("Phone, with country code", DesktopTextRow::Content::phone, true, &Traveller::phone);

    for (QWidget* row : std::initializer_list<QWidget*>{m_givenName, m_familyName, m_title, m_gender, m_born, m_email,
                                                        m_phone})
        addRow(row);

    if (m_passportNeeded) {
        showPassportRows();
    } else {
        m_addPassport = new DesktopAddRow(theme, travellerGroupText("Add passport"), this);
        connect(m_addPassport, &QAbstractButton::clicked, this, &DesktopTravellerGroup::addPassport);
        addRow(m_addPassport);
    }
    refresh();
}

QString DesktopTravellerGroup::chooseText()
{
    return travellerGroupText("Choose");
}

void DesktopTravellerGroup::addPassport()
{
    if (m_showsPassport)
        return;
    if (m_addPassport) {
        m_addPassport->hide();
        m_addPassport->deleteLater();
        m_addPassport = nullptr;
    }
    showPassportRows();
    refresh();
}

void DesktopTravellerGroup::showPassportRows()
{
    m_showsPassport = true;
    m_passportNumber = new DesktopTextRow(
        m_theme, travellerGroupText("Passport number"), DesktopTextRow::Content::none, true,
        [this] { return m_read().passportNumber; },
        [this](const QString& text) { edit([&](Traveller& t) { t.passportNumber = text; }); }, this);
    SettingsMenu::Options countries;
    const QList<DesktopCountryName>& all = DesktopCountryName::all();
    countries.reserve(all.size());
    for (const DesktopCountryName& country : all)
        countries.append({country.code, country.name});
    m_country = new SettingsMenu(m_theme, travellerGroupText("Issued by"), std::move(countries), QVariant(), this);
    m_country->setDivided(true);
    connect(m_country, &SettingsMenu::picked, this, [this](const QVariant& value) {
        const QString code = value.toString();
        edit([&](Traveller& t) { t.passportCountry = code; });
    });
    m_expires = new DesktopDayRow(
        m_theme, travellerGroupText("Passport expires"), [this] { return m_read().passportExpires; },
        [this](const QString& text) { edit([&](Traveller& t) { t.passportExpires = text; }); }, this);
    // Expiry from now to 20 years on.
    m_expires->setBounds([this] {
        const QDateTime now = m_now().toLocalTime();
        return DesktopDayRow::Bounds{{now, travellerGroupYears(now, 20)}, travellerGroupYears(now, 1), now.date()};
    });
    addRow(m_passportNumber);
    addRow(m_country);
    addRow(m_expires);
}

void DesktopTravellerGroup::edit(const std::function<void(Traveller&)>& change)
{
    // One write of the whole traveller per edit.
    Traveller traveller = m_read();
    change(traveller);
    m_write(traveller);
    refresh();
}

void DesktopTravellerGroup::setProblem(const std::optional<QString>& problem)
{
    m_problem = problem;
    setFooter(problem, m_theme.look().danger());
}

void DesktopTravellerGroup::refresh()
{
    const Traveller traveller = m_read();
    for (DesktopTextRow* row : {m_givenName, m_familyName, m_email, m_phone, m_passportNumber}) {
        if (row)
            row->refresh();
    }
    const std::optional<QString> choose = chooseText();
    m_title->setValue(traveller.title ? QVariant(Traveller::rawValue(*traveller.title)) : QVariant());
    m_title->setShown(traveller.title ? std::nullopt : choose);
    m_gender->setValue(traveller.gender ? QVariant(Traveller::rawValue(*traveller.gender)) : QVariant());
    m_gender->setShown(traveller.gender ? std::nullopt : choose);
    if (m_country) {
        m_country->setValue(traveller.passportCountry);
        m_country->setShown(traveller.passportCountry.isEmpty() ? choose : std::nullopt);
    }

    m_born->refresh();
    if (m_expires)
        m_expires->refresh();
    // The footer follows the look's danger colour.
    if (m_problem)
        setFooter(m_problem, m_theme.look().danger());
}

void DesktopTravellerGroup::showEvent(QShowEvent* event)
{
    SettingsGroup::showEvent(event);
    refresh();
}

} // namespace pelmar

#include "private/moc_DesktopTravellerGroup.cpp"
