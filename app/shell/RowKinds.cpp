#include "app/shell/RowKinds.h"

#include "app/call/CallLineRow.h"
#include "app/cards/ApprovalCardView.h"
#include "app/cards/CardKinds.h"
#include "app/cards/CloudAgentCardView.h"
#include "app/cards/ComputerHandoffCard.h"
#include "app/cards/ConnectorCards.h"
#include "app/cards/DraftCardView.h"
#include "app/cards/FlightsCardView.h"
#include "app/cards/JoinedCardView.h"
#include "app/cards/ListenerConnectCardView.h"
#include "app/cards/ProductsCardView.h"
#include "app/cards/PurchaseCardView.h"
#include "app/cards/QuestionCardView.h"
#include "app/cards/SecretCardView.h"
#include "app/cards/UserFormCardView.h"
#include "app/chat/BubbleRow.h"
#include "app/chat/EventRows.h"
#include "app/chat/FileCard.h"
#include "app/chat/SendStateRows.h"
#include "app/credentials/CredentialCardView.h"
#include "app/credentials/OnePasswordConnectCardView.h"
#include "app/flights/FlightPassengersCardView.h"
#include "app/render/TranscriptRow.h"

namespace pelmar {

namespace {

void addCardKinds(TranscriptRows& rows)
{
    cardRow<ChatRow::Question, QuestionCardView>(rows);
    cardRow<ChatRow::Draft, DraftCardView>(rows);
    cardRow<ChatRow::Connectors, ConnectorCards>(rows);
    cardRow<ChatRow::ListenerConnect, ListenerConnectCardView>(rows);
    requestRows(rows, standardRequestCards());
    cardRow<ChatRow::Flights, FlightsCardView>(rows);
    cardRow<ChatRow::CloudAgent, CloudAgentCardView>(rows);
    cardRow<ChatRow::Joined, JoinedCardView>(rows);
    cardRow<ChatRow::Purchase, PurchaseCardView>(rows);
    cardRow<ChatRow::Products, ProductsCardView>(rows);
    cardRow<ChatRow::FlightPassengers, FlightPassengersCardView>(rows);
}

} // namespace

const TranscriptRows& standardRows()
{
    static const TranscriptRows rows = [] {
        TranscriptRows made;
        made.set<Bubble>(std::make_shared<BubbleKind>());
        made.set<ChatRow::File>(std::make_shared<FileCardKind>());
        made.set<ChatRow::Teammates>(std::make_shared<ExchangeKind>());
        made.set<ChatRow::Routines>(std::make_shared<RoutinesKind>());
        made.set<ChatRow::Thread>(std::make_shared<ThreadRowKind>());
        made.set<ChatRow::FailedSend>(std::make_shared<SendStateKind>(true));
        made.set<ChatRow::QueuedSend>(std::make_shared<SendStateKind>(false));
        addCardKinds(made);
        made.set<ChatRow::VoiceCall>(std::make_shared<CallLineKind>());
        return made;
    }();
    return rows;
}

const RequestCards& standardRequestCards()
{
    static const RequestCards cards = [] {
        RequestCards made;
        made.set<RequestCard::Approval, ApprovalCardView>();
        made.set<RequestCard::Secret, SecretCardView>();
        made.set<RequestCard::Computer, ComputerHandoffCard>();
        made.set<UserFormCard, UserFormCardView>();
        made.set<CredentialRequestCard, CredentialCardView>();
        made.set<OnePasswordConnectCard, OnePasswordConnectCardView>();
        return made;
    }();
    return cards;
}

} // namespace pelmar
