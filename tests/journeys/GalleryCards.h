#pragma once

#include "Journey.h"
#include "TranscriptWheel.h"

#include "app/chat/ChatPane.h"
#include "app/chat/TranscriptView.h"
#include "app/kit/ChatHeader.h"

namespace pelmar::journey {

// The cards of the demo's card gallery, in their chat.
class GalleryCards : public Journey {
protected:
    void SetUp() override
    {
        Journey::SetUp();
        if (HasFatalFailure())
            return;
        openChat(QStringLiteral("cards"));
    }

    // Wheels the row's top into the upper part of the chat, under the
    // header, and answers its card of type `Card`.
    template <typename Card>
    Card* bringIntoView(const QString& rowId)
    {
        TranscriptView* rows = transcript();
        const int below = chatPane()->chatHeader()->height();
        const bool placed = wheelUntil(
            input, *rows, *chatPane(), [&] { return rowTopIn(*rows, *chatPane(), rowId); }, below,
            below + chatPane()->height() / 5);
        EXPECT_TRUE(placed) << "row " << rowId.toStdString() << " never came into view";
        QWidget* row = rows->rowWidget(rowId);
        if (auto* card = qobject_cast<Card*>(row))
            return card;
        return row ? row->findChild<Card*>() : nullptr;
    }
};

} // namespace pelmar::journey
