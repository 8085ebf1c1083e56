#include "core/localexec/LocalExecWire.h"

#include <gtest/gtest.h>

namespace LocalExecWireTests {

using namespace pelmar;
namespace Wire = LocalExecWire;

namespace {

QByteArray text(const JSON& value)
{
    return value.encodedData();
}

} // namespace

TEST(LocalExecWire, RequestParse)
{
    EXPECT_EQ(Wire::Request::parse(JSON::object({{"requestId", "r"}})), std::nullopt);
    EXPECT_EQ(Wire::Request::parse(JSON::array({})), std::nullopt);
    EXPECT_EQ(Wire::Request::parse(JSON::object({{"kind", 3}})), std::nullopt);
    const auto request = Wire::Request::parse(JSON::object({{"kind", "exec"}, {"approvalId", 4}}));
    ASSERT_TRUE(request);
    EXPECT_EQ(request->requestId, QString());
    EXPECT_EQ(request->approvalId(), std::nullopt);
    EXPECT_EQ(request->serverMessage(), std::nullopt);
}

TEST(LocalExecWire, MessageKindSkipsTheEnvelope)
{
    const JSON read = JSON::object({{"id", 1}, {"execId", "e"}, {"readArgs", JSON::object({{"path", "a"}})}});
    EXPECT_EQ(Wire::messageKind(read), std::make_pair(QStringLiteral("readArgs"), JSON::object({{"path", "a"}})));
    EXPECT_EQ(Wire::messageKind(JSON::object({{"id", 1}})),
              std::make_pair(QStringLiteral("undefined"), JSON(JSON::Object{})));
    EXPECT_EQ(Wire::messageKind(JSON("x")).first, QStringLiteral("undefined"));
}

TEST(LocalExecWire, FramesAndMessages)
{
    struct Case {
        JSON value;
        const char* text;
    };
    const Case cases[] = {
        {Wire::hello("/r", "/r/terminals", "host", "host", true, "tarn"),
         R"({"computerId":"host","kind":"hello","label":"host","localRoot":"/r","supervised":true,"terminalsFolder":"/r/terminals","variant":"tarn"})"},
        {Wire::ping(true), R"({"kind":"ping","supervised":true})"},
        {Wire::heartbeat(0), R"({"heartbeat":{}})"},
        {Wire::heartbeat(7), R"({"heartbeat":{"id":7}})"},
        {Wire::streamClose(2), R"({"streamClose":{"id":2}})"},
        {Wire::throwMessage("no", 0, std::nullopt), R"({"throw":{"error":"no"}})"},
        {Wire::throwMessage("bad", 3, "Error: bad"), R"({"throw":{"error":"bad","id":3,"stackTrace":"Error: bad"}})"},
        {Wire::control("r", Wire::heartbeat(1)), R"({"kind":"control","message":{"heartbeat":{"id":1}},"requestId":"r"})"},
        {Wire::file("r", std::nullopt), R"({"kind":"file","requestId":"r"})"},
        {Wire::file("r", QString()), R"({"bytesBase64":"","kind":"file","requestId":"r"})"},
        {Wire::fileError("r", "e"), R"({"error":"e","kind":"file-error","requestId":"r"})"},
        {Wire::batch(std::nullopt, {Wire::ping(true)}), R"({"frames":[{"kind":"ping","supervised":true}]})"},
        {Wire::batch(QStringLiteral("p"), {}), R"({"frames":[],"providerId":"p"})"},
        {Wire::result("shellStream", Wire::start(), 4, 12),
         R"({"id":4,"localExecutionTimeMs":12,"shellStream":{"start":{"sandboxPolicy":{"type":"TYPE_INSECURE_NONE"}}}})"},
        {Wire::output("stdout", "hi\n"), R"({"stdout":{"data":"hi\n"}})"},
        {Wire::output("stderr", ""), R"({"stderr":{}})"},
        {Wire::exit({0, "/tmp", std::nullopt, 5}), R"({"exit":{"cwd":"/tmp","localExecutionTimeMs":5}})"},
        {Wire::exit({3, "", std::nullopt, std::nullopt}), R"({"exit":{"code":3}})"},
        {Wire::exit({std::nullopt, "/w", Wire::AbortReason::UserAbort, 9}),
         R"({"exit":{"abortReason":"SHELL_ABORT_REASON_USER_ABORT","aborted":true,"code":4294967295,"cwd":"/w","localExecutionTimeMs":9}})"},
        {Wire::backgrounded({0, 1234, "sleep 9", "/w", 77}),
         R"({"backgrounded":{"command":"sleep 9","msToWait":0,"pid":77,"reason":"SHELL_BACKGROUND_REASON_TIMEOUT","shellId":1234,"workingDirectory":"/w"}})"},
        {Wire::spawnSuccess(0, "", "", std::nullopt), R"({"success":{}})"},
        {Wire::spawnError("c", "", "boom"), R"({"error":{"command":"c","error":"boom","workingDirectory":""}})"},
        {Wire::readText({"/a", "", 0, 0, false, false}), R"({"success":{"path":"/a"}})"},
        {Wire::readText({"/a", "x", 2, 40, true, true}),
         R"({"success":{"content":"x","fileSize":"40","path":"/a","rangeApplied":true,"totalLines":2,"truncated":true}})"},
        {Wire::readBytes("/i", "hi", 2), R"({"success":{"data":"aGk=","fileSize":"2","path":"/i"}})"},
        {Wire::readFailure("invalidFile", "/d", QStringLiteral("reason"), "Path is a directory, not a file"),
         R"({"invalidFile":{"path":"/d","reason":"Path is a directory, not a file"}})"},
        {Wire::readFailure("fileNotFound", "/n"), R"({"fileNotFound":{"path":"/n"}})"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(text(c.value), QByteArray(c.text));
}

} // namespace LocalExecWireTests
