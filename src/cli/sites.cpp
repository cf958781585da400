/*
 * Lists the sites below a folder as a text, CSV or JSON table, and writes several sites at once by
 * running this program once for each. RunSites reads what FindSites returns, marks shared panels,
 * filters by the search and passes the rest to SitesTable, which has one set of cells per site and
 * escapes them as the format needs. RunBatchWrite resolves the given folders to sites, plans them,
 * and gives up before any run if one is refused. Otherwise it polls a BatchWrite until it has
 * finished, and takes the exit status from the runs' states.
 */
#include "cli/sites.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <thread>

#include "app/record_actions.h"
#include "documents/utf8.h"
#include "model/config_image.h"
#include "office/batch_write.h"
#include "office/panel_index.h"
#include "platform/system/child_process.h"
#include "platform/system/console.h"
#include "platform/system/folders.h"
#include "platform/system/process.h"
#include "platform/system/wall_clock.h"

using namespace office;
namespace folders = platform::folders;
namespace process = platform::process;
namespace console = platform::console;

namespace cli {

namespace {

// The wait between two polls of a batch: an ended run or a Ctrl-C is noticed up to about this much
// late, and the loop does not spin meanwhile.
constexpr auto kPollPeriod = std::chrono::milliseconds(50);

// Columns on a terminal: a CJK character takes two.
size_t DisplayWidth(const std::string& utf8) {
    // Needs valid UTF-8, since a sequence's length is taken from its lead byte alone and the rest
    // is skipped unread. Sequences of three or four bytes count two columns, shorter ones one:
    // "A站" is 1 + 2 = 3.
    size_t width = 0;
    for (size_t i = 0; i < utf8.size();) {
        const auto lead = static_cast<unsigned char>(utf8[i]);
        const size_t length = lead < 0x80 ? 1 : lead < 0xE0 ? 2 : lead < 0xF0 ? 3 : 4;
        width += length >= 3 ? 2 : 1;
        i += length;
    }
    return width;
}

// A cell of the text table on one line: a line break or another control byte in a
// folder's name is written as an escape, so each site keeps one row.
std::string OneLine(const std::string& cell) {
    std::string out;
    for (char ch : cell) {
        // Where char is signed, the bytes of a CJK character are negative and would pass as below
        // 0x20; the cast keeps them out of the escapes.
        const auto byte = static_cast<unsigned char>(ch);
        if (ch == '\n') {
            out += "\\n";
        } else if (ch == '\r') {
            out += "\\r";
        } else if (ch == '\t') {
            out += "\\t";
        } else if (byte < 0x20 || byte == 0x7F) {
            char escaped[8];
            std::snprintf(escaped, sizeof escaped, "\\x%02X", byte);
            out += escaped;
        } else {
            out += ch;
        }
    }
    return out;
}

// The name as bytes an installer can tell apart: what is not UTF-8 as \xNN escapes.
std::string Escaped(const std::string& name) {
    std::string out;
    for (size_t i = 0; i < name.size();) {
        // Zero means that no valid sequence starts here: that one byte is escaped and the scan
        // goes on at the next, so the bytes C4 E3 alone come out as \xC4\xE3.
        const size_t n = documents::Utf8SequenceAt(name, i);
        if (n == 0) {
            char escaped[8];
            std::snprintf(escaped, sizeof escaped, "\\x%02X", static_cast<unsigned char>(name[i]));
            out += escaped;
            ++i;
        } else {
            out += OneLine(name.substr(i, n));
            i += n;
        }
    }
    return out;
}

// False when either path has invalid bytes, the site's own or that of the site sharing its panel.
bool FolderIsUtf8(const SiteStatus& site) {
    return documents::IsValidUtf8(site.folder) && documents::IsValidUtf8(site.samePanelAs);
}

// Needs at least one row, and no row longer than the first, which sets the number of columns. The
// rows are taken by value because the cells are rewritten in place.
std::string TextTable(std::vector<std::vector<std::string>> rows) {
    for (auto& row : rows) {
        // Cleaned before measuring: DisplayWidth needs valid UTF-8, and an escape is wider than
        // the byte it replaces.
        for (std::string& cell : row) cell = OneLine(documents::ReplaceInvalidUtf8(cell));
    }
    std::vector<size_t> widths(rows.front().size(), 0);
    for (const auto& row : rows) {
        for (size_t c = 0; c < row.size(); ++c)
            widths[c] = std::max(widths[c], DisplayWidth(row[c]));
    }
    std::string text;
    for (const auto& row : rows) {
        std::string line;
        for (size_t c = 0; c < row.size(); ++c) {
            line += row[c];
            // Pads by display columns, not bytes, or CJK cells would push the next column out of
            // line. In a column 6 wide, a cell of 3 gets 6 - 3 + 2 = 5 spaces. The last cell gets
            // none, and the padding left by empty cells at the end of a row is trimmed below.
            if (c + 1 < row.size()) line += std::string(widths[c] - DisplayWidth(row[c]) + 2, ' ');
        }
        while (!line.empty() && line.back() == ' ') line.pop_back();
        text += line + "\n";
    }
    return text;
}

// Quotes a cell only when it holds a comma, a quote or a line break, and doubles the quotes
// inside: a"b becomes "a""b". Line breaks stay as they are within the quotes, unlike in the text
// table.
std::string CsvCell(const std::string& raw) {
    const std::string cell = documents::ReplaceInvalidUtf8(raw);
    if (cell.find_first_of(",\"\r\n") == std::string::npos) return cell;
    std::string quoted = "\"";
    for (char ch : cell) quoted += ch == '"' ? std::string("\"\"") : std::string(1, ch);
    return quoted + "\"";
}

std::string JsonText(const std::string& raw) {
    const std::string text = documents::ReplaceInvalidUtf8(raw);
    std::string out = "\"";
    for (char ch : text) {
        const auto byte = static_cast<unsigned char>(ch);
        if (ch == '"' || ch == '\\') {
            out += '\\';
            out += ch;
        } else if (byte < 0x20) {
            char escaped[8];
            std::snprintf(escaped, sizeof escaped, "\\u%04x", byte);
            out += escaped;
        } else {
            out += ch;
        }
    }
    return out + "\"";
}

// A site's object: every column as text, the frame count as a number (null when unknown)
// and the holder as a flag, so that a script need not parse the words.
std::string JsonSite(const SiteStatus& site, const std::vector<std::string>& cells) {
    std::string out = "  {";
    // The cells are matched to kColumns by index, so they must be in that order and at least
    // kColumnCount long.
    for (size_t c = 0; c < kColumnCount; ++c) {
        out += (c ? ", " : "") + JsonText(ColumnKey(kColumns[c])) + ": ";
        if (kColumns[c] == Column::Pending) {
            out += site.pendingFrames ? std::to_string(*site.pendingFrames) : "null";
        } else if (kColumns[c] == Column::InUse) {
            out += site.imageInUse ? "true" : "false";
        } else if (kColumns[c] == Column::Template && !site.templateMatch) {
            out += "null";
        } else if (kColumns[c] == Column::TemplateMatch) {
            const auto& m = site.templateMatch;
            // Null covers both no template match and a match without a count, so a script can tell
            // "not known" from a count of 0.
            out += m && m->differences ? std::to_string(*m->differences) : "null";
        } else {
            out += JsonText(cells[c]);
        }
    }
    std::string items;
    // Without a match the list is still written, as an empty array, so the key is there for each
    // site.
    if (site.templateMatch) {
        for (const std::string& item : site.templateMatch->items)
            items += (items.empty() ? "" : ", ") + JsonText(item);
    }
    out += ", \"template_items\": [" + items + "]";
    out += std::string(", \"never_written\": ") + (site.neverWritten ? "true" : "false");
    // The folder's own bytes are not UTF-8 (a name made on a system writing GBK): the text
    // above replaced them, so a script is told that the name is not the folder's.
    if (!FolderIsUtf8(site)) out += ", \"folder_not_utf8\": true";
    return out + std::string(", \"needs_attention\": ") +
           (NeedsAttention(site) ? "true" : "false") + "}";
}

std::vector<std::string> Headings() {
    std::vector<std::string> headings;
    for (Column c : kColumns) headings.push_back(ColumnTitle(c));
    return headings;
}

// A start of 0 marks a run that never started and gives a blank cell. From 1000 to 13340 ms is
// 12.34 s, shown as "12.3 s".
std::string Seconds(const SiteRun& run) {
    if (run.startMs == 0) return "";
    char text[32];
    std::snprintf(text, sizeof text, "%.1f s", static_cast<double>(run.endMs - run.startMs) / 1000);
    return text;
}

void PrintEnded(const SiteRun& run) {
    console::Print(console::Stream::Out, "%s  %s  %s  %s\n", StateText(run.state),
                   OneLine(documents::ReplaceInvalidUtf8(run.folder)).c_str(), run.panel.c_str(),
                   run.status.c_str());
}

void PrintSummary(const BatchWrite& batch) {
    // The heading row also keeps the table from being empty, which TextTable requires.
    std::vector<std::vector<std::string>> rows = {{"站点", "主机", "结果", "用时", "最后输出"}};
    for (const SiteRun& run : batch.Runs()) {
        rows.push_back({run.folder, run.panel, StateText(run.state), Seconds(run), run.status});
    }
    console::Print(console::Stream::Out, "\n%s", TextTable(rows).c_str());
}

// One refused site stops the whole batch, including the sites that could have been written.
int RefuseSites(const std::vector<std::string>& refused) {
    console::Print(console::Stream::Err,
                   "%s: nothing written: these sites name no panel they were written to (write "
                   "each once with a transport first):\n",
                   kProgram);
    for (const std::string& folder : refused)
        console::Print(console::Stream::Err, "  %s\n", folder.c_str());
    return kExitFailed;
}

}  // namespace

std::string SitesTable(const std::vector<SiteStatus>& sites, const std::string& root,
                       Format format) {
    if (format == Format::Json) {
        std::string out = "[\n";
        for (size_t i = 0; i < sites.size(); ++i) {
            out += JsonSite(sites[i], SiteCells(sites[i], root));
            // A comma follows each object but the last, which JSON requires; with no sites the
            // result is still a valid empty array.
            out += i + 1 < sites.size() ? ",\n" : "\n";
        }
        return out + "]\n";
    }
    std::vector<std::vector<std::string>> rows = {Headings()};
    if (format == Format::Csv) {
        // CSV uses the column keys that name the JSON fields, not the titles shown to people.
        rows.front().clear();
        for (Column c : kColumns) rows.front().push_back(ColumnKey(c));
    }
    for (const SiteStatus& site : sites) rows.push_back(SiteCells(site, root));
    if (format == Format::Text) return TextTable(rows);
    std::string out;
    for (const auto& row : rows) {
        for (size_t c = 0; c < row.size(); ++c) out += (c ? "," : "") + CsvCell(row[c]);
        out += "\n";
    }
    return out;
}

int RunSites(const std::string& root, Format format, const std::string& search) {
    if (!folders::IsDirectory(root)) return Fail("sites: no folder '" + root + "'");
    std::vector<SiteStatus> sites;
    for (const std::string& folder : FindSites(root)) sites.push_back(ReadSite(folder));
    // Marked before the filter, so a site that shares its panel with one the search hides still
    // says so.
    MarkSharedPanels(sites);
    std::erase_if(sites, [&](const SiteStatus& site) { return !SiteMatches(site, root, search); });
    for (const SiteStatus& site : sites) {
        if (FolderIsUtf8(site)) continue;
        // Sent to stderr, so that CSV or JSON on stdout stays parseable.
        console::Print(console::Stream::Err,
                       "%s: sites: this folder's name is not UTF-8, shown with U+FFFD: %s\n",
                       kProgram, Escaped(site.folder).c_str());
    }
    console::Write(console::Stream::Out, SitesTable(sites, root, format));
    if (format == Format::Text) {
        console::Write(console::Stream::Out, std::to_string(sites.size()) + " sites below " +
                                                 folders::Normalized(root) + "\n");
    }
    // Judged on the sites left after the search: trouble in a site that was filtered out does not
    // change the status.
    return std::any_of(sites.begin(), sites.end(), NeedsAttention) ? kExitFailed : kExitOk;
}

std::vector<std::string> SitesOf(const std::vector<std::string>& given) {
    std::vector<std::string> sites;
    for (const std::string& folder : given) {
        const std::string normal = folders::Normalized(folder);
        // A folder with an image of its own counts as one site, and nothing below it is searched.
        const bool isSite = folders::Exists(folders::Join(normal, model::kImageFileName));
        const std::vector<std::string> found =
            isSite ? std::vector<std::string>{normal} : FindSites(normal);
        for (const std::string& site : found) {
            // Naming both a folder and a site below it lists that site once, at its first place;
            // otherwise two processes would write the same site.
            if (std::find(sites.begin(), sites.end(), site) == sites.end()) sites.push_back(site);
        }
    }
    return sites;
}

int RunBatchWrite(const std::vector<std::string>& given, size_t parallel) {
    const std::vector<std::string> found = SitesOf(given);
    if (found.empty())
        return Fail("write --sites: no site (a folder holding PanelCfgV20.pel) there");
    std::vector<SiteStatus> sites;
    for (const std::string& folder : found) sites.push_back(ReadSite(folder));
    BatchPlan plan = PlanBatch(sites);
    if (!plan.refused.empty()) return RefuseSites(plan.refused);
    // The line is given by each record, so the sites are written all the same, as a
    // write into another panel is: the sentence says which two sites name one panel.
    MarkSharedPanels(sites);
    for (const SiteStatus& site : sites) {
        if (site.samePanelAs.empty()) continue;
        console::Print(
            console::Stream::Out, "%s: %s\n", OneLine(site.folder).c_str(),
            OtherSiteSentence(OtherSiteCase::SamePanel, panel_link::PanelId::Parse(site.panel),
                              site.samePanelAs).c_str());
    }
    // Each site is written by this program run in the site's folder, as a process of its own.
    const std::string program = process::OwnProgramPath();
    if (program.empty()) return Fail("write --sites: cannot tell where this program lies");
    // Printed before the batch is built, because the runs are moved out of the plan there.
    console::Write(console::Stream::Out, "Writing " + std::to_string(plan.runs.size()) +
                                             " sites, only what each panel lacks, at most " +
                                             std::to_string(parallel) + " at once\n");
    BatchWrite batch(program, std::move(plan.runs), parallel, app::kTraceFileName);
    batch.onEnded = [&batch](size_t i) { PrintEnded(batch.Runs()[i]); };
    // Remembers the interrupt so that Stop is called once. The loop then keeps polling until the
    // batch has finished, which lets the stopped runs end and appear in the summary.
    bool interrupted = false;
    while (!batch.Finished()) {
        // Ctrl-C is 停止 of the overview: every site's run stops cleanly.
        if (!interrupted && process::InterruptRequested()) {
            interrupted = true;
            batch.Stop(platform::WallClockMs());
        }
        batch.Poll(platform::WallClockMs());
        if (!batch.Finished()) std::this_thread::sleep_for(kPollPeriod);
    }
    PrintSummary(batch);
    // An interrupt decides the status even if each site had completed by then.
    if (interrupted) return kExitInterrupted;
    const auto& runs = batch.Runs();
    return std::all_of(runs.begin(), runs.end(),
                       [](const SiteRun& r) { return r.state == SiteRunState::Done; })
               ? kExitOk
               : kExitFailed;
}

}  // namespace cli
