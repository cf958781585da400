// The Debian package as an installer's machine gets it: made by CPack from this build,
// unpacked into a scratch root (no root rights, no container), its files where a desktop
// looks for them, and its programs running from there.
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <fnmatch.h>
#include <fstream>
#include <gtest/gtest.h>
#include <iostream>
#include <iterator>
#include <map>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include <sys/stat.h>

#include "documents/zone_table.h"
#include "download/panel_record.h"
#include "model/config_image.h"
#include "support/program_run.h"
#include "support/temp_dir.h"

namespace {

namespace fs = std::filesystem;
using testsupport::Finished;
using testsupport::ProgramOptions;
using testsupport::RunToEnd;

std::string ReadFile(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// Width and height from a PNG's header; {0, 0} when it is not a PNG.
std::pair<uint32_t, uint32_t> PngSize(const fs::path& path) {
    const std::string bytes = ReadFile(path);
    if (bytes.size() < 24 || bytes.compare(0, 8, "\x89PNG\r\n\x1a\n") != 0) return {0, 0};
    auto be32 = [&](size_t at) {
        uint32_t v = 0;
        for (size_t i = 0; i < 4; ++i) v = (v << 8) | static_cast<unsigned char>(bytes[at + i]);
        return v;
    };
    return {be32(16), be32(20)};
}

// The [Desktop Entry] group's keys.
std::map<std::string, std::string> DesktopEntry(const fs::path& path) {
    std::map<std::string, std::string> keys;
    std::istringstream in(ReadFile(path));
    std::string line;
    bool inEntry = false;
    while (std::getline(in, line)) {
        if (!line.empty() && line[0] == '[') {
            inEntry = line == "[Desktop Entry]";
            continue;
        }
        const size_t eq = line.find('=');
        if (inEntry && eq != std::string::npos) keys[line.substr(0, eq)] = line.substr(eq + 1);
    }
    return keys;
}

// The ';'-separated list of a desktop entry's key.
std::set<std::string> DesktopList(const std::string& value) {
    std::set<std::string> items;
    std::istringstream in(value);
    std::string item;
    while (std::getline(in, item, ';')) {
        if (!item.empty()) items.insert(item);
    }
    return items;
}

// The first group of every match of pattern in text.
std::vector<std::string> Captures(const std::string& text, const std::string& pattern) {
    std::vector<std::string> found;
    const std::regex re(pattern);
    for (auto it = std::sregex_iterator(text.begin(), text.end(), re); it != std::sregex_iterator();
         ++it) {
        found.push_back((*it)[1].str());
    }
    return found;
}

bool Executable(const fs::path& path) {
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode) && (st.st_mode & S_IXOTH);
}

class DebianPackageTest : public ::testing::Test {
  protected:
    void SetUp() override {
        for (const char* tool : {"dpkg-deb", "dpkg-shlibdeps"}) {
            if (testsupport::FindProgram(tool).empty()) {
                GTEST_SKIP() << tool << " is missing: the Debian package cannot be made or "
                             << "unpacked here (Debian: dpkg, dpkg-dev)";
            }
        }
        fs::create_directories(tmp.Path() / "log");
        fs::create_directories(tmp.Path() / "work");
    }

    Finished Run(const std::vector<std::string>& argv, std::vector<std::string> env = {},
                 const fs::path& dir = {}) {
        ProgramOptions o;
        o.dir = dir;
        o.env = std::move(env);
        o.outputs = tmp.Path() / "log";
        return RunToEnd(argv, o);
    }

    // Makes the package of this build into out/ and returns its path.
    fs::path MakePackage() {
        const Finished made =
            Run({PANELCFG_CPACK, "-G", "DEB", "-B", tmp / "out"}, {}, PANELCFG_BUILD_DIR);
        EXPECT_EQ(made.exitCode, 0) << made.out << made.err;
        std::vector<fs::path> debs;
        for (const auto& e : fs::directory_iterator(tmp.Path() / "out")) {
            if (e.path().extension() == ".deb") debs.push_back(e.path());
        }
        EXPECT_EQ(debs.size(), 1u) << "cpack made no single .deb:\n" << made.out;
        return debs.empty() ? fs::path() : debs.front();
    }

