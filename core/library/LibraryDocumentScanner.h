#pragma once

// Walks a library document with simdjson's On Demand parser and hands its values to a sink.
// It is built for the processors it can run fastest on (on x86-64: with AVX2), so it includes
// nothing but simdjson and the standard library, and shares no code with the rest of the
// program that could be built for another processor.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string_view>
#include <vector>

namespace LibraryDocumentScanner {

// The members of a link object the format knows, in their written (key) order.
enum class Member { browser, collection, createdAt, iconURL, id, importance, isArchived,
                    isFavorite, note, tags, title, url, count };

// Receives the values of a document that has every member the format needs, of its type.
// Texts are handed over as written between their quotes, escapes included (see toUtf16), in
// the document's bytes, valid only for the call; readable bytes follow each (the document's
// own, then its padding). A callback that answers false stops the reading: the document is
// then left to the QtCore reader.
class Sink {
public:
    virtual bool collection(std::string_view written) = 0;
    virtual void beginLink() = 0;
    // A text member of the link; an optional one that is null is not handed over.
    virtual bool text(Member member, std::string_view written) = 0;
    virtual void createdAt(double seconds) = 0;
    virtual void flag(Member member, bool value) = 0;
    virtual bool tag(std::string_view written) = 0;
    // False when the link cannot be read after all (its id or importance is no valid value).
    virtual bool endLink() = 0;

protected:
    ~Sink() = default;
};

// How many readable bytes must follow the document.
constexpr std::size_t kPadding = 64;

// How many UTF-16 units toUtf16 may write past the text's own.
constexpr std::size_t kUtf16Slack = 32;

// The text a string of a scanned document stands for, written as UTF-16 at `out`, which has
// room for written.size() + kUtf16Slack units; answers how many units the text has. `written`
// is a text as the sink receives it: valid UTF-8 (the scan checked it), followed by readable
// bytes. The standard's escapes are decoded; a pair of escaped surrogates becomes the pair.
// -1 for an escape the QtCore reader reads in its own way or refuses (an unknown or cut
// escape, half of a surrogate pair on its own).
std::ptrdiff_t toUtf16(std::string_view written, char16_t* out);

// Hands the document's values to the sink. With `links`, the link objects are not read: their
// texts (each from its "{" up to the next token) are appended to `links` in their order, to be
// read by a LinkScanner (on several threads); without, they are read here, in order, each
// between beginLink and endLink. False when the document is anything but a valid library as a
// reader of the standard reads it, to the letter (not JSON anywhere, unknown members included; a
// member missing, null or of another type; a member given twice; another version; a text
// escaping half of a surrogate pair on its own), as far as it is read here, or holds what the
// QtCore reader refuses (nesting deeper than 1024 levels, a number too small for a double that
// is not zero): the caller then reads it in another way that says what is wrong. A date written
// as a zero with a minus sign is handed over as +0, as the QtCore reader reads it. The bytes
// must be followed by readable padding up to `capacity` (at least kPadding bytes). Call it only
// where LibraryFileReader says the processor can run it.
bool scanOutline(const char* data, std::size_t size, std::size_t capacity, Sink& sink,
                 std::vector<std::string_view>* links);

// Reads the link objects scanOutline found, one at a time, each as a document of its own; a
// LinkScanner serves one thread, and several read the links of one document side by side.
class LinkScanner {
public:
    LinkScanner();
    ~LinkScanner();
    LinkScanner(const LinkScanner&) = delete;
    LinkScanner& operator=(const LinkScanner&) = delete;

    // Hands the values of the link object written at `text` to the sink, between beginLink and
    // endLink. False as scanOutline is. `capacity` counts the readable bytes from text.data().
    bool read(std::string_view text, std::size_t capacity, Sink& sink);

    // Hands the values of the link objects of the array written at `text` to the sink, each
    // between beginLink and endLink. False as scanOutline is, and for an element that is no
    // object. `capacity` as for read. With `objects`, each element's object as the parse found
    // it (its "{" up to its "}") is appended there, in order.
    bool readArray(std::string_view text, std::size_t capacity, Sink& sink,
                   std::vector<std::string_view>* objects = nullptr);

private:
    // Makes the parser ready for a text of that size.
    bool makeRoom(std::size_t size);

    struct State;
    std::unique_ptr<State> m_state;
};

} // namespace LibraryDocumentScanner
