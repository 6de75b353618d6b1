#include "library/LibraryDocumentScanner.h"

#include <simdjson.h>

#include <algorithm>
#include <array>
#include <cstring>
#include <memory>
#include <utility>
#include <vector>

#if defined(__AVX2__)
#include <immintrin.h>
#elif defined(__SSE2__)
#include <emmintrin.h>
#endif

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

// Reads the texts of string values and member names without copying them: a value is handed
// over as written (its escapes are decoded by the sink, through toUtf16), a name as it stands
// when it has no escape (the common case), else decoded by the parser.
class Texts {
public:
    // The text of a string value as written between its quotes; false for any other value.
    static bool value(od::value& value, std::string_view* out)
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
        *out = token.substr(1, end - 2);
        return true;
    }

    // The name of a member. `padded` tells whether 16 readable bytes follow its start (they
    // do when the name is read from the document as it stands).
    static bool key(od::field& field, std::string_view* out, bool* padded)
    {
        // The document holds the key's closing quote (stage 1 found every string closed), and
        // its padding follows the document.
        const char* const begin = field.key().raw();
        const char* p = begin;
#if defined(__SSE2__)
        for (;; p += 16) {
            const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
            const auto special = unsigned(_mm_movemask_epi8(
                _mm_or_si128(_mm_cmpeq_epi8(bytes, _mm_set1_epi8('"')),
                             _mm_cmpeq_epi8(bytes, _mm_set1_epi8('\\')))));
            if (special != 0) {
                p += __builtin_ctz(special);
                break;
            }
        }
#else
        while (*p != '"' && *p != '\\')
            ++p;
#endif
        if (*p == '"') {
            *out = std::string_view(begin, std::size_t(p - begin));
            *padded = true;
            return true;
        }
        *padded = false;
        return field.unescaped_key().get(*out) == kOk;
    }

private:
    static bool isBlank(char c) { return c == ' ' || c == '\n' || c == '\r' || c == '\t'; }
};

// The member of that name; Member::count for a name the format does not know. `expected` is
// the member tried first: the one after the last, as this program writes them in order.
// `padded` as Texts::key tells.
Member memberNamed(std::string_view key, int expected, bool padded)
{
    // Each name as its length and its bytes in two words, zeros after them.
    struct Name {
        std::size_t size = 0;
        std::uint64_t low = 0;
        std::uint64_t high = 0;
    };
    static const auto names = [] {
        const char* const texts[int(Member::count)] = {
            "browser", "collection", "createdAt", "iconURL", "id",    "importance",
            "isArchived", "isFavorite", "note", "tags", "title", "url"};
        std::array<Name, int(Member::count)> names{};
        for (int i = 0; i < int(Member::count); ++i) {
            char bytes[16] = {};
            names[i].size = std::strlen(texts[i]);
            std::memcpy(bytes, texts[i], names[i].size);
            std::memcpy(&names[i].low, bytes, 8);
            std::memcpy(&names[i].high, bytes + 8, 8);
        }
        return names;
    }();
    const std::size_t size = key.size();
    if (size > 16)
        return Member::count;
    char bytes[16] = {};
    if (padded)
        std::memcpy(bytes, key.data(), 16);
    else
        std::memcpy(bytes, key.data(), size);
    std::uint64_t low = 0;
    std::uint64_t high = 0;
    std::memcpy(&low, bytes, 8);
    std::memcpy(&high, bytes + 8, 8);
    // Only the name's own bytes count.
    if (size < 8) {
        low &= (std::uint64_t(1) << (8 * size)) - 1;
        high = 0;
    } else if (size < 16) {
        high &= (std::uint64_t(1) << (8 * (size - 8))) - 1;
    }
    const auto is = [&](int i) {
        return names[i].size == size && names[i].low == low && names[i].high == high;
    };
    for (int i = expected; i < int(Member::count); ++i) {
        if (is(i))
            return Member(i);
    }
    for (int i = 0; i < expected && i < int(Member::count); ++i) {
        if (is(i))
            return Member(i);
    }
    return Member::count;
}

bool readMember(Member member, od::value& value, Sink& sink)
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
        // A value of another type is left as it is (it may be null).
        od::array array;
        if (value.get_array().get(array) != kOk)
            return isNull(value);
        for (auto element : array) {
            if (element.error() != kOk)
                return false;
            od::value&& item = std::move(element).value_unsafe();
            if (!Texts::value(item, &string) || !sink.tag(string))
                return false;
        }
        return true;
    }
    case Member::iconURL:
    case Member::importance:
        if (!Texts::value(value, &string))
            return isNull(value);
        return sink.text(member, string);
    default:
        return Texts::value(value, &string) && sink.text(member, string);
    }
}

