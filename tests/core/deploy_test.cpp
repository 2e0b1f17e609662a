/*
 * Checks the folder routines on real files: deploying a shipped folder over the user's copy,
 * listing, creating and copying, and finding the application data, settings and sample folders.
 * The fixture gives a test a fresh source and target, and Deploy brings the target up to date when
 * its BLINFO does not hold 1.0.0.31. Each deployment also leaves a BLMANIFEST, by which the next
 * one tells a shipped file from one the user changed. Environment variables and the allocation
 * probe belong to the whole process, so the tests that set them reset them afterwards.
 */
#include "core/FileUtils.h"
#include "core/Folders.h"
#include "core/ScoreStringArray.h"
#include "core_test_dirs.h"
#include "platform/win/WinMemory.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <unistd.h>
#include <vector>

namespace fs = std::filesystem;

namespace {

// Copies length() bytes instead of stopping at the terminator, so a wrong stored length shows up;
// a string without a buffer stays distinct from an empty one.
std::string str(const HrString& s) {
    return s.text() ? std::string(s.text(), s.length()) : "<null>";
}

class DeployTest : public ::testing::Test {
protected:
    void SetUp() override {
        mDir = FreshTestDir("orv_deploy");
        // The Chinese folder name sends the deployments through paths that are not plain ASCII.
        fs::create_directories(mSource = mDir / "module" / "样卷库");
        fs::create_directories(mTarget = mDir / "data" / "样卷库");
    }
    void TearDown() override { fs::remove_all(mDir); }

    // The stream is a temporary, so the file is flushed and closed before Put returns and the next
    // call can read it.
    static void Put(const fs::path& p, const std::string& text) {
        fs::create_directories(p.parent_path());
        std::ofstream(p, std::ios::binary) << text;
    }
    // A missing file reads as empty text, so tests that care about the difference ask fs::exists
    // as well.
    static std::string Get(const fs::path& p) {
        std::ifstream in(p, std::ios::binary);
        std::stringstream ss;
        ss << in.rdbuf();
        return ss.str();
    }
    // True does not mean that files were copied: a target that is already up to date gives true
    // too.
    bool Deploy() { return DeployFolderIfVersionDiffers(mTarget.c_str(), mSource.c_str()); }

