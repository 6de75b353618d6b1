#include "library/LibraryDocumentScanner.h"

#include <simdjson.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <utility>
#include <vector>

namespace LibraryDocumentScanner {

static_assert(kPadding >= simdjson::SIMDJSON_PADDING);

namespace {

namespace od = simdjson::ondemand;
constexpr auto kOk = simdjson::SUCCESS;

// The deepest nesting the QtCore reader takes, counting the document's object as level 1. A
// document nested deeper is left to it, and it refuses it.
constexpr std::size_t kMaxDepth = 1024;

// Reads a number as the QtCore reader does: a finite double, and one that is zero only when
// its digits are. A number too small for a double (1e-400) is refused there, not rounded to
// zero, and so it is here.
bool readNumber(od::value& value, double* out)
{
    const std::string_view token = value.raw_json_token();
    if (value.get_double().get(*out) != kOk)
        return false;
    if (*out != 0)
        return true;
    for (const char c : token) {
        if (c == 'e' || c == 'E')
            break;
        if (c >= '1' && c <= '9')
            return false;
    }
    return true;
}

// A container that skip() has opened and not yet read to its end.
struct OpenContainer {
    bool isObject = false;
    bool started = false; // whether an element has been read (and must be stepped past)
    od::array_iterator element;
    od::array_iterator elementsEnd;
    od::object_iterator member;
    od::object_iterator membersEnd;
};

// Reads a value that is no container; opens one that is, on top of `open`. `level` is the
// nesting level of a container at the bottom of `open`. False on any error, and for a
// container nested deeper than kMaxDepth.
bool enter(od::value& value, std::vector<OpenContainer>& open, std::size_t level)
{
    od::json_type type;
    if (value.type().get(type) != kOk)
        return false;
    switch (type) {
    case od::json_type::object: {
        od::object object;
        OpenContainer container;
        container.isObject = true;
        if (level + open.size() > kMaxDepth || value.get_object().get(object) != kOk
            || object.begin().get(container.member) != kOk
            || object.end().get(container.membersEnd) != kOk)
            return false;
        open.push_back(container);
        return true;
    }
    case od::json_type::array: {
        od::array array;
        OpenContainer container;
        if (level + open.size() > kMaxDepth || value.get_array().get(array) != kOk
            || array.begin().get(container.element) != kOk
            || array.end().get(container.elementsEnd) != kOk)
            return false;
        open.push_back(container);
        return true;
    }
    case od::json_type::string: {
        std::string_view string;
        return value.get_string().get(string) == kOk;
    }
    case od::json_type::number: {
        double number;
        return readNumber(value, &number);
    }
    case od::json_type::boolean: {
        bool boolean;
        return value.get_bool().get(boolean) == kOk;
    }
    case od::json_type::null: {
        bool isNull = false;
        return value.is_null().get(isNull) == kOk && isNull;
    }
    }
    return false;
}

// Reads every part of a value whose content does not matter, so that a text a reader of the
// standard would not take as JSON is never taken here either. `level` is the nesting level the
// value has if it is a container. Nested containers are walked with a stack of their own, not
// by recursion, so that no document can use up the thread's stack. False on any error.
bool skip(od::value& value, std::size_t level)
{
    std::vector<OpenContainer> open;
    if (!enter(value, open, level))
        return false;
    while (!open.empty()) {
        OpenContainer& top = open.back();
        if (top.isObject) {
            if (top.started)
                ++top.member;
            top.started = true;
            if (!(top.member != top.membersEnd)) {
                open.pop_back();
                continue;
            }
            od::field field;
            std::string_view key;
            if ((*top.member).get(field) != kOk || field.unescaped_key().get(key) != kOk
                || !enter(field.value(), open, level))
                return false;
        } else {
            if (top.started)
                ++top.element;
            top.started = true;
            if (!(top.element != top.elementsEnd)) {
                open.pop_back();
                continue;
            }
            od::value item;
            if ((*top.element).get(item) != kOk || !enter(item, open, level))
                return false;
        }
    }
    return true;
}

bool isNull(od::value& value)
{
    od::json_type type;
    bool null = false;
    return value.type().get(type) == kOk && type == od::json_type::null
           && value.is_null().get(null) == kOk && null;
}

// True when an escape in the text stood for half of a surrogate pair on its own: simdjson
// writes the bytes of that surrogate, where a reader of the standard keeps the unit itself.
bool holdsSurrogate(std::string_view bytes)
{
    const char* p = bytes.data();
    const char* const end = p + bytes.size();
    while ((p = static_cast<const char*>(std::memchr(p, 0xED, std::size_t(end - p)))) != nullptr) {
        if (++p < end && static_cast<unsigned char>(*p) >= 0xA0)
            return true;
    }
    return false;
}

// Reads texts without copying them where it can: a text without a backslash is handed over as
// it stands in the document (stage 1 has already checked the whole document for valid UTF-8
// and for control characters inside strings); only a text with an escape is decoded, into a
// buffer of its own that is reused from text to text, rather than the parser's buffer for
// every string of the document.
class Texts {
public:
    explicit Texts(od::parser& parser) : m_parser(parser) {}

