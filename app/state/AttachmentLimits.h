#pragma once

#include <QList>
#include <QString>
#include <QStringView>

#include <optional>
#include <utility>

namespace pelmar {

// Which files may join a message: six at most, 25 MB each (200 MB for a
// video), and the notices that say why files were left out. "MB" is
// 1048576 bytes.
namespace AttachmentLimits {

inline constexpr qint64 maxCount = 6;
inline constexpr qint64 maxBytes = 25LL * 1048576;
inline constexpr qint64 maxVideoBytes = 200LL * 1048576;
inline constexpr double noticeSeconds = 5.0;

enum class Refusal { TooLarge, Empty, Failed };

// The name's extension (after its last dot), lower-cased, is m4v, mov,
// mp4, ogv or webm.
bool isVideo(QStringView name);
qint64 limit(QStringView name);
// Empty for no bytes, too large past the name's limit (the limit itself
// passes); none when the file may go.
std::optional<Refusal> check(QStringView name, qint64 size);

struct Admission {
    qint64 accepted = 0;
    std::optional<QString> notice;
    bool operator==(const Admission&) const = default;
};
// How many of `incoming` files fit beside `held` (staged or being read):
// the first ones in arrival order; a notice says how many didn't.
Admission admit(qint64 incoming, qint64 held);

// The notice for the files refused, in arrival order; none for none.
std::optional<QString> summary(const QList<std::pair<QString, Refusal>>& refusals);

} // namespace AttachmentLimits

} // namespace pelmar
