#include "app/feedback/DesktopFeedbackSheet.h"

#include "app/state/ViewerWork.h"
#include "app/ui/Announcer.h"
#include "core/account/PelmarAPIError.h"
#include "core/base/Detach.h"
#include "core/common/AppLanguage.h"
#include "core/diagnostics/RecentActivity.h"
#include "core/feedback/DeviceFacts.h"
#include "core/feedback/Diagnostics.h"
#include "core/store/AppStore.h"
#include "desktop/DesktopPaths.h"

#include <QCoreApplication>
#include <QPointer>

namespace pelmar {

// The send runs as a coroutine of its own, holding the sheet weakly: a sheet
// gone meanwhile hears nothing.
struct DesktopFeedbackSheetSend {
    static QCoro::Task<> run(QPointer<DesktopFeedbackSheet> sheet, FeedbackReport copy, DeviceFacts facts,
                             std::optional<QString> diagnostics, QPointer<AppStore> store)
    {
        std::exception_ptr failure;
        try {
            if (!store)
                throw PelmarAPIError(QStringLiteral("Sign in to Pelmar first."), 401);
            co_await copy.send(facts, diagnostics, *store);
        } catch (...) {
            failure = std::current_exception();
        }
        if (sheet)
            sheet->finishSend(failure);
    }
};

const AgentRoster& DesktopFeedbackSheet::roster() const { return m_store; }

void DesktopFeedbackSheet::submit()
{
    if (!m_report.isReady() || m_sending)
        return;
    m_sending = true;
    m_failure.reset();
    refreshPrimary();
    // What is sent is the report as it stands now, whatever is typed next.
    FeedbackReport copy = m_report;
    const QString language = AppLanguage::currentCode();
    std::optional<QStringList> storeLines;
    QStringList activity;
    if (copy.includesDiagnostics) {
        storeLines = Diagnostics::storeLines(m_store, m_store, m_store, m_store);
        activity = RecentActivity::lines();
    }
    const QString folder = copy.includesDiagnostics ? DesktopPaths::appData() : QString();
    struct Gathered {
        DeviceFacts facts;
        std::optional<QString> diagnostics;
    };
    // The facts and the logs come from files: read off the GUI thread.
    runOffThread(
        this,
        [language, storeLines, activity, folder]() {
            Gathered gathered;
            gathered.facts = DeviceFacts::current();
            gathered.facts.language = language;
            if (storeLines)
                gathered.diagnostics =
                    Diagnostics::text(gathered.facts, *storeLines, activity, Diagnostics::logTails(folder));
            return gathered;
        },
        [this, copy](Gathered gathered) { startSend(copy, gathered.facts, gathered.diagnostics); });
}

void DesktopFeedbackSheet::startSend(FeedbackReport copy, DeviceFacts facts, std::optional<QString> diagnostics)
{
    runDetached(DesktopFeedbackSheetSend::run(QPointer<DesktopFeedbackSheet>(this), std::move(copy), std::move(facts),
                                              std::move(diagnostics), QPointer<AppStore>(&m_store)));
}

void DesktopFeedbackSheet::finishSend(std::exception_ptr failure)
{
    m_sending = false;
    if (!failure) {
        m_sent = true;
        rebuild(true);
        // The thanks, told as the page shows it: the keyboard only moves to
        // "Done".
        const bool issue = m_kind == Kind::issue;
        Announcer::say(this,
                       QCoreApplication::translate("DesktopFeedbackSheet", issue ? "Report sent" : "Feedback sent"));
        return;
    }
    QString text = tr("Couldn\u2019t send it. Check your connection and try again.");
    try {
        std::rethrow_exception(failure);
    } catch (const PelmarAPIError& error) {
        // The service's own words for a refused report, as plain text.
        if (error.status() == 400 && !error.description().isEmpty())
            text = error.description();
    } catch (...) {
    }
    m_failure = text;
    rebuild();
    Announcer::say(this, text);
}

} // namespace pelmar
