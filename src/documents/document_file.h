#pragma once
// How a document the tool makes (the report, the CSV, the JSON, the handover page) meets
// the disk. The documents are made with "\n" line ends, the same text on every system,
// so that tests and the console see one thing; only the file gets the line ends of the
// system it is written on, as its editors and `type` expect.

#include <string>
#include <string_view>

namespace documents {

// text with every "\n" written as lineEnd; a "\r\n" already there stays one line end.
std::string WithLineEnds(std::string_view text, std::string_view lineEnd);

// Replaces path with text in the system's line ends, readable by its owner only (a
// document may carry the panel's codes), never seen half-written; a link or another
// user's file at path is refused. False when it cannot be written.
bool SaveDocument(const std::string& path, std::string_view text);

}  // namespace documents