    fs::path mDir, mSource, mTarget;
};

TEST_F(DeployTest, VersionFileDecides) {
    struct Case {
        const char* marker;
        bool copies;
    }; // null: no version file
    const Case cases[] = {
        {nullptr, true}, {"", true}, {"1.0.0.30", true}, {"1.0.0.31", false}, {"1.0.0.31\n", true},
    };
    Put(mSource / "a.dxf", "shipped");
    for (const Case& c : cases) {
        // The target is emptied for each row, or a.dxf from the row before would pass for a fresh
        // copy.
        fs::remove_all(mTarget);
        fs::create_directories(mTarget);
        if (c.marker)
            Put(mTarget / "BLINFO", c.marker);
        EXPECT_TRUE(Deploy());
        EXPECT_EQ(fs::exists(mTarget / "a.dxf"), c.copies) << (c.marker ? c.marker : "<none>");
        // The marker is expected back only in the row that copies nothing, and that row has one,
        // so null is never compared here.
        EXPECT_EQ(Get(mTarget / "BLINFO"), c.copies ? "1.0.0.31" : c.marker);
    }
    HrString version;
    // A folder without a version file reads as x.0.0.x, which differs from the shipped version and
    // so leads to a deployment.
    ReadVersionFile((mDir / "nowhere").c_str(), version);
    EXPECT_EQ(str(version), "x.0.0.x");
    // A file of 512 bytes is not cut to fit but reads like a missing one; a cut text would show up
    // as a row of ones.
    Put(mTarget / "BLINFO", std::string(512, '1'));
    ReadVersionFile(mTarget.c_str(), version);
    EXPECT_EQ(str(version), "x.0.0.x");
}

TEST_F(DeployTest, NewVersionUpdatesShippedFilesAndKeepsTheUsers) {
    Put(mSource / "a.dxf", "new a");
    Put(mSource / "sub" / "b.dxf", "new b");
    Put(mSource / "same.dxf", "same");
    Put(mTarget / "BLINFO", "1.0.0.30");
    Put(mTarget / "a.dxf", "old a");
    Put(mTarget / "same.dxf", "same");
    // Neither a.rule nor anything under mine exists in the source, so the deployment has no reason
    // to touch them; files are added or replaced, never cleared out.
    Put(mTarget / "a.rule", "the teacher's rules");
    Put(mTarget / "mine" / "exam.dxf", "the teacher's drawing");

    ASSERT_TRUE(Deploy());
    EXPECT_EQ(Get(mTarget / "a.dxf"), "new a");
    EXPECT_EQ(Get(mTarget / "sub" / "b.dxf"), "new b");
    EXPECT_EQ(Get(mTarget / "same.dxf"), "same");
    EXPECT_EQ(Get(mTarget / "a.rule"), "the teacher's rules");
    EXPECT_EQ(Get(mTarget / "mine" / "exam.dxf"), "the teacher's drawing");
    EXPECT_EQ(Get(mTarget / "BLINFO"), "1.0.0.31");
    // nothing temporary is left behind
    for (const auto& entry : fs::recursive_directory_iterator(mTarget))
        EXPECT_EQ(entry.path().filename().string().find(".XXX"), std::string::npos);
}

// Ships version 1, lets the user act, ships version 2 over it, then version 3 untouched.
TEST_F(DeployTest, AShippedFileTheUserChangedIsKeptBesideTheNewOne) {
    using Files = std::map<std::string, std::string>;
    // Version 1 ships a1, b1 and n1, version 2 a2, b2 and n2. A target file that differs from both
    // the record and the new file is kept under a name with (我的修改) before the extension, or at the
    // end if there is none. If that name is taken, numbers from 2 on are tried: with the plain
    // name and 2 in use, "mine" lands on 3. Without a record even an untouched a1 counts as
    // changed, but a file equal to the new one needs no copy. A deleted file comes back.
    const struct {
        const char* name;
        Files userWrites;
        bool dropRecord; // a folder deployed by a version that kept no record
        const char* removed;
        Files expected; // the whole folder after version 2, record files aside
    } cases[] = {
        {"untouched", {}, false, nullptr, {{"a.dxf", "a2"}, {"sub/b.dxf", "b2"}, {"noext", "n2"}}},
        {"changed",
         {{"a.dxf", "mine"}, {"sub/b.dxf", "my b"}, {"noext", "my n"}},
         false,
         nullptr,
         {{"a.dxf", "a2"},
          {"a(我的修改).dxf", "mine"},
          {"sub/b.dxf", "b2"},
          {"sub/b(我的修改).dxf", "my b"},
          {"noext", "n2"},
          {"noext(我的修改)", "my n"}}},
        {"kept name taken",
         {{"a.dxf", "mine"}, {"a(我的修改).dxf", "earlier"}, {"a(我的修改2).dxf", "earlier 2"}},
         false,
         nullptr,
         {{"a.dxf", "a2"},
          {"a(我的修改).dxf", "earlier"},
          {"a(我的修改2).dxf", "earlier 2"},
          {"a(我的修改3).dxf", "mine"},
          {"sub/b.dxf", "b2"},
          {"noext", "n2"}}},
        {"no record, as shipped before",
         {},
         true,
         nullptr,
         {{"a.dxf", "a2"},
          {"a(我的修改).dxf", "a1"},
          {"sub/b.dxf", "b2"},
          {"sub/b(我的修改).dxf", "b1"},
          {"noext", "n2"},
          {"noext(我的修改)", "n1"}}},
        {"no record, same as the new",
         {{"a.dxf", "a2"}, {"sub/b.dxf", "b2"}, {"noext", "n2"}},
         true,
         nullptr,
         {{"a.dxf", "a2"}, {"sub/b.dxf", "b2"}, {"noext", "n2"}}},
        {"deleted by the user",
         {},
         false,
         "a.dxf",
         {{"a.dxf", "a2"}, {"sub/b.dxf", "b2"}, {"noext", "n2"}}},
    };
    // The source is rebuilt from nothing. Each text is one letter and the version digit, and the
    // check of version 3 relies on the digit standing at index 1.
    auto ship = [&](const std::string& v) {
        fs::remove_all(mSource);
        Put(mSource / "a.dxf", "a" + v);
        Put(mSource / "sub" / "b.dxf", "b" + v);
        Put(mSource / "noext", "n" + v);
    };
    auto deployOver = [&] {
        Put(mTarget / "BLINFO", "1.0.0.30");
        // A failed ASSERT here leaves only the lambda, and the calling test goes on.
        ASSERT_TRUE(Deploy());
        EXPECT_EQ(Get(mTarget / "BLINFO"), "1.0.0.31");
        EXPECT_TRUE(fs::exists(mTarget / "BLMANIFEST"));
    };
    // Reads the target into a map from relative path to text, so one comparison finds changed,
    // missing and surplus files alike.
    auto folder = [&] {
        Files found;
        for (const auto& entry : fs::recursive_directory_iterator(mTarget)) {
            std::string rel = fs::relative(entry.path(), mTarget).string();
            if (entry.is_regular_file() && rel != "BLINFO" && rel != "BLMANIFEST")
                found[rel] = Get(entry.path());
        }
        return found;
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        fs::remove_all(mTarget);
        fs::create_directories(mTarget);
        ship("1");
        // The emptied target has no version file, so this first deployment copies all of version 1
        // and writes the record that some rows remove again.
        ASSERT_TRUE(Deploy());
        for (const auto& [rel, text] : c.userWrites)
            Put(mTarget / rel, text);
        if (c.removed)
            fs::remove(mTarget / c.removed);
        if (c.dropRecord)
            fs::remove(mTarget / "BLMANIFEST");
        ship("2");
        deployOver();
        EXPECT_EQ(folder(), c.expected);

        // what version 2 put in place counts as shipped: version 3 replaces it silently
        ship("3");
        deployOver();
        // Only the shipped names move on, such as a2 to a3; the user's copies keep their text. No
        // further copies may appear, even in the rows without a record, because version 2 wrote a
        // new one.
        Files third = c.expected;
        for (auto& [rel, text] : third)
            if (rel.find("我的修改") == std::string::npos)
                text[1] = '3';
        EXPECT_EQ(folder(), third);
    }
}

TEST_F(DeployTest, LinksAreNeitherFollowedNorShipped) {
    fs::path outside = mDir / "outside.txt";
    // Both links lead to this file. Its text would change if the deployment wrote through the link
    // in the target.
    Put(outside, "not ours");
    Put(mSource / "a.dxf", "shipped");
    Put(mSource / "real.dxf", "real");
    fs::create_symlink(outside, mSource / "link.dxf");
    fs::create_symlink(outside, mTarget / "a.dxf"); // the user's link stays a link
    fs::create_directories(mDir / "elsewhere");
    Put(mSource / "dir" / "x.dxf", "x");
    // The source has a real folder dir while the target has a link of that name, so x.dxf must not
    // land in elsewhere.
    fs::create_directory_symlink(mDir / "elsewhere", mTarget / "dir");

    ASSERT_TRUE(Deploy());
    EXPECT_EQ(Get(outside), "not ours");
    EXPECT_TRUE(fs::is_symlink(mTarget / "a.dxf"));
    EXPECT_FALSE(fs::exists(mTarget / "link.dxf"));
    EXPECT_FALSE(fs::exists(mDir / "elsewhere" / "x.dxf"));
    // Skipped links do not stop the run: ordinary files beside them still arrive, and Deploy
    // reports success.
    EXPECT_EQ(Get(mTarget / "real.dxf"), "real");
}

TEST_F(DeployTest, ATargetThatIsItsOwnSourceIsLeftAlone) {
    Put(mSource / "a.dxf", "shipped");
    // The source has no version file, so it would count as outdated; that none appears shows the
    // routine stopped before doing any work.
    ASSERT_TRUE(DeployFolderIfVersionDiffers(mSource.c_str(), mSource.c_str()));
    EXPECT_FALSE(fs::exists(mSource / "BLINFO"));
    // a link to the source counts as the source
    fs::remove_all(mTarget);
    // The link can only be made once the real target folder is gone, as its name would be taken.
    fs::create_directory_symlink(mSource, mTarget);
    ASSERT_TRUE(Deploy());
    EXPECT_FALSE(fs::exists(mSource / "BLINFO"));
    // a source inside its target is never copied into itself
    fs::path outer = mDir / "outer";
    Put(outer / "inner" / "a.dxf", "x");
    // The target comes first and the source second, so a copy would have put a.dxf straight into
    // outer.
    EXPECT_TRUE(CopyFolderContents(outer.c_str(), (outer / "inner").c_str()));
    EXPECT_FALSE(fs::exists(outer / "a.dxf"));
    // a missing source copies nothing and loses nothing
    Put(mDir / "t2" / "keep.dxf", "keep");
    EXPECT_TRUE(DeployFolderIfVersionDiffers((mDir / "t2").c_str(), (mDir / "none").c_str()));
    EXPECT_EQ(Get(mDir / "t2" / "keep.dxf"), "keep");
}

TEST_F(DeployTest, FolderHelpers) {
    // The upper-case extension checks that a pattern ignores case: *.dxf must find b.DXF.
    Put(mSource / "b.DXF", "b");
    Put(mSource / "a.dxf", "a");
    Put(mSource / "c.csv", "c");
    fs::create_directories(mSource / "班级1");
    fs::create_directories(mSource / "班级2");
    std::string folder = mSource.string() + "/";

    struct Case {
        const char* pattern;
        bool folders;
        bool prefix;
        std::vector<std::string> names;
    };
    // A listing gives either files or folders, never both, in the order shown here; with the
    // prefix set, each name carries the folder path in front.
    const Case cases[] = {
        {"*.dxf", false, false, {"a.dxf", "b.DXF"}},
        {"*.*", false, false, {"a.dxf", "b.DXF", "c.csv"}},
        {"*.*", true, false, {"班级1", "班级2"}},
        {"*.csv", false, true, {folder + "c.csv"}},
        {"*.txt", false, false, {}},
    };
    for (const Case& c : cases) {
        ScoreStringArray list;
        // ListFolder adds to what the list holds. The entry at 0 must survive, and the found names
        // are read from index 1.
        list.add("kept");
        ListFolder(folder.c_str(), c.pattern, c.folders, list, c.prefix);
        std::vector<std::string> names;
        for (int i = 1; i < list.count(); ++i)
            names.push_back(str(list.getAt(i)));
        EXPECT_EQ(names, c.names) << c.pattern;
        EXPECT_EQ(str(list.getAt(0)), "kept");
    }
    ScoreStringArray bare;
    ListFolder(mSource.c_str(), "*.csv", false, bare, true); // without the trailing "/"
    ASSERT_EQ(bare.count(), 1);
    EXPECT_EQ(str(bare.getAt(0)), folder + "c.csv");
    // An empty or missing folder adds nothing, so the count stays at the one entry found above.
    ListFolder("", "*.*", false, bare, false);
    ListFolder((mDir / "missing").c_str(), "*.*", false, bare, false);
    EXPECT_EQ(bare.count(), 1);

    fs::path made = mDir / "made";
    // CreateFolder makes a single level and reports false if the folder exists or its parent does
    // not. CreateFolders below makes the missing levels and accepts an existing folder.
    EXPECT_TRUE(CreateFolder(made.c_str()));
    EXPECT_FALSE(CreateFolder(made.c_str()));
    EXPECT_FALSE(CreateFolder(""));
    EXPECT_FALSE(CreateFolder((mDir / "no" / "parent").c_str()));

    // Every missing level is made; a file in the way is named as the folder not made.
    Put(mDir / "plain", "x");
    struct Levels {
        fs::path folder;
        bool made;
        fs::path failed;
    };
    const Levels levels[] = {
        {mDir / "深" / "层" / "成绩输出", true, {}},
        {mDir / "深" / "层" / "成绩输出", true, {}},
        {made, true, {}},
        {mDir / "plain" / "below", false, mDir / "plain"},
        {"", false, {}},
        // A name cut short is never made in the working folder.
        {"成绩输出/下", false, "成绩输出/下"},
    };
    for (const Levels& l : levels) {
        // The preset text shows whether a failing call wrote its answer; in the row with the empty
        // path it must have been emptied.
        HrString failed("unchanged");
        // Folders are passed with a trailing "/", except the empty one, which would otherwise turn
        // into the root folder.
        const std::string given = l.folder.empty() ? std::string() : l.folder.string() + "/";
        EXPECT_EQ(CreateFolders(given.c_str(), &failed), l.made) << l.folder;
        if (l.made) {
            EXPECT_TRUE(fs::is_directory(l.folder)) << l.folder;
        } else {
            // A string without a buffer would print as <null>, so emptiness is checked first.
            EXPECT_EQ(failed.isEmpty() ? std::string() : str(failed), l.failed.string())
                << l.folder;
        }
    }
    EXPECT_FALSE(fs::exists("成绩输出"));

    Put(made / "a.dxf", "old");
    // A file of the same name is overwritten: "old" becomes "a".
    EXPECT_TRUE(CopyFileToFolder((made.string() + "/").c_str(), (mSource / "a.dxf").c_str()));
    EXPECT_EQ(Get(made / "a.dxf"), "a");
    // Refused are an empty target, a source path that ends without a file name, and a source that
    // does not exist.
    EXPECT_FALSE(CopyFileToFolder("", (mSource / "a.dxf").c_str()));
    EXPECT_FALSE(CopyFileToFolder(made.c_str(), (mSource.string() + "/").c_str()));
    EXPECT_FALSE(CopyFileToFolder(made.c_str(), (mSource / "missing.dxf").c_str()));

    // The text changes with the clock, so only its fixed length can be checked.
    EXPECT_EQ(GetDateString().length(), 8);
    EXPECT_EQ(GetTimeString().length(), 6);
}

// How many more allocations the probe lets through; set anew before each routine under test.
long gAllowed = 0;
// True refuses the allocation. With gAllowed at 2 the calls see 2, 1 and 0: two pass, the third is
// refused, and so are later ones, as the count goes on below zero.
bool RefuseOnceAllowedAreTaken() {
    return gAllowed-- <= 0;
}

// A refused allocation leaves a string empty: the folder routines, refused from their N-th
// block on, list and copy no more than they may, never reading before the text nor copying
// under a bare name.
TEST_F(DeployTest, RefusedStringsListAndCopyNothingElsewhere) {
    Put(mSource / "a.dxf", "a");
    const fs::path made = mDir / "made";
    fs::create_directories(made);
    // These strings are built before the probe is set, so that making them cannot be refused.
    const HrString folder(mSource.c_str()), pattern("*.dxf"), target(made.c_str()),
        paper((mSource / "a.dxf").c_str()); // the folders without their trailing "/"
    const unsigned long before = dnwin::allocationsRefused();
    for (long n = 0; n < 12; ++n) {
        // The copy of the last round has to go, or its file would pass for one made in this round.
        fs::remove(made / "a.dxf");
        ScoreStringArray list;
        dnwin::setAllocationProbe(&RefuseOnceAllowedAreTaken);
        gAllowed = n;
        ListFolder(folder, pattern, false, list, true);
        // The listing has used up its share, so the copy gets the same number again.
        gAllowed = n;
        const bool copied = CopyFileToFolder(target, paper);
        // The checks build strings of their own, so the probe is taken off before them.
        dnwin::setAllocationProbe(nullptr);
        for (int i = 0; i < list.count(); ++i) {
            // An entry may have come out empty, but a cut or half-joined path would be wrong.
            const std::string listed = list.getAt(i).isEmpty() ? "" : str(list.getAt(i));
            EXPECT_TRUE(listed.empty() || listed == (mSource / "a.dxf").string()) << n;
        }
        EXPECT_EQ(copied, fs::exists(made / "a.dxf")) << n;
        // An empty target would leave the bare name, which means the working folder; a target
        // joined without its "/" would give madea.dxf.
        EXPECT_FALSE(fs::exists("a.dxf")) << n;
        EXPECT_FALSE(fs::exists(mDir / "madea.dxf")) << n;
    }
    // Proves that allocations really were refused; without any refusal the rounds above would pass
    // and show nothing.
    EXPECT_GT(dnwin::allocationsRefused(), before);
}

TEST_F(DeployTest, ApplicationDataFolders) {
    const char* old = std::getenv("XDG_DATA_HOME");
    // The text is copied because setenv may invalidate the pointer from getenv; old itself is
    // later only tested for null.
    std::string saved = old ? old : "";
    setenv("XDG_DATA_HOME", (mDir / "xdg").c_str(), 1);
    fs::create_directories(mDir / "xdg");
    EXPECT_EQ(str(GetAppDataFolder()), (mDir / "xdg" / "Orvelle").string() + "/");
    EXPECT_TRUE(fs::is_directory(mDir / "xdg" / "Orvelle"));
    // Asking for the path of the settings file also makes the folder around it, though not the
    // file's own name as a folder.
    EXPECT_EQ(str(GetIniFilePath()), (mDir / "xdg" / "Orvelle" / "配置" / "Orvelle.ini").string());
    EXPECT_TRUE(fs::is_directory(mDir / "xdg" / "Orvelle" / "配置"));
    std::string module = str(GetModuleFolder());
    ASSERT_FALSE(module.empty());
    EXPECT_EQ(module.back(), '/');
    EXPECT_EQ(str(GetResourceFolder()), module + "资源文件/");
    // Asking for the sample folder also deploys it, which the version file checked next shows.
    EXPECT_EQ(str(GetSampleLibraryFolder()), (mDir / "xdg" / "Orvelle" / "样卷库").string() + "/");
    EXPECT_EQ(Get(mDir / "xdg" / "Orvelle" / "样卷库" / "BLINFO"), "1.0.0.31");
    if (old)
        setenv("XDG_DATA_HOME", saved.c_str(), 1);
    else
        unsetenv("XDG_DATA_HOME");
}

// Sets the variables for one case and puts the old values back.
class EnvScope {
public:
    // A null value unsets the variable. The names are kept as pointers, so they must outlive the
    // scope, as literals do; the old values are copied before setenv can disturb them.
    explicit EnvScope(std::initializer_list<std::pair<const char*, const char*>> values) {
        for (const auto& [name, value] : values) {
            const char* old = std::getenv(name);
            mSaved.push_back({name, old ? old : "", old != nullptr});
            if (value)
                setenv(name, value, 1);
            else
                unsetenv(name);
        }
    }
    // Values go back in the order they were saved, so each name should be listed once: a second
    // saving would hold the value set by the first.
    ~EnvScope() {
        for (const auto& saved : mSaved) {
            if (saved.present)
                setenv(saved.name, saved.value.c_str(), 1);
            else
                unsetenv(saved.name);
        }
    }

private:
    struct Saved {
        const char* name;
        std::string value;
        // Tells a variable that was set to empty text from one that was not set, since both are
        // saved as "".
        bool present;
    };
    std::vector<Saved> mSaved;
};

TEST_F(DeployTest, ApplicationDataFolderIsMadeWholeCanonicalAndPrivate) {
    // Results are expected with links resolved, so the root must be canonical too, in case the
    // temporary folder itself lies behind a link.
    const fs::path real = fs::canonical(mDir);
    fs::create_directories(real / "xdg");
    fs::create_directory_symlink(real / "xdg", real / "link");
    fs::create_directories(real / "home");
    fs::create_directories(real / "tmp");
    const std::string uid = std::to_string(getuid());
    const std::string home = (real / "home").string(), tmp = (real / "tmp").string();
    // XDG_DATA_HOME wins, then .local/share under HOME, then a folder in TMPDIR that carries the
    // user id. Missing levels are made, and links, /./ and doubled slashes are gone from the
    // result.
    const struct {
        const char* name;
        std::string xdg; // "-": unset
        std::string home;
        std::string expected;
    } cases[] = {
        {"XDG set", (real / "xdg").string(), home, (real / "xdg/Orvelle/").string()},
        {"XDG not made yet", (real / "new/deep").string(), home,
         (real / "new/deep/Orvelle/").string()},
        {"XDG through a link", (real / "link").string(), home, (real / "xdg/Orvelle/").string()},
        {"XDG with /./", (real / "xdg/./").string(), home, (real / "xdg/Orvelle/").string()},
        {"XDG unset, HOME", "-", home, home + "/.local/share/Orvelle/"},
        {"HOME ending in /", "-", home + "/", home + "/.local/share/Orvelle/"},
        {"neither", "-", "-", tmp + "/Orvelle-" + uid + "/"},
    };
    for (const auto& c : cases) {
        // The scope ends with each row, so no row sees the variables of the one before.
        EnvScope env({{"XDG_DATA_HOME", c.xdg == "-" ? nullptr : c.xdg.c_str()},
                      {"HOME", c.home == "-" ? nullptr : c.home.c_str()},
                      {"TMPDIR", tmp.c_str()}});
        EXPECT_EQ(str(GetAppDataFolder()), c.expected) << c.name;
        EXPECT_TRUE(fs::is_directory(c.expected)) << c.name;
    }
    // Folders made for the user are closed to others, parents included.
    for (const char* made : {"new", "new/deep", "new/deep/Orvelle", "home/.local"}) {
        EXPECT_EQ(fs::status(real / made).permissions() & fs::perms::all, fs::perms::owner_all)
            << made;
    }
    EXPECT_EQ(fs::status(tmp + "/Orvelle-" + uid).permissions() & fs::perms::all,
              fs::perms::owner_all);

    // A temporary folder of that name that others can reach, or a link, is not used.
    EnvScope env({{"XDG_DATA_HOME", nullptr}, {"HOME", nullptr}, {"TMPDIR", tmp.c_str()}});
    fs::permissions(tmp + "/Orvelle-" + uid, fs::perms::owner_all | fs::perms::others_all);
    EXPECT_EQ(str(GetAppDataFolder()), str(GetModuleFolder()));
    // The folder is still empty, so a plain remove is enough, and it frees the name for the link.
    fs::remove(tmp + "/Orvelle-" + uid);
    fs::create_directory_symlink(real / "xdg", tmp + "/Orvelle-" + uid);
    EXPECT_EQ(str(GetAppDataFolder()), str(GetModuleFolder()));
}

} // namespace
