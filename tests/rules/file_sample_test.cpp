// Rule files and sample files of a sample: where they are, their bytes, the
// versions and result codes of a load, and damaged files.
#include "file_sample_fixture.h"

#include "rules/VkScoreRuleFiler.h"

using namespace filetest;

// Checks where rule and sample files live and what bytes they hold, then how a load treats old
// versions, foreign headers, cut or damaged data and names that would leave the folder. The tests
// build input in three ways: by saving a sample, by composing records with the put helpers, and by
// driving VkScoreRuleFiler directly to produce older or odd files. Results are read back through a
// fresh sample or the fixture's own, and judged by return value, result code and what remains in
// memory. The result code is set back to 0 where several loads are examined in a row.
TEST(SamplePlaces, FoldersFilesAndRuleFileNames) {
    struct Case {
        const char* drawing;
        const char* folder;
        const char* fileName;
        const char* sampleFile;
    };
    // Only the last extension becomes .ovr, so A1.b.dxf gives A1.b.ovr, and the point in v1.2 is
    // not taken for one. Without a separator the folder call hands back the whole string, yet no
    // sample file is derived from it.
    const Case cases[] = {
        {"/d/样卷库/A1.dwg", "/d/样卷库/", "A1.dwg", "/d/样卷库/A1.ovr"},
        {"/d/样卷库/A1.b.dxf", "/d/样卷库/", "A1.b.dxf", "/d/样卷库/A1.b.ovr"},
        {"/d/样卷库/A1", "/d/样卷库/", "A1", ""}, // no extension
        {"/d/v1.2/A1", "/d/v1.2/", "A1", ""},     // the point is the folder's
        {"/A1.dxf", "/", "A1.dxf", ""},           // separator first
        {"A1.dxf", "A1.dxf", "A1.dxf", ""},       // no separator
        {"/d/.dxf", "/d/", ".dxf", "/d/.ovr"},
        {"", "", "", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.drawing);
        VkScoreSampleRule s{HrString(c.drawing)};
        EXPECT_TRUE(s.sampleFolder() == c.folder) << s.sampleFolder().text();
        EXPECT_TRUE(s.sampleFileName() == c.fileName);
        EXPECT_TRUE(s.sampleFilePath() == c.sampleFile) << s.sampleFilePath().text();
    }

    // A rule-file name never leaves the sample folder.
    VkScoreSampleRule s{HrString("/d/样卷库/A1.dwg")};
    // An empty path is the refusal: it is given for an empty name, for . and .., and for names
    // containing a slash, backslash or colon.
    const std::pair<const char*, const char*> names[] = {
        {"A1.dwg.000", "/d/样卷库/A1.dwg.000"},
        {"规则 一", "/d/样卷库/规则 一"},
        {"", ""},
        {".", ""},
        {"..", ""},
        {"../x", ""},
        {"a/b", ""},
        {"a\\b", ""},
        {"c:x", ""},
    };
    for (const auto& [name, path] : names) {
        SCOPED_TRACE(name);
        EXPECT_TRUE(s.ruleFilePath(HrString(name)) == path);
    }
    // For a drawing name without a separator sampleFolder() gives back the name itself, so the
    // empty path shows that ruleFilePath() does not simply join the two.
    VkScoreSampleRule noFolder{HrString("A1.dwg")};
    EXPECT_TRUE(noFolder.ruleFilePath(HrString("A1.dwg.000")).isEmpty());
}

TEST_F(SampleFolder, EmptyRuleSetHasItsExactBytes) {
    ASSERT_TRUE(sample->saveRuleFile(HrString("A1.dxf.000"), false));
    // Composed with the fixture's helpers instead of the filer, so a change to the written layout
    // cannot go unnoticed by changing both sides.
    Bytes expected;
    putInt(expected, kRuleTag);
    putInt(expected, 3);
    putString(expected, "A1.dxf");
    putInt(expected, 0);
    putInt(expected, 7);
    putBool(expected, false);
    putInt(expected, 0);
    const Bytes bytes = readFile(ruleFile("A1.dxf.000"));
    EXPECT_EQ(bytes, expected);
    // Spells out the first two eight-byte records once more, which checks the helper as well: the
    // signature comes first, then version 3.
    EXPECT_EQ(Bytes(bytes.begin(), bytes.begin() + 16),
              (Bytes{3, 0, 0, 0, 0x52, 0x55, 0x46, 0x43, 3, 0, 0, 0, 3, 0, 0, 0}));

    // Added to show that a load replaces the rules in memory: the stored set is empty, so this
    // item has to disappear.
    sample->appendSubjectiveRule(HrString("kept"), 5);
    ASSERT_TRUE(sample->loadRuleFile(HrString("A1.dxf.000")));
    EXPECT_TRUE(sample->scoreRules().empty());
}

