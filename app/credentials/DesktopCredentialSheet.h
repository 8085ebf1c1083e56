#pragma once

#include "app/kit/SettingsBlocks.h"
#include "core/requests/CredentialDraft.h"
#include "core/requests/StoredCredential.h"

#include <QDialog>
#include <QMessageBox>
#include <QPointer>

#include <functional>
#include <memory>
#include <optional>

class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QScrollArea;

namespace pelmar {

class CredentialsStoreModel;
class GlassDiscButton;
class HandButton;
class OwnerAuthenticator;
class ProminentButton;
class Theme;

// What the edit sheet is for: a new entry of a kind, or a stored entry.
struct DesktopCredentialEdit {
    std::optional<StoredCredential::Kind> newKind;
    std::optional<StoredCredential> entry;

    static DesktopCredentialEdit newOf(StoredCredential::Kind kind) { return {kind, std::nullopt}; }
    static DesktopCredentialEdit of(StoredCredential entry) { return {std::nullopt, std::move(entry)}; }
    // "new-login", "new-contact", or the entry's id.
    QString id() const;
};

// A labelled one-line field of the sheet: the settings line with a plain,
// trailing-aligned field 300 points wide.
class DesktopStoreTextRow final : public SettingsLine {
    Q_OBJECT

public:
    DesktopStoreTextRow(Theme& theme, QString label, QString prompt, Qt::InputMethodHints hints, bool divided,
                        QWidget* parent = nullptr);
    QLineEdit* field() const { return m_field; }

private:
    QLineEdit* m_field;
};

// The sheet that adds or changes one login or contact card of the
// credentials store. It keeps its parent window blocked while it shows; a
// click in that window closes it only when nothing was changed and no save
// runs. A stored password shows only after the computer's owner confirms,
// and is wiped from the fields when the sheet closes.
class DesktopCredentialSheet final : public QDialog {
    Q_OBJECT

public:
    DesktopCredentialSheet(Theme& theme, std::shared_ptr<OwnerAuthenticator> owner,
                           std::shared_ptr<CredentialsStoreModel> model, DesktopCredentialEdit edit, QWidget* parent);
    ~DesktopCredentialSheet() override;

    QString title() const;
    const CredentialDraft& draft() const { return m_draft; }
    const CredentialDraft& opened() const { return m_opened; }
    bool passwordRead() const { return m_passwordRead; }
    bool showsPassword() const { return m_showsPassword; }
    bool saving() const { return m_saving; }
    const std::optional<QString>& problem() const { return m_problem; }
    bool canSave() const;
    int beeps() const { return m_beeps; }
    // The size in points for a kind.
    static QSizeF sheetSize(StoredCredential::Kind kind);

    // The field bound to a draft key ("name", "website", …, "password").
    QLineEdit* field(const QString& key) const;
    QPlainTextEdit* hintsField() const { return m_hints; }
    HandButton* eyeButton() const { return m_eye; }
    GlassDiscButton* closeButton() const { return m_close; }
    ProminentButton* saveButton() const { return m_save; }
    QLabel* titleLabel() const { return m_title; }
    QLabel* problemLabel() const { return m_problemLabel; }
    SettingsGroup* hintsGroup() const { return m_hintsGroup; }
    SettingsActionRow* deleteRow() const { return m_delete; }
    SettingsMenu* countryMenu() const { return m_country; }
    QMessageBox* deleteAlert() const { return m_alert; }

    void save();
    void closeIfUnchanged();
    void confirmDelete();
    void togglePassword();
    // The close button and Escape: at once, whatever was changed.
    void reject() override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void showEvent(QShowEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    friend struct CredentialSheetTasks;

    QWidget* buildForm();
    DesktopStoreTextRow* addTextRow(SettingsGroup* group, const QString& key, const QString& label,
                                    const QString& prompt, Qt::InputMethodHints hints, bool divided);
    QWidget* buildPasswordLine();
    void setDraftValue(const QString& key, const QString& value);
    void setProblem(const std::optional<QString>& problem);
    void refresh();
    void applyLook();
    // Its size, narrowed to fit a small window.
    void fitSize();
    void dismiss();
    void wipePasswords();
    void beep();

    Theme& m_theme;
    // The check that shows a stored password to the computer's owner only.
    std::shared_ptr<OwnerAuthenticator> m_owner;
    std::shared_ptr<CredentialsStoreModel> m_model;
    std::optional<StoredCredential> m_entry;
    CredentialDraft m_draft;
    CredentialDraft m_opened;
    bool m_passwordRead = false;
    bool m_showsPassword = false;
    bool m_saving = false;
    bool m_dismissed = false;
    std::optional<QString> m_problem;
    int m_beeps = 0;

    QWidget* m_header = nullptr;
    QLabel* m_title = nullptr;
    GlassDiscButton* m_close = nullptr;
    QScrollArea* m_scroll = nullptr;
    QList<std::pair<QString, QLineEdit*>> m_fields;
    QLineEdit* m_password = nullptr;
    HandButton* m_eye = nullptr;
    SettingsMenu* m_country = nullptr;
    SettingsGroup* m_hintsGroup = nullptr;
    QPlainTextEdit* m_hints = nullptr;
    QLabel* m_problemLabel = nullptr;
    SettingsActionRow* m_delete = nullptr;
    QWidget* m_footer = nullptr;
    ProminentButton* m_save = nullptr;
    QPointer<QMessageBox> m_alert;
};

} // namespace pelmar
