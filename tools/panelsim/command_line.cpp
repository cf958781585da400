/*
 * Turns the argument list into a CommandLine or one error text, and supplies the help text and the
 * memory dump. ParseCommandLine walks the arguments once: an option with a value is looked up in a
 * table of handlers that fill one shared CommandLine, while plain switches are handled in the loop
 * itself. A failing handler leaves its reason in a shared error string, and Fail returns that text
 * without a CommandLine, so a half-filled one never gets out. Rules that tie options together are
 * checked after the walk, which lets options come in any order.
 */
#include "panelsim/command_line.h"

#include <cstdio>
#include <functional>
#include <map>

#include "panelsim/server.h"

namespace panelsim {

namespace {

// Decimal, or hexadecimal after 0x; the whole text and nothing else.
std::optional<uint64_t> ParseNumber(const std::string& text, uint64_t max) {
    // Signs, spaces and trailing letters fail the digit test below, so "-1", " 5" and "10ms" are
    // all refused.
    size_t pos = 0;
    unsigned base = 10;
    // The prefix counts only when something follows it. A bare "0x" stays decimal and is refused
    // at the x.
    if (text.size() > 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X')) {
        base = 16;
        pos = 2;
    }
    // Only empty text gets here with nothing left to read; without this test it would parse as 0.
    if (pos == text.size()) return std::nullopt;
    uint64_t value = 0;
    for (; pos < text.size(); ++pos) {
        const char c = text[pos];
        unsigned digit;
        if (c >= '0' && c <= '9') {
            digit = static_cast<unsigned>(c - '0');
        } else if (base == 16 && c >= 'a' && c <= 'f') {
            digit = static_cast<unsigned>(c - 'a' + 10);
        } else if (base == 16 && c >= 'A' && c <= 'F') {
            digit = static_cast<unsigned>(c - 'A' + 10);
        } else {
            return std::nullopt;
        }
        // Tests before multiplying, so value can neither pass max nor overflow. With max 255,
        // "256" arrives here with value 25 and digit 6: (255 - 6) / 10 is 24, and 25 is over it.
        // For "255" the quotient is 25, which passes. max must be at least 15, the largest digit,
        // or max - digit would wrap; the smallest limit used here is 255.
        if (value > (max - digit) / base) return std::nullopt;
        value = value * base + digit;
    }
    return value;
}

// The slowest and fastest rates a serial port offers.
constexpr uint64_t kMinBaud = 50;
// Must stay within 32 bits, because --baud narrows the parsed number to uint32_t.
constexpr uint64_t kMaxBaud = 4000000;

// An empty commandLine is what marks the failure, so whatever was parsed before the error is
// dropped.
ParsedCommandLine Fail(std::string error) { return {std::nullopt, std::move(error)}; }

}  // namespace

// Apart from the transport, which may be given only once, an option given again replaces its
// earlier value. The handlers capture these locals by reference, which holds because the table
// lives no longer than this call.
ParsedCommandLine ParseCommandLine(const std::vector<std::string>& args,
                                   const char* environmentCode) {
    CommandLine line;
    // Remembers that --code was seen, so that the environment's code is then not even looked at,
    // and a malformed one cannot fail the run.
    bool codeGiven = false;
    std::string error;

    // Each caller passes a max that fits the field it fills, which is what makes the narrowing
    // casts in the handlers lossless. The message promises a range from 0, so --baud, with its
    // higher lower limit, calls ParseNumber itself.
    auto number = [&](const std::string& option, const std::string& text,
                      uint64_t max) -> std::optional<uint64_t> {
        auto value = ParseNumber(text, max);
        if (!value) error = option + " needs a whole number from 0 to " + std::to_string(max);
        return value;
    };
    // Refuses a second transport even when it is the same one again, since a second --udp would
    // otherwise quietly replace the first address.
    auto setTransport = [&](CommandLine::Transport transport) {
        if (line.transport != CommandLine::Transport::kNone) {
            error = "give either --udp or --pty, once";
            return false;
        }
        line.transport = transport;
        return true;
    };

    // Options that take a value; each returns false after setting error.
    const std::map<std::string, std::function<bool(const std::string&, const std::string&)>>
        valued = {
            {"--udp",
             [&](const std::string& option, const std::string& value) {
                 // Claims the transport before looking at the value, so a second transport is
                 // reported as such even if its address is malformed too.
                 if (!setTransport(CommandLine::Transport::kUdp)) return false;
                 const size_t colon = value.rfind(':');
                 if (colon == std::string::npos) {
                     error = "--udp needs ADDR:PORT, such as 127.0.0.1:0";
                     return false;
                 }
                 line.udpAddress = value.substr(0, colon);
                 auto address = ParseIpv4(line.udpAddress);
                 if (!address) {
                     error = "--udp: '" + line.udpAddress + "' is not a dotted IPv4 address";
                     return false;
                 }
                 // Refused while parsing, before anything can listen, so an address that other
                 // machines could reach never leaves this function.
                 if (!IsLoopback(*address)) {
                     error = "--udp: refusing " + line.udpAddress +
                             ": the simulated panel listens on loopback addresses (127.x.x.x) "
                             "only";
                     return false;
                 }
                 // Port 0 is allowed and asks for a free port. Nothing after the colon is an
                 // error, because ParseNumber refuses empty text.
                 auto port = number("--udp port", value.substr(colon + 1), 65535);
                 if (!port) return false;
                 line.udpPort = static_cast<uint16_t>(*port);
                 return true;
             }},
            {"--code",
             [&](const std::string& option, const std::string& value) {
                 auto code = ParseAccessCode(value);
                 if (!code) {
                     error = "--code needs exactly six printable ASCII characters";
                     return false;
                 }
                 // Set only once the code has passed its check, together with codeGiven, so the
                 // two always agree.
                 line.sim.accessCode = *code;
                 codeGiven = true;
                 return true;
             }},
            {"--busy",
             [&](const std::string& option, const std::string& value) {
                 auto n = number(option, value, 1000000);
                 // On failure number() has already set error, so the handler only has to report
                 // false. The other handlers of this shape work the same way.
                 if (n) line.sim.busyAnswers = static_cast<uint32_t>(*n);
                 return n.has_value();
             }},
            {"--drop-every",
             [&](const std::string& option, const std::string& value) {
                 auto n = number(option, value, 1000000);
                 // 0 is accepted and means that no answer is dropped; PanelSim tests for it before
                 // dividing.
                 if (n) line.sim.dropEvery = static_cast<uint32_t>(*n);
                 return n.has_value();
             }},
            {"--silent-after",
             [&](const std::string& option, const std::string& value) {
                 auto n = number(option, value, UINT32_MAX);
                 // 0 is a real setting here, unlike in the --drop-every family: the panel is
                 // silent from the first data frame on. Only leaving the option out turns the
                 // limit off.
                 if (n) line.sim.silentAfter = *n;
                 return n.has_value();
             }},
            {"--bad-checksum-code",
             [&](const std::string& option, const std::string& value) {
                 auto n = number(option, value, 255);
                 if (!n) return false;
                 // An accepting code would make the tool take a corrupted frame as written.
                 if (*n == kAnswerAccept || *n == kAnswerAcceptAlt) {
                     error = option + " must not be an accepting code (0xEA, 0xFC)";
                     return false;
                 }
                 // The limit of 255 keeps the code within the single byte that an answer has for
                 // it.
                 line.sim.badChecksumCode = static_cast<uint8_t>(*n);
                 return true;
             }},
            {"--delay",
             [&](const std::string& option, const std::string& value) {
                 auto n = number(option, value, 60000);
                 // The number is taken as milliseconds; the limit of 60000 is one minute.
                 if (n) line.sim.answerDelay = std::chrono::milliseconds(*n);
                 return n.has_value();
             }},
            {"--duplicate-every",
             [&](const std::string& option, const std::string& value) {
                 auto n = number(option, value, 1000000);
                 if (n) line.sim.duplicateEvery = static_cast<uint32_t>(*n);
                 return n.has_value();
             }},
            {"--duplicate-after",
             [&](const std::string& option, const std::string& value) {
                 auto n = number(option, value, 60000);
                 // Has an effect only together with --duplicate-every, as PanelSim reads it only
                 // when a copy is due. Giving it alone is not an error.
                 if (n) line.sim.duplicateAfter = std::chrono::milliseconds(*n);
                 return n.has_value();
             }},
            {"--stranger-every",
             [&](const std::string& option, const std::string& value) {
                 auto n = number(option, value, 60000);
                 if (n) line.sim.strangerEvery = std::chrono::milliseconds(*n);
                 return n.has_value();
             }},
            {"--lose-frames",
             [&](const std::string& option, const std::string& value) {
                 auto n = number(option, value, 1000000);
                 // Counts frames arriving, while --drop-every counts answers leaving, so the two
                 // can be combined without disturbing each other's count.
                 if (n) line.sim.loseFramesEvery = static_cast<uint32_t>(*n);
                 return n.has_value();
             }},
            {"--baud",
             [&](const std::string& option, const std::string& value) {
                 auto n = ParseNumber(value, kMaxBaud);
                 // 0 falls below the minimum and is refused, so a baudRate of 0 after parsing can
                 // only mean that --baud was not given. The transport check after the loop relies
                 // on this.
                 if (!n || *n < kMinBaud) {
                     error = option + " needs a rate from " + std::to_string(kMinBaud) + " to " +
                             std::to_string(kMaxBaud) + " bits per second";
                     return false;
                 }
                 line.sim.baudRate = static_cast<uint32_t>(*n);
                 return true;
             }},
            {"--dump",
             [&](const std::string& option, const std::string& value) {
                 // Only the path is kept. Nothing is opened while parsing, so a path that cannot
                 // be written is still accepted here.
                 line.dumpPath = value;
                 return true;
             }},
            {"--log",
             [&](const std::string& option, const std::string& value) {
                 line.logPath = value;
                 return true;
             }},
        };

    for (size_t i = 0; i < args.size(); ++i) {
        std::string option = args[i];
        std::optional<std::string> inlineValue;
        // Splits at the first equals sign, so "--log=a=b" gives the option "--log" and the value
        // "a=b". The value has to be copied out before the name is cut short. An argument without
        // the leading dashes is left whole.
        if (const size_t equals = option.find('=');
            option.starts_with("--") && equals != std::string::npos) {
            inlineValue = option.substr(equals + 1);
            option.resize(equals);
        }
        if (auto it = valued.find(option); it != valued.end()) {
            std::string value;
            if (inlineValue) {
                value = *inlineValue;
            } else if (i + 1 < args.size()) {
                // Steps over the value so that the loop does not read it as an option. The next
                // argument is taken whatever it looks like, even when it starts with dashes.
                value = args[++i];
            } else {
                return Fail(option + " needs a value");
            }
            // An empty --udp value goes on to its handler, whose message shows the ADDR:PORT form.
            if (value.empty() && option != "--udp") return Fail(option + " needs a value");
            if (!it->second(option, value)) return Fail(error);
            continue;
        }
        // The valued options are done with by now, so a switch such as "--pty=1" is refused
        // instead of having its value ignored. "--pty=" is refused too, because an empty inline
        // value still counts as given.
        if (inlineValue) return Fail(option + " takes no value");
        if (option == "--help" || option == "-h") {
            line.help = true;
        } else if (option == "--pty") {
            if (!setTransport(CommandLine::Transport::kPty)) return Fail(error);
        } else if (option == "--accept-fc") {
            line.sim.acceptWithFc = true;
        } else if (option == "--ignore-replies") {
            line.sim.answerReplies = false;
        } else if (option == "--answer-from-other-port") {
            line.sim.answerFromOtherPort = true;
        } else {
            return Fail("unknown argument '" + option + "'");
        }
    }
    // Comes before the rules below so that --help works without a transport. A bad argument
    // elsewhere on the line has already failed in the loop and wins over it.
    if (line.help) return {line, ""};
    if (line.transport == CommandLine::Transport::kNone)
        return Fail("give --udp ADDR:PORT or --pty");
    // Silently ignoring it would leave a test believing it ran over a slow line.
    if (line.sim.baudRate != 0 && line.transport != CommandLine::Transport::kPty) {
        return Fail("--baud imitates a serial line and needs --pty; UDP has no baud rate");
    }
    if (line.sim.answerFromOtherPort && line.transport != CommandLine::Transport::kUdp) {
        return Fail("--answer-from-other-port needs --udp; a serial line has no ports");
    }
    // A period of 0 means no stranger, so "--stranger-every 0" is accepted with --pty as well.
    if (line.sim.strangerEvery.count() > 0 && line.transport != CommandLine::Transport::kUdp) {
        return Fail("--stranger-every needs --udp; a serial line has no ports");
    }
    // A variable that is set but empty is not null, so it is checked and refused like any other
    // code of the wrong length.
    if (!codeGiven && environmentCode != nullptr) {
        auto code = ParseAccessCode(environmentCode);
        if (!code) {
            return Fail(std::string(kAccessCodeEnvironment) +
                        " must hold exactly six printable ASCII characters");
        }
        line.sim.accessCode = *code;
    }
    return {line, ""};
}

// The ranges, defaults and answer codes in this text are typed in by hand, such as 50 to 4000000
// for --baud, which kMinBaud and kMaxBaud enforce. Change them in both places. The raw string
// keeps its line breaks and indentation exactly as they stand here.
std::string HelpText() {
    return R"(Usage: panelsim (--udp ADDR:PORT | --pty) [options]

A simulated alarm panel for tests and demonstrations. It keeps a 256 KiB memory
(every byte 0xFF at start), takes the configuration tool's write frames, checks
each one and stores its data at the frame's address, and answers as a panel does.

The first line printed tells where it listens, then it runs until SIGINT or SIGTERM:
  udp 127.0.0.1:PORT   (the port actually bound; give port 0 to get a free one)
  pty /dev/pts/N       (open this device as the serial port)

Transport (exactly one):
  --udp ADDR:PORT      listen for datagrams on a loopback address (127.x.x.x only);
                       answers go back to the sender's address and port
  --pty                create a raw pseudo-terminal to play the serial port

Checks:
  --code XXXXXX        the six-character access code frames must carry; default
                       CFG300, or the PANEL_ACCESS_CODE environment variable when set

A frame that passes every check is stored and answered 0xEA. A frame that fails
is not stored and is answered with a refusing code:
  bad checksum 0x55 (see --bad-checksum-code), UDP length byte disagreeing with the
  datagram's size or a wrong frame length 0x56, unknown command 0x57, wrong access
  code 0x58, data reaching past the end of memory 0x59.
Over the serial line, bytes that cannot start a frame (FF FF and a length from 5
to 143) are skipped, and a frame left unfinished for 100 ms is thrown away.
Datagrams that cannot hold a frame are ignored.

Reply frames (FF FF 05 7C ck, sent by the tool after an answer that did not
accept): while a frame is waiting because it was answered busy, a reply frame asks
about it again and gets the next answer (busy again, or accepted and stored).
Otherwise a reply frame is left unanswered, so the tool sends its frame again.

Failure modes:
  --busy N             answer 0xF1 (busy) the first N times for each new frame
                       before storing it; a frame sent again unchanged is not new,
                       so its count goes on. Answers to reply frames count too.
  --accept-fc          accept with 0xFC instead of 0xEA
  --drop-every K       lose every K-th answer (1st, 2nd, ... counted over all
                       answers); the frame it answered has still been stored
  --silent-after N     handle the first N frames (frames sent again and bad frames
                       count; reply frames do not), then store and answer nothing
  --bad-checksum-code X  answer a bad checksum with code X (default 0x55; 0xEA and
                       0xFC are refused)
  --delay MS           answer each frame MS milliseconds (0 to 60000) after it
                       arrived, as a slow link does: frames keep being read while
                       answers wait, and each answer leaves when its own time comes
  --lose-frames K      lose every K-th frame on the way in (1st, 2nd, ... counted
                       over all frames arriving, reply frames too): the panel never
                       sees it, so it is not stored, not answered and leaves busy
                       counts and --silent-after alone. 0 loses none
  --ignore-replies     never answer reply frames
  --answer-from-other-port  with --udp only: send every answer from a second socket
                       on another port of the same address, not from the port the
                       frames came to
  --duplicate-every K  send every K-th answer given a second time, the copy
                       --duplicate-after MS (default 0: right behind it) after it,
                       as a network or a relay that duplicates datagrams does
  --stranger-every MS  with --udp only: another program on the panel's address,
                       on a port of its own, sends an accepting answer every MS
                       milliseconds to whoever last sent the panel a datagram,
                       whether the panel answers or not
  --baud RATE          with --pty only: hold each answer back as long as the frame
                       and the answer take on a real line at RATE bits per second
                       (50 to 4000000), 10 bits a byte, from the frame's last byte
                       (after any --delay). An answer never starts before the one
                       before it has ended, so answers to frames sent close together
                       queue behind each other. Reply frames count like any frame.

Output:
  --dump FILE          write the 256 KiB memory to FILE on exit (SIGINT/SIGTERM too)
  --log FILE           one line per frame received or lost on the way, verdict,
                       answer sent or lost, and bytes skipped, bytes in hex

The failure modes combine: --lose-frames, --drop-every, --duplicate-every,
--stranger-every and --delay (and --baud) may all be given together.

Numbers may be decimal or hexadecimal with 0x. Options also take --name=value.
Exit status: 0 after a signal, 1 when the transport, log or dump fails, 2 on bad
arguments.
)";
}

// Replaces a file already at path. When a write fails, what was written so far stays on disk.
// error may be null when the caller does not want the reason.
bool WriteMemoryDump(const std::string& path, std::span<const uint8_t> memory, std::string* error) {
    std::FILE* file = std::fopen(path.c_str(), "wb");
    if (!file) {
        if (error) *error = "cannot create " + path;
        return false;
    }
    // Binary mode and the byte count matter here: a short write shows up as a count below
    // memory.size().
    const bool written = std::fwrite(memory.data(), 1, memory.size(), file) == memory.size();
    // Buffered bytes may reach the disk only at the close, so a full disk can show up here after
    // fwrite reported success. The close is a statement of its own so that it also runs after a
    // short write.
    const bool closed = std::fclose(file) == 0;
    if (!written || !closed) {
        if (error) *error = "cannot write " + path;
        return false;
    }
    return true;
}

}  // namespace panelsim
