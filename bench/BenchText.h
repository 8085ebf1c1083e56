#pragma once

#include <QRandomGenerator>
#include <QString>

#include <initializer_list>
#include <vector>

namespace pelmar::bench {

// Words that agent messages are made of: plain words, Markdown marks, links,
// accents, CJK and emoji, so generated text exercises every path.
inline const std::vector<const char*>& agentWords()
{
    static const std::vector<const char*> words = {
        "the", "agent", "found", "three", "flights", "to", "Lisbon", "and", "drafted", "a", "reply", "for",
        "Marta", "about", "Thursday's", "meeting", "notes", "**bold**", "`code`", "[link](https://example.com/a/b)",
        "café", "東京", "😀"};
    return words;
}

// `n` words drawn from `words` with `random`, joined by single spaces.
inline QString sentence(QRandomGenerator& random, const std::vector<const char*>& words, int n)
{
    QString s;
    for (int i = 0; i < n; ++i) {
        if (i)
            s += u' ';
        s += QString::fromUtf8(words[random.bounded(int(words.size()))]);
    }
    return s;
}

// The common words plus some of a workload's own.
inline std::vector<const char*> agentWordsWith(std::initializer_list<const char*> extra)
{
    std::vector<const char*> words = agentWords();
    words.insert(words.end(), extra);
    return words;
}

} // namespace pelmar::bench