TEST_F(SampleFolder, ItemsSurviveSaveAndLoadByteForByte) {
    ASSERT_TRUE(sample->appendSubjectiveRule(HrString("主观题"), 20));
    ASSERT_TRUE(sample->appendSubjectiveRule(HrString("整洁"), 5.5));
    ASSERT_TRUE(sample->appendSysVarRule(HrString("单位"), HrString("LUNITS"), 2));
    ASSERT_TRUE(sample->saveRuleFile(HrString("A1.dxf.000"), false));

    auto other = reopened();
    ASSERT_TRUE(other->loadRuleFile(HrString("A1.dxf.000")));
    EXPECT_EQ(itemNames(*other), (std::vector<std::string>{"主观题", "整洁", "单位"}));
    // All items give 20 + 5.5 + 2 = 27.5; the subjective ones alone give 20 + 5.5 = 25.5.
    EXPECT_DOUBLE_EQ(other->score(), 27.5);
    EXPECT_DOUBLE_EQ(other->scoreOfItemType(ItemType_Subjective), 25.5);
    for (const VkScoreRule* item : other->scoreRules())
        EXPECT_EQ(item->parent(), other.get());

    ASSERT_TRUE(other->saveRuleFile(HrString("A1.dxf.001"), false));
    EXPECT_EQ(readFile(ruleFile("A1.dxf.001")), readFile(ruleFile("A1.dxf.000")));
}

