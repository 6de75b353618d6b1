#pragma once

#include "library/Library.h"
#include "library/LibraryFile.h"

#include <QUuid>

#include <cstddef>
#include <optional>
#include <string_view>
#include <vector>

// Reads a library document straight into the records with simdjson's On Demand parser
// (LibraryDocumentScanner). It answers only for a document that a reader of the standard reads
// as a valid library, and then with the very library that reading gives; a document with
// anything to complain about (not JSON anywhere, unknown members included; a member missing,
// null or of another type; a member given twice; another version; nesting deeper than 1024
// levels; a number too small for a double) is left to the QtCore reader, which says what is
// wrong. Both give the same library for every document. So is every document on a processor the scanner is not
// built for. The links of a large document are read on several threads, which the call waits
// for.
namespace LibraryFileReader {

// How many readable bytes must follow the document.
std::size_t padding();

// The library in the document, or nothing when the QtCore reader must decide. `capacity` is
// the number of readable bytes at `data`, at least `size + padding()`. With `spans`, a document
// read on several threads also tells where each of its links lies (from `data`); one read in a
// single pass leaves `spans` empty.
std::optional<Library> read(const char* data, std::size_t size, std::size_t capacity,
                            std::vector<LinkSpan>* spans = nullptr);

// The 36-character UUID form (either letter case); nothing for any other text.
std::optional<QUuid> parseUuid(QStringView text);
// The same for the UTF-8 bytes of a text.
std::optional<QUuid> parseUuid(std::string_view bytes);

} // namespace LibraryFileReader