// The nesting levels of a container that is the value of a member of the document's object and
// of a link object (the document's object, the links list, the link object).
constexpr std::size_t kRootMemberLevel = 2;
constexpr std::size_t kLinkMemberLevel = 4;

bool readLink(od::object& object, Sink& sink)
{
    sink.beginLink();
    unsigned seen = 0;
    int next = 0;
    for (auto entry : object) {
        // The field is used where the result holds it: copying it out as a whole reads back at
        // once what was just written in parts, which stalls the processor on every member.
        if (entry.error() != kOk)
            return false;
        od::field&& field = std::move(entry).value_unsafe();
        std::string_view key;
        bool padded = false;
        if (!Texts::key(field, &key, &padded))
            return false;
        od::value& value = field.value();
        const Member member = memberNamed(key, next, padded);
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
        if (!readMember(member, value, sink))
            return false;
    }
    // Every member but the three optional ones is required.
    constexpr unsigned optional = (1u << int(Member::iconURL)) | (1u << int(Member::importance))
                                  | (1u << int(Member::tags));
    constexpr unsigned all = (1u << int(Member::count)) - 1;
    return (seen | optional) == all && sink.endLink();
}

bool readDocument(od::document& document, Sink& sink,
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
        bool padded = false;
        if (std::move(entry).get(field) != kOk || !Texts::key(field, &key, &padded))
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
                if (element.get(item) != kOk || !Texts::value(item, &name)
                    || !sink.collection(name))
                    return false;
            }
        } else if (key == "links") {
            od::array array;
            if (hasLinks || value.get_array().get(array) != kOk)
                return false;
            hasLinks = true;
            // Each link is either read here, or only passed over (its brackets matched) and
            // read in full by a LinkScanner, as a document of its own.
            for (auto element : array) {
                if (element.error() != kOk)
                    return false;
                od::value&& item = std::move(element).value_unsafe();
                od::object object;
                std::string_view text;
                if (item.get_object().get(object) != kOk)
                    return false;
                if (links == nullptr) {
                    if (!readLink(object, sink))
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

namespace {

// The value of four hexadecimal digits at `p`; false when one is no such digit.
bool hexUnit(const unsigned char* p, char32_t* out)
{
    char32_t unit = 0;
    for (int i = 0; i < 4; ++i) {
        const unsigned char c = p[i];
        int digit;
        if (c >= '0' && c <= '9')
            digit = c - '0';
        else if ((c | 0x20) >= 'a' && (c | 0x20) <= 'f')
            digit = (c | 0x20) - 'a' + 10;
        else
            return false;
        unit = (unit << 4) | char32_t(digit);
    }
    *out = unit;
    return true;
}

bool isHighSurrogate(char32_t unit) { return unit >= 0xD800 && unit <= 0xDBFF; }
bool isLowSurrogate(char32_t unit) { return unit >= 0xDC00 && unit <= 0xDFFF; }

} // namespace

std::ptrdiff_t toUtf16(std::string_view written, char16_t* out)
{
    const auto* p = reinterpret_cast<const unsigned char*>(written.data());
    const auto* const end = p + written.size();
    char16_t* o = out;
    while (p < end) {
#if defined(__AVX2__)
        // 32 bytes at a time, widened as they stand up to the first backslash or byte outside
        // ASCII. Bytes past the text are readable; their units go to the slack and are written
        // over or left there.
        const __m256i bytes = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p));
        const auto special = unsigned(_mm256_movemask_epi8(
            _mm256_or_si256(bytes, _mm256_cmpeq_epi8(bytes, _mm256_set1_epi8('\\')))));
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(o),
                            _mm256_cvtepu8_epi16(_mm256_castsi256_si128(bytes)));
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(o + 16),
                            _mm256_cvtepu8_epi16(_mm256_extracti128_si256(bytes, 1)));
        const std::ptrdiff_t plain = special != 0 ? __builtin_ctz(special) : 32;
        if (plain >= end - p) {
            o += end - p;
            break;
        }
        p += plain;
        o += plain;
        if (plain == 32)
            continue;
#endif
        const unsigned char c = *p;
        if (c < 0x80 && c != '\\') {
            *o++ = char16_t(c);
            ++p;
        } else if (c == '\\') {
            if (end - p < 2)
                return -1;
            switch (p[1]) {
            case '"': *o++ = u'"'; break;
            case '\\': *o++ = u'\\'; break;
            case '/': *o++ = u'/'; break;
            case 'b': *o++ = u'\b'; break;
            case 'f': *o++ = u'\f'; break;
            case 'n': *o++ = u'\n'; break;
            case 'r': *o++ = u'\r'; break;
            case 't': *o++ = u'\t'; break;
            case 'u': {
                char32_t unit = 0;
                if (end - p < 6 || !hexUnit(p + 2, &unit) || isLowSurrogate(unit))
                    return -1;
                if (isHighSurrogate(unit)) {
                    char32_t low = 0;
                    if (end - p < 12 || p[6] != '\\' || p[7] != 'u' || !hexUnit(p + 8, &low)
                        || !isLowSurrogate(low))
                        return -1;
                    *o++ = char16_t(unit);
                    *o++ = char16_t(low);
                    p += 12;
                    continue;
                }
                *o++ = char16_t(unit);
                p += 6;
                continue;
            }
            default:
                return -1;
            }
            p += 2;
        } else if (c < 0xE0) {
            *o++ = char16_t(((c & 0x1F) << 6) | (p[1] & 0x3F));
            p += 2;
        } else if (c < 0xF0) {
            *o++ = char16_t(((c & 0x0F) << 12) | ((p[1] & 0x3F) << 6) | (p[2] & 0x3F));
            p += 3;
        } else {
            const char32_t point = (char32_t(c & 0x07) << 18) | (char32_t(p[1] & 0x3F) << 12)
                                   | (char32_t(p[2] & 0x3F) << 6) | char32_t(p[3] & 0x3F);
            *o++ = char16_t(0xD800 + ((point - 0x10000) >> 10));
            *o++ = char16_t(0xDC00 + ((point - 0x10000) & 0x3FF));
            p += 4;
        }
    }
    return o - out;
}

