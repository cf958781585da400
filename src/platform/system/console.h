#pragma once
// What a command-line program prints. Its texts are UTF-8, Chinese among them; a console
// is given them as characters, which it shows whatever code page it is set to (the C
// runtime's bytes are read in that code page on Windows and come out mangled), and a pipe
// or a file gets the UTF-8 bytes unchanged, for the program reading them.

#include <cstdarg>
#include <string_view>

namespace platform::console {

enum class Stream { Out, Err };

// The stream is a console (a terminal on POSIX): what is written is shown, not kept.
bool IsConsole(Stream stream);

// Writes text; false when it did not all go out (a closed pipe, a full disk).
bool Write(Stream stream, std::string_view utf8);

// printf's formats, written as Write does.
bool Print(Stream stream, const char* format, ...) __attribute__((format(printf, 2, 3)));

}  // namespace platform::console
