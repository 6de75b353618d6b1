/*
 * Splits text into user-perceived characters as views into it, so the text must outlive the
 * result. Text with no unit at or above U+0300 and no CR takes a fast path of one unit per
 * cluster; otherwise a per-thread ICU character break iterator finds the boundaries, and if that
 * iterator can't be created each unit becomes its own cluster.
 */
#include "Graphemes.h"

#include <unicode/brkiter.h>
#include <unicode/unistr.h>

#include <memory>

QList<QStringView> Graphemes::split(QStringView text)
{
    QList<QStringView> result;
    // Below U+0300 every character but CR (which joins a following LF) is a cluster of its own.
    bool simple = true;
    for (QChar c : text) {
        if (c.unicode() >= 0x300 || c.unicode() == u'\r') {
            simple = false;
            break;
        }
    }
    if (simple) {
        result.reserve(text.size());
        for (qsizetype i = 0; i < text.size(); ++i)
            result.append(text.mid(i, 1));
        return result;
    }

    thread_local std::unique_ptr<icu::BreakIterator> breaks = [] {
        UErrorCode status = U_ZERO_ERROR;
        std::unique_ptr<icu::BreakIterator> it(
            icu::BreakIterator::createCharacterInstance(icu::Locale::getRoot(), status));
        if (U_FAILURE(status))
            it.reset();
        return it;
    }();
    if (!breaks) {
        for (qsizetype i = 0; i < text.size(); ++i)
            result.append(text.mid(i, 1));
        return result;
    }
    // Read-only alias of the text rather than a copy, so the iterator's offsets index the view
    // directly.
    const icu::UnicodeString unicode(false, reinterpret_cast<const UChar*>(text.data()), int32_t(text.size()));
    breaks->setText(unicode);
    int32_t start = breaks->first();
    for (int32_t end = breaks->next(); end != icu::BreakIterator::DONE; end = breaks->next()) {
        result.append(text.mid(start, end - start));
        start = end;
    }
    return result;
}
