#pragma once
// What a command-line program prints. Its texts are UTF-8, Chinese among them; a console
// is given them as characters, which it shows whatever code page it is set to (the C
// runtime's bytes are read in that code page on Windows and come out mangled), and a pipe
// or a file gets the UTF-8 bytes unchanged, for the program reading them.

#include <cstdarg>
#include <string>
#include <string_view>

namespace platform::console {

enum class Stream { Out, Err };

// The stream is a console (a terminal on POSIX): what is written is shown, not kept.
bool IsConsole(Stream stream);

// Writes text; false when it did not all go out (a closed pipe, a full disk).
bool Write(Stream stream, std::string_view utf8);

// printf's formats, written as Write does.
bool Print(Stream stream, const char* format, ...) __attribute__((format(printf, 2, 3)));

// The language the user reads, as its ISO 639 code ("zh", "en"): LC_ALL, else
// LC_MESSAGES, else LANG on POSIX; the user's UI language on Windows. "" for none (the C
// or POSIX locale, nothing set).
std::string UserLanguage();

// Which system's names a text for the user speaks of: its devices, its shell.
enum class System { Posix, Windows };
System ThisSystem();

}  // namespace platform::console
