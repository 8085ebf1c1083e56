/*
 * Connects the fixture's app to its fake backend, then makes the chat control and the row host
 * that cards are built on.
 */
#include "app/cards/CardTestData.h"

#include "core/store/ServiceLink.h"

namespace pelmar::test {

void CardFixture::SetUp()
{
    launch(app.service().connect(backend));
    drainEvents();
    control = std::make_unique<ChatControl>(app.time, &app.context->flags());
    host = std::make_unique<RowHost>(RowHost{rowServices(*app.context), *control, {}});
}

void CardFixture::TearDown()
{
    app.service().resetAll();
    drainEvents();
}

} // namespace pelmar::test