    // The text of a string value; false for any other value or a text that cannot be read.
    bool value(od::value& value, std::string_view* out)
    {
        // The token runs from the opening quote up to the next token: the closing quote and
        // the blanks after it.
        const std::string_view token = value.raw_json_token();
        od::raw_json_string raw;
        if (value.get_raw_json_string().get(raw) != kOk)
            return false;
        std::size_t end = token.size();
        while (end > 0 && isBlank(token[end - 1]))
            --end;
        if (end < 2 || token[0] != '"' || token[end - 1] != '"')
            return false;
        const std::string_view text = token.substr(1, end - 2);
        if (std::memchr(text.data(), '\\', text.size()) == nullptr) {
            *out = text;
            return true;
        }
        return unescape(raw, text.size(), out);
    }

    // The name of a member.
    bool key(od::field& field, std::string_view* out)
    {
        // The document holds the key's closing quote (stage 1 found every string closed).
        const char* const begin = field.key().raw();
        const char* p = begin;
        while (*p != '"' && *p != '\\')
            ++p;
        if (*p == '"') {
            *out = std::string_view(begin, std::size_t(p - begin));
            return true;
        }
        return field.unescaped_key().get(*out) == kOk;
    }

private:
    static bool isBlank(char c) { return c == ' ' || c == '\n' || c == '\r' || c == '\t'; }

    // Decodes the escapes of a text of `length` bytes as written.
    bool unescape(od::raw_json_string raw, std::size_t length, std::string_view* out)
    {
        // The decoded text is never longer than the written one; the decoder writes whole
        // blocks past its end.
        const std::size_t needed = length + simdjson::SIMDJSON_PADDING;
        if (needed > m_size) {
            m_size = std::max(needed, m_size * 2);
            m_buffer = std::make_unique<uint8_t[]>(m_size);
        }
        uint8_t* destination = m_buffer.get();
        return m_parser.unescape(raw, destination).get(*out) == kOk && !holdsSurrogate(*out);
    }