// What a rule-file load accepts, the code it leaves, and whether the rules
// in memory survive a refusal.
TEST_F(SampleFolder, RuleFileVersionsAndResultCodes) {
    // Writes the two leading integers in rule-file order. A sample file has them the other way
    // round, hence the call with 3 first and kSampleTag second.
    auto header = [](int32_t signature, int32_t version) {
        Bytes b;
        putInt(b, signature);
        putInt(b, version);
        return b;
    };
    // Appends what an empty rule set holds after the version, the same fields as in
    // EmptyRuleSetHasItsExactBytes; versions 1 to 3 all load from it.
    auto emptyBody = [](Bytes b, const std::string& drawing) {
        putString(b, drawing);
        putInt(b, 0);
        putInt(b, 7);
        putBool(b, false);
        putInt(b, 0);
        return b;
    };
    Bytes onlySignature;
    putInt(onlySignature, kRuleTag);
    struct Case {
        const char* name;
        Bytes bytes; // written to the rule file "case"
        bool ok;
        int code;
        bool rulesKept;
    };
    // Each refusal here comes before the rules are cleared, so the item stays. Versions 4 and 6
    // leave code 18 while 0 and 7 leave 21; a wrong signature leaves 20, a missing version 19 and
    // an empty file 6. The stored drawing name is compared with case, so a1.DXF is refused with
    // 18.
    const std::vector<Case> cases = {
        {"version 1", emptyBody(header(kRuleTag, 1), "A1.dxf"), true, 0, false},
        {"version 2", emptyBody(header(kRuleTag, 2), "A1.dxf"), true, 0, false},
        {"version 3", emptyBody(header(kRuleTag, 3), "A1.dxf"), true, 0, false},
        {"version 4 has no records", emptyBody(header(kRuleTag, 4), "A1.dxf"), false, 18, true},
        {"version 6", emptyBody(header(kRuleTag, 6), "A1.dxf"), false, 18, true},
        {"version 0", emptyBody(header(kRuleTag, 0), "A1.dxf"), false, 21, true},
        {"version 7", emptyBody(header(kRuleTag, 7), "A1.dxf"), false, 21, true},
        {"sample file offered", header(3, kSampleTag), false, 20, true},
        {"signature only", onlySignature, false, 19, true},
        {"empty file", {}, false, 6, true},
        {"another drawing's rules", emptyBody(header(kRuleTag, 3), "B2.dxf"), false, 18, true},
        {"drawing name in other case", emptyBody(header(kRuleTag, 3), "a1.DXF"), false, 18, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        sample->clearScoreRules();
        ASSERT_TRUE(sample->appendSubjectiveRule(HrString("kept"), 5));
        writeFile(ruleFile("case"), c.bytes);
        ctx()->setScoringResultCode(0);
        EXPECT_EQ(sample->loadRuleFile(HrString("case")), c.ok);
        EXPECT_EQ(ctx()->scoringResultCode(), c.code);
        EXPECT_EQ(sample->scoreRules().size(), c.rulesKept ? 1u : 0u);
    }

    ctx()->setScoringResultCode(0);
    EXPECT_FALSE(sample->loadRuleFile(HrString("missing")));
    EXPECT_EQ(ctx()->scoringResultCode(), 6);
    ctx()->setScoringResultCode(0);
    // This path would lead to the file just written by the loop, so the refusal comes from the
    // name and not from a missing file.
    EXPECT_FALSE(sample->loadRuleFile(HrString("../样卷库/case")));
    EXPECT_EQ(ctx()->scoringResultCode(), 6) << "a name with a separator is never a path";
}

// A file that breaks after the rules were cleared must not leave a partial
// rule set under the name of the file that was current before.
TEST_F(SampleFolder, FailedReadDropsPartialRulesAndCurrentName) {
    const SYSTEMTIME t = makeTime(2014, 3, 7);
    ASSERT_TRUE(sample->createRuleFile(HrString("A1.dxf.000"), HrString("李"), t));
    ASSERT_TRUE(sample->appendSubjectiveRule(HrString("主观题"), 20));
    ASSERT_TRUE(sample->appendSubjectiveRule(HrString("整洁"), 5));
    ASSERT_TRUE(sample->saveRuleFile(HrString("A1.dxf.000"), false));
    // Holds both items; the copy cut by 40 bytes still has a valid header, so the load gets past
    // the early checks and clears the rules before it fails.
    Bytes good = readFile(ruleFile("A1.dxf.000"));
    // Cut inside the second item.
    writeFile(ruleFile("broken"), Bytes(good.begin(), good.end() - 40));
    // Leaves the current file with an unsaved mark. If the mark survived the failed load,
    // saveAll() could write the emptied rules over the good file.
    ASSERT_TRUE(sample->appendSubjectiveRule(HrString("未保存"), 1));
    ASSERT_TRUE(sample->isRuleFileModified(HrString("A1.dxf.000")));

    EXPECT_FALSE(sample->loadRuleFile(HrString("broken")));
    EXPECT_EQ(ctx()->scoringResultCode(), 18);
    EXPECT_TRUE(sample->scoreRules().empty());
    EXPECT_TRUE(sample->currentRuleFileName().isEmpty());
    EXPECT_FALSE(sample->isRuleFileModified(HrString("A1.dxf.000")));
    EXPECT_TRUE(sample->saveAll());
    EXPECT_EQ(readFile(ruleFile("A1.dxf.000")), good) << "the good file was not overwritten";
}

// Truncations and a sweep of damaged bytes are refused without a crash,
// and a refused load never reports success.
TEST_F(SampleFolder, DamagedAndTruncatedRuleFilesAreRefused) {
    ASSERT_TRUE(sample->appendSubjectiveRule(HrString("主观题"), 20));
    ASSERT_TRUE(sample->appendSysVarRule(HrString("单位"), HrString("LUNITS"), 2));
    ASSERT_TRUE(sample->saveRuleFile(HrString("good"), false));
    const Bytes good = readFile(ruleFile("good"));
    ASSERT_GT(good.size(), 100u);
    // Every cut inside the header, then every few bytes through the records.
    for (size_t len = 0; len < good.size(); len += len < 64 ? 1 : 5) {
        // The length stays below the full size, so every copy lacks at least one byte and must be
        // refused.
        writeFile(ruleFile("cut"), Bytes(good.begin(), good.begin() + long(len)));
        EXPECT_FALSE(sample->loadRuleFile(HrString("cut"))) << "length " << len;
    }
    for (size_t i = 0; i < good.size(); i += 7) {
        Bytes bad = good;
        // The xor flips four bits, so the byte always differs from the original. A step of 7
        // shifts the damage relative to eight-byte integer records.
        bad[i] ^= 0xA5;
        writeFile(ruleFile("bad"), bad);
        sample->loadRuleFile(HrString("bad")); // may pass where a payload byte changed
    }
    const std::string dir = std::string(ORV_TEST_DATA_DIR) + "/file_fuzz_regressions";
    if (fs::exists(dir)) {
        for (const auto& entry : fs::directory_iterator(dir)) {
            fs::copy_file(entry.path(), ruleFile("fuzz"), fs::copy_options::overwrite_existing);
            sample->loadRuleFile(HrString("fuzz"));
        }
    }
}

TEST_F(SampleFolder, SampleFileListsRuleFilesWithAuthorsAndDates) {
    const char* names[] = {"A1.dxf.000", "期中", "A1.dxf.002"};
    // The days run from 1 to 3, so the third entry, read back below at index 2, has day 3; the
    // hour 9 comes from makeTime.
    for (int i = 0; i < 3; ++i)
        ASSERT_TRUE(sample->addRuleFileEntry(
            new RuleFileEntry(HrString(names[i]), HrString("王老师"), makeTime(2014, 3, i + 1))));
    ASSERT_TRUE(sample->saveSampleFile());
    const Bytes bytes = readFile(folder() / "A1.ovr");
    EXPECT_EQ(Bytes(bytes.begin(), bytes.begin() + 16),
              (Bytes{3, 0, 0, 0, 3, 0, 0, 0, 3, 0, 0, 0, 0x42, 0x41, 0x46, 0x43}));

    auto other = reopened();
    ASSERT_TRUE(other->loadSampleFile());
    EXPECT_TRUE(other->isLoaded());
    EXPECT_TRUE(other->currentRuleFileName().isEmpty());
    EXPECT_TRUE(other->sampleFilePath() == sample->sampleFilePath())
        << "the stored path is ignored";
    ASSERT_EQ(entryNames(*other), (std::vector<std::string>{"A1.dxf.000", "期中", "A1.dxf.002"}));
    const RuleFileEntry* e = other->ruleFileEntries()[2];
    EXPECT_TRUE(e->author == "王老师");
    EXPECT_EQ(e->creationTime.wDay, 3);
    EXPECT_EQ(e->creationTime.wHour, 9);

    // An entry without a name cannot be stored; the file on disk stays.
    sample->ruleFileEntries().push_back(new RuleFileEntry());
    EXPECT_FALSE(sample->saveSampleFile());
    EXPECT_EQ(readFile(folder() / "A1.ovr"), bytes);
}

TEST_F(SampleFolder, OlderAndBrokenSampleFiles) {
    // A version-2 file stores the names only.
    VkScoreRuleFiler w(false);
    w.setVersion(2);
    ASSERT_TRUE(w.WriteInt(2) && w.WriteInt(kSampleTag));
    // Its path differs from the fixture's drawing, so the path check below shows that loading does
    // not take over the stored one.
    VkScoreSampleRule writer{HrString("/elsewhere/A1.dxf")};
    ASSERT_TRUE(writer.ScoreRuleBase::write(&w) && w.writeRuleType(Rule_ScoreSample));
    ASSERT_TRUE(writer.configRule().write(&w));
    // A count followed by bare names; with no author or time stored, the entries get an empty
    // author and a zero year.
    ASSERT_TRUE(w.WriteInt(2) && w.WriteScoreString(HrString("甲")) &&
                w.WriteScoreString(HrString("乙")));
    ASSERT_TRUE(w.Save(HrString((folder() / "A1.ovr").string().c_str())));

    ASSERT_TRUE(sample->loadSampleFile());
    ASSERT_EQ(entryNames(*sample), (std::vector<std::string>{"甲", "乙"}));
    EXPECT_TRUE(sample->ruleFileEntries()[0]->author.isEmpty());
    EXPECT_EQ(sample->ruleFileEntries()[0]->creationTime.wYear, 0);
    EXPECT_TRUE(sample->sampleFilePath() == (folder() / "A1.ovr").string().c_str());

    // No sample file yet: not an error for the sample.
    auto fresh =
        std::make_unique<VkScoreSampleRule>(HrString((folder() / "new.dxf").string().c_str()));
    // The load returns false, yet the sample counts as loaded, unlike after a broken file.
    EXPECT_FALSE(fresh->loadSampleFile());
    EXPECT_TRUE(fresh->isLoaded());

    // A broken one leaves the loaded flag clear, so a later command tries
    // again; the emptied rules are no longer any file's.
    Bytes good = readFile(folder() / "A1.ovr");
    // Makes 丁 the current rule file, so the failed load has a current name to drop.
    ASSERT_TRUE(sample->createRuleFile(HrString("丁"), HrString(), makeTime(2014, 1, 1)));
    writeFile(folder() / "A1.ovr", Bytes(good.begin(), good.end() - 3));
    EXPECT_FALSE(sample->loadSampleFile());
    EXPECT_TRUE(sample->currentRuleFileName().isEmpty());
    auto broken = reopened();
    EXPECT_FALSE(broken->loadSampleFile());
    EXPECT_FALSE(broken->isLoaded());

    // No extension, no sample file.
    VkScoreSampleRule plain{HrString((folder() / "plain").string().c_str())};
    EXPECT_FALSE(plain.saveSampleFile());
    EXPECT_FALSE(plain.loadSampleFile());
}

// Entries without a name or with a name listed before are dropped on read, so
// the sample file can be saved again.
TEST_F(SampleFolder, EmptyAndRepeatedEntryNamesAreDropped) {
    VkScoreRuleFiler w(false);
    w.setVersion(2);
    ASSERT_TRUE(w.WriteInt(2) && w.WriteInt(kSampleTag));
    ASSERT_TRUE(sample->ScoreRuleBase::write(&w) && w.writeRuleType(Rule_ScoreSample));
    ASSERT_TRUE(sample->configRule().write(&w));
    // Five names go in and two come out: the empty ones and the second 甲 are dropped, and the
    // first occurrences keep their order.
    ASSERT_TRUE(w.WriteInt(5));
    for (const char* name : {"甲", "", "乙", "甲", ""})
        ASSERT_TRUE(w.WriteScoreString(HrString(name)));
    ASSERT_TRUE(w.Save(HrString((folder() / "A1.ovr").string().c_str())));

    ASSERT_TRUE(sample->loadSampleFile());
    EXPECT_EQ(entryNames(*sample), (std::vector<std::string>{"甲", "乙"}));
    EXPECT_TRUE(sample->saveSampleFile());
}

// Entry names read from a sample file are used only as plain names in the
// sample folder: a name that climbs out of it is never read, written or deleted.
TEST_F(SampleFolder, EntryNamesFromFilesNeverLeaveTheFolder) {
    // Sits one level above the sample folder, exactly where ../victim would lead.
    const fs::path victim = dir / "victim";
    writeFile(victim, {'k', 'e', 'e', 'p'});
    VkScoreRuleFiler w(false);
    w.setVersion(3);
    ASSERT_TRUE(w.WriteInt(3) && w.WriteInt(kSampleTag));
    ASSERT_TRUE(sample->ScoreRuleBase::write(&w) && w.writeRuleType(Rule_ScoreSample));
    ASSERT_TRUE(sample->configRule().write(&w));
    // A version-3 entry is a name, an author and a time; the author is left empty here.
    ASSERT_TRUE(w.WriteInt(1) && w.WriteScoreString(HrString("../victim")) &&
                w.WriteScoreString(HrString()) && w.writeSystemTime(makeTime(2014, 1, 1)));
    ASSERT_TRUE(w.Save(HrString((folder() / "A1.ovr").string().c_str())));

    ASSERT_TRUE(sample->loadSampleFile());
    ASSERT_TRUE(sample->hasRuleFile(HrString("../victim")));
    EXPECT_FALSE(sample->setCurrentRuleFile(HrString("../victim")));
    EXPECT_FALSE(sample->saveRuleFile(HrString("../victim"), false));
    EXPECT_FALSE(sample->renameRuleFile(HrString("../victim"), HrString("ok")));
    // Removal succeeds because the entry itself goes; no file is deleted for it, as the victim's
    // unchanged bytes show.
    EXPECT_TRUE(sample->removeRuleFile(HrString("../victim")));
    EXPECT_EQ(readFile(victim), (Bytes{'k', 'e', 'e', 'p'}));
    EXPECT_FALSE(fs::exists(folder() / "ok"));
}

// Files made by an independent writer (the fuzz seeds) read back.
TEST_F(SampleFolder, FilesOfAnotherWriterAreRead) {
    const fs::path seeds = fs::path(ORV_TEST_DATA_DIR) / "file_fuzz_seeds";
    struct Case {
        const char* file;
        std::vector<std::string> items;   // rule files
        std::vector<std::string> entries; // sample files
    };
    const Case cases[] = {
        {"rules_empty_v3", {}, {}},
        {"rules_subjective_v3", {"主观题", "整洁"}, {}},
        {"rules_subjective_v1", {"主观题"}, {}},
        {"sample_v3", {}, {"A1.dxf.000", "期中"}},
        {"sample_v2", {}, {"A1.dxf.000"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file);
        // The prefix picks the loader. A rule file may have any plain name, while a sample file
        // must be placed at A1.ovr, the path derived from the drawing.
        if (std::string(c.file).rfind("rules_", 0) == 0) {
            fs::copy_file(seeds / c.file, ruleFile("seed"), fs::copy_options::overwrite_existing);
            ASSERT_TRUE(sample->loadRuleFile(HrString("seed")));
            EXPECT_EQ(itemNames(*sample), c.items);
        } else {
            fs::copy_file(seeds / c.file, folder() / "A1.ovr",
                          fs::copy_options::overwrite_existing);
            ASSERT_TRUE(sample->loadSampleFile());
            EXPECT_EQ(entryNames(*sample), c.entries);
        }
    }
}
