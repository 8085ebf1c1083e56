#pragma once

#include "app/computer/private/LiveScreen.h"

#include <QStringList>
#include <QWidget>

namespace pelmar::test {

// A web view stand-in for the live screen's tests (a real engine can't run
// under the sanitizers): it records what the screen asks of it and lets the
// test play the page.
class FakeScreenWeb final : public ScreenWeb {
public:
    struct Record {
        int loads = 0;
        QString lastPage;
        QStringList scripts;
        bool passive = false;
        bool focused = false;
        int focusCalls = 0;
        Callbacks callbacks;
    };

    FakeScreenWeb(QWidget* parent, std::shared_ptr<Record> record) : m_widget(new QWidget(parent)), m_record(record) {}
    ~FakeScreenWeb() override { delete m_widget; }

    QWidget* widget() const override { return m_widget; }
    void load(const QString& html) override
    {
        m_record->loads += 1;
        m_record->lastPage = html;
    }
    void runScript(const QString& script) override { m_record->scripts << script; }
    void setPassive(bool passive) override { m_record->passive = passive; }
    bool focusedInside() const override { return m_record->focused; }
    void focusScreen() override { m_record->focusCalls += 1; }

private:
    QWidget* m_widget;
    std::shared_ptr<Record> m_record;
};

// Makes fake web views in place of the web module (handed to a live
// screen, or set as a window's `liveScreens`); `records` holds one record
// per web view made, in order.
class FakeScreenWebs final : public ScreenModule {
public:
    std::unique_ptr<ScreenWeb> makeScreenWeb(QWidget* parent, bool, ScreenWeb::Callbacks callbacks) override
    {
        auto record = std::make_shared<FakeScreenWeb::Record>();
        record->callbacks = std::move(callbacks);
        records << record;
        return std::make_unique<FakeScreenWeb>(parent, record);
    }

    std::shared_ptr<FakeScreenWeb::Record> last() const { return records.isEmpty() ? nullptr : records.last(); }

    QList<std::shared_ptr<FakeScreenWeb::Record>> records;
};

} // namespace pelmar::test