    od::parser& m_parser;
    std::unique_ptr<uint8_t[]> m_buffer;
    std::size_t m_size = 0;
};

// The member of that name; Member::count for a name the format does not know. `expected` is
// the member tried first: the one after the last, as this program writes them in order.
Member memberNamed(std::string_view key, int expected)
{
    static const std::string_view names[int(Member::count)] = {
        "browser", "collection", "createdAt", "iconURL", "id",    "importance",
        "isArchived", "isFavorite", "note", "tags", "title", "url"};
    for (int i = expected; i < int(Member::count); ++i) {
        if (names[i] == key)
            return Member(i);
    }
    for (int i = 0; i < expected && i < int(Member::count); ++i) {
        if (names[i] == key)
            return Member(i);
    }
    return Member::count;
}

bool readMember(Member member, od::value& value, Texts& texts, Sink& sink)
{
    std::string_view string;
    switch (member) {
    case Member::createdAt: {
        double seconds = 0;
        if (!readNumber(value, &seconds))
            return false;
        // A zero written with a minus sign is the same instant as zero: the QtCore reader
        // reads both as +0, and so does this.
        sink.createdAt(seconds + 0.0);
        return true;
    }
    case Member::isArchived:
    case Member::isFavorite: {
        bool flag = false;
        if (value.get_bool().get(flag) != kOk)
            return false;
        sink.flag(member, flag);
        return true;
    }
    case Member::tags: {
        if (isNull(value))
            return true;
        od::array array;
        if (value.get_array().get(array) != kOk)
            return false;
        for (auto element : array) {
            od::value item;
            if (element.get(item) != kOk || !texts.value(item, &string))
                return false;
            sink.tag(string);
        }
        return true;
    }
    case Member::iconURL:
    case Member::importance:
        if (isNull(value))
            return true;
        [[fallthrough]];
    default:
        if (!texts.value(value, &string))
            return false;
        sink.text(member, string);
        return true;
    }
}

// The nesting levels of a container that is the value of a member of the document's object and
// of a link object (the document's object, the links list, the link object).
constexpr std::size_t kRootMemberLevel = 2;
constexpr std::size_t kLinkMemberLevel = 4;

bool readLink(od::object& object, Texts& texts, Sink& sink)
{
    sink.beginLink();
    unsigned seen = 0;
    int next = 0;
    for (auto entry : object) {
        od::field field;
        std::string_view key;
        if (std::move(entry).get(field) != kOk || !texts.key(field, &key))
            return false;
        od::value& value = field.value();
        const Member member = memberNamed(key, next);
        if (member == Member::count) {
            if (!skip(value, kLinkMemberLevel))
                return false;
            continue;
        }
        // A member given twice: a reader of the standard keeps the last one; leave it to one.
        const unsigned bit = 1u << int(member);
        if (seen & bit)
            return false;
        seen |= bit;
        next = int(member) + 1;
        if (!readMember(member, value, texts, sink))
            return false;
    }
    // Every member but the three optional ones is required.
    constexpr unsigned optional = (1u << int(Member::iconURL)) | (1u << int(Member::importance))
                                  | (1u << int(Member::tags));
    constexpr unsigned all = (1u << int(Member::count)) - 1;
    return (seen | optional) == all && sink.endLink();
}

bool readDocument(od::document& document, Texts& texts, Sink& sink,
                  std::vector<std::string_view>* links)
{
    od::object root;
    if (document.get_object().get(root) != kOk)
        return false;
    bool hasCollections = false;
    bool hasLinks = false;
    bool hasVersion = false;
    for (auto entry : root) {
        od::field field;
        std::string_view key;
        if (std::move(entry).get(field) != kOk || !texts.key(field, &key))
            return false;
        od::value& value = field.value();
        if (key == "collections") {
            od::array array;
            if (hasCollections || value.get_array().get(array) != kOk)
                return false;
            hasCollections = true;
            for (auto element : array) {
                od::value item;
                std::string_view name;
                if (element.get(item) != kOk || !texts.value(item, &name))
                    return false;
                sink.collection(name);
            }
        } else if (key == "links") {
            od::array array;
            if (hasLinks || value.get_array().get(array) != kOk)
                return false;
            hasLinks = true;
            // Each link is either read here, or only passed over (its brackets matched) and
            // read in full by a LinkScanner, as a document of its own.
            for (auto element : array) {
                od::value item;
                od::object object;
                std::string_view text;
                if (element.get(item) != kOk || item.get_object().get(object) != kOk)
                    return false;
                if (links == nullptr) {
                    if (!readLink(object, texts, sink))
                        return false;
                } else {
                    if (object.raw_json().get(text) != kOk)
                        return false;
                    links->push_back(text);
                }
            }
        } else if (key == "version") {
            double version = 0;
            if (hasVersion || !readNumber(value, &version) || version != 1)
                return false;
            hasVersion = true;
        } else if (!skip(value, kRootMemberLevel)) {
            return false;
        }
    }
    // Nothing may follow the document's object.
    const char* rest = nullptr;
    return hasCollections && hasLinks && hasVersion
           && document.current_location().get(rest) == simdjson::OUT_OF_BOUNDS;
}

} // namespace

bool scanOutline(const char* data, std::size_t size, std::size_t capacity, Sink& sink,
                 std::vector<std::string_view>* links)
{
    if (capacity < size + kPadding)
        return false;
    od::parser parser;
    od::document document;
    Texts texts(parser);
    return parser.iterate(data, size, capacity).get(document) == kOk
           && readDocument(document, texts, sink, links);
}

struct LinkScanner::State {
    od::parser parser;
    Texts texts{parser};
};

LinkScanner::LinkScanner() : m_state(std::make_unique<State>()) {}

LinkScanner::~LinkScanner() = default;

bool LinkScanner::read(std::string_view text, std::size_t capacity, Sink& sink)
{
    if (capacity < text.size() + kPadding)
        return false;
    od::parser& parser = m_state->parser;
    // Room for this link and the next ones, grown by doubling rather than link by link.
    if (parser.capacity() < text.size()
        && parser.allocate(std::max({text.size(), parser.capacity() * 2, std::size_t(16384)}))
               != kOk)
        return false;
    od::document document;
    od::object object;
    if (parser.iterate(text.data(), text.size(), capacity).get(document) != kOk
        || document.get_object().get(object) != kOk || !readLink(object, m_state->texts, sink))
        return false;
    // Nothing may follow the link's object.
    const char* rest = nullptr;
    return document.current_location().get(rest) == simdjson::OUT_OF_BOUNDS;
}

} // namespace LibraryDocumentScanner
