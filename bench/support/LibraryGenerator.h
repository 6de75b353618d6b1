#pragma once

#include "library/Library.h"

#include <QByteArray>
#include <QStringList>

#include <cstdint>

// Makes realistic libraries for benchmarks: titles of 3–12 words, addresses on a few hundred
// sites with varied paths and queries, 0–4 tags from a few hundred, a note on one link in
// five, dates over three years, newest first. The same seed always gives the same links.
class LibraryGenerator {
public:
    explicit LibraryGenerator(std::uint64_t seed = 2001);

    // The next link; every address the generator makes is distinct.
    SavedLink nextLink();

    // A library of `count` generated links (the default collections plus those the links use).
    Library library(int count);

    // The library file bytes of a library, as LibraryFile writes them.
    static QByteArray json(const Library& library);

    // The tag names links are tagged with.
    const QStringList& tagVocabulary() const { return m_tags; }
    // The words titles are made of.
    const QStringList& titleWords() const { return m_words; }

private:
    std::uint64_t next();
    int below(int bound) { return int(next() % std::uint64_t(bound)); }
    const QString& pick(const QStringList& list) { return list[below(int(list.size()))]; }
    QString syllables(int count);

    std::uint64_t m_state;
    std::uint64_t m_serial = 0;
    double m_clock = 818953899.0; // seconds since 2001; goes back in time link by link
    QStringList m_words;
    QStringList m_tags;
    QStringList m_sites;
};
