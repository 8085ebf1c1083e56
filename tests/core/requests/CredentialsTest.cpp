/*
 * Follows saved logins and contacts from JSON to an editable draft and on to the store that loads,
 * saves and deletes them. The first tests check reading, sorting, validation and request bodies as
 * plain values. The store tests then run against a fake backend whose answers are set by path
 * before a call, or held back so that other calls can overtake it. They check the requests sent as
 * well as the list left behind, since the store must agree with the service even when answers
 * arrive late.
 */
#include "core/account/PelmarAPIError.h"
#include "core/requests/CredentialDraft.h"
#include "core/requests/CredentialsStoreModel.h"
#include "core/requests/StoredCredential.h"
#include "core/wire/JSON.h"

#include "support/EventLoop.h"
#include "support/FakeBackend.h"

#include <gtest/gtest.h>

namespace CredentialsTests {

using namespace pelmar;
using namespace pelmar::test;

namespace {

// Leaves out the username and password, so tests that need them add them to the result.
JSON login(const QString& id, const QString& name, const QString& website = {})
{
    return JSON::object({{"id", id}, {"kind", "login"}, {"name", name}, {"website", website}});
}

JSON contact(const QString& id, const QString& name)
{
    return JSON::object({{"id", id}, {"kind", "contact"}, {"name", name}, {"email", "ann@example.com"}});
}

// Keeps the order of the list, so comparing ids checks the sorting too.
QStringList ids(const QList<StoredCredential>& entries)
{
    QStringList list;
    for (const StoredCredential& entry : entries)
        list.append(entry.id);
    return list;
}

TEST(StoredCredential, ReadsOnlyEntriesWithAnIdAndAKnownKind)
{
    // Members of the wrong type are read as unset: the number 1 is not true, and a numeric postal
    // code becomes an empty string. Without a site, one is taken from the website, and it also
    // serves as the title.
    const auto read = StoredCredential::fromJSON(JSON::object(
        {{"id", "c1"}, {"kind", "login"}, {"website", "HTTPS://www.Acme.com/login"}, {"hasPassword", 1},
         {"postalCode", 12345}, {"savedBy", ""}}));
    ASSERT_TRUE(read);
    EXPECT_EQ(read->site, "acme.com");
    EXPECT_EQ(read->title(), "acme.com");
    EXPECT_FALSE(read->hasPassword);
    EXPECT_EQ(read->postalCode, "");
    EXPECT_EQ(read->savedBy, std::nullopt);
    EXPECT_EQ(read->iconSite(), "acme.com");

    // A site that was sent is kept as it is, capitals included, and wins over the website. An id
    // of spaces is accepted, as only an empty or missing one is refused.
    const auto sent = StoredCredential::fromJSON(JSON::object(
        {{"id", "  "}, {"kind", "login"}, {"website", "acme.com"}, {"site", "Shop.Acme.com"}, {"hasPassword", true}}));
    ASSERT_TRUE(sent);
    EXPECT_EQ(sent->site, "Shop.Acme.com");
    EXPECT_TRUE(sent->hasPassword);

    for (const JSON& refused : {JSON::object({{"id", "c1"}, {"kind", "Login"}}), JSON::object({{"kind", "login"}}),
                                JSON::object({{"id", ""}, {"kind", "contact"}}), JSON("c1"), JSON()})
        EXPECT_FALSE(StoredCredential::fromJSON(refused)) << refused.encodedData().toStdString();
    EXPECT_FALSE(StoredCredential::fromJSON(nullptr));
}

TEST(StoredCredential, TitlesSecondLinesAndOrder)
{
    // The blank name is passed over, so the email serves as title and second line alike.
    const auto mailOnly = *StoredCredential::fromJSON(JSON::object(
        {{"id", "k1"}, {"kind", "contact"}, {"name", "  "}, {"email", "ann@example.com"}}));
    EXPECT_EQ(mailOnly.title(), "ann@example.com");
    EXPECT_EQ(mailOnly.subtitle(), "ann@example.com");
    EXPECT_EQ(mailOnly.iconSite(), std::nullopt);
    const auto bare = *StoredCredential::fromJSON(JSON::object({{"id", "k2"}, {"kind", "contact"}, {"city", "Oslo"}}));
    EXPECT_EQ(bare.title(), "Contact info");
    EXPECT_EQ(bare.subtitle(), "Oslo");
    const auto nameless = *StoredCredential::fromJSON(JSON::object({{"id", "l1"}, {"kind", "login"}, {"username", "ann"}}));
    EXPECT_EQ(nameless.title(), "");
    EXPECT_EQ(nameless.subtitle(), "ann");

    QList<StoredCredential> entries;
    // Logins come before contacts, whatever their titles. Case is ignored, so "Apple" and "apple"
    // are equal and stay in the order given, 3 then 7.
    for (const JSON& value : {contact("1", "Ann"), login("2", "bank"), login("3", "Apple"), contact("4", "zed"),
                              login("5", "émile"), login("6", "Zeta"), login("7", "apple")})
        entries.append(*StoredCredential::fromJSON(value));
    StoredCredential::sort(entries);
    // Code points, not the locale: "Zeta" before "émile"; equal titles keep their order.
    EXPECT_EQ(ids(entries), (QStringList{"3", "7", "2", "6", "5", "1", "4"}));
}

TEST(CredentialDraft, Validation)
{
    // Fills in a login and returns the message that stops it from being saved, or no value when it
    // may be.
    auto loginWith = [](QString website, QString name, QString username, QString password) {
        CredentialDraft draft = CredentialDraft::forKind(StoredCredential::Kind::Login);
        draft.website = website;
        draft.name = name;
        draft.username = username;
        draft.password = password;
        return draft.validate();
    };
    const QString websiteMessage = "Write the website like example.com.";
    EXPECT_EQ(CredentialDraft::forKind(StoredCredential::Kind::Login).validate(), "Add the website.");
    EXPECT_EQ(CredentialDraft::forKind(StoredCredential::Kind::Contact).validate(), "Add at least one detail.");
    EXPECT_EQ(loginWith("acme", "", "ann", "pw"), websiteMessage);
    EXPECT_EQ(loginWith("acme .com", "", "ann", "pw"), websiteMessage);
    EXPECT_EQ(loginWith("www.com", "", "ann", "pw"), websiteMessage);
    EXPECT_EQ(loginWith("", "Bank", "   ", ""), "Add the username or the password.");
    // A name can stand in for the website. The single space counts as a password because passwords
    // are not trimmed, while the username of spaces counts as empty.
    EXPECT_EQ(loginWith("", "Bank", "   ", " "), std::nullopt);
    EXPECT_EQ(loginWith(" acme.com ", "", "ann", ""), std::nullopt);

    CredentialDraft card = CredentialDraft::forKind(StoredCredential::Kind::Contact);
    card.name = "Home";
    card.hints = "for forms";
    // A name and hints alone are not details; the country set next is enough.
    EXPECT_EQ(card.validate(), "Add at least one detail.");
    card.country = "NO";
    EXPECT_EQ(card.validate(), std::nullopt);

    CredentialDraft blank = CredentialDraft::forKind(StoredCredential::Kind::Login);
    // Fields of the other kind are ignored, so this city does not stop the login from being blank.
    blank.city = "Oslo"; // not a login's field
    blank.username = " \n ";
    EXPECT_TRUE(blank.isBlank());
    blank.name = "B";
    EXPECT_FALSE(blank.isBlank());
}

TEST(CredentialDraft, BodiesTrimAllButThePasswordAndSendOnlyChanges)
{
    CredentialDraft draft = CredentialDraft::forKind(StoredCredential::Kind::Login);
    draft.website = "  acme.com ";
    draft.password = " secret";
    // A new entry sends its empty fields too, and the password keeps its leading space.
    EXPECT_EQ(draft.newBody(), JSON::object({{"kind", "login"}, {"name", ""}, {"website", "acme.com"},
                                             {"username", ""}, {"password", " secret"}, {"hints", ""}}));

    const StoredCredential stored = *StoredCredential::fromJSON(JSON::object(
        {{"id", "c1"}, {"kind", "login"}, {"website", "acme.com"}, {"username", "ann "}, {"hasPassword", true}}));
    const CredentialDraft opened = CredentialDraft::fromEntry(stored, QString());
    CredentialDraft edited = opened;
    // The stored "ann " and this "ann" are equal once trimmed, so no username change is sent.
    edited.username = "ann";
    // Never read, left empty: the stored password stays.
    EXPECT_EQ(edited.changeBody(opened, false), JSON::object({}));

    CredentialDraft read = CredentialDraft::fromEntry(stored, "old");
    CredentialDraft cleared = read;
    cleared.password.clear();
    // The flag says the password had been read, so an empty one now means it was cleared on
    // purpose and must be sent.
    EXPECT_EQ(cleared.changeBody(read, true), JSON::object({{"password", ""}}));
    edited.password = "new";
    // Typing a new password sends it even though the old one was never read.
    EXPECT_EQ(edited.changeBody(opened, false), JSON::object({{"password", "new"}}));

    CredentialDraft home = CredentialDraft::forKind(StoredCredential::Kind::Contact);
    home.city = "Oslo";
    CredentialDraft moved = home;
    moved.city.clear();
    EXPECT_EQ(moved.changeBody(home, false), JSON::object({{"city", ""}}));
    // Nothing is filled in any more, yet the body still carries all 12 members, unlike the change
    // body above.
    EXPECT_EQ(moved.newBody().objectPtr()->size(), 12);
}

// Each test gets a fresh fixture, so answers and call counts don't carry over.
class CredentialsStore : public ::testing::Test {
protected:
    std::shared_ptr<FakeBackend> backend = std::make_shared<FakeBackend>();
    // The model asks for its backend through this function. It captures the fixture, which must
    // therefore outlive the model; as a member declared after the backend, the model is destroyed
    // first.
    std::unique_ptr<CredentialsStoreModel> model =
        CredentialsStoreModel::forStore([this] { return std::static_pointer_cast<AgentBackend>(backend); });
};

TEST_F(CredentialsStore, ListsInOrderAndKeepsTheListWhenAReadFails)
{
    // The entry without an id is skipped rather than failing the whole read, and the login moves
    // ahead of the contact.
    backend->answer("api:credentials",
                    JSON::object({{"entries", JSON::array({contact("k1", "Ann"), JSON::object({{"kind", "login"}}),
                                                           login("l1", "Bank", "bank.com")})}}));
    run(model->load());
    EXPECT_EQ(ids(model->entries()), (QStringList{"l1", "k1"}));
    EXPECT_EQ(ids(model->logins()), QStringList{"l1"});
    EXPECT_EQ(ids(model->contacts()), QStringList{"k1"});
    EXPECT_TRUE(model->loaded());
    EXPECT_EQ(model->problem(), std::nullopt);

    // A failed read only sets the problem; the two entries and the loaded flag stay from the read
    // before.
    backend->fail("api:credentials", PelmarAPIError("The service is down.", 503));
    run(model->load());
    EXPECT_EQ(ids(model->entries()), (QStringList{"l1", "k1"}));
    EXPECT_TRUE(model->loaded());
    EXPECT_EQ(model->problem(), "The service is down.");
    EXPECT_FALSE(model->loading());

    // An answer without entries is not a failure, so it does replace the list, with an empty one.
    backend->answer("api:credentials", JSON::array({}));
    run(model->load());
    EXPECT_TRUE(model->entries().isEmpty());
}

TEST_F(CredentialsStore, TwoLoadsBeforeTheAnswerSendOneRequest)
{
    auto held = backend->hold("api:credentials");
    auto first = model->load();
    auto second = model->load();
    // The second load has to finish while the first still waits for the held answer; running them
    // the other way round would block here.
    run(std::move(second));
    EXPECT_TRUE(model->loading());
    held->answer(JSON::object({{"entries", JSON::array({login("l1", "Bank")})}}));
    run(std::move(first));
    EXPECT_EQ(backend->count("api:credentials"), 1);
    EXPECT_EQ(ids(model->entries()), QStringList{"l1"});
}

TEST_F(CredentialsStore, ADeleteDuringAListReadStaysDeleted)
{
    backend->answer("api:credentials", JSON::object({{"entries", JSON::array({login("a/b", "Bank")})}}));
    run(model->load());

    // Holds this list read open so that the delete and the create below finish before its answer
    // arrives.
    auto held = backend->hold("api:credentials");
    auto loading = model->load();
    // The slash in the id is escaped, or the path would name an entry "b" below "a".
    backend->answer("api:credentials/a%2Fb", JSON::object({}));
    // The create uses the same path as the held read, which keeps waiting for its own answer.
    backend->answer("api:credentials", JSON::object({{"entry", login("n1", "New", "new.com")}}));
    CredentialDraft draft = CredentialDraft::forKind(StoredCredential::Kind::Login);
    draft.website = "new.com";
    draft.username = "ann";
    EXPECT_TRUE(run(model->remove("a/b")));
    EXPECT_TRUE(run(model->save(draft)));
    EXPECT_EQ(backend->lastArgs("api:credentials/a%2Fb"), JSON::object({{"method", "DELETE"}}));

    // The list was read before the delete and the create reached the service.
    held->answer(JSON::object({{"entries", JSON::array({login("a/b", "Bank")})}}));
    run(std::move(loading));
    // The late list still has the deleted entry and lacks the new one. Both changes must outlast
    // it: "a/b" stays away and "n1" stays in.
    EXPECT_EQ(ids(model->entries()), QStringList{"n1"});
}

TEST_F(CredentialsStore, SavesAndTheirFailures)
{
    CredentialDraft draft = CredentialDraft::forKind(StoredCredential::Kind::Login);
    draft.website = "acme";
    EXPECT_FALSE(run(model->save(draft)));
    EXPECT_EQ(model->problem(), "Write the website like example.com.");
    // The draft is validated before anything is sent, so the fake saw no request.
    EXPECT_EQ(backend->count("api:credentials"), 0);

    draft.website = "acme.com";
    draft.username = "ann";
    // A reply without an entry counts as a failed save, as there is nothing to put in the list.
    backend->answer("api:credentials", JSON::object({}));
    EXPECT_FALSE(run(model->save(draft)));
    EXPECT_EQ(model->problem(), "That didn't work.");
    EXPECT_TRUE(model->entries().isEmpty());

    // The store keeps the entry the service sends back, so the title is "Zed" although the draft
    // has no name.
    backend->answer("api:credentials",
                    JSON::object({{"entry", login("c1", "Zed", "acme.com").setting("username", "ann")}}));
    const auto created = run(model->save(draft));
    ASSERT_TRUE(created);
    EXPECT_EQ(model->problem(), std::nullopt);

    // A change whose title now sorts first replaces the entry, never doubles it.
    backend->answer("api:credentials", JSON::object({{"entry", login("c2", "Mid", "mid.com")}}));
    run(model->save(draft));
    backend->answer("api:credentials/c1", JSON::object({{"entry", login("c1", "Able", "acme.com")}}));
    // This copy is what the change is measured against; it has to be taken before the name is
    // edited.
    const CredentialDraft opened = CredentialDraft::fromEntry(*created, QString());
    CredentialDraft renamed = opened;
    renamed.name = "Able";
    ASSERT_TRUE(run(model->save(renamed, *created, opened, false)));
    // Only the name differs from the opened draft, so it is the only member in the body.
    EXPECT_EQ(backend->lastArgs("api:credentials/c1"),
              JSON::object({{"method", "PATCH"}, {"body", JSON::object({{"name", "Able"}})}}));
    // As "Zed", c1 sorted after "Mid"; renamed "Able" it comes first.
    EXPECT_EQ(ids(model->entries()), (QStringList{"c1", "c2"}));
}

TEST_F(CredentialsStore, PasswordsAndPathsThatNameAnotherPlace)
{
    // The space in the id is escaped as %20, and the password is fetched on request because list
    // entries only say whether there is one.
    backend->answer("api:credentials/c%201", JSON::object({{"entry", JSON::object({{"password", "pw"}})}}));
    EXPECT_EQ(run(model->password("c 1")), "pw");
    // An entry without a password reads as empty rather than as an error.
    backend->answer("api:credentials/c1", JSON::object({{"entry", JSON::object({})}}));
    EXPECT_EQ(run(model->password("c1")), "");

    // Escaping leaves dots alone, so these ids would be taken as steps in the path and get no path
    // at all. In "../x" the slash is escaped, which keeps it a single harmless name.
    EXPECT_EQ(CredentialsStoreModel::entryPath(".."), std::nullopt);
    EXPECT_EQ(CredentialsStoreModel::entryPath("."), std::nullopt);
    EXPECT_EQ(CredentialsStoreModel::entryPath("../x"), "credentials/..%2Fx");
    EXPECT_FALSE(run(model->remove("..")));
    EXPECT_TRUE(backend->callNames().isEmpty() || !backend->callNames().contains("api:credentials/.."));
}

TEST(CredentialsStoreSignedOut, EveryCallAsksToSignIn)
{
    // A null backend stands for being signed out.
    auto model = CredentialsStoreModel::forStore([] { return std::shared_ptr<AgentBackend>(); });
    // Loading reports the problem through the model, while reading a password throws, so callers
    // must catch that themselves.
    run(model->load());
    EXPECT_EQ(model->problem(), "Sign in to Pelmar first.");
    EXPECT_FALSE(model->loaded());
    EXPECT_THROW(run(model->password("c1")), PelmarAPIError);
}

} // namespace

} // namespace CredentialsTests
