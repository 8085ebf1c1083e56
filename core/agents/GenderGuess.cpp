// The gender guess from a person's name and the stable hash behind every
// choice among equals.
#include "core/agents/AgentVoices.h"

#include "core/common/CoreBundle.h"

#include <unicode/uchar.h>

namespace pelmar::AgentVoices {

namespace {

// simplified turns every stretch of whitespace into one space, so names may be separated by spaces
// or line breaks. An empty file still splits into one empty word, which the check drops.
// guessGender looks up lower-case a to z only, so an entry written otherwise never matches.
QSet<QString> loadNames(const QString& path)
{
    QSet<QString> names;
    const std::optional<QByteArray> data = CoreBundle::shared().data(path);
    if (!data)
        return names;
    const QList<QByteArray> words = data->simplified().split(' ');
    names.reserve(words.size());
    for (const QByteArray& word : words)
        if (!word.isEmpty())
            names.insert(QString::fromLatin1(word));
    return names;
}

} // namespace

// Mixes in each UTF-16 unit by xor and multiplication, wrapping at 32 bits. The result depends on
// the text alone, unlike Qt's seeded hashes, and changing it would change the faces chosen by
// FacesCatalogue::defaultFace.
quint32 stableHash(QStringView text)
{
    quint32 hash = 2166136261u;
    for (QChar unit : text) {
        hash ^= unit.unicode();
        hash *= 16777619u;
    }
    return hash;
}

// Drops only separate marks, so the caller must decompose the text first; a precomposed "é" would
// pass through unchanged.
QString stripDiacritics(QStringView text)
{
    QString result;
    result.reserve(text.size());
    for (char32_t scalar : text.toUcs4())
        if (!u_hasBinaryProperty(UChar32(scalar), UCHAR_DIACRITIC))
            result.append(QChar::fromUcs4(scalar));
    return result;
}

// An empty gender marks a title that settles nothing; guessGender skips it and reads the next
// word.
const QList<std::pair<QString, QString>>& honorifics()
{
    static const QList<std::pair<QString, QString>> table = {
        {"mrs", "female"}, {"ms", "female"},  {"miss", "female"}, {"madam", "female"},   {"lady", "female"},
        {"mr", "male"},    {"sir", "male"},   {"lord", "male"},   {"dr", ""},            {"doctor", ""},
        {"prof", ""},      {"professor", ""}, {"captain", ""},    {"coach", ""},
    };
    return table;
}

const QSet<QString>& femaleNames()
{
    static const QSet<QString> names = loadNames(QStringLiteral("Names/female.txt"));
    return names;
}

const QSet<QString>& maleNames()
{
    static const QSet<QString> names = loadNames(QStringLiteral("Names/male.txt"));
    return names;
}

// The first word that is not a neutral title decides. "Dr. José García" becomes "dr. jose garcia":
// "dr" is skipped, "jose" is looked up, and "garcia" is never reached, even if "jose" is in
// neither list.
std::optional<QString> guessGender(QStringView name)
{
    const QString plain = stripDiacritics(name.toString().normalized(QString::NormalizationForm_D)).toLower();
    qsizetype i = 0;
    const qsizetype n = plain.size();
    while (i < n) {
        while (i < n && !(plain[i] >= u'a' && plain[i] <= u'z'))
            ++i;
        const qsizetype start = i;
        while (i < n && plain[i] >= u'a' && plain[i] <= u'z')
            ++i;
        // No letters were left, as after the full stop of a bare "Dr.".
        if (start == i)
            break;
        const QStringView word = QStringView(plain).mid(start, i - start);
        bool honorific = false;
        for (const auto& [title, gender] : honorifics()) {
            if (word == title) {
                if (!gender.isEmpty())
                    return gender;
                honorific = true;
                break;
            }
        }
        if (honorific)
            continue;
        const QString key = word.toString();
        // A name in both lists counts as female because this set is asked first.
        if (femaleNames().contains(key))
            return QStringLiteral("female");
        if (maleNames().contains(key))
            return QStringLiteral("male");
        return std::nullopt;
    }
    return std::nullopt;
}

} // namespace pelmar::AgentVoices