bool scanOutline(const char* data, std::size_t size, std::size_t capacity, Sink& sink,
                 std::vector<std::string_view>* links)
{
    if (capacity < size + kPadding)
        return false;
    od::parser parser;
    od::document document;
    return parser.iterate(data, size, capacity).get(document) == kOk
           && readDocument(document, sink, links);
}

struct LinkScanner::State {
    od::parser parser;
};

LinkScanner::LinkScanner() : m_state(std::make_unique<State>()) {}

LinkScanner::~LinkScanner() = default;

bool LinkScanner::makeRoom(std::size_t size)
{
    od::parser& parser = m_state->parser;
    // Room for this text and the next ones, grown by doubling rather than text by text.
    return parser.capacity() >= size
           || parser.allocate(std::max({size, parser.capacity() * 2, std::size_t(16384)})) == kOk;
}

bool LinkScanner::read(std::string_view text, std::size_t capacity, Sink& sink)
{
    if (capacity < text.size() + kPadding || !makeRoom(text.size()))
        return false;
    od::document document;
    od::object object;
    if (m_state->parser.iterate(text.data(), text.size(), capacity).get(document) != kOk
        || document.get_object().get(object) != kOk || !readLink(object, sink))
        return false;
    // Nothing may follow the link's object.
    const char* rest = nullptr;
    return document.current_location().get(rest) == simdjson::OUT_OF_BOUNDS;
}

bool LinkScanner::readArray(std::string_view text, std::size_t capacity, Sink& sink,
                            std::vector<std::string_view>* objects)
{
    if (capacity < text.size() + kPadding || !makeRoom(text.size()))
        return false;
    od::document document;
    od::array array;
    if (m_state->parser.iterate(text.data(), text.size(), capacity).get(document) != kOk
        || document.get_array().get(array) != kOk)
        return false;
    for (auto element : array) {
        od::value item;
        od::object object;
        if (element.get(item) != kOk)
            return false;
        // The object starts at its "{" token; once it is read to its end, the parser stands on
        // the token after it (the "," or "]" of the list), and only blanks lie between its "}"
        // and that token.
        const char* const begin = objects ? item.raw_json_token().data() : nullptr;
        if (item.get_object().get(object) != kOk || !readLink(object, sink))
            return false;
        if (objects) {
            const char* after = nullptr;
            if (document.current_location().get(after) != kOk)
                return false;
            while (after > begin && after[-1] != '}')
                --after;
            if (after == begin)
                return false;
            objects->emplace_back(begin, std::size_t(after - begin));
        }
    }
    // Nothing may follow the array.
    const char* rest = nullptr;
    return document.current_location().get(rest) == simdjson::OUT_OF_BOUNDS;
}

} // namespace LibraryDocumentScanner
