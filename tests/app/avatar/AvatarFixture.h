#pragma once

#include "app/AppHarness.h"
#include "app/avatar/AvatarEditorModel.h"
#include "core/agents/AgentFaces.h"
#include "core/gateway/GatewayError.h"
#include "core/store/AgentRoster.h"
#include "core/store/ServiceLink.h"

#include "support/EventLoop.h"
#include "support/FakeBackend.h"

#include <QBuffer>
#include <QImage>

#include <gtest/gtest.h>

namespace pelmar::test {

// One window's models over a scripted backend: two agents (one wearing
// the first standing female face), a group of both, and two voices with
// https samples.
struct AvatarFixture : ::testing::Test {
    AppHarness h{false};
    std::shared_ptr<FakeBackend> backend = std::make_shared<FakeBackend>(&h.time);

    // The voices the service lists.
    JSON voiceList = voices();

    AppStore& store() { return h.store(); }

    static AgentFace firstFace(const QString& gender)
    {
        for (const AgentFace& face : AgentFaces::pickable()) {
            if (face.gender == gender)
                return face;
        }
        return {};
    }

    static JSON roster()
    {
        const AgentFace face = firstFace(QStringLiteral("female"));
        const AgentFace other = firstFace(QStringLiteral("male"));
        return JSON::object(
            {{"agents",
              JSON::array({JSON::object({{"id", "a1"}, {"name", "Ada"}, {"title", "Analyst"},
                                         {"avatarVersion", face.version}, {"avatarShape", face.id}, {"voiceId", "v1"}}),
                           JSON::object({{"id", "a2"}, {"name", "Bo"}, {"title", "Builder"},
                                         {"avatarVersion", other.version}, {"avatarShape", other.id}}),
                           JSON::object({{"id", "team"}, {"name", "Team"}, {"isGroup", true},
                                         {"memberIds", JSON::array({"a1", "a2"})}})})}});
    }

    static JSON voices()
    {
        return JSON::array({JSON::object({{"voice_id", "v1"}, {"id", "v1"}, {"name", "Vera"}, {"gender", "female"},
                                          {"preview_url", "https://voices.example/v1.mp3"}}),
                            JSON::object({{"id", "v2"}, {"name", "Milo"}, {"gender", "male"},
                                          {"preview_url", "https://voices.example/v2.mp3"}})});
    }

    void SetUp() override
    {
        backend->setFallback("listAgents", FakeBackend::Reply{roster(), nullptr, {}, nullptr});
        backend->setFallback("api:proxy/v1/voice/voices", FakeBackend::Reply{voiceList, nullptr, {}, nullptr});
        run(h.service().connect(backend));
        h.advance(std::chrono::milliseconds(0));
        ASSERT_EQ(backend->count("rpc:setAgentAvatarBytes"), 0) << "every agent has its face";
    }

    // A picture file of that size in the harness's folder.
    QString picture(const QString& name, QSize size, const char* format = "PNG")
    {
        QImage image(size, QImage::Format_RGB32);
        image.fill(QColor(200, 80, 40));
        const QString path = h.dir.filePath(name);
        image.save(path, format);
        return path;
    }

    static QByteArray pngBytes(QSize size)
    {
        QImage image(size, QImage::Format_RGB32);
        image.fill(Qt::darkCyan);
        QByteArray bytes;
        QBuffer buffer(&bytes);
        buffer.open(QIODevice::WriteOnly);
        image.save(&buffer, "PNG");
        return bytes;
    }

    static JSON generatedAnswer(const QByteArray& bytes)
    {
        return JSON::object(
            {{"data", JSON::array({JSON::object({{"b64_json", QString::fromLatin1(bytes.toBase64())}})})}});
    }

    // Lets worker-thread decodes and store tasks finish.
    void settle(const std::function<bool()>& done)
    {
        EXPECT_TRUE(waitUntil([&] {
            h.advance(std::chrono::milliseconds(1));
            return done();
        }));
    }
    void settleModel(AvatarEditorModel& model)
    {
        settle([&] { return !model.loading(); });
        h.advance(std::chrono::milliseconds(0));
    }
};

} // namespace pelmar::test