    // Unpacks the package into root/ and returns root/usr.
    fs::path Unpack(const fs::path& deb) {
        const fs::path root = tmp.Path() / "root";
        const Finished unpacked = Run({"dpkg-deb", "-x", deb.string(), root.string()});
        EXPECT_EQ(unpacked.exitCode, 0) << unpacked.err;
        return root / "usr";
    }

    std::string Field(const fs::path& deb, const std::string& name) {
        const Finished f = Run({"dpkg-deb", "-f", deb.string(), name});
        EXPECT_EQ(f.exitCode, 0) << f.err;
        std::string value = f.out;
        while (!value.empty() && (value.back() == '\n' || value.back() == ' ')) value.pop_back();
        return value;
    }

    testsupport::TempDir tmp{"package"};
};

TEST_F(DebianPackageTest, InstallsAWorkingToolWhereTheDesktopLooks) {
    const fs::path deb = MakePackage();
    ASSERT_FALSE(deb.empty());
    EXPECT_EQ(
        deb.filename().string().rfind(std::string("panelcfg_") + PANELCFG_PROJECT_VERSION + "_", 0),
        0u)
        << deb;

    // The control fields: name, the one version, who answers, and what it needs to run.
    EXPECT_EQ(Field(deb, "Package"), "panelcfg");
    EXPECT_EQ(Field(deb, "Version"), PANELCFG_PROJECT_VERSION);
    EXPECT_NE(Field(deb, "Maintainer").find(PANELCFG_SUPPORT_CONTACT), std::string::npos);
    EXPECT_NE(Field(deb, "Description").find("alarm control panel"), std::string::npos);
    const std::string depends = Field(deb, "Depends");
    for (const char* runtime : {"libqt6widgets6", "libqt6gui6", "libqt6core6", "libstdc++6",
                                "qt6-qpa-plugins", "qt6-translations-l10n"}) {
        EXPECT_NE(depends.find(runtime), std::string::npos) << runtime << " not in " << depends;
    }

    const fs::path root = tmp.Path() / "root";
    const Finished unpacked = Run({"dpkg-deb", "-x", deb.string(), root.string()});
    ASSERT_EQ(unpacked.exitCode, 0) << unpacked.err;
    const fs::path usr = root / "usr";

    for (const char* program : {"bin/panelcfg", "bin/panelcfg-cli"}) {
        EXPECT_TRUE(Executable(usr / program)) << program;
    }
    EXPECT_EQ(ReadFile(usr / "share/doc/panelcfg/LICENSE"),
              ReadFile(fs::path(PANELCFG_SOURCE_DIR) / "LICENSE"));
    EXPECT_EQ(ReadFile(usr / "share/doc/panelcfg/README.md"),
              ReadFile(fs::path(PANELCFG_SOURCE_DIR) / "README.md"));
    const fs::path icons = usr / "share/icons/hicolor";
    for (uint32_t size : {16u, 24u, 32u, 48u, 64u, 128u, 256u}) {
        const std::string square = std::to_string(size) + "x" + std::to_string(size);
        EXPECT_EQ(PngSize(icons / square / "apps/panelcfg.png"), std::make_pair(size, size))
            << square;
    }
    EXPECT_NE(ReadFile(icons / "scalable/apps/panelcfg.svg").find("<svg"), std::string::npos);

    // The desktop entry: both languages, the icon above, the program above, the window's
    // class and the version.
    auto entry = DesktopEntry(usr / "share/applications/panelcfg.desktop");
    const std::pair<const char*, const char*> exact[] = {
        {"Type", "Application"},        {"Name[zh_CN]", "配置工具"},
        {"Icon", "panelcfg"},           {"Exec", "panelcfg %f"},
        {"StartupWMClass", "panelcfg"}, {"X-AppVersion", PANELCFG_PROJECT_VERSION},
        {"Terminal", "false"},
    };
    for (const auto& [key, value] : exact) EXPECT_EQ(entry[key], value) << key;
    for (const char* key : {"Name", "Comment", "Comment[zh_CN]", "GenericName[zh_CN]"}) {
        EXPECT_FALSE(entry[key].empty()) << key;
    }
    EXPECT_NE(entry["Categories"].find("Settings;"), std::string::npos) << entry["Categories"];

    // The programs run from where the package put them.
    const Finished cliVersion = Run({(usr / "bin/panelcfg-cli").string(), "--version"});
    EXPECT_EQ(cliVersion.exitCode, 0) << cliVersion.err;
    EXPECT_EQ(cliVersion.out, std::string("panelcfg-cli ") + PANELCFG_PROJECT_VERSION + "\n");
    const Finished guiVersion = Run({(usr / "bin/panelcfg").string(), "--version"});
    EXPECT_EQ(guiVersion.exitCode, 0) << guiVersion.err;
    EXPECT_EQ(guiVersion.out, std::string("panelcfg ") + PANELCFG_PROJECT_VERSION + "\n");

    // The window starts (offscreen) with nothing remembered, makes the first site in the
    // documents folder, never in the folder it was started in, and keeps running until it
    // is closed.
    const fs::path work = tmp.Path() / "documents" / "panelcfg";
    const fs::path startedIn = tmp.Path() / "started";
    fs::create_directories(startedIn);
    ProgramOptions o;
    o.dir = startedIn;
    // Settings and documents of its own, so that no site remembered by another run opens
    // instead and nothing is made in the user's own folders.
    o.env = {"QT_QPA_PLATFORM=offscreen", "XDG_CONFIG_HOME=" + (tmp.Path() / "config").string(),
             "XDG_DOCUMENTS_DIR=" + (tmp.Path() / "documents").string()};
    o.outputs = tmp.Path() / "log";
    testsupport::RunningProgram window({(usr / "bin/panelcfg").string()}, o);
    ASSERT_TRUE(window.Started());
    const fs::path image = work / "PanelCfgV20.pel";
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (!fs::exists(image) && window.Running() && std::chrono::steady_clock::now() < deadline) {
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    EXPECT_TRUE(window.Running()) << "the window ended (" << window.Ending() << "):\n"
                                  << window.Err();
    window.Stop();
    ASSERT_TRUE(fs::exists(image)) << window.Err();
    EXPECT_FALSE(fs::exists(startedIn / "PanelCfgV20.pel"));

    // The installed command line reads the image the installed window made.
    const Finished exported = Run(
        {(usr / "bin/panelcfg-cli").string(), "--dir", work.string(), "export", "--format", "csv"});
    EXPECT_EQ(exported.exitCode, 0) << exported.err;
    EXPECT_EQ(exported.out.rfind("\xEF\xBB\xBF" + documents::ZoneTableHeader() + "\n", 0), 0u)
        << exported.out.substr(0, 400);
    EXPECT_NE(exported.out.find("\n000,00号设备,1,"), std::string::npos)
        << exported.out.substr(0, 400);
}

}  // namespace

// The package as Debian's own checker sees it, and the desktop entry as the desktop's
// validator does: no error and no warning from either (a missing copyright file,
// changelog or manual page, a description line too wide, a desktop entry version the
// validator does not know).
TEST_F(DebianPackageTest, DebianCheckersAcceptThePackageAndItsDesktopEntry) {
    for (const char* tool : {"lintian", "desktop-file-validate"}) {
        if (testsupport::FindProgram(tool).empty()) {
            GTEST_SKIP() << tool << " is missing: the package cannot be checked here "
                         << "(Debian: lintian, desktop-file-utils; scripts/setup.sh)";
        }
    }
    const fs::path deb = MakePackage();
    ASSERT_FALSE(deb.empty());

    // lintian prints one line per finding, "E: package: tag ..." or "W: ..."; info and
    // pedantic findings are not shown without asking.
    ProgramOptions o;
    o.outputs = tmp.Path() / "log";
    const Finished lint =
        RunToEnd({"lintian", "--no-tag-display-limit", deb.string()}, o, std::chrono::minutes(5));
    std::istringstream findings(lint.out);
    std::string line;
    std::vector<std::string> refused;
    while (std::getline(findings, line)) {
        if (line.rfind("E: ", 0) == 0 || line.rfind("W: ", 0) == 0) refused.push_back(line);
    }
    EXPECT_TRUE(refused.empty()) << "lintian:\n" << lint.out;
    EXPECT_NE(lint.exitCode, 2) << "lintian could not check the package: " << lint.err;

    // Every program the package installs has its manual page beside it, made from its
    // own --help: the page names the program and its options.
    const fs::path root = tmp.Path() / "root";
    const Finished unpacked = Run({"dpkg-deb", "-x", deb.string(), root.string()});
    ASSERT_EQ(unpacked.exitCode, 0) << unpacked.err;
    for (const auto& program : fs::directory_iterator(root / "usr/bin")) {
        const std::string name = program.path().filename().string();
        const fs::path page = root / "usr/share/man/man1" / (name + ".1.gz");
        const Finished text = Run({"gzip", "-dc", page.string()});
        EXPECT_EQ(text.exitCode, 0) << "no manual page for " << name << ": " << text.err;
        EXPECT_NE(text.out.find(".SH NAME\n" + name + " \\- "), std::string::npos) << text.out;
        EXPECT_NE(text.out.find("\\-\\-version"), std::string::npos) << text.out;
    }

    const fs::path entry = root / "usr/share/applications/panelcfg.desktop";
    const Finished validated = Run({"desktop-file-validate", entry.string()});
    EXPECT_EQ(validated.exitCode, 0) << validated.out << validated.err;
    EXPECT_EQ(validated.out + validated.err, "") << "desktop-file-validate has remarks";
}

// A site's image and its panel record are types of their own that the desktop opens with
// the tool: the MIME database the desktop builds from the package's types names them for
// their file names, the desktop entry takes exactly those types and hands the file over,
// and the software centre's metainfo, valid to AppStream's validator, offers the same types,
// the pictures of docs/, the changelog's releases and the tool's Chinese name.
TEST_F(DebianPackageTest, TheDesktopOpensASitesFilesWithTheTool) {
    const fs::path deb = MakePackage();
    ASSERT_FALSE(deb.empty());
    const fs::path usr = Unpack(deb);
    const fs::path mimeXml = usr / "share/mime/packages/panelcfg.xml";
    ASSERT_TRUE(fs::is_regular_file(mimeXml));

    if (testsupport::FindProgram("xmllint").empty()) {
        std::cout << "xmllint is missing (Debian: libxml2-utils): the MIME types' XML is "
                  << "checked by update-mime-database only\n";
    } else {
        const Finished lint = Run({"xmllint", "--noout", mimeXml.string()});
        EXPECT_EQ(lint.exitCode, 0) << lint.out << lint.err;
    }

    // The types as the desktop's database holds them: type and glob per line of globs2.
    std::map<std::string, std::vector<std::string>> globs;
    if (testsupport::FindProgram("update-mime-database").empty()) {
        std::cout << "update-mime-database is missing (Debian: shared-mime-info): the types "
                  << "are read from the XML as it stands\n";
        const std::string xml = ReadFile(mimeXml);
        const std::regex typeRe("<mime-type type=\"([^\"]+)\">([\\s\\S]*?)</mime-type>");
        for (auto it = std::sregex_iterator(xml.begin(), xml.end(), typeRe);
             it != std::sregex_iterator(); ++it) {
            globs[(*it)[1].str()] = Captures((*it)[2].str(), "<glob pattern=\"([^\"]+)\"");
        }
    } else {
        const fs::path database = tmp.Path() / "mime";
        fs::create_directories(database / "packages");
        fs::copy_file(mimeXml, database / "packages/panelcfg.xml");
        // In the search path the desktop reads, or the tool says it is not.
        const Finished built = Run({"update-mime-database", database.string()},
                                   {"XDG_DATA_DIRS=" + tmp.Path().string()});
        EXPECT_EQ(built.exitCode, 0) << built.err;
        EXPECT_EQ(built.err, "") << "update-mime-database has remarks on the types";
        std::istringstream lines(ReadFile(database / "globs2"));
        std::string line;
        while (std::getline(lines, line)) {
            const std::regex globRe("^[0-9]+:([^:]+):([^:]+)");
            std::smatch m;
            if (std::regex_search(line, m, globRe)) globs[m[1].str()].push_back(m[2].str());
        }
    }
    auto typeOf = [&](const std::string& fileName) {
        std::set<std::string> types;
        for (const auto& [type, patterns] : globs) {
            for (const auto& pattern : patterns) {
                if (::fnmatch(pattern.c_str(), fileName.c_str(), 0) == 0) types.insert(type);
            }
        }
        return types;
    };
    const std::string image = model::kImageFileName;
    const std::string record =
        fs::path(image).replace_extension(download::kRecordExtension).string();
    const std::set<std::string> imageType = typeOf(image);
    const std::set<std::string> recordType = typeOf(record);
    ASSERT_EQ(imageType.size(), 1u)
        << image << " is of no type (or of several) the package declares";
    ASSERT_EQ(recordType.size(), 1u) << record << " is of no type (or of several)";
    EXPECT_NE(*imageType.begin(), *recordType.begin());
    std::set<std::string> declared;
    for (const auto& entry : globs) declared.insert(entry.first);
    EXPECT_TRUE(typeOf("site.txt").empty());

    // The desktop entry opens exactly those types, with the file's path (%f) on the command.
    auto entry = DesktopEntry(usr / "share/applications/panelcfg.desktop");
    EXPECT_EQ(DesktopList(entry["MimeType"]), declared) << entry["MimeType"];
    EXPECT_NE(entry["Exec"].find(" %f"), std::string::npos) << entry["Exec"];

    // The metainfo.
    std::vector<fs::path> metainfos;
    for (const auto& e : fs::directory_iterator(usr / "share/metainfo"))
        metainfos.push_back(e.path());
    ASSERT_EQ(metainfos.size(), 1u);
    const fs::path metainfo = metainfos.front();
    const std::string xml = ReadFile(metainfo);
    const std::vector<std::string> ids = Captures(xml, "<id>([^<]+)</id>");
    ASSERT_EQ(ids.size(), 1u);
    EXPECT_EQ(metainfo.filename().string(), ids.front() + ".metainfo.xml");
    for (const auto& desktopId : Captures(xml, "<launchable type=\"desktop-id\">([^<]+)<")) {
        EXPECT_TRUE(fs::exists(usr / "share/applications" / desktopId)) << desktopId;
    }
    const std::vector<std::string> offered = Captures(xml, "<mediatype>([^<]+)</mediatype>");
    EXPECT_EQ(std::set<std::string>(offered.begin(), offered.end()), declared);
    EXPECT_EQ(Captures(xml, "<name xml:lang=\"zh-CN\">([^<]+)</name>"),
              std::vector<std::string>{entry["Name[zh_CN]"]});
    for (const char* element : {"name", "summary"}) {
        const std::string open = std::string("<") + element;
        EXPECT_EQ(Captures(xml, open + ">([^<]+)<").size(), 1u) << element << " in English";
        EXPECT_EQ(Captures(xml, open + " xml:lang=\"zh-CN\">([^<]+)<").size(), 1u)
            << element << " in Chinese";
    }
    EXPECT_FALSE(Captures(xml, "<p xml:lang=\"zh-CN\">([^<]+)</p>").empty());
    EXPECT_EQ(Captures(xml, "<project_license>([^<]+)<"), std::vector<std::string>{"MIT"});
    EXPECT_EQ(ReadFile(fs::path(PANELCFG_SOURCE_DIR) / "LICENSE").rfind("MIT License\n", 0), 0u)
        << "LICENSE is no longer the MIT licence the metainfo names";
    const std::vector<std::string> pictures = Captures(xml, "<image>[^<]*/(docs/[^</]+)</image>");
    EXPECT_FALSE(pictures.empty());
    for (const auto& picture : pictures) {
        EXPECT_TRUE(fs::is_regular_file(fs::path(PANELCFG_SOURCE_DIR) / picture)) << picture;
    }
    // The releases are the changelog's entries, newest (this version) first.
    const std::vector<std::string> entries =
        Captures(ReadFile(fs::path(PANELCFG_SOURCE_DIR) / "packaging/changelog"),
                 "(?:^|\n)panelcfg \\(([^)]+)\\)");
    EXPECT_EQ(Captures(xml, "<release version=\"([^\"]+)\""), entries);
    ASSERT_FALSE(entries.empty());
    EXPECT_EQ(entries.front(), PANELCFG_PROJECT_VERSION);

    if (testsupport::FindProgram("appstreamcli").empty()) {
        GTEST_SKIP() << "appstreamcli is missing: the metainfo cannot be validated here "
                     << "(Debian: appstream; scripts/setup.sh)";
    }
    const Finished validated = Run({"appstreamcli", "validate", "--no-net", metainfo.string()});
    EXPECT_EQ(validated.exitCode, 0) << validated.out << validated.err;
    std::istringstream findings(validated.out);
    std::string line;
    while (std::getline(findings, line)) {
        EXPECT_FALSE(line.rfind("E: ", 0) == 0 || line.rfind("W: ", 0) == 0) << line;
    }
}
