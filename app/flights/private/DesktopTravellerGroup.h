#pragma once

#include "app/kit/SettingsBlocks.h"
#include "core/requests/Traveller.h"

#include <QDateTime>
#include <QLineEdit>

#include <functional>
#include <optional>

namespace pelmar {

class DesktopAddRow;
class DesktopDayRow;

// A settings row whose trailing view is a borderless one-line field, 300 pt
// wide, right-aligned, "Required" while empty. What the user types reaches
// the field's text at once, exactly as typed.
class DesktopTextRow final : public SettingsLine {
    Q_OBJECT

public:
    // What the field holds, for the platform's input hints.
    enum class Content { none, givenName, familyName, email, phone };

    DesktopTextRow(Theme& theme, QString label, Content content, bool divided, std::function<QString()> read,
                   std::function<void(const QString&)> write, QWidget* parent = nullptr);

    QLineEdit* field() const { return m_field; }
    // Shows the text again (after it changed elsewhere).
    void refresh();

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void restyle();
    // The field's width for the row's width now.
    void fitField();

    Theme& m_theme;
    std::function<QString()> m_read;
    QLineEdit* m_field = nullptr;
};

// One traveller's card of rows: the names, title, gender, date of birth,
// e-mail and phone, then the passport rows when the flight needs them or
// the user added them ("Add passport" in their place until then). Every
// edit writes the whole traveller back through `write` at once; the group
// keeps no copy. The sheet's problem for this traveller shows under the
// card in the danger colour.
class DesktopTravellerGroup final : public SettingsGroup {
    Q_OBJECT

public:
    DesktopTravellerGroup(Theme& theme, QString heading, bool passportNeeded, std::function<Traveller()> read,
                          std::function<void(const Traveller&)> write, std::function<QDateTime()> now,
                          QWidget* parent = nullptr);

    void setProblem(const std::optional<QString>& problem);
    std::optional<QString> problem() const { return m_problem; }
    // Shows the traveller and the date ranges of today again.
    void refresh();

    bool showsPassport() const { return m_showsPassport; }
    // Opens the passport rows (what "Add passport" does).
    void addPassport();

    DesktopTextRow* givenNameRow() const { return m_givenName; }
    DesktopTextRow* familyNameRow() const { return m_familyName; }
    SettingsMenu* titleMenu() const { return m_title; }
    SettingsMenu* genderMenu() const { return m_gender; }
    DesktopDayRow* bornRow() const { return m_born; }
    DesktopTextRow* emailRow() const { return m_email; }
    DesktopTextRow* phoneRow() const { return m_phone; }
    DesktopAddRow* addPassportRow() const { return m_addPassport; }
    DesktopTextRow* passportNumberRow() const { return m_passportNumber; }
    SettingsMenu* countryMenu() const { return m_country; }
    DesktopDayRow* expiresRow() const { return m_expires; }

    // The placeholder of an unset menu: "Choose".
    static QString chooseText();

protected:
    void showEvent(QShowEvent* event) override;

private:
    void edit(const std::function<void(Traveller&)>& change);
    void showPassportRows();

    Theme& m_theme;
    bool m_passportNeeded;
    bool m_showsPassport = false;
    std::function<Traveller()> m_read;
    std::function<void(const Traveller&)> m_write;
    std::function<QDateTime()> m_now;
    std::optional<QString> m_problem;
    DesktopTextRow* m_givenName = nullptr;
    DesktopTextRow* m_familyName = nullptr;
    SettingsMenu* m_title = nullptr;
    SettingsMenu* m_gender = nullptr;
    DesktopDayRow* m_born = nullptr;
    DesktopTextRow* m_email = nullptr;
    DesktopTextRow* m_phone = nullptr;
    DesktopAddRow* m_addPassport = nullptr;
    DesktopTextRow* m_passportNumber = nullptr;
    SettingsMenu* m_country = nullptr;
    DesktopDayRow* m_expires = nullptr;
};

} // namespace pelmar
